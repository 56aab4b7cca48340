// The document model from JSON: keys without regard to case, unknown keys skipped, nulls,
// whole numbers only, and a value of the wrong kind anywhere failing the whole model.
#include "docx/model.h"

#include "docx/body_xml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using docx::decodeDoc;

TEST(DecodeDoc, ReadsEveryMemberWithoutRegardToCase) {
  Result<docx::Doc> got = decodeDoc(R"({
    "TITLE": "כותרת", "Credit": "c", "Wide": true, "other": {"x": [1, 2]},
    "BLOCKS": [
      {"T": "p", "ALIGN": "center", "Space": 12, "Keep": true,
       "Runs": [{"Text": "a\nb", "B": true, "Color": "7a7a86", "Size": 14},
                {"IMG": "data:image/png;base64,AA==", "W": 100, "H": -50}]},
      {"t": "table", "Head": true, "Widths": [50, -1], "Height": 20, "Border": "dashed",
       "Center": true, "Keep": false,
       "Rows": [[{"Shade": "DDDDDD", "Paras": [[{"text": "x"}], []]}], []]}
    ]})");
  ASSERT_TRUE(got.ok()) << got.error();
  const docx::Doc& d = got.value();
  EXPECT_EQ(d.title, "כותרת");
  EXPECT_EQ(d.credit, "c");
  EXPECT_TRUE(d.wide);
  ASSERT_EQ(d.blocks.size(), 2u);

  const docx::DocBlock& p = d.blocks[0];
  EXPECT_EQ(p.t, "p");
  EXPECT_EQ(p.align, "center");
  EXPECT_EQ(p.space, 12);
  EXPECT_TRUE(p.keep);
  ASSERT_EQ(p.runs.size(), 2u);
  EXPECT_EQ(p.runs[0].text, "a\nb");
  EXPECT_TRUE(p.runs[0].b);
  EXPECT_EQ(p.runs[0].color, "7a7a86");
  EXPECT_EQ(p.runs[0].size, 14);
  EXPECT_EQ(p.runs[1].img, "data:image/png;base64,AA==");
  EXPECT_EQ(p.runs[1].w, 100);
  EXPECT_EQ(p.runs[1].h, -50);

  const docx::DocBlock& t = d.blocks[1];
  EXPECT_TRUE(t.head);
  EXPECT_EQ(t.widths, (std::vector<std::int64_t>{50, -1}));
  EXPECT_EQ(t.height, 20);
  EXPECT_EQ(t.border, "dashed");
  EXPECT_TRUE(t.center);
  ASSERT_EQ(t.rows.size(), 2u);
  ASSERT_EQ(t.rows[0].size(), 1u);
  EXPECT_TRUE(t.rows[1].empty());
  EXPECT_EQ(t.rows[0][0].shade, "DDDDDD");
  ASSERT_EQ(t.rows[0][0].paras.size(), 2u);
  EXPECT_EQ(t.rows[0][0].paras[0][0].text, "x");
  EXPECT_TRUE(t.rows[0][0].paras[1].empty());
}

