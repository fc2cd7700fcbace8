// Stands for libmlt in a test process: a process with mlt_factory_init in
// its global scope is an MLT host to the filter.
extern "C" __attribute__((visibility("default"))) void* mlt_factory_init(const char* /*directory*/) {
  return nullptr;
}
