// The Z3 driver of the outside-solver wrapper: a query is written as an
// SMT-LIB2 script in quantifier-free non-linear real arithmetic, Z3 runs
// on it as a child process, and the answer is read with an s-expression
// reader: the verdict is the first line of the output, exactly, and a
// satisfiable answer comes with the values of the query's variables, kept
// so that a counterexample trace can be built from them.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/node/NodeList.h"
#include "core/node/node.h"
#include "core/trace/Trace.h"
#include "core/utils/object.h"

class DrevEnc;

class KorlixZ3Driver : public EnvObject {
 public:
  KorlixZ3Driver(VamorEnv* env, DrevEnc* enc);

  DrevEnc* enc;             /* not owned */
  std::string path;         /* "Z3_PATH": the program and fixed arguments */
  std::string file_prefix;  /* "Z3_FILE_NAME_PATH": start of the query files' names */
  /* (variable, time) to its value in the latest models. */
  std::map<std::pair<node_ptr, int>, node_ptr> values;
  int max_time = -1;
  /* The script of the last solve, kept for diagnostics and tests. */
  std::string last_script;
};

/* Reads both options (a missing one is a user error). */
KorlixZ3Driver* KorlixZ3Driver_create(DrevEnc* enc);
/* 0 unsatisfiable, 1 satisfiable (values updated), -1 unknown. Output
   that is no verdict, or an error of Z3, is reported through the error
   manager. */
int KorlixZ3Driver_solve(KorlixZ3Driver* self, node_ptr query);
/* A trace over `symbols` with steps 0..max_time from the kept values. */
Trace_ptr kor_lix_z3_driver_build_trace(KorlixZ3Driver* self, NodeList_ptr symbols, TraceType type,
                                        const char* description);
void KorlixZ3Driver_destroy(KorlixZ3Driver* self);

/* Parsing of Z3's answer, exposed for tests: the verdict of the whole
   output (0, 1, -1; -2 when the first line is none of them), and the
   (name, value) pairs of the value reply that follows it. Names come
   without the bars of quoted symbols; values are s-expressions in text. */
int kor_lix_z3_driver_parse_verdict(const std::string& output);
bool kor_lix_z3_driver_parse_values(const std::string& output, std::vector<std::pair<std::string, std::string>>* pairs,
                                    std::string* error);
/* The framework value of a Z3 numeral text ("2.0", "(- 2.0)", "(/ 3.0 2.0)",
   "(- (/ 1.0 3.0))", "true"); null for an algebraic number (root-obj) or
   any other form. */
node_ptr kor_lix_z3_driver_value_node(VamorEnv* env, const std::string& value);
