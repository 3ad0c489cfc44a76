// Symbol layers: declarations recorded per layer, in declaration order, with
// counters per kind; placement among the table's layers by policy.
#include "core/compile/symb_table/SymbLayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cinit/opt.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/alloc.h"
#include "core/utils/utils.h"

namespace {
const char* const SOURCE = "core/compile/symb_table/SymbLayer";
// Both the starting capacity and the floor below which unrecord stops halving. It must not be
// zero, because record grows the list by doubling its size.
const uint32_t INITIAL_CAPACITY = 8;

/* The positions of a layer's symbols by name: open addressing with linear
   probing over a power-of-two table kept at most half full. A slot holds the
   position (plus one, 0 for an empty slot) and the name's hash, so that a
   probe reads the layer's list of symbols only where the hashes agree, and
   a removal shifts the following slots back instead of leaving a mark. Eight
   bytes a slot, where a node-based map took a block of its own for each
   symbol. */
class PositionTable {
 public:
  PositionTable() = default;
  ~PositionTable() { std::free(slots_); }
  // The table owns slots_ as a raw block that the destructor frees, so a copy would free the same
  // block twice.
  PositionTable(const PositionTable&) = delete;
  PositionTable& operator=(const PositionTable&) = delete;

  /* The position of `sym` in `symbols` plus one, 0 when absent. */
  uint32_t find(node_ptr sym, const std::vector<node_ptr>& symbols) const {
    // Before the first assign there are no slots, and mask() would wrap around to the largest
    // size_t.
    if (size_ == 0) return 0;
    const uint32_t h = hash(sym);
    // The loop has no bound of its own: it ends because assign keeps at least half of the slots
    // empty, so each run of occupied slots meets an empty one.
    for (size_t i = h & mask();; i = (i + 1) & mask()) {
      const Slot& s = slots_[i];
      if (s.position == 0) return 0;
      if (s.hash == h && symbols[s.position - 1] == sym) return s.position;
    }
  }

  /* Records `sym` at `position` plus one, in place of the position it had. */
  void assign(node_ptr sym, uint32_t position, const std::vector<node_ptr>& symbols) {
    // Grows before probing, so a free slot surely exists. With 16 slots the eighth name still fits
    // (2 * 8 = 16), while the ninth (18 > 16) doubles the table to 32.
    if (2 * (count_ + 1) > size_) grow();
    const uint32_t h = hash(sym);
    size_t i = h & mask();
    for (; slots_[i].position != 0; i = (i + 1) & mask()) {
      // A match means the name was recorded earlier in the list. Its old position still holds the
      // same name, so the comparison works, and count_ stays as it was because no slot is added.
      if (slots_[i].hash == h && symbols[slots_[i].position - 1] == sym) {
        slots_[i].position = position;
        return;
      }
    }
    slots_[i] = Slot{position, h};
    ++count_;
  }

  // Needs `symbols` to still hold the name at its recorded position, since that is how the slot is
  // recognised; the caller clears the list entry only afterwards. An absent name leaves the table
  // as it is.
  void erase(node_ptr sym, const std::vector<node_ptr>& symbols) {
    const uint32_t h = hash(sym);
    size_t i = h & mask();
    while (slots_[i].position != 0 && !(slots_[i].hash == h && symbols[slots_[i].position - 1] == sym))
      i = (i + 1) & mask();
    if (slots_[i].position == 0) return;
    slots_[i] = Slot{};
    --count_;
    // Back-shift: a later slot of the run moves into the hole when its home
    // does not lie after the hole.
    for (size_t j = (i + 1) & mask(); slots_[j].position != 0; j = (j + 1) & mask()) {
      const size_t home = slots_[j].hash & mask();
      // Both distances are taken modulo the table size, so runs that wrap around the end work too.
      // With 16 slots, a hole at 15 and an entry at 0 whose home is 15 give 1 >= 1, and the entry
      // moves. With a hole at 5, an entry at 6 whose home is 6 gives 0 >= 1 and stays, as a probe
      // for it would never pass slot 5.
      if (((j - home) & mask()) >= ((j - i) & mask())) {
        slots_[i] = slots_[j];
        slots_[j] = Slot{};
        i = j;
      }
    }
  }

