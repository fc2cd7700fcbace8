// Runs an external program the way our tools do: no shell, arguments as a
// list. Used to inspect the built library with binutils.
#pragma once

#include <string>
#include <vector>

struct ProgramResult {
  int exitCode = -1;  // -1 when the program could not be started or was killed
  std::string output;  // what it wrote to stdout
};

ProgramResult RunProgram(const std::vector<std::string>& arguments);
