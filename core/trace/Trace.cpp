// Trace storage: language, sections, steps and value arrays.
#include "core/trace/Trace.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/compile/type_checking/TypeChecker.h"
#include "core/trace/TraceStep.h"
#include "core/trace/traceInt.h"
#include "core/utils/utils.h"

using namespace trace_int;

// Builds a trace's language once, then stores and looks up values by position in it. Creation
// sorts the admitted symbols into sections and gives each an index there; every later read, write
// and iteration goes symbol to section to slot to index, with trace_step_section_slot deciding
// which array holds the section. Steps form a doubly linked list that starts with one step, so a
// trace of length n has n + 1 steps. The section counts must be final before any value array is
// made, because they fix the array sizes. A null entry in a value array means that the symbol is
// unassigned.
#define TRACE_SRC "trace/Trace.cpp"

std::string trace_int::sprint(VamorEnv* env, node_ptr n) {
  // The printed text belongs to the caller and comes from the C heap, so it is copied into the
  // result and released with free. A null text becomes an empty string.
  char* text = MasterPrinter_sprint_node(wff_printer(env), n);
  std::string result = text != nullptr ? text : "";
  std::free(text);
  return result;
}

Trace::Trace(VamorEnv* env) : EnvObject(env) {}

// Also runs on a half-built trace when set_language throws inside trace_create: there are no steps
// yet and some lists may still be null, hence the tests. The symbol table is shared and is not
// released here.
Trace::~Trace() {
  TraceStep* s = first;
  while (s != nullptr) {
    TraceStep* next = s->next;
    trace_step_free(s);
    s = next;
  }
  delete[] frozenValues;
  for (node_ptr* a : sectionSymbols) delete[] a;
  if (symbols) NodeList_destroy(symbols);
  if (sVars) NodeList_destroy(sVars);
  if (sfVars) NodeList_destroy(sfVars);
  if (iVars) NodeList_destroy(iVars);
  std::free(desc);
}

// ------------------------------------------------------------ value arrays

node_ptr* trace_values_new(const Trace* t, TraceSection section) {
  // The size is read from the counts at this moment, so calling this before set_language has
  // finished would give arrays too short for the indices handed out later.
  const unsigned n = t->counts[section];
  node_ptr* a = new node_ptr[n + 1];
  for (unsigned i = 0; i < n; ++i) a[i] = nullptr;
  // The extra entry holds the same end marker as the section's symbol array, so the two arrays
  // stay parallel up to and including the terminator.
  a[n] = t->endMarker;
  return a;
}

// Releases only what the step owns. Frozen values belong to the trace, and define arrays that were
// never made are null, which delete[] accepts.
void trace_step_free(TraceStep* s) {
  delete[] s->state;
  delete[] s->input;
  for (node_ptr* a : s->defines) delete[] a;
  delete s;
}

// Only the state and input arrays are made up front. Define arrays start out missing and are made
// by Trace_step_put_value on the first write to their section.
TraceStep* trace_step_new(Trace_ptr t) {
  TraceStep* s = new TraceStep();
  s->state = trace_values_new(t, TRACE_SECTION_STATE_VAR);
  s->input = trace_values_new(t, TRACE_SECTION_INPUT_VAR);
  return s;
}

/* Where the values of a section live for a step; `create` makes a missing
   define array.  Null when there is none (or no place at all: transitional
   sections at the first step). */
node_ptr** trace_step_section_slot(Trace_ptr t, TraceIter step, TraceSection section) {
  switch (section) {
    case TRACE_SECTION_FROZEN_VAR:
      // The step is ignored here: writing a frozen variable through one step changes its value for
      // the whole trace.
      return &t->frozenValues;
    case TRACE_SECTION_STATE_VAR:
      return &step->state;
    case TRACE_SECTION_INPUT_VAR:
      return &step->input;
    case TRACE_SECTION_STATE_DEFINE:
      return &step->defines[0];
    default:
      if (section >= TRACE_SECTION_INPUT_DEFINE && section <= TRACE_SECTION_STATE_INPUT_NEXT_DEFINE) {
        // A step's own defines[0] holds its state defines, while defines[1] to defines[6] describe
        // the transition leaving it. For example, section 7 (next defines) asked for at step 3
        // resolves to defines[3] of step 2, since 7 - 4 = 3. Freeing or replacing a step's block
        // therefore also affects what its successor reports.
        if (step->prev == nullptr) return nullptr;
        return &step->prev->defines[section - TRACE_SECTION_STATE_DEFINE];
      }
      ErrorMgr_internal_error(errmgr(t->environment()), "%s:%d:%s: invalid section (%d)", TRACE_SRC,
                              __LINE__, __func__, section);
  }
}