  // Empties the slots but keeps their number, so refilling with fewer names than before needs no
  // growth.
  void clear() {
    std::fill(slots_, slots_ + size_, Slot{});
    count_ = 0;
  }

 private:
  struct Slot {
    uint32_t position = 0;
    uint32_t hash = 0;
  };
  static uint32_t hash(node_ptr sym) {
    // Fibonacci hashing: node addresses share their low bits.
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(sym) * 0x9E3779B97F4A7C15ull) >> 32);
  }
  size_t mask() const { return size_ - 1; }
  // Puts back an entry known to be absent, so no names are compared. The stored hash is enough to
  // find its home, which lets grow work without the layer's list.
  void place(const Slot& slot) {
    size_t i = slot.hash & mask();
    while (slots_[i].position != 0) i = (i + 1) & mask();
    slots_[i] = slot;
  }
  void grow() {
    Slot* old = slots_;
    const size_t old_size = size_;
    // Sizes run 16, 32, 64 and so on; a power of two is what makes mask() valid. size_ must change
    // before the entries are placed, because place computes their new homes with it.
    size_ = size_ == 0 ? 16 : 2 * size_;
    // All zero is all empty: a large table is advised as huge pages before
    // it is touched (the probes land anywhere in it).
    slots_ = static_cast<Slot*>(utils_calloc_table(size_, sizeof(Slot)));
    for (size_t k = 0; k < old_size; ++k)
      if (old[k].position != 0) place(old[k]);
    std::free(old);
  }

  Slot* slots_ = nullptr;
  size_t size_ = 0;
  // Occupied slots, which is the number of distinct names indexed; a name recorded twice counts
  // once.
  size_t count_ = 0;
};
}  // namespace

// A layer keeps its own ordered list of names with their kinds and counters, while the type, body
// and context of each symbol live in the cache. Every declaration goes to the cache first and is
// then appended here; a removal undoes both and leaves a null hole in the list until enough holes
// gather to compact it. Look-ups by name go through `position`, iterations through `symbols` and
// `kinds`, so these three must change together.
class SymbLayer {
 public:
  OptsHandler* opts;
  StreamMgr* streams;
  MasterPrinter* printer;
  ErrorMgr* errmgr;
  Logger* logger;
  char* name = nullptr;
  uint32_t policy;
  // How many encodings the layer is committed to at present; it goes up and down with the two
  // notification functions below.
  int committed = 0;
  std::vector<node_ptr> symbols;  // size() is the capacity
  // The kind of each symbol at the same position: iterations by kind read
  // it here, where a look-up of each name in the cache missed the cache
  // lines for every symbol of a large layer.
  std::vector<uint32_t> kinds;
  // End of the occupied part of the list, holes included: new names are appended here and holes
  // are never refilled. The names present number used - empty.
  uint32_t used = 0;
  // Null holes before `used`, left by removals; only a compaction brings this back to 0.
  uint32_t empty = 0;
  PositionTable position;
  // The symbols before this position are in `position`: the table is
  // filled up to the end of the list only when a name is looked up, so
  // that declaring millions of symbols with nobody asking whether a name
  // is in the layer makes no table (a random write for each).
  uint32_t indexed = 0;
  // Shared with the other users of the symbol table and not freed by the layer.
  SymbCache_ptr cache;
  // The bool counters are subsets of the three variable counters, so a boolean state variable
  // raises both state_vars and bool_state_vars and must not be added twice in a total.
  int constants = 0, state_vars = 0, input_vars = 0, frozen_vars = 0, defines = 0, functions = 0,
      array_defines = 0, variable_arrays = 0, parameters = 0, bool_state_vars = 0,
      bool_input_vars = 0, bool_frozen_vars = 0;

