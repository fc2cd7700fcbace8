#include "brivane_main.h"

int main(int argc, char** argv) { return brivane_cli::RunBrivane(argc, argv); }
