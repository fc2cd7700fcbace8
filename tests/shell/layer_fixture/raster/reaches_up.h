// A lower floor that reaches up to the entry: refused.
#pragma once
#include "abi/records.h"
#include "entry/dispatch.h"