  const char* display_name() const { return name != nullptr ? name : "(null)"; }

  // `fmt` must take the layer's name as %s first and the symbol as %N second. The message appears
  // only when the verbosity is greater than `above`, and never without an options handler.
  void log(int above, const char* fmt, node_ptr sym) {
    if (opts != nullptr && opt_verbose_level_gt(opts, above))
      Logger_nlog(logger, printer, fmt, display_name(), sym);
  }

  /* The clash test of the kinds whose name is tested first. */
  void refuse_declared(node_ptr sym, const char* message, const char* internal) {
    if (!SymbCache_is_symbol_declared(cache, sym)) return;
    StreamMgr_nprint_error(streams, printer, message, sym);
    ErrorMgr_internal_error(errmgr, "%s", internal);
  }

  // Appends without looking for the name and without touching `position`; find indexes it later.
  // The caller must step the matching counter itself.
  void record(node_ptr sym, uint32_t kind) {
    if (used == symbols.size()) {
      // `kinds` is resized to the same length, since both are indexed by the same position: the
      // ninth entry of a new layer takes both from 8 to 16.
      symbols.resize(symbols.size() * 2, nullptr);
      kinds.resize(symbols.size(), 0);
    }
    kinds[used] = kind;
    symbols[used++] = sym;
  }

  /* The position of `sym` plus one, 0 when it is not in the layer. */
  uint32_t find(node_ptr sym) {
    // In the order of the list, as each declaration recorded its name (a
    // name recorded again takes its later position).
    for (; indexed < used; ++indexed)
      if (symbols[indexed] != nullptr) position.assign(symbols[indexed], indexed + 1, symbols);
    return position.find(sym, symbols);
  }

  // Precondition: the name is in this layer, as the position is used without a test for 0. The
  // call to find also brings the index up to the end of the list, so that erase can meet the name.
  void unrecord(node_ptr sym) {
    const uint32_t pos = find(sym) - 1;
    // Must come before the entry is set to null, because erase recognises the slot by comparing
    // the list entry with the name.
    position.erase(sym, symbols);
    symbols[pos] = nullptr;
    kinds[pos] = 0;
    ++empty;
    const uint32_t capacity = static_cast<uint32_t>(symbols.size());
    // With capacity 16, 12 holes (0.75) change nothing, while the 13th (0.8125) halves the list to
    // 8. More than three quarters are then holes, so fewer than a quarter of the entries remain
    // and surely fit in the half.
    if (capacity <= INITIAL_CAPACITY ||
        static_cast<double>(empty) / static_cast<double>(capacity) <= 0.75)
      return;
    // Compaction keeps the declaration order but renumbers the positions, so an iterator index
    // taken before a removal may afterwards point at another symbol or past the end.
    std::vector<node_ptr> fresh(capacity / 2, nullptr);
    std::vector<uint32_t> fresh_kinds(capacity / 2, 0);
    uint32_t j = 0;
    position.clear();
    for (uint32_t i = 0; i < used; ++i) {
      if (symbols[i] == nullptr) continue;
      fresh[j] = symbols[i];
      fresh_kinds[j] = kinds[i];
      // The name is already in `fresh` at the old j, and ++j yields that position plus one, the
      // form the table stores. `fresh` is passed rather than `symbols` because the positions now
      // refer to the new list.
      position.assign(symbols[i], ++j, fresh);
    }
    symbols.swap(fresh);
    kinds.swap(fresh_kinds);
    // All survivors have just been indexed, so find has nothing to catch up on until the next
    // record.
    indexed = j;
    used = j;
    empty = 0;
  }

