#include "docx/model.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "lib/json.h"

namespace docx {
namespace {

// A value's exact bytes in text the scanner accepted; the walk below reads only such text.
using Value = std::string_view;

bool isNull(Value v) { return v == "null"; }

// Each reader fills out from v and returns false on a value of the wrong kind. A null
// leaves out as it is.
bool read(Value v, std::string& out) {
  if (isNull(v)) return true;
  if (v.empty() || v[0] != '"') return false;
  out = app::json::text(v);  // a lone surrogate reads as U+FFFD, which Word can show
  return true;
}

bool read(Value v, bool& out) {
  if (isNull(v)) return true;
  if (v != "true" && v != "false") return false;
  out = v == "true";
  return true;
}

// Only integer literals within 64 bits: 1.0, 1e2 and larger numbers are of the wrong kind.
bool read(Value v, std::int64_t& out) {
  if (isNull(v)) return true;
  if (v.find_first_of(".eE") != Value::npos) return false;
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || end != v.data() + v.size()) return false;
  out = n;
  return true;
}

bool read(Value v, DocRun& out);
bool read(Value v, DocCell& out);
bool read(Value v, DocBlock& out);

// Whether the decode in progress on this thread keeps tables' rows as text.
thread_local bool keepRows = false;

// A list replaces what out held; a null element is an empty one.
template <class T>
bool read(Value v, std::vector<T>& out) {
  if (isNull(v)) return true;
  if (v.empty() || v[0] != '[') return false;
  std::vector<Value> elements = app::json::elements(v);
  out.clear();
  out.reserve(elements.size());
  for (Value e : elements) {
    out.emplace_back();
    if (!isNull(e) && !read(e, out.back())) return false;
  }
  return true;
}

// One member of a record: its key and the reader of its value.
template <class Record>
struct Member {
  std::string_view key;
  bool (*fill)(Value, Record&);
};

// Fills a record from an object, member by member; keys that the record does not name
// are skipped. On failure, error names the member that was of the wrong kind.
template <class Record, std::size_t N>
bool readRecord(Value v, Record& out, const Member<Record> (&members)[N],
                std::string* error = nullptr) {
  if (v.empty() || v[0] != '{') return false;
  for (const auto& m : app::json::members(v)) {
    for (const auto& want : members) {
      if (!app::json::sameKey(m.key, want.key)) continue;
      if (!want.fill(m.value, out)) {
        if (error) *error = std::string(want.key);
        return false;
      }
    }
  }
  return true;
}

// The member of a record that F points to, read by its reader.
template <class Record, auto F>
bool fill(Value v, Record& r) {
  return read(v, r.*F);
}

bool read(Value v, DocRun& out) {
  static const Member<DocRun> members[] = {
      {"text", fill<DocRun, &DocRun::text>}, {"img", fill<DocRun, &DocRun::img>},
      {"w", fill<DocRun, &DocRun::w>},       {"h", fill<DocRun, &DocRun::h>},
      {"b", fill<DocRun, &DocRun::b>},       {"color", fill<DocRun, &DocRun::color>},
      {"size", fill<DocRun, &DocRun::size>},
  };
  return readRecord(v, out, members);
}

bool read(Value v, DocCell& out) {
  static const Member<DocCell> members[] = {{"paras", fill<DocCell, &DocCell::paras>},
                                            {"shade", fill<DocCell, &DocCell::shade>}};
  return readRecord(v, out, members);
}

// A table's rows: decoded, or with keepRows each checked by decoding it alone and kept as
// its text. A null list is left as it is, a null row is an empty one.
bool readRows(Value v, DocBlock& out) {
  if (!keepRows) return read(v, out.rows);
  if (isNull(v)) return true;
  if (v.empty() || v[0] != '[') return false;
  out.rows.clear();
  out.rowTexts.clear();
  for (Value row : app::json::elements(v)) {
    std::vector<DocCell> cells;
    if (!isNull(row) && !read(row, cells)) return false;
    out.rowTexts.push_back(row);
  }
  return true;
}

bool read(Value v, DocBlock& out) {
  static const Member<DocBlock> members[] = {
      {"t", fill<DocBlock, &DocBlock::t>},           {"runs", fill<DocBlock, &DocBlock::runs>},
      {"align", fill<DocBlock, &DocBlock::align>},   {"rows", readRows},
      {"head", fill<DocBlock, &DocBlock::head>},     {"widths", fill<DocBlock, &DocBlock::widths>},
      {"height", fill<DocBlock, &DocBlock::height>}, {"border", fill<DocBlock, &DocBlock::border>},
      {"space", fill<DocBlock, &DocBlock::space>},   {"keep", fill<DocBlock, &DocBlock::keep>},
      {"center", fill<DocBlock, &DocBlock::center>},
  };
  return readRecord(v, out, members);
}

}  // namespace

std::vector<DocCell> decodeRow(std::string_view rowJSON) {
  std::vector<DocCell> cells;
  if (!isNull(rowJSON)) static_cast<void>(read(rowJSON, cells));
  return cells;
}

Result<Doc> decodeDoc(const std::string& json, bool keepRowText) {
  struct Keep {
    explicit Keep(bool on) { keepRows = on; }
    ~Keep() { keepRows = false; }
  } keep(keepRowText);
  // The program's own scanner checks the whole text first (no recursion, any depth); the
  // walk below then reads it in place and goes no deeper than the model itself.
  if (!app::json::valid(json)) return Result<Doc>::failed("the document is not JSON");
  Value d = json;
  d.remove_prefix(std::min(d.find_first_not_of(" \t\r\n"), d.size()));
  d = d.substr(0, d.find_last_not_of(" \t\r\n") + 1);
  Doc doc;
  if (isNull(d)) return doc;
  static const Member<Doc> members[] = {
      {"title", fill<Doc, &Doc::title>},
      {"credit", fill<Doc, &Doc::credit>},
      {"blocks", fill<Doc, &Doc::blocks>},
      {"wide", fill<Doc, &Doc::wide>},
  };
  std::string member;
  if (!readRecord(d, doc, members, &member)) {
    return Result<Doc>::failed(member.empty() ? "the document is not an object"
                                              : "the document's " + member +
                                                    " holds a value of the wrong kind");
  }
  return doc;
}

}  // namespace docx
