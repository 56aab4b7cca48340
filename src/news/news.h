// The site channel: whether the maker's site offers a newer version, and which of its
// announcements are current. The site is read only when a page asks, at most once every
// 30 minutes; in between the last answer, good or failed, is given again.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.h"
#include "server/body.h"

namespace news {

// One announcement as the page gets it (`newsAd`).
struct NewsAd {
  std::string Id;  // what a dismissal is remembered by
  std::string Title;
  std::string Text;
  std::string Link;  // an https address, or empty
  std::string Label;
  std::string Until;  // the last day it is shown, YYYY-MM-DD, or empty
};

// The answer of one site check (`news`), the reply of "/api/news".
struct News {
  std::string Latest;  // the site's version; empty when the version file could not be read
  std::string Url;     // where to download it
  std::string Notes;   // what changed
  bool Newer = false;  // Latest is newer than this program's version
  std::vector<NewsAd> Ads;
  bool Error = false;  // the version file could not be read
};

// One announcement as the site's file holds it (`centralAd`).
struct CentralAd {
  std::optional<std::string> Id;  // any JSON value, its exact bytes
  std::string Title, Body, Text, Link, LinkText, Label, Until;
};

// How long a check's answer is given again.
inline constexpr std::chrono::seconds kCacheLife{1800};
// The time limit of one channel file's exchange, and the most of its body that is read.
inline constexpr std::chrono::milliseconds kReadLimit{8000};
inline constexpr std::size_t kMaxBody = 1048576;

// The number at the start of parts[i]: its leading decimal digits, read up to the first
// other character; 0 when it has none or there is no such part. A run of digits too long
// for 64 bits gives the largest 64-bit value.
std::uint64_t versionPart(const std::vector<std::string>& parts, std::size_t i);

// True when version a is newer than version b: the first of the first three dotted numbers
// that differ decides; a fourth number and anything after it are never looked at.
bool newerThan(const std::string& a, const std::string& b);

// An announcement of the file as the page gets it. The id becomes text without white space
// around it: empty for none or null, a text as it is, a number in its shortest exact
// decimal form (with an exponent from 1e+06 up and below 0.0001), true and false as words,
// and a list or object as compact JSON with sorted keys, so that equal values give equal
// ids. The message is `body`, else `text`; the label `linkText`, else `label`.
NewsAd ad(const CentralAd& c);

// The site's answer: the cached one while the last check is less than kCacheLife old, else
// a new check of both channel files, which is cached whatever failed in it. Checks never
// run side by side: a second caller waits for the check under way and gets its answer.
News fetchNews();

// The reply text of an answer: members in order, the empty optional ones left out.
std::string toJSON(const News& news);

// The site's files are read by this function, with the limit and the body size above.
using Fetch = std::function<Result<std::string>(
    const std::string& url, std::chrono::milliseconds limit, std::size_t maxBody)>;

// Replaces the site read (tests), and empties the cache; an empty function restores the
// real read of the maker's site.
void setNewsFetch(Fetch fetch);

// Replaces the clock that ages the cache (tests); an empty function restores the real one.
void setNewsClock(std::function<std::chrono::steady_clock::time_point()> now);

}  // namespace news
