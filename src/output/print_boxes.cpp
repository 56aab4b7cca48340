/*
 * Adds TrimBox and BleedBox to the pages of a PDF by appending an incremental update, so no byte
 * already in the file changes. The way in is from the end: the last startxref leads to the
 * cross-reference table, its in-use entries to the objects, and each page dictionary found there
 * is written again with the boxes, followed by a new table and trailer. The small skip functions
 * take a position and return the one after what they read. Structure that can't be followed ends
 * in a failure before the file is opened for writing.
 */
#include "output/print_boxes.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "storage/durable_file.h"
#include "storage/paths.h"

namespace app {
namespace {

using R = Result<std::string>;
constexpr auto npos = std::string::npos;
// PDF lengths are in points, 72 to an inch of 25.4 mm: 3 mm come to about 8.504 points.
constexpr double kPointsPerMM = 72 / 25.4;

bool isSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}
bool isDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
         c == '}' || c == '/' || c == '%';
}

// The reader of the few PDF objects the update needs: each function takes the text and a
// position and returns the position after what it read, or npos when the text is not that.
size_t skipSpace(const std::string& s, size_t i) {
  while (i < s.size()) {
    if (isSpace(s[i])) {
      ++i;
    } else if (s[i] == '%') {  // a comment runs to the end of its line
      while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
    } else {
      break;
    }
  }
  return i;
}

// A bare word: a number, a keyword or the letters after a name's slash.
size_t skipWord(const std::string& s, size_t i) {
  size_t start = i;
  while (i < s.size() && !isSpace(s[i]) && !isDelimiter(s[i])) ++i;
  return i == start ? npos : i;
}

