// The guest PNGs' browsers against a stand-in browser on the DevTools pipe, written in Node:
// one browser below kTwoBrowsersFrom cores, two from there (or when a test says so), each
// on a profile folder of its own, the list shared between them in its order, every guest's
// card made once.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "output/batch.h"
#include "devtools_stand_in.h"

namespace fs = std::filesystem;
using testing_support::slurp;

namespace {

// A list of n guests named "guest 0" … on a kit address no browser of the tests reaches.
app::GuestList guests(std::size_t n) {
  app::GuestList list{"http://127.0.0.1:1/kit?job=x", {}};
  for (std::size_t i = 0; i < n; ++i) list.names.push_back("guest " + std::to_string(i));
  return list;
}

// Every guest's index, in order.
std::vector<std::size_t> allOf(const app::GuestList& list) {
  std::vector<std::size_t> which(list.names.size());
  for (std::size_t i = 0; i < which.size(); ++i) which[i] = i;
  return which;
}

class BatchBrowsers : public testing_support::DevToolsStandIn {
 protected:
  void TearDown() override { app::setBatchBrowsersForTests(0); }
};

TEST_F(BatchBrowsers, TwoFromEightCoresEachOnItsOwnProfileSharingTheList) {
  const bool manyCores = std::thread::hardware_concurrency() >= app::kTwoBrowsersFrom;
  struct Case {
    const char* what;
    int forced;
    std::set<std::string> profiles;
  };
  const std::vector<Case> cases = {
      {"by the cores", 0,
       manyCores ? std::set<std::string>{"batch", "batch-2"} : std::set<std::string>{"batch"}},
      {"two by the test's say", 2, {"batch", "batch-2"}},
  };
  for (const Case& c : cases) {
    fs::remove(bin_ / "drawn");
    app::setBatchBrowsersForTests(c.forced);
    app::GuestList list = guests(24);
    std::vector<std::size_t> which = allOf(list);
    app::BatchProgress progress(which.size());
    std::mutex lock;
    std::multiset<std::size_t> kept;
    app::makeGuestPNGs(list, which, progress, [&](std::size_t index, const std::string& png) {
      std::lock_guard<std::mutex> hold(lock);
      kept.insert(index);
      EXPECT_EQ(png, picture());
      return Status::done();
    });
    EXPECT_EQ(kept, std::multiset<std::size_t>(which.begin(), which.end())) << c.what;

    // The browsers share one queue: every card is asked for once, by the browsers the case
    // names. In which order the two are asked depends on how fast each one runs.
    std::istringstream drawn(slurp(bin_ / "drawn"));
    std::set<std::string> profiles;
    std::multiset<std::size_t> asked;
    for (std::string profile; drawn >> profile;) {
      std::size_t index;
      drawn >> index;
      profiles.insert(profile);
      asked.insert(index);
    }
    EXPECT_EQ(asked, std::multiset<std::size_t>(which.begin(), which.end())) << c.what;
    EXPECT_EQ(profiles, c.profiles) << c.what;
  }
}

// A PNG as the browser's fast encoding writes it: RGBA rows of soft gradients, each "Up"
// filtered, deflated at level 1, with the right sums.
std::string fastPNG(int width, int height, std::string& rows) {
  using testing_support::bigEndian;
  rows.clear();
  for (int y = 0; y < height; ++y) {
    rows.push_back(2);
    for (int x = 0; x < width; ++x) {
      const char px[4] = {char(x / 3), char(y / 2), char((x + y) / 5), char(255)};
      rows.append(px, 4);
    }
  }
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string z(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(z.data()), &size,
                      reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()), 1),
            Z_OK);
  z.resize(size);
  auto chunk = [](const std::string& type, const std::string& data) {
    std::string body = type + data;
    return bigEndian(static_cast<std::uint32_t>(data.size())) + body +
           bigEndian(static_cast<std::uint32_t>(crc32(
               0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  };
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         chunk("IHDR", bigEndian(width) + bigEndian(height) + std::string("\x08\x06\0\0\0", 5)) +
         chunk("IDAT", z) + chunk("IEND", "");
}

// The IHDR and the inflated image data of a PNG, its rows with their filters, which give
// the same pixels when they are the same bytes; "" for what does not read as one.
std::pair<std::string, std::string> headerAndRows(const std::string& png) {
  std::string ihdr, z;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    std::uint32_t n = (std::uint8_t(png[at]) << 24) | (std::uint8_t(png[at + 1]) << 16) |
                      (std::uint8_t(png[at + 2]) << 8) | std::uint8_t(png[at + 3]);
    std::string type = png.substr(at + 4, 4);
    if (type == "IHDR") ihdr = png.substr(at + 8, n);
    if (type == "IDAT") z += png.substr(at + 8, n);
    at += 12 + n;
  }
  std::string rows(1 << 22, '\0');
  uLongf size = static_cast<uLongf>(rows.size());
  if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &size,
                 reinterpret_cast<const Bytef*>(z.data()), static_cast<uLong>(z.size())) != Z_OK)
    return {ihdr, ""};
  rows.resize(size);
  return {ihdr, rows};
}

