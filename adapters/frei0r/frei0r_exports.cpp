// The frei0r entry points. Each keeps every exception inside the filter: a
// host gets a null instance or an unchanged frame, never an unwinding.
// frei0r.h declares C functions but says so to no C++ compiler.
extern "C" {
#include <frei0r.h>
}

#include <atomic>
#include <cstring>
#include <new>

#include "filter_instance.h"
#include "plugin_catalog.h"

namespace {

// Hosts call f0r_init and f0r_deinit once per filter they open (ffmpeg does,
// per instance), and a deinit may come while another instance is alive: they
// are only counted. The catalog stays loaded while the filter is.
std::atomic<int> gInitCount{0};

const brivane_frei0r::PluginCatalog* Catalog() noexcept {
  try {
    return brivane_frei0r::FilterCatalog().get();
  } catch (...) {
    return nullptr;
  }
}

brivane_frei0r::FilterInstance* AsInstance(f0r_instance_t instance) {
  return static_cast<brivane_frei0r::FilterInstance*>(instance);
}

}  // namespace

extern "C" {

int f0r_init(void) {
  gInitCount.fetch_add(1);
  return Catalog() != nullptr ? 1 : 0;
}

void f0r_deinit(void) { gInitCount.fetch_sub(1); }

void f0r_get_plugin_info(f0r_plugin_info_t* info) {
  if (info == nullptr) return;
  const brivane_frei0r::PluginCatalog* catalog = Catalog();
  info->name = "brivane";
  info->author = "the Brivane developers";
  info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
  info->color_model = F0R_COLOR_MODEL_RGBA8888;
  info->frei0r_version = FREI0R_MAJOR_VERSION;
  info->major_version = BRIVANE_VERSION_MAJOR;
  info->minor_version = BRIVANE_VERSION_MINOR;
  info->num_params = catalog != nullptr ? static_cast<int>(catalog->params.size()) : 0;
  info->explanation = "Falling snow with depth and motion blur, drawn by the Brivane plug-in";
}

void f0r_get_param_info(f0r_param_info_t* info, int param_index) {
  if (info == nullptr) return;
  const brivane_frei0r::PluginCatalog* catalog = Catalog();
  if (catalog == nullptr || param_index < 0 || static_cast<size_t>(param_index) >= catalog->params.size()) {
    info->name = "";
    info->type = F0R_PARAM_DOUBLE;
    info->explanation = "";
    return;
  }
  const brivane_frei0r::FilterParam& param = catalog->params[static_cast<size_t>(param_index)];
  info->name = param.name.c_str();
  info->type = param.frei0rType;
  info->explanation = param.explanation.c_str();
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
  try {
    return new brivane_frei0r::FilterInstance(brivane_frei0r::FilterCatalog(), width, height);
  } catch (...) {
    return nullptr;
  }
}

void f0r_destruct(f0r_instance_t instance) { delete AsInstance(instance); }

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
  if (instance == nullptr) return;
  try {
    AsInstance(instance)->SetParam(param_index, param);
  } catch (...) {
  }
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
  if (instance == nullptr) return;
  try {
    AsInstance(instance)->GetParam(param_index, param);
  } catch (...) {
  }
}

void f0r_update(f0r_instance_t instance, double time, const uint32_t* inframe, uint32_t* outframe) {
  if (instance == nullptr) return;
  try {
    AsInstance(instance)->Update(time, inframe, outframe);
  } catch (...) {
  }
}

void f0r_update2(f0r_instance_t instance, double time, const uint32_t* inframe1, const uint32_t* /*inframe2*/,
                 const uint32_t* /*inframe3*/, uint32_t* outframe) {
  f0r_update(instance, time, inframe1, outframe);
}

}  // extern "C"
