// Program entry: the embedded assets are compiled in; everything else is start-up's, unless
// the installer runs the program for one of its commands.
#include "lifecycle/installer_commands.h"
#include "lifecycle/startup.h"
#include "platform/platform.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args = platform::programArguments(argc, argv);
  if (auto code = app::installerCommand(args)) return *code;
#if defined(__GLIBC__)
  // Every request runs on a thread of its own, and glibc gives each busy thread an arena
  // of its own that keeps what it freed: after a burst of requests the process would hold
  // four times its idle memory for good. Two arenas are plenty for one user's loopback server.
  mallopt(M_ARENA_MAX, 2);
#endif
  // "--serve": the copy a silent update brings back, for the windows already open.
  app::run(args == std::vector<std::string>{"--serve"} ? app::StartWindow::None
                                                       : app::StartWindow::Open);
  return 0;
}
