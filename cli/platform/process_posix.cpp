// ChildProcess on POSIX: posix_spawn with an argument vector.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/cleanup_registry.h"
#include "platform/cli_error.h"
#include "platform/process.h"

extern char** environ;

namespace brivane_cli {
namespace {

// An unlinked temporary file: the child writes its messages there and we
// read them back; nothing is left on disk whatever happens.
OwnedDescriptor AnonymousTempFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/brivane-child-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  OwnedDescriptor file(::mkostemp(name.data(), O_CLOEXEC));
  if (file.get() < 0) throw CliError(std::string("cannot create a temporary file: ") + std::strerror(errno));
  ::unlink(name.data());
  return file;
}

// A pipe's two ends, both closed on exec.
void OpenPipe(OwnedDescriptor& readEnd, OwnedDescriptor& writeEnd) {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) throw CliError(std::string("cannot create a pipe: ") + std::strerror(errno));
  readEnd = OwnedDescriptor(ends[0]);
  writeEnd = OwnedDescriptor(ends[1]);
}

// What posix_spawn is told, released however the start ends.
struct SpawnSetup {
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

}  // namespace

std::optional<std::string> FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string rest = path;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find(':', start);
    if (end == std::string::npos) end = rest.size();
    std::string candidate = end > start ? rest.substr(start, end - start) : std::string(".");
    candidate.append("/").append(name);
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args, Options options) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // Every descriptor opened here is closed on every way out; only the
  // parent's ends are kept, once the child has started.
  OwnedDescriptor childStdin, parentStdin, parentStdout, childStdout;
  if (options.pipeStdin) OpenPipe(childStdin, parentStdin);
  if (options.pipeStdout) OpenPipe(parentStdout, childStdout);
  OwnedDescriptor errors = AnonymousTempFile();

  SpawnSetup setup;
  posix_spawn_file_actions_t& actions = setup.actions;
  if (options.pipeStdin) posix_spawn_file_actions_adddup2(&actions, childStdin.get(), 0);
  else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.pipeStdout) posix_spawn_file_actions_adddup2(&actions, childStdout.get(), 1);
  else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors.get(), 2);
  // dup2 clears close-on-exec on the copy (and glibc on a descriptor that is already 3).
  if (options.passedFile >= 0) posix_spawn_file_actions_adddup2(&actions, options.passedFile, 3);

  posix_spawnattr_t& attributes = setup.attributes;
  sigset_t noSignals, defaults;
  sigemptyset(&noSignals);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &noSignals);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // No signal may come between the start and the registration: a second
  // one would end the run with this child left running.
  sigset_t interrupts, previous;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &interrupts, &previous);
  pid_t pid = -1;
  const int spawnError = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  bool registered = false;
  if (spawnError == 0) {
    try {
      RegisterChild(pid);
      registered = true;
    } catch (const CliError&) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // The child has its copies: ours of its ends would keep a pipe open after it exits.
  childStdin.Close();
  childStdout.Close();
  if (spawnError != 0) throw CliError("cannot start '" + program + "': " + std::strerror(spawnError));
  if (!registered) throw CliError("cannot start '" + program + "': too many programs are running");
  pid_ = pid;
  stdin_ = std::move(parentStdin);
  stdout_ = std::move(parentStdout);
  stderr_ = std::move(errors);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) Kill();
}

bool ChildProcess::WriteAll(const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t written = ::write(stdin_.get(), at, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;  // EPIPE: the child has gone
    }
    at += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

size_t ChildProcess::ReadFully(void* bytes, size_t size) {
  char* at = static_cast<char*>(bytes);
  size_t total = 0;
  while (total < size) {
    const ssize_t got = ::read(stdout_.get(), at + total, size - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return total;
}

std::string ChildProcess::ReadRest() {
  std::string text;
  char buffer[4096];
  while (true) {
    const size_t got = ReadFully(buffer, sizeof buffer);
    text.append(buffer, got);
    if (got < sizeof buffer) break;
  }
  return text;
}

void ChildProcess::CloseStdin() { stdin_.Close(); }

int ChildProcess::Wait() {
  if (status_) return *status_;
  CloseStdin();
  // Wait for the end but leave the child unreaped until it is out of the
  // registry, so that its pid cannot meanwhile be given to another process.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  UnregisterChild(pid_);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) {
      status_ = 127;
      return *status_;
    }
  }
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return *status_;
}

void ChildProcess::Kill() {
  if (pid_ <= 0 || status_) return;
  // Its process group, so that whatever it started goes too.
  if (::kill(-pid_, SIGKILL) != 0) ::kill(pid_, SIGKILL);
  CloseStdin();
  stdout_.Close();
  Wait();
}

std::string ChildProcess::LastErrorLine() const {
  if (stderr_.get() < 0) return {};
  std::string text;
  char buffer[4096];
  off_t offset = 0;
  while (true) {
    const ssize_t got = ::pread(stderr_.get(), buffer, sizeof buffer, offset);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    offset += got;
    if (text.size() > (1u << 20)) text.erase(0, text.size() - 65536);  // keep the tail
  }
  size_t end = text.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return {};
  size_t start = text.find_last_of("\r\n", end);
  start = start == std::string::npos ? 0 : start + 1;
  return text.substr(start, end - start + 1);
}

}  // namespace brivane_cli
