// Aig2Smv: reads an AIGER file as the environment's model. Inputs and
// latches become Boolean variables of the layer "model"; AND gates and the
// bad, justice, fairness and output signals become DEFINEs; the latches'
// behaviour becomes init()/next() assignments (or INIT/TRANS constraints);
// the bad and justice signals become the model's properties.
//
// The reader stays in the environment (under "_aig2smv_") so that the
// model-to-AIGER converter can copy the file's structure back. Its optional
// monitor recognition undoes the monitor encoding that converter adds (the
// reset and model-valid latches and the next-state inputs), so that a file
// the converter wrote reads back as the machine it came from.
#pragma once

#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/node/node.h"
#include "core/utils/object.h"

struct aiger_record;
class FlatHierarchy;
class SymbLayer;
class SymbTable;

class Aig2Smv : public EnvObject {
 public:
  Aig2Smv(SymbTable* st, aiger_record* record);
  ~Aig2Smv() override;
  Aig2Smv(const Aig2Smv&) = delete;
  Aig2Smv& operator=(const Aig2Smv&) = delete;

  aiger_record* record = nullptr;  // owned
  std::vector<node_ptr> lit_symbols;  // AIGER variable -> identifier
  // DEFINEs made for gates and signals, in the order they were made
  std::vector<std::pair<node_ptr, node_ptr>> defines;
  std::unordered_map<node_ptr, node_ptr> define_body;
  std::unordered_map<node_ptr, node_ptr> expansion_memo;
  SymbTable* st = nullptr;
  SymbLayer* layer = nullptr;
  node_ptr init = nullptr;
  node_ptr trans = nullptr;
  node_ptr invar = nullptr;
  // (init(l) or next(l), value) in latch order
  std::vector<std::pair<node_ptr, node_ptr>> assignments;
  std::vector<node_ptr> latch_vars;
  std::vector<node_ptr> input_vars;
  std::vector<node_ptr> outputs;
  bool outputs_as_justice = false;
  std::vector<node_ptr> bads;
  std::vector<std::vector<node_ptr>> justice;
  std::vector<node_ptr> fairness;
  bool has_latches = false;
  bool processed = false;
  bool monitors_recognised = false;
  bool use_assignments = true;
  bool recognise_monitors = false;
};

/* Reads the file as the environment's model: 0, or 1 when it cannot be
   read (the reader's text on the error stream). */
int Aig2Smv_read_model(VamorEnv* env, FILE* in, const char* filename, bool use_constraints, bool recognise_monitors);
Aig2Smv* Aig2Smv_create(SymbTable* st, aiger_record* record);
void Aig2Smv_destroy(Aig2Smv* self);
void Aig2Smv_set_recognize_monitors(Aig2Smv* self, bool flag);
void Aig2Smv_set_keep_outputs(Aig2Smv* self, bool flag);
void aig2smv_process(Aig2Smv* self);
FlatHierarchy* Aig2Smv_build_flat_hierarchy(Aig2Smv* self);
node_ptr Aig2Smv_lit_to_symbol_expr(Aig2Smv* self, unsigned lit);
node_ptr Aig2Smv_expand_lit(Aig2Smv* self, node_ptr expr);
aiger_record* Aig2Smv_get_aiger(Aig2Smv* self);
bool Aig2Smv_has_latches(Aig2Smv* self);
size_t Aig2Smv_get_num_outputs(Aig2Smv* self);
const std::vector<node_ptr>& Aig2Smv_get_outputs(Aig2Smv* self);
node_ptr Aig2Smv_get_trans(Aig2Smv* self);
node_ptr Aig2Smv_get_init(Aig2Smv* self);
SymbTable* Aig2Smv_get_symb_table(Aig2Smv* self);
