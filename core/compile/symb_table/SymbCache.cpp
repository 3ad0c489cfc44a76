// The symbol cache: one record per declared name, the names in declaration
// order with holes where symbols were removed, counters per kind and the
// three trigger lists.
#include "core/compile/symb_table/SymbCache.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/cinit/opt.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/printers/printers.h"
#include "core/utils/Logger.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/alloc.h"
#include "core/utils/utils.h"

namespace {

// Stores the declared symbols and answers look-ups by name, by kind and in declaration order.
// Declaring goes through new_symbol, which takes a record from the pool, enters it in the hash,
// appends the name to the order arrays, bumps the counter of its kind and runs the triggers.
// Removal undoes this but leaves a hole in the arrays and a REMOVED mark in the hash; shrink_check
// later squeezes the holes out. Iterators are plain positions in the arrays, so they survive
// declarations and single holes but not a squeeze.
const char* const SOURCE = "core/compile/symb_table/SymbCache";

/* One record per symbol, 32 bytes (two to a cache line): the kind and the
   position share a word, and a record on the free list has no memo, so the
   link to the next free record takes its place. A network of a million
   processes holds four million of them. */
struct SymbolInfo {
  // Holds a single KIND_ bit; 0 marks a record that is not in use and matches no mask.
  uint32_t kind = 0;
  uint32_t index = 0;
  // The kind decides what the two words hold. Variables and variable arrays have their type in
  // word1, and a constant has its reference count there. Defines, array defines, parameters and
  // functions have their context in word1 and their body, actual or function object in word2.
  void* word1 = nullptr;
  void* word2 = nullptr;
  union {
    // Filled on first demand with the flat body of a define or the CONTEXT node of a parameter;
    // null means not computed yet.
    node_ptr memo = nullptr;
    SymbolInfo* next_free;
  };
};
static_assert(sizeof(SymbolInfo) == 32, "a symbol record is four words");

struct TriggerRecord {
  SymbTableTrigger fun;
  void* arg;
  bool owns_arg;
};

/* A name removed since its last declaration: distinct from "absent" (no
   entry) and from every record. */
SymbolInfo* const REMOVED = reinterpret_cast<SymbolInfo*>(static_cast<intptr_t>(1));

const uint32_t INITIAL_CAPACITY = 128;
const uint32_t CHUNK_RECORDS = 1024;

/* Names to records, open addressing with linear probing over a power-of-two
   table of (name, record) pairs kept under half full. A name is never taken
   out: removal stores REMOVED, so no probe chain is ever broken. One probe
   usually touches a single cache line, where a node-based map follows two
   or three pointers; look-ups by name are the hot path of flattening. */
class NameTable {
 public:
  NameTable() : slots_(make(INITIAL_SLOTS)), size_(INITIAL_SLOTS) {}
  ~NameTable() { std::free(slots_); }
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;

  // Ends because the table always has an empty slot. The result may be REMOVED, which must not be
  // dereferenced; SymbCache::info filters it out.
  SymbolInfo* find(node_ptr name) const {
    for (size_t i = home(name);; i = (i + 1) & mask()) {
      const Slot& s = slots_[i];
      if (s.name == name) return s.info;
      if (s.name == nullptr) return nullptr;
    }
  }

  /* The record slot of `name`, an empty one (nullptr) when it is new. */
  SymbolInfo*& slot(node_ptr name) {
    // Tested before the probe, so a call for a known name can grow the table too. With 256 slots,
    // 128 names fit, and the next call doubles the table to 512. The returned reference is valid
    // only until a later call grows it.
    if (2 * (used_ + 1) > size_) grow();
    size_t i = home(name);
    while (slots_[i].name != nullptr && slots_[i].name != name) i = (i + 1) & mask();
    if (slots_[i].name == nullptr) {
      slots_[i].name = name;
      ++used_;
    }
    return slots_[i].info;
  }

  template <class F>
  void each_record(F&& f) const {
    for (size_t i = 0; i < size_; ++i)
      if (slots_[i].name != nullptr) f(slots_[i].info);
  }

 private:
  struct Slot {
    node_ptr name;
    SymbolInfo* info;
  };
  static const size_t INITIAL_SLOTS = 256;

