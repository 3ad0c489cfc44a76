// Small services shared by the outside-solver drivers: their options, the
// encoder's environment and symbol table, the encoder's SMT-LIB2 text of a
// term, and the names the drivers give to variables.
#pragma once

#include <string>

#include "addons/drevlin/enc/DrevEnc.h"

class VamorEnv;
class SymbTable;
class MasterPrinter;

VamorEnv* kor_lix_solver_enc_env(DrevEnc* enc);
SymbTable* kor_lix_solver_symb_table(DrevEnc* enc);
int kor_lix_solver_verbosity(VamorEnv* env);
MasterPrinter* kor_lix_solver_wff_printer(VamorEnv* env);
/* The value of a registered option; a missing or empty one is a user
   error naming the option. */
std::string kor_lix_solver_required_option(VamorEnv* env, const char* name);
/* The value of a registered option, or none. */
bool kor_lix_solver_option(VamorEnv* env, const char* name, std::string* value);
/* The declarations and the assertion of the term as an SMT-LIB2 script,
   without (check-sat). */
std::string kor_lix_solver_smtlib2_text(DrevEnc* enc, drev_term term);
/* Whether the script declares the constant `name` (as printed). */
bool kor_lix_solver_script_declares(const std::string& script, const std::string& name);
/* The printed expression with each character of `bad` replaced by "_". */
std::string kor_lix_solver_sanitized_name(VamorEnv* env, node_ptr expr, const char* bad);
/* Copies the outside solvers' options (paths, file names, HySAT's bounds
   and flags, the dump prefix) that are set in `from` into `to`: a check
   runs in a child environment made before the user may have set them. */
void kor_lix_solver_copy_options(VamorEnv* from, VamorEnv* to);
/* Whether the POSIX extended regular expression occurs somewhere in the
   text (a pattern that does not compile occurs nowhere). */
bool kor_lix_solver_occurs(const char* pattern, const std::string& text);
