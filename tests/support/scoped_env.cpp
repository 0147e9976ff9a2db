/*
 * Changes one environment variable for the object's lifetime; an empty saved_ means it was unset
 * before, so the destructor removes it.
 */
#include "support/scoped_env.h"

#include <stdlib.h>

#include <cstdlib>

namespace ostrevia::fixture {

ScopedEnv::ScopedEnv(const std::string& name, const char* value) : name_(name) {
  // Copied, because setenv may invalidate getenv's pointer.
  if (const char* old = std::getenv(name.c_str())) saved_ = old;
  if (value)
    ::setenv(name.c_str(), value, 1);
  else
    ::unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (saved_)
    ::setenv(name_.c_str(), saved_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

}  // namespace ostrevia::fixture
