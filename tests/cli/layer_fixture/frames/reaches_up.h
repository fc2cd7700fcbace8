// A floor that reaches up to the commands: refused.
#pragma once
#include "commands/top.h"
#include "values/words.h"
