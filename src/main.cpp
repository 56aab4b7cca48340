// Program entry: the embedded assets are compiled in; everything else is start-up's.
#include "app/startup.h"

int main() {
  app::run();
  return 0;
}
