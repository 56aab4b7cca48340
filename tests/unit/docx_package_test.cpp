// The whole package: its parts in order, the page setup, what each kind of block writes,
// pictures and their relationships, the properties and their date in UTC, the footer,
// builds at the same time, and large documents.
#include "docx/package.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "lib/base64.h"
#include "support.h"
#include "zip_reader.h"

namespace {

using testing_support::occurrences;

using docx::DocBlock;
using docx::DocCell;
using docx::DocRun;
using testing_support::readZip;
using testing_support::ZipEntry;

// Every part starts with this line, its line break included. It is a plain pointer, so the
// expected texts wrap it in std::string before adding to it.
const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// The order of the entries in the package. Pictures follow after these seven.
const char* kParts[] = {"[Content_Types].xml", "_rels/.rels",     "word/_rels/document.xml.rels",
                        "word/document.xml",   "word/styles.xml", "word/footer1.xml",
                        "docProps/core.xml"};

// Builds a document and reads the zip back, so the tests look at the entries as a reader would
// find them. The order of the arguments differs from makeDocx, where title and credit come first.
std::vector<ZipEntry> build(const std::vector<DocBlock>& blocks, bool wide = false,
                            const std::string& title = "", const std::string& credit = "") {
  Result<std::string> bytes = docx::makeDocx(title, credit, blocks, wide);
  // Thrown, because the ASSERT macros only work in functions that return nothing; the message then
  // appears in the test's failure.
  if (!bytes.ok()) throw std::runtime_error(bytes.error());
  return readZip(bytes.value());
}

// The result refers into entries, which therefore have to outlive it. Where the entries are a
// temporary, as in part(build({}), ...), the text must be used within the same statement or copied
// into a string.
const std::string& part(const std::vector<ZipEntry>& entries, const std::string& name) {
  for (const auto& e : entries)
    if (e.name == name) return e.data;
  throw std::runtime_error("no part " + name);
}

// What word/document.xml holds between <w:body> and <w:sectPr>.
std::string body(const std::vector<ZipEntry>& entries) {
  const std::string& doc = part(entries, "word/document.xml");
  // 8 is the length of "<w:body>", so the text starts right after the tag.
  std::size_t from = doc.find("<w:body>") + 8;
  return doc.substr(from, doc.find("<w:sectPr>") - from);
}

DocBlock block(const std::string& t, std::vector<DocRun> runs = {}) {
  DocBlock b;
  b.t = t;
  b.runs = std::move(runs);
  return b;
}

DocRun text(const std::string& s) {
  DocRun r;
  r.text = s;
  return r;
}

// No size is set, so the picture is written at the default 80 by 80 points.
DocRun picture(const std::string& kind, const std::string& bytes) {
  DocRun r;
  r.img = "data:image/" + kind + ";base64," + base64::encode(bytes);
  return r;
}

// The page is A4 in twentieths of a point, 11906 by 16838. Margins of 850 on both sides leave
// 10206, just enough for the portrait table width of 10200.
TEST(MakeDocx, AnEmptyDocumentHasEveryPartAndOnlyTheSectionInItsBody) {
  std::vector<ZipEntry> entries = build({});
  // Stops the test if the count is off, since the loop reads kParts by the same index.
  ASSERT_EQ(entries.size(), 7u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, kParts[i]);
    EXPECT_EQ(entries[i].method, 8) << entries[i].name;  // Deflate
    // The zip headers carry zero for time and date; the document's own date is in
    // docProps/core.xml.
    EXPECT_EQ(entries[i].time, 0) << entries[i].name;
    EXPECT_EQ(entries[i].date, 0) << entries[i].name;
    // rfind from position 0 can match only at the very start, which makes this a test for the
    // prefix.
    EXPECT_EQ(entries[i].data.rfind(kDecl, 0), 0u) << entries[i].name;
    EXPECT_NE(entries[i].data.back(), '\n') << entries[i].name;
  }
  EXPECT_EQ(
      part(entries, "word/document.xml"),
      std::string(kDecl) +
          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
          "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
          "<w:body><w:sectPr><w:footerReference w:type=\"default\" r:id=\"rFoot\"/>"
          "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
          "<w:pgMar w:top=\"850\" w:right=\"850\" w:bottom=\"850\" w:left=\"850\" "
          "w:header=\"400\" w:footer=\"400\" w:gutter=\"0\"/><w:bidi/></w:sectPr>"
          "</w:body></w:document>");
  // No pictures: no image relationships, but both picture types declared.
  const std::string& rels = part(entries, "word/_rels/document.xml.rels");
  // The styles and the footer. The space in the search text keeps the enclosing Relationships
  // element out of the count.
  EXPECT_EQ(occurrences(rels, "<Relationship "), 2u);
  EXPECT_NE(rels.find("Id=\"rStyles\""), std::string::npos);
  EXPECT_NE(rels.find("Id=\"rFoot\""), std::string::npos);
  const std::string& types = part(entries, "[Content_Types].xml");
  EXPECT_NE(types.find("<Default Extension=\"png\" ContentType=\"image/png\"/>\n"),
            std::string::npos);
  EXPECT_NE(types.find("<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>\n"),
            std::string::npos);
}