TEST(DecodeDoc, NullsAndAbsentMembers) {
  struct Case {
    std::string json;
    std::size_t blocks;
  } cases[] = {
      {"null", 0},
      {"{}", 0},
      {R"({"title": null, "blocks": null, "wide": null})", 0},
      {R"({"blocks": []})", 0},
      {R"({"blocks": [null, {"t": null, "runs": null}]})", 2},
  };
  for (const auto& c : cases) {
    Result<docx::Doc> got = decodeDoc(c.json);
    ASSERT_TRUE(got.ok()) << c.json;
    EXPECT_EQ(got.value().blocks.size(), c.blocks) << c.json;
    EXPECT_EQ(got.value().title, "") << c.json;
    EXPECT_FALSE(got.value().wide) << c.json;
  }
  // A null element of a list is an empty one.
  Result<docx::Doc> got = decodeDoc(R"({"blocks": [{"widths": [null, 5],
      "rows": [null, [null, {"paras": [null]}]], "runs": [null]}]})");
  ASSERT_TRUE(got.ok());
  const docx::DocBlock& b = got.value().blocks[0];
  EXPECT_EQ(b.widths, (std::vector<std::int64_t>{0, 5}));
  ASSERT_EQ(b.rows.size(), 2u);
  EXPECT_TRUE(b.rows[0].empty());
  ASSERT_EQ(b.rows[1].size(), 2u);
  EXPECT_TRUE(b.rows[1][0].paras.empty());
  ASSERT_EQ(b.rows[1][1].paras.size(), 1u);
  EXPECT_TRUE(b.rows[1][1].paras[0].empty());
  ASSERT_EQ(b.runs.size(), 1u);
  EXPECT_EQ(b.runs[0].text, "");
}

TEST(DecodeDoc, LaterDuplicateKeysWin) {
  Result<docx::Doc> got =
      decodeDoc(R"({"title": "a", "TITLE": "b", "blocks": [{"t": "p"}], "Blocks": [{"t": "h1"}]})");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value().title, "b");
  ASSERT_EQ(got.value().blocks.size(), 1u);
  EXPECT_EQ(got.value().blocks[0].t, "h1");
}

TEST(DecodeDoc, IntegersAreWholeNumbersOnly) {
  struct Case {
    std::string number;
    bool ok;
    std::int64_t value;
  } cases[] = {
      {"0", true, 0},
      {"-7", true, -7},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"1.0", false, 0},
      {"1.5", false, 0},
      {"1e2", false, 0},
      {"9223372036854775808", false, 0},
      {"\"12\"", false, 0},
      {"true", false, 0},
  };
  for (const auto& c : cases) {
    Result<docx::Doc> got = decodeDoc(R"({"blocks": [{"space": )" + c.number + "}]}");
    ASSERT_EQ(got.ok(), c.ok) << c.number;
    if (c.ok) {
      EXPECT_EQ(got.value().blocks[0].space, c.value) << c.number;
    }
  }
}

TEST(DecodeDoc, TextsReadAsEveryRouteReadsThem) {
  // A text cut inside an emoji keeps its lone surrogate, which Word gets as U+FFFD.
  struct Case {
    std::string literal, text;
  } cases[] = {
      {R"("a\ud800")", "a\xEF\xBF\xBD"},
      {R"("\udc00b")", "\xEF\xBF\xBD" "b"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\u05d0\n\"")", "\xD7\x90\n\""},
  };
  for (const auto& c : cases) {
    Result<docx::Doc> got =
        decodeDoc(R"({"title": )" + c.literal + R"(, "blocks": [{"runs": [{"text": )" + c.literal +
                  "}]}]}");
    ASSERT_TRUE(got.ok()) << c.literal;
    EXPECT_EQ(got.value().title, c.text) << c.literal;
    EXPECT_EQ(got.value().blocks[0].runs[0].text, c.text) << c.literal;
  }
}

