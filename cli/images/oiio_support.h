// What the image module's OpenImageIO reading and writing share.
#pragma once

#include <mutex>
#include <string>

namespace brivane_cli {

// OpenImageIO may cut the coding of one file into tasks for a pool of its
// own (TIFF's strips, its type conversions), and a thread waiting for its
// own file runs other files' tasks meanwhile. The command codes files on its
// render workers, one per core, at once: each file is coded on the thread
// that asks, so that no worker works on another's buffers (under a
// synchronisation the thread sanitizer cannot see) and no pool crowds the
// cores the workers fill. OpenEXR's own pool, which a lone reader such as
// `assemble` gains from, is left as it is.
//
// The threads a file's reader or writer may use (ImageInput and
// ImageOutput::threads)...
inline constexpr int kCodingThreads = 1;
// ...and TIFF's strips, which its reader splits whatever that says. Called
// once, before the module codes anything.
void KeepTiffStripsOnTheCallingThread();

// OpenImageIO messages may span lines; the command prints one line.
std::string FirstLine(std::string text);
// The pending message of OpenImageIO's global error state, cleared.
std::string PendingError();

// Some decoders under OpenImageIO (libpng's default error handler) print
// their complaints straight to stderr, besides reporting them to us. The
// command tells the user in one line of its own, so stderr is muted while a
// file is decoded or encoded. Standard error is one per process: files
// coded at once on several threads share one muting, the last to finish
// restores it.
class MutedStderr {
 public:
  MutedStderr();
  ~MutedStderr();
  MutedStderr(const MutedStderr&) = delete;
  MutedStderr& operator=(const MutedStderr&) = delete;

 private:
  static inline std::mutex mutex_;
  static inline int users_ = 0;
  static inline int saved_ = -1;
};

// A private folder under the system's temporary folder, removed with the
// object. `forPath` names the output in the message of a failure.
class PrivateFolder {
 public:
  explicit PrivateFolder(const std::string& forPath);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace brivane_cli
