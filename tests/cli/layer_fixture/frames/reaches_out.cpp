// Something outside that the list does not name: refused.
#include "win32_text.h"
#include "platform/ground.h"
