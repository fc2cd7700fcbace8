// A header of its own folder named as if it stood anywhere: refused.
#include "reaches_up.h"
#include "frames/reaches_up.h"
