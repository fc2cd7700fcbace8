// The top floor may include every floor below it.
#pragma once
#include "frames/reaches_up.h"
#include "platform/ground.h"
