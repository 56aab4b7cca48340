// The body writers: character data, text runs, pictures, paragraphs, tables and their
// numbering of pictures within one build.
#include "docx/body_xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/base64.h"
#include "support.h"

namespace {

using testing_support::occurrences;

using docx::Build;
using docx::DocBlock;
using docx::DocCell;
using docx::DocRun;

const std::string kFFFD = "\xEF\xBF\xBD";

// The run properties every text run writes, at a size in half-points, with what goes
// between the fonts and the size (bold, colour).
std::string rPr(int halfPoints, const std::string& between = "") {
  std::string hp = std::to_string(halfPoints);
  return "<w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/>" + between +
         "<w:sz w:val=\"" + hp + "\"/><w:szCs w:val=\"" + hp + "\"/><w:rtl/></w:rPr>";
}

std::string t(const std::string& line) { return "<w:t xml:space=\"preserve\">" + line + "</w:t>"; }

DocRun text(std::string s) {
  DocRun r;
  r.text = std::move(s);
  return r;
}

DocRun picture(const std::string& kind, const std::string& bytes, std::int64_t w = 0,
               std::int64_t h = 0) {
  DocRun r;
  r.img = "data:image/" + kind + ";base64," + base64::encode(bytes);
  r.w = w;
  r.h = h;
  return r;
}

TEST(XmlText, EscapesAndReplaces) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"a<b&c>d", "a&lt;b&amp;c&gt;d"},
      {"\"'", "&#34;&#39;"},
      {"\t\n\r", "&#x9;&#xA;&#xD;"},
      {"שלום, עולם", "שלום, עולם"},
      {"\x7f~ ", "\x7f~ "},
      // characters outside XML 1.0
      {std::string("a\0b", 3), "a" + kFFFD + "b"},
      {"\x01\x08\x0b\x0c\x1f", kFFFD + kFFFD + kFFFD + kFFFD + kFFFD},
      {"\xef\xbf\xbe\xef\xbf\xbf", kFFFD + kFFFD},               // U+FFFE, U+FFFF
      {"\xef\xbf\xbd\xee\x80\x80", "\xef\xbf\xbd\xee\x80\x80"},  // U+FFFD, U+E000 stay
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},                  // outside the basic plane
      // bytes that are not UTF-8: one replacement each
      {"a\xffz", "a" + kFFFD + "z"},
      {"\xd7", kFFFD},
      {"\xe2\x82<", kFFFD + kFFFD + "&lt;"},
      {"\xc0\xaf", kFFFD + kFFFD},
      {"\xed\xa0\x80", kFFFD + kFFFD + kFFFD},  // a surrogate
  };
  for (const auto& c : cases) {
    EXPECT_EQ(docx::xmlText(c.in), c.out) << testing::PrintToString(c.in);
  }
}