// A literal string, its parentheses balanced and backslashes escaping the next byte.
size_t skipString(const std::string& s, size_t i) {
  // Must start on the opening parenthesis, which makes the depth 1. For "(a(b)c)" the depth goes
  // 1, 2, 1, 0 and the result is 7.
  int depth = 0;
  for (; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '(') {
      ++depth;
    } else if (s[i] == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return npos;
}

bool isNumber(const std::string& w) {
  if (w.empty()) return false;
  char* end = nullptr;
  std::strtod(w.c_str(), &end);
  return end == w.c_str() + w.size();
}

size_t skipValue(const std::string& s, size_t i);

// The members of a dictionary beginning at i ("<<"), each key with the exact text of its
// value, in order.
struct Dict {
  std::vector<std::pair<std::string, std::string>> members;
  // Stays npos unless the closing ">>" was reached, which is how callers tell a broken dictionary;
  // members may then hold only a part.
  size_t end = npos;
  const std::string* find(const std::string& key) const {
    for (const auto& m : members) {
      if (m.first == key) return &m.second;
    }
    return nullptr;
  }
};

Dict readDict(const std::string& s, size_t i) {
  Dict d;
  if (s.compare(i, 2, "<<") != 0) return d;
  i += 2;
  for (;;) {
    i = skipSpace(s, i);
    if (s.compare(i, 2, ">>") == 0) {
      d.end = i + 2;
      return d;
    }
    if (i >= s.size() || s[i] != '/') return d;
    size_t k = skipWord(s, i + 1);
    if (k == npos) return d;
    std::string key = s.substr(i + 1, k - i - 1);
    size_t v = skipSpace(s, k);
    size_t e = skipValue(s, v);
    if (e == npos) return d;
    // Kept as written, so a reference such as "5 0 R" is copied and never resolved.
    d.members.emplace_back(key, s.substr(v, e - v));
    i = e;
  }
}

size_t skipValue(const std::string& s, size_t i) {
  if (i >= s.size()) return npos;
  if (s.compare(i, 2, "<<") == 0) return readDict(s, i).end;
  switch (s[i]) {
    case '(':
      return skipString(s, i);
    case '<': {
      size_t e = s.find('>', i);
      return e == npos ? npos : e + 1;
    }
    case '[': {
      i = skipSpace(s, i + 1);
      while (i < s.size() && s[i] != ']') {
        i = skipValue(s, i);
        if (i == npos) return npos;
        i = skipSpace(s, i);
      }
      return i < s.size() ? i + 1 : npos;
    }
    case '/':
      return i + 1 < s.size() && !isSpace(s[i + 1]) && !isDelimiter(s[i + 1])
                 ? skipWord(s, i + 1)
                 : i + 1;  // the empty name
  }
  size_t e = skipWord(s, i);
  if (e == npos) return npos;
  // "12 0 R", a reference, is one value.
  if (isNumber(s.substr(i, e - i))) {
    // Looks two words ahead: in "12 0 R" the third is R and all three are taken as one value,
    // while in "[0 0 595 842]" the third is 595, so only the first 0 is taken.
    size_t g = skipSpace(s, e);
    size_t ge = skipWord(s, g);
    if (ge != npos && isNumber(s.substr(g, ge - g))) {
      size_t r = skipSpace(s, ge);
      size_t re = skipWord(s, r);
      if (re != npos && s.compare(r, re - r, "R") == 0) return re;
    }
  }
  return e;
}

// The four numbers of a rectangle written as an array, or nothing.
std::optional<std::vector<double>> rectangle(const std::string& text) {
  if (text.empty() || text[0] != '[') return std::nullopt;
  std::vector<double> out;
  size_t i = skipSpace(text, 1);
  while (i < text.size() && text[i] != ']') {
    size_t e = skipWord(text, i);
    if (e == npos || !isNumber(text.substr(i, e - i))) return std::nullopt;
    out.push_back(std::strtod(text.substr(i, e - i).c_str(), nullptr));
    i = skipSpace(text, e);
  }
  if (out.size() != 4) return std::nullopt;
  return out;
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string t = buf;
  // The point stops the trimming, so 100.0000 becomes "100." and then "100", its own zeros kept.
  t.erase(t.find_last_not_of('0') + 1);
  if (!t.empty() && t.back() == '.') t.pop_back();
  return t == "-0" ? "0" : t;
}

std::string inset(const std::vector<double>& box, double by) {
  // The two corners may come in any order. [0 0 595 842] inset by 8.5 gives [8.5 8.5 586.5 833.5].
  double x0 = std::min(box[0], box[2]), y0 = std::min(box[1], box[3]);
  double x1 = std::max(box[0], box[2]), y1 = std::max(box[1], box[3]);
  std::string out = "[";
  for (double v : {x0 + by, y0 + by, x1 - by, y1 - by}) {
    if (out.size() > 1) out += ' ';
    out += number(v);
  }
  return out + "]";
}

struct Entry {
  long number, generation;
  // Counted from the file's first byte: for entries read, in the PDF as it is; for those written,
  // in the file with the update appended.
  size_t offset;
};

// The in-use entries of the cross-reference table at offset, and the trailer after it.
bool readXref(const std::string& s, size_t at, std::vector<Entry>& entries, Dict& trailer) {
  size_t i = skipSpace(s, at);
  if (s.compare(i, 4, "xref") != 0) return false;
  i = skipSpace(s, i + 4);
  while (i < s.size() && s.compare(i, 7, "trailer") != 0) {
    char* end = nullptr;
    // Each section starts with its first object number and a count: "3 2" covers objects 3 and 4.
    long first = std::strtol(s.c_str() + i, &end, 10);
    long count = std::strtol(end, &end, 10);
    if (end == s.c_str() + i || first < 0 || count < 0 || count > 10000000) return false;
    i = static_cast<size_t>(end - s.c_str());
    for (long n = 0; n < count; ++n) {
      // Entries are read word by word, not by a fixed step, so their line ends may vary. i, gs and
      // ts are the starts of the offset, the generation and the letter.
      i = skipSpace(s, i);
      size_t a = skipWord(s, i);
      size_t gs = a == npos ? npos : skipSpace(s, a);
      size_t g = gs == npos ? npos : skipWord(s, gs);
      size_t ts = g == npos ? npos : skipSpace(s, g);
      if (ts == npos || ts >= s.size()) return false;
      if (s[ts] == 'n') {
        entries.push_back({first + n, std::strtol(s.c_str() + gs, nullptr, 10),
                           static_cast<size_t>(std::strtoull(s.c_str() + i, nullptr, 10))});
      } else if (s[ts] != 'f') {
        return false;
      }
      i = ts + 1;
    }
    i = skipSpace(s, i);
  }
  if (i >= s.size()) return false;
  trailer = readDict(s, skipSpace(s, i + 7));
  return trailer.end != npos;
}

}  // namespace

