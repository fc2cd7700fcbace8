// Ground floor: includes nothing of ours.
#pragma once
