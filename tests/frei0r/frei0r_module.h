// The built frei0r filter loaded as a host loads it: by path, through its
// frei0r entry points only; and the host programs a test process can stand
// in for.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

extern "C" {
#include <frei0r.h>
}

namespace frei0r_test {

template <class Fn>
Fn Resolve(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) throw std::runtime_error(std::string("the filter does not export ") + name);
  Fn function;
  std::memcpy(&function, &symbol, sizeof function);
  return function;
}

class Frei0rModule {
 public:
  explicit Frei0rModule(const std::string& path) {
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) throw std::runtime_error("cannot load " + path + ": " + dlerror());
    init = Resolve<decltype(init)>(library_, "f0r_init");
    deinit = Resolve<decltype(deinit)>(library_, "f0r_deinit");
    getPluginInfo = Resolve<decltype(getPluginInfo)>(library_, "f0r_get_plugin_info");
    getParamInfo = Resolve<decltype(getParamInfo)>(library_, "f0r_get_param_info");
    construct = Resolve<decltype(construct)>(library_, "f0r_construct");
    destruct = Resolve<decltype(destruct)>(library_, "f0r_destruct");
    setParamValue = Resolve<decltype(setParamValue)>(library_, "f0r_set_param_value");
    getParamValue = Resolve<decltype(getParamValue)>(library_, "f0r_get_param_value");
    update = Resolve<decltype(update)>(library_, "f0r_update");
    update2 = Resolve<decltype(update2)>(library_, "f0r_update2");
  }
  ~Frei0rModule() { dlclose(library_); }
  Frei0rModule(const Frei0rModule&) = delete;
  Frei0rModule& operator=(const Frei0rModule&) = delete;

  int (*init)();
  void (*deinit)();
  void (*getPluginInfo)(f0r_plugin_info_t*);
  void (*getParamInfo)(f0r_param_info_t*, int);
  f0r_instance_t (*construct)(unsigned, unsigned);
  void (*destruct)(f0r_instance_t);
  void (*setParamValue)(f0r_instance_t, f0r_param_t, int);
  void (*getParamValue)(f0r_instance_t, f0r_param_t, int);
  void (*update)(f0r_instance_t, double, const uint32_t*, uint32_t*);
  void (*update2)(f0r_instance_t, double, const uint32_t*, const uint32_t*, const uint32_t*, uint32_t*);

  void SetDouble(f0r_instance_t instance, int index, double value) { setParamValue(instance, &value, index); }
  void SetString(f0r_instance_t instance, int index, const char* text) {
    char* value = const_cast<char*>(text);
    setParamValue(instance, &value, index);
  }

 private:
  void* library_ = nullptr;
};

// While it lives, the test process has the library at `path` in its global
// scope, as melt has libmlt or ffmpeg libavfilter, so the filter takes the
// process for that host (instances made meanwhile keep what they saw).
class HostStandIn {
 public:
  explicit HostStandIn(const char* path) : library_(dlopen(path, RTLD_NOW | RTLD_GLOBAL)) {
    if (library_ == nullptr) throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror());
  }
  ~HostStandIn() { dlclose(library_); }
  HostStandIn(const HostStandIn&) = delete;
  HostStandIn& operator=(const HostStandIn&) = delete;
  void* library() const { return library_; }

 private:
  void* library_;
};

}  // namespace frei0r_test
