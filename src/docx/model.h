// The document model that "/api/docx" receives as JSON: a title, a footer credit, a list
// of blocks (paragraphs, two heading levels, page breaks, tables) and a landscape switch.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace docx {

// One run of text, or one picture when img is not empty.
struct DocRun {
  std::string text;       // a line feed starts a new line inside the run
  std::string img;        // a PNG or JPEG data URL
  std::int64_t w = 0;     // picture width in points, used when 1 to 500 (else 80)
  std::int64_t h = 0;     // picture height in points, used when 1 to 700 (else the width)
  bool b = false;         // bold
  std::string color;      // six hexadecimal digits, used only when it is exactly that
  std::int64_t size = 0;  // points, used when 1 to 96 (else the paragraph kind's default)
};

// One table cell: its paragraphs, each a list of runs, and its background.
struct DocCell {
  std::vector<std::vector<DocRun>> paras;
  std::string shade;  // six hexadecimal digits, used only when it is exactly that
};

// One block of the body; which members it uses depends on its kind t.
struct DocBlock {
  std::string t;                           // "p", "h1", "h2", "break" or "table", compared exactly
  std::vector<DocRun> runs;                // "p", "h1", "h2"
  std::string align;                       // "center" centres; anything else: right
  std::vector<std::vector<DocCell>> rows;  // "table"
  // "table" read with rows kept as text (decodeDoc's keepRowText): rows stays empty and
  // each row's JSON is here instead, checked already and decoded again only as the row is
  // written (decodeRow), so that a table of a million cells is never held decoded whole.
  // Views into the text given to decodeDoc, which must outlive the block.
  std::vector<std::string_view> rowTexts;
  bool head = false;                       // the first row repeats as a header row
  std::vector<std::int64_t> widths;        // column widths, percent of the table width
  std::int64_t height = 0;                 // least row height in points; 0 for none
  std::string border;                      // "dashed", else solid
  std::int64_t space = 0;                  // "p": space after in points; 0 means 6
  bool keep = false;                       // keep with the next paragraph
  bool center = false;                     // "table": cells centred both ways
};

struct Doc {
  std::string title;   // the document properties' title
  std::string credit;  // the line at the foot of every page
  std::vector<DocBlock> blocks;
  bool wide = false;  // landscape
};

// Decodes a Doc from JSON text, by the rules of the request body decoder: object keys
// matched without regard to ASCII letter case, unknown keys skipped, a null member left
// as it is and a null list element taken as an empty one, integers only as whole numbers
// without fraction or exponent. Fails on text that is not one JSON object or null, and
// on a value of the wrong kind anywhere in the model.
// With keepRowText, tables keep their rows as text (DocBlock::rowTexts).
Result<Doc> decodeDoc(const std::string& json, bool keepRowText = false);

// One table row of text that decodeDoc accepted, decoded.
std::vector<DocCell> decodeRow(std::string_view rowJSON);

}  // namespace docx
