// The headless renderers with a stand-in browser on PATH: the argument lists in order
// (--no-sandbox first only as root), what counts as a whole output (the browser's exit, the
// size floor, the PNG's header and IEND chunk, the PDF's %%EOF), partial files of the run's
// own and a final name never replaced, a browser that hangs with a helper (killed at the
// time limit, with its helper) while the next run takes another profile folder, and the
// stale profile lock.
#include "output/renderers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "output_fixtures.h"
#include "platform/platform.h"
#include "browser_arguments.h"
#include "support.h"

namespace fs = std::filesystem;
using testing_support::names;
using testing_support::outcome;
using testing_support::pdfBytes;
using testing_support::pngBytes;
using testing_support::ScopedEnv;
using testing_support::slurp;
using namespace std::chrono_literals;

namespace {

const std::string kUrl = "http://127.0.0.1:47924/kit?job=0123456789abcdef0123";

class RenderersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.path();
    bin_ = root_ / "bin";
    out_ = root_ / "out";
    fs::create_directories(bin_);
    fs::create_directories(out_);
    // Only the stand-in can be found: no real browser of any name.
    env_.set("PATH", bin_.string());
    env_.set("LocalAppData", (root_ / "local").string());
  }

  // A stand-in browser named chromium running body with $out set to the partial file
  // (the value of --print-to-pdf= or --screenshot=); its arguments go to args.txt, one a line.
  // As the warm browser it does not start, so every run here is the one-shot command's
  // (the warm browser has tests of its own).
  void browser(const std::string& body) {
    fs::path p = bin_ / "chromium";
    std::ofstream(p)
        << "#!/bin/sh\n"
        << "case \" $* \" in *\"/ParvexVelitrum/warm \"*) exit 1;; esac\n"
        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (root_ / "args.txt").string()
        << "'\n"
        << "out=\n"
        << "for a in \"$@\"; do case \"$a\" in --print-to-pdf=*|--screenshot=*) out=\"${a#*=}\";; "
           "esac; done\n"
        << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  // A stand-in that copies the first n bytes of fixture (all of it when n is 0) to the
  // partial file, then runs after (an exit status, a signal to itself).
  void writes(const std::string& fixture, std::size_t n = 0, const std::string& after = "exit 0") {
    fs::path f = root_ / "fixture";
    std::ofstream(f, std::ios::binary) << (n ? fixture.substr(0, n) : fixture);
    browser("/bin/cat '" + f.string() + "' > \"$out\"\n" + after);
  }
  // The partial file the stand-in was given, from its recorded arguments.
  std::string partialGiven() const {
    std::istringstream in(slurp(root_ / "args.txt"));
    for (std::string a; std::getline(in, a);) {
      for (const char* flag : {"--print-to-pdf=", "--screenshot="}) {
        if (a.rfind(flag, 0) == 0) return a.substr(std::string(flag).size());
      }
    }
    return "";
  }

  std::string profile(const char* name) const {
    return (root_ / "local" / "ParvexVelitrum" / name).string();
  }

  testing_support::TempDir tmp_;
  fs::path root_, bin_, out_;
  ScopedEnv env_;
};

std::vector<std::string> pdfWant(const std::string& profile, const std::string& partial) {
  return testing_support::browserArguments("pdf", {{"profile", profile}, {"partial", partial}, {"url", kUrl}});
}

std::vector<std::string> pngWant(const std::string& profile, const std::string& partial) {
  return testing_support::browserArguments(
      "png", {{"profile", profile}, {"partial", partial}, {"url", kUrl}, {"width", "1080"}, {"height", "1920"}});
}

std::vector<std::string> withSandboxOff(std::vector<std::string> v) {
  v.insert(v.begin(), "--no-sandbox");
  return v;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& a : v) s += a + "\n";
  return s;
}

// The two argument lists as a process with the given effective user id makes them.
std::string argumentsAs(uid_t uid) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (seteuid(uid) != 0) _exit(2);
    std::string s = joined(app::pdfArguments("/p", "/f.part.pdf", kUrl)) + "--\n" +
                    joined(app::pngArguments("/p", "/f.part.png", kUrl, 1080, 1920));
    if (write(fds[1], s.data(), s.size()) != static_cast<ssize_t>(s.size())) _exit(3);
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return out;
}

