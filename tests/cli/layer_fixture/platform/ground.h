// Ground floor: of what lies outside, only what the list names.
#pragma once
#include "hostsim/host.h"
