// The request body decoder shared by the API routes: one JSON value from the start of
// the body, object keys matched without regard to letter case, unknown keys skipped.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/http.h"
#include "program/messages.h"

namespace app {

// The decoder's one message, for every body it cannot read, is kBadInput.

// One member of a request record and where its value goes. A JSON null fills nothing.
struct Field {
  std::string_view key;
  std::variant<std::string*,                              // text
               bool*,                                     // true or false
               std::optional<std::string>*,               // any value, its exact bytes
               std::optional<std::vector<std::string>>*>  // list of texts
      out;
};

// The first JSON value of text, its exact bytes without the white space around it, or
// nothing when text does not start with a complete value. What follows it is never read.
std::optional<std::string> firstValue(const std::string& text);

// Reads the first JSON value of the body and returns its exact bytes, or nothing when the
// body is empty, not JSON or over the limit. What follows the value is never read.
std::optional<std::string> decodeValue(const Request& req);

// Decodes a JSON object (or null) into the fields. Returns false when json does not start
// with a complete value, is neither an object nor null, or holds a member of the wrong kind.
bool decodeRecord(const std::string& json, const std::vector<Field>& fields);

// The elements of a JSON array, each its exact bytes, in order; nothing when json does not
// start with a complete array.
std::optional<std::vector<std::string>> decodeArray(const std::string& json);

// decodeValue, then decodeRecord: the usual first step of a route that reads a record.
bool decodeBody(const Request& req, const std::vector<Field>& fields);

}  // namespace app
