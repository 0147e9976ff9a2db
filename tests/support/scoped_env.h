#pragma once
// A variable of this test process's environment changed for a while.
#include <optional>
#include <string>

namespace ostrevia::fixture {

// Sets (or with nullptr removes) a variable of this process's environment; puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace ostrevia::fixture