// Turning the page swaps width and height, and 16838 less two margins of 850 leaves 15138 for
// tables 15130 wide. Two columns take 7565 each, so two tables make four grid columns.
TEST(MakeDocx, LandscapeTurnsThePageAndWidensEveryTable) {
  DocBlock table = block("table");
  DocCell c;
  table.rows = {{c, c}};
  std::vector<ZipEntry> entries = build({table, block("p"), table}, true);
  const std::string& doc = part(entries, "word/document.xml");
  EXPECT_NE(doc.find("<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/><w:pgMar "),
            std::string::npos);
  EXPECT_EQ(occurrences(doc, "<w:tblW w:w=\"15130\" w:type=\"dxa\"/>"), 2u);
  EXPECT_EQ(occurrences(doc, "<w:gridCol w:w=\"7565\"/>"), 4u);
  // The build after it is portrait again.
  entries = build({table});
  EXPECT_NE(part(entries, "word/document.xml").find("<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"),
            std::string::npos);
  EXPECT_NE(part(entries, "word/document.xml").find("<w:tblW w:w=\"10200\""), std::string::npos);
}

// The size and spacing come from the kind of block: "p" has 12 points with 6 after, "h1" 22 with
// 8, "h2" 15 with 6. Kinds are matched by case, so "P" writes nothing, and neither does an unknown
// kind. A "break" writes its page break and ignores its runs.
TEST(MakeDocx, WhatEachKindOfBlockWrites) {
  // The opening half of the run properties. The lambda below supplies the rest, from the size to
  // the end of the paragraph, so rPr + sz(24) is a whole run holding "x" at 12 points.
  const std::string rPr = "<w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/>";
  auto sz = [](int hp) {
    return "<w:sz w:val=\"" + std::to_string(hp) + "\"/><w:szCs w:val=\"" + std::to_string(hp) +
           "\"/><w:rtl/></w:rPr><w:t xml:space=\"preserve\">x</w:t></w:r></w:p>";
  };
  DocBlock spaced = block("p", {text("x")});
  spaced.space = 12;
  spaced.keep = true;
  spaced.align = "center";
  DocBlock heading = block("h1", {text("x")});
  heading.keep = true;              // not for headings
  heading.space = 30;               // nor this
  DocBlock table = block("table");  // no rows: nothing
  struct Case {
    DocBlock b;
    std::string xml;
  } cases[] = {
      {block("p", {text("x")}),
       "<w:p><w:pPr><w:bidi/><w:spacing w:before=\"0\" w:after=\"120\"/></w:pPr><w:r>" + rPr +
           sz(24)},
      {spaced,
       "<w:p><w:pPr><w:keepNext/><w:bidi/><w:spacing w:before=\"0\" w:after=\"240\"/>"
       "<w:jc w:val=\"center\"/></w:pPr><w:r>" +
           rPr + sz(24)},
      {heading,
       "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:bidi/><w:spacing "
       "w:after=\"160\"/></w:pPr><w:r>" +
           rPr + sz(44)},
      {block("h2", {text("x")}),
       "<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/><w:bidi/><w:spacing "
       "w:after=\"120\"/></w:pPr><w:r>" +
           rPr + sz(30)},
      {block("break", {text("x")}),
       "<w:p><w:pPr><w:bidi/></w:pPr><w:r><w:br w:type=\"page\"/></w:r></w:p>"},
      {block("P", {text("x")}), ""},
      {block("h3", {text("x")}), ""},
      {block("", {text("x")}), ""},
      {block("Table"), ""},
      {table, ""},
  };
  // Each block is first built as a document of its own. After that, four go into one document, and
  // case 5, the "P", has to leave no trace between its neighbours.
  for (const auto& c : cases) EXPECT_EQ(body(build({c.b})), c.xml) << c.b.t;
  // Blocks follow one another in order.
  EXPECT_EQ(body(build({cases[3].b, cases[5].b, cases[4].b, cases[0].b})),
            cases[3].xml + cases[4].xml + cases[0].xml);
}

