// Stands for libavfilter in a test process: a process with avfilter_version
// in its global scope is ffmpeg to the filter, of the version set here
// (ffmpeg 5.1's until then).
namespace {
unsigned gVersion = (8u << 16) | (44u << 8) | 100u;
}  // namespace

extern "C" __attribute__((visibility("default"))) unsigned avfilter_version(void) { return gVersion; }

extern "C" __attribute__((visibility("default"))) void fake_avfilter_set_version(unsigned version) {
  gVersion = version;
}
