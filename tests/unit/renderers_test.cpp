// The headless renderers with a stand-in browser on PATH: the argument lists in order
// (--no-sandbox first only as root), the smallest file that counts, a browser that hangs
// with a helper (killed at the time limit, with its helper), and the stale profile lock.
#include "output/renderers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"
#include "support.h"

namespace fs = std::filesystem;
using testing_support::outcome;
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
  void browser(const std::string& body) {
    fs::path p = bin_ / "chromium";
    std::ofstream(p)
        << "#!/bin/sh\n"
        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (root_ / "args.txt").string()
        << "'\n"
        << "out=\n"
        << "for a in \"$@\"; do case \"$a\" in --print-to-pdf=*|--screenshot=*) out=\"${a#*=}\";; "
           "esac; done\n"
        << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  // A stand-in that writes n bytes to the partial file.
  void writesBytes(std::size_t n) {
    browser("/usr/bin/head -c " + std::to_string(n) + " /dev/zero > \"$out\"");
  }

  std::string profile(const char* name) const {
    return (root_ / "local" / "ParvexVelitrum" / name).string();
  }

  testing_support::TempDir tmp_;
  fs::path root_, bin_, out_;
  ScopedEnv env_;
};

std::vector<std::string> pdfWant(const std::string& profile, const std::string& partial) {
  return {"--headless=new",
          "--disable-gpu",
          "--no-first-run",
          "--no-pdf-header-footer",
          "--user-data-dir=" + profile,
          "--run-all-compositor-stages-before-draw",
          "--virtual-time-budget=8000",
          "--print-to-pdf=" + partial,
          kUrl};
}