TEST(MakeDocx, PicturesBecomeMediaEntriesAndRelationshipsInOrder) {
  // Placed between two good pictures, so the JPEG after it must still become number 2.
  DocRun bad = picture("png", "never");
  bad.img = "data:image/gif;base64,R0lGODlh";
  DocBlock table = block("table");
  DocCell cell;
  cell.paras = {{picture("png", "third")}};
  table.rows = {{cell}};
  std::vector<ZipEntry> entries =
      build({block("p", {picture("png", "\x89PNG first"), bad, picture("jpeg", "\xff\xd8 second")}),
             table});
  // The seven fixed parts and three pictures; the bad one adds no entry.
  ASSERT_EQ(entries.size(), 10u);
  // Picture n is tied together by its number: the entry picn, the relationship imgn and the
  // r:embed in the document. The extension comes from the kind, "jpeg" giving "jpg".
  EXPECT_EQ(entries[7].name, "word/media/pic1.png");
  EXPECT_EQ(entries[7].data, "\x89PNG first");
  EXPECT_EQ(entries[8].name, "word/media/pic2.jpg");
  EXPECT_EQ(entries[8].data, "\xff\xd8 second");
  EXPECT_EQ(entries[9].name, "word/media/pic3.png");
  EXPECT_EQ(entries[9].data, "third");
  const std::string image =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
  // The whole part is compared, which also fixes the order: styles and footer first, then the
  // images by number.
  EXPECT_EQ(
      part(entries, "word/_rels/document.xml.rels"),
      std::string(kDecl) +
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
          "<Relationship Id=\"rStyles\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
          "2006/relationships/styles\" Target=\"styles.xml\"/>\n"
          "<Relationship Id=\"rFoot\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
          "2006/relationships/footer\" Target=\"footer1.xml\"/>\n"
          "<Relationship Id=\"img1\" Type=\"" +
          image +
          "\" Target=\"media/pic1.png\"/>\n"
          "<Relationship Id=\"img2\" Type=\"" +
          image +
          "\" Target=\"media/pic2.jpg\"/>\n"
          "<Relationship Id=\"img3\" Type=\"" +
          image +
          "\" Target=\"media/pic3.png\"/>\n"
          "</Relationships>");
  const std::string& doc = part(entries, "word/document.xml");
  EXPECT_LT(doc.find("r:embed=\"img1\""), doc.find("r:embed=\"img2\""));
  EXPECT_LT(doc.find("r:embed=\"img2\""), doc.find("r:embed=\"img3\""));
}

// Title text goes through the same escaping as the body, quotes included: \"x\" becomes
// &#34;x&#34;. The creator is written even though no credit is given here.
TEST(MakeDocx, TitleAndCreatorAreEscaped) {
  std::vector<ZipEntry> entries = build({}, false, "Dan & Ruth <3> \"x\"");
  const std::string& core = part(entries, "docProps/core.xml");
  EXPECT_NE(core.find("\n<dc:title>Dan &amp; Ruth &lt;3&gt; &#34;x&#34;</dc:title>"
                      "<dc:creator>Velitrum \xC2\xB7 Parvex</dc:creator>\n"),
            std::string::npos)
      << core;
  // An empty title keeps both tags.
  EXPECT_NE(part(build({}), "docProps/core.xml").find("<dc:title></dc:title>"), std::string::npos);
}

// The local time zone set to zone for as long as it lives.
class InTimeZone {
 public:
  explicit InTimeZone(const char* zone) {
    env_.emplace().set("TZ", zone);
    // The C library takes over a changed TZ when tzset is called.
    tzset();
  }
  ~InTimeZone() {
    // env_ is ended by hand so that TZ is back before tzset reads it. Left to itself, the member
    // would go only after the body of the destructor, and the library would keep the zone of the
    // test.
    env_.reset();
    tzset();
  }

