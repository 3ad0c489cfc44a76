/*
 * Rebuilds expression trees bottom-up out of the manager's shared nodes, so that equal structures
 * end up as one pointer. MasterNormalizer_normalize_node is the outer entry: it picks the walker
 * for the node's kind, whose normalize_node runs rebuild_shared, and children of foreign kinds go
 * back through the master. Two records save repeated work: the normal tag on the nodes, which
 * outlives a call, and the master's memo, which is emptied when the outer entry returns. Code
 * already inside a normalization must therefore use master_normalizer_normalize_node, which leaves
 * the memo alone.
 */
#include "core/node/normalizers/normalizers.h"

#include <algorithm>
#include <vector>

#include "core/node/WordNumber.h"
#include "core/node/node_env.h"

/* -------------------------------------------------------------- normalizers */

size_t MasterNormalizer::slot_of(node_ptr n) const {
  // The top bits of the product choose the slot: with 64 slots shift_ is 58, which gives 0 to 63.
  // A shift by 64 is undefined, so this may only run once the table has slots; lookup_cache and
  // insert_cache both see to that first.
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(n) * 0x9e3779b97f4a7c15ull) >> shift_);
}

// Null means either "not in the memo" or "recorded with a null result"; callers treat both as a
// miss. The probe loop has no bound of its own: it ends because insert_cache keeps at least half
// the slots empty.
node_ptr MasterNormalizer::lookup_cache(node_ptr n) const {
  if (n == nullptr) return has_null_ ? null_value_ : nullptr;
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = slot_of(n);; i = (i + 1) & mask) {
    if (slots_[i].key == n) return slots_[i].value;
    if (slots_[i].key == nullptr) return nullptr;
  }
}

// The count must be a power of two, since probing wraps with count - 1 as a mask.
void MasterNormalizer::resize(size_t count) {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(count, Slot{nullptr, nullptr});
  shift_ = 64;
  // One step off 64 for each halving: 128 slots take seven, leaving a shift of 57.
  for (size_t c = count; c > 1; c >>= 1) --shift_;
  filled_.clear();
  // Inserting again also refills filled_ with the new slot numbers. It cannot start another
  // resize, because the old entries fill at most half of the larger table.
  for (const Slot& s : old)
    if (s.key != nullptr) insert_cache(s.key, s.value);
}

// Null has its own field because a null key marks an empty slot. The table doubles before it would
// pass half full: the 33rd entry of 64 slots makes 66 > 64 and moves it to 128.
void MasterNormalizer::insert_cache(node_ptr n, node_ptr result) {
  if (n == nullptr) {
    has_null_ = true;
    null_value_ = result;
    return;
  }
  // At most half full, so that probes stay short.
  if (2 * (filled_.size() + 1) > slots_.size()) resize(slots_.empty() ? 64 : 2 * slots_.size());
  const size_t mask = slots_.size() - 1;
  size_t i = slot_of(n);
  while (slots_[i].key != nullptr && slots_[i].key != n) i = (i + 1) & mask;
  // Only a newly taken slot is noted in filled_; a repeated key just has its value replaced. The
  // length of filled_ is thus the number of entries, which the growth test relies on.
  if (slots_[i].key == nullptr) {
    slots_[i].key = n;
    filled_.push_back(static_cast<uint32_t>(i));
  }
  slots_[i].value = result;
}

void MasterNormalizer::clear_cache() {
  has_null_ = false;
  null_value_ = nullptr;
  // Up to 65,536 slots the table is kept and only the used slots are reset; from 131,072 on it is
  // released, and the next insertion starts again at 64.
  if (slots_.size() > (size_t{1} << 16)) {
    // A large tree grew the table: give its memory back.
    std::vector<Slot>().swap(slots_);
    std::vector<uint32_t>().swap(filled_);
    shift_ = 64;
    return;
  }
  for (uint32_t i : filled_) slots_[i] = Slot{nullptr, nullptr};
  filled_.clear();
}

// Reached when a subclass does not override it, or on an object made by NormalizerBase_create.
node_ptr NormalizerBase::normalize_node(node_ptr) {
  node_env_internal_error(env(), "NormalizerBase: Pure virtual method normalize_node not implemented\n");
}

// The cast is unchecked, so a normalizer may only be registered with a MasterNormalizer, not with
// another kind of master walker.
MasterNormalizer_ptr NormalizerBase::master_normalizer() const {
  return static_cast<MasterNormalizer_ptr>(master());
}

