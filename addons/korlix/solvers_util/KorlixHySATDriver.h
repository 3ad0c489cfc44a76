// The HySAT driver of the outside-solver wrapper: the query is rewritten
// into HySAT's constraint language (every relation a comparison of a
// polynomial with 0, each timed variable a name of its own), written as an
// input file with a declaration part and an expression part, HySAT runs on
// it as a child process and its verdict is read from the output.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/node/node.h"
#include "core/utils/object.h"

class DrevEnc;

struct KorlixHySATOption {
  std::string flag;   /* "--heu" */
  std::string value;  /* the option's value as set */
  bool is_switch;     /* written without a value, when the value is "1" */
};

class KorlixHySATDriver : public EnvObject {
 public:
  KorlixHySATDriver(VamorEnv* env, DrevEnc* enc);

  DrevEnc* enc; /* not owned */
  std::vector<KorlixHySATOption> options;
  std::map<node_ptr, node_ptr> memo;
  /* HySAT names in order of creation, and what each stands for. */
  std::vector<std::pair<node_ptr, node_ptr>> atoms;
  std::string path, file_prefix;
  std::string float_lb, float_ub, int_lb, int_ub;
  /* The text of the last input file, kept for diagnostics and tests. */
  std::string last_input;
};

KorlixHySATDriver* KorlixHySATDriver_create(DrevEnc* enc);
/* 0 unsatisfiable, 1 satisfiable, -1 unknown; with `dump` the input file is
   only written (and kept), and 0 is returned. */
int KorlixHySATDriver_solve(KorlixHySATDriver* self, node_ptr query, bool dump);
void KorlixHySATDriver_destroy(KorlixHySATDriver* self);
const char* KorlixHySATDriver_get_path(const KorlixHySATDriver* self);
node_ptr kor_lix_hy_sat_driver_normalize(KorlixHySATDriver* self, node_ptr expr);
/* The argument words of the options (a switch set to "1", a valued flag
   with a non-empty value). */
std::vector<std::string> kor_lix_hy_sat_driver_option_words(const KorlixHySATDriver* self);
/* The input file's text for a normalised query. */
std::string kor_lix_hy_sat_driver_input_text(KorlixHySATDriver* self, node_ptr normalized);
/* 0, 1, -1 as matched in HySAT's output, -2 for no verdict. */
int kor_lix_hy_sat_driver_match_result(const std::string& output);