// ------------------------------------------------------------ categories

const char* trace_symb_category_to_string(SymbolCategory category) {
  static const char* const names[] = {
      nullptr,          "constant",           "frozen variable",   "state variable",
      "input variable", "state define",       "input define",      "state-input define",
      "next define",    "state-next define",  "input-next define", "state-input-next define"};
  // The range test must come before the lookup: the table has no name for the invalid category and
  // no entry past the last define kind.
  if (category == SYMBOL_INVALID || category > SYMBOL_STATE_INPUT_NEXT_DEFINE)
    UTILS_UNREACHABLE(TRACE_SRC);
  return names[category];
}

// Constants share the state define section, so the mapping loses information: a constant put
// through this function and back through trace_section_to_category comes out as a state define.
TraceSection trace_category_to_section(SymbolCategory category) {
  switch (category) {
    case SYMBOL_CONSTANT:
      return TRACE_SECTION_STATE_DEFINE;
    case SYMBOL_FROZEN_VAR:
      return TRACE_SECTION_FROZEN_VAR;
    case SYMBOL_STATE_VAR:
      return TRACE_SECTION_STATE_VAR;
    case SYMBOL_INPUT_VAR:
      return TRACE_SECTION_INPUT_VAR;
    default:
      // The define kinds are in the same order in both enumerations, with categories one higher
      // than sections because constants have a category but no section of their own. The
      // subtraction is valid only while both orders agree; a new kind must be added to both at the
      // same place.
      if (category >= SYMBOL_STATE_DEFINE && category <= SYMBOL_STATE_INPUT_NEXT_DEFINE)
        return static_cast<TraceSection>(category - 1);
      UTILS_UNREACHABLE(TRACE_SRC);
  }
}

SymbolCategory trace_section_to_category(TraceSection section) {
  switch (section) {
    case TRACE_SECTION_FROZEN_VAR:
      return SYMBOL_FROZEN_VAR;
    case TRACE_SECTION_STATE_VAR:
      return SYMBOL_STATE_VAR;
    case TRACE_SECTION_INPUT_VAR:
      return SYMBOL_INPUT_VAR;
    default:
      // Inverse of the shift in trace_category_to_section, valid only for the define sections.
      if (section >= TRACE_SECTION_STATE_DEFINE && section <= TRACE_SECTION_STATE_INPUT_NEXT_DEFINE)
        return static_cast<SymbolCategory>(section + 1);
      UTILS_UNREACHABLE(TRACE_SRC);
  }
}

const char* TraceType_to_string(VamorEnv* env, TraceType type) {
  switch (type) {
    case TRACE_TYPE_CNTEXAMPLE:
      return "Counterexample";
    case TRACE_TYPE_SIMULATION:
      return "Simulation";
    case TRACE_TYPE_EXECUTION:
      return "Execution";
    case TRACE_TYPE_UNSPECIFIED:
      return "Unspecified";
    default:
      ErrorMgr_internal_error(errmgr(env), "%s:%d:%s: unexpected trace type. (%d)", TRACE_SRC,
                              __LINE__, __func__, type);
  }
}

// ------------------------------------------------------------ creation

