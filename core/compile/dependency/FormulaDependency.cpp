// The dependency master, the walker base, the memo and the core walker.
#include "core/compile/dependency/FormulaDependency.h"

#include <deque>
#include <exception>
#include <initializer_list>
#include <unordered_set>
#include <vector>

#include "core/compile/compileInt.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/wff/ExprTime.h"

using namespace compile_int;

namespace {

// Computes the set of variables, and on request DEFINE names, that an expression depends on. A
// question enters through FormulaDependency_get_dependencies, which fetches the symbol table's
// memo and hands the node to the master's dispatch; the walker found there looks in the memo
// before applying its own rule. The core rule recurses through DependencyBase_get_dependencies, so
// sub-expressions meet the same memo and may land in another walker. Filter, time and context
// travel down as arguments and form part of the memo key. A DEFINE is marked in the memo while its
// body is walked, which exposes circular definitions.
node_ptr const kEmptySet = NODE_FROM_INT(-11);
// Both marks are integers cast to node pointers and must not be dereferenced or released.
// kEmptySet records a finished answer with nothing in it, kInProgress an answer still being worked
// out.
node_ptr const kInProgress = NODE_FROM_INT(-10);

// Null counts as a mark because a missing key reads as null. Whatever fails this test is a real
// set on which the memo holds a reference.
bool is_mark(void* v) { return v == nullptr || v == kEmptySet || v == kInProgress; }

assoc_retval free_memo_entry(void*, void* value, void*) {
  if (!is_mark(value)) Set_release(static_cast<Set_t>(value));
  return ASSOC_DELETE;
}

/* Marks a DEFINE's dependencies as being computed.  When the computation is
   abandoned by an error, the mark is dropped: left behind, it would make
   the next question about that DEFINE report a circular definition. */
class InProgressMark {
 public:
  // The mark has to be in the memo before the body is walked, since meeting the same key again
  // from inside the body is what reveals the cycle.
  InProgressMark(hash_ptr memo, node_ptr key) : memo_(memo), key_(key) {
    insert_assoc(memo_, key_, kInProgress);
  }
  ~InProgressMark() {
    // uncaught_ holds the number of exceptions in flight at construction, so only one raised since
    // then counts. A mark built during another unwinding (1 before, 1 after) does not mistake its
    // normal exit for a failure. On a normal exit the finished answer has already replaced the
    // mark.
    if (std::uncaught_exceptions() > uncaught_ && find_assoc(memo_, key_) == kInProgress)
      remove_assoc(memo_, key_);
  }
  InProgressMark(const InProgressMark&) = delete;
  InProgressMark& operator=(const InProgressMark&) = delete;

 private:
  hash_ptr memo_;
  node_ptr key_;
  int uncaught_ = std::uncaught_exceptions();
};

// Covers the node types from NODE_STATEMENTS_FIRST to NODE_EXPR_END, both included, hence the + 1
// in the count. It also accepts null, so a missing operand can be walked like any other and yields
// the empty set.
class DependencyCore : public DependencyBase {
 public:
  DependencyCore(VamorEnv* env, const char* name)
      : DependencyBase(env, name, NODE_STATEMENTS_FIRST, NODE_EXPR_END - NODE_STATEMENTS_FIRST + 1,
                       true) {}
  Set_t get_dependencies(SymbTable_ptr st, node_ptr formula, node_ptr context, int filter,
                         bool preserve_time, int time, hash_ptr memo) override;

 private:
  Set_t symbol_dependencies(SymbTable_ptr st, node_ptr name, int filter, bool preserve_time,
                            int time, hash_ptr memo);
};

}  // namespace

// ------------------------------------------------------------------ memo

