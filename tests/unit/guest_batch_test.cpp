// The browser's DevTools pipe (replies matched by id, in any order and from any thread, an
// event beside a reply, a reply of megabytes, an error reply, no reply, a browser that
// ends) against a small stand-in browser written in Node; and the guest batch routes with
// a browser that dies at once: every card named as failed, nothing left behind, the busy
// counter raised while the batch runs and lowered after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "lib/json.h"
#include "instance/activity.h"
#include "output/batch.h"
#include "output/devtools_pipe.h"
#include "output/whole_file.h"
#include "server/body.h"
#include "devtools_stand_in.h"
#include "route_fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ScopedEnv;

namespace {

// Answers the pipe tests' own methods.
const std::string kStandIn = testing_support::kPipeFraming + R"(
onMessages((m) => {
  if (m.method === "echo") send({ id: m.id, result: { params: m.params, session: m.sessionId || "" } });
  if (m.method === "big") send({ id: m.id, result: { data: "x".repeat(5 << 20) } });
  if (m.method === "later") setTimeout(() => send({ id: m.id, result: { n: m.params.n } }), m.params.ms);
  if (m.method === "fail") send({ id: m.id, error: { code: -32000, message: "no such thing" } });
  if (m.method === "twice")
    out.write(JSON.stringify({ method: "Some.event", params: {} }) + "\0" + JSON.stringify({ id: m.id, result: { ok: true } }) + "\0");
  if (m.method === "exit") process.exit(0);
});
)";

class Pipe : public ::testing::Test {
 protected:
  void SetUp() override {
    script_ = tmp_.path() / "browser.js";
    // The stream is a temporary and closes at the end of this statement, so the whole script is
    // written before it is started.
    std::ofstream(script_) << kStandIn;
    // The script is started by its own path, so it needs the execute permission.
    fs::permissions(script_, fs::perms::owner_all);
    browser_ = app::DevTools::start(script_.string(), {"--remote-debugging-pipe"});
    // A fatal failure in SetUp keeps the test body from running, so the tests can use browser_
    // without checking it again.
    ASSERT_TRUE(browser_);
  }

  // The text at result.name of a reply.
  static std::string member(const app::DevTools::Reply& r, const char* name) {
    // Takes the length along with the pointer, so a zero byte inside the text would not cut it
    // short. A value that is not a string reads as empty.
    const auto& v = (*r)["result"][name];
    return v.IsString() ? std::string(v.GetString(), v.GetStringLength()) : std::string();
  }

  testing_support::TempDir tmp_;
  fs::path script_;
  std::unique_ptr<app::DevTools> browser_;
};

TEST_F(Pipe, AnswersEachCallWithItsOwnReply) {
  auto echo = browser_->call("s1", "echo", R"({"a":"שלום"})", 5s);
  ASSERT_TRUE(echo.ok()) << echo.error();
  EXPECT_EQ(member(echo.value(), "session"), "s1");
  EXPECT_STREQ((*echo.value())["result"]["params"]["a"].GetString(), "שלום");

  // One write carries an event and then the reply, each ended by a zero byte. The event has no id,
  // so it must be passed over and not taken for the answer.
  auto twice = browser_->call("", "twice", "{}", 5s);
  ASSERT_TRUE(twice.ok()) << twice.error();
  EXPECT_TRUE((*twice.value())["result"]["ok"].GetBool());

  // 5 << 20 is 5,242,880 characters, far more than a pipe holds at once, so the reply has to be
  // put together from many reads.
  auto big = browser_->call("", "big", "{}", 20s);
  ASSERT_TRUE(big.ok()) << big.error();
  EXPECT_EQ(member(big.value(), "data"), std::string(5 << 20, 'x'));

  // An error reply becomes a failed call whose text is the method, a colon and the browser's
  // message.
  auto fail = browser_->call("", "fail", "{}", 5s);
  ASSERT_FALSE(fail.ok());
  EXPECT_EQ(fail.error(), "fail: no such thing");
}

TEST_F(Pipe, RepliesInAnotherOrderReachTheirCallers) {
  // Three calls at once from three threads; the stand-in answers the last one first.
  int ms[] = {600, 100, 350};
  // A call that fails leaves its -1 behind. Each thread writes only its own element and the array
  // is read after the joins, so no lock is needed. With these delays the replies come in the order
  // 1, 2, 0.
  int got[3] = {-1, -1, -1};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    // The index is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] {
      auto r = browser_->call(
          "", "later", "{\"n\":" + std::to_string(i) + ",\"ms\":" + std::to_string(ms[i]) + "}",
          10s);
      if (r.ok()) got[i] = (*r.value())["result"]["n"].GetInt();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(got[1], 1);
  EXPECT_EQ(got[2], 2);
}

