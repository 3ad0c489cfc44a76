// Program entry of korlix.
#include "addons/korlix/korlixStartup.h"
#include "core/cinit/cinit.h"

int main(int argc, char** argv) { return CInit_run_with_large_stack(korlix_main, argc, argv); }
