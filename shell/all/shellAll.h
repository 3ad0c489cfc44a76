/* Every framework command group of an environment at once: child
   environments of the add-ons get them as their initialisation hook and
   lose the model-dependent ones through the shutdown hook. */
#ifndef SHELL_ALL_SHELL_ALL_H
#define SHELL_ALL_SHELL_ALL_H

class VamorEnv;

void Shell_register_all_commands(VamorEnv* env);
void Shell_remove_all_commands(VamorEnv* env);

#endif