  // `delta` is 1 for a declaration and -1 for a removal. The type must be the same in both calls,
  // or the bool counters drift; a null type counts as not boolean.
  void count_var(SymbolKind kind, SymbType_ptr type, int delta) {
    const bool is_bool = type != nullptr && SymbType_is_boolean(type);
    switch (kind) {
      case KIND_STATE_VAR:
        state_vars += delta;
        if (is_bool) bool_state_vars += delta;
        break;
      case KIND_INPUT_VAR:
        input_vars += delta;
        if (is_bool) bool_input_vars += delta;
        break;
      case KIND_FROZEN_VAR:
        frozen_vars += delta;
        if (is_bool) bool_frozen_vars += delta;
        break;
      default:
        break;
    }
  }

  // `filter_first` decides whether the filter or the kind mask is asked first. The answer is the
  // same either way, but with the filter first it is also called for symbols whose kind the mask
  // excludes, so a filter must cope with any kind.
  bool accepts(const SymbLayerIter* iter, SymbLayer* self, uint32_t at, bool filter_first) {
    const node_ptr sym = symbols[at];
    const uint32_t kind = kinds[at];
    if (filter_first) {
      if (iter->filter != nullptr && !iter->filter(self, sym, iter->arg)) return false;
      return (kind & iter->mask) != 0;
    }
    if ((kind & iter->mask) == 0) return false;
    return iter->filter == nullptr || iter->filter(self, sym, iter->arg);
  }
};

// The copy comes from strdup and is released with free; a null name stays null and is shown as
// "(null)" in messages.
static char* copy_name(const char* name) { return name != nullptr ? strdup(name) : nullptr; }

// ------------------------------------------------------------------ life cycle

SymbLayer_ptr SymbLayer_create(const char* name, uint32_t policy, SymbCache_ptr cache) {
  // The services are looked up once here and kept as plain pointers, which the layer does not
  // free.
  SymbLayer_ptr self = new SymbLayer();
  VamorEnv* env = SymbCache_get_environment(cache);
  self->opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  self->streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  self->printer = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
  self->errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  self->logger = static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER));
  self->name = copy_name(name);
  self->policy = policy;
  // The list is filled to its full capacity with nulls, since size() stands for the capacity and
  // `used` alone tells how much is occupied.
  self->symbols.assign(INITIAL_CAPACITY, nullptr);
  self->kinds.assign(INITIAL_CAPACITY, 0);
  self->cache = cache;
  return self;
}

// Takes the layer's symbols out of the cache before freeing it. The names are copied up to `used`
// only, as the rest of the list is spare capacity.
void SymbLayer_destroy(SymbLayer_ptr self) {
  // The symbols leave the cache in the layer's order (remove triggers run
  // for each; constants lose one reference).
  std::vector<node_ptr> names(self->symbols.begin(), self->symbols.begin() + self->used);
  SymbCache_remove_symbols(self->cache, names.data(), static_cast<uint32_t>(names.size()));
  SymbLayer_destroy_raw(self);
}

// Frees the layer alone: its symbols stay declared in the cache.
void SymbLayer_destroy_raw(SymbLayer_ptr self) {
  free(self->name);
  delete self;
}

// The string belongs to the layer and is valid until the next SymbLayer_set_name or the layer's
// destruction; it may be null.
const char* SymbLayer_get_name(SymbLayer_ptr self) { return self->name; }

void SymbLayer_set_name(SymbLayer_ptr self, const char* name) {
  // Copied before the old name is freed, so passing the layer's own current name works.
  char* fresh = copy_name(name);
  free(self->name);
  self->name = fresh;
}

VamorEnv* SymbLayer_get_environment(SymbLayer_ptr self) {
  return SymbCache_get_environment(self->cache);
}

uint32_t SymbLayer_get_insert_policy(SymbLayer_ptr self) {
  // The default policy is resolved here, so the comparison below never has to deal with it.
  return self->policy == INSERT_DEFAULT ? INSERT_LOW : self->policy;
}