  // All zero is all empty: a large table is advised as huge pages before
  // it is touched (the probes land anywhere in it).
  static Slot* make(size_t count) { return static_cast<Slot*>(utils_calloc_table(count, sizeof(Slot))); }
  size_t mask() const { return size_ - 1; }
  size_t home(node_ptr name) const {
    // Fibonacci hashing: node addresses share their low bits.
    const uint64_t h = reinterpret_cast<uintptr_t>(name) * 0x9E3779B97F4A7C15ull;
    // The low bits of the product are as poor as those of the address, so the index is taken from
    // bit 32 upward and cut to the table size, to 0..255 for 256 slots.
    return static_cast<size_t>(h >> 32) & mask();
  }
  void grow() {
    // The larger table is made first: an allocation that fails (and ends
    // the command) leaves this one whole.
    Slot* bigger = make(size_ * 2);
    Slot* old = slots_;
    const size_t old_size = size_;
    size_ *= 2;
    slots_ = bigger;
    // A home slot depends on the mask, so each pair is placed anew under the doubled size, which
    // must be set before this loop. REMOVED entries move along, or a later declaration would not
    // be seen as a redeclaration. The number of names does not change, so used_ stays.
    for (size_t k = 0; k < old_size; ++k) {
      const Slot& s = old[k];
      if (s.name == nullptr) continue;
      size_t i = home(s.name);
      while (slots_[i].name != nullptr) i = (i + 1) & mask();
      slots_[i] = s;
    }
    std::free(old);
  }

  Slot* slots_;
  size_t size_;
  size_t used_ = 0;
};

}  // namespace

// Rules that hold between calls: symbols and kinds have the same length, the record of a live name
// has its position in index, and a hole is null in symbols and 0 in kinds. Positions from used
// upward are free, and used minus empty is the number of live symbols.
class SymbCache {
 public:
  VamorEnv* env;
  OptsHandler* opts;
  NodeMgr_ptr nodemgr;
  MasterPrinter* printer;
  Logger* logger;
  SymbTable_ptr table;
  NameTable hash;
  SymbolInfo* free_list = nullptr;
  std::vector<std::unique_ptr<SymbolInfo[]>> chunks;
  std::vector<node_ptr> symbols;  // size() is the capacity
  // The kind of each symbol at the same position, for iterations by kind
  // (a look-up of each name in `hash` missed the cache for every symbol).
  std::vector<uint32_t> kinds;
  uint32_t used = 0;
  uint32_t empty = 0;
  int constants = 0, state_vars = 0, input_vars = 0, frozen_vars = 0, defines = 0, functions = 0,
      array_defines = 0, variable_arrays = 0, parameters = 0;
  std::unique_ptr<std::vector<TriggerRecord>> triggers[3];

  // Null for a value that is not exactly one kind; callers treat that as a program error.
  int* counter(uint32_t kind) {
    switch (kind) {
      case KIND_CONSTANT: return &constants;
      case KIND_STATE_VAR: return &state_vars;
      case KIND_INPUT_VAR: return &input_vars;
      case KIND_FROZEN_VAR: return &frozen_vars;
      case KIND_DEFINE: return &defines;
      case KIND_ARRAY_DEFINE: return &array_defines;
      case KIND_PARAMETER: return &parameters;
      case KIND_FUNCTION: return &functions;
      case KIND_VARIABLE_ARRAY: return &variable_arrays;
      default: return nullptr;
    }
  }

  // Null both for a name never declared and for one that was removed, so callers need not know
  // about REMOVED.
  SymbolInfo* info(node_ptr name) const {
    SymbolInfo* r = hash.find(name);
    return r == REMOVED ? nullptr : r;
  }

  // Records come from chunks of 1024 that are never moved or given back before the cache is
  // destroyed, so a record pointer stays valid while its symbol lives.
  SymbolInfo* alloc_record() {
    if (free_list == nullptr) {
      chunks.emplace_back(new SymbolInfo[CHUNK_RECORDS]());
      SymbolInfo* chunk = chunks.back().get();
      for (uint32_t i = 0; i + 1 < CHUNK_RECORDS; ++i) chunk[i].next_free = &chunk[i + 1];
      chunk[CHUNK_RECORDS - 1].next_free = nullptr;
      free_list = chunk;
    }
    SymbolInfo* r = free_list;
    // The link must be read before the record is reset, as it shares its place with memo.
    free_list = r->next_free;
    *r = SymbolInfo();
    return r;
  }

