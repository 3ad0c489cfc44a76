// Start-up of korlix: its identity, banner, batch routine and the packages
// it starts.
#pragma once

#include <cstdio>

class VamorEnv;

int korlix_main(int argc, char** argv);
void korlix_print_banner(FILE* stream);
void korlix_batch_main(VamorEnv* env);
int korlix_signal_guard(VamorEnv* env);
void korlix_shell_cmds_init(VamorEnv* env);
int korlix_shell_cmds_quit(VamorEnv* env);
