#include "commands/progress.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#define BRIVANE_ISATTY _isatty
#define BRIVANE_FILENO _fileno
#define BRIVANE_DUP _dup
#define BRIVANE_FDOPEN _fdopen
#define BRIVANE_CLOSE _close
#else
#include <unistd.h>
#define BRIVANE_ISATTY isatty
#define BRIVANE_FILENO fileno
#define BRIVANE_DUP dup
#define BRIVANE_FDOPEN fdopen
#define BRIVANE_CLOSE close
#endif

namespace brivane_cli {
namespace {

std::string Clock(double seconds) {
  // An estimate from the first moments of a long run can be huge.
  if (!(seconds < 1e9)) return "--:--";
  const long long total = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (total >= 3600) std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  else std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  return text;
}

}  // namespace

bool StderrIsTerminal() { return BRIVANE_ISATTY(BRIVANE_FILENO(stderr)) != 0; }

ProgressBar::ProgressBar(int64_t totalFrames, bool enabled)
    : total_(totalFrames), enabled_(enabled), start_(std::chrono::steady_clock::now()), lastDraw_(start_) {
  if (!enabled_) return;
  std::fflush(stderr);
  const int copy = BRIVANE_DUP(BRIVANE_FILENO(stderr));
  if (copy >= 0) out_ = BRIVANE_FDOPEN(copy, "w");
  if (out_ == nullptr) {
    if (copy >= 0) BRIVANE_CLOSE(copy);
    enabled_ = false;  // no bar rather than one that goes nowhere
  }
}

ProgressBar::~ProgressBar() {
  EndLine();
  if (out_ != nullptr) std::fclose(out_);
}

void ProgressBar::EndLine() {
  if (drawn_) {
    std::fputc('\n', out_);
    std::fflush(out_);
  }
  drawn_ = false;
}

void ProgressBar::Update(int64_t framesDone, double withinFrame) {
  Draw(static_cast<double>(framesDone) + withinFrame, false);
}

void ProgressBar::Finish() {
  Draw(static_cast<double>(total_), true);
  EndLine();
}

void ProgressBar::Stop() { EndLine(); }

void ProgressBar::Draw(double done, bool force) {
  if (!enabled_ || total_ <= 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  const double total = static_cast<double>(total_);
  const double fraction = done / total > 1.0 ? 1.0 : done / total;
  constexpr int kWidth = 30;
  const int filled = static_cast<int>(fraction * kWidth);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kWidth - filled), '.');
  const double fps = elapsed > 0 ? done / elapsed : 0.0;
  const std::string left = fps > 0 ? Clock((total - done) / fps) + " left" : "--:-- left";
  std::fprintf(out_, "\r[%s] %lld/%lld frames  %.2f fps  %s ", bar.c_str(), static_cast<long long>(done),
               static_cast<long long>(total_), fps, left.c_str());
  std::fflush(out_);
  drawn_ = true;
}

}  // namespace brivane_cli
