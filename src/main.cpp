// Program entry: the embedded assets are compiled in; everything else is start-up's.
#include "lifecycle/startup.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if !defined(_WIN32)
#include <csignal>
#endif

int main() {
#if defined(__GLIBC__)
  // Every request runs on a thread of its own, and glibc gives each busy thread an arena
  // of its own that keeps what it freed: after a burst of requests the process would hold
  // four times its idle memory for good. Two arenas are plenty for one user's loopback server.
  mallopt(M_ARENA_MAX, 2);
#endif
#if !defined(_WIN32)
  // A write to a connection or a browser's pipe whose other end has gone fails with EPIPE
  // and is handled there; the signal would end the program instead.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  app::run();
  return 0;
}
