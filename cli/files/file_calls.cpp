#include "files/file_calls.h"

#include <atomic>
#include <cstring>

namespace brivane_cli {
namespace {

std::atomic<FileCalls*> gCurrent{nullptr};

}  // namespace

FileCalls& CurrentFileCalls() {
  FileCalls* calls = gCurrent.load();
  return calls != nullptr ? *calls : SystemFileCalls();
}

ScopedFileCalls::ScopedFileCalls(FileCalls& calls) : previous_(gCurrent.exchange(&calls)) {}

ScopedFileCalls::~ScopedFileCalls() { gCurrent.store(previous_); }

std::string ErrorText(int error) {
  const char* text = std::strerror(error);
  return text != nullptr ? text : "error " + std::to_string(error);
}

}  // namespace brivane_cli
