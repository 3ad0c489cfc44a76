/* The decision-diagram package's shell commands. */
#ifndef SHELL_DD_DD_CMD_H
#define SHELL_DD_DD_CMD_H

class VamorEnv;

/* Registers "dynamic_var_ordering", "set_bdd_parameters" and
   "print_bdd_stats", and lets the options "dynamic_reorder",
   "enable_reorder" and "reorder_method" switch the environment's dynamic
   reordering. */
void Dd_add_commands(VamorEnv* env);

#endif
