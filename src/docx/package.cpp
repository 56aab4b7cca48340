#include "docx/package.h"

#include <cstdio>

#include "docx/body_xml.h"
#include "docx/zip.h"
#include "program/constants.h"

namespace docx {
namespace {

constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kNsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kNsWp =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr const char* kNsRels = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kRelDoc =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr const char* kRelCore =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
constexpr const char* kRelStyles =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr const char* kRelFooter =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer";
constexpr const char* kRelImage =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// The clock of the properties' date; read and replaced only under the build lock, which a
// Build holds.
std::function<std::chrono::system_clock::time_point()>& clock() {
  static std::function<std::chrono::system_clock::time_point()> c;
  return c;
}

std::string contentTypes() {
  return std::string(kDecl) +
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
         "<Default Extension=\"png\" ContentType=\"image/png\"/>\n"
         "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>\n"
         "<Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
         "<Override PartName=\"/word/styles.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>\n"
         "<Override PartName=\"/word/footer1.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>\n"
         "<Override PartName=\"/docProps/core.xml\" "
         "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>\n"
         "</Types>";
}

std::string rootRels() {
  return std::string(kDecl) + "<Relationships xmlns=\"" + kNsRels + "\">\n" +
         "<Relationship Id=\"rId1\" Type=\"" + kRelDoc + "\" Target=\"word/document.xml\"/>\n" +
         "<Relationship Id=\"rId2\" Type=\"" + kRelCore + "\" Target=\"docProps/core.xml\"/>\n" +
         "</Relationships>";
}

std::string documentRels() {
  return std::string(kDecl) + "<Relationships xmlns=\"" + kNsRels + "\">\n" +
         "<Relationship Id=\"rStyles\" Type=\"" + kRelStyles + "\" Target=\"styles.xml\"/>\n" +
         "<Relationship Id=\"rFoot\" Type=\"" + kRelFooter + "\" Target=\"footer1.xml\"/>\n" +
         picRels() + "</Relationships>";
}

// word/document.xml around its body: what comes before the body, and after it.
std::string documentHead() {
  return std::string(kDecl) + "<w:document xmlns:w=\"" + kNsW + "\" xmlns:r=\"" + kNsR +
         "\" xmlns:wp=\"" + kNsWp + "\"><w:body>";
}

std::string documentTail(bool wide) {
  std::string page = wide ? "<w:pgSz w:w=\"" + std::to_string(kPageLong) + "\" w:h=\"" +
                                std::to_string(kPageShort) + "\" w:orient=\"landscape\"/>"
                          : "<w:pgSz w:w=\"" + std::to_string(kPageShort) + "\" w:h=\"" +
                                std::to_string(kPageLong) + "\"/>";
  return "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rFoot\"/>" + page +
         "<w:pgMar w:top=\"850\" w:right=\"850\" w:bottom=\"850\" w:left=\"850\" "
         "w:header=\"400\" w:footer=\"400\" w:gutter=\"0\"/><w:bidi/></w:sectPr>"
         "</w:body></w:document>";
}

std::string styles() {
  return std::string(kDecl) + "<w:styles xmlns:w=\"" + kNsW + "\">\n" +
         "<w:docDefaults><w:rPrDefault><w:rPr>"
         "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/>"
         "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/><w:lang w:val=\"he-IL\" w:bidi=\"he-IL\"/>"
         "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:bidi/>"
         "<w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/>"
         "</w:pPr></w:pPrDefault></w:docDefaults>\n"
         "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
         "<w:name w:val=\"Normal\"/><w:pPr><w:bidi/></w:pPr></w:style>\n"
         "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
         "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/>"
         "<w:pPr><w:keepNext/><w:bidi/><w:outlineLvl w:val=\"0\"/></w:pPr>"
         "<w:rPr><w:b/><w:bCs/><w:sz w:val=\"44\"/><w:szCs w:val=\"44\"/></w:rPr></w:style>\n"
         "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/>"
         "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/>"
         "<w:pPr><w:keepNext/><w:bidi/><w:spacing w:before=\"200\"/><w:outlineLvl w:val=\"1\"/>"
         "</w:pPr><w:rPr><w:b/><w:bCs/><w:sz w:val=\"30\"/><w:szCs w:val=\"30\"/></w:rPr>"
         "</w:style>\n"
         "</w:styles>";
}

std::string footer(const std::string& credit) {
  DocRun line;
  line.text = credit;
  line.color = "7A7A86";
  line.size = 9;
  return std::string(kDecl) + "<w:ftr xmlns:w=\"" + kNsW + "\">" +
         paraXMLKeep({line}, "", "center", 9, 0, false) + "</w:ftr>";
}

std::string coreProperties(const std::string& title, const std::string& date) {
  std::string creator = xmlText(std::string(app::kProductTitle) + " \xC2\xB7 Parvex");
  return std::string(kDecl) +
         "<cp:coreProperties "
         "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
         "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
         "<dc:title>" +
         xmlText(title) + "</dc:title><dc:creator>" + creator + "</dc:creator>\n" +
         "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + date +
         "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + date +
         "</dcterms:modified>\n</cp:coreProperties>";
}

// What one block writes, by its kind, handed to flush; nothing for a kind the model does
// not name. A table goes row by row.
void blockXML(const DocBlock& b, const std::function<void(std::string&)>& flush) {
  std::string out;
  if (b.t == "p") out = paraXMLKeep(b.runs, "", b.align, 12, b.space == 0 ? 6 : b.space, b.keep);
  if (b.t == "h1") out = paraXMLKeep(b.runs, "Heading1", b.align, 22, 8, false);
  if (b.t == "h2") out = paraXMLKeep(b.runs, "Heading2", b.align, 15, 6, false);
  if (b.t == "break") out = std::string(kPageBreakXML);
  if (b.t == "table") return tableXML(b, flush);
  if (!out.empty()) flush(out);
}

}  // namespace

std::string w3cdtf(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto day = floor<days>(time);
  const year_month_day date(day);
  const hh_mm_ss<seconds> clockTime(floor<seconds>(time - day));
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clockTime.hours().count()),
                static_cast<int>(clockTime.minutes().count()),
                static_cast<int>(clockTime.seconds().count()));
  return text;
}

