// The Word document route: a document model in, a DOCX file in the output folder out.
#pragma once
#include "server/api.h"

namespace app {

ApiResult docxRoute(const Request& req);  // "/api/docx"

}  // namespace app
