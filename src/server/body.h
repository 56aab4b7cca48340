// The request body decoder shared by the API routes: one JSON value from the start of
// the body, object keys matched without regard to letter case, unknown keys skipped.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/http.h"

namespace app {

// The decoder's one message, for every body it cannot read.
inline constexpr const char* kBadInput = "המידע שנשלח לא תקין";

// One member of a request record and where its value goes. A JSON null fills nothing.
struct Field {
  std::string_view key;
  std::variant<std::string*,                              // text
               bool*,                                     // true or false
               std::optional<std::string>*,               // any value, its exact bytes
               std::optional<std::vector<std::string>>*>  // list of texts
      out;
};

// Reads the first JSON value of the body and returns its exact bytes, or nothing when the
// body is empty, not JSON or over the limit. What follows the value is never read.
std::optional<std::string> decodeValue(const Request& req);

// Decodes a JSON object (or null) into the fields. Returns false when json does not start
// with a complete value, is neither an object nor null, or holds a member of the wrong kind.
bool decodeRecord(const std::string& json, const std::vector<Field>& fields);

// decodeValue, then decodeRecord: the usual first step of a route that reads a record.
bool decodeBody(const Request& req, const std::vector<Field>& fields);

}  // namespace app
