// The GStreamer element `brivane`: a video filter drawing the snow over ARGB
// and ARGB64 frames in place, its properties the effect's sliders, Shutter
// Angle and Quality, all of them controllable.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

GType brivane_snow_get_type(void);

G_END_DECLS