std::string outcome(const Result<std::string>& r) { return r.ok() ? "ok" : r.error(); }

const std::regex kPartialName(R"(\.velitrum-[0-9a-f]{20}\.part\.(pdf|png))");

}  // namespace

TEST(RendererArguments, InOrderWithTheSandboxOffOnlyForRoot) {
  const std::string pdfFixed = joined(pdfWant("/p", "/f.part.pdf"));
  const std::string pngFixed = joined(pngWant("/p", "/f.part.png"));
  const std::string plain = pdfFixed + "--\n" + pngFixed;
  const std::string root = joined(withSandboxOff(pdfWant("/p", "/f.part.pdf"))) + "--\n" +
                           joined(withSandboxOff(pngWant("/p", "/f.part.png")));
  if (geteuid() == 0) {
    EXPECT_EQ(argumentsAs(0), root);
    EXPECT_EQ(argumentsAs(65534), plain) << "a user other than root keeps the sandbox";
  } else {
    EXPECT_EQ(argumentsAs(geteuid()), plain);
  }
  auto png = app::pngArguments("/p", "/f.png.part.png", kUrl, 1746, 2478);
  EXPECT_NE(std::find(png.begin(), png.end(), "--window-size=1746,2478"), png.end());
}

TEST_F(RenderersTest, RunsTheBrowserOnAPartialFileOfItsOwnAndMovesItIntoPlace) {
  struct Case {
    bool pdf;
    std::string file, bytes;
  } cases[] = {
      {true, "כרטיס (2).pdf", pdfBytes()},
      {false, "Velitrum.png", pngBytes(1080, 1920)},
  };
  for (const auto& c : cases) {
    writes(c.bytes);
    const std::string path = (out_ / c.file).string();
    auto made = c.pdf ? app::printPDF(kUrl, path) : app::shotPNG(kUrl, path, 1080, 1920);
    ASSERT_EQ(outcome(made), "ok") << c.file;
    EXPECT_EQ(made.value(), path);
    const std::string partial = partialGiven();
    EXPECT_EQ(fs::path(partial).parent_path(), out_) << "the partial file lies beside the output";
    EXPECT_TRUE(std::regex_match(fs::path(partial).filename().string(), kPartialName)) << partial;
    std::vector<std::string> want =
        c.pdf ? pdfWant(profile("print"), partial) : pngWant(profile("shot"), partial);
    if (geteuid() == 0) want = withSandboxOff(want);
    EXPECT_EQ(slurp(root_ / "args.txt"), joined(want));
    EXPECT_EQ(slurp(path), c.bytes);
    EXPECT_FALSE(fs::exists(partial));
  }
  EXPECT_EQ(names(out_), (std::vector<std::string>{"Velitrum.png", "כרטיס (2).pdf"}));
}