std::string picRels() {
  std::string out;
  const std::vector<DocPic>& pictures = builtPictures();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    std::string n = std::to_string(i + 1);
    out += "<Relationship Id=\"img" + n + "\" Type=\"" + kRelImage + "\" Target=\"media/pic" + n +
           "." + pictures[i].ext + "\"/>\n";
  }
  return out;
}

Result<std::string> makeDocx(const std::string& title, const std::string& credit,
                             const std::vector<DocBlock>& blocks, bool wide) {
  Build build(wide);  // the build lock, until every way out
  // The body is compressed as it is written, a piece at a time: a document many times the
  // size of its model is never held whole. Its pictures are numbered meanwhile, so the
  // relationships that come before it in the archive are known once it is done.
  Deflater body;
  Status fed = body.feed(documentHead());
  std::string piece;
  auto flush = [&](std::string& text) {
    piece += text;
    text.clear();
    if (piece.size() >= kFlushBytes && fed.ok()) {
      fed = body.feed(piece);
      piece.clear();
    }
  };
  for (const DocBlock& b : blocks) blockXML(b, flush);
  piece += documentTail(wide);
  if (fed.ok()) fed = body.feed(piece);
  if (!fed.ok()) return Result<std::string>::failed(fed);
  std::string().swap(piece);
  Result<Deflated> document = body.finish();
  if (!document.ok()) return Result<std::string>::failed(document.error());
  const std::string date = w3cdtf(clock() ? clock()() : std::chrono::system_clock::now());

  // The parts in the order of the archive; the pictures follow them.
  const std::pair<const char*, std::string> parts[] = {
      {"[Content_Types].xml", contentTypes()},
      {"_rels/.rels", rootRels()},
      {"word/_rels/document.xml.rels", documentRels()},
      {"word/document.xml", ""},  // compressed above
      {"word/styles.xml", styles()},
      {"word/footer1.xml", footer(credit)},
      {"docProps/core.xml", coreProperties(title, date)},
  };
  ZipWriter zip;
  for (const auto& [name, text] : parts) {
    Status s = std::string_view(name) == "word/document.xml" ? zip.addDeflated(name, document.value())
                                                              : zip.add(name, text);
    if (!s.ok()) return Result<std::string>::failed(s);
  }
  const std::vector<DocPic>& pictures = builtPictures();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    std::string name = "word/media/pic" + std::to_string(i + 1) + "." + pictures[i].ext;
    if (Status s = zip.add(name, pictures[i].data); !s.ok()) return Result<std::string>::failed(s);
  }
  return zip.finish();
}

void setDocxClock(std::function<std::chrono::system_clock::time_point()> now) {
  Build hold(false);  // the clock is read under the build lock
  clock() = std::move(now);
}

}  // namespace docx