namespace {

// Relies on the counts and symbol arrays that set_language fills, so it can run only after it. The
// header table is indexed by section number and has an unused entry for section 0.
void print_allocation_stats(Trace_ptr t) {
  static const char* const headers[] = {nullptr,
                                        "frozen variables [ %d ] : ",
                                        "state variables: [ %d ] : ",
                                        "input variables: [ %d ] : ",
                                        "state defines:  [ %d ] : ",
                                        "input defines: [ %d ] : ",
                                        "state-input defines: [ %d ] : ",
                                        "next defines: [ %d ] : ",
                                        "state-next defines: [ %d ] : ",
                                        "input-next defines: [ %d ] : ",
                                        "state-input-next defines: [ %d ] : "};
  VamorEnv* env = t->environment();
  Logger* log = logger(env);
  Logger_log(log, "\n\n=======================\n");
  Logger_log(log, "Trace allocation stats:\n");
  Logger_log(log, "=======================\n\n");
  for (unsigned s = TRACE_SECTION_FROZEN_VAR; s < TRACE_SECTION_END; ++s) {
    Logger_log(log, headers[s], t->counts[s]);
    for (unsigned i = 0; i < t->counts[s]; ++i)
      Logger_log(log, "%s ", sprint(env, t->sectionSymbols[s][i]).c_str());
    Logger_log(log, "\n");
  }
  Logger_log(log, "\n");
}

// Walks the symbol table rather than the admitted list, so the result is in table order. The
// lookup in symbolSection drops symbols that were filtered out, which means admission must be
// complete before this is called. The caller owns the list returned.
NodeList_ptr language_of_kind(Trace_ptr t, uint32_t mask) {
  NodeList_ptr result = NodeList_create();
  SymbTableIter it;
  for (SymbTable_gen_iter(t->st, &it, mask); !SymbTable_iter_is_end(t->st, &it);
       SymbTable_iter_next(t->st, &it)) {
    node_ptr s = SymbTable_iter_get_symbol(t->st, &it);
    if (t->symbolSection.count(s)) NodeList_append(result, s);
  }
  return result;
}

// Works in two passes. The first filters the symbols and gives each admitted one a section and the
// next free index there; the second, once the counts are known, allocates the symbol arrays and
// fills them from the maps. Bits (unless allowed), array variables, array defines and symbols from
// artifact layers are left out silently, while a symbol without a valid category is an internal
// error.
void set_language(Trace_ptr t, SymbTable_ptr st, NodeList_ptr symbols) {
  VamorEnv* env = t->environment();
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  const bool has_artifacts = SymbTable_layer_class_exists(st, "Artifacts Class");
  t->symbols = NodeList_create();
  std::vector<SymbolCategory> categories;
  for (ListIter_ptr i = NodeList_first_iter(symbols); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
    node_ptr s = NodeList_elem_at(symbols, i);
    if (verbose_at_least(env, 6))
      Logger_log(logger(env), "%s:%d:%s: considering symbol '%s' for inclusion in language\n",
                 TRACE_SRC, __LINE__, __func__, sprint(env, s).c_str());
    if (node_get_type(s) == BIT && !t->allowBits) continue;
    // The declaration test comes first so that the variable and type queries are made only for
    // symbols the table knows.
    if (SymbTable_is_symbol_declared(st, s) && SymbTable_is_symbol_var(st, s) &&
        SymbType_is_array(SymbTable_get_var_type(st, s)))
      continue;
    // The type of a define has to be computed by the type checker; without one, array defines are
    // not filtered out.
    if (tc != nullptr && SymbTable_is_symbol_define(st, s) &&
        SymbType_is_array(TypeChecker_get_expression_type(tc, s, nullptr)))
      continue;
    SymbolCategory c = SymbTable_get_symbol_category(st, s);
    if (c == SYMBOL_INVALID || c > SYMBOL_STATE_INPUT_NEXT_DEFINE)
      ErrorMgr_internal_error(errmgr(env), "%s:%d:%s: Invalid symbol detected (%s)", TRACE_SRC,
                              __LINE__, __func__, sprint(env, s).c_str());
    SymbLayer_ptr layer = SymbTable_symbol_get_layer(st, s);
    if (has_artifacts && layer != nullptr &&
        SymbTable_is_layer_in_class(st, SymbLayer_get_name(layer), "Artifacts Class"))
      continue;
    // Admitting a duplicate would raise the count again and overwrite the symbol's index, leaving
    // a hole in the section array.
    if (t->symbolSection.count(s)) continue;  // a symbol is admitted once
    if (verbose_at_least(env, 6))
      Logger_log(logger(env), "%s:%d:%s: adding symbol '%s' to language\n", TRACE_SRC, __LINE__,
                 __func__, sprint(env, s).c_str());
    NodeList_append(t->symbols, s);
    const TraceSection section = trace_category_to_section(c);
    t->symbolSection[s] = section;
    // The old count becomes the index and the new count the size so far: the third state variable
    // gets index 2 and leaves the count at 3.
    t->symbolIndex[s] = t->counts[section]++;
    t->symbolLayer[s] = layer != nullptr ? SymbLayer_get_name(layer) : "";
  }
  if (NodeList_is_empty(t->symbols) && verbose_at_least(env, 4))
    StreamMgr_print_error(streams(env), "Warning: Trace has empty language.\n");
  t->sVars = language_of_kind(t, KIND_STATE_VAR);
  t->sfVars = language_of_kind(t, KIND_MASK_STATE_FROZEN);
  t->iVars = language_of_kind(t, KIND_INPUT_VAR);
  for (unsigned s = TRACE_SECTION_FROZEN_VAR; s < TRACE_SECTION_END; ++s) {
    // An empty section keeps a null symbol array, so code must check the count before it reads
    // from that array.
    if (t->counts[s] == 0) continue;
    t->sectionSymbols[s] = new node_ptr[t->counts[s] + 1];
    t->sectionSymbols[s][t->counts[s]] = t->endMarker;
  }
  // The map's iteration order does not matter, because each symbol is written to the index it was
  // given at admission.
  for (const auto& [s, section] : t->symbolSection)
    t->sectionSymbols[section][t->symbolIndex[s]] = s;
}

Trace_ptr trace_create(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                       bool is_volatile, bool allow_bits) {
  VamorEnv* env = SymbTable_get_environment(st);
  Trace_ptr t = new Trace(env);
  // Must be set before set_language and before any value array is made, since both copy it into
  // the last entry of their arrays.
  t->endMarker = ErrorMgr_failure_make(errmgr(env), "EOS", FAILURE_UNSPECIFIED, 0);
  t->isVolatile = is_volatile;
  t->allowBits = allow_bits;
  // The symbol table is shared in both cases: it lives as long as the
  // environment that owns the trace manager holding the trace.
  t->st = st;
  try {
    // The trace has no owner yet, so it is deleted here before the exception goes on to the
    // caller.
    set_language(t, st, symbols);
  } catch (...) {
    delete t;
    throw;
  }
  if (verbose_at_least(env, 4)) Logger_log(logger(env), "trace (id = %d) is now thawed\n", 0);
  t->frozen = false;
  t->type = type;
  t->desc = desc != nullptr ? Utils_str_copy(desc) : nullptr;
  if (verbose_at_least(env, 4)) Logger_log(logger(env), "trace is now unregistered\n");
  t->id = -1;
  // Length counts transitions, not steps: the single initial step made below gives length 0.
  t->length = 0;
  if (verbose_at_least(env, 4)) print_allocation_stats(t);
  t->frozenValues = trace_values_new(t, TRACE_SECTION_FROZEN_VAR);
  t->first = t->last = trace_step_new(t);
  return t;
}

}  // namespace