  // The payload must have been destroyed before, since the reset forgets both words.
  void release_record(SymbolInfo* r) {
    *r = SymbolInfo();
    r->next_free = free_list;
    free_list = r;
  }

  bool verbose_triggers() const { return opts != nullptr && opt_verbose_level_gt(opts, 4); }

  void run_triggers(SymbTableTriggerAction action, node_ptr name, const char* what) {
    auto& list = triggers[action];
    if (!list) return;
    if (verbose_triggers())
      Logger_nlog(logger, printer, "SymbCache: Calling %s symbol triggers for symbol '%N'\n",
                  what, name);
    // Index-based: a trigger may register or remove triggers while it runs.
    for (size_t i = 0; list && i < list->size(); ++i) {
      // A copy, because the call may add a trigger and move the vector, or remove the last one and
      // free it. A trigger added meanwhile for the same action still runs in this pass, as the
      // size is read anew.
      TriggerRecord t = (*list)[i];
      t.fun(table, name, action, t.arg);
    }
  }

  // The name must not be live: its old record would be replaced in the hash while its position and
  // counter stayed.
  void new_symbol(node_ptr name, uint32_t kind, void* w1, void* w2) {
    SymbolInfo* r = alloc_record();
    r->kind = kind;
    r->word1 = w1;
    r->word2 = w2;
    SymbolInfo*& slot = hash.slot(name);
    // Read before the slot is overwritten, as the mark is the only trace of the earlier
    // declaration.
    const bool was_removed = slot == REMOVED;
    slot = r;
    // Holes are not reused, which keeps declaration order. When the position after the last one
    // reaches the capacity, both arrays double, from 128 to 256 at first.
    if (used == symbols.size()) {
      symbols.resize(symbols.size() * 2, nullptr);
      kinds.resize(symbols.size(), 0);
    }
    r->index = used;
    kinds[used] = kind;
    symbols[used++] = name;
    int* c = counter(kind);
    if (c == nullptr) UTILS_UNREACHABLE_IN(SOURCE, "symb_cache_new_symbol");
    ++*c;
    // The triggers come last, so they find the symbol fully entered. A name declared again after
    // removal gets the add triggers first and then the redeclare ones.
    run_triggers(TRIGGER_ADD, name, "add");
    if (was_removed) run_triggers(TRIGGER_REDECLARE, name, "redeclare");
  }

  // Types and function objects belong to the cache and end here. The words of other kinds hold
  // nodes or a count, which it does not own.
  void destroy_payload(SymbolInfo* r) {
    switch (r->kind) {
      case KIND_STATE_VAR:
      case KIND_INPUT_VAR:
      case KIND_FROZEN_VAR:
      case KIND_VARIABLE_ARRAY:
        SymbType_destroy(static_cast<SymbType_ptr>(r->word1));
        break;
      case KIND_FUNCTION:
        NFunction_destroy(static_cast<NFunction_ptr>(r->word2));
        break;
      default:
        break;
    }
  }

  /* Returns whether the symbol left the cache (a constant may stay). */
  bool remove_one(node_ptr name) {
    // Runs while the symbol is still present, so that a trigger can query it. The record is
    // fetched afterwards because the trigger may have changed the cache.
    run_triggers(TRIGGER_REMOVE, name, "remove");
    SymbolInfo* r = info(name);
    if (r == nullptr) return false;
    if (r->kind == KIND_CONSTANT) {
      // A constant leaves with its last reference. Declared twice it has count 2: the first
      // removal stores 1 and keeps it, the second reaches 0 and goes on below.
      intptr_t refs = reinterpret_cast<intptr_t>(r->word1) - 1;
      r->word1 = reinterpret_cast<void*>(refs);
      if (refs > 0) return false;
    }
    int* c = counter(r->kind);
    if (c == nullptr) UTILS_UNREACHABLE_IN(SOURCE, "symb_cache_remove_symbol");
    --*c;
    destroy_payload(r);
    // The mark replaces the pointer before the record returns to the pool, so the hash never leads
    // to a free record.
    hash.slot(name) = REMOVED;
    symbols[r->index] = nullptr;
    kinds[r->index] = 0;
    ++empty;
    // Last, because the reset clears the index used just above.
    release_record(r);
    return true;
  }

