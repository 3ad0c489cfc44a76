// The RAHD driver of the outside-solver wrapper: the query is put in
// negation normal form over polynomial (in)equalities (Boolean variables as
// 0/1 values), written with RAHD's connectives to a formula file beside a
// variable file, RAHD runs on both as a child process and its decision is
// read from the output. Both files are temporary.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/node/node.h"
#include "core/node/printers/printers.h"
#include "core/utils/object.h"

class DrevEnc;

class KorlixRAHDDriver : public EnvObject {
 public:
  KorlixRAHDDriver(VamorEnv* env, DrevEnc* enc);
  ~KorlixRAHDDriver() override;

  DrevEnc* enc; /* not owned */
  std::map<node_ptr, node_ptr> memo_pos, memo_neg;
  std::vector<std::pair<node_ptr, node_ptr>> atoms; /* RAHD name, what it stands for */
  std::string path;         /* "RAHD_PATH" */
  std::string formula_file; /* "RAHD_FILE_NAME_PATH": start of the formula files' names */
  std::string var_file;     /* "RAHD_VAR_FILE_NAME_PATH": start of the variable files' names */
  MasterPrinter* printer;   /* owned, with the "RAHD Printer" walker */
  std::string last_formula, last_vars;
};

KorlixRAHDDriver* KorlixRAHDDriver_create(DrevEnc* enc);
int KorlixRAHDDriver_solve(KorlixRAHDDriver* self, node_ptr query);
void KorlixRAHDDriver_destroy(KorlixRAHDDriver* self);
node_ptr kor_lix_rahd_driver_normalize(KorlixRAHDDriver* self, node_ptr expr);
/* 0, 1, -1 as matched in RAHD's output, -2 for no decision. */
int kor_lix_rahd_driver_match_result(const std::string& output);
