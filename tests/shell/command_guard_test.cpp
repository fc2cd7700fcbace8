// The guard every command runs in turns whatever is thrown into a host code.
#include "entry/command_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace brivane {

namespace {

struct GuardCase {
  const char* what;
  std::function<int32_t()> command;
  int32_t expected;
};

TEST(CommandGuard, MapsEachOutcomeToItsHostCode) {
  const GuardCase cases[] = {
      {"a normal result passes", [] { return int32_t{0}; }, 0},
      {"a returned failure passes unchanged", [] { return int32_t{512}; }, 512},
      {"exhausted memory", []() -> int32_t { throw std::bad_alloc(); }, 4},
      {"bad array length is exhausted memory", []() -> int32_t { throw std::bad_array_new_length(); }, 4},
      {"a host code", []() -> int32_t { throw HostCodeError(7); }, 7},
      {"a negative host code", []() -> int32_t { throw HostCodeError(-3); }, -3},
      {"a host code of 4 is not confused", []() -> int32_t { throw HostCodeError(4); }, 4},
      {"a standard exception", []() -> int32_t { throw std::runtime_error("x"); }, 516},
      {"a thrown int", []() -> int32_t { throw 7; }, 516},
      {"a thrown text", []() -> int32_t { throw std::string("x"); }, 516},
  };
  for (const GuardCase& c : cases) {
    EXPECT_EQ(RunGuarded(c.command), c.expected) << c.what;
  }
}

}  // namespace

}  // namespace brivane