  // Halves the arrays when more than three quarters of the capacity are holes. With 256 positions
  // this takes 193 holes, which leaves at most 63 names for the new 128. Arrays of 128 or fewer
  // are left alone.
  void shrink_check() {
    const uint32_t capacity = static_cast<uint32_t>(symbols.size());
    if (capacity <= INITIAL_CAPACITY) return;
    if (static_cast<double>(empty) / static_cast<double>(capacity) <= 0.75) return;
    std::vector<node_ptr> fresh(capacity / 2, nullptr);
    std::vector<uint32_t> fresh_kinds(capacity / 2, 0);
    uint32_t j = 0;
    for (uint32_t i = 0; i < used; ++i) {
      if (symbols[i] == nullptr) continue;
      // Names keep their order but move down, so each record has to learn its new position.
      // Positions saved in iterators before this no longer fit.
      info(symbols[i])->index = j;
      fresh_kinds[j] = kinds[i];
      fresh[j++] = symbols[i];
    }
    symbols.swap(fresh);
    kinds.swap(fresh_kinds);
    used = j;
    empty = 0;
  }

  // Moving on asks the filter first, while setting a filter tests the mask first. A filter must
  // therefore cope with symbols of kinds outside the mask.
  bool accepts(const SymbTableIter* iter, uint32_t at, bool filter_first) const {
    const node_ptr sym = symbols[at];
    const uint32_t kind = kinds[at];
    if (filter_first) {
      if (iter->filter != nullptr && !iter->filter(iter->st, sym, iter->arg)) return false;
      return (kind & iter->mask) != 0;
    }
    if ((kind & iter->mask) == 0) return false;
    return iter->filter == nullptr || iter->filter(iter->st, sym, iter->arg);
  }
};

// ------------------------------------------------------------------ life cycle

SymbCache_ptr symb_cache_create(SymbTable_ptr table, VamorEnv* env) {
  SymbCache_ptr self = new SymbCache();
  self->env = env;
  // These services are fetched once and kept, so they must be in the environment before the cache
  // is made.
  self->opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  self->nodemgr = static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR));
  self->printer = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
  self->logger = static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER));
  self->table = table;
  self->symbols.assign(INITIAL_CAPACITY, nullptr);
  self->kinds.assign(INITIAL_CAPACITY, 0);
  return self;
}

// Payloads and owned trigger arguments are released by hand, since the cache holds them as raw
// pointers; the delete then frees the hash, the chunks and the lists. No remove triggers run.
void symb_cache_deinit(SymbCache_ptr self) {
  self->hash.each_record([&](SymbolInfo* r) {
    if (r != REMOVED) self->destroy_payload(r);
  });
  for (auto& list : self->triggers)
    if (list)
      for (auto& t : *list)
        if (t.owns_arg) free(t.arg);
  delete self;
}

VamorEnv* SymbCache_get_environment(SymbCache_ptr self) { return self->env; }

// ------------------------------------------------------------------ declaring

void SymbCache_new_constant(SymbCache_ptr self, node_ptr name) {
  SymbolInfo* r = self->info(name);
  // Declaring a constant again only raises its count and runs no triggers. The name must be new or
  // already a constant, because word1 of a variable is its type and must not be counted up.
  if (r != nullptr) {
    r->word1 = reinterpret_cast<void*>(reinterpret_cast<intptr_t>(r->word1) + 1);
    return;
  }
  self->new_symbol(name, KIND_CONSTANT, reinterpret_cast<void*>(static_cast<intptr_t>(1)), nullptr);
}
// The cache takes over the type and destroys it with the symbol; the same goes for the other
// variables and for variable arrays.
void SymbCache_new_state_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type) {
  self->new_symbol(name, KIND_STATE_VAR, type, nullptr);
}
void SymbCache_new_input_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type) {
  self->new_symbol(name, KIND_INPUT_VAR, type, nullptr);
}
void SymbCache_new_frozen_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type) {
  self->new_symbol(name, KIND_FROZEN_VAR, type, nullptr);
}
void SymbCache_new_define(SymbCache_ptr self, node_ptr name, node_ptr context, node_ptr body) {
  self->new_symbol(name, KIND_DEFINE, context, body);
}
void SymbCache_new_array_define(SymbCache_ptr self, node_ptr name, node_ptr context,
                                node_ptr body) {
  self->new_symbol(name, KIND_ARRAY_DEFINE, context, body);
}
void SymbCache_new_parameter(SymbCache_ptr self, node_ptr name, node_ptr context,
                             node_ptr actual) {
  self->new_symbol(name, KIND_PARAMETER, context, actual);
}
// The function object passes to the cache, which destroys it on removal.
void SymbCache_new_function(SymbCache_ptr self, node_ptr name, node_ptr context,
                            NFunction_ptr fun) {
  self->new_symbol(name, KIND_FUNCTION, context, fun);
}
void SymbCache_new_variable_array(SymbCache_ptr self, node_ptr name, SymbType_ptr type) {
  self->new_symbol(name, KIND_VARIABLE_ARRAY, type, nullptr);
}

