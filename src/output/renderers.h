// The headless browser runs that turn a kit page into a PDF or a PNG.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.h"
#include "output/browser_commands.h"
#include "program/messages.h"

namespace app {

inline constexpr auto kRenderLimit = std::chrono::seconds(120);

// A run that made no usable file fails with kPDFFailed or kPNGFailed (program/messages.h).

// How many headless runs of one kind may go at once, each on a profile folder of its own
// ("print", "print-2", …; "shot", "shot-2", …): a hung browser holds one until its limit,
// and the next request takes another.
inline constexpr int kProfileSlots = 3;

// Both try the warm browser first (output/warm_browser.h) and run the one-shot command when
// it cannot make the file; both roads give the same pixels (the same PDF pages), and limit
// bounds the two together.
//
// Prints the page at url to a PDF and leaves it at path, or at the next free name beside
// it when a file takes path meanwhile (no file is ever replaced). Returns the path the
// file got. The browser writes into a partial file of the run's own, which becomes the
// output only when the browser ended normally and the file is a whole PDF. Fails with the
// message the user sees, or with the rename's error (the partial file then stays).
// finish, when given, works on the whole partial file before it is placed (the print
// shop's boxes); its failure fails the PDF.
using Finish = std::function<Status(const std::string& partial)>;
Result<std::string> printPDF(const std::string& url, const std::string& path,
                             std::chrono::milliseconds limit = kRenderLimit,
                             const Finish& finish = nullptr);

// Saves a width-by-height screenshot of the page at url as a PNG at path, as printPDF does:
// it counts only when its header gives width by height and it ends with its IEND chunk.
Result<std::string> shotPNG(const std::string& url, const std::string& path, int width, int height,
                            std::chrono::milliseconds limit = kRenderLimit);

}  // namespace app