// Only a browser that ended by itself with status 0 and a whole file of the right kind
// (and size) make an output: a full disk or a crash leaves a file cut short.
TEST_F(RenderersTest, WhatCountsAsAWholeOutput) {
  const std::string png = pngBytes(1746, 2478), pdf = pdfBytes();
  struct Case {
    const char* what;
    bool pdf;
    std::optional<std::string> bytes;  // nothing: the browser writes no file
    std::string after;
    bool ok;
  } cases[] = {
      {"whole PDF", true, pdf, "exit 0", true},
      {"PDF ending %%EOF without a line break", true, pdf.substr(0, pdf.size() - 1), "exit 0",
       true},
      {"809 PDF bytes, then SIGSEGV", true, pdf.substr(0, 809), "kill -SEGV $$", false},
      {"whole PDF, then SIGSEGV", true, pdf, "kill -SEGV $$", false},
      {"whole PDF, exit status 3", true, pdf, "exit 3", false},
      {"PDF cut short, exit 0", true, pdf.substr(0, 3000), "exit 0", false},
      {"PDF not starting %PDF-", true, "junk" + pdf, "exit 0", false},
      {"whole PDF under 500 bytes", true, pdfBytes(400), "exit 0", false},
      {"no PDF", true, std::nullopt, "exit 0", false},
      {"whole PNG", false, png, "exit 0", true},
      {"3000 PNG bytes, then SIGSEGV", false, png.substr(0, 3000), "kill -SEGV $$", false},
      {"PNG cut short, exit 0", false, png.substr(0, png.size() - 1), "exit 0", false},
      {"whole PNG of another size", false, pngBytes(1746, 2477), "exit 0", false},
      {"whole PNG that is no PNG", false, std::string(1, '\x88') + png.substr(1), "exit 0", false},
      {"whole PNG under 2000 bytes", false, pngBytes(1746, 2478, 1900), "exit 0", false},
      {"PDF bytes for a PNG", false, pdf, "exit 0", false},
      {"no PNG", false, std::nullopt, "exit 0", false},
  };
  for (const auto& c : cases) {
    if (c.bytes)
      writes(*c.bytes, 0, c.after);
    else
      browser(c.after);
    const std::string path = (out_ / (c.pdf ? "card.pdf" : "card.png")).string();
    auto made = c.pdf ? app::printPDF(kUrl, path) : app::shotPNG(kUrl, path, 1746, 2478);
    if (c.ok) {
      EXPECT_EQ(outcome(made), "ok") << c.what;
      EXPECT_EQ(slurp(path), *c.bytes) << c.what;
      fs::remove(path);
    } else {
      EXPECT_EQ(outcome(made), std::string((c.pdf ? app::kPDFFailed : app::kPNGFailed).text())) << c.what;
    }
    EXPECT_TRUE(fs::is_empty(out_)) << c.what << ": nothing stays, partial file included";
  }
}

// Files of the user's that have the names earlier versions gave partial files, and a
// file that takes the final name while the browser runs, are never removed or replaced.
TEST_F(RenderersTest, NoUserFileIsRemovedOrReplaced) {
  for (bool pdf : {true, false}) {
    const std::string ext = pdf ? ".pdf" : ".png";
    const std::string bytes = pdf ? pdfBytes() : pngBytes(1080, 1080);
    const fs::path final = out_ / ("Velitrum" + ext);
    const fs::path lookalike = out_ / ("Velitrum" + ext + ".part" + ext);
    std::ofstream(lookalike, std::ios::binary) << "the user's own";
    auto run = [&] {
      return pdf ? app::printPDF(kUrl, final.string())
                 : app::shotPNG(kUrl, final.string(), 1080, 1080);
    };
    // A run that writes nothing, and one that crashes, leave the look-alike alone.
    browser("exit 0");
    EXPECT_EQ(outcome(run()), std::string((pdf ? app::kPDFFailed : app::kPNGFailed).text()));
    writes(bytes, 1000, "kill -SEGV $$");
    EXPECT_EQ(outcome(run()), std::string((pdf ? app::kPDFFailed : app::kPNGFailed).text()));
    EXPECT_EQ(slurp(lookalike), "the user's own") << ext;
    // The user makes the final file, and then a folder of the next name, while it runs:
    // the output takes the name after them.
    writes(bytes, 0,
           "echo mine > '" + final.string() + "'\n/bin/mkdir '" +
               (out_ / ("Velitrum (2)" + ext)).string() + "'\nexit 0");
    auto made = run();
    ASSERT_EQ(outcome(made), "ok") << ext;
    EXPECT_EQ(made.value(), (out_ / ("Velitrum (3)" + ext)).string());
    EXPECT_EQ(slurp(made.value()), bytes);
    EXPECT_EQ(slurp(final), "mine\n");
    EXPECT_EQ(slurp(lookalike), "the user's own") << ext;
    EXPECT_EQ(names(out_),
              (std::vector<std::string>{"Velitrum (2)" + ext, "Velitrum (3)" + ext,
                                        "Velitrum" + ext, "Velitrum" + ext + ".part" + ext}));
    for (const auto& n : names(out_)) fs::remove_all(out_ / n);
  }
}

