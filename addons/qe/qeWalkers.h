// The type checker, printer and normaliser of the quantifier-elimination
// node kinds, and their registration in an environment's masters.
#pragma once

class NodeWalker;
class VamorEnv;
class DdManager;

NodeWalker* CheckerAprob_create(VamorEnv* env, const char* name);
/* A printer of the BDD leaves of `dd` (the environment's DD manager when
   null). */
NodeWalker* PrinterAprob_create(VamorEnv* env, DdManager* dd, const char* name);
NodeWalker* NormalizerAprob_create(VamorEnv* env, const char* name);

/* Creates the three walkers and registers them with the type checker, the
   expression printer and the master normaliser; the reverse at quit. */
void Qe_register_walkers(VamorEnv* env);
void Qe_unregister_walkers(VamorEnv* env);
