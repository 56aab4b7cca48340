// The body decoder and the JSON scanner under it, on any bytes: they never read past the
// text, and what they accept holds together (the first value is valid on its own, its
// compact form is valid JSON, a record's text fields decode).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/json.h"
#include "server/body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Exactly as long as the input, so that the sanitizer sees any read past its end.
  std::string text(reinterpret_cast<const char*>(data), size);
  app::Request req;
  req.body = text;
  std::optional<std::string> first = app::decodeValue(req);
  bool whole = app::json::valid(text);
  if (whole && !first) std::abort();  // a valid text has a first value
  if (first) {
    if (!app::json::valid(*first)) std::abort();
    if (!app::json::valid(app::json::compact(*first))) std::abort();
    if (auto elements = app::decodeArray(*first)) {
      for (const auto& e : *elements) {
        if (!app::json::valid(e)) std::abort();
      }
    }
  }
  std::string name;
  bool flag = false;
  std::optional<std::string> raw;
  std::optional<std::vector<std::string>> parts;
  if (app::decodeBody(req, {{"name", &name}, {"flag", &flag}, {"data", &raw}, {"parts", &parts}})) {
    if (!first) std::abort();
    if (raw && !app::json::valid(*raw)) std::abort();
  }
  return 0;
}
