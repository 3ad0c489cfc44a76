/* The encoder package's shell commands. */
#ifndef SHELL_ENC_ENC_CMD_H
#define SHELL_ENC_ENC_CMD_H

class VamorEnv;

/* Registers "clean_sexp2bdd_cache", "print_formula" and "dump_expr". */
void Enc_add_commands(VamorEnv* env);

#endif
