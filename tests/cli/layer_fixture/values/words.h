// A floor may include the floors below it, named from the root.
#pragma once
#include "platform/ground.h"
