// Overflows a signed addition (undefined behaviour) and exits 0 if the program goes on past it. Built
// only with UBSan, where the report must end the program with a failure.
#include <climits>
#include <cstdio>

int main(int argc, char**) {
  const int big = INT_MAX - 1 + argc;  // INT_MAX, unknown to the compiler
  const int past = big + argc;
  std::printf("went on past the overflow: %d\n", past);
  return 0;
}