Result<std::string> printBoxesUpdate(const std::string& pdf, double trimInset, double bleedInset) {
  const char* unread = "the PDF's structure is not one this reader follows";
  size_t tail = pdf.size() > 1024 ? pdf.size() - 1024 : 0;
  size_t sx = pdf.rfind("startxref", npos);
  if (sx == npos || sx < tail) return R::failed(unread);
  size_t xrefAt = static_cast<size_t>(std::strtoull(pdf.c_str() + sx + 9, nullptr, 10));
  if (xrefAt >= pdf.size()) return R::failed(unread);
  std::vector<Entry> entries;
  Dict trailer;
  // A table with a Prev may list only part of the objects, so it is refused. That also refuses a
  // file this update was already added to, since the update writes a Prev.
  if (!readXref(pdf, xrefAt, entries, trailer) || trailer.find("Prev") || !trailer.find("Root") ||
      !trailer.find("Size")) {
    return R::failed(unread);
  }

  // Every page object again, with its boxes, after the file's end.
  std::string update = pdf.empty() || pdf.back() == '\n' ? "" : "\n";
  std::vector<Entry> written;
  for (const Entry& e : entries) {
    if (e.offset >= pdf.size()) return R::failed(unread);
    size_t i = skipSpace(pdf, e.offset);
    size_t n = skipWord(pdf, i);
    size_t g = n == npos ? npos : skipWord(pdf, skipSpace(pdf, n));
    size_t o = g == npos ? npos : skipSpace(pdf, g);
    if (o == npos || pdf.compare(o, 3, "obj") != 0) return R::failed(unread);
    size_t body = skipSpace(pdf, o + 3);
    if (pdf.compare(body, 2, "<<") != 0) continue;  // not a dictionary: no page
    Dict d = readDict(pdf, body);
    if (d.end == npos) return R::failed(unread);
    const std::string* type = d.find("Type");
    // Compared with the exact text, so the page tree's "/Pages" nodes are passed over.
    if (!type || *type != "/Page") continue;
    if (pdf.compare(skipSpace(pdf, d.end), 6, "stream") == 0) continue;
    // The box must stand on the page itself as an array of four numbers: a page that inherits it
    // from a parent node fails the whole update.
    const std::string* media = d.find("MediaBox");
    auto box = media ? rectangle(*media) : std::nullopt;
    if (!box) return R::failed(unread);
    std::string obj = std::to_string(e.number) + " " + std::to_string(e.generation) + " obj\n<<";
    for (const auto& [key, value] : d.members) {
      // Old boxes are left out so that neither key stands twice in the new dictionary.
      if (key != "TrimBox" && key != "BleedBox") obj += "/" + key + " " + value + "\n";
    }
    obj += "/TrimBox " + inset(*box, trimInset) + "\n/BleedBox " + inset(*box, bleedInset) +
           ">>\nendobj\n";
    // Taken before obj is appended. With a PDF of 1000 bytes lacking a last newline, the first
    // object begins at 1001.
    written.push_back({e.number, e.generation, pdf.size() + update.size()});
    update += obj;
  }
  if (written.empty()) return R::failed(unread);

  size_t xref = pdf.size() + update.size();
  update += "xref\n";
  for (const Entry& e : written) {
    char line[32];
    // The format wants entries of 20 bytes: 10 digits, a space, 5 digits, a space, the n, CR and
    // LF.
    std::snprintf(line, sizeof line, "%010zu %05ld n\r\n", e.offset, e.generation);
    update += std::to_string(e.number) + " 1\n" + line;
  }
  // Size is unchanged because the update reuses object numbers and adds none.
  update += "trailer\n<</Size " + *trailer.find("Size") + "\n/Root " + *trailer.find("Root");
  for (const char* key : {"Info", "ID"}) {
    if (const std::string* v = trailer.find(key)) update += "\n/" + std::string(key) + " " + *v;
  }
  // Prev leads readers on to the old table for the objects not written again.
  update += "\n/Prev " + std::to_string(xrefAt) + ">>\nstartxref\n" + std::to_string(xref) +
            "\n%%EOF\n";
  return update;
}

Status addPrintBoxes(const std::string& path) {
  std::optional<std::string> pdf = readFile(path);
  if (!pdf) return Status::failed("the PDF cannot be read");
  auto update = printBoxesUpdate(*pdf, kTrimInsetMM * kPointsPerMM, kBleedInsetMM * kPointsPerMM);
  if (!update.ok()) return Status::failed(update.error());
  // Opened only once the update is complete, and for appending, because its offsets count on from
  // the length of the PDF read above.
  std::ofstream out(fsPath(path), std::ios::binary | std::ios::app);
  out.write(update.value().data(), static_cast<std::streamsize>(update.value().size()));
  out.close();
  // Judged after close(), when a failed flush shows too.
  return out ? Status::done() : Status::failed("the PDF cannot be written");
}

}  // namespace app
