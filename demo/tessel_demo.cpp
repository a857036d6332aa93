// tessel_demo: prints a line of text converted between UTF-8, code page 936
// and UTF-16 by libtessel_base.
#include <cstdio>

#include "tessel_base.h"

int main() {
  std::printf("tessel demo\n");
  return 0;
}
