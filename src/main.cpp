// Program entry: the embedded assets are compiled in; everything else is start-up's.
#include "lifecycle/startup.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main() {
#if defined(__GLIBC__)
  // Every request runs on a thread of its own, and glibc gives each busy thread an arena
  // of its own that keeps what it freed: after a burst of requests the process would hold
  // four times its idle memory for good. Two arenas are plenty for one user's loopback server.
  mallopt(M_ARENA_MAX, 2);
#endif
  app::run();
  return 0;
}
