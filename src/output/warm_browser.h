// The warm output browser: one headless browser kept on its DevTools pipe between single
// outputs, so that a PNG or a PDF costs a page and not a browser's start. The first output
// starts it; it ends a minute after its last output, with the program, and whenever it
// misbehaves. It serves one output at a time: any output that finds it busy, ended or
// failing is made by the one-shot command instead (output/renderers.h).
#pragma once
#include <chrono>
#include <string>

#include "lib/result.h"

namespace app {

inline constexpr auto kWarmIdle = std::chrono::seconds(60);
// The most one output may take in the warm browser before it counts as hung.
inline constexpr auto kWarmLimit = std::chrono::milliseconds(20000);

// The page at url drawn at width by height pixels, its PNG (the browser's fast encoding
// packed again: output/png_pack.h) written into partial. Fails at once when the warm
// browser is busy with another output; fails, ending the browser, when it cannot start,
// does not answer within limit, or gives no picture.
Status warmShot(const std::string& url, const std::string& partial, int width, int height,
                std::chrono::milliseconds limit);

// The page at url printed into partial as the one-shot command prints it, or failing as
// warmShot does.
Status warmPrint(const std::string& url, const std::string& partial,
                 std::chrono::milliseconds limit);

// Ends the warm browser now (the program is ending); the next output starts another.
void endWarmBrowser();

// For tests: whether a warm browser lives, and a shorter idle time.
bool warmBrowserLive();
void setWarmIdleForTests(std::chrono::milliseconds idle);

}  // namespace app