// True when `self` goes before `other`. Equal policies differ in outcome: HIGH goes before another
// HIGH, whereas LOW goes after another LOW and only passes ahead of a BELOW_ALL layer.
bool SymbLayer_must_insert_before(SymbLayer_ptr self, SymbLayer_ptr other) {
  const uint32_t mine = SymbLayer_get_insert_policy(self);
  const uint32_t theirs = SymbLayer_get_insert_policy(other);
  switch (mine) {
    case INSERT_ABOVE_ALL: return true;
    case INSERT_HIGH: return theirs != INSERT_ABOVE_ALL;
    case INSERT_LOW: return theirs == INSERT_BELOW_ALL;
    default: ErrorMgr_internal_error(self->errmgr, "Unexpected layer insertion policy");
  }
}

// ------------------------------------------------------------------ encodings

void SymbLayer_committed_to_enc(SymbLayer_ptr self) {
  ++self->committed;
  if (self->opts != nullptr && opt_verbose_level_gt(self->opts, 4))
    Logger_log(self->logger, "SymbLayer '%s': committed to %d encodings\n", self->display_name(),
               self->committed);
}

// Counterpart of SymbLayer_committed_to_enc: each call must match an earlier commit, or the count
// no longer tells how many encodings hold the layer.
void SymbLayer_removed_from_enc(SymbLayer_ptr self) {
  --self->committed;
  if (self->opts != nullptr && opt_verbose_level_gt(self->opts, 4))
    Logger_log(self->logger, "SymbLayer '%s': removed from encoding (%d remaining)\n",
               self->display_name(), self->committed);
}

int SymbLayer_get_enc_count(SymbLayer_ptr self) { return self->committed; }

// ------------------------------------------------------------------ declaring

bool SymbLayer_can_declare_constant(SymbLayer_ptr self, node_ptr name) {
  // Only this layer is asked, not the whole cache: a constant may already be declared through
  // another layer. The other kinds below need a name that is new to the entire table.
  return self->find(name) == 0;
}
bool SymbLayer_can_declare_var(SymbLayer_ptr self, node_ptr name) {
  return !SymbCache_is_symbol_declared(self->cache, name);
}
bool SymbLayer_can_declare_define(SymbLayer_ptr self, node_ptr name) {
  return SymbLayer_can_declare_var(self, name);
}
bool SymbLayer_can_declare_array_define(SymbLayer_ptr self, node_ptr name) {
  return SymbLayer_can_declare_var(self, name);
}
bool SymbLayer_can_declare_parameter(SymbLayer_ptr self, node_ptr name) {
  return SymbLayer_can_declare_var(self, name);
}
bool SymbLayer_can_declare_function(SymbLayer_ptr self, node_ptr name) {
  return SymbLayer_can_declare_var(self, name);
}
bool SymbLayer_can_declare_variable_array(SymbLayer_ptr self, node_ptr name) {
  return SymbLayer_can_declare_var(self, name);
}

// The cache is called first so that it knows the name when its kind bits are read. Nothing here
// tests for a repeat: declaring the same constant twice in a layer makes two entries and counts
// two.
void SymbLayer_declare_constant(SymbLayer_ptr self, node_ptr name) {
  SymbCache_new_constant(self->cache, name);
  // A constant of the cache's own kind: the name may be known there already.
  self->record(name, SymbCache_get_kind_bits(self->cache, name));
  ++self->constants;
  self->log(3, "SymbLayer '%s': declared new constant '%N'\n", name);
}

// Shared by the three variable kinds. `clash` is printed when the name is taken and `what` is the
// log format. The cache becomes the owner of `type`, which is then only read for the counters.
static void declare_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type, SymbolKind kind,
                        const char* clash, const char* what) {
  self->refuse_declared(name, clash, "Symbol already declared");
  switch (kind) {
    case KIND_STATE_VAR: SymbCache_new_state_var(self->cache, name, type); break;
    case KIND_INPUT_VAR: SymbCache_new_input_var(self->cache, name, type); break;
    default: SymbCache_new_frozen_var(self->cache, name, type); break;
  }
  self->record(name, kind);
  self->count_var(kind, type, 1);
  self->log(3, what, name);
}

