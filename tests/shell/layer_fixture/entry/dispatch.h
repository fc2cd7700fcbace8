// The top floor may include every floor below it.
#pragma once
#include "abi/records.h"
#include "params/nothing.h"