NodeMgr_ptr NormalizerBase::node_mgr() const { return node_env_get_node_mgr(env()); }

namespace {

/* Rebuilds a tree bottom-up out of shared nodes, without recursion over the
   nodes this normalizer handles (long chains such as a left-nested
   conjunction of many thousands of terms stay within a small stack). Children
   of kinds this normalizer does not handle go to the master. `leaf` rebuilds
   a node whose children are values, returning false for a composite node. */
node_ptr rebuild_shared(NormalizerBase_ptr self, node_ptr root,
                        bool (*leaf)(NormalizerBase_ptr, node_ptr, node_ptr*)) {
  MasterNormalizer_ptr master = self->master_normalizer();
  NodeMgr_ptr mgr = self->node_mgr();
  node_ptr direct;
  if (root == nullptr) return nullptr;
  // What this manager already marked normal is rebuilt to itself.
  if (mgr->is_marked_normal(root)) return root;
  // A leaf root is not put in the memo here: NormalizerBase_normalize_node records the result for
  // the root.
  if (leaf(self, root, &direct)) {
    mgr->mark_normal(direct);
    return direct;
  }

  struct Frame {
    // The node being rebuilt; `right` below keeps its finished right child while the left one is
    // worked on.
    node_ptr n;
    int done;  // 0: right child pending, 1: left child pending
    node_ptr right;
  };
  // Most calls normalise a name or a small expression: their frames stay
  // in the call's own array, and only a deeper tree takes a heap block
  // (where a vector allocated for every call).
  struct Frames {
    Frame local[32];
    std::vector<Frame> heap;
    // Points into the object itself until the first growth, so a Frames must not be copied.
    Frame* data = local;
    size_t count = 0;
    size_t capacity = 32;
    void push_back(const Frame& f) {
      if (count == capacity) {
        // The frames are copied before the swap, because from the second growth on `data` points
        // into the old heap block. Growing invalidates references from back(), which is why the
        // loop fetches its frame anew on each turn.
        std::vector<Frame> bigger(capacity * 2);
        std::copy(data, data + count, bigger.begin());
        heap.swap(bigger);
        data = heap.data();
        capacity *= 2;
      }
      data[count++] = f;
    }
    Frame& back() { return data[count - 1]; }
    void pop_back() { --count; }
    size_t size() const { return count; }
  } stack;
  stack.push_back({root, 0, nullptr});
  node_ptr value = nullptr;
  bool have_value = false;
  while (true) {
    Frame& f = stack.back();
    // A separate flag is needed because null is a valid finished child. For AND(a, b), b arrives
    // first and is stored in f.right, then a arrives and both go to find_node. The
    // right-before-left order also decides the creation numbers of new nodes, so swapping it would
    // change any order based on ids.
    if (have_value) {
      have_value = false;
      if (f.done == 0) {
        f.right = value;
        f.done = 1;
      } else {
        node_ptr built = mgr->find_node(f.n->type, value, f.right, vamor_yylineno);
        // A shared node over normal children is normal.
        mgr->mark_normal(built);
        const bool is_root = stack.size() == 1;
        // The frame must be read before pop_back. The root is left out, as its result is recorded
        // by NormalizerBase_normalize_node.
        if (!is_root && master != nullptr) master->insert_cache(f.n, built);
        stack.pop_back();
        if (is_root) return built;
        value = built;
        have_value = true;
        continue;
      }
    }
    node_ptr child = (stack.back().done == 0) ? stack.back().n->right : stack.back().n->left;
    // Resolve the child without descending when possible.
    if (child == nullptr) {
      value = nullptr;
    } else if (mgr->is_marked_normal(child)) {
      value = child;
    } else if (!self->can_handle(child)) {
      // The one place that recurses on the machine stack: its depth grows with the changes between
      // normalizers along a path, not with the length of a chain.
      value = master != nullptr ? master_normalizer_normalize_node(master, child) : nullptr;
    } else if (master != nullptr && master->lookup_cache(child) != nullptr) {
      value = master->lookup_cache(child);
    } else if (leaf(self, child, &direct)) {
      mgr->mark_normal(direct);
      if (master != nullptr) master->insert_cache(child, direct);
      value = direct;
    } else {
      stack.push_back({child, 0, nullptr});
      continue;
    }
    have_value = true;
  }
}

// These kinds keep values where composite nodes keep children, so walking into them would treat a
// text or a number as a node.
bool core_leaf(NormalizerBase_ptr self, node_ptr n, node_ptr* out) {
  switch (n->type) {
    case FAILURE: case BOOLEAN: case FALSE: case TRUE: case ATOM: case NUMBER: case BIT:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      *out = NodeMgr_share_node(self->node_mgr(), n);
      return true;
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: {
      WordNumberMgr_ptr words = node_env_get_word_number_mgr(self->env());
      WordNumber_ptr w = reinterpret_cast<WordNumber_ptr>(n->left);
      // The word is normalized before the lookup because find_node sees only the pointer in the
      // left child, not the word's value.
      if (words != nullptr) w = WordNumberMgr_normalize_word_number(words, w);
      *out = NodeMgr_find_node(self->node_mgr(), n->type, NODE_PTR(w), nullptr);
      return true;
    }
    default:
      return false;
  }
}

// Treats every PSL node as composite; names and constants lie outside its range of kinds and go to
// the master.
bool psl_leaf(NormalizerBase_ptr, node_ptr, node_ptr*) { return false; }

}  // namespace

