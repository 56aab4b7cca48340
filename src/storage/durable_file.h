// Files of the settings folder, read whole and replaced durably.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "lib/result.h"

namespace app {

// The whole content of a regular file, or nothing when it cannot be read or something
// else is there (a pipe, a device or a folder, which are never read or waited on).
std::optional<std::string> readFile(const std::string& path);

// Replaces path with bytes: writes them to path + ".tmp", flushes it to disk, renames it
// over path and flushes the folder, so that path holds either its old content or all of
// bytes, even after a power cut. Creates the folder with its parents first. Fails with
// the system's error; a failed write may leave the ".tmp" file behind, never a broken
// path. For the program's own files only: a file of the user's is never replaced
// (new_file.h).
Status replaceFileDurably(const std::string& path, const std::string& bytes);

// replaceFileDurably, with beforeFlush run once path is renamed and before its folder is
// flushed, so that what beforeFlush renames into the same folder reaches the disk with
// the same flush. beforeFlush runs only when the rename succeeded.
Status replaceFileDurably(const std::string& path, const std::string& bytes,
                          const std::function<void()>& beforeFlush);

}  // namespace app