std::vector<std::string> pngWant(const std::string& profile, const std::string& partial) {
  return {"--headless=new",
          "--disable-gpu",
          "--no-first-run",
          "--hide-scrollbars",
          "--user-data-dir=" + profile,
          "--force-device-scale-factor=1",
          "--run-all-compositor-stages-before-draw",
          "--virtual-time-budget=6000",
          "--window-size=1080,1920",
          "--screenshot=" + partial,
          kUrl};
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

TEST_F(RenderersTest, RunsTheBrowserWithItsArgumentsAndMovesTheFileIntoPlace) {
  writesBytes(4096);
  const std::string pdf = (out_ / "כרטיס (2).pdf").string();
  ASSERT_EQ(outcome(app::printPDF(kUrl, pdf)), "ok");
  std::vector<std::string> want = pdfWant(profile("print"), pdf + ".part.pdf");
  if (geteuid() == 0) want = withSandboxOff(want);
  EXPECT_EQ(slurp(root_ / "args.txt"), joined(want));
  EXPECT_EQ(fs::file_size(pdf), 4096u);
  EXPECT_FALSE(fs::exists(pdf + ".part.pdf"));

  const std::string png = (out_ / "Velitrum.png").string();
  ASSERT_EQ(outcome(app::shotPNG(kUrl, png, 1080, 1920)), "ok");
  want = pngWant(profile("shot"), png + ".part.png");
  if (geteuid() == 0) want = withSandboxOff(want);
  EXPECT_EQ(slurp(root_ / "args.txt"), joined(want));
  EXPECT_EQ(fs::file_size(png), 4096u);
  EXPECT_FALSE(fs::exists(png + ".part.png"));
}

TEST_F(RenderersTest, TheSmallestFileThatCounts) {
  struct Case {
    bool pdf;
    std::optional<std::size_t> bytes;  // nothing: the browser writes no file
    bool ok;
  } cases[] = {
      {true, 499, false},   {true, 500, true},   {true, 0, false},  {true, std::nullopt, false},
      {false, 1999, false}, {false, 2000, true}, {false, 0, false}, {false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    std::string what = std::string(c.pdf ? "PDF" : "PNG") + " of " +
                       (c.bytes ? std::to_string(*c.bytes) + " bytes" : std::string("no file"));
    if (c.bytes)
      writesBytes(*c.bytes);
    else
      browser("exit 0");
    const std::string path = (out_ / (c.pdf ? "card.pdf" : "card.png")).string();
    const std::string partial = path + (c.pdf ? ".part.pdf" : ".part.png");
    auto err = c.pdf ? app::printPDF(kUrl, path) : app::shotPNG(kUrl, path, 1746, 2478);
    if (c.ok) {
      EXPECT_EQ(outcome(err), "ok") << what;
      EXPECT_EQ(fs::file_size(path), *c.bytes) << what;
    } else {
      EXPECT_EQ(outcome(err), std::string(c.pdf ? app::kPDFFailed : app::kPNGFailed)) << what;
      EXPECT_FALSE(fs::exists(path)) << what;
    }
    EXPECT_FALSE(fs::exists(partial)) << what;
    std::error_code ec;
    fs::remove(path, ec);
  }
}

// A partial file from an earlier run that never finished (the program ended while its
// browser ran on) must not pass for the output of a run that wrote nothing.
TEST_F(RenderersTest, AnOldPartialFileIsNotTakenForThisRunsOutput) {
  browser("exit 0");
  for (bool pdf : {true, false}) {
    const std::string path = (out_ / (pdf ? "old.pdf" : "old.png")).string();
    const std::string partial = path + (pdf ? ".part.pdf" : ".part.png");
    std::ofstream(partial, std::ios::binary) << std::string(5000, 'o');
    auto err = pdf ? app::printPDF(kUrl, path) : app::shotPNG(kUrl, path, 1746, 2478);
    EXPECT_EQ(outcome(err), std::string(pdf ? app::kPDFFailed : app::kPNGFailed));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(partial));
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
    EXPECT_EQ(outcome(err), std::string(pdf ? app::kPDFFailed : app::kPNGFailed));
    EXPECT_GE(took, 2s);
    EXPECT_LT(took, 3s);
    EXPECT_FALSE(fs::exists(path + (pdf ? ".part.pdf" : ".part.png")))
        << "the partial file is removed";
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

TEST_F(RenderersTest, AFailedRenameKeepsThePartialFile) {
  const std::string path = (out_ / "taken.pdf").string();
  writesBytes(800);
  fs::create_directories(fs::path(path) / "inside");  // the final path: a folder that is not empty
  auto err = app::printPDF(kUrl, path);
  EXPECT_EQ(outcome(err), std::string("rename " + path + ".part.pdf " + path + ": Is a directory"));
  EXPECT_EQ(fs::file_size(path + ".part.pdf"), 800u);
}

TEST_F(RenderersTest, AStaleProfileLockIsClearedBeforeTheRun) {
  // The stand-in records which of the singleton entries it found in its profile.
  browser(
      "for d in \"$@\"; do case \"$d\" in --user-data-dir=*) p=\"${d#*=}\";; esac; done\n"
      "for n in SingletonLock SingletonSocket SingletonCookie; do\n"
      "  if [ -e \"$p/$n\" ] || [ -L \"$p/$n\" ]; then echo \"$n\"; fi\n"
      "done > '" +
      (root_ / "found").string() +
      "'\n"
      "/usr/bin/head -c 3000 /dev/zero > \"$out\"");
  for (const char* kind : {"print", "shot"}) {
    fs::create_directories(profile(kind));
    fs::create_symlink("otherhost-12345", fs::path(profile(kind)) / "SingletonLock");
    fs::create_symlink("/tmp/nowhere/SingletonSocket", fs::path(profile(kind)) / "SingletonSocket");
    fs::create_symlink("12345", fs::path(profile(kind)) / "SingletonCookie");
    std::ofstream(fs::path(profile(kind)) / "Preferences") << "{}";
    const std::string path = (out_ / (std::string(kind) + ".out")).string();
    auto err =
        std::string(kind) == "print" ? app::printPDF(kUrl, path) : app::shotPNG(kUrl, path, 10, 10);
    EXPECT_EQ(outcome(err), "ok") << kind;
    EXPECT_EQ(slurp(root_ / "found"), "") << kind;
    EXPECT_TRUE(fs::exists(fs::path(profile(kind)) / "Preferences"))
        << kind << ": the profile itself stays";
  }
}

TEST_F(RenderersTest, NoBrowserGivesTheKindsMessageAndWritesNothing) {
  EXPECT_EQ(outcome(app::printPDF(kUrl, (out_ / "a.pdf").string())),
            std::string("לשמירה כ-PDF צריך את הדפדפן Edge שמגיע עם ווינדוס. אפשר להשתמש "
                        "ב\"הדפסה\" ולבחור שם \"Microsoft Print to PDF\"."));
  EXPECT_EQ(outcome(app::shotPNG(kUrl, (out_ / "a.png").string(), 1746, 2478)),
            std::string("לשמירה כתמונה צריך את הדפדפן Edge שמגיע עם ווינדוס. אפשר לשמור כ-PDF."));
  EXPECT_TRUE(fs::is_empty(out_));
  EXPECT_FALSE(fs::exists(root_ / "local")) << "no profile folder is made";
}
