#include "images/oiio_support.h"

#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/cli_error.h"

namespace brivane_cli {

void KeepTiffStripsOnTheCallingThread() { OIIO::attribute("tiff:multithread", 0); }

std::string FirstLine(std::string text) {
  const size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  return text.empty() ? "unknown error" : text;
}

std::string PendingError() { return FirstLine(OIIO::geterror()); }

MutedStderr::MutedStderr() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (users_++ > 0) return;
  std::fflush(stderr);
  saved_ = ::dup(2);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
  if (null >= 0) ::close(null);
}

MutedStderr::~MutedStderr() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (--users_ > 0 || saved_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, 2);
  ::close(saved_);
  saved_ = -1;
}

PrivateFolder::PrivateFolder(const std::string& forPath) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/brivane-encode-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr)
    throw CliError("cannot write image '" + forPath + "': no private temporary folder: " + std::strerror(errno));
  path_ = pattern;
}

PrivateFolder::~PrivateFolder() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

}  // namespace brivane_cli
