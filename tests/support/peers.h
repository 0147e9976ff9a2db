#pragma once
// Tests that need a peer program or module nobody here wrote (xlrd, ssconvert, LibreOffice, pymodbus,
// localedef's sources, ...). On a developer's machine a missing peer skips the test; under CI=true it
// fails it, since there a missing peer is a broken install and a skip would leave the suite green.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace ostrevia::fixture {

inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && (std::strcmp(ci, "true") == 0 || std::strcmp(ci, "1") == 0);
}

}  // namespace ostrevia::fixture

// Skips the test (fails it under CI=true) when `present` is false; `why` says what is missing.
#define SKIP_WITHOUT_PEER(present, why)                                                          \
  do {                                                                                           \
    if (!(present)) {                                                                            \
      if (::ostrevia::fixture::InCi())                                                           \
        GTEST_FAIL() << (why) << " (CI=true: a missing peer is a broken install, not a skip)";   \
      else                                                                                       \
        GTEST_SKIP() << (why);                                                                   \
    }                                                                                            \
  } while (0)