TEST_F(RenderersTest, AHangingBrowserIsKilledWithItsHelperAtTheLimit) {
  const fs::path pids = root_ / "pids";
  // Writes a start of the file, leaves a helper running and hangs itself.
  browser(
      "/usr/bin/head -c 100 /dev/zero > \"$out\"\n"
      "/bin/sleep 300 &\n"
      "echo $! > '" +
      pids.string() + ".tmp'; echo $$ >> '" + pids.string() +
      ".tmp'\n"
      "/bin/mv '" +
      pids.string() + ".tmp' '" + pids.string() +
      "'\n"
      "/bin/sleep 300\n");
  for (bool pdf : {true, false}) {
    std::error_code ec;
    fs::remove(pids, ec);
    const std::string path = (out_ / (pdf ? "slow.pdf" : "slow.png")).string();
    auto start = std::chrono::steady_clock::now();
    auto err = pdf ? app::printPDF(kUrl, path, 2s) : app::shotPNG(kUrl, path, 1746, 2478, 2s);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome(err), std::string((pdf ? app::kPDFFailed : app::kPNGFailed).text()));
    EXPECT_GE(took, 2s);
    EXPECT_LT(took, 3s);
    EXPECT_TRUE(fs::is_empty(out_)) << "the partial file is removed";
    ASSERT_TRUE(fs::exists(pids));
    std::istringstream in(slurp(pids));
    pid_t helper = 0, self = 0;
    in >> helper >> self;
    ASSERT_GT(helper, 0);
    ASSERT_GT(self, 0);
    EXPECT_TRUE(testing_support::processGone(helper, 2s))
        << "helper " << helper << " outlived the run";
    EXPECT_TRUE(testing_support::processGone(self, 2s))
        << "browser " << self << " outlived the run";
  }
}

// A warm browser that never answers and a one-shot command that hangs share the output's
// one limit: the output fails within it, and neither browser outlives it.
TEST_F(RenderersTest, TheWarmTryAndTheOneShotCommandShareOneLimit) {
  const fs::path warm = root_ / "warm-pids";
  fs::path p = bin_ / "chromium";
  std::ofstream(p) << "#!/bin/sh\n"
                   << "case \" $* \" in *\" --remote-debugging-pipe \"*) echo $$ >> '"
                   << warm.string() << "'; exec /bin/sleep 300;; esac\n"
                   << "exec /bin/sleep 300\n";
  fs::permissions(p, fs::perms::owner_all);
  for (bool pdf : {true, false}) {
    const std::string path = (out_ / (pdf ? "hung.pdf" : "hung.png")).string();
    auto start = std::chrono::steady_clock::now();
    auto err = pdf ? app::printPDF(kUrl, path, 2s) : app::shotPNG(kUrl, path, 40, 30, 2s);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome(err), std::string((pdf ? app::kPDFFailed : app::kPNGFailed).text()));
    EXPECT_GE(took, 2s);
    EXPECT_LT(took, 3s) << (pdf ? "PDF" : "PNG");
    EXPECT_TRUE(fs::is_empty(out_));
  }
  std::istringstream in(slurp(warm));
  int started = 0;
  for (pid_t pid; in >> pid; ++started) {
    EXPECT_TRUE(testing_support::processGone(pid, 2s)) << "warm browser " << pid;
  }
  EXPECT_EQ(started, 2);
}