// The pictures the browsers take in their fast encoding are kept deflated again, smaller
// and with the same rows; a picture that cannot be read again is kept as it came. Two
// browsers and many guests, so that the packing threads work side by side.
TEST_F(BatchBrowsers, KeepsEachPictureDeflatedAgainWithTheSamePixels) {
  std::string rows;
  const std::string fast = fastPNG(320, 240, rows);
  ASSERT_EQ(headerAndRows(fast).second, rows);
  app::setBatchBrowsersForTests(2);
  for (bool readable : {true, false}) {
    const std::string sent = readable ? fast : picture();
    std::ofstream(bin_ / "picture", std::ios::binary | std::ios::trunc) << sent;
    app::GuestList list = guests(16);
    std::vector<std::size_t> which = allOf(list);
    app::BatchProgress progress(which.size());
    std::mutex lock;
    std::map<std::size_t, std::string> kept;
    app::makeGuestPNGs(list, which, progress, [&](std::size_t index, const std::string& png) {
      std::lock_guard<std::mutex> hold(lock);
      kept[index] = png;
      return Status::done();
    });
    ASSERT_EQ(kept.size(), which.size()) << readable;
    EXPECT_NE(progress.json().find("\"done\":16"), std::string::npos) << progress.json();
    for (const auto& [index, png] : kept) {
      if (!readable) {
        EXPECT_EQ(png, sent) << index;
        continue;
      }
      EXPECT_LT(png.size() * 10, sent.size() * 9) << index << ": not a tenth smaller";
      EXPECT_EQ(png.compare(png.size() - 12, 12, sent, sent.size() - 12, 12), 0) << index;
      auto [ihdr, back] = headerAndRows(png);
      EXPECT_EQ(ihdr, headerAndRows(sent).first) << index;
      EXPECT_TRUE(back == rows) << index << ": the rows differ";
    }
  }
}

// Answers as the file "mode" says, for one guest, and notes each start in "starts" and each
// card drawn in "drawn": "made", "threw" (the page's script fails), "no-box" (the page draws
// no card), "die-once" (the browser dies at its first picture), "die" (at every picture),
// "torn" (a picture that is no whole PNG).
const std::string kKindsStandIn = testing_support::kPipeFraming + R"(
const dir = __dirname;
const mode = fs.readFileSync(dir + "/mode", "utf8");
fs.appendFileSync(dir + "/starts", "start\n");
const png = fs.readFileSync(dir + "/picture").toString("base64");
onMessages((m) => {
  const answer = (result) => send({ id: m.id, result });
  if (m.method === "Runtime.evaluate") {
    const e = m.params.expression;
    if (e.startsWith("kitGuest(")) {
      fs.appendFileSync(dir + "/drawn", "card\n");
      if (mode === "threw") answer({ result: { type: "object" }, exceptionDetails: { text: "x" } });
      else answer({ result: { type: "undefined" } });
    } else if (e.includes("offsetWidth")) {
      answer({ result: mode === "no-box" ? { type: "object", value: null } : { type: "object", value: [40, 30] } });
    } else answer({ result: { type: "boolean", value: true } });
  } else if (m.method === "Page.captureScreenshot") {
    const first = !fs.existsSync(dir + "/died");
    if (mode === "die" || (mode === "die-once" && first)) {
      fs.writeFileSync(dir + "/died", "");
      process.exit(1);
    }
    answer({ data: mode === "torn" ? png.slice(0, 40) : png });
  } else answer({});
});
)";

// Each way one card can end: made; failed while the browser works on (not tried again, no
// new browser); or the browser lost, when the card is tried once more on a new browser.
TEST_F(BatchBrowsers, ACardFailsAloneOrIsTriedAgainWhenItsBrowserIsLost) {
  std::ofstream(bin_ / "chromium") << kKindsStandIn;
  app::setBatchBrowsersForTests(1);
  struct Case {
    const char* mode;
    bool keepFails;  // the folder refuses the file
    bool made;
    int draws, starts;
  } cases[] = {
      {"made", false, true, 1, 1},      {"threw", false, false, 1, 1},
      {"no-box", false, false, 0, 1},   {"torn", false, false, 1, 1},
      {"made", true, false, 1, 1},      {"die-once", false, true, 2, 2},
      {"die", false, false, 2, 2},
  };
  auto lines = [&](const char* name) {
    std::istringstream in(fs::exists(bin_ / name) ? slurp(bin_ / name) : "");
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.mode) + (c.keepFails ? ", not kept" : "");
    for (const char* name : {"drawn", "starts", "died"}) fs::remove(bin_ / name);
    std::ofstream(bin_ / "mode") << c.mode;
    app::GuestList list{"http://127.0.0.1:1/kit?job=x", {"דנה"}};
    app::BatchProgress progress(1);
    int kept = 0;
    app::makeGuestPNGs(list, {0}, progress, [&](std::size_t, const std::string&) {
      ++kept;
      return c.keepFails ? Status::failed("disk full") : Status::done();
    });
    EXPECT_EQ(kept, c.made ? 1 : c.keepFails ? 1 : 0) << what;
    const std::string json = progress.json();
    EXPECT_NE(json.find("\"done\":1"), std::string::npos) << what << ": " << json;
    EXPECT_EQ(json.find("\"guest\":\"דנה\"") != std::string::npos, !c.made) << what << ": " << json;
    EXPECT_EQ(lines("drawn"), c.draws) << what;
    EXPECT_EQ(lines("starts"), c.starts) << what;
  }
}

}  // namespace
