// The plug-in GStreamer loads: one element, `brivane`.
#include <gst/gst.h>

#include "snow_filter.h"

#ifndef BRIVANE_VERSION
#error "BRIVANE_VERSION is the project's version"
#endif

namespace {

gboolean PluginInit(GstPlugin* plugin) {
  return gst_element_register(plugin, "brivane", GST_RANK_NONE, brivane_snow_get_type());
}

}  // namespace

// GStreamer finds the plug-in by these two names.
#define PACKAGE "brivane"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, brivane,
                  "Falling snow with depth and motion blur, drawn by the Brivane plug-in", PluginInit, BRIVANE_VERSION,
                  "MIT/X11", "Brivane", "https://brivane.example.org/")