Trace_ptr Trace_create(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                       bool is_volatile) {
  return trace_create(st, desc, type, symbols, is_volatile, false);
}

Trace_ptr Trace_create_allow_bits(SymbTable_ptr st, const char* desc, TraceType type,
                                  NodeList_ptr symbols, bool is_volatile) {
  return trace_create(st, desc, type, symbols, is_volatile, true);
}

void Trace_destroy(Trace_ptr self) { delete self; }

// ------------------------------------------------------------ state

void Trace_freeze(Trace_ptr self) {
  // Old marks are cleared only on the change from thawed to frozen. Freezing a frozen trace again
  // keeps its marks, and marks set while thawed are lost, so Trace_step_force_loopback has to
  // follow the freeze to have an effect.
  if (!self->frozen)
    for (TraceStep* s = self->first; s != nullptr; s = s->next) s->loopback = false;
  self->frozen = true;
  VamorEnv* env = self->environment();
  if (verbose_at_least(env, 4)) Logger_log(logger(env), "trace (id = %d) is now frozen\n", self->id);
}

void Trace_thaw(Trace_ptr self) {
  self->frozen = false;
  VamorEnv* env = self->environment();
  if (verbose_at_least(env, 4)) Logger_log(logger(env), "trace (id = %d) is now thawed\n", self->id);
}

bool Trace_is_frozen(const Trace* self) { return self->frozen; }
bool Trace_is_thawed(const Trace* self) { return !self->frozen; }
bool Trace_is_volatile(const Trace* self) { return self->isVolatile; }

// Records the id only; -1 is the value that stands for unregistered.
void Trace_register(Trace_ptr self, int id) {
  self->id = id;
  VamorEnv* env = self->environment();
  if (verbose_at_least(env, 4)) Logger_log(logger(env), "trace is now registered (id = %d)\n", id);
}

