/* Traces: the one representation of an execution of the model.

   A trace is a sequence of steps over a fixed set of symbols, its language.
   Every symbol of the language lives in one section (frozen variables, state
   variables, input variables and seven kinds of defines); a step holds one
   value array per section.  Frozen values are stored once for the whole
   trace.  The defines that depend on inputs or next values (sections 5 to
   10) describe the transition that enters a step: they are stored in the
   define block of the previous step and reached through the step's link to
   it, so the first step has none.

   A thawed trace derives its loops from state equality with the last step;
   a frozen trace uses the explicit loopback marks. */
#ifndef CORE_TRACE_TRACE_H
#define CORE_TRACE_TRACE_H

#include <string>
#include <unordered_map>
#include <vector>

#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodeList.h"
#include "core/node/node.h"
#include "core/utils/object.h"

/* Kinds of traces. */
typedef int TraceType;
enum {
  TRACE_TYPE_UNSPECIFIED = -1,
  TRACE_TYPE_CNTEXAMPLE = 0,
  TRACE_TYPE_SIMULATION = 1,
  TRACE_TYPE_EXECUTION = 2,
};

/* Sections of the language. */
typedef unsigned int TraceSection;
enum : unsigned int {
  TRACE_SECTION_INVALID = 0,
  TRACE_SECTION_FROZEN_VAR = 1,
  TRACE_SECTION_STATE_VAR = 2,
  TRACE_SECTION_INPUT_VAR = 3,
  TRACE_SECTION_STATE_DEFINE = 4,
  TRACE_SECTION_INPUT_DEFINE = 5,
  TRACE_SECTION_STATE_INPUT_DEFINE = 6,
  TRACE_SECTION_NEXT_DEFINE = 7,
  TRACE_SECTION_STATE_NEXT_DEFINE = 8,
  TRACE_SECTION_INPUT_NEXT_DEFINE = 9,
  TRACE_SECTION_STATE_INPUT_NEXT_DEFINE = 10,
  TRACE_SECTION_END = 11,
};

/* Iterator masks: bit n selects section n. */
typedef unsigned int TraceIteratorType;
enum : unsigned int {
  TRACE_ITER_NONE = 0x000,
  TRACE_ITER_F_VARS = 0x002,
  TRACE_ITER_S_VARS = 0x004,
  TRACE_ITER_I_VARS = 0x008,
  TRACE_ITER_S_DEFINES = 0x010,
  TRACE_ITER_I_DEFINES = 0x020,
  TRACE_ITER_SI_DEFINES = 0x040,
  TRACE_ITER_N_DEFINES = 0x080,
  TRACE_ITER_SN_DEFINES = 0x100,
  TRACE_ITER_IN_DEFINES = 0x200,
  TRACE_ITER_SIN_DEFINES = 0x400,

  TRACE_ITER_SF_VARS = 0x006,
  TRACE_ITER_ALL_VARS = 0x00E,
  TRACE_ITER_SF_SYMBOLS = 0x016,
  TRACE_ITER_I_SYMBOLS = 0x028,
  TRACE_ITER_COMBINATORIAL = 0x7C0,
  TRACE_ITER_TRANSITIONAL = 0x7E0,
  TRACE_ITER_ALL = 0x7FE,
};

struct TraceStep;
typedef TraceStep* TraceIter;
#define TRACE_END_ITER static_cast<TraceIter>(nullptr)

class Trace;
typedef Trace* Trace_ptr;

/* Iterator over the symbols of the language (independent of any step). */
struct TraceSymbolsIter {
  Trace_ptr trace;
  TraceIteratorType mask;
  TraceSection section;
  unsigned int index;
};

/* Iterator over the assigned symbols of one step. */
struct TraceStepIter {
  Trace_ptr trace;
  TraceIter step;
  TraceIteratorType mask;
  TraceSection section;
  unsigned int index;
};

class Trace : public EnvObject {
 public:
  explicit Trace(VamorEnv* env);
  ~Trace() override;

  TraceType type = TRACE_TYPE_UNSPECIFIED;
  char* desc = nullptr;
  int id = -1;
  unsigned int length = 0;
  bool frozen = false;
  bool isVolatile = true;
  bool allowBits = false;
  SymbTable_ptr st = nullptr;

  NodeList_ptr symbols = nullptr;       // the language, admission order
  NodeList_ptr sVars = nullptr;         // state variables in table order
  NodeList_ptr sfVars = nullptr;        // state and frozen variables
  NodeList_ptr iVars = nullptr;         // input variables

  TraceStep* first = nullptr;
  TraceStep* last = nullptr;
  node_ptr* frozenValues = nullptr;     // section 1, shared by every step

