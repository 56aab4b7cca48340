// The ZIP container, read back by programs that are not ours (Python's zipfile, unzip)
// and by the tests' own reader: names in order, Deflate, zero date and time, CRC-32 and
// sizes, and the names it refuses.
#include "docx/zip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support.h"
#include "zip_reader.h"

namespace {

using testing_support::readZip;

// Bytes that Deflate cannot shrink.
std::string noise(std::size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 2463534242u;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

struct Entry {
  std::string name, bytes;
};

std::vector<Entry> sample() {
  return {
      {"[Content_Types].xml", "<?xml version=\"1.0\"?>\n<Types/>"},
      {"empty", ""},
      {"word/media/pic1.png", noise(1 << 20)},
      {"word/document.xml", std::string(3 << 20, 'a')},
      {"word/שם.txt", "UTF-8 name"},
  };
}

std::string archive(const std::vector<Entry>& entries) {
  docx::ZipWriter zip;
  for (const auto& e : entries) {
    Status s = zip.add(e.name, e.bytes);
    if (!s.ok()) throw std::runtime_error(s.error());
  }
  return zip.finish();
}

// The standard output of a command, or nothing when it could not run or failed.
std::optional<std::string> output(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  return pclose(p) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

bool have(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(ZipWriter, EntriesReadBackInOrderWithZeroTimes) {
  std::vector<Entry> want = sample();
  auto got = readZip(archive(want));
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].name, want[i].name);
    EXPECT_TRUE(got[i].data == want[i].bytes) << want[i].name;
    EXPECT_EQ(got[i].method, 8) << want[i].name;
    EXPECT_EQ(got[i].time, 0) << want[i].name;
    EXPECT_EQ(got[i].date, 0) << want[i].name;
    // bit 11, UTF-8 name, only where the name is not ASCII
    EXPECT_EQ(got[i].flags, i == 4 ? 0x800 : 0) << want[i].name;
  }
}

TEST(ZipWriter, PythonsZipfileReadsIt) {
  if (!have("python3")) GTEST_SKIP() << "no python3";
  testing_support::TempDir dir;
  auto file = dir.path() / "a.zip";
  testing_support::put(file, archive(sample()));
  // Every entry's name, method, date and time, size, and the CRC check of all of them.
  std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist():\n"
      "  print(i.filename, i.compress_type, i.date_time, i.file_size, len(z.read(i)))\n";
  auto out = output("python3 -c '" + script + "' '" + file.string() + "'");
  ASSERT_TRUE(out);
  EXPECT_EQ(*out,
            "[Content_Types].xml 8 (1980, 0, 0, 0, 0, 0) 30 30\n"
            "empty 8 (1980, 0, 0, 0, 0, 0) 0 0\n"
            "word/media/pic1.png 8 (1980, 0, 0, 0, 0, 0) 1048576 1048576\n"
            "word/document.xml 8 (1980, 0, 0, 0, 0, 0) 3145728 3145728\n"
            "word/שם.txt 8 (1980, 0, 0, 0, 0, 0) 10 10\n");
}

TEST(ZipWriter, UnzipTestsItClean) {
  if (!have("unzip")) GTEST_SKIP() << "no unzip";
  testing_support::TempDir dir;
  auto file = dir.path() / "a.zip";
  testing_support::put(file, archive(sample()));
  auto out = output("unzip -t '" + file.string() + "'");
  ASSERT_TRUE(out);
  EXPECT_NE(out->find("No errors detected"), std::string::npos) << *out;
}

TEST(ZipWriter, AnArchiveWithoutEntries) {
  docx::ZipWriter zip;
  std::string bytes = zip.finish();
  EXPECT_EQ(bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_TRUE(readZip(bytes).empty());
}

TEST(ZipWriter, RefusesUnusableNamesAndLeavesTheArchiveAsItWas) {
  const std::string bad[] = {
      "", "/abs", "a\\b", std::string("a\0b", 3), "first", std::string(0x10000, 'n')};
  docx::ZipWriter zip;
  ASSERT_TRUE(zip.add("first", "1").ok());
  for (const auto& name : bad) {
    Status s = zip.add(name, "x");
    EXPECT_FALSE(s.ok()) << name.substr(0, 10);
    EXPECT_FALSE(s.error().empty());
  }
  ASSERT_TRUE(zip.add("second", "2").ok());
  auto got = readZip(zip.finish());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "first");
  EXPECT_EQ(got[1].name, "second");
  EXPECT_EQ(got[1].data, "2");
  // finish empties the writer: the next archive starts anew.
  ASSERT_TRUE(zip.add("first", "again").ok());
  got = readZip(zip.finish());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, "again");
}

}  // namespace