// ------------------------------------------------------------------ removing

void SymbCache_remove_symbol(SymbCache_ptr self, node_ptr name) {
  if (self->remove_one(name)) self->shrink_check();
}

// Null entries are skipped. The arrays are squeezed once after the whole batch, so positions stay
// put while it runs.
void SymbCache_remove_symbols(SymbCache_ptr self, const node_ptr* names, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (names[i] != nullptr) self->remove_one(names[i]);
  self->shrink_check();
}

// The name must be a declared state variable. Its type, position and memo stay and no triggers
// run; the kind is held both in the record and in kinds, so both change, as do the two counters.
void SymbCache_redeclare_state_as_frozen_var(SymbCache_ptr self, node_ptr name) {
  SymbolInfo* r = self->info(name);
  r->kind = KIND_FROZEN_VAR;
  self->kinds[r->index] = KIND_FROZEN_VAR;
  --self->state_vars;
  ++self->frozen_vars;
}

// ------------------------------------------------------------------ triggers

static void check_action(SymbTableTriggerAction action, const char* function) {
  if (action != TRIGGER_ADD && action != TRIGGER_REMOVE && action != TRIGGER_REDECLARE) {
    printf("Invalid trigger action");
    UTILS_UNREACHABLE_IN(SOURCE, function);
  }
}

void SymbCache_add_trigger(SymbCache_ptr self, SymbTableTrigger trigger,
                           SymbTableTriggerAction action, void* arg, bool must_free_arg) {
  // The action is the index into the three lists, so it is checked before use.
  check_action(action, "SymbCache_add_trigger");
  auto& list = self->triggers[action];
  // A list exists only while it has entries, which lets run_triggers leave early.
  if (!list) list.reset(new std::vector<TriggerRecord>());
  list->push_back(TriggerRecord{trigger, arg, must_free_arg});
}

void SymbCache_remove_trigger(SymbCache_ptr self, SymbTableTrigger trigger,
                              SymbTableTriggerAction action) {
  check_action(action, "SymbCache_remove_trigger");
  auto& list = self->triggers[action];
  if (!list) return;
  // Matches by function alone and drops the first entry found. If a function was registered twice
  // with different arguments, the later one stays.
  for (auto it = list->begin(); it != list->end(); ++it) {
    if (it->fun != trigger) continue;
    // An owned argument is released with free(), so it has to come from malloc or a relative.
    if (it->owns_arg) free(it->arg);
    list->erase(it);
    break;
  }
  if (list->empty()) list.reset();
}

// ------------------------------------------------------------------ queries

static bool kind_is(SymbCache_ptr self, node_ptr name, uint32_t mask) {
  SymbolInfo* r = self->info(name);
  return r != nullptr && (r->kind & mask) != 0;
}

