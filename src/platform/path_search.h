// Where a program called by name is looked for along a POSIX PATH. Plain logic, built on
// every system.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The paths to try, in order, for a program called name: name itself when it holds a '/';
// else name in each folder of pathValue (':'-separated; empty entries, the current folder,
// are skipped), or of "/usr/local/bin:/usr/bin:/bin" when pathValue is empty. None for an
// empty name.
std::vector<std::string> pathCandidates(const std::string& name, const std::string& pathValue);

}  // namespace platform
