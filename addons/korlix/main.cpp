// Program entry of korlix. Start-up is minimal until the framework's shell
// lands: the program announces itself and ends.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  bool quiet = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-quiet") == 0) quiet = true;
  if (!quiet)
    std::printf("*** This is korlix 1.1.0 (compiled on Thu Oct 23 19:08:40 2014)\n");
  return 0;
}