TEST_F(Pipe, NoAnswerInTimeLeavesTheBrowserRunning) {
  auto silent = browser_->call("", "silent", "{}", 200ms);
  ASSERT_FALSE(silent.ok());
  EXPECT_EQ(silent.error(), "silent: no answer in time");
  EXPECT_TRUE(browser_->alive());
  EXPECT_TRUE(browser_->call("", "echo", "{}", 5s).ok());
}

TEST_F(Pipe, ABrowserThatEndsFailsItsCallsAtOnce) {
  for (const char* how : {"exits", "is stopped"}) {
    if (std::string(how) == "exits") {
      EXPECT_FALSE(browser_->call("", "exit", "{}", 5s).ok()) << how;
    } else {
      // The browser of the first round has ended, so the second needs a new one to stop.
      browser_ = app::DevTools::start(script_.string(), {"--remote-debugging-pipe"});
      ASSERT_TRUE(browser_);
      browser_->stop();
    }
    // The end of the process may be noticed a little later, so this waits up to 200 times 10 ms,
    // about 2 seconds.
    for (int i = 0; i < 200 && browser_->alive(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(browser_->alive()) << how;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(browser_->call("", "echo", "{}", 5s).ok()) << how;
    // The call was allowed 5 seconds. Failing in under 1 shows that it noticed the missing browser
    // and did not just time out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << how;
  }
}

// Stopped, a browser counts as gone before its pipe has closed: whoever stopped it starts
// another rather than hand it the next call.
TEST_F(Pipe, AStoppedBrowserIsGoneAtOnce) {
  browser_->stop();
  // Checked without a waiting loop, unlike the test above: stop itself must make alive answer
  // false.
  EXPECT_FALSE(browser_->alive());
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(browser_->call("", "echo", "{}", 5s).ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(PipeStart, AProgramThatIsNotThereStartsNothing) {
  EXPECT_FALSE(app::DevTools::start("/nonexistent/browser", {"--remote-debugging-pipe"}));
}

TEST(WholeFiles, PNGAndPDFEndings) {
  // The explicit lengths matter for the ending, which starts with zero bytes that would otherwise
  // end the literal at once. The parts add up to 8 + 3000 + 12 = 3020 bytes. The last PNG case
  // keeps a correct signature and ending but only 20 bytes, so its size alone makes it fail.
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3000, 'x') +
                    std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  EXPECT_TRUE(app::wholePNG(png));
  EXPECT_FALSE(app::wholePNG(png.substr(0, png.size() - 1)));                   // cut short
  EXPECT_FALSE(app::wholePNG("x" + png.substr(1)));                             // no signature
  EXPECT_FALSE(app::wholePNG(png.substr(0, 8) + png.substr(png.size() - 12)));  // too small
  EXPECT_TRUE(app::wholePDFTail("0000 n\ntrailer\n%%EOF\n"));
  EXPECT_TRUE(app::wholePDFTail("%%EOF"));
  EXPECT_FALSE(app::wholePDFTail("%%EO"));
  EXPECT_FALSE(app::wholePDFTail("stream\nxx"));
  EXPECT_FALSE(app::wholePDFTail(""));
}

class GuestRoutes : public testing_support::OutputRouteTest {
 protected:
  // Calls the handler straight from the route table, so no host, token or method check comes into
  // it.
  app::ApiResult call(const std::string& route, const std::string& body) {
    return table_.api.at(route)(testing_support::apiRequest(route, body));
  }
};

// The count of cards handled never passes the total: a failure of the whole PDF after its
// page counted every card ("done 2 of 1") counts no card of its own.
TEST(BatchProgress, TheCountNeverPassesTheTotal) {
  // A failure whose number equals the total stands for the whole file and adds nothing: number 3
  // of 3 leaves 0 done. Number 2 of 3 is a card and adds one, giving 2 with the card made before
  // it. Beyond the list the count stays at the total, so setDone(5) of 2 gives 2.
  struct Case {
    const char* what;
    std::size_t total;
    std::function<void(app::BatchProgress&)> run;
    std::size_t done;
  } cases[] = {
      {"the PDF fails after its page drew every card", 1,
       [](app::BatchProgress& p) {
         p.setDone(1);
         p.cardFailed(1, "", app::kPDFNotMade);
       },
       1},
      {"the PDF fails before its page drew any", 3,
       [](app::BatchProgress& p) { p.cardFailed(3, "", app::kPDFNotMade); }, 0},
      {"cards made and failed, each once", 3,
       [](app::BatchProgress& p) {
         p.cardMade();
         p.cardFailed(2, "x", app::kCardFailed);
       },
       2},
      {"more cards handled than the list holds count as the total", 2,
       [](app::BatchProgress& p) {
         p.cardMade();
         p.cardMade();
         p.cardMade();
         p.cardFailed(1, "x", app::kCardFailed);
       },
       2},
      {"a page count past the list", 2, [](app::BatchProgress& p) { p.setDone(5); }, 2},
  };
  for (const auto& c : cases) {
    app::BatchProgress progress(c.total);
    c.run(progress);
    // Decoding into an optional string keeps the raw JSON text of the number, which is why it is
    // compared with to_string.
    std::optional<std::string> doneRaw, totalRaw;
    ASSERT_TRUE(app::decodeRecord(progress.json(), {{"done", &doneRaw}, {"total", &totalRaw}}));
    EXPECT_EQ(*doneRaw, std::to_string(c.done)) << c.what;
    EXPECT_EQ(*totalRaw, std::to_string(c.total)) << c.what;
  }
}

TEST_F(GuestRoutes, ABrowserThatDiesAtOnceFailsEveryCardAndLeavesNothing) {
  // This browser lives for a tenth of a second and exits with 1, so the batch does start and then
  // loses it.
  tool("chromium", "/bin/sleep 0.1; exit 1");
  // The third name is only spaces. As a picture it gets its own message about a missing name,
  // while the PDF, being one file, reports one failure with no guest.
  const std::string data =
      R"("data":{"inv":{"size":"sq","guests":{"line":"לכבוד {שם}","names":["דני","Ann","  "]}}})";
  struct Case {
    const char* route;
    const char* failed;  // the reply's failed list, in the order of the guests
  } cases[] = {
      {"/api/guestpngs",
       R"([{"guest":"דני","message":"הכרטיס של האורח הזה לא נוצר."},{"guest":"Ann","message":"הכרטיס של האורח הזה לא נוצר."},{"guest":"  ","message":"אין שם לאורח הזה."}])"},
      {"/api/guestpdf", R"([{"guest":"","message":"שמירת ה-PDF לא הצליחה."}])"},
  };
  for (const auto& c : cases) {
    auto started = call(c.route, R"({"name":"כרטיס",)" + data + "}");
    // The text after << is evaluated only when the assertion fails, which is when error holds a
    // value to read.
    ASSERT_FALSE(started.error) << c.route << ": " << *started.error;
    // The route answers while the batch is still running, so the counter must already be raised
    // when the reply arrives.
    EXPECT_TRUE(app::busy()) << c.route << ": the batch holds the program alive";
    std::string batch;
    ASSERT_TRUE(app::decodeRecord(*started.value, {{"batch", &batch}}));
    std::optional<std::string> failed;
    bool finished = false;
    // Polls by the batch id for at most 600 times 50 ms, about 30 seconds, so a batch that hangs
    // fails the test instead of blocking it.
    for (int i = 0; i < 600 && !finished; ++i) {
      std::this_thread::sleep_for(50ms);
      auto now = call("/api/batch", R"({"batch":")" + batch + "\"}");
      ASSERT_FALSE(now.error) << c.route;
      ASSERT_TRUE(app::decodeRecord(*now.value, {{"finished", &finished}, {"failed", &failed}}));
    }
    ASSERT_TRUE(finished) << c.route;
    // The list is compared as compact JSON, so spacing does not matter but the order of the guests
    // does.
    EXPECT_EQ(app::json::compact(*failed), c.failed) << c.route;
    // The counter may drop shortly after the batch reports that it has finished, so this allows it
    // about one more second.
    for (int i = 0; i < 100 && app::busy(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(app::busy()) << c.route << ": the counter stayed raised";
    // The folder may never have been created. That is asked first because is_empty throws on a
    // path that does not exist.
    EXPECT_TRUE(!fs::exists(output()) || fs::is_empty(output()))
        << c.route << ": " << testing_support::names(output()).size() << " entries left";
  }
}

// No browser tool is set up here, so the route itself answers with the error. No batch begins: the
// counter is down right away and the output folder is missing or empty.
TEST_F(GuestRoutes, WithoutABrowserNothingStarts) {
  auto r = call("/api/guestpngs", R"({"name":"x","data":{"inv":{"guests":{"names":["דני"]}}}})");
  ASSERT_TRUE(r.error);
  EXPECT_EQ(*r.error, app::kBatchNoBrowser);
  EXPECT_FALSE(app::busy());
  EXPECT_TRUE(!fs::exists(output()) || fs::is_empty(output()));
}

}  // namespace
