/* The hierarchy package: writing the module-instance hierarchy back as SMV
   modules, and its shell commands. */
#ifndef CORE_HRC_HRC_H
#define CORE_HRC_HRC_H

#include <cstdio>

class VamorEnv;
class HrcNode;

/* Writes `root` and, once each, the module of every instance below it.
   With `append_suffix`, "_hrc" is appended to every module name but the
   root's and to the module type of every instance.  Returns 0. */
int Hrc_write_model_smv(HrcNode* root, FILE* out, bool append_suffix);

/* Registers / removes "hrc_write_model". */
void Hrc_add_commands(VamorEnv* env);
void Hrc_remove_commands(VamorEnv* env);

#endif