TEST(DecodeDoc, AValueOfTheWrongKindAnywhereFails) {
  const std::string cases[] = {
      "[]",
      "{} {}",
      "\"doc\"",
      "5",
      "{",
      "",
      R"({"title": 1})",
      R"({"credit": ["a"]})",
      R"({"wide": "true"})",
      R"({"wide": 1})",
      R"({"blocks": {}})",
      R"({"blocks": [1]})",
      R"({"blocks": [[]]})",
      R"({"blocks": [{"t": 1}]})",
      R"({"blocks": [{"align": false}]})",
      R"({"blocks": [{"head": "yes"}]})",
      R"({"blocks": [{"widths": [1.0]}]})",
      R"({"blocks": [{"widths": 50}]})",
      R"({"blocks": [{"height": 20.5}]})",
      R"({"blocks": [{"runs": {"text": "a"}}]})",
      R"({"blocks": [{"runs": ["a"]}]})",
      R"({"blocks": [{"runs": [{"text": 5}]}]})",
      R"({"blocks": [{"runs": [{"b": "true"}]}]})",
      R"({"blocks": [{"runs": [{"w": 1e1}]}]})",
      R"({"blocks": [{"runs": [{"img": {}}]}]})",
      R"({"blocks": [{"rows": [{}]}]})",
      R"({"blocks": [{"rows": [[[]]]}]})",
      R"({"blocks": [{"rows": [[{"shade": 0}]]}]})",
      R"({"blocks": [{"rows": [[{"paras": [{"text": "a"}]}]]}]})",
      R"({"blocks": [{"rows": [[{"paras": [[{"size": 11.0}]]}]]}]})",
  };
  for (const auto& json : cases) {
    Result<docx::Doc> got = decodeDoc(json);
    EXPECT_FALSE(got.ok()) << json;
    EXPECT_FALSE(got.error().empty()) << json;
  }
}

TEST(DecodeDoc, DeepNestingFailsOrIsSkippedWithoutCrashing) {
  const std::size_t depth = 200000;
  std::string deep = std::string(depth, '[') + std::string(depth, ']');
  // Where the model wants runs, nested lists are of the wrong kind.
  EXPECT_FALSE(decodeDoc(R"({"blocks": [{"t": "p", "runs": )" + deep + "}]}").ok());
  EXPECT_FALSE(decodeDoc(R"({"blocks": [{"t": "p", "runs": [{"text": )" + deep + "}]}]}").ok());
  // Under a key the model does not name, they are skipped.
  Result<docx::Doc> skipped = decodeDoc(R"({"blocks": [{"t": "p", "x": )" + deep + "}]}");
  ASSERT_TRUE(skipped.ok());
  EXPECT_EQ(skipped.value().blocks[0].t, "p");
}

// Tables read with their rows kept as text write the very XML of tables read whole, and
// are checked as strictly: a value of the wrong kind in any row fails the decode.
TEST(DecodeDoc, RowsKeptAsTextWriteTheSameTable) {
  const std::string tables[] = {
      R"({"blocks": [{"t": "table", "head": true, "widths": [30, 70], "rows": [
          [{"paras": [[{"text": "a", "b": true}], [{"text": "b\nc"}]], "shade": "D9E2F3"}, {}],
          null,
          [{"paras": [[{"text": "\u05d0", "size": 14, "color": "FF0000"}]]}, null, {"paras": null}]]}]})",
      R"({"blocks": [{"t": "table", "rows": [[], []]}]})",
      R"({"blocks": [{"t": "table", "rows": null}]})",
  };
  for (const std::string& json : tables) {
    Result<docx::Doc> whole = decodeDoc(json), kept = decodeDoc(json, true);
    ASSERT_TRUE(whole.ok() && kept.ok()) << json;
    const docx::DocBlock& w = whole.value().blocks[0];
    const docx::DocBlock& k = kept.value().blocks[0];
    EXPECT_TRUE(k.rows.empty()) << json;
    EXPECT_EQ(k.rowTexts.size(), w.rows.size()) << json;
    docx::Build build(false);
    EXPECT_EQ(docx::tableXML(k), docx::tableXML(w)) << json;
  }
  for (const char* bad : {R"({"blocks": [{"t": "table", "rows": [[{}], [{"shade": 1}]]}]})",
                          R"({"blocks": [{"t": "table", "rows": [[{"paras": [[{"w": 1.5}]]}]]}]})",
                          R"({"blocks": [{"t": "table", "rows": [5]}]})",
                          R"({"blocks": [{"t": "table", "rows": {}}]})"}) {
    EXPECT_FALSE(decodeDoc(bad, true).ok()) << bad;
    EXPECT_FALSE(decodeDoc(bad).ok()) << bad;
  }
}

}  // namespace