NormalizerCore::NormalizerCore(VamorEnv* env, const char* name)
    : NormalizerBase(env, name, NODE_STATEMENTS_FIRST, NODE_EXPR_END - NODE_STATEMENTS_FIRST + 1) {}

node_ptr NormalizerCore::normalize_node(node_ptr n) { return rebuild_shared(this, n, core_leaf); }

NormalizerPsl::NormalizerPsl(VamorEnv* env, const char* name)
    : NormalizerBase(env, name, 1000, 62) {}

node_ptr NormalizerPsl::normalize_node(node_ptr n) { return rebuild_shared(this, n, psl_leaf); }

MasterNormalizer_ptr MasterNormalizer_create(VamorEnv* env) { return new MasterNormalizer(env); }

// Gives null for a kind that no registered walker handles. The memo is not cleared here, so nested
// calls share it.
node_ptr master_normalizer_normalize_node(MasterNormalizer_ptr self, node_ptr n) {
  if (n != nullptr && node_env_get_node_mgr(self->env())->is_marked_normal(n)) return n;
  NodeWalker_ptr w = self->walker_for(n);
  if (w == nullptr) return nullptr;
  return NormalizerBase_normalize_node(static_cast<NormalizerBase_ptr>(w), n);
}

node_ptr MasterNormalizer_normalize_node(MasterNormalizer_ptr self, node_ptr n) {
  // A destructor does the clearing so that it also happens when an exception unwinds. The memo is
  // keyed by address, and a node changed through the setters between two calls would otherwise
  // find its old result.
  struct ClearOnExit {
    MasterNormalizer_ptr m;
    ~ClearOnExit() { m->clear_cache(); }
  } guard{self};
  return master_normalizer_normalize_node(self, n);
}

node_ptr MasterNormalizer_lookup_cache(MasterNormalizer_ptr self, node_ptr n) {
  return self->lookup_cache(n);
}
void MasterNormalizer_insert_cache(MasterNormalizer_ptr self, node_ptr n, node_ptr result) {
  self->insert_cache(n, result);
}

NormalizerBase_ptr NormalizerBase_create(VamorEnv* env, const char* name, int first,
                                         uint64_t count) {
  return new NormalizerBase(env, name, first, count);
}

// A null result is stored but never counts as a hit, so such a node is worked out again each time.
node_ptr NormalizerBase_normalize_node(NormalizerBase_ptr self, node_ptr n) {
  MasterNormalizer_ptr master = self->master_normalizer();
  if (master != nullptr) {
    node_ptr hit = master->lookup_cache(n);
    if (hit != nullptr) return hit;
  }
  node_ptr result = self->normalize_node(n);
  if (master != nullptr) master->insert_cache(n, result);
  return result;
}

// For a node that may belong to another normalizer; in that case self must have a master, which is
// used without a test.
node_ptr normalizer_base_throw_normalize_node(NormalizerBase_ptr self, node_ptr n) {
  if (self->can_handle(n)) return NormalizerBase_normalize_node(self, n);
  return master_normalizer_normalize_node(self->master_normalizer(), n);
}

NormalizerBase_ptr NormalizerCore_create(VamorEnv* env, const char* name) {
  return new NormalizerCore(env, name);
}
NormalizerBase_ptr NormalizerPsl_create(VamorEnv* env, const char* name) {
  return new NormalizerPsl(env, name);
}