node_ptr dependency_memo_key(VamorEnv* env, node_ptr formula, node_ptr context, int filter,
                             bool preserve_time, int time) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  // Packs three values without overlap: filter in bits 0 to 4, preserve_time in bit 5, time from
  // bit 6 up. Adding 2 brings the lowest time, DEP_TIME_CURRENT, to 0. Filter 15 with
  // preserve_time set and time -1 gives 15 + 32 + 64 = 111.
  const int tag = (filter & 31) | (preserve_time ? 32 : 0) | ((time + 2) << 6);
  /* Without a context the formula stands for itself: one node per key
     instead of two, for the keys of flat models (nearly all of them), which
     live as long as the node manager. A formula CONTEXT(c, g) taken without
     a context then shares the key of g in context c, and it has the same
     dependencies. */
  node_ptr scoped = context == nullptr ? formula : NodeMgr_find_node(nodes, CONTEXT, context, formula);
  return NodeMgr_find_node(nodes, CONS, scoped, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(tag), nullptr));
}

bool dependency_memo_lookup(hash_ptr memo, node_ptr key, Set_t* out) {
  void* v = find_assoc(memo, key);
  // A DEFINE in progress is reported as a plain miss with *out untouched, so a caller that must
  // notice a cycle has to look for the mark itself, as symbol_dependencies does.
  if (v == nullptr || v == kInProgress) return false;
  *out = v == kEmptySet ? Set_make_empty() : Set_copy(static_cast<Set_t>(v));
  return true;
}

// The memo takes its own reference and the caller keeps the one it had, which is why callers pass
// get() here and still return the set afterwards. Overwriting is normal: when CONTEXT(c, g) is
// walked without a context, g in context c is stored under the shared key and the CONTEXT node
// then stores there again, so the older set must be released.
void dependency_memo_insert(hash_ptr memo, node_ptr key, Set_t value) {
  void* old = find_assoc(memo, key);
  if (!is_mark(old)) Set_release(static_cast<Set_t>(old));
  if (Set_is_empty(value))
    insert_assoc(memo, key, kEmptySet);
  else
    insert_assoc(memo, key, Set_copy(Set_freeze(value)));
}

// The memo lives in the symbol table's named cache, and callers only borrow it. free_memo_entry is
// registered with it so that discarded entries give back their sets.
hash_ptr formula_dependency_get_hash(SymbTable_ptr st) {
  return SymbTable_get_cache_hash(st, "fdh", nullptr, nullptr, free_memo_entry, nullptr,
                                  symb_table_hash_cleaner_trigger, nullptr);
}

// Emptying the memo during a walk would also drop the in-progress marks, and a circular DEFINE
// would then be walked again instead of reported.
void FormulaDependency_clear_memo(SymbTable_ptr st) {
  clear_assoc_and_free_entries(formula_dependency_get_hash(st), free_memo_entry);
}

// ---------------------------------------------------------- master and base

FormulaDependency_ptr FormulaDependency_create(VamorEnv* env) { return new FormulaDependency(env); }
void FormulaDependency_destroy(FormulaDependency_ptr self) { Object_destroy(self); }

Set_t DependencyBase::get_dependencies(SymbTable_ptr, node_ptr, node_ptr, int, bool, int, hash_ptr) {
  ErrorMgr_internal_error(errmgr(env()),
                          "DependencyBase: Pure virtual method get_dependencies not implemented\n");
}

DependencyBase_ptr DependencyBase_create(VamorEnv* env, const char* name, int first, int count) {
  return new DependencyBase(env, name, first, count, false);
}

// A node that no walker covers gives the empty set, not an error. The cast relies on every walker
// registered with this master being a DependencyBase.
Set_t formula_dependency_dispatch(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr formula,
                                  node_ptr context, int filter, bool preserve_time, int time,
                                  hash_ptr memo) {
  NodeWalker_ptr w = self->walker_for(formula);
  if (w == nullptr) return Set_make_empty();
  return DependencyBase_get_dependencies(static_cast<DependencyBase_ptr>(w), st, formula, context,
                                         filter, preserve_time, time, memo);
}

