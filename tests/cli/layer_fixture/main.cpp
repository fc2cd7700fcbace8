// The entry point stands above every floor: not read.
#include "anything/at_all.h"
