// What the in-process filter tests share: the plate frames a host passes,
// the frames the stand-in host draws from the same settings through the
// plug-in directly, a capture of what the filter says on stderr, and the
// copy of the filter a test loads anew.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostsim/host.h"

namespace frei0r_test {

// A frame of the plate as frei0r bytes (R, G, B, A), different in every
// frame, with opaque and part-transparent halves.
inline std::vector<uint32_t> Plate(int frame, unsigned width, unsigned height) {
  std::vector<uint32_t> pixels(size_t{width} * height);
  auto* bytes = reinterpret_cast<uint8_t*>(pixels.data());
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      uint8_t* p = bytes + (size_t{y} * width + x) * 4;
      p[0] = static_cast<uint8_t>(x * 7 + static_cast<unsigned>(frame) * 3);
      p[1] = static_cast<uint8_t>(y * 5);
      p[2] = static_cast<uint8_t>(x ^ y);
      p[3] = x < width / 2 ? 255 : static_cast<uint8_t>(y * 9 + static_cast<unsigned>(frame));
    }
  }
  return pixels;
}

inline std::vector<uint8_t> ArgbOf(const uint8_t* rgba, size_t pixels) {
  std::vector<uint8_t> argb(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    argb[i * 4 + 0] = rgba[i * 4 + 3];
    argb[i * 4 + 1] = rgba[i * 4 + 0];
    argb[i * 4 + 2] = rgba[i * 4 + 1];
    argb[i * 4 + 3] = rgba[i * 4 + 2];
  }
  return argb;
}

inline std::vector<uint8_t> ArgbOf(const std::vector<uint32_t>& rgba) {
  return ArgbOf(reinterpret_cast<const uint8_t*>(rgba.data()), rgba.size());
}

// What the filter should draw: the stand-in host renders frames first..last
// in order through one instance, like `brivane render --frames first-last`.
struct Reference {
  std::map<int, double> sliders;  // effect index 1..7 -> value in its own units
  double shutterDegrees = 0.0;
  int32_t quality = 1;
  uint32_t timeScale = 25;
  int32_t frameDuration = 1;
};

inline std::map<int, std::vector<uint8_t>> ReferenceFrames(const Reference& settings, int first, int last,
                                                           unsigned width, unsigned height) {
  hostsim::PluginLibrary library(BRIVANE_PLUGIN_PATH);
  hostsim::Host host(library);
  host.SetLogCalls(false);
  EXPECT_EQ(host.GlobalSetup(), 0);
  EXPECT_EQ(host.ParamSetup(), 0);
  for (const auto& [index, value] : settings.sliders) {
    host.SetSlider(index, hostsim::SliderTrack::Constant(hostsim::RawFromValue(value)));
  }
  EXPECT_EQ(host.SequenceSetup(), 0);
  std::map<int, std::vector<uint8_t>> frames;
  for (int frame = first; frame <= last; ++frame) {
    const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
    hostsim::PixelBuffer layer(w, h, hostsim::Depth::k8);
    hostsim::PixelBuffer out(w, h, hostsim::Depth::k8);
    layer.SetCanonicalBytes(ArgbOf(Plate(frame, width, height)));
    hostsim::FrameTiming timing;
    timing.currentTime = frame * settings.frameDuration;
    timing.timeStep = settings.frameDuration;
    timing.localTimeStep = settings.frameDuration;
    timing.timeScale = settings.timeScale;
    timing.shutterAngle = hostsim::RawFromValue(settings.shutterDegrees / 360.0);
    timing.quality = settings.quality;
    EXPECT_EQ(host.Render(timing, layer, out), 0);
    frames[frame] = out.CanonicalBytes();
  }
  host.SequenceSetdown();
  return frames;
}

// Everything the process writes to stderr while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_ = dup(2);
    file_ = std::tmpfile();
    dup2(fileno(file_), 2);
  }
  ~StderrCapture() { Restore(); }
  std::string Text() {
    Restore();
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

inline int CountLines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// A copy of the built filter with the plug-in library beside it, in a folder
// of its own: loaded anew, with nothing yet said.
class FilterCopy {
 public:
  explicit FilterCopy(const std::string& name)
      : folder_(std::filesystem::temp_directory_path() /
                ("brivane-frei0r-" + name + "-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "brivane");
    std::filesystem::copy_file(BRIVANE_FREI0R_FILTER_PATH, folder_ / "brivane.so");
    std::filesystem::copy_file(BRIVANE_PLUGIN_PATH, folder_ / "brivane" / "libbrivane.so");
  }
  ~FilterCopy() { std::filesystem::remove_all(folder_); }
  FilterCopy(const FilterCopy&) = delete;
  FilterCopy& operator=(const FilterCopy&) = delete;
  std::string path() const { return (folder_ / "brivane.so").string(); }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace frei0r_test
