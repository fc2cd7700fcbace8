// The built plug-in, loaded once per test program as a host loads it.
#pragma once

#include <gtest/gtest.h>

#include "hostsim/host.h"

inline hostsim::PluginLibrary& Plugin() {
  static hostsim::PluginLibrary library(BRIVANE_PLUGIN_PATH);
  return library;
}
