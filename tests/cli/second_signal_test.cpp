// A second SIGINT or SIGTERM ends a run at once, even inside a frame that
// takes seconds before the plug-in next checks for an abort: exit code of the
// first signal, no temporary file left, no ffmpeg left running. The first is
// answered at once with what happens next.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/cleanup_registry.h"
#include "params/summation_bound.h"
#include "files/pending_file.h"
#include "platform/process.h"
#include "output_checks.h"
#include "run_brivane.h"

extern char** environ;

namespace {

using cli_test::ReadBytes;
using cli_test::ScratchDir;
using Clock = std::chrono::steady_clock;

// The built program, started and left running; killed if the test leaves
// it running.
class RunningBrivane {
 public:
  RunningBrivane(std::vector<std::string> args, const std::string& errPath) {
    args.insert(args.begin(), BRIVANE_CLI_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~RunningBrivane() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  int pid() const { return pid_; }
  void Signal(int signal) const {
    if (!status_) ::kill(pid_, signal);  // never a reaped pid, which may be another process's
  }

  // The exit code (128 + signal when killed by one), or nothing if it is
  // still running after `limit`.
  std::optional<int> WaitFor(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!status_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_)
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      else if (Clock::now() > deadline) break;
      else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The pids of the processes whose parent is `parent`.
std::vector<int> ChildrenOf(int parent) {
  std::vector<int> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadBytes(entry.path() / "stat");
    const size_t close = stat.rfind(')');  // the command name may hold anything
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    int ppid = 0;
    fields >> state >> ppid;
    if (ppid == parent) children.push_back(std::stoi(name));
  }
  return children;
}

// The processor time a process or thread has used so far, from its stat file.
std::chrono::milliseconds CpuTimeIn(const std::filesystem::path& statFile) {
  const std::string stat = ReadBytes(statFile);
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long long ticks = 0;
  for (int index = 3; fields >> field && index <= 15; ++index)
    if (index == 14 || index == 15) ticks += std::stoll(field);  // utime, stime
  return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

// The most processor time one of `pid`'s threads other than its main one has
// used: a render worker's time inside its frame. Starting (the image library
// is loaded at once) runs on the main thread, however long it takes.
std::chrono::milliseconds WorkerCpuTimeOf(int pid) {
  std::chrono::milliseconds most{};
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    if (task.path().filename() == std::to_string(pid)) continue;
    most = std::max(most, CpuTimeIn(task.path() / "stat"));
  }
  return most;
}

bool ProcessExists(int pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

bool AnyTemporaryFile(const ScratchDir& dir) { return !cli_test::TemporaryFilesIn(dir.path()).empty(); }

struct SignalPair {
  int first;
  int second;
  int exitCode;  // the first signal's
};

constexpr SignalPair kPairs[] = {
    {SIGTERM, SIGTERM, 143}, {SIGINT, SIGINT, 130}, {SIGINT, SIGTERM, 130}, {SIGTERM, SIGINT, 143}};

// The first signal is still running half a second later: the plug-in checks
// for an abort only after summing the motion of every earlier frame, here the
// most that a frame may sum (some seconds). The second must end it within
// about a second. The first is answered at once, on stderr, once: what happens
// now and what a second signal does.
void ExpectSecondSignalEndsAtOnce(RunningBrivane& run, const SignalPair& pair, const std::string& errPath) {
  run.Signal(pair.first);
  ASSERT_FALSE(run.WaitFor(std::chrono::milliseconds(500)))
      << "the run ended at the first signal: it was not inside the long frame";
  const std::string said = ReadBytes(errPath);
  const std::string expected =
      pair.first == SIGINT
          ? "brivane: interrupted: stopping once the frame in progress ends, without writing it (Ctrl-C again "
            "stops at once)\n"
          : "brivane: terminated: stopping once the frame in progress ends, without writing it (a second signal "
            "stops at once)\n";
  EXPECT_EQ(said, expected);
  run.Signal(pair.second);
  const std::optional<int> code = run.WaitFor(std::chrono::milliseconds(1500));
  ASSERT_TRUE(code) << "still running 1.5 s after the second signal";
  EXPECT_EQ(*code, pair.exitCode);
}

TEST(SecondSignalTest, EndsALongFrameAtOnceWithTheFirstSignalsCode) {
  for (const SignalPair& pair : kPairs) {
    SCOPED_TRACE(std::string(strsignal(pair.first)) + ", then " + strsignal(pair.second));
    ScratchDir dir, log;
    RunningBrivane run({"render", "--frame", std::to_string(brivane::kMaxSampledFrames), "--size", "64x64", "--quiet",
                        "-o", dir / "far.png"},
                       log / "stderr");
    ASSERT_TRUE(run.started());
    // Then the run is well inside the frame, which takes seconds.
    while (WorkerCpuTimeOf(run.pid()) < std::chrono::milliseconds(300) &&
           !run.WaitFor(std::chrono::milliseconds(20))) {
    }
    ExpectSecondSignalEndsAtOnce(run, pair, log / "stderr");
    EXPECT_NE(ReadBytes(log / "stderr").find("stopping at once"), std::string::npos) << ReadBytes(log / "stderr");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{});
  }
}

// A video: frame 0 goes to ffmpeg, which starts the temporary file; frame 1
// sums the motion of the most layer frames a frame may. The second signal
// must take ffmpeg and the temporary file with it.
TEST(SecondSignalTest, EndsAVideoRunWithItsEncoderAndTemporaryFile) {
  if (!brivane_cli::FindOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  for (const SignalPair& pair : {kPairs[0], kPairs[1]}) {
    SCOPED_TRACE(strsignal(pair.first));
    ScratchDir dir, log;
    // Frame 0 alone outgrows what ffmpeg reads before it starts writing; the
    // video runs at 24 frames a second, and frame 1 sums the most a frame may.
    RunningBrivane run({"render", "--size", "1400x1000", "--frames", "0-1", "--time-scale",
                        std::to_string(24 * int64_t{brivane::kMaxSampledFrames}), "--frame-duration",
                        std::to_string(brivane::kMaxSampledFrames), "--layer-frame-duration", "1", "--quiet", "-o",
                        dir / "v.mov"},
                       log / "stderr");
    ASSERT_TRUE(run.started());
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!AnyTemporaryFile(dir) && Clock::now() < deadline && !run.WaitFor(std::chrono::milliseconds(20))) {
    }
    ASSERT_TRUE(AnyTemporaryFile(dir)) << ReadBytes(log / "stderr");
    while (WorkerCpuTimeOf(run.pid()) < std::chrono::milliseconds(300) &&
           !run.WaitFor(std::chrono::milliseconds(20))) {
    }
    const std::vector<int> encoders = ChildrenOf(run.pid());
    ASSERT_EQ(encoders.size(), 1u);
    ExpectSecondSignalEndsAtOnce(run, pair, log / "stderr");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{});
    EXPECT_FALSE(ProcessExists(encoders[0])) << "ffmpeg " << encoders[0] << " is still there";
  }
}

// What a run has under way when the second signal comes: two temporary
// files and an encoder-like child. Then the handler's own step.
[[noreturn]] void RegisterThenCleanUp(const ScratchDir& dir, const std::string& pidFile) {
  brivane_cli::PendingFile first(dir / "a.png"), second(dir / "b.png");
  std::ofstream(first.temporaryPath()) << "partial";
  std::ofstream(second.temporaryPath()) << "partial";
  brivane_cli::ChildProcess sleeper(*brivane_cli::FindOnPath("sleep"), {"1000"}, {});
  std::ofstream(pidFile) << ChildrenOf(getpid()).at(0);
  brivane_cli::CleanUpAndExitNow(143);
}

// In a forked child: every registered temporary file is removed, every
// registered child killed, and the code is passed on.
TEST(SecondSignalTest, CleanUpRemovesRegisteredFilesAndKillsRegisteredChildren) {
  ScratchDir dir;
  const std::string pidFile = dir / "sleeper.pid";
  EXPECT_EXIT(RegisterThenCleanUp(dir, pidFile), testing::ExitedWithCode(143), "");
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"sleeper.pid"});
  const int sleeper = std::stoi(ReadBytes(pidFile));
  EXPECT_FALSE(ProcessExists(sleeper));
  if (ProcessExists(sleeper)) ::kill(sleeper, SIGKILL);
}

}  // namespace