void Trace_unregister(Trace_ptr self) {
  self->id = -1;
  VamorEnv* env = self->environment();
  if (verbose_at_least(env, 4)) Logger_log(logger(env), "trace is now unregistered\n");
}

bool Trace_is_registered(const Trace* self) { return self->id != -1; }
int Trace_get_id(const Trace* self) { return self->id; }
TraceType Trace_get_type(const Trace* self) { return self->type; }
void Trace_set_type(Trace_ptr self, TraceType type) { self->type = type; }
const char* Trace_get_desc(const Trace* self) {
  return self->desc != nullptr ? self->desc : "<generic trace>";
}
void Trace_set_desc(Trace_ptr self, const char* desc) {
  std::free(self->desc);
  self->desc = desc != nullptr ? Utils_str_copy(desc) : nullptr;
}
unsigned int Trace_get_length(const Trace* self) { return self->length; }
SymbTable_ptr Trace_get_symb_table(const Trace* self) { return self->st; }

// True when there is just the initial step and it has no assigned frozen variable, state variable
// or state define. Input values do not count, so a trace holding only inputs at its first step is
// still empty.
bool Trace_is_empty(Trace_ptr self) {
  if (self->length != 0) return false;
  node_ptr s, v;
  // The loop body returns at once, so a single fetched value settles the answer.
  TRACE_STEP_FOREACH(self, self->first, TRACE_ITER_SF_SYMBOLS, it, s, v) return false;
  return true;
}

// ------------------------------------------------------------ language

NodeList_ptr Trace_get_symbols(const Trace* self) { return self->symbols; }
NodeList_ptr Trace_get_s_vars(const Trace* self) { return self->sVars; }
NodeList_ptr Trace_get_sf_vars(const Trace* self) { return self->sfVars; }
NodeList_ptr Trace_get_i_vars(const Trace* self) { return self->iVars; }

bool Trace_symbol_in_language(const Trace* self, node_ptr symbol) {
  return self->symbolSection.count(symbol) != 0;
}

// An empty list is covered by every trace.
bool Trace_covers_language(const Trace* self, NodeList_ptr symbols) {
  for (ListIter_ptr i = NodeList_first_iter(symbols); !NodeListIter_is_end(i); i = NodeListIter_next(i))
    if (!Trace_symbol_in_language(self, NodeList_elem_at(symbols, i))) return false;
  return true;
}

// Returns null for a symbol outside the language. Otherwise the text belongs to the trace and must
// not be freed or used after the trace is destroyed.
const char* Trace_get_symbol_layer_name(const Trace* self, node_ptr symbol) {
  auto it = self->symbolLayer.find(symbol);
  return it == self->symbolLayer.end() ? nullptr : it->second.c_str();
}

// Reports an unknown symbol with the invalid section, unlike trace_symbol_get_category, which
// treats it as an internal error.
TraceSection trace_symbol_get_section(const Trace* self, node_ptr symbol) {
  auto it = self->symbolSection.find(symbol);
  return it == self->symbolSection.end() ? TRACE_SECTION_INVALID : it->second;
}

SymbolCategory trace_symbol_get_category(const Trace* self, node_ptr symbol) {
  auto it = self->symbolSection.find(symbol);
  if (it == self->symbolSection.end()) {
    VamorEnv* env = self->environment();
    ErrorMgr_internal_error(errmgr(env), "%s:%d:%s: Symbol not found (%s)", TRACE_SRC, __LINE__,
                            __func__, sprint(env, symbol).c_str());
  }
  return trace_section_to_category(it->second);
}

// Makes no range check: the section must have symbols, and the index may be at most their count,
// where the end marker is returned.
node_ptr trace_get_symbol_at(const Trace* self, TraceSection section, unsigned int index) {
  return self->sectionSymbols[section][index];
}

// ------------------------------------------------------------ steps

TraceIter Trace_first_iter(const Trace* self) { return self->first; }
TraceIter Trace_last_iter(const Trace* self) { return self->last; }
TraceIter Trace_iter_get_next(TraceIter iter) { return iter->next; }
TraceIter Trace_iter_get_prev(TraceIter iter) { return iter->prev; }

