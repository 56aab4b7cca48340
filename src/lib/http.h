// One HTTP request as the routes see it, and the reply they build.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

struct Request {
  std::string method;     // as sent, e.g. "GET"
  std::string path;       // the target before any "?"
  std::string query;      // the target after the first "?", without it
  std::string host;       // the Host header, exactly as received
  std::string fetchSite;  // the Sec-Fetch-Site header, empty when missing
  std::string referer;    // the Referer header, empty when missing
  int hostHeaders = 0;    // how many Host headers came
  std::vector<std::pair<std::string, std::string>> headers;  // every header, name and value
  std::string body;
  bool bodyTooLarge = false;  // the body ran past the limit; body holds no usable value

  // The value of the first header called name (in any case), empty when there is none.
  std::string header(std::string_view name) const;
};

struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// A plain-text reply ("forbidden", "method", the 404 texts): the message and a line feed.
Reply plainText(int status, const std::string& message);

// The first value of a query parameter, percent-decoded; empty when it is missing.
std::string queryParam(const std::string& query, const std::string& name);

}  // namespace app
