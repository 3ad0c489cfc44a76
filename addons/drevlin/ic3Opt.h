// The options of the IC3 portfolio programs ("ic3.sat_portfolio_exe",
// "ic3.smt_portfolio_exe": texts, empty by default).
#pragma once

class VamorEnv;

void Ic3Opt_init(VamorEnv* env);
void Ic3Opt_quit(VamorEnv* env);
