// A folder that is no floor: refused, whatever it includes.
#pragma once
