// ostrevia-cli: the core without windows.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("ostrevia-cli %s\n", OSTREVIA_VERSION);
    return 0;
  }
  std::fprintf(stderr, "usage: ostrevia-cli --help | --version\n");
  return 2;
}
