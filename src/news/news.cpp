#include "news/news.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <utility>

#include "lib/day_stamp.h"
#include "lib/json.h"
#include "lib/utf8.h"
#include "platform/platform.h"
#include "program/constants.h"

namespace news {
namespace {

using Clock = std::chrono::steady_clock;

bool startsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// --- announcement ids --------------------------------------------------------------

// A number in its shortest exact decimal form: plain from 0.0001 up to below one million,
// else with an exponent of at least two digits (1e+06, 1.5e-05).
std::string numberText(double value) {
  if (value == 0) return "0";  // -0 too, as a browser writes it
  char buf[64];
  auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific).ptr;
  std::string s(buf, end);  // the shortest digits that read back exactly: "-1.234567e+06"
  std::string sign;
  if (s[0] == '-') {
    sign = "-";
    s.erase(0, 1);
  }
  std::size_t e = s.find('e');
  int exp = std::atoi(s.c_str() + e + 1);
  std::string digits = s.substr(0, e);
  if (digits.size() > 1) digits.erase(1, 1);  // the point after the first digit
  std::string out;
  if (exp < -4 || exp >= 6) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    std::string power = std::to_string(exp < 0 ? -exp : exp);
    if (power.size() < 2) power = "0" + power;
    out += (exp < 0 ? "e-" : "e+") + power;
  } else if (exp < 0) {
    out = "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
  } else {
    std::size_t whole = static_cast<std::size_t>(exp) + 1;
    if (digits.size() <= whole) {
      out = digits + std::string(whole - digits.size(), '0');
    } else {
      out = digits.substr(0, whole) + "." + digits.substr(whole);
    }
  }
  return sign + out;
}

// A number token as a double, read exactly (the nearest double, as a browser reads it);
// nothing when it is past a double's range. A number too small for one reads as zero.
std::optional<double> numberValue(std::string_view token) {
  double value = 0;
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec == std::errc()) return value;
  // Out of range either way: past the largest double, or below the smallest.
  std::string text(token);
  value = std::strtod(text.c_str(), nullptr);
  if (std::isinf(value)) return std::nullopt;
  return value;
}