bool SymbCache_is_symbol_declared(SymbCache_ptr self, node_ptr name) {
  return self->info(name) != nullptr;
}
bool SymbCache_is_symbol_constant(SymbCache_ptr self, node_ptr name) {
  return kind_is(self, name, KIND_CONSTANT);
}
bool SymbCache_is_symbol_state_var(SymbCache_ptr self, node_ptr name) {
  return kind_is(self, name, KIND_STATE_VAR);
}
bool SymbCache_is_symbol_input_var(SymbCache_ptr self, node_ptr name) {
  return kind_is(self, name, KIND_INPUT_VAR);
}
bool SymbCache_is_symbol_frozen_var(SymbCache_ptr self, node_ptr name) {
  return kind_is(self, name, KIND_FROZEN_VAR);
}
bool SymbCache_is_symbol_state_frozen_var(SymbCache_ptr self, node_ptr name) {
  return kind_is(self, name, KIND_MASK_STATE_FROZEN);
}
bool SymbCache_is_symbol_var(SymbCache_ptr self, node_ptr name) {
  return kind_is(self, name, KIND_MASK_VARS);
}
bool SymbCache_is_symbol_define(SymbCache_ptr self, node_ptr name) {
  return kind_is(self, name, KIND_DEFINE);
}
bool SymbCache_is_symbol_array_define(SymbCache_ptr self, node_ptr name) {
  return kind_is(self, name, KIND_ARRAY_DEFINE);
}
bool SymbCache_is_symbol_parameter(SymbCache_ptr self, node_ptr name) {
  return kind_is(self, name, KIND_PARAMETER);
}
bool SymbCache_is_symbol_function(SymbCache_ptr self, node_ptr name) {
  return kind_is(self, name, KIND_FUNCTION);
}
bool SymbCache_is_symbol_variable_array(SymbCache_ptr self, node_ptr name) {
  return kind_is(self, name, KIND_VARIABLE_ARRAY);
}
// Needs a declared name, as do the getters of types, contexts and bodies below. get_kind_bits is
// the one to ask when the name may be unknown, as it answers 0.
SymbolKind SymbCache_get_symbol_kind(SymbCache_ptr self, node_ptr name) {
  return static_cast<SymbolKind>(self->info(name)->kind);
}
uint32_t SymbCache_get_kind_bits(SymbCache_ptr self, node_ptr name) {
  SymbolInfo* r = self->info(name);
  return r == nullptr ? 0 : r->kind;
}

// The kind is not checked: for a name that is not a variable, word1 would be read as something it
// is not.
SymbType_ptr SymbCache_get_var_type(SymbCache_ptr self, node_ptr name) {
  return static_cast<SymbType_ptr>(self->info(name)->word1);
}
SymbType_ptr SymbCache_get_variable_array_type(SymbCache_ptr self, node_ptr name) {
  return static_cast<SymbType_ptr>(self->info(name)->word1);
}
node_ptr SymbCache_get_define_context(SymbCache_ptr self, node_ptr name) {
  return static_cast<node_ptr>(self->info(name)->word1);
}
node_ptr SymbCache_get_array_define_context(SymbCache_ptr self, node_ptr name) {
  return static_cast<node_ptr>(self->info(name)->word1);
}
node_ptr SymbCache_get_actual_parameter_context(SymbCache_ptr self, node_ptr name) {
  return static_cast<node_ptr>(self->info(name)->word1);
}
node_ptr SymbCache_get_function_context(SymbCache_ptr self, node_ptr name) {
  return static_cast<node_ptr>(self->info(name)->word1);
}
node_ptr SymbCache_get_define_body(SymbCache_ptr self, node_ptr name) {
  return static_cast<node_ptr>(self->info(name)->word2);
}
node_ptr SymbCache_get_array_define_body(SymbCache_ptr self, node_ptr name) {
  return static_cast<node_ptr>(self->info(name)->word2);
}
node_ptr SymbCache_get_actual_parameter(SymbCache_ptr self, node_ptr name) {
  return static_cast<node_ptr>(self->info(name)->word2);
}
NFunction_ptr SymbCache_get_function_type(SymbCache_ptr self, node_ptr name) {
  return static_cast<NFunction_ptr>(self->info(name)->word2);
}

// The first call flattens the body and stores the result in the record; later calls return the
// stored node.
node_ptr SymbCache_get_define_flatten_body(SymbCache_ptr self, node_ptr name) {
  SymbolInfo* r = self->info(name);
  if (r->memo == nullptr) {
    node_ptr flat = symb_table_flatten_define(self->table, name, 1);
    // The flattening may have declared or removed symbols: look again.
    r = self->info(name);
    if (r != nullptr) r->memo = flat;
    return flat;
  }
  return r->memo;
}

// Pairs the actual with the context it was written in, so that name resolution can switch to that
// context when it follows the parameter. Built once and then kept in memo.
node_ptr SymbCache_get_flatten_actual_parameter(SymbCache_ptr self, node_ptr name) {
  SymbolInfo* r = self->info(name);
  if (r->memo == nullptr)
    r->memo = NodeMgr_find_node(self->nodemgr, CONTEXT, static_cast<node_ptr>(r->word1),
                                static_cast<node_ptr>(r->word2));
  return r->memo;
}

