/*
 * Starts a program directly, without a shell, waits for it to end and returns its exit code,
 * output and peak memory. RunBrivane only supplies the built program's path; RunProgram does the
 * work. The child writes its output to files in a ScratchDir that lives for one call, so a
 * caller's signal condition can be tested against stdout while the child still runs. ReadFile
 * collects both files once the child has been reaped, before the folder is removed on return.
 */
#include "run_brivane.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace cli_test {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The unnamed stream is destroyed at the end of the statement, so the bytes are flushed and the
  // file closed before the function returns.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

RunResult RunBrivane(const std::vector<std::string>& args, const RunOptions& options) {
  return RunProgram(BRIVANE_CLI_PATH, args, options);
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
  ScratchDir capture;
  const std::string outPath = capture / "stdout", errPath = capture / "stderr";

  // The argv pointers point into these strings, so the vector must be complete before the first
  // pointer is taken and must outlive the spawn; a later insertion could move the strings.
  std::vector<std::string> argvText = {program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // Merging through a map leaves one entry per name, so a variable in options.env replaces the
  // inherited one. Splitting at the first '=' keeps later ones in the value: "A=b=c" is A with
  // "b=c".
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const size_t equals = entry.find('=');
    if (equals != std::string::npos) env[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  for (const auto& [name, value] : options.env) env[name] = value;
  std::vector<std::string> envText;
  for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : envText) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // With stdoutTo set, outPath is never created, so both signalWhen and the result see empty
  // output.
  const std::string& stdoutPath = options.stdoutTo.empty() ? outPath : options.stdoutTo;
  posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!options.workingFolder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
  pid_t pid = -1;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + argvText[0]);

  int status = 0;
  struct rusage usage {};
  bool hung = false;
  if (options.signalWhen || options.hangGuardSeconds > 0) {
    bool sent = false;
    // The signal goes only once its condition holds, however long that
    // takes on a loaded machine; a program that never gets there is a hang.
    const int guardSeconds = options.hangGuardSeconds > 0 ? options.hangGuardSeconds : kSignalHangGuardSeconds;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(guardSeconds);
    // wait4 returns 0 while the child runs. After SIGKILL the loop goes on until the child is
    // reaped, which is what fills in status and usage.
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
      if (options.signalWhen && !sent && options.signalWhen(ReadFile(outPath))) {
        kill(pid, options.signal);
        sent = true;
      }
      if (!hung && std::chrono::steady_clock::now() > guard) {
        kill(pid, SIGKILL);
        hung = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  } else {
    while (wait4(pid, &status, 0, &usage) < 0) {
    }
  }
  RunResult result;
  // A child killed by the hang guard's SIGKILL (9) gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  result.maxResidentKb = usage.ru_maxrss;
  result.hung = hung;
  return result;
}

ScratchDir::ScratchDir() {
  // mkdtemp replaces the X's in place, so afterwards the string holds the real folder name.
  std::string pattern = (fs::temp_directory_path() / "brivane-cli-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code error;
  fs::remove_all(path_, error);
}

std::vector<std::string> ScratchDir::Files() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
  // Directory iteration has no specified order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final newline adds no empty line: "a\nb\n" gives two lines, and empty text gives none.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace cli_test
