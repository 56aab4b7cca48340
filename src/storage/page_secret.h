#pragma once
#include <string>

namespace app {

// The secret this program's pages are given keys from (lifecycle/instance.h): 64
// hexadecimal characters in the settings folder's "page-secret", made on first use and
// the same for every run after, so that a page of a new run can read what a page of an
// earlier run kept. Another account cannot read the folder, so a page that its listener
// serves on our port holds none of it. When the file cannot be made or read, a secret
// for this run alone.
std::string pageSecret();

}  // namespace app
