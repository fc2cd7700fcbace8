#include "host_program.h"

#include <dlfcn.h>

#include <cstring>

namespace brivane_frei0r {

namespace {

bool Present(const char* symbol) { return dlsym(RTLD_DEFAULT, symbol) != nullptr; }

}  // namespace

std::string AvfilterVersionText(uint32_t version) {
  return std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xFF) + "." +
         std::to_string(version & 0xFF);
}

std::string HostProgram::Name() const {
  switch (kind) {
    case Kind::kFfmpeg: return "ffmpeg (libavfilter " + AvfilterVersionText(avfilterVersion) + ")";
    case Kind::kMlt: return "MLT";
    case Kind::kGstreamer: return "GStreamer";
    case Kind::kUnknown: break;
  }
  return "this program";
}

HostProgram DetectHostProgram() {
  HostProgram host;
  if (Present("mlt_factory_init")) {
    host.kind = HostProgram::Kind::kMlt;
  } else if (Present("gst_init")) {
    host.kind = HostProgram::Kind::kGstreamer;
  } else if (void* symbol = dlsym(RTLD_DEFAULT, "avfilter_version")) {
    unsigned (*version)(void) = nullptr;
    std::memcpy(&version, &symbol, sizeof version);
    host.kind = HostProgram::Kind::kFfmpeg;
    host.avfilterVersion = version();
  }
  return host;
}

}  // namespace brivane_frei0r