int SymbCache_get_constants_num(SymbCache_ptr self) { return self->constants; }
int SymbCache_get_state_vars_num(SymbCache_ptr self) { return self->state_vars; }
int SymbCache_get_input_vars_num(SymbCache_ptr self) { return self->input_vars; }
int SymbCache_get_frozen_vars_num(SymbCache_ptr self) { return self->frozen_vars; }
int SymbCache_get_defines_num(SymbCache_ptr self) { return self->defines; }
int SymbCache_get_array_defines_num(SymbCache_ptr self) { return self->array_defines; }
int SymbCache_get_parameters_num(SymbCache_ptr self) { return self->parameters; }
int SymbCache_get_functions_num(SymbCache_ptr self) { return self->functions; }
int SymbCache_get_variable_arrays_num(SymbCache_ptr self) { return self->variable_arrays; }
// A constant declared several times counts once, since repeats only raise its reference count.
int SymbCache_get_symbols_num(SymbCache_ptr self) {
  return self->constants + self->state_vars + self->input_vars + self->frozen_vars +
         self->defines + self->functions + self->array_defines + self->variable_arrays +
         self->parameters;
}

// Stops at the first name that passes the test; an empty list gives false.
static bool list_has(SymbCache_ptr self, NodeList_ptr names, bool (*test)(SymbCache_ptr, node_ptr)) {
  for (ListIter_ptr it = NodeList_first_iter(names); !NodeListIter_is_end(it);
       it = NodeListIter_next(it))
    if (test(self, NodeList_elem_at(names, it))) return true;
  return false;
}
static bool is_undeclared(SymbCache_ptr self, node_ptr name) {
  return !SymbCache_is_symbol_declared(self, name);
}
bool SymbCache_list_contains_undef_symbol(SymbCache_ptr self, NodeList_ptr names) {
  return list_has(self, names, is_undeclared);
}
bool SymbCache_list_contains_input_var(SymbCache_ptr self, NodeList_ptr names) {
  return list_has(self, names, SymbCache_is_symbol_input_var);
}
bool SymbCache_list_contains_state_frozen_var(SymbCache_ptr self, NodeList_ptr names) {
  return list_has(self, names, SymbCache_is_symbol_state_frozen_var);
}

// ------------------------------------------------------------------ iteration

void SymbCache_gen_iter(SymbCache_ptr self, SymbTableIter* iter, uint32_t mask) {
  // Starts at the first symbol of a wanted kind, or at the end if there is none. The st field is
  // left null and is not set by the functions here, so a filter that reads the table needs it
  // stored by the caller.
  iter->mask = mask;
  iter->filter = nullptr;
  iter->st = nullptr;
  iter->arg = nullptr;
  uint32_t i = 0;
  while (i < self->used && (self->symbols[i] == nullptr || (self->kinds[i] & mask) == 0)) ++i;
  iter->index = i;
}

bool SymbCache_iter_is_end(SymbCache_ptr self, const SymbTableIter* iter) {
  return iter->index >= self->used;
}

// Only for an iterator that is not at the end. If the symbol it stands on has been removed since,
// the result is null.
node_ptr SymbCache_iter_get_symbol(SymbCache_ptr self, const SymbTableIter* iter) {
  return self->symbols[iter->index];
}

void SymbCache_iter_next(SymbCache_ptr self, SymbTableIter* iter) {
  uint32_t i = iter->index + 1;
  // The used length is read at every step: symbols declared meanwhile are
  // visited at the end.
  while (i < self->used &&
         (self->symbols[i] == nullptr || !self->accepts(iter, i, true)))
    ++i;
  iter->index = i;
}

void SymbCache_iter_set_filter(SymbCache_ptr self, SymbTableIter* iter,
                               SymbTableIterFilterFun filter, void* arg) {
  iter->filter = filter;
  iter->arg = arg;
  // Starts at the current position and not after it, because the symbol there was chosen without
  // this filter and may fail it.
  uint32_t i = iter->index;
  while (i < self->used &&
         (self->symbols[i] == nullptr || !self->accepts(iter, i, false)))
    ++i;
  iter->index = i;
}

// The length of the arrays, not the number of symbols: 128 for a new cache, with holes and unused
// positions included.
uint32_t SymbCache_get_array_capacity(SymbCache_ptr self) {
  return static_cast<uint32_t>(self->symbols.size());
}
