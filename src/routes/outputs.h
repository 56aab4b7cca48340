// The output routes: the card as a PDF, as a PNG at its image size (a file, or its bytes
// for the clipboard), or printed.
#pragma once
#include "server/api.h"

namespace app {

ApiResult pdfRoute(const Request& req);    // "/api/pdf"
ApiResult pngRoute(const Request& req);    // "/api/png"
ApiResult pngCopyRoute(const Request& req);  // "/api/pngcopy"
ApiResult printRoute(const Request& req);  // "/api/print"

}  // namespace app
