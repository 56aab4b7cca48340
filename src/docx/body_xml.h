// The writers of WordprocessingML text for the body of word/document.xml and for the
// footer: character data, text runs, inline pictures, paragraphs, tables and the page
// break. Every writer gives XML with no white space between tags, attributes in a fixed
// order and empty elements self-closed. No writer fails: bad input is dropped or replaced.
//
// Everything is shaped for Hebrew: paragraphs and runs are right to left, tables are laid
// out right to left, and all text is Arial for Latin and complex scripts alike.
#pragma once
#include <cstdint>
#include <mutex>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "docx/model.h"

namespace docx {

// One picture of the document: "png" or "jpg", and the decoded image file.
struct DocPic {
  std::string ext;
  std::string data;
};

// One document build. For as long as it lives it holds the build lock, so only one
// document is built at a time in the whole process, and owns the build state that the
// writers below read and fill: the wide switch and the list of pictures met so far. The
// state starts fresh with every build and is emptied again when the build ends. The
// writers are called only while a Build lives, on its thread.
class Build {
 public:
  explicit Build(bool wide);
  ~Build();
  Build(const Build&) = delete;
  Build& operator=(const Build&) = delete;

 private:
  std::unique_lock<std::mutex> hold_;
};

// The pictures that the build in progress has written so far, in order: picture n is
// element n - 1. Called only while a Build lives.
const std::vector<DocPic>& builtPictures();

// Character data: " ' & < > as entities, tab, line feed and carriage return as character
// references, and every character outside XML 1.0's range, and every byte that is not
// valid UTF-8, as U+FFFD.
std::string xmlText(std::string_view text);

// One text run at size (1 to 96 points, else defaultSize), split into lines at line
// feeds; or, when img is set, what picXML writes for it (perhaps nothing).
std::string runXML(int defaultSize, const DocRun& run);

// One inline picture run for a PNG or JPEG data URL, added to the build's pictures and
// numbered by its place among them; empty text, and no number used, for anything else.
std::string picXML(const DocRun& run);

// One paragraph: style (none when empty), keep with next, right to left, spaceAfter points
// after it, centred when align is exactly "center"; then its runs at defaultSize.
std::string paraXMLKeep(const std::vector<DocRun>& runs, std::string_view style,
                        std::string_view align, int defaultSize, std::int64_t spaceAfter,
                        bool keep);

// One table from a table block, laid out right to left and followed by a small empty
// paragraph; empty text when no row has a cell.
std::string tableXML(const DocBlock& table);

// The same text handed to flush in pieces of about kFlushBytes, row by row, so that a large
// table is never held whole; flush takes each piece and leaves the text empty.
inline constexpr std::size_t kFlushBytes = 1u << 16;
void tableXML(const DocBlock& table, const std::function<void(std::string&)>& flush);

// The page-break paragraph.
inline constexpr std::string_view kPageBreakXML =
    "<w:p><w:pPr><w:bidi/></w:pPr><w:r><w:br w:type=\"page\"/></w:r></w:p>";

// Table widths in twips: portrait and landscape.
inline constexpr std::int64_t kTableWidth = 10200;
inline constexpr std::int64_t kWideTableWidth = 15130;

// The largest length Word takes for a spacing, a row height or a column (22 inches, in
// twips); larger values from the model are cut to it.
inline constexpr std::int64_t kMaxTwips = 31680;

}  // namespace docx
