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

TEST(ChildProcessTest, AFailedStartLeavesNoDescriptorOpen) {
  struct Case {
    std::string name;
    std::string program;
    ChildProcess::Options options;
    std::function<std::shared_ptr<void>()> arrange;  // what makes the step fail, until released
    std::string message;
  };
  const ChildProcess::Options bothPipes{.pipeStdin = true, .pipeStdout = true};
  const std::vector<Case> cases = {
      {"the second pipe", "/bin/true", bothPipes, [] { return std::make_shared<DescriptorLimit>(2); },
       "cannot create a pipe"},
      {"the first pipe", "/bin/true", bothPipes, [] { return std::make_shared<DescriptorLimit>(1); },
       "cannot create a pipe"},
      {"the file for its messages", "/bin/true", bothPipes,
       [] { return std::make_shared<ScopedVariable>("TMPDIR", "/nonexistent-folder"); },
       "cannot create a temporary file"},
      {"the file, after one pipe", "/bin/true", {.pipeStdout = true},
       [] { return std::make_shared<DescriptorLimit>(2); }, "cannot create a temporary file"},
      {"the start", "/nonexistent-folder/program", bothPipes, [] { return nullptr; }, "cannot start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::set<int> before = OpenDescriptors();
    std::string message;
    {
      const std::shared_ptr<void> failure = c.arrange();
      try {
        ChildProcess child(c.program, {}, c.options);
      } catch (const CliError& error) {
        message = error.what();
      }
    }
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(OpenDescriptors(), before);
  }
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
