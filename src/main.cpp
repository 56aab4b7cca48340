// Program entry: the embedded assets are compiled in; everything else is start-up's.
#include "lifecycle/startup.h"

int main() {
  app::run();
  return 0;
}