void SymbLayer_declare_state_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type) {
  declare_var(self, name, type, KIND_STATE_VAR, "Error: Cannot declare state variable '%N'\n",
              "SymbLayer '%s': declared new state variable '%N'\n");
}
void SymbLayer_declare_input_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type) {
  declare_var(self, name, type, KIND_INPUT_VAR, "Error: Cannot declare input variable '%N'\n",
              "SymbLayer '%s': declared new input variable '%N'\n");
}
void SymbLayer_declare_frozen_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type) {
  declare_var(self, name, type, KIND_FROZEN_VAR, "Error: Cannot declare frozen variable '%N'\n",
              "SymbLayer '%s': declared new frozen variable '%N'\n");
}

void SymbLayer_declare_define(SymbLayer_ptr self, node_ptr name, node_ptr context, node_ptr body) {
  self->refuse_declared(name, "Error: Cannot declare DEFINE '%N'\n",
                        "SymbLayer_declare_define: name already declared\n");
  SymbCache_new_define(self->cache, name, context, body);
  self->record(name, KIND_DEFINE);
  ++self->defines;
  self->log(3, "SymbLayer '%s': declared new DEFINE '%N'\n", name);
}

void SymbLayer_declare_array_define(SymbLayer_ptr self, node_ptr name, node_ptr context,
                                    node_ptr body) {
  self->refuse_declared(name, "Error: Cannot declare define array '%N'\n",
                        "SymbLayer_declare_define: name already declared\n");
  SymbCache_new_array_define(self->cache, name, context, body);
  self->record(name, KIND_ARRAY_DEFINE);
  ++self->array_defines;
  self->log(3, "SymbLayer '%s': declared new define array '%N'\n", name);
}

void SymbLayer_declare_parameter(SymbLayer_ptr self, node_ptr name, node_ptr context,
                                 node_ptr actual) {
  self->refuse_declared(name, "Error: Cannot declare parameter '%N'\n",
                        "SymbLayer_declare_parameter: formal param already declared\n");
  SymbCache_new_parameter(self->cache, name, context, actual);
  self->record(name, KIND_PARAMETER);
  ++self->parameters;
  self->log(3, "SymbLayer '%s': declared new parameter '%N'\n", name);
}

void SymbLayer_declare_function(SymbLayer_ptr self, node_ptr name, node_ptr context,
                                NFunction_ptr fun) {
  SymbCache_new_function(self->cache, name, context, fun);
  self->record(name, KIND_FUNCTION);
  ++self->functions;
  self->log(3, "SymbLayer '%s': declared new function '%N'\n", name);
}

void SymbLayer_declare_variable_array(SymbLayer_ptr self, node_ptr name, SymbType_ptr type) {
  self->refuse_declared(name, "Error: Cannot declare variable array '%N'\n",
                        "Symbol already declared");
  SymbCache_new_variable_array(self->cache, name, type);
  self->record(name, KIND_VARIABLE_ARRAY);
  ++self->variable_arrays;
  self->log(3, "SymbLayer '%s': declared new variable_array '%N'\n", name);
}

// ------------------------------------------------------------------ removing

void SymbLayer_remove_var(SymbLayer_ptr self, node_ptr name) {
  // The type and kind are read while the cache still knows the symbol, and the counters are
  // adjusted before it is removed: the cache owns the type, so the pointer must not be used after
  // the removal.
  SymbType_ptr type = SymbCache_get_var_type(self->cache, name);
  SymbolKind kind;
  if (SymbCache_is_symbol_state_var(self->cache, name)) kind = KIND_STATE_VAR;
  else if (SymbCache_is_symbol_frozen_var(self->cache, name)) kind = KIND_FROZEN_VAR;
  else if (SymbCache_is_symbol_input_var(self->cache, name)) kind = KIND_INPUT_VAR;
  else UTILS_UNREACHABLE_IN(SOURCE, "SymbLayer_remove_var");
  self->count_var(kind, type, -1);
  SymbCache_remove_symbol(self->cache, name);
  self->unrecord(name);
  self->log(3, "SymbLayer '%s': removed variable '%N'\n", name);
}

