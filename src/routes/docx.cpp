#include "routes/docx.h"

#include "docx/model.h"
#include "docx/package.h"
#include "lib/json.h"
#include "platform/platform.h"
#include "program/constants.h"
#include "program/messages.h"
#include "server/body.h"
#include "storage/folders.h"
#include "storage/new_file.h"

namespace app {

// "/api/docx": decodes the name and the model, builds the package, writes it under a new
// free name in the output folder and opens it.
ApiResult docxRoute(const Request& req) {
  std::string name;
  std::optional<std::string> raw;
  if (!decodeBody(req, {{"name", &name}, {"doc", &raw}})) return ApiResult::fail(kBadInput);
  // Tables keep their rows as text in raw, decoded one row at a time as they are written.
  Result<docx::Doc> doc = raw ? docx::decodeDoc(*raw, true) : Result<docx::Doc>(docx::Doc{});
  if (!doc.ok()) return ApiResult::fail(kBadInput);

  docx::Doc& d = doc.value();
  Result<std::string> bytes = docx::makeDocx(d.title, d.credit, d.blocks, d.wide);
  // A large model is a great many small blocks: once built, they go back to the system.
  std::vector<docx::DocBlock>().swap(d.blocks);
  platform::returnFreeMemory();
  if (!bytes.ok()) return ApiResult::fail(kWordFailed);
  // Created exclusively under a free name, so no file of the user's is ever replaced, and a
  // write that fails half-way leaves nothing behind.
  Result<std::string> path =
      writeNewFile(outputDir(), safeName(name, kProductTitle), ".docx", bytes.value());
  if (!path.ok()) return ApiResult::fail(kWordFailed);
  platform::openFile(path.value());
  return ApiResult::json(json::object({{"path", json::quote(path.value())}}));
}

}  // namespace app
