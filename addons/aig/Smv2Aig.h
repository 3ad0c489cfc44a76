// Smv2Aig: encodes a finite Boolean state machine with one property as an
// AIGER record (inputs, latches with reset values, AND gates, and a bad-state
// literal for an invariant or one justice property for an LTL property), and
// keeps the map from AIGER literals back to model symbols so that witnesses
// found on the AIGER side can be read as traces of the model.
//
// The machine is checked through a monitor encoding: every state variable
// that INIT or TRANS constrains becomes a latch whose next value is a fresh
// input "__aig_next_<name>", and a latch "__aig_model_valid__" records
// whether the steps so far form a run (INIT on the first step, TRANS on every
// later one, both evaluated over those inputs). A latch
// "__aig_initialized__" tells the reset step from the others, so the first
// step of every AIGER trace is a reset step and the model's initial state is
// step 1.
//
// When the model itself was read from an AIGER file and the property is a
// Boolean combination of that file's signals, the file's structure is copied
// instead (fast conversion) and traces have no reset step.
#pragma once

#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/node/node.h"
#include "core/prop/Prop.h"
#include "core/utils/object.h"

struct aiger_record;
class BoolEncClient;
class BoolSexpFsm;
class FlatHierarchy;
class SymbLayer;
class SymbTable;

class Smv2Aig : public EnvObject {
 public:
  Smv2Aig(BoolEncClient* enc, const BoolSexpFsm* fsm);
  ~Smv2Aig() override;
  Smv2Aig(const Smv2Aig&) = delete;
  Smv2Aig& operator=(const Smv2Aig&) = delete;

  BoolSexpFsm* fsm = nullptr;     // private copy, owned
  BoolEncClient* enc = nullptr;   // not owned
  SymbTable* st = nullptr;
  FlatHierarchy* hierarchy = nullptr;  // the copy's own hierarchy
  aiger_record* record = nullptr;      // owned
  // expression (or next(expression)) -> literal; also the encoding memo
  std::unordered_map<node_ptr, unsigned> var_to_lit;
  // positive literal -> symbol
  std::unordered_map<unsigned, node_ptr> lit_to_symbol;
  // AIGER variable index once the record is reencoded -> symbol
  std::unordered_map<unsigned, node_ptr> index_to_symbol;
  // latch symbol -> next-value expression, in the order they were made
  std::unordered_map<node_ptr, node_ptr> next_functions;
  std::vector<node_ptr> latch_order;
  // state variable -> its "__aig_next_" input
  std::unordered_map<node_ptr, node_ptr> next_inputs;
  std::unordered_set<node_ptr> inputs;
  node_ptr initialized = nullptr;
  node_ptr model_valid = nullptr;
  SymbLayer* own_layer = nullptr;
  std::vector<node_ptr> properties;
  bool built = false;
  bool input_aiger = false;
  unsigned next_lit = 2;
};
typedef Smv2Aig* Smv2Aig_ptr;

Smv2Aig_ptr Smv2Aig_create(BoolEncClient* enc, const BoolSexpFsm* fsm);
void Smv2Aig_destroy(Smv2Aig_ptr self);
/* One property (invariant or LTL) per converter. */
void Smv2Aig_add_property(Smv2Aig_ptr self, Prop_ptr prop);
int Smv2Aig_build(Smv2Aig_ptr self);
aiger_record* Smv2Aig_get_aiger(Smv2Aig_ptr self);
/* The symbol of the literal's variable: by variable index when `reencoded`,
   else by positive literal. Prints "Error: %u (%d)" and yields null when
   the literal is unknown. */
node_ptr Smv2Aig_lit_to_symbol(Smv2Aig_ptr self, unsigned lit, bool reencoded);
node_ptr Smv2Aig_find_lit_symbol(Smv2Aig_ptr self, unsigned lit, bool reencoded);
unsigned Smv2Aig_var_to_lit(Smv2Aig_ptr self, node_ptr var);
bool Smv2Aig_is_own_var(Smv2Aig_ptr self, node_ptr symbol);
bool Smv2Aig_has_input_aiger(Smv2Aig_ptr self);
void Smv2Aig_write(Smv2Aig_ptr self, FILE* out, bool binary);
/* Writes the record (with `name`) or one file per property of `props`;
   the names of the files written, in order. */
std::vector<std::string> Smv2Aig_write_files(Smv2Aig_ptr self, bool binary, const char* name, const char* dir,
                                             const char* prefix, const std::vector<Prop_ptr>& props);
/* Writes the files of Smv2Aig_write_files with a converter over the
   environment's BDD encoder and Boolean machine. */
std::vector<std::string> AigPkg_write_model(VamorEnv* env, bool binary, const char* name, const char* dir,
                                            const char* prefix, const std::vector<Prop_ptr>& props);