// Steps are numbered from 1 to length + 1, and a number outside that range gives the end iterator.
// With length 4, step 2 is one hop from the first step (1 <= 3), while step 4 is reached by one
// hop back from the last (3 > 1).
TraceIter Trace_ith_iter(const Trace* self, unsigned int i) {
  if (i < 1 || i > self->length + 1) return TRACE_END_ITER;
  // walk from the nearer end
  if (i - 1 <= self->length + 1 - i) {
    TraceStep* s = self->first;
    for (unsigned k = 1; k < i; ++k) s = s->next;
    return s;
  }
  TraceStep* s = self->last;
  for (unsigned k = self->length + 1; k > i; --k) s = s->prev;
  return s;
}

// Inverse of Trace_ith_iter, found by a walk from the first step. A step of another trace, or
// null, gives -1.
int Trace_get_step_index(const Trace* self, TraceIter step) {
  int n = 1;
  for (TraceStep* s = self->first; s != nullptr; s = s->next, ++n)
    if (s == step) return n;
  return -1;
}

// Creation guarantees a last step, so it needs no null test. The new step starts with all its
// variables unassigned, and length grows with the list to keep the step count at length + 1.
TraceIter Trace_append_step(Trace_ptr self) {
  TraceStep* s = trace_step_new(self);
  s->prev = self->last;
  self->last->next = s;
  self->last = s;
  ++self->length;
  return s;
}

// ------------------------------------------------------------ values

namespace {

void check_step(Trace_ptr t, TraceIter step) {
  if (step == nullptr)
    ErrorMgr_internal_error(errmgr(t->environment()), "%s:%d:%s: invalid iterator.", TRACE_SRC,
                            __LINE__, __func__);
}

}  // namespace

// Null covers several cases: the symbol is unassigned, its define array was never made, or the
// section has no place at the first step. A symbol outside the language is an internal error
// instead.
node_ptr Trace_step_get_value(Trace_ptr self, TraceIter step, node_ptr symbol) {
  check_step(self, step);
  auto it = self->symbolSection.find(symbol);
  if (it == self->symbolSection.end()) {
    VamorEnv* env = self->environment();
    ErrorMgr_internal_error(errmgr(env), "%s:%d:%s:  symbol not in language (%s).", TRACE_SRC,
                            __LINE__, __func__, sprint(env, symbol).c_str());
  }
  node_ptr** slot = trace_step_section_slot(self, step, it->second);
  if (slot == nullptr || *slot == nullptr) return nullptr;
  return (*slot)[self->symbolIndex[symbol]];
}

// Takes the same path as Trace_step_get_value, and is false wherever that function would return
// null.
bool Trace_step_is_assigned(Trace_ptr self, TraceIter step, node_ptr symbol) {
  check_step(self, step);
  auto it = self->symbolSection.find(symbol);
  if (it == self->symbolSection.end()) {
    VamorEnv* env = self->environment();
    ErrorMgr_internal_error(errmgr(env), "%s:%d:%s: Symbol not found (%s)", TRACE_SRC, __LINE__,
                            __func__, sprint(env, symbol).c_str());
  }
  node_ptr** slot = trace_step_section_slot(self, step, it->second);
  return slot != nullptr && *slot != nullptr && (*slot)[self->symbolIndex[symbol]] != nullptr;
}

// False has several meanings: the symbol is not in the language or has no place at this step, and
// nothing is stored, or the value failed the type check, and it is stored all the same. Storing
// null makes the symbol unassigned again.
bool Trace_step_put_value(Trace_ptr self, TraceIter step, node_ptr symbol, node_ptr value) {
  check_step(self, step);
  auto it = self->symbolSection.find(symbol);
  if (it == self->symbolSection.end()) return false;
  node_ptr** slot = trace_step_section_slot(self, step, it->second);
  // The first step has no entering transition: a transitional define has
  // no place there and is refused rather than written through a missing
  // predecessor block.
  if (slot == nullptr) return false;
  // Define arrays are made on demand. For a transitional define the slot lies in the previous
  // step, so that is where the new array is attached.
  if (*slot == nullptr) *slot = trace_values_new(self, it->second);
  VamorEnv* env = self->environment();
  NodeMgr_ptr nm = nodes(env);
  // The type check is done on a whole expression: a set of values (a union) is tested for
  // membership, and anything else, including null, for equality. The null test protects the
  // node_get_type call.
  node_ptr check = NodeMgr_find_node(nm, value != nullptr && node_get_type(value) == UNION ? SETIN : EQUAL,
                                     symbol, value);
  TypeChecker_ptr tc = SymbTable_get_type_checker(self->st);
  // Without a type checker every value counts as well formed.
  const bool ok = tc == nullptr || TypeChecker_is_expression_wellformed(tc, check, nullptr);
  (*slot)[self->symbolIndex[symbol]] = value;
  return ok;
}

