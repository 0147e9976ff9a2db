/*
 * Runs RepairFileName over a table of names and checks that each of / | < > ? * becomes one
 * underscore while colons, backslashes, quotes and accented letters pass through unchanged.
 */
#include "base/file_name.h"

#include <gtest/gtest.h>

namespace ostrevia {
namespace {

TEST(FileName, ReplacesOnlyTheSixForbiddenCharacters) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\Dados\\linha 1.hst", "C:\\Dados\\linha 1.hst"},  // ":" and "\" of a full path stay
      {"a/b|c<d>e?f*g.mon", "a_b_c_d_e_f_g.mon"},
      {"Tanque **Norte**?.hst", "Tanque __Norte___.hst"},
      {"Pressão \"alta\".hst", "Pressão \"alta\".hst"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RepairFileName(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace ostrevia
