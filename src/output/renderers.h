// The headless browser runs that turn a kit page into a PDF or a PNG.
#pragma once
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.h"
#include "output/browser_commands.h"

namespace app {

inline constexpr auto kRenderLimit = std::chrono::seconds(120);

// The messages of a run that made no usable file.
inline constexpr const char* kPDFFailed =
    "שמירת ה-PDF לא הצליחה. אפשר להשתמש ב\"הדפסה\" ולבחור שם \"Microsoft Print to PDF\".";
inline constexpr const char* kPNGFailed = "שמירת התמונה לא הצליחה. אפשר לשמור כ-PDF.";

// Prints the page at url to a PDF at path. Fails with the message the user sees.
Status printPDF(const std::string& url, const std::string& path,
                std::chrono::milliseconds limit = kRenderLimit);

// Saves a width-by-height screenshot of the page at url as a PNG at path. Fails with the
// message the user sees.
Status shotPNG(const std::string& url, const std::string& path, int width, int height,
               std::chrono::milliseconds limit = kRenderLimit);

// One headless run at a time per profile folder: two browsers on one profile fight over
// it. Output routes hold the lock of their kind from choosing the file name until the
// file is in place, so two requests of one name never pick the same free path either.
std::mutex& pdfLock();
std::mutex& pngLock();

}  // namespace app