  unsigned int counts[TRACE_SECTION_END] = {};
  node_ptr* sectionSymbols[TRACE_SECTION_END] = {};  // each ends with the end marker
  std::unordered_map<node_ptr, TraceSection> symbolSection;
  std::unordered_map<node_ptr, unsigned int> symbolIndex;
  std::unordered_map<node_ptr, std::string> symbolLayer;
  node_ptr endMarker = nullptr;         // FAILURE "EOS"
};

/* Creation and life. */
Trace_ptr Trace_create(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                       bool is_volatile);
Trace_ptr Trace_create_allow_bits(SymbTable_ptr st, const char* desc, TraceType type,
                                  NodeList_ptr symbols, bool is_volatile);
void Trace_destroy(Trace_ptr self);

void Trace_freeze(Trace_ptr self);
void Trace_thaw(Trace_ptr self);
bool Trace_is_frozen(const Trace* self);
bool Trace_is_thawed(const Trace* self);
bool Trace_is_volatile(const Trace* self);

void Trace_register(Trace_ptr self, int id);
void Trace_unregister(Trace_ptr self);
bool Trace_is_registered(const Trace* self);
int Trace_get_id(const Trace* self);

TraceType Trace_get_type(const Trace* self);
void Trace_set_type(Trace_ptr self, TraceType type);
const char* Trace_get_desc(const Trace* self);
void Trace_set_desc(Trace_ptr self, const char* desc);
unsigned int Trace_get_length(const Trace* self);
bool Trace_is_empty(Trace_ptr self);
SymbTable_ptr Trace_get_symb_table(const Trace* self);

/* Language. */
NodeList_ptr Trace_get_symbols(const Trace* self);
NodeList_ptr Trace_get_s_vars(const Trace* self);
NodeList_ptr Trace_get_sf_vars(const Trace* self);
NodeList_ptr Trace_get_i_vars(const Trace* self);
bool Trace_symbol_in_language(const Trace* self, node_ptr symbol);
bool Trace_covers_language(const Trace* self, NodeList_ptr symbols);
const char* Trace_get_symbol_layer_name(const Trace* self, node_ptr symbol);

/* Steps. */
TraceIter Trace_first_iter(const Trace* self);
TraceIter Trace_last_iter(const Trace* self);
TraceIter Trace_ith_iter(const Trace* self, unsigned int i);
TraceIter Trace_iter_get_next(TraceIter iter);
TraceIter Trace_iter_get_prev(TraceIter iter);
inline bool TraceIter_is_end(TraceIter iter) { return iter == nullptr; }
int Trace_get_step_index(const Trace* self, TraceIter step);
TraceIter Trace_append_step(Trace_ptr self);

/* Values. */
node_ptr Trace_step_get_value(Trace_ptr self, TraceIter step, node_ptr symbol);
bool Trace_step_is_assigned(Trace_ptr self, TraceIter step, node_ptr symbol);
bool Trace_step_put_value(Trace_ptr self, TraceIter step, node_ptr symbol, node_ptr value);

/* Loops. */
bool Trace_step_is_loopback(Trace_ptr self, TraceIter step);
void Trace_step_force_loopback(Trace_ptr self, TraceIter step);

/* Iteration. */
TraceSymbolsIter Trace_symbols_iter(Trace_ptr self, TraceIteratorType mask);
bool Trace_symbols_iter_fetch(TraceSymbolsIter* iter, node_ptr* symbol);
TraceStepIter Trace_step_iter(Trace_ptr self, TraceIter step, TraceIteratorType mask);
bool Trace_step_iter_fetch(TraceStepIter* iter, node_ptr* symbol, node_ptr* value);

#define TRACE_SYMBOLS_FOREACH(trace, mask, iter, symb) \
  for (TraceSymbolsIter iter = Trace_symbols_iter((trace), (mask)); \
       Trace_symbols_iter_fetch(&iter, &(symb));)
#define TRACE_STEP_FOREACH(trace, step, mask, iter, symb, val) \
  for (TraceStepIter iter = Trace_step_iter((trace), (step), (mask)); \
       Trace_step_iter_fetch(&iter, &(symb), &(val));)

/* Names and conversions. */
SymbolCategory trace_symbol_get_category(const Trace* self, node_ptr symbol);
const char* TraceType_to_string(VamorEnv* env, TraceType type);
const char* trace_symb_category_to_string(SymbolCategory category);
TraceSection trace_category_to_section(SymbolCategory category);
SymbolCategory trace_section_to_category(TraceSection section);
node_ptr trace_get_symbol_at(const Trace* self, TraceSection section, unsigned int index);
TraceSection trace_symbol_get_section(const Trace* self, node_ptr symbol);

/* Whole traces. */
Trace_ptr Trace_copy(Trace_ptr self, TraceIter until_here, bool is_volatile);
Trace_ptr Trace_concat(Trace_ptr self, Trace_ptr* other);
bool Trace_equals(Trace_ptr self, Trace_ptr other);
bool Trace_is_complete(Trace_ptr self, NodeList_ptr vars, bool report);

#endif
