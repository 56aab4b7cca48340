#include "docx/model.h"

#include <rapidjson/document.h>

#include <string_view>

#include "lib/json.h"

namespace docx {
namespace {

using Value = rapidjson::Value;

bool keyIs(const Value& key, std::string_view want) {
  return app::json::sameKey(std::string_view(key.GetString(), key.GetStringLength()), want);
}

// Each reader fills out from v and returns false on a value of the wrong kind. A null
// leaves out as it is.
bool read(const Value& v, std::string& out) {
  if (v.IsNull()) return true;
  if (!v.IsString()) return false;
  out.assign(v.GetString(), v.GetStringLength());
  return true;
}

bool read(const Value& v, bool& out) {
  if (v.IsNull()) return true;
  if (!v.IsBool()) return false;
  out = v.GetBool();
  return true;
}

// Only integer literals: the reader gives 1.0 and 1e2 as doubles, and numbers past the
// 64-bit range too.
bool read(const Value& v, std::int64_t& out) {
  if (v.IsNull()) return true;
  if (!v.IsInt64()) return false;
  out = v.GetInt64();
  return true;
}

bool read(const Value& v, DocRun& out);
bool read(const Value& v, DocCell& out);
bool read(const Value& v, DocBlock& out);

// A list replaces what out held; a null element is an empty one.
template <class T>
bool read(const Value& v, std::vector<T>& out) {
  if (v.IsNull()) return true;
  if (!v.IsArray()) return false;
  out.clear();
  out.reserve(v.Size());
  for (const Value& e : v.GetArray()) {
    out.emplace_back();
    if (!e.IsNull() && !read(e, out.back())) return false;
  }
  return true;
}

// One member of a record: its key and the reader of its value.
template <class Record>
struct Member {
  std::string_view key;
  bool (*fill)(const Value&, Record&);
};

// Fills a record from an object, member by member; keys that the record does not name
// are skipped. On failure, error names the member that was of the wrong kind.
template <class Record, std::size_t N>
bool readRecord(const Value& v, Record& out, const Member<Record> (&members)[N],
                std::string* error = nullptr) {
  if (!v.IsObject()) return false;
  for (const auto& m : v.GetObject()) {
    for (const auto& want : members) {
      if (!keyIs(m.name, want.key)) continue;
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
bool fill(const Value& v, Record& r) {
  return read(v, r.*F);
}

bool read(const Value& v, DocRun& out) {
  static const Member<DocRun> members[] = {
      {"text", fill<DocRun, &DocRun::text>}, {"img", fill<DocRun, &DocRun::img>},
      {"w", fill<DocRun, &DocRun::w>},       {"h", fill<DocRun, &DocRun::h>},
      {"b", fill<DocRun, &DocRun::b>},       {"color", fill<DocRun, &DocRun::color>},
      {"size", fill<DocRun, &DocRun::size>},
  };
  return readRecord(v, out, members);
}

bool read(const Value& v, DocCell& out) {
  static const Member<DocCell> members[] = {{"paras", fill<DocCell, &DocCell::paras>},
                                            {"shade", fill<DocCell, &DocCell::shade>}};
  return readRecord(v, out, members);
}

bool read(const Value& v, DocBlock& out) {
  static const Member<DocBlock> members[] = {
      {"t", fill<DocBlock, &DocBlock::t>},           {"runs", fill<DocBlock, &DocBlock::runs>},
      {"align", fill<DocBlock, &DocBlock::align>},   {"rows", fill<DocBlock, &DocBlock::rows>},
      {"head", fill<DocBlock, &DocBlock::head>},     {"widths", fill<DocBlock, &DocBlock::widths>},
      {"height", fill<DocBlock, &DocBlock::height>}, {"border", fill<DocBlock, &DocBlock::border>},
      {"space", fill<DocBlock, &DocBlock::space>},   {"keep", fill<DocBlock, &DocBlock::keep>},
      {"center", fill<DocBlock, &DocBlock::center>},
  };
  return readRecord(v, out, members);
}

}  // namespace

Result<Doc> decodeDoc(const std::string& json) {
  rapidjson::Document d;
  // Iterative parsing keeps deep nesting off the stack; the walk below goes no deeper
  // than the model itself. The text's closing NUL ends the stream, which lets the reader
  // copy long strings (pictures) many bytes at a time; a NUL inside is no JSON anyway.
  d.Parse<rapidjson::kParseIterativeFlag>(json.c_str());
  if (d.HasParseError()) return Result<Doc>::failed("the document is not JSON");
  Doc doc;
  if (d.IsNull()) return doc;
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
