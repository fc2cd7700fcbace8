// A floor that reaches outside the plug-in: refused.
#include "hostsim/host.h"
#include "raster/reaches_up.h"
