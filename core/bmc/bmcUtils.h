// Services shared by the BMC and SBMC algorithms: loopback values and their
// texts, the successor of a step on a bounded path, inlining of generated
// problems, and adding a BE to a SAT solver group.
#ifndef CORE_BMC_BMC_UTILS_H
#define CORE_BMC_BMC_UTILS_H

#include <string>

#include "core/be/be.h"
#include "core/sat/SatSolver.h"

class BeEnc;

/* Loopback values: the two special ones, a non-negative absolute step, or a
   negative step relative to the bound. Conversions answer 5 on success and
   0 on failure. */
enum { BMC_UTILS_OK = 5, BMC_UTILS_FAIL = 0 };
int Bmc_Utils_GetNoLoopback();
int Bmc_Utils_GetAllLoopbacks();
const char* Bmc_Utils_GetAllLoopbacksString();
bool Bmc_Utils_IsNoLoopback(int l);
bool Bmc_Utils_IsAllLoopbacks(int l);
bool Bmc_Utils_IsSingleLoopback(int l);
bool Bmc_Utils_IsNoLoopbackString(const char* text);
bool Bmc_Utils_IsAllLoopbacksString(const char* text);
int Bmc_Utils_RelLoop2AbsLoop(int l, int k);
int Bmc_Utils_Check_k_l(int k, int l);
int Bmc_Utils_GetSuccTime(int time, int k, int l);
int Bmc_Utils_ConvertLoopFromString(const char* text, int* result);
void Bmc_Utils_ConvertLoopFromInteger(int l, char* buffer, int size);
/* The text of a loopback value: "*", "X" or the number. */
std::string Bmc_Utils_loop_text(int l);

be_ptr Bmc_Utils_apply_inlining(Be_Manager* m, be_ptr f);
be_ptr Bmc_Utils_apply_problem_inlining(Be_Manager* m, be_ptr f);
void Bmc_Utils_add_be_into_group(SatSolver_ptr solver, SatGroup group, be_ptr f, BeEnc* enc);
void Bmc_Utils_add_be_into_permanent_group(SatSolver_ptr solver, be_ptr f, BeEnc* enc);
/* Adds the BE to the group and asserts it with the polarity (+1 true, -1
   false) in `assert_group`; the CNF is made with `cnf_polarity`. */
void Bmc_Utils_add_be_with_polarity(SatSolver_ptr solver, be_ptr f, BeEnc* enc, int cnf_polarity,
                                    SatGroup add_group, int polarity, SatGroup assert_group);

#endif