// ------------------------------------------------------------ loops

namespace {

// Compares node pointers over the state variables only. Two unassigned variables match, and with
// no state variables any two steps are equal. Frozen variables need no test because all steps
// share them.
bool same_state(const Trace* t, TraceIter a, TraceIter b) {
  for (unsigned i = 0; i < t->counts[TRACE_SECTION_STATE_VAR]; ++i)
    if (a->state[i] != b->state[i]) return false;
  return true;
}

}  // namespace

// The order of the tests matters. Simulations and the last step never report a loop, even if
// marked; after that a frozen trace trusts its marks, and a thawed one compares the states afresh
// on each call.
bool Trace_step_is_loopback(Trace_ptr self, TraceIter step) {
  if (step == nullptr) return false;
  if (self->type == TRACE_TYPE_SIMULATION) return false;
  if (step == self->last) return false;
  if (self->frozen) return step->loopback;
  return same_state(self, step, self->last);
}

void Trace_step_force_loopback(Trace_ptr self, TraceIter step) {
  check_step(self, step);
  // A mismatch only causes a warning; the mark is set regardless.
  if (!same_state(self, step, self->last))
    StreamMgr_print_error(streams(self->environment()), "WARNING: state not a loopback state\n");
  step->loopback = true;
}

// ------------------------------------------------------------ iteration

namespace {

/* The lowest section from `from` on that is in the mask and has symbols (and,
   for a step, values). */
TraceSection next_section(Trace_ptr t, TraceIter step, TraceIteratorType mask, TraceSection from) {
  // Starting past the last section is allowed and yields the end section at once. With mask 0x016
  // the bits select sections 1, 2 and 4, so section 3 is passed over.
  for (TraceSection s = from; s < TRACE_SECTION_END; ++s) {
    if ((mask & (1u << s)) == 0 || t->counts[s] == 0) continue;
    if (step == nullptr) return s;
    node_ptr** slot = trace_step_section_slot(t, step, s);
    // The fetch function relies on this test: it dereferences the slot of the current section
    // without checking it again.
    if (slot != nullptr && *slot != nullptr) return s;
  }
  return TRACE_SECTION_END;
}

}  // namespace

TraceSymbolsIter Trace_symbols_iter(Trace_ptr self, TraceIteratorType mask) {
  return TraceSymbolsIter{self, mask, next_section(self, nullptr, mask, TRACE_SECTION_FROZEN_VAR), 0};
}

// The iterator keeps its place between calls. Once the section is the end section, further calls
// keep returning false and leave the output untouched.
bool Trace_symbols_iter_fetch(TraceSymbolsIter* iter, node_ptr* symbol) {
  Trace_ptr t = iter->trace;
  while (iter->section != TRACE_SECTION_END) {
    if (iter->index < t->counts[iter->section]) {
      *symbol = t->sectionSymbols[iter->section][iter->index++];
      return true;
    }
    iter->section = next_section(t, nullptr, iter->mask, iter->section + 1);
    iter->index = 0;
  }
  return false;
}

// At the first step the transitional sections have no slot, so a mask with only those gives an
// iterator that ends immediately.
TraceStepIter Trace_step_iter(Trace_ptr self, TraceIter step, TraceIteratorType mask) {
  check_step(self, step);
  return TraceStepIter{self, step, mask, next_section(self, step, mask, TRACE_SECTION_FROZEN_VAR), 0};
}

bool Trace_step_iter_fetch(TraceStepIter* iter, node_ptr* symbol, node_ptr* value) {
  Trace_ptr t = iter->trace;
  while (iter->section != TRACE_SECTION_END) {
    // The iterator stores no array pointer, only the section, so the array is looked up again on
    // each call.
    node_ptr* values = *trace_step_section_slot(t, iter->step, iter->section);
    while (iter->index < t->counts[iter->section]) {
      // The index moves on before the value is tested, so the next call resumes after this entry
      // whether it was returned or skipped as unassigned.
      const unsigned i = iter->index++;
      if (values[i] != nullptr) {
        *symbol = t->sectionSymbols[iter->section][i];
        *value = values[i];
        return true;
      }
    }
    iter->section = next_section(t, iter->step, iter->mask, iter->section + 1);
    iter->index = 0;
  }
  return false;
}
