// A child process that cannot be started leaves no descriptor of ours open,
// whichever step fails: a pipe, the file for its messages, the start itself.
// One that runs and ends leaves none either.
#include <dirent.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cli_error.h"
#include "platform/process.h"

namespace {

using brivane_cli::ChildProcess;
using brivane_cli::CliError;

// The descriptors open in this process, but the one that lists them.
std::set<int> OpenDescriptors() {
  std::set<int> open;
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return open;
  while (const dirent* entry = readdir(folder))
    if (entry->d_name[0] != '.') open.insert(std::atoi(entry->d_name));
  open.erase(dirfd(folder));
  closedir(folder);
  return open;
}

// Lowers the soft limit on descriptors until the object goes, so that
// exactly `free` more can be opened: the descriptor a process opens is the
// lowest that is free.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(int free) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    const std::set<int> open = OpenDescriptors();
    int limit = 0;
    for (int unused = 0; unused < free; ++limit)
      if (!open.count(limit)) ++unused;
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(limit);
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

// Sets an environment variable until the object goes.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    setenv(name, value, 1);
  }
  ~ScopedVariable() {
    if (saved_) setenv(name_, saved_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// A start that fails at `step`: it throws the CliError that says so, and
// every descriptor open after it was open before.
struct StartFailure {
  std::string step;
  std::string program;
  ChildProcess::Options options;
  std::function<std::shared_ptr<void>()> arrange;  // what makes the step fail, until released
  std::string message;
};

void ExpectNothingLeftOpen(const std::vector<StartFailure>& failures) {
  for (const StartFailure& f : failures) {
    SCOPED_TRACE(f.step);
    const std::set<int> before = OpenDescriptors();
    std::string message;
    {
      const std::shared_ptr<void> failure = f.arrange();
      try {
        ChildProcess child(f.program, {}, f.options);
      } catch (const CliError& error) {
        message = error.what();
      }
    }
    EXPECT_NE(message.find(f.message), std::string::npos) << message;
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

const ChildProcess::Options kBothPipes{.pipeStdin = true, .pipeStdout = true};

TEST(ChildProcessTest, AFailedStartLeavesNoDescriptorOpen) {
  ExpectNothingLeftOpen({
      {"the file for its messages", "/bin/true", kBothPipes,
       [] { return std::make_shared<ScopedVariable>("TMPDIR", "/nonexistent-folder"); },
       "cannot create a temporary file"},
      {"the start", "/nonexistent-folder/program", kBothPipes, [] { return nullptr; }, "cannot start"},
  });
}

TEST(ChildProcessTest, AStartOutOfDescriptorsLeavesNoneOpen) {
#ifdef __SANITIZE_ADDRESS__
  // The undefined-behaviour checks of that build open a pipe of their own
  // to look at an exception object, and find none free.
  GTEST_SKIP() << "the sanitizers' checks need descriptors of their own";
#endif
  ExpectNothingLeftOpen({
      {"the first pipe", "/bin/true", kBothPipes, [] { return std::make_shared<DescriptorLimit>(1); },
       "cannot create a pipe"},
      {"the second pipe", "/bin/true", kBothPipes, [] { return std::make_shared<DescriptorLimit>(2); },
       "cannot create a pipe"},
      {"the file, after one pipe", "/bin/true", {.pipeStdout = true},
       [] { return std::make_shared<DescriptorLimit>(2); }, "cannot create a temporary file"},
  });
}

TEST(ChildProcessTest, AChildThatEndsLeavesNoDescriptorOpen) {
  const std::set<int> before = OpenDescriptors();
  {
    ChildProcess child("/bin/cat", {}, {.pipeStdin = true, .pipeStdout = true});
    ASSERT_TRUE(child.WriteAll("snow", 4));
    child.CloseStdin();
    EXPECT_EQ(child.ReadRest(), "snow");
    EXPECT_EQ(child.Wait(), 0);
  }
  {
    ChildProcess killed("/bin/cat", {}, {.pipeStdin = true, .pipeStdout = true});
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