// One form for equal JSON values, from text the scanner accepted: compact, keys sorted,
// strings escaped alike, numbers in numberText's form. Nothing when a number is past a
// double's range.
std::optional<std::string> canonical(std::string_view v) {
  std::size_t i = v.find_first_not_of(" \t\r\n");
  if (i == std::string_view::npos) return std::nullopt;
  v = v.substr(i);
  char c = v[0];
  if (c == '"') return app::json::quote(app::json::text(v));
  if (c == 't' || c == 'f' || c == 'n') return std::string(v);
  if (c == '[') {
    std::vector<std::string> out;
    for (std::string_view e : app::json::elements(v)) {
      std::optional<std::string> one = canonical(e);
      if (!one) return std::nullopt;
      out.push_back(std::move(*one));
    }
    return app::json::array(out);
  }
  if (c == '{') {
    std::vector<std::pair<std::string, std::string>> members;
    for (const app::json::Member& m : app::json::members(v)) {
      std::optional<std::string> one = canonical(m.value);
      if (!one) return std::nullopt;
      members.emplace_back(m.key, std::move(*one));
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out = "{";
    for (const auto& [key, value] : members) {
      if (out.size() > 1) out += ',';
      out += app::json::quote(key) + ":" + value;
    }
    return out + "}";
  }
  std::optional<double> number = numberValue(v);
  if (!number) return std::nullopt;
  return numberText(*number);
}

// How deeply lists and objects nest in valid JSON text.
int nesting(std::string_view json) {
  int depth = 0, most = 0;
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    if (inString) {
      if (c == '\\') ++i;
      if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      most = std::max(most, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return most;
}

// The text an announcement's id (any JSON value, its exact bytes, which the scanner
// accepted) is remembered by.
std::string idText(const std::optional<std::string>& raw) {
  if (!raw) return {};
  // The sorted form walks the value recursively; a value nested deeper than any real id
  // keeps its compact bytes instead, so that no file can exhaust the stack.
  constexpr int kDeepest = 32;
  if (nesting(*raw) > kDeepest) return utf8::trimSpace(app::json::compact(*raw));
  std::string_view v = *raw;
  if (v == "null") return {};
  if (!v.empty() && v[0] == '"') return utf8::trimSpace(app::json::text(v));
  std::optional<std::string> form = canonical(v);
  if (!form) return utf8::trimSpace(*raw);  // a number past a double's range
  return *form;
}

// --- the channel files ---------------------------------------------------------------

std::vector<app::Field> adFields(CentralAd& c) {
  return {{"id", &c.Id},     {"title", &c.Title},       {"body", &c.Body},   {"text", &c.Text},
          {"link", &c.Link}, {"linkText", &c.LinkText}, {"label", &c.Label}, {"until", &c.Until}};
}

// The announcements of the file: its `ads` list when that decodes and is not empty, else
// the file itself as one announcement; none when neither decodes.
std::vector<CentralAd> announcements(const std::string& file) {
  std::optional<std::string> list;
  if (app::decodeRecord(file, {{"ads", &list}}) && list) {
    std::optional<std::vector<std::string>> elements = app::decodeArray(*list);
    std::vector<CentralAd> ads;
    bool good = elements.has_value();
    for (std::size_t i = 0; good && i < elements->size(); ++i) {
      CentralAd c;
      good = app::decodeRecord((*elements)[i], adFields(c));
      ads.push_back(std::move(c));
    }
    if (good && !ads.empty()) return ads;
  }
  CentralAd one;
  if (app::decodeRecord(file, adFields(one))) return {std::move(one)};
  return {};
}

// --- the check and its cache -------------------------------------------------------------

struct Cached {
  News news;
  Clock::time_point made;
};

// The news lock guards the cache and the two hooks, and is held for the whole of a check.
std::mutex newsLock;
std::optional<Cached> cache;
Fetch fetchOverride;
std::function<Clock::time_point()> clockOverride;

Clock::time_point now() { return clockOverride ? clockOverride() : Clock::now(); }

// The first JSON value of the channel file at url, its exact bytes. Fails when the site
// cannot be read (within kReadLimit, status 200 only) or the value is not complete within
// the first kMaxBody bytes. Called with the news lock held, which guards the hook.
Result<std::string> getJSON(const std::string& url) {
  Result<std::string> body = fetchOverride ? fetchOverride(url, kReadLimit, kMaxBody)
                                           : platform::httpsGet(url, kReadLimit, kMaxBody);
  if (!body.ok()) return body;
  std::optional<std::string> value = app::firstValue(body.value());
  if (!value) return Result<std::string>::failed("no complete JSON value");
  return std::move(*value);
}

// The same file decoded into record: a JSON object whose members (matched without regard
// to case) have the record's types. Fails on anything else, null included.
Status getJSON(const std::string& url, const std::vector<app::Field>& record) {
  Result<std::string> value = getJSON(url);
  if (!value.ok()) return Status::failed(value.error());
  if (value.value()[0] != '{' || !app::decodeRecord(value.value(), record))
    return Status::failed("not the expected JSON object");
  return Status::done();
}

// One check of the site: the version file, then the announcement file, whatever became of
// the first. Called with the news lock held.
News check() {
  News n;
  const std::string base = std::string(app::kAppsUrl) + "/" + app::kProductFolder + "/";
  std::string version, url, notes;
  if (getJSON(base + "version.json", {{"version", &version}, {"url", &url}, {"notes", &notes}})
          .ok()) {
    n.Latest = version;
    n.Notes = notes;
    n.Url = startsWith(url, "https://") ? url : app::kSiteUrl;
    n.Newer = newerThan(version, app::kVersion);
  } else {
    n.Error = true;
  }

  Result<std::string> file = getJSON(base + "ads.json");
  if (!file.ok()) return n;
  const std::string today = app::today();
  for (const CentralAd& c : announcements(file.value())) {
    NewsAd a = ad(c);
    if (a.Title.empty() && a.Text.empty()) continue;
    // Day stamps sort as text, so the day after `until` sorts after it.
    if (!a.Until.empty() && a.Until < today) continue;
    if (a.Id.empty()) a.Id = a.Title + "|" + a.Text;
    if (!a.Link.empty() && !startsWith(a.Link, "https://")) a.Link.clear();
    n.Ads.push_back(std::move(a));
  }
  return n;
}

}  // namespace

std::uint64_t versionPart(const std::vector<std::string>& parts, std::size_t i) {
  if (i >= parts.size()) return 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t n = 0;
  for (char c : parts[i]) {
    if (c < '0' || c > '9') break;
    unsigned d = static_cast<unsigned>(c - '0');
    n = n > (kMax - d) / 10 ? kMax : n * 10 + d;
  }
  return n;
}

bool newerThan(const std::string& a, const std::string& b) {
  auto split = [](const std::string& v) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
      std::size_t dot = v.find('.', start);
      parts.push_back(v.substr(start, dot - start));
      if (dot == std::string::npos) return parts;
      start = dot + 1;
    }
  };
  std::vector<std::string> pa = split(a), pb = split(b);
  for (std::size_t i = 0; i < 3; ++i) {
    std::uint64_t x = news::versionPart(pa, i), y = news::versionPart(pb, i);
    if (x != y) return x > y;
  }
  return false;
}

NewsAd ad(const CentralAd& c) {
  NewsAd a;
  a.Id = idText(c.Id);
  a.Title = c.Title;
  a.Text = c.Body.empty() ? c.Text : c.Body;
  a.Link = c.Link;
  a.Label = c.LinkText.empty() ? c.Label : c.LinkText;
  a.Until = c.Until;
  return a;
}

News fetchNews() {
  std::lock_guard<std::mutex> hold(newsLock);
  if (cache && now() - cache->made < kCacheLife) return cache->news;
  News n = check();
  cache = Cached{n, now()};
  return n;
}

std::string toJSON(const News& n) {
  using app::json::quote;
  std::string out = "{\"latest\":" + quote(n.Latest) + ",\"url\":" + quote(n.Url);
  if (!n.Notes.empty()) out += ",\"notes\":" + quote(n.Notes);
  out += n.Newer ? ",\"newer\":true" : ",\"newer\":false";
  out += ",\"ads\":[";
  for (std::size_t i = 0; i < n.Ads.size(); ++i) {
    const NewsAd& a = n.Ads[i];
    if (i > 0) out += ',';
    out += "{\"id\":" + quote(a.Id);
    if (!a.Title.empty()) out += ",\"title\":" + quote(a.Title);
    out += ",\"text\":" + quote(a.Text);
    if (!a.Link.empty()) out += ",\"link\":" + quote(a.Link);
    if (!a.Label.empty()) out += ",\"label\":" + quote(a.Label);
    if (!a.Until.empty()) out += ",\"until\":" + quote(a.Until);
    out += '}';
  }
  out += ']';
  if (n.Error) out += ",\"error\":true";
  return out + "}";
}

void setNewsFetch(Fetch fetch) {
  std::lock_guard<std::mutex> hold(newsLock);
  fetchOverride = std::move(fetch);
  cache.reset();
}

void setNewsClock(std::function<Clock::time_point()> now) {
  std::lock_guard<std::mutex> hold(newsLock);
  clockOverride = std::move(now);
}

}  // namespace news
