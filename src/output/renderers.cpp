#include "output/renderers.h"

#include <filesystem>
#include <functional>
#include <system_error>

#include "platform/platform.h"
#include "storage/storage.h"

namespace app {
namespace {

namespace fs = std::filesystem;

struct Kind {
  const char* profileName;
  const char* partialSuffix;
  std::uintmax_t smallest;
  const char* noBrowser;
  const char* failed;
};

const Kind kPDF{"print", ".part.pdf", 500,
                "לשמירה כ-PDF צריך את הדפדפן Edge שמגיע עם ווינדוס. אפשר להשתמש ב\"הדפסה\" ולבחור "
                "שם \"Microsoft Print to PDF\".",
                kPDFFailed};
const Kind kPNG{"shot", ".part.png", 2000,
                "לשמירה כתמונה צריך את הדפדפן Edge שמגיע עם ווינדוס. אפשר לשמור כ-PDF.",
                kPNGFailed};

// A browser killed in an earlier run leaves its profile's singleton lock behind, and the
// next run on that profile may then refuse to start. Runs on one profile are serialised
// (pdfLock, pngLock), so no live browser of ours owns these entries now.
void clearStaleLock(const std::string& profile) {
  std::error_code ec;
  for (const char* name : {"SingletonLock", "SingletonSocket", "SingletonCookie"}) {
    fs::remove(fsPath(profile) / name, ec);
  }
}

// Runs the browser with the arguments made for the profile folder and partial file, then
// moves the partial file into place if it is large enough to be a real output.
Status render(
    const Kind& kind, const std::string& path, std::chrono::milliseconds limit,
    const std::function<std::vector<std::string>(const std::string&, const std::string&)>& args) {
  std::string browser = platform::edgePath();
  if (browser.empty()) return Status::failed(kind.noBrowser);
  std::string partial = path + kind.partialSuffix;
  std::string profile = platform::joinPath(platform::localDir(), kind.profileName);
  clearStaleLock(profile);
  // A partial file left by an earlier run that never finished must not pass for this
  // run's output; the browser would replace it anyway.
  std::error_code ec;
  fs::remove(fsPath(partial), ec);
  platform::runWithLimit(browser, args(profile, partial), limit);
  auto size = fs::file_size(fsPath(partial), ec);
  if (ec || size < kind.smallest) {
    fs::remove(fsPath(partial), ec);
    return Status::failed(kind.failed);
  }
  Status moved = platform::renameReplace(partial, path);
  if (!moved.ok()) return Status::failed("rename " + partial + " " + path + ": " + moved.error());
  return Status::done();
}

}  // namespace

Status printPDF(const std::string& url, const std::string& path, std::chrono::milliseconds limit) {
  return render(kPDF, path, limit, [&](const std::string& profile, const std::string& partial) {
    return pdfArguments(profile, partial, url);
  });
}

Status shotPNG(const std::string& url, const std::string& path, int width, int height,
               std::chrono::milliseconds limit) {
  return render(kPNG, path, limit, [&](const std::string& profile, const std::string& partial) {
    return pngArguments(profile, partial, url, width, height);
  });
}

std::mutex& pdfLock() {
  static std::mutex m;
  return m;
}

std::mutex& pngLock() {
  static std::mutex m;
  return m;
}

}  // namespace app
