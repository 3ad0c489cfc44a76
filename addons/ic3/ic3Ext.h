// A stand-alone IC3 program on AIGER files: the program named by the
// environment variable "OSTREL" (by default the IC3 library's own tool of
// this build) is run on the AIGER encoding of a property's Boolean machine,
// its exit status gives the verdict (0 holds, 1 violated) and the
// counterexample is read from the file it writes. Files are private
// temporary files, never names in the current directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "addons/ic3/ic3Aiger.h"

/* The argument vector of a run (program first). */
std::vector<std::string> ic3_ext_command_line(const char* program, const Ic3AigerOptions* opts, const char* aig,
                                              const char* cex);
/* Runs the program; its exit status (0-255), or -1 when it could not run. */
int ic3_ext_run(VamorEnv* env, const char* aig, const char* cex, const Ic3AigerOptions* opts);
/* The counterexample file as a witness (the loop-back step first for
   liveness runs, each step closed by 0, the whole by a second 0). */
std::vector<int32_t> ic3_ext_read_cex(FILE* in, const Ic3AigerOptions* opts);
Trace_ptr ic3_ext_check_prop(VamorEnv* env, Prop_ptr prop, const Ic3AigerOptions* opts, BoolEncClient* client);
int Ic3_ext_check_props(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3AigerOptions* opts,
                        BoolEncClient* client);
/* Each property alone: through the SAT portfolio with `use_portfolio`,
   else through the program. */
int Ic3_ext_check_prop_list_single(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3AigerOptions* opts,
                                   BoolEncClient* client);

/* The SAT portfolio: the program named by "ic3.sat_portfolio_exe" reads the
   binary AIGER on its input, reports progress on its error stream ("u"
   lines: an engine reached a bound; a "." line: an engine found the
   answer) and the verdict and counterexample on its output. */
Trace_ptr ic3_sat_portfolio_check(VamorEnv* env, Prop_ptr prop, const Ic3AigerOptions* opts, BoolEncClient* client);
/* The SMT portfolio: the program named by "ic3.smt_portfolio_exe" reads
   the property's transition system (annotated SMT-LIB v2) on its input; the
   protocol is the SAT portfolio's, the counterexample one term per line. */
int ic3_smt_portfolio_check(VamorEnv* env, Prop_ptr prop, const struct Ic3SmtOptions* opts);
int Ic3_sat_portfolio_check_props(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3AigerOptions* opts,
                                  BoolEncClient* client);