void SymbLayer_remove_variable_array(SymbLayer_ptr self, node_ptr name) {
  SymbCache_remove_symbol(self->cache, name);
  self->unrecord(name);
  --self->variable_arrays;
  self->log(3, "SymbLayer '%s': removed array '%N'\n", name);
}

void SymbLayer_remove_function(SymbLayer_ptr self, node_ptr name) {
  SymbCache_remove_symbol(self->cache, name);
  self->unrecord(name);
  --self->functions;
  self->log(3, "SymbLayer '%s': removed function '%N'\n", name);
}

void SymbLayer_remove_define(SymbLayer_ptr self, node_ptr name) {
  SymbCache_remove_symbol(self->cache, name);
  self->unrecord(name);
  --self->defines;
  self->log(3, "SymbLayer '%s': removed define '%N'\n", name);
}

// The symbol keeps its place in the layer's order and only its kind changes. `kinds` has to follow
// the cache, as iterations by kind read it there. A boolean variable moves from bool_state_vars to
// bool_frozen_vars along with the main counters.
void SymbLayer_redeclare_state_as_frozen_var(SymbLayer_ptr self, node_ptr name) {
  SymbType_ptr type = SymbCache_get_var_type(self->cache, name);
  SymbCache_redeclare_state_as_frozen_var(self->cache, name);
  self->kinds[self->find(name) - 1] = KIND_FROZEN_VAR;
  self->count_var(KIND_STATE_VAR, type, -1);
  self->count_var(KIND_FROZEN_VAR, type, 1);
}

// ------------------------------------------------------------------ queries

bool SymbLayer_is_symbol_in_layer(SymbLayer_ptr self, node_ptr name) {
  return self->find(name) != 0;
}
// Membership comes from the layer, but whether the name is a variable is asked of the cache.
bool SymbLayer_is_variable_in_layer(SymbLayer_ptr self, node_ptr name) {
  return SymbLayer_is_symbol_in_layer(self, name) && SymbCache_is_symbol_var(self->cache, name);
}
int SymbLayer_get_constants_num(SymbLayer_ptr self) { return self->constants; }
int SymbLayer_get_state_vars_num(SymbLayer_ptr self) { return self->state_vars; }
int SymbLayer_get_input_vars_num(SymbLayer_ptr self) { return self->input_vars; }
int SymbLayer_get_frozen_vars_num(SymbLayer_ptr self) { return self->frozen_vars; }
int SymbLayer_get_bool_state_vars_num(SymbLayer_ptr self) { return self->bool_state_vars; }
int SymbLayer_get_bool_input_vars_num(SymbLayer_ptr self) { return self->bool_input_vars; }
int SymbLayer_get_bool_frozen_vars_num(SymbLayer_ptr self) { return self->bool_frozen_vars; }
int SymbLayer_get_defines_num(SymbLayer_ptr self) { return self->defines; }
int SymbLayer_get_functions_num(SymbLayer_ptr self) { return self->functions; }
int SymbLayer_get_array_defines_num(SymbLayer_ptr self) { return self->array_defines; }
int SymbLayer_get_variable_arrays_num(SymbLayer_ptr self) { return self->variable_arrays; }
int SymbLayer_get_parameters_num(SymbLayer_ptr self) { return self->parameters; }
int SymbLayer_get_vars_num(SymbLayer_ptr self) {
  return self->state_vars + self->input_vars + self->frozen_vars;
}
int SymbLayer_get_symbols_num(SymbLayer_ptr self) {
  // Matches used - empty, because each record and unrecord goes with one step of one counter; a
  // new kind needs its counter added here too.
  return self->constants + self->state_vars + self->input_vars + self->frozen_vars +
         self->defines + self->functions + self->array_defines + self->variable_arrays +
         self->parameters;
}
uint32_t SymbLayer_get_array_capacity(SymbLayer_ptr self) {
  // Allocated positions, not symbols: a layer that has declared nine names reports 16.
  return static_cast<uint32_t>(self->symbols.size());
}