 private:
  // Optional so that the destructor can end it early.
  std::optional<testing_support::ScopedEnv> env_;
};

// The part of a second is dropped, not rounded: 9 s and 999 ms give 09. The zones lie on both
// sides of UTC, so local time used by mistake would change the day in at least one of them: the
// start of 2030 in UTC is still 2029 in Los Angeles.
TEST(MakeDocx, TheDateIsInUTCWhateverTheTimeZone) {
  using namespace std::chrono;
  struct Case {
    sys_time<milliseconds> at;
    std::string text;
  } cases[] = {
      {sys_days{2024y / 3 / 5} + 7h + 8min + 9s + 999ms, "2024-03-05T07:08:09Z"},
      {sys_days{2023y / 12 / 31} + 23h + 59min + 59s, "2023-12-31T23:59:59Z"},  // 2024 in Jerusalem
      {sys_days{2030y / 1 / 1}, "2030-01-01T00:00:00Z"},
  };
  for (const char* zone : {"Asia/Jerusalem", "America/Los_Angeles", "UTC"}) {
    InTimeZone tz(zone);
    for (const auto& c : cases) {
      EXPECT_EQ(docx::w3cdtf(c.at), c.text) << zone;
      // The clock holds c by reference, so it has to be taken out again before the loop moves on.
      docx::setDocxClock([&] { return system_clock::time_point(c.at); });
      // A copy, because the entries it comes from are gone at the end of this statement.
      std::string core = part(build({}), "docProps/core.xml");
      // Puts the real clock back, which the test after this one relies on.
      docx::setDocxClock(nullptr);
      EXPECT_NE(core.find("<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + c.text +
                          "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" +
                          c.text + "</dcterms:modified>\n</cp:coreProperties>"),
                std::string::npos)
          << zone << "\n"
          << core;
    }
  }
}

TEST(MakeDocx, TheRealClockGivesNowInUTC) {
  InTimeZone tz("Asia/Jerusalem");
  // Cut to whole seconds like the stamp itself. Otherwise a build at 5.7 s would be stamped 5 s
  // and seem older than its own start.
  auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  // Kept in a named string because the match below holds positions inside it.
  std::string core = part(build({}), "docProps/core.xml");
  auto after = std::chrono::system_clock::now();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      core, m,
      std::regex(
          "<dcterms:created xsi:type=\"dcterms:W3CDTF\">(\\d{4})-(\\d\\d)-(\\d\\d)T(\\d\\d):("
          "\\d\\d):(\\d\\d)Z</dcterms:created><dcterms:modified "
          "xsi:type=\"dcterms:W3CDTF\">([^<]*)</dcterms:modified>")))
      << core;
  // Group 7 is the modified date. The created date is the 20 characters after the first ">" of the
  // match, the length of "2024-03-05T07:08:09Z".
  EXPECT_EQ(m.str(7), m.str(0).substr(m.str(0).find('>') + 1, 20));  // created == modified
  std::tm utc{};
  // std::tm counts years from 1900 and months from 0.
  utc.tm_year = std::stoi(m.str(1)) - 1900;
  utc.tm_mon = std::stoi(m.str(2)) - 1;
  utc.tm_mday = std::stoi(m.str(3));
  utc.tm_hour = std::stoi(m.str(4));
  utc.tm_min = std::stoi(m.str(5));
  utc.tm_sec = std::stoi(m.str(6));
  // timegm reads the fields as UTC. mktime would read them in the zone set above and come out
  // hours away.
  auto stamped = std::chrono::system_clock::from_time_t(timegm(&utc));
  EXPECT_GE(stamped, before);
  EXPECT_LE(stamped, after);
}

TEST(MakeDocx, TheFooterHoldsTheCreditCentredInGrey) {
  // Everything up to the first line of the credit, the same in all cases. The size of 18
  // half-points is 9 points. The credit is cut at "\n" like the text of a run.
  const std::string head =
      std::string(kDecl) +
      "<w:ftr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p><w:pPr>"
      "<w:bidi/><w:spacing w:before=\"0\" w:after=\"0\"/><w:jc w:val=\"center\"/></w:pPr><w:r>"
      "<w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/><w:color "
      "w:val=\"7A7A86\"/><w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/><w:rtl/></w:rPr>";
  struct Case {
    std::string credit, lines;
  } cases[] = {
      {"", "<w:t xml:space=\"preserve\"></w:t>"},
      {"נוצר ב-Velitrum", "<w:t xml:space=\"preserve\">נוצר ב-Velitrum</w:t>"},
      {"a\nb & c",
       "<w:t xml:space=\"preserve\">a</w:t><w:br/><w:t xml:space=\"preserve\">b &amp; c</w:t>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(part(build({}, false, "", c.credit), "word/footer1.xml"),
              head + c.lines + "</w:r></w:p></w:ftr>");
  }
}

