// Services shared by the outside-solver drivers.
#include "addons/korlix/solvers_util/korlixSolverUtils.h"

#include <regex.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/cinit/opt.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"

// Gives the solver drivers their common lookups and text helpers. The environment and symbol table
// are reached through the encoder's base, and options, printer and error manager are then fetched
// from that environment by key. Texts obtained as C strings are copied into std::string and
// released at once, so callers own plain values.
VamorEnv* kor_lix_solver_enc_env(DrevEnc* enc) {
  return SymbTable_get_environment(BaseEnc_get_symb_table(DrevEnc_as_base_enc(enc)));
}

SymbTable* kor_lix_solver_symb_table(DrevEnc* enc) { return BaseEnc_get_symb_table(DrevEnc_as_base_enc(enc)); }

int kor_lix_solver_verbosity(VamorEnv* env) {
  return get_verbose_level(static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)));
}

MasterPrinter* kor_lix_solver_wff_printer(VamorEnv* env) {
  return static_cast<MasterPrinter*>(VamorEnv_get_value(env, WFF_PRINTER_KEY));
}

// False means unregistered and leaves *value alone. A registered option without text yields true
// and an empty string, so callers that need content must test for it.
bool kor_lix_solver_option(VamorEnv* env, const char* name, std::string* value) {
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  if (!OptsHandler_is_option_registered(opts, name)) return false;
  char* text = OptsHandler_get_option_value_copy(opts, name);
  *value = text != nullptr ? text : "";
  std::free(text);
  return true;
}

std::string kor_lix_solver_required_option(VamorEnv* env, const char* name) {
  std::string value;
  // An unregistered option and an empty one are treated alike.
  if (!kor_lix_solver_option(env, name, &value) || value.empty())
    ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                          "Option %s not set!\n", name);
  return value;
}

std::string kor_lix_solver_smtlib2_text(DrevEnc* enc, drev_term term) {
  char* text = drev_smtlib2_term_string(DrevEnc_get_solver_env(enc), term);
  std::string all = text != nullptr ? text : "";
  drev_free(text);
  // The script's own ending is ours to write (the value request goes
  // between the check and the exit).
  std::istringstream in(all);
  std::string line, body;
  while (std::getline(in, line)) {
    // Only a line that equals the command exactly is dropped; the same words within a longer line
    // stay. Each kept line gets its newline back, so the body can be appended to directly.
    if (line == "(check-sat)" || line == "(exit)") continue;
    body += line + "\n";
  }
  return body;
}

bool kor_lix_solver_script_declares(const std::string& script, const std::string& name) {
  for (const char* form : {"(declare-fun ", "(declare-const "}) {
    // The trailing space ends the name: looking for x does not match a declaration of x1. The name
    // must be spelled as in the script, including any bars around it.
    const std::string key = form + name + " ";
    if (script.find(key) != std::string::npos) return true;
  }
  return false;
}

std::string kor_lix_solver_sanitized_name(VamorEnv* env, node_ptr expr, const char* bad) {
  char* text = MasterPrinter_sprint_node(kor_lix_solver_wff_printer(env), expr);
  std::string name = text != nullptr ? text : "";
  std::free(text);
  // With bad set to ".[]", the text m.a[1] becomes m_a_1_.
  for (char& c : name)
    if (std::strchr(bad, c) != nullptr) c = '_';
  return name;
}

void kor_lix_solver_copy_options(VamorEnv* from, VamorEnv* to) {
  static const char* const NAMES[] = {
      "Z3_PATH",         "Z3_FILE_NAME_PATH", "HY_SAT_PATH",    "HY_SAT_FILE_NAME_PATH", "HY_SAT_FLOAT_LB",
      "HY_SAT_FLOAT_UB", "HY_SAT_INT_LB",     "HY_SAT_INT_UB",  "HY_SAT_HEU",            "HY_SAT_MSW",
      "HY_SAT_PRABS",    "HY_SAT_PRREL",      "HY_SAT_RESTART", "HY_SAT_IDV",            "HY_SAT_CH_SAT_OFTEN",
      "HY_SAT_PSPL",     "HY_SAT_PURIFICATION", "HY_SAT_PDPOS", "RAHD_PATH",             "RAHD_FILE_NAME_PATH",
      "RAHD_VAR_FILE_NAME_PATH", "KOR_LIX_DUMP_PREFIX"};
  // Copying an environment onto itself would change nothing.
  if (from == to) return;
  OptsHandler* dst = static_cast<OptsHandler*>(VamorEnv_get_value(to, ENV_OPTS_HANDLER));
  for (const char* name : NAMES) {
    std::string value;
    // An option not registered in the source leaves the destination's own value in place, while a
    // registered but empty one overwrites it.
    if (!kor_lix_solver_option(from, name, &value)) continue;
    // Setting applies to names the destination already knows; others must be registered first,
    // which also stores the value.
    if (OptsHandler_is_option_registered(dst, name)) OptsHandler_set_option_value(dst, name, value.c_str());
    else OptsHandler_register_user_option(dst, name, value.c_str());
  }
}

bool kor_lix_solver_occurs(const char* pattern, const std::string& text) {
  regex_t re;
  // Without REG_NEWLINE, ^ and $ match only at the ends of the whole text, not at each line. A
  // failed compilation returns before regfree, which is meant for a compiled pattern.
  if (regcomp(&re, pattern, REG_EXTENDED | REG_NOSUB) != 0) return false;
  const bool hit = regexec(&re, text.c_str(), 0, nullptr, 0) == 0;
  regfree(&re);
  return hit;
}
