// The AIGER bridge package: between a finite Boolean machine and an AIGER
// record. Its start-up does nothing; its shutdown releases the AIGER reader
// an environment keeps under "_aig2smv_".
#pragma once

class VamorEnv;

#define ENV_AIG2SMV "_aig2smv_"

void AigPkg_init(VamorEnv* env);
void AigPkg_quit(VamorEnv* env);
