#include "docx/body_xml.h"

#include <algorithm>
#include <regex>

#include "lib/base64.h"
#include "lib/json.h"
#include "lib/utf8.h"
#include "program/patterns.h"

namespace docx {
namespace {

// The build state of the build in progress; only the holder of the build lock touches it.
struct State {
  bool wide = false;
  std::vector<DocPic> pictures;
};

State& state() {
  static State s;
  return s;
}

std::mutex& buildLock() {
  static std::mutex lock;
  return lock;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// How character data writes an ASCII character that it may not hold as it is: an entity
// or a character reference, or U+FFFD for the control characters outside XML 1.0's range.
// Empty for the characters written as they are.
std::string_view asciiEscape(unsigned char c) {
  switch (c) {
    case '"':
      return "&#34;";
    case '\'':
      return "&#39;";
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '\t':
      return "&#x9;";
    case '\n':
      return "&#xA;";
    case '\r':
      return "&#xD;";
    default:
      return c < 0x20 ? kReplacement : std::string_view();
  }
}

void appendText(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      std::string_view escape = asciiEscape(b);
      if (escape.empty()) {
        out += static_cast<char>(b);
      } else {
        out += escape;
      }
      ++i;
      continue;
    }
    char32_t c = 0;
    std::size_t len = utf8::next(text, i, c);
    if (len == 0) {
      out += kReplacement;  // one for each byte that begins no valid sequence
      ++i;
      continue;
    }
    // Surrogates never decode; U+FFFE and U+FFFF are XML 1.0's only other excluded
    // characters above U+007F.
    if (c == 0xFFFE || c == 0xFFFF) {
      out += kReplacement;
    } else {
      out.append(text.substr(i, len));
    }
    i += len;
  }
}

bool isColour(const std::string& text) {
  return text.size() == 6 && std::regex_match(text, app::patterns::hexColour());
}

// The model's points as twips, cut to what Word takes.
std::int64_t twips(std::int64_t points) {
  return std::clamp<std::int64_t>(points, -kMaxTwips / 20, kMaxTwips / 20) * 20;
}

void appendPicture(std::string& out, const DocRun& run) {
  std::optional<app::patterns::DataURL> url = app::patterns::matchDataURL(run.img);
  if (!url) return;
  Result<std::string> bytes = base64::decode(url->payload);
  if (!bytes.ok() || bytes.value().empty()) return;
  std::string ext = url->kind == "jpeg" ? "jpg" : "png";
  std::vector<DocPic>& pictures = state().pictures;
  pictures.push_back({ext, std::move(bytes.value())});
  std::string n = std::to_string(pictures.size());

  std::int64_t w = run.w >= 1 && run.w <= 500 ? run.w : 80;
  std::int64_t h = run.h >= 1 && run.h <= 700 ? run.h : w;
  std::string cx = std::to_string(w * 12700), cy = std::to_string(h * 12700);
  out += "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">";
  out += "<wp:extent cx=\"" + cx + "\" cy=\"" + cy + "\"/>";
  out += "<wp:docPr id=\"" + n + "\" name=\"Picture " + n + "\"/>";
  out +=
      "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">";
  out += "<pic:nvPicPr><pic:cNvPr id=\"" + n + "\" name=\"pic" + n + "." + ext +
         "\"/><pic:cNvPicPr/></pic:nvPicPr>";
  out += "<pic:blipFill><a:blip r:embed=\"img" + n +
         "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>";
  out += "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + cx + "\" cy=\"" + cy +
         "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>";
  out += "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

void appendRun(std::string& out, int defaultSize, const DocRun& run) {
  if (!run.img.empty()) {
    appendPicture(out, run);
    return;
  }
  std::string halfPoints =
      std::to_string(run.size >= 1 && run.size <= 96 ? run.size * 2 : defaultSize * 2);
  out += "<w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/>";
  if (run.b) out += "<w:b/><w:bCs/>";
  if (isColour(run.color)) out += "<w:color w:val=\"" + run.color + "\"/>";
  out +=
      "<w:sz w:val=\"" + halfPoints + "\"/><w:szCs w:val=\"" + halfPoints + "\"/><w:rtl/></w:rPr>";
  std::string_view text = run.text;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find('\n', start);
    if (start > 0) out += "<w:br/>";
    out += "<w:t xml:space=\"preserve\">";
    appendText(out, text.substr(start, end == std::string_view::npos ? end : end - start));
    out += "</w:t>";
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  out += "</w:r>";
}

void appendParagraph(std::string& out, const std::vector<DocRun>& runs, std::string_view style,
                     std::string_view align, int defaultSize, std::int64_t spaceAfter, bool keep) {
  out += "<w:p><w:pPr>";
  if (!style.empty()) {
    out += "<w:pStyle w:val=\"";
    out += style;
    out += "\"/>";
  }
  if (keep) out += "<w:keepNext/>";
  // A heading takes its space before from its style (Heading 2 has 10 points), so only a
  // plain paragraph states it; space after below zero, which Word's schema refuses, is none.
  out += style.empty() ? "<w:bidi/><w:spacing w:before=\"0\" w:after=\""
                       : "<w:bidi/><w:spacing w:after=\"";
  out += std::to_string(std::max<std::int64_t>(0, twips(spaceAfter))) + "\"/>";
  if (align == "center") out += "<w:jc w:val=\"center\"/>";
  out += "</w:pPr>";
  for (const DocRun& run : runs) appendRun(out, defaultSize, run);
  out += "</w:p>";
}

}  // namespace

Build::Build(bool wide) : hold_(buildLock()) {
  state().wide = wide;
  state().pictures.clear();
}

Build::~Build() {
  // Nothing of a build outlives it, the pictures' bytes least of all.
  std::vector<DocPic>().swap(state().pictures);
  state().wide = false;
}

const std::vector<DocPic>& builtPictures() { return state().pictures; }

std::string xmlText(std::string_view text) {
  std::string out;
  appendText(out, text);
  return out;
}

std::string runXML(int defaultSize, const DocRun& run) {
  std::string out;
  appendRun(out, defaultSize, run);
  return out;
}

std::string picXML(const DocRun& run) {
  std::string out;
  appendPicture(out, run);
  return out;
}

std::string paraXMLKeep(const std::vector<DocRun>& runs, std::string_view style,
                        std::string_view align, int defaultSize, std::int64_t spaceAfter,
                        bool keep) {
  std::string out;
  appendParagraph(out, runs, style, align, defaultSize, spaceAfter, keep);
  return out;
}

std::string tableXML(const DocBlock& table) {
  std::string whole;
  tableXML(table, [&](std::string& piece) {
    whole += piece;
    piece.clear();
  });
  return whole;
}

void tableXML(const DocBlock& table, const std::function<void(std::string&)>& flush) {
  // Rows kept as text are decoded one at a time, as they are written.
  const bool asText = !table.rowTexts.empty();
  const std::size_t rowCount = asText ? table.rowTexts.size() : table.rows.size();
  std::size_t columns = 0;
  for (const auto& row : table.rows) columns = std::max(columns, row.size());
  for (std::string_view row : table.rowTexts) columns = std::max(columns, app::json::elements(row).size());
  if (columns == 0) return;
  const std::int64_t width = state().wide ? kWideTableWidth : kTableWidth;
  std::vector<std::string> widths(columns);
  for (std::size_t k = 0; k < columns; ++k) {
    std::int64_t w = width / static_cast<std::int64_t>(columns);
    if (k < table.widths.size() && table.widths[k] > 0) {
      // Cut before multiplying, so that no percentage can overflow.
      w = std::min(std::min<std::int64_t>(table.widths[k], kMaxTwips) * width / 100, kMaxTwips);
    }
    widths[k] = std::to_string(w);
  }
  const std::string border = table.border == "dashed" ? "dashed" : "single";
  const std::string line =
      " w:val=\"" + border + "\" w:sz=\"6\" w:space=\"0\" w:color=\"9A9A9A\"/>";

  std::string out = "<w:tbl><w:tblPr><w:bidiVisual/><w:tblW w:w=\"" + std::to_string(width) +
                    "\" w:type=\"dxa\"/>";
  // The schema's order (ECMA-376 CT_TblPr): the borders come before the layout.
  out += "<w:tblBorders><w:top" + line + "<w:left" + line + "<w:bottom" + line + "<w:right" + line +
         "<w:insideH" + line + "<w:insideV" + line + "</w:tblBorders>";
  out += "<w:tblLayout w:type=\"fixed\"/>";
  out +=
      "<w:tblCellMar><w:top w:w=\"60\" w:type=\"dxa\"/><w:left w:w=\"100\" w:type=\"dxa\"/>"
      "<w:bottom w:w=\"60\" w:type=\"dxa\"/><w:right w:w=\"100\" w:type=\"dxa\"/>"
      "</w:tblCellMar></w:tblPr><w:tblGrid>";
  for (const auto& w : widths) out += "<w:gridCol w:w=\"" + w + "\"/>";
  out += "</w:tblGrid>";

  const std::string_view cellAlign = table.center ? "center" : "";
  std::vector<DocCell> decoded;
  for (std::size_t r = 0; r < rowCount; ++r) {
    if (asText) decoded = decodeRow(table.rowTexts[r]);
    const auto& row = asText ? decoded : table.rows[r];
    const bool keep = table.keep && r + 1 < rowCount;
    out += "<w:tr><w:trPr><w:cantSplit/>";
    if (r == 0 && table.head) out += "<w:tblHeader/>";
    if (table.height > 0) {
      out +=
          "<w:trHeight w:val=\"" + std::to_string(twips(table.height)) + "\" w:hRule=\"atLeast\"/>";
    }
    out += "</w:trPr>";
    for (std::size_t k = 0; k < columns; ++k) {
      out += "<w:tc><w:tcPr><w:tcW w:w=\"" + widths[k] + "\" w:type=\"dxa\"/>";
      // The schema's order (ECMA-376 CT_TcPr): shading before vertical alignment.
      if (k < row.size() && isColour(row[k].shade)) {
        out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + row[k].shade + "\"/>";
      }
      if (table.center) out += "<w:vAlign w:val=\"center\"/>";
      out += "</w:tcPr>";
      if (k >= row.size() || row[k].paras.empty()) {
        appendParagraph(out, {}, "", cellAlign, 11, 2, keep);
      } else {
        for (const auto& para : row[k].paras)
          appendParagraph(out, para, "", cellAlign, 11, 2, keep);
      }
      out += "</w:tc>";
    }
    out += "</w:tr>";
    if (out.size() >= kFlushBytes) flush(out);
  }
  out += "</w:tbl>";
  appendParagraph(out, {}, "", "", 6, 4, false);
  flush(out);
}

}  // namespace docx
