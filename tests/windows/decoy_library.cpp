// A DLL built the careless way, so the checks of the real DLL are seen to
// fail: every symbol exported by default, the C++ runtime taken from its own
// DLL, no property resource.
#include <iostream>

extern "C" int MainEntry() {
  std::cout << "decoy\n";
  return 0;
}

extern "C" int SomethingElse() { return 1; }