Set_t DependencyBase_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr formula,
                                      node_ptr context, int filter, bool preserve_time, int time,
                                      hash_ptr memo) {
  // Delegation comes before the memo: the dispatch re-enters this function with the walker it
  // finds, and the lookup is made then.
  if (!self->can_handle(formula))
    return formula_dependency_dispatch(static_cast<FormulaDependency_ptr>(self->master()), st,
                                       formula, context, filter, preserve_time, time, memo);
  // Null formulas and filter 0 bypass the memo because the core walker answers both with an empty
  // set at once and never stores them.
  if (formula != nullptr && filter != 0) {
    Set_t hit = nullptr;
    if (dependency_memo_lookup(
            memo, dependency_memo_key(self->env(), formula, context, filter, preserve_time, time), &hit))
      return hit;
  }
  // Nothing is stored on this path; a walker's rule has to store its own answer, as DependencyCore
  // does at its end.
  return self->get_dependencies(st, formula, context, filter, preserve_time, time, memo);
}

Set_t FormulaDependency_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st,
                                         node_ptr formula, node_ptr context, int filter,
                                         bool preserve_time) {
  // Null has to be caught before the line number is read from the node.
  if (formula == nullptr) return Set_make_empty();
  LineScope line(node_get_lineno(formula));
  return formula_dependency_dispatch(self, st, formula, context, filter, preserve_time,
                                     DEP_TIME_CURRENT, formula_dependency_get_hash(st));
}

// The filter is 1 + 2 + 4 + 8 = 15, without the DEFINES bit. As preserve_time is false, a state
// variable v and next(v) both contribute plain v.
Set_t FormulaDependency_get_all_dependencies(FormulaDependency_ptr self, SymbTable_ptr st,
                                             node_ptr formula, node_ptr context) {
  return FormulaDependency_get_dependencies(self, st, formula, context, DEP_FILTER_ALL_VARS, false);
}

// ------------------------------------------------------------- core walker

DependencyBase_ptr DependencyCore_create(VamorEnv* env, const char* name) {
  return new DependencyCore(env, name);
}

