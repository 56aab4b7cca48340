#include "output/renderers.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include "output/profile_slots.h"
#include "output/warm_browser.h"
#include "output/whole_file.h"
#include "platform/platform.h"
#include "storage/new_file.h"
#include "storage/paths.h"

namespace app {
namespace {

namespace fs = std::filesystem;

struct Kind {
  const char* profileName;
  const char* ext;
  std::uintmax_t smallest;
  const char* noBrowser;
  const char* failed;
};

const Kind kPDF{"print", ".pdf", 500, kPDFNoBrowser.text(), kPDFFailed.text()};
const Kind kPNG{"shot", ".png", 2000, kPNGNoBrowser.text(), kPNGFailed.text()};

ProfileSlots& slotsFor(const Kind& kind) {
  static ProfileSlots print(kPDF.profileName, kProfileSlots);
  static ProfileSlots shot(kPNG.profileName, kProfileSlots);
  return &kind == &kPDF ? print : shot;
}

// A browser killed in an earlier run leaves its profile's singleton lock behind, and the
// next run on that profile may then refuse to start. Each profile folder is held by one
// run at a time (ProfileSlots), so no live browser of ours owns these entries now.
void clearStaleLock(const std::string& profile) {
  std::error_code ec;
  for (const char* name : {"SingletonLock", "SingletonSocket", "SingletonCookie"}) {
    fs::remove(fsPath(profile) / name, ec);
  }
}

using Arguments =
    std::function<std::vector<std::string>(const std::string& profile, const std::string& partial)>;
// The warm browser's way to the same picture or pages (output/warm_browser.h).
using Warm = std::function<Status(const std::string& partial, std::chrono::milliseconds limit)>;

// Tries the warm browser first, then the one-shot command, on a partial file of the run's
// own beside path, and moves that file to path (or the next free name) only when the
// browser ended normally and the file is whole.
Result<std::string> render(const Kind& kind, const std::string& path,
                           std::chrono::milliseconds limit, const Arguments& args,
                           const std::function<bool(const std::string&)>& whole, const Warm& warm,
                           const Finish& finish = nullptr) {
  using R = Result<std::string>;
  std::optional<std::string> found = platform::browserPath();
  if (!found) return R::failed(kind.noBrowser);
  const std::string& browser = *found;
  fs::path target = fsPath(path);
  std::string folder = pathText(target.parent_path());
  std::string name = pathText(target.filename());
  std::string ext = kind.ext;
  std::string base = name;
  if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
    base = name.substr(0, name.size() - ext.size());
  else
    ext.clear();

  Result<std::string> partial = makePartialFile(folder, kind.ext);
  if (!partial.ok()) return R::failed(kind.failed);  // the folder takes no new file
  const std::string& part = partial.value();
  std::error_code ec;
  auto wholeNow = [&] {
    auto size = fs::file_size(fsPath(part), ec);
    return !ec && size >= kind.smallest && whole(part);
  };
  bool drawn = false;
  // The warm try and the one-shot command share the one limit, so that an output ends
  // within it whichever road makes it.
  const auto until = std::chrono::steady_clock::now() + limit;
  if (warm(part, std::min<std::chrono::milliseconds>(limit, kWarmLimit)).ok()) {
    drawn = wholeNow();
    if (!drawn) endWarmBrowser();  // it answered with a broken file: misbehaving
  }
  if (!drawn) {
    fs::resize_file(fsPath(part), 0, ec);  // nothing of the warm try is left in the file
    platform::RunEnd end;
    {
      ProfileSlots::Held slot(slotsFor(kind));
      std::string profile = platform::joinPath(platform::localDir(), slot.name());
      clearStaleLock(profile);
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      end = platform::runBounded(browser, args(profile, part),
                                 std::max(left, std::chrono::milliseconds(0)));
    }
    drawn = end == platform::RunEnd::Exited && wholeNow();
  }
  if (!drawn || (finish && (!finish(part).ok() || !whole(part)))) {
    fs::remove(fsPath(part), ec);  // the run's own file, never a user's
    return R::failed(kind.failed);
  }
  return placeNewFile(part, folder, base, ext);
}

}  // namespace

Result<std::string> printPDF(const std::string& url, const std::string& path,
                             std::chrono::milliseconds limit, const Finish& finish) {
  return render(
      kPDF, path, limit,
      [&](const std::string& profile, const std::string& partial) {
        return pdfArguments(profile, partial, url);
      },
      wholePDF,
      [&](const std::string& partial, std::chrono::milliseconds warmLimit) {
        return warmPrint(url, partial, warmLimit);
      },
      finish);
}

Result<std::string> shotPNG(const std::string& url, const std::string& path, int width, int height,
                            std::chrono::milliseconds limit) {
  return render(
      kPNG, path, limit,
      [&](const std::string& profile, const std::string& partial) {
        return pngArguments(profile, partial, url, width, height);
      },
      [&](const std::string& partial) { return wholePNG(partial, width, height); },
      [&](const std::string& partial, std::chrono::milliseconds warmLimit) {
        return warmShot(url, partial, width, height, warmLimit);
      });
}

}  // namespace app