TEST(MakeDocx, TwoDocumentsBuiltAtOnceNumberTheirPicturesApart) {
  // Odd pictures are PNG and even ones JPEG, and the bytes hold the owner and the number, such as
  // "b4", so a picture that strays into the other document can be recognised.
  auto doc = [](const std::string& who, int pictures) {
    std::vector<DocBlock> blocks;
    for (int i = 1; i <= pictures; ++i) {
      blocks.push_back(
          block("p", {text(who), picture(i % 2 ? "png" : "jpeg", who + std::to_string(i))}));
    }
    return blocks;
  };
  // One list per thread, so the two need no lock; they are read only after both threads have been
  // joined.
  std::vector<std::string> failures[2];
  auto run = [&](int side, const std::string& who, int pictures) {
    std::vector<DocBlock> blocks = doc(who, pictures);
    for (int round = 0; round < 40; ++round) {
      // The second thread builds landscape and the first portrait, so the page settings differ
      // between the two as well.
      std::vector<ZipEntry> entries = build(blocks, side == 1);
      if (entries.size() != 7u + pictures) {
        failures[side].push_back(who + ": " + std::to_string(entries.size()) + " entries");
        // The checks below index the entries and need the full count.
        continue;
      }
      for (int i = 1; i <= pictures; ++i) {
        // The fixed parts fill 0 to 6, which puts picture 1 at index 7.
        const ZipEntry& e = entries[6 + i];
        std::string name = "word/media/pic" + std::to_string(i) + (i % 2 ? ".png" : ".jpg");
        if (e.name != name || e.data != who + std::to_string(i)) {
          failures[side].push_back(who + ": " + e.name + " holds " + e.data);
        }
      }
      const std::string& rels = part(entries, "word/_rels/document.xml.rels");
      if (occurrences(rels, "Id=\"img") != static_cast<std::size_t>(pictures)) {
        failures[side].push_back(who + ": relationships " + rels);
      }
    }
  };
  std::thread a(run, 0, "a", 3), b(run, 1, "b", 5);
  a.join();
  b.join();
  // Compared with an empty list instead of testing for emptiness, so a failure prints the
  // messages.
  EXPECT_EQ(failures[0], std::vector<std::string>{});
  EXPECT_EQ(failures[1], std::vector<std::string>{});
}

TEST(MakeDocx, TenThousandBlocks) {
  std::vector<DocBlock> blocks;
  DocBlock table = block("table");
  DocCell cell;
  cell.paras = {{text("תא")}};
  // The second row is one cell short and gets filled up, which gives four cell paragraphs per
  // table.
  table.rows = {{cell, cell}, {cell}};
  for (int i = 0; i < 10000; ++i) {
    // 10000 blocks in turns of four make 2500 of each kind.
    switch (i % 4) {
      case 0:
        blocks.push_back(block("p", {text("פסקה " + std::to_string(i))}));
        break;
      case 1:
        blocks.push_back(block("h2", {text("כותרת")}));
        break;
      case 2:
        blocks.push_back(table);
        break;
      default:
        blocks.push_back(block("break"));
    }
  }
  std::vector<ZipEntry> entries = build(blocks);
  // No pictures, so the size of the document adds no entries.
  ASSERT_EQ(entries.size(), 7u);
  const std::string& doc = part(entries, "word/document.xml");
  // Per four blocks: a paragraph, a heading, four cell paragraphs and the one after the
  // table, and a page break.
  EXPECT_EQ(occurrences(doc, "<w:p>"), 2500u * 8);
  EXPECT_EQ(occurrences(doc, "<w:tbl>"), 2500u);
  // 9996 is the last multiple of 4 below 10000, so this is the last plain paragraph, and finding
  // it shows that the end of the document was not cut off.
  EXPECT_NE(doc.find("פסקה 9996"), std::string::npos);
}

}  // namespace
