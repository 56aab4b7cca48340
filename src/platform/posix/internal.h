// What the POSIX sources of the platform layer share: error texts, the home folder, the
// PATH search and the children it starts.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace platform::posix {

// The system's description of an error number.
std::string errorText(int err);

// An environment value usable as a folder: set, not empty and absolute (XDG treats a
// relative value as unset).
std::string absoluteEnv(const std::string& name);

// The user's home folder: $HOME, else the password database, else empty.
std::string homeDir();

// The first executable file called name in the folders of PATH (a name with a slash taken
// as a path), or empty text.
std::string findOnPath(const std::string& name);

// Waits for the child and takes its wait status (status may be null).
void reap(pid_t pid, int* status);

// Runs a program in a group of its own and waits for it (a negative limit: without end).
// After the limit, or after it ended, the whole group is killed, so no helper it left
// behind outlives the run. Returns the wait status, or -1 when it could not start.
int runGroup(const std::string& program, const std::vector<std::string>& args,
             std::chrono::milliseconds limit, bool quiet, bool* timedOut = nullptr);

// True for the wait status of a program that ended by itself with status 0.
bool exitedCleanly(int status);

// What a program writes to standard output (at most 4 KiB), read while it runs, at most
// limit; then its whole group is killed. Empty when it could not start, did not end
// cleanly within the limit, or wrote nothing.
std::string outputOf(const std::string& program, const std::vector<std::string>& args,
                     std::chrono::milliseconds limit);

// A copy of this process's environment to hand to a child, with variables set in it.
class Environment {
 public:
  static Environment current();
  void set(const std::string& name, const std::string& value);
  // The entries as posix_spawn takes them, valid while this object lives unchanged.
  char* const* pointers();

 private:
  std::vector<std::string> entries_;
  std::vector<char*> ptrs_;
};

// Starts program detached (see spawnDetached) with the environment env.
bool startDetached(const std::string& program, const std::vector<std::string>& args,
                   char* const* env);

}  // namespace platform::posix
