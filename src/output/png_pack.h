// A PNG written again with a tighter compression of the same pixels. The browser's fast
// encoding (zlib level 1, every row "Up" filtered) is several times quicker than its
// default one but gives a file about twice as large; packing its rows again at level 6,
// in parts compressed side by side, gives a file close to the default one's size in a
// fraction of the default encoding's time.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace app {

// The same image with its pixel data deflated again (its rows and their filters as they
// are, every chunk but the image data kept in order), or nothing when png is not an 8-bit,
// non-interlaced grey, RGB or RGBA image whose data inflates to exactly its rows.
std::optional<std::string> repackPNG(const std::string& png);

// How hard the rows are deflated: zlib's default level, or a shorter search for matches
// that on the browser's pictures of cards gives about the same size in a quarter of the
// time.
enum class PackEffort { Default, Quick };

// The same as repackPNG with the rows deflated in at most `parts` parts side by side (one:
// a single stream on the caller's thread), for callers that pack several pictures at once
// on threads of their own.
std::optional<std::string> repackPNGInParts(const std::string& png, std::size_t parts,
                                            PackEffort effort = PackEffort::Default);

}  // namespace app