TEST(RunXML, TextRuns) {
  struct Case {
    int defaultSize;
    DocRun run;
    std::string xml;
  } cases[] = {
      {12, text("a\nb"), "<w:r>" + rPr(24) + t("a") + "<w:br/>" + t("b") + "</w:r>"},
      {12, text(""), "<w:r>" + rPr(24) + t("") + "</w:r>"},
      {12, text("a\n"), "<w:r>" + rPr(24) + t("a") + "<w:br/>" + t("") + "</w:r>"},
      {12, text("\n\n"),
       "<w:r>" + rPr(24) + t("") + "<w:br/>" + t("") + "<w:br/>" + t("") + "</w:r>"},
      {12, text("x<&>y\r"), "<w:r>" + rPr(24) + t("x&lt;&amp;&gt;y&#xD;") + "</w:r>"},
      {22, text("כותרת"), "<w:r>" + rPr(44) + t("כותרת") + "</w:r>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(docx::runXML(c.defaultSize, c.run), c.xml) << c.run.text;
  }
}

TEST(RunXML, SizeBoldAndColour) {
  struct Case {
    std::int64_t size;
    bool b;
    std::string color;
    std::string props;  // the expected w:rPr
  } cases[] = {
      {0, false, "", rPr(24)},
      {97, false, "", rPr(24)},
      {-4, false, "", rPr(24)},
      {96, false, "", rPr(192)},
      {1, false, "", rPr(2)},
      {0, true, "", rPr(24, "<w:b/><w:bCs/>")},
      {0, false, "7A7A86", rPr(24, "<w:color w:val=\"7A7A86\"/>")},
      {0, false, "7a7a86", rPr(24, "<w:color w:val=\"7a7a86\"/>")},
      {0, false, "#7A7A86", rPr(24)},
      {0, false, "7A7A8", rPr(24)},
      {0, false, "7A7A866", rPr(24)},
      {0, false, "7A7A86 ", rPr(24)},
      {0, false, "GGGGGG", rPr(24)},
      {0, false, "7A7A86\n", rPr(24)},
      {14, true, "FF0000", rPr(28, "<w:b/><w:bCs/><w:color w:val=\"FF0000\"/>")},
  };
  for (const auto& c : cases) {
    DocRun r = text("x");
    r.size = c.size;
    r.b = c.b;
    r.color = c.color;
    EXPECT_EQ(docx::runXML(12, r), "<w:r>" + c.props + t("x") + "</w:r>")
        << c.size << " " << c.b << " " << c.color;
  }
}

// The full picture run for picture n at cx by cy EMU.
std::string pictureXML(int n, const std::string& ext, std::int64_t cx, std::int64_t cy) {
  std::string N = std::to_string(n), CX = std::to_string(cx), CY = std::to_string(cy);
  return "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
         "<wp:extent cx=\"" +
         CX + "\" cy=\"" + CY +
         "\"/>"
         "<wp:docPr id=\"" +
         N + "\" name=\"Picture " + N +
         "\"/>"
         "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
         "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
         "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
         "<pic:nvPicPr><pic:cNvPr id=\"" +
         N + "\" name=\"pic" + N + "." + ext +
         "\"/>"
         "<pic:cNvPicPr/></pic:nvPicPr>"
         "<pic:blipFill><a:blip r:embed=\"img" +
         N +
         "\"/><a:stretch><a:fillRect/></a:stretch>"
         "</pic:blipFill>"
         "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" +
         CX + "\" cy=\"" + CY +
         "\"/>"
         "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
         "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

TEST(PicXML, WritesThePictureAndKeepsItsBytes) {
  Build build(false);
  EXPECT_EQ(docx::picXML(picture("png", "\x89PNG-bytes")), pictureXML(1, "png", 1016000, 1016000));
  DocRun jpeg = picture("jpeg", "\xff\xd8jpeg-bytes", 100, 50);
  jpeg.text = "not written";
  EXPECT_EQ(docx::runXML(12, jpeg), pictureXML(2, "jpg", 1270000, 635000));
  const auto& pics = docx::builtPictures();
  ASSERT_EQ(pics.size(), 2u);
  EXPECT_EQ(pics[0].ext, "png");
  EXPECT_EQ(pics[0].data, "\x89PNG-bytes");
  EXPECT_EQ(pics[1].ext, "jpg");
  EXPECT_EQ(pics[1].data, "\xff\xd8jpeg-bytes");
}

TEST(PicXML, SizeInPoints) {
  struct Case {
    std::int64_t w, h, cx, cy;
  } cases[] = {
      {0, 0, 1016000, 1016000},    // 80 by 80
      {600, 0, 1016000, 1016000},  // too wide: 80, and the height follows it
      {-1, 0, 1016000, 1016000},    {1, 0, 12700, 12700},       {500, 0, 6350000, 6350000},
      {501, 40, 1016000, 508000},   {100, 50, 1270000, 635000}, {100, 700, 1270000, 8890000},
      {100, 701, 1270000, 1270000},  // too tall: the width
      {100, -3, 1270000, 1270000},
  };
  Build build(false);
  int n = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(docx::picXML(picture("png", "p", c.w, c.h)), pictureXML(++n, "png", c.cx, c.cy))
        << c.w << "x" << c.h;
  }
}

TEST(PicXML, BadPicturesWriteNothingAndUseNoNumber) {
  const std::string bad[] = {
      "data:image/gif;base64,R0lGODlh",    // not PNG or JPEG
      "data:image/jpg;base64,/9j/",        // the kind is "jpeg"
      "data:image/png;base64,@@@@",        // not Base64
      "data:image/png;base64,iVBORw0",     // no padding
      "data:image/png;base64,iVBO\nRw==",  // a line break
      "data:image/png;base64,",            // nothing
      "iVBORw0KGgo=",                      // no data URL
      "https://example.com/a.png",
  };
  Build build(false);
  for (const auto& img : bad) {
    DocRun r = text("the text is not written either");
    r.img = img;
    EXPECT_EQ(docx::runXML(12, r), "") << img;
    EXPECT_EQ(docx::picXML(r), "") << img;
  }
  EXPECT_TRUE(docx::builtPictures().empty());
  // The next good picture is number 1.
  EXPECT_EQ(docx::picXML(picture("jpeg", "j")), pictureXML(1, "jpg", 1016000, 1016000));
}

TEST(PicXML, APictureOfMegabytes) {
  std::string bytes(24 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 2654435761u >> 13);
  Build build(false);
  EXPECT_EQ(docx::picXML(picture("png", bytes)), pictureXML(1, "png", 1016000, 1016000));
  ASSERT_EQ(docx::builtPictures().size(), 1u);
  EXPECT_TRUE(docx::builtPictures()[0].data == bytes);
}

TEST(ParaXMLKeep, Properties) {
  struct Case {
    std::string style, align;
    std::int64_t space;
    bool keep;
    std::string pPr;
  } cases[] = {
      {"", "", 6, false, "<w:bidi/><w:spacing w:before=\"0\" w:after=\"120\"/>"},
      {"Heading1", "", 8, false,
       "<w:pStyle w:val=\"Heading1\"/><w:bidi/><w:spacing w:after=\"160\"/>"},
      {"", "", 12, true, "<w:keepNext/><w:bidi/><w:spacing w:before=\"0\" w:after=\"240\"/>"},
      {"Heading2", "center", 6, true,
       "<w:pStyle w:val=\"Heading2\"/><w:keepNext/><w:bidi/>"
       "<w:spacing w:after=\"120\"/><w:jc w:val=\"center\"/>"},
      {"", "Center", 0, false, "<w:bidi/><w:spacing w:before=\"0\" w:after=\"0\"/>"},
      {"", "right", 0, false, "<w:bidi/><w:spacing w:before=\"0\" w:after=\"0\"/>"},
      {"", "left", 0, false, "<w:bidi/><w:spacing w:before=\"0\" w:after=\"0\"/>"},
      // the schema takes no space below zero
      {"", "", -3, false, "<w:bidi/><w:spacing w:before=\"0\" w:after=\"0\"/>"},
      {"Heading2", "", -5, false,
       "<w:pStyle w:val=\"Heading2\"/><w:bidi/><w:spacing w:after=\"0\"/>"},
      // past what Word takes: 1584 points, and no overflow on the way
      {"", "", 1584, false, "<w:bidi/><w:spacing w:before=\"0\" w:after=\"31680\"/>"},
      {"", "", 1585, false, "<w:bidi/><w:spacing w:before=\"0\" w:after=\"31680\"/>"},
      {"", "", INT64_MAX, false, "<w:bidi/><w:spacing w:before=\"0\" w:after=\"31680\"/>"},
      {"", "", INT64_MIN, false, "<w:bidi/><w:spacing w:before=\"0\" w:after=\"0\"/>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(docx::paraXMLKeep({}, c.style, c.align, 12, c.space, c.keep),
              "<w:p><w:pPr>" + c.pPr + "</w:pPr></w:p>")
        << c.style << " " << c.align << " " << c.space << " " << c.keep;
  }
}

TEST(ParaXMLKeep, RunsAtTheParagraphsDefaultSize) {
  DocRun big = text("b");
  big.size = 30;
  EXPECT_EQ(docx::paraXMLKeep({text("a"), big}, "", "", 15, 6, false),
            "<w:p><w:pPr><w:bidi/><w:spacing w:before=\"0\" w:after=\"120\"/></w:pPr>"
            "<w:r>" +
                rPr(30) + t("a") + "</w:r><w:r>" + rPr(60) + t("b") + "</w:r></w:p>");
}

DocCell cell(const std::string& s, const std::string& shade = "") {
  DocCell c;
  c.paras = {{text(s)}};
  c.shade = shade;
  return c;
}

const std::string kLine = " w:sz=\"6\" w:space=\"0\" w:color=\"9A9A9A\"/>";
const std::string kAfterTable =
    "<w:p><w:pPr><w:bidi/><w:spacing w:before=\"0\" w:after=\"80\"/></w:pPr></w:p>";

std::string cellPara(const std::string& s, const std::string& extra = "", bool keep = false) {
  return "<w:p><w:pPr>" + std::string(keep ? "<w:keepNext/>" : "") +
         "<w:bidi/><w:spacing w:before=\"0\" w:after=\"40\"/>" + extra + "</w:pPr>" +
         (s.empty() ? "" : "<w:r>" + rPr(22) + t(s) + "</w:r>") + "</w:p>";
}

TEST(TableXML, OneCellInFull) {
  DocBlock b;
  b.t = "table";
  b.rows = {{cell("א", "DDDDDD")}};
  b.head = true;
  b.height = 20;
  b.center = true;
  Build build(false);
  std::string single = " w:val=\"single\"" + kLine;
  EXPECT_EQ(
      docx::tableXML(b),
      "<w:tbl><w:tblPr><w:bidiVisual/><w:tblW w:w=\"10200\" w:type=\"dxa\"/>"
      "<w:tblBorders><w:top" +
          single + "<w:left" + single + "<w:bottom" + single + "<w:right" + single + "<w:insideH" +
          single + "<w:insideV" + single +
          "</w:tblBorders><w:tblLayout w:type=\"fixed\"/>"
          "<w:tblCellMar><w:top w:w=\"60\" w:type=\"dxa\"/><w:left w:w=\"100\" w:type=\"dxa\"/>"
          "<w:bottom w:w=\"60\" w:type=\"dxa\"/><w:right w:w=\"100\" w:type=\"dxa\"/>"
          "</w:tblCellMar></w:tblPr>"
          "<w:tblGrid><w:gridCol w:w=\"10200\"/></w:tblGrid>"
          "<w:tr><w:trPr><w:cantSplit/><w:tblHeader/>"
          "<w:trHeight w:val=\"400\" w:hRule=\"atLeast\"/></w:trPr>"
          "<w:tc><w:tcPr><w:tcW w:w=\"10200\" w:type=\"dxa\"/>"
          "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"DDDDDD\"/>"
          "<w:vAlign w:val=\"center\"/></w:tcPr>" +
          cellPara("א", "<w:jc w:val=\"center\"/>") + "</w:tc></w:tr></w:tbl>" + kAfterTable);
}

TEST(TableXML, ColumnsAndWidths) {
  struct Case {
    std::vector<std::size_t> rowCells;
    std::vector<std::int64_t> widths;
    bool wide;
    std::vector<std::string> cols;
  } cases[] = {
      {{2, 3}, {}, false, {"3400", "3400", "3400"}},
      {{3}, {50}, false, {"5100", "3400", "3400"}},
      {{3}, {0, -5, 30}, false, {"3400", "3400", "3060"}},
      {{2}, {60, 60}, false, {"6120", "6120"}},  // not scaled to the table width
      {{1}, {150}, false, {"15300"}},
      {{1}, {INT64_MAX}, false, {"31680"}},  // what Word takes, without overflow
      {{3}, {}, true, {"5043", "5043", "5043"}},
      {{2}, {25}, true, {"3782", "7565"}},
      {{7}, {}, false, {"1457", "1457", "1457", "1457", "1457", "1457", "1457"}},
  };
  for (const auto& c : cases) {
    DocBlock b;
    for (std::size_t n : c.rowCells) b.rows.push_back(std::vector<DocCell>(n, cell("x")));
    b.widths = c.widths;
    Build build(c.wide);
    std::string xml = docx::tableXML(b);
    std::string grid, tcW;
    for (const auto& w : c.cols) grid += "<w:gridCol w:w=\"" + w + "\"/>";
    EXPECT_NE(xml.find("<w:tblGrid>" + grid + "</w:tblGrid>"), std::string::npos) << xml;
    EXPECT_NE(xml.find(std::string("<w:tblW w:w=\"") + (c.wide ? "15130" : "10200")),
              std::string::npos);
    // Every row has a cell in every column, with the column's width.
    for (std::size_t k = 0; k < c.cols.size(); ++k) {
      auto same = std::count(c.cols.begin(), c.cols.end(), c.cols[k]);
      EXPECT_EQ(occurrences(xml, "<w:tcW w:w=\"" + c.cols[k] + "\""), c.rowCells.size() * same)
          << xml;
    }
  }
}

TEST(TableXML, AShortRowIsFilledWithEmptyCells) {
  DocBlock b;
  b.rows = {{cell("a"), cell("b")}, {cell("c"), cell("d"), cell("e")}};
  Build build(false);
  std::string xml = docx::tableXML(b);
  std::string tc = "<w:tc><w:tcPr><w:tcW w:w=\"3400\" w:type=\"dxa\"/></w:tcPr>";
  EXPECT_NE(xml.find("<w:tr><w:trPr><w:cantSplit/></w:trPr>" + tc + cellPara("a") + "</w:tc>" + tc +
                     cellPara("b") + "</w:tc>" + tc + cellPara("") + "</w:tc></w:tr>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(occurrences(xml, "<w:tc>"), 6u);
}

TEST(TableXML, RowsKeepHeadHeightBorderAndShade) {
  DocBlock b;
  b.rows = {{cell("1", "#DDDDDD")}, {cell("2", "abcdef")}, {cell("3", "ABCDEFG")}};
  b.keep = true;
  b.head = true;
  b.height = -5;
  b.border = "dashed";
  Build build(false);
  std::string xml = docx::tableXML(b);
  // keep: every paragraph of rows 1 and 2, none of row 3 (nor the one after the table)
  EXPECT_NE(xml.find(cellPara("1", "", true)), std::string::npos);
  EXPECT_NE(xml.find(cellPara("2", "", true)), std::string::npos);
  EXPECT_NE(xml.find(cellPara("3")), std::string::npos);
  EXPECT_EQ(occurrences(xml, "<w:keepNext/>"), 2u);
  EXPECT_EQ(occurrences(xml, "<w:tblHeader/>"), 1u);
  EXPECT_NE(xml.find("<w:cantSplit/><w:tblHeader/></w:trPr><w:tc><w:tcPr><w:tcW w:w=\"10200\" "
                     "w:type=\"dxa\"/></w:tcPr>" +
                     cellPara("1", "", true)),
            std::string::npos);
  EXPECT_EQ(occurrences(xml, "<w:trHeight"), 0u);
  EXPECT_EQ(occurrences(xml, "w:val=\"dashed\""), 6u);
  EXPECT_EQ(occurrences(xml, "<w:shd "), 1u);
  EXPECT_NE(xml.find("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"abcdef\"/>"),
            std::string::npos);

  b.border = "Dashed";
  b.height = 2000;  // past what Word takes
  b.keep = false;
  b.head = false;
  xml = docx::tableXML(b);
  EXPECT_EQ(occurrences(xml, "w:val=\"single\""), 6u);
  EXPECT_EQ(occurrences(xml, "<w:trHeight w:val=\"31680\" w:hRule=\"atLeast\"/>"), 3u);
  EXPECT_EQ(occurrences(xml, "<w:keepNext/>"), 0u);
  EXPECT_EQ(occurrences(xml, "<w:tblHeader/>"), 0u);
}

TEST(TableXML, CellParagraphs) {
  DocCell two;
  two.paras = {{text("a"), text("b")}, {}};
  DocBlock b;
  b.rows = {{two, DocCell{}}};
  Build build(false);
  std::string xml = docx::tableXML(b);
  EXPECT_NE(xml.find("</w:tcPr><w:p><w:pPr><w:bidi/><w:spacing w:before=\"0\" w:after=\"40\"/>"
                     "</w:pPr><w:r>" +
                     rPr(22) + t("a") + "</w:r><w:r>" + rPr(22) + t("b") + "</w:r></w:p>" +
                     cellPara("") + "</w:tc>"),
            std::string::npos)
      << xml;
  // A cell without paragraphs gets one without runs.
  EXPECT_NE(xml.find("</w:tcPr>" + cellPara("") + "</w:tc></w:tr>"), std::string::npos);
}

TEST(TableXML, NoCellsNoTable) {
  DocBlock none, empty;
  empty.rows = {{}, {}, {}};
  empty.head = true;
  Build build(false);
  EXPECT_EQ(docx::tableXML(none), "");
  EXPECT_EQ(docx::tableXML(empty), "");
}

TEST(TableXML, PicturesAreNumberedRowByRowAndCellByCell) {
  auto pic = [](const std::string& bytes) {
    DocCell c;
    c.paras = {{picture("png", bytes)}};
    return c;
  };
  DocBlock b;
  b.rows = {{pic("1"), pic("2")}, {pic("3")}};
  Build build(false);
  EXPECT_EQ(docx::picXML(picture("jpeg", "0")), pictureXML(1, "jpg", 1016000, 1016000));
  std::string xml = docx::tableXML(b);
  EXPECT_LT(xml.find("r:embed=\"img2\""), xml.find("r:embed=\"img3\""));
  EXPECT_LT(xml.find("r:embed=\"img3\""), xml.find("r:embed=\"img4\""));
  const auto& pics = docx::builtPictures();
  ASSERT_EQ(pics.size(), 4u);
  EXPECT_EQ(pics[1].data, "1");
  EXPECT_EQ(pics[2].data, "2");
  EXPECT_EQ(pics[3].data, "3");
}

TEST(BuildState, EveryBuildStartsWithNoPictures) {
  {
    Build build(false);
    (void)docx::picXML(picture("png", "x"));
    EXPECT_EQ(docx::builtPictures().size(), 1u);
  }
  Build next(false);
  EXPECT_TRUE(docx::builtPictures().empty());
  EXPECT_EQ(docx::picXML(picture("png", "y")), pictureXML(1, "png", 1016000, 1016000));
}

}  // namespace