// Expects a resolved name and decides by the kind of symbol. The caller filters out constants
// beforehand, so a name that matches no kind here is reported as undefined.
Set_t DependencyCore::symbol_dependencies(SymbTable_ptr st, node_ptr name, int filter,
                                          bool preserve_time, int time, hash_ptr memo) {
  VamorEnv* env = this->env();
  NodeMgr_ptr nodes = NodeMgr_get(env);
  auto* master_ = static_cast<FormulaDependency_ptr>(master());
  if (SymbTable_is_symbol_var(st, name)) {
    const bool input = SymbTable_is_symbol_input_var(st, name);
    // DEP_FILTER_NEXT is not tested: the NEXT case has already turned it into DEP_FILTER_CURRENT
    // for its operand. With filter 2 alone, a state variable outside any NEXT is therefore left
    // out.
    const bool included = ((filter & DEP_FILTER_INPUT) && input) ||
                          ((filter & DEP_FILTER_CURRENT) && SymbTable_is_symbol_state_var(st, name)) ||
                          ((filter & DEP_FILTER_FROZEN) && SymbTable_is_symbol_frozen_var(st, name));
    if (!included) return Set_make_empty();
    node_ptr v = name;
    // Input variables stay plain under NEXT. At DEP_TIME_CURRENT (-2) neither branch applies and
    // the bare name is returned.
    if (preserve_time && time == DEP_TIME_NEXT && !input)
      v = ExprMgr_next(exprs(env), name, st);
    else if (preserve_time && time >= 0)
      v = ExprMgr_attime(exprs(env), name, time, st);
    return Set_make_singleton(v);
  }
  if (SymbTable_is_symbol_define(st, name)) {
    // The name is already resolved, so the key has no context and is the same wherever the DEFINE
    // is reached from.
    node_ptr key = dependency_memo_key(env, name, nullptr, filter, preserve_time, time);
    void* found = find_assoc(memo, key);
    // This test must precede the lookup, which would report the mark as a miss and let the walk
    // recurse without end.
    if (found == kInProgress) ErrorMgr_error_recursively_defined(errmgr(env), name);
    Set_t result = nullptr;
    if (dependency_memo_lookup(memo, key, &result)) return result;
    OwnedSet deps;
    {
      // The mark's scope spans the walk and the store; deps is declared outside it so that the
      // answer outlives the mark.
      InProgressMark mark(memo, key);
      ErrorMgr_io_atom_push(errmgr(env), name);
      deps.reset(formula_dependency_dispatch(master_, st, SymbTable_get_define_body(st, name),
                                             SymbTable_get_define_context(st, name), filter,
                                             preserve_time, time, memo));
      ErrorMgr_io_atom_pop(errmgr(env));
      // Added before the store so that the memo and the returned set agree. The filter is part of
      // the key, so answers with and without DEFINE names stay apart.
      if (filter & DEP_FILTER_DEFINES) deps.add(name);
      dependency_memo_insert(memo, key, deps.get());
    }
    return deps.release();
  }
  if (SymbTable_is_symbol_array_define(st, name)) {
    OwnedSet deps(formula_dependency_dispatch(master_, st, SymbTable_get_array_define_body(st, name),
                                              SymbTable_get_array_define_context(st, name), filter,
                                              preserve_time, time, memo));
    if (filter & DEP_FILTER_DEFINES) deps.add(name);
    return deps.release();
  }
  if (SymbTable_is_symbol_variable_array(st, name)) {
    SymbType_ptr t = SymbTable_get_variable_array_type(st, name);
    OwnedSet deps;
    // Both bounds are included: 0 and 3 give four elements. An element that is itself an array is
    // expanded by the recursion, and an upper bound below the lower one gives the empty set.
    for (int i = SymbType_get_array_lower_bound(t); i <= SymbType_get_array_upper_bound(t); ++i) {
      node_ptr element = NodeMgr_find_node(nodes, ARRAY, name,
                                           NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(i), nullptr));
      deps.absorb(symbol_dependencies(st, element, filter, preserve_time, time, memo));
    }
    return deps.release();
  }
  StreamMgr_nprint_error(streams(env), MasterPrinter_get_wff(env), "Undefined symbol \"%N\"\n", name);
  ErrorMgr_exit(errmgr(env), 1);
}

