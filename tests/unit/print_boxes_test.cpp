// The print shop's boxes written into a PDF by an incremental update: on a small PDF of
// two pages laid out as the browser writes them (with a /Pages node, a stream, a string
// holding dictionary brackets and "/Type /Page", a page that had a TrimBox), only the pages
// are written again, each with both boxes inset from its MediaBox, the new xref points at
// each new object and the trailer at the earlier xref; files this reader does not follow
// are refused, never half updated.
#include "output/print_boxes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace app {
namespace {

// A PDF with a classic xref table whose offsets are counted as the objects are added.
std::string makePDF(const std::vector<std::string>& objects, const std::string& trailerExtra = "") {
  std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
  std::vector<size_t> at;
  for (size_t i = 0; i < objects.size(); ++i) {
    at.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t a : at) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", a);
    pdf += line;
  }
  pdf += "trailer\n<</Size " + std::to_string(objects.size() + 1) + "\n/Root 5 0 R\n/Info 6 0 R" +
         trailerExtra + ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

const std::vector<std::string> kObjects = {
    "<</Type /Page\n/Resources <</Font <</F1 4 0 R>>>>\n/MediaBox [0 0 420 594.96]\n"
    "/Contents 3 0 R\n/Parent 7 0 R>>",
    "<</Type /Page /MediaBox [0 0 200.5 100] /TrimBox [1 1 2 2] /Parent 7 0 R>>",
    "<</Length 26>>\nstream\n<</Type /Page>> ( ] >> \nendstream",
    "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>",
    "<</Type /Catalog /Pages 7 0 R>>",
    "<</Title (a \\) title with >> and /Type /Page \\(in it\\)) /Producer <FEFF05D0>>>",
    "<</Type /Pages /Count 2 /Kids [1 0 R 2 0 R]>>",
};

TEST(PrintBoxes, WritesEveryPageAgainWithBothBoxes) {
  std::string pdf = makePDF(kObjects, "\n/ID [<AB> <CD>]");
  auto update = printBoxesUpdate(pdf, 28.5, 20);
  ASSERT_TRUE(update.ok()) << update.error();
  const std::string& u = update.value();
  std::string all = pdf + u;

  // Only objects 1 and 2, the pages, come again.
  std::smatch m;
  std::vector<std::string> again;
  const std::regex objects(R"((\d+) 0 obj)");
  for (auto it = std::sregex_iterator(u.begin(), u.end(), objects);
       it != std::sregex_iterator(); ++it) {
    again.push_back((*it)[1]);
  }
  EXPECT_EQ(again, (std::vector<std::string>{"1", "2"}));
  EXPECT_NE(u.find("/TrimBox [28.5 28.5 391.5 566.46]\n/BleedBox [20 20 400 574.96]>>"),
            std::string::npos)
      << u;
  // The earlier TrimBox gives way; the page's other members stay as they were.
  EXPECT_NE(u.find("/TrimBox [28.5 28.5 172 71.5]\n/BleedBox [20 20 180.5 80]>>"),
            std::string::npos);
  EXPECT_EQ(u.find("[1 1 2 2]"), std::string::npos);
  EXPECT_NE(u.find("/Resources <</Font <</F1 4 0 R>>>>\n"), std::string::npos);
  EXPECT_NE(u.find("/Parent 7 0 R\n"), std::string::npos);

  // The new xref's offsets point at the new objects; the trailer keeps Root, Info and ID and
  // points back at the first xref.
  ASSERT_TRUE(std::regex_search(u, m, std::regex(R"(startxref\n(\d+)\n%%EOF\n$)")));
  size_t xref = std::stoul(m[1]);
  ASSERT_EQ(all.compare(xref, 5, "xref\n"), 0);
  std::string table = all.substr(xref);
  for (const char* n : {"1", "2"}) {
    ASSERT_TRUE(std::regex_search(table, m, std::regex(std::string("\n") + n + R"( 1\n(\d{10}) 00000 n\r\n)")))
        << n;
    EXPECT_EQ(all.compare(std::stoul(m[1]), 8, std::string(n) + " 0 obj\n"), 0) << n;
  }
  size_t firstXref = pdf.find("xref\n0 8");
  EXPECT_NE(table.find("/Size 8\n/Root 5 0 R\n/Info 6 0 R\n/ID [<AB> <CD>]\n/Prev " +
                       std::to_string(firstXref) + ">>"),
            std::string::npos)
      << table;
  // The browser's bytes come first, unchanged.
  EXPECT_EQ(all.compare(0, pdf.size(), pdf), 0);
}

TEST(PrintBoxes, RefusesWhatItDoesNotFollow) {
  std::string good = makePDF(kObjects);
  struct Case {
    const char* what;
    std::string pdf;
  } cases[] = {
      {"no startxref", good.substr(0, good.rfind("startxref"))},
      {"an xref stream in place of the table",
       good.substr(0, good.rfind("startxref")) + "startxref\n20\n%%EOF\n"},
      {"an earlier update", makePDF(kObjects, "\n/Prev 9")},
      {"a page without a MediaBox",
       makePDF({"<</Type /Page /Parent 7 0 R>>", kObjects[1], kObjects[2], kObjects[3], kObjects[4],
                kObjects[5], kObjects[6]})},
      {"a MediaBox by reference",
       makePDF({"<</Type /Page /MediaBox 4 0 R>>", kObjects[1], kObjects[2], kObjects[3],
                kObjects[4], kObjects[5], kObjects[6]})},
      {"no page at all", makePDF({kObjects[3], kObjects[3], kObjects[3], kObjects[3], kObjects[4]})},
      {"a page dictionary left open",
       makePDF({"<</Type /Page /MediaBox [0 0 1 1] /Parent 7 0 R", kObjects[1], kObjects[2],
                kObjects[3], kObjects[4], kObjects[5], kObjects[6]})},
      {"an offset past the end", [&] {
         std::string s = good;
         size_t at = s.find("0000000015 00000 n");
         return at == std::string::npos ? s : s.replace(at, 10, "0099999999");
       }()},
  };
  for (const Case& c : cases) {
    auto update = printBoxesUpdate(c.pdf, 28, 20);
    EXPECT_FALSE(update.ok()) << c.what;
  }
}

}  // namespace
}  // namespace app