// ------------------------------------------------------------------ iteration

void SymbLayer_gen_iter(SymbLayer_ptr self, SymbLayerIter* iter, uint32_t mask) {
  iter->mask = mask;
  iter->filter = nullptr;
  iter->arg = nullptr;
  uint32_t i = 0;
  while (i < self->used && (self->symbols[i] == nullptr || (self->kinds[i] & mask) == 0))
    ++i;
  iter->index = i;
}

bool SymbLayer_iter_is_end(SymbLayer_ptr self, const SymbLayerIter* iter) {
  return iter->index >= self->used;
}

node_ptr SymbLayer_iter_get_symbol(SymbLayer_ptr self, const SymbLayerIter* iter) {
  // Valid only while SymbLayer_iter_is_end is false; past `used` there are null entries or the end
  // of the list.
  return self->symbols[iter->index];
}

void SymbLayer_iter_next(SymbLayer_ptr self, SymbLayerIter* iter) {
  // Starts one past the current symbol and skips holes before the filter can see them. The filter
  // runs ahead of the mask here, unlike in SymbLayer_iter_set_filter.
  uint32_t i = iter->index + 1;
  while (i < self->used &&
         (self->symbols[i] == nullptr || !self->accepts(iter, self, i, true)))
    ++i;
  iter->index = i;
}

void SymbLayer_iter_set_filter(SymbLayer_ptr self, SymbLayerIter* iter,
                               SymbLayerIterFilterFun filter, void* arg) {
  iter->filter = filter;
  iter->arg = arg;
  // Starts at the current symbol rather than the next one, as that symbol was chosen by kind alone
  // and may fail the new filter.
  uint32_t i = iter->index;
  while (i < self->used &&
         (self->symbols[i] == nullptr || !self->accepts(iter, self, i, false)))
    ++i;
  iter->index = i;
}

unsigned int SymbLayer_iter_count(SymbLayer_ptr self, const SymbLayerIter* iter) {
  // Works on a copy, so the caller's iterator does not move. It counts from the current symbol to
  // the end, not from the start of the layer.
  SymbLayerIter it = *iter;
  unsigned int n = 0;
  for (; !SymbLayer_iter_is_end(self, &it); SymbLayer_iter_next(self, &it)) ++n;
  return n;
}

// `iter` is passed by value, so the caller's iterator stays where it is. The list is new and keeps
// the declaration order.
NodeList_ptr SymbLayer_iter_to_list(SymbLayer_ptr self, SymbLayerIter iter) {
  NodeList_ptr list = NodeList_create();
  for (; !SymbLayer_iter_is_end(self, &iter); SymbLayer_iter_next(self, &iter))
    NodeList_append(list, SymbLayer_iter_get_symbol(self, &iter));
  return list;
}

Set_t SymbLayer_iter_to_set(SymbLayer_ptr self, SymbLayerIter iter) {
  Set_t set = Set_make_empty();
  // Set_add_member returns the resulting set, which must replace the old handle at each step.
  for (; !SymbLayer_iter_is_end(self, &iter); SymbLayer_iter_next(self, &iter))
    set = Set_add_member(set, SymbLayer_iter_get_symbol(self, &iter));
  return set;
}

bool SymbLayer_iter_filter_bool_vars(SymbLayer_ptr self, node_ptr symbol, void*) {
  // The variable test comes first so that a type is requested for variables only:
  // SymbLayer_iter_next calls filters before the mask, so defines, constants and other kinds
  // arrive here too.
  return SymbCache_is_symbol_var(self->cache, symbol) &&
         SymbType_is_boolean(SymbCache_get_var_type(self->cache, symbol));
}