// A hung browser holds its profile folder until its limit; the next run of its kind takes
// the next folder and does not wait. Only when every folder is held does a run wait.
TEST_F(RenderersTest, RunsOfOneKindDoNotWaitBehindAHungOne) {
  const fs::path hang = root_ / "hang";
  // Hangs when its profile folder is the one named in the file "hang"; else writes a PNG.
  std::ofstream(root_ / "fixture", std::ios::binary) << pngBytes(10, 10);
  browser(
      "for d in \"$@\"; do case \"$d\" in --user-data-dir=*) p=\"${d#*=}\";; esac; done\n"
      // The profile is written down once the run has chosen to hang or not, so a test that
      // waits for the list knows what each listed run does.
      "h=0; /bin/grep -qx \"${p##*/}\" '" +
      hang.string() +
      "' && h=1\n"
      "echo \"$p\" >> '" +
      (root_ / "profiles").string() +
      "'\n"
      "if [ $h = 1 ]; then /bin/sleep 300; fi\n"
      "/bin/cat '" +
      (root_ / "fixture").string() + "' > \"$out\"");
  auto shot = [&](const std::string& name, std::chrono::milliseconds limit) {
    return app::shotPNG(kUrl, (out_ / name).string(), 10, 10, limit);
  };
  std::ofstream(hang) << "shot\n";
  auto start = std::chrono::steady_clock::now();
  std::thread hung([&] { EXPECT_EQ(outcome(shot("hung.png", 4s)), app::kPNGFailed); });
  while (!fs::exists(root_ / "profiles")) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(outcome(shot("next.png", 4s)), "ok");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "the second run waited";
  hung.join();
  EXPECT_EQ(slurp(root_ / "profiles"), profile("shot") + "\n" + profile("shot-2") + "\n");

  // Every folder held by a hung browser: one more run waits for the first to be killed.
  fs::remove(root_ / "profiles");
  std::ofstream(hang) << "shot\nshot-2\nshot-3\n";
  std::vector<std::thread> hungs;
  for (int i = 0; i < app::kProfileSlots; ++i) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "h" + std::to_string(i).
    hungs.emplace_back([&, i] {
      (void)shot(std::string("h").append(std::to_string(i)) + ".png", 2s);
    });
  }
  while (testing_support::occurrences(slurp(root_ / "profiles"), "\n") < 3)
    std::this_thread::sleep_for(10ms);
  std::ofstream(hang) << "";
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(outcome(shot("last.png", 4s)), "ok");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1s) << "a fourth browser ran at once";
  for (auto& t : hungs) t.join();
  EXPECT_EQ(names(out_), (std::vector<std::string>{"last.png", "next.png"}));
}

TEST_F(RenderersTest, AStaleProfileLockIsClearedBeforeTheRun) {
  // The stand-in records which of the singleton entries it found in its profile.
  std::ofstream(root_ / "fixture", std::ios::binary) << pdfBytes();
  browser(
      "for d in \"$@\"; do case \"$d\" in --user-data-dir=*) p=\"${d#*=}\";; esac; done\n"
      "for n in SingletonLock SingletonSocket SingletonCookie; do\n"
      "  if [ -e \"$p/$n\" ] || [ -L \"$p/$n\" ]; then echo \"$n\"; fi\n"
      "done > '" +
      (root_ / "found").string() +
      "'\n"
      "/bin/cat '" +
      (root_ / "fixture").string() + "' > \"$out\"");
  for (const char* kind : {"print", "shot"}) {
    fs::create_directories(profile(kind));
    fs::create_symlink("otherhost-12345", fs::path(profile(kind)) / "SingletonLock");
    fs::create_symlink("/tmp/nowhere/SingletonSocket", fs::path(profile(kind)) / "SingletonSocket");
    fs::create_symlink("12345", fs::path(profile(kind)) / "SingletonCookie");
    std::ofstream(fs::path(profile(kind)) / "Preferences") << "{}";
    const std::string path = (out_ / (std::string(kind) + ".out")).string();
    // What the browser writes need not pass here: only what it found counts.
    (void)(std::string(kind) == "print" ? app::printPDF(kUrl, path)
                                        : app::shotPNG(kUrl, path, 10, 10));
    EXPECT_TRUE(fs::exists(root_ / "found")) << kind;
    EXPECT_EQ(slurp(root_ / "found"), "") << kind;
    EXPECT_TRUE(fs::exists(fs::path(profile(kind)) / "Preferences"))
        << kind << ": the profile itself stays";
    fs::remove(root_ / "found");
  }
}

TEST_F(RenderersTest, NoBrowserGivesTheKindsMessageAndWritesNothing) {
  EXPECT_EQ(outcome(app::printPDF(kUrl, (out_ / "a.pdf").string())),
            std::string("לשמירה כ-PDF צריך דפדפן Edge או Chrome. אפשר להתקין את Microsoft "
                        "Edge, או להשתמש ב\"הדפסה\" ולבחור שם \"Microsoft Print to PDF\"."));
  EXPECT_EQ(outcome(app::shotPNG(kUrl, (out_ / "a.png").string(), 1746, 2478)),
            std::string("לשמירה כתמונה צריך דפדפן Edge או Chrome. אפשר להתקין את Microsoft "
                        "Edge מהאתר של Microsoft ולנסות שוב."));
  EXPECT_TRUE(fs::is_empty(out_));
  EXPECT_FALSE(fs::exists(root_ / "local")) << "no profile folder is made";
}