Set_t DependencyCore::get_dependencies(SymbTable_ptr st, node_ptr f, node_ptr context, int filter,
                                       bool pt, int time, hash_ptr memo) {
  if (f == nullptr || filter == 0) return Set_make_empty();
  VamorEnv* env = this->env();
  // Going through DependencyBase_get_dependencies rather than the method itself brings in the memo
  // and, for nodes outside this walker's range, the other walkers.
  auto deps = [&](node_ptr x, node_ptr ctx, int flt, int tm) {
    return DependencyBase_get_dependencies(this, st, x, ctx, flt, pt, tm, memo);
  };
  auto d = [&](node_ptr x) { return deps(x, context, filter, time); };
  /* The union of the parts' dependencies, in the parts' order; the parts
     are walked last to first. */
  auto unite = [&](std::initializer_list<node_ptr> parts) {
    // There is room for three parts at most. Owning each set here means those already computed are
    // released if a later walk throws.
    OwnedSet sets[3];
    const size_t n = parts.size();
    for (size_t i = n; i-- > 0;) sets[i].reset(d(parts.begin()[i]));
    OwnedSet all(sets[0].release());
    for (size_t i = 1; i < n; ++i) all.absorb(sets[i].release());
    return all.release();
  };
  /* A tree of one connective (the conjunction of a whole network's
     synchronisation constraints, say) is walked as one list of operands:
     the memo keeps the tree's set, not the growing set of every link
     (memory quadratic in the chain's length), and the walk needs no stack
     per link.  The operands are walked last to first and united first to
     last, as above; a link already in the memo is an operand, and an
     operand met twice (a shared sub-term) adds nothing the second time. */
  auto unite_tree = [&](node_ptr top) {
    const int op = node_get_type(top);
    struct Operand {
      Operand(node_ptr t, bool k, Set_t s) : term(t), known(k), set(s) {}
      node_ptr term;
      bool known;  // the set came from the memo
      OwnedSet set;
    };
    // A deque grows at its end without moving its elements, so each operand and the set it owns
    // stay where they were built.
    std::deque<Operand> operands;  // left to right
    std::unordered_set<node_ptr> seen;
    std::vector<node_ptr> pending{top};
    while (!pending.empty()) {
      node_ptr n = pending.back();
      pending.pop_back();
      if (!seen.insert(n).second) continue;
      Set_t hit = nullptr;
      const bool link = n != nullptr && node_get_type(n) == op;
      // The top is excluded because DependencyBase_get_dependencies looked it up before calling
      // this rule.
      if (link && n != top &&
          dependency_memo_lookup(memo, dependency_memo_key(env, n, context, filter, pt, time), &hit)) {
        operands.emplace_back(n, true, hit);
      } else if (link) {
        // The right child is pushed first so that the left one is popped first. AND(AND(a, b), c)
        // thus yields the operands a, b, c, which are walked c, b, a and united a, b, c.
        pending.push_back(cdr(n));
        pending.push_back(car(n));
      } else {
        operands.emplace_back(n, false, Set_make_empty());
      }
    }
    for (auto i = operands.rbegin(); i != operands.rend(); ++i)
      if (!i->known) i->set.reset(d(i->term));
    OwnedSet all;
    for (Operand& part : operands) all.absorb(part.set.release());
    return all.release();
  };
  OwnedSet result;
  bool store = true;
  switch (node_get_type(f)) {
    // The children of these nodes are not walked. The empty answer is memoised like any other.
    case FAILURE: case TWODOTS: case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case UWCONST:
    case SWCONST: case WSIZEOF: case CAST_TOINT:
      break;
    case ATTIME:
      result.reset(deps(car(f), context, filter, ExprMgr_attime_get_time(exprs(env), f)));
      break;
    case CONTEXT:
      // The node's own context replaces the incoming one; the two are not combined.
      result.reset(deps(cdr(f), car(f), filter, time));
      break;
    case AND: case OR: {
      // Most conjunctions are small: the list walk (and its allocations)
      // only where an operand continues the tree.
      const auto continues = [&](node_ptr x) { return x != nullptr && node_get_type(x) == node_get_type(f); };
      result.reset(continues(car(f)) || continues(cdr(f)) ? unite_tree(f) : unite({car(f), cdr(f)}));
      break;
    }
    case EU: case AU: case MINU: case MAXU: case CONS: case EQDEF: case COLON: case IMPLIES:
    case IFF: case XOR: case XNOR: case S: case U: case T: case V: case EQUAL:
    case NOTEQUAL: case LT: case GT: case LE: case GE: case UNION: case SETIN: case MOD: case PLUS:
    case MINUS: case TIMES: case DIVIDE: case LSHIFT: case RSHIFT: case LROTATE: case RROTATE:
    case CONCATENATION: case EXTEND:
      result.reset(unite({car(f), cdr(f)}));
      break;
    // Only the left child is walked, also for the bounded operators; the right child adds nothing
    // to the set.
    case EBU: case ABU: case NOT: case EX: case AX: case EF: case AF: case EG: case AG: case EBF:
    case EBG: case ABF: case ABG: case X: case G: case F: case Y: case Z: case H: case O:
    case UMINUS: case SMALLINIT: case BIT: case UNSIGNED_WORD: case SIGNED_WORD: case CAST_BOOL:
    case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: case WRESIZE: case FLOOR:
      result.reset(d(car(f)));
      break;
    case CASE: case IFTHENELSE:
      result.reset(unite({car(car(f)), cdr(car(f)), cdr(f)}));
      break;
    case BIT_SELECTION: case WAWRITE:
      result.reset(unite({car(f), car(cdr(f)), cdr(cdr(f))}));
      break;
    case WAREAD:
      result.reset(unite({cdr(f), car(f)}));
      break;
    case ARRAY_DEF: case COUNT:
      // The list is walked and united front to back, and an empty list gives the empty set.
      for (node_ptr l = car(f); l != nullptr; l = cdr(l)) result.absorb(d(car(l)));
      break;
    case NFUNCTION: case CONSTARRAY:
      result.reset(d(cdr(f)));
      break;
    case NEXT: {
      // Inside NEXT, a request for next-state variables becomes one for current ones, while a
      // request for current ones alone is dropped. Filter 15 becomes (15 & ~3) | 1 = 13, filter 5
      // becomes 4, and filter 1 becomes 0, which ends the walk with an empty set. The input,
      // frozen and DEFINE bits pass unchanged.
      int nf = filter;
      if (nf & DEP_FILTER_NEXT)
        nf = (nf & ~(DEP_FILTER_CURRENT | DEP_FILTER_NEXT)) | DEP_FILTER_CURRENT;
      else if (nf & DEP_FILTER_CURRENT)
        nf &= ~DEP_FILTER_CURRENT;
      result.reset(deps(car(f), context, nf, DEP_TIME_NEXT));
      break;
    }
    case ATOM: case DOT: case ARRAY: {
      const int type = node_get_type(f);
      ResolvedSymbol rs = SymbTable_resolve_symbol(st, f, context);
      node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
      // An access that does not resolve to a symbol of its own depends on the array expression and
      // on the index expression. This must come before the error test below.
      if (type == ARRAY && !ResolvedSymbol_is_defined(&rs)) {
        result.reset(unite({car(f), cdr(f)}));
        break;
      }
      if (ResolvedSymbol_is_error(&rs)) ResolvedSymbol_throw_error(&rs, env);
      if (type == ATOM && ResolvedSymbol_is_parameter(&rs)) {
        result.reset(d(SymbTable_get_flatten_actual_parameter(st, name)));
      } else if (!ResolvedSymbol_is_constant(&rs)) {
        result.reset(symbol_dependencies(st, name, filter, pt, time, memo));
        // A DEFINE's own entry already holds the result.
        if (f == name && SymbTable_is_symbol_define(st, name)) store = false;
      }
      break;
    }
    default:
      StreamMgr_print_error(streams(env),
                            "\ndependency_core_get_dependencies: Reached undefined connective (%d)\n",
                            node_get_type(f));
      ErrorMgr_exit(errmgr(env), 1);
  }
  // Stored under the arguments this call received, not under the filter, time or context rewritten
  // for the operands, because the next lookup will use the former.
  if (store)
    dependency_memo_insert(memo, dependency_memo_key(env, f, context, filter, pt, time), result.get());
  return result.release();
}

// ------------------------------------------------------------------ package

void Dependency_Pkg_init(VamorEnv* env) {
  if (verbose_gt(env, 4))
    Logger_log(logger(env),
               "Instantiating the FormulaDependency instance within the given environment...\n");
  FormulaDependency_ptr master = FormulaDependency_create(env);
  master->register_walker(DependencyCore_create(env, "Dependency core"));
  VamorEnv_set_value(env, ENV_DEPENDENCY, master);
}

void Dependency_Pkg_quit(VamorEnv* env) {
  // The master leaves the environment before it is destroyed, so the environment never holds a
  // pointer to a dead object.
  auto* master = static_cast<FormulaDependency_ptr>(VamorEnv_remove_value(env, ENV_DEPENDENCY));
  if (verbose_gt(env, 4))
    Logger_log(logger(env), "Clearing the formula dependency instance in the given environment...\n");
  if (master != nullptr) FormulaDependency_destroy(master);
}
