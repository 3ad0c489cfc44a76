// Hierarchy localisation: the closure of a set of symbols under the
// dependencies of the hierarchy's declarations, assignments, constraints,
// properties and parameters, and the tree of the instances that hold it.
//
// Symbols are qualified names as the symbol table keeps them: DOT(context,
// name), the context being the instance path (null for the root).  The
// search runs in rounds over the whole tree.  Each round hands the worklist
// (symbols not yet processed) down from the root; a node takes the symbols
// that live in its subtree, or that its actual parameters read, copies what
// depends on them (assignments, constraints, properties) and reports the
// dependencies of what it copied for the next round.  Symbols that only need
// a declaration wait in `pending` until the node that declares them is met.
// Nothing is copied while searching: each new node remembers which source
// elements it keeps, and its lists are built at the end in source order.
#include "addons/hrc/hrcLocalize.h"

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbCache.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/hrc/HrcFlattener.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/node/normalizers/normalizers.h"
#include "core/parser/ord/ParserOrd.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// A set of symbols in insertion order (results must not depend on addresses).
class SymbolSet {
 public:
  bool add(node_ptr s) {
    if (!members_.insert(s).second) return false;
    order_.push_back(s);
    return true;
  }
  bool contains(node_ptr s) const { return members_.count(s) != 0; }
  bool empty() const { return order_.empty(); }
  const std::vector<node_ptr>& items() const { return order_; }
  void add_all(const SymbolSet& other) {
    for (node_ptr s : other.order_) add(s);
  }
  void remove_all(const SymbolSet& other) {
    if (other.empty()) return;
    std::vector<node_ptr> kept;
    for (node_ptr s : order_)
      if (!other.contains(s)) kept.push_back(s);
    *this = SymbolSet();
    for (node_ptr s : kept) add(s);
  }

 private:
  std::vector<node_ptr> order_;
  std::unordered_set<node_ptr> members_;
};

ErrorMgr* errmgr_of(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
StreamMgr* streams_of(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }

// The context of a qualified name: past its array indices, the left child
// of its DOT (null for a name of the root or an unqualified one).
node_ptr symbol_context(node_ptr s) {
  while (s != nullptr && node_get_type(s) == ARRAY) s = car(s);
  return s != nullptr && node_get_type(s) == DOT ? car(s) : nullptr;
}

node_ptr array_base(node_ptr s) {
  while (s != nullptr && node_get_type(s) == ARRAY) s = car(s);
  return s;
}

// Whether `ctx` is the symbol's own context or one of its ancestors.
bool lives_under(node_ptr symbol, node_ptr ctx) {
  if (ctx == nullptr) return true;
  for (node_ptr c = symbol_context(symbol); c != nullptr; c = node_get_type(c) == DOT ? car(c) : nullptr)
    if (c == ctx) return true;
  return false;
}

}  // namespace

// The state of one localisation.
struct HrcLocalizer {
  // Which source elements (declaration cells, assignments, constraints,
  // properties, parameter entries) a new node keeps, and which symbols it
  // has already been asked for.
  struct Kept {
    std::unordered_set<node_ptr> elements;
    SymbolSet handled;
  };

  bool vars_to_worklist = false;
  std::unordered_map<node_ptr, HrcNode_ptr> new_nodes;
  SymbolSet worklist;
  SymbolSet pending;
  std::unordered_map<node_ptr, node_ptr> define_names;
  SymbTable* symb_table = nullptr;
  VamorEnv* env = nullptr;
  std::unordered_map<HrcNode_ptr, std::unordered_map<node_ptr, std::vector<node_ptr>>> param_deps;
  std::unordered_map<HrcNode_ptr, SymbolSet> declared;
  std::unordered_map<node_ptr, SymbolSet> define_deps;
  std::unordered_map<node_ptr, SymbolSet> expr_deps;

  std::unordered_map<HrcNode_ptr, Kept> kept;  // by new node
  std::vector<node_ptr> new_node_order;        // contexts in creation order
  bool done = false;                           // the tree was handed out

  ~HrcLocalizer() {
    if (done) return;
    for (auto& [ctx, node] : new_nodes) HrcNode_destroy(node);
  }

  NodeMgr_ptr nodes() const { return NodeMgr_get(env); }
  node_ptr normalize(node_ptr n) const { return MasterNormalizer_normalize_node(MasterNormalizer_get(env), n); }
  node_ptr concat(node_ptr ctx, node_ptr name) const { return Compile_ConcatContexts(env, ctx, name); }
  node_ptr context_of(HrcNode_ptr n) const { return normalize(hrc_node_build_context(n)); }

  [[noreturn]] void undefined_symbol(node_ptr s) const {
    StreamMgr_nprint_error(streams_of(env), MasterPrinter_get_wff(env), "HrcLocalization: Undefined symbol \"%N\"\n", s);
    ErrorMgr_exit(errmgr_of(env), 1);
  }

  bool is_define_symbol(node_ptr s) const {
    return SymbTable_is_symbol_define(symb_table, s) || SymbTable_is_symbol_array_define(symb_table, s);
  }

  // ------------------------------------------------------------ dependencies

  void deps_into(node_ptr expr, node_ptr ctx, std::unordered_set<node_ptr>& visited, SymbolSet& out) {
    if (expr == nullptr) return;
    expr = normalize(expr);
    if (!visited.insert(NodeMgr_find_node(nodes(), CONTEXT, ctx, expr)).second) return;
    std::vector<node_ptr> queue{expr};
    while (!queue.empty()) {
      node_ptr n = queue.back();
      queue.pop_back();
      if (n == nullptr || node_is_leaf(n)) continue;
      switch (node_get_type(n)) {
        case SELF:
          out.add(n);
          break;
        case CONTEXT:
          deps_into(cdr(n), concat(ctx, car(n)), visited, out);
          break;
        case ARRAY: {
          ResolvedSymbol rs = SymbTable_resolve_symbol(symb_table, n, ctx);
          if (ResolvedSymbol_is_define(&rs) || ResolvedSymbol_is_array_define(&rs)) {
            out.add(ResolvedSymbol_get_resolved_name(&rs));
          } else {
            queue.push_back(car(n));
            queue.push_back(cdr(n));
          }
          break;
        }
        case ATOM:
        case DOT:
          resolved_deps(n, ctx, visited, out);
          break;
        default:
          if (SymbTable_is_symbol_constant(symb_table, n)) break;
          if (cdr(n) != nullptr) queue.push_back(cdr(n));
          if (car(n) != nullptr) queue.push_back(car(n));
          break;
      }
    }
  }

  void resolved_deps(node_ptr n, node_ptr ctx, std::unordered_set<node_ptr>& visited, SymbolSet& out) {
    ResolvedSymbol rs = SymbTable_resolve_symbol(symb_table, n, ctx);
    node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
    if (ResolvedSymbol_is_constant(&rs)) return;
    if (ResolvedSymbol_is_parameter(&rs)) {
      deps_into(SymbTable_get_actual_parameter(symb_table, name),
                SymbTable_get_actual_parameter_context(symb_table, name), visited, out);
    } else if (ResolvedSymbol_is_define(&rs)) {
      auto memo = define_deps.find(name);
      if (memo == define_deps.end()) {
        SymbolSet body;
        std::unordered_set<node_ptr> fresh;
        deps_into(SymbTable_get_define_body(symb_table, name), SymbTable_get_define_context(symb_table, name), fresh,
                  body);
        memo = define_deps.emplace(name, std::move(body)).first;
      }
      out.add_all(memo->second);
    } else if (ResolvedSymbol_is_array_define(&rs)) {
      deps_into(SymbTable_get_array_define_body(symb_table, name), SymbTable_get_array_define_context(symb_table, name),
                visited, out);
    }
    out.add(name);
  }

  // Every symbol and element is tested against the same expressions again
  // and again: their dependencies are kept, by (expression, context).
  const SymbolSet& deps(node_ptr expr, node_ptr ctx) {
    node_ptr key = NodeMgr_find_node(nodes(), CONTEXT, ctx, expr);
    auto memo = expr_deps.find(key);
    if (memo != expr_deps.end()) return memo->second;
    SymbolSet out;
    std::unordered_set<node_ptr> visited;
    deps_into(expr, ctx, visited, out);
    return expr_deps.emplace(key, std::move(out)).first->second;
  }

  bool depends(node_ptr symbol, node_ptr expr, node_ptr ctx) {
    if (!deps(expr, ctx).contains(symbol)) return false;
    return SymbTable_is_symbol_declared(symb_table, symbol) || lives_under(symbol, ctx);
  }

  // -------------------------------------------------------- per-node tables

  // Symbol read by an actual parameter of n -> the formal entries it feeds.
  const std::unordered_map<node_ptr, std::vector<node_ptr>>& params_of(HrcNode_ptr n) {
    auto it = param_deps.find(n);
    if (it != param_deps.end()) return it->second;
    std::unordered_map<node_ptr, std::vector<node_ptr>> table;
    HrcNode_ptr parent = HrcNode_get_parent(n);
    node_ptr parent_ctx = parent != nullptr ? context_of(parent) : nullptr;
    OlistIter f = HrcNode_get_formal_parameters(n);
    for (OlistIter a = HrcNode_get_actual_parameters(n); !OlistIter_is_end(a) && !OlistIter_is_end(f);
         a = OlistIter_next(a), f = OlistIter_next(f)) {
      node_ptr formal = static_cast<node_ptr>(OlistIter_element(f));
      const SymbolSet read = deps(car(static_cast<node_ptr>(OlistIter_element(a))), parent_ctx);
      for (node_ptr s : read.items()) table[s].push_back(formal);
    }
    return param_deps.emplace(n, std::move(table)).first->second;
  }

  node_ptr define_name(node_ptr ctx, node_ptr name) {
    node_ptr q = concat(ctx, name);
    auto it = define_names.find(q);
    return it != define_names.end() ? it->second : q;
  }

  const SymbolSet& declared_of(HrcNode_ptr n) {
    auto it = declared.find(n);
    if (it != declared.end()) return it->second;
    SymbolSet set;
    node_ptr ctx = context_of(n);
    for (OlistIter l : {HrcNode_get_state_variables(n), HrcNode_get_frozen_variables(n),
                        HrcNode_get_input_variables(n), HrcNode_get_formal_parameters(n)})
      for (OlistIter i = l; !OlistIter_is_end(i); i = OlistIter_next(i))
        set.add(concat(ctx, car(static_cast<node_ptr>(OlistIter_element(i)))));
    for (OlistIter l : {HrcNode_get_defines(n), HrcNode_get_array_defines(n)})
      for (OlistIter i = l; !OlistIter_is_end(i); i = OlistIter_next(i))
        set.add(define_name(ctx, car(static_cast<node_ptr>(OlistIter_element(i)))));
    return declared.emplace(n, std::move(set)).first->second;
  }

  void fill_define_names(HrcNode_ptr n) {
    node_ptr ctx = context_of(n);
    for (OlistIter l : {HrcNode_get_defines(n), HrcNode_get_array_defines(n)})
      for (OlistIter i = l; !OlistIter_is_end(i); i = OlistIter_next(i)) {
        node_ptr name = car(static_cast<node_ptr>(OlistIter_element(i)));
        ResolvedSymbol rs = SymbTable_resolve_symbol(symb_table, name, ctx);
        node_ptr resolved = ResolvedSymbol_get_resolved_name(&rs);
        node_ptr q = concat(ctx, name);
        if (resolved != nullptr && resolved != q) define_names[q] = resolved;
      }
    for (SlistIter it = Slist_first_iter(HrcNode_get_child_hrc_nodes(n)); !SlistIter_is_end(it); it = SlistIter_next(it))
      fill_define_names(static_cast<HrcNode_ptr>(SlistIter_element(it)));
  }

  bool is_formal_of(HrcNode_ptr n, node_ptr local_name) {
    for (OlistIter i = HrcNode_get_formal_parameters(n); !OlistIter_is_end(i); i = OlistIter_next(i))
      if (NodeMgr_share_node(nodes(), car(static_cast<node_ptr>(OlistIter_element(i)))) ==
          NodeMgr_share_node(nodes(), local_name))
        return true;
    return false;
  }

  // ----------------------------------------------------------- new nodes

  HrcNode_ptr new_node(HrcNode_ptr n, node_ptr ctx) {
    auto it = new_nodes.find(ctx);
    if (it != new_nodes.end()) return it->second;
    HrcNode_ptr fresh = HrcNode_create(env);
    HrcNode_set_symbol_table(fresh, HrcNode_get_symbol_table(n));
    HrcNode_set_lineno(fresh, HrcNode_get_lineno(n));
    HrcNode_set_instance_name(fresh, HrcNode_get_instance_name(n));
    HrcNode_set_name(fresh, hrc_node_make_instance_name(n, HrcNode_get_instance_name(n)));
    new_nodes.emplace(ctx, fresh);
    new_node_order.push_back(ctx);
    if (ctx != nullptr && HrcNode_get_parent(n) != nullptr) new_node(HrcNode_get_parent(n), context_of(HrcNode_get_parent(n)));
    return fresh;
  }

  // ------------------------------------------------------------ one node

  // The formal parameters of n that N must keep: those it holds, the
  // candidate, and those recorded in `sets`.  The identifiers read by the
  // actuals of the newly kept ones, in the parent's context, are returned.
  std::vector<node_ptr> transfer_params(HrcNode_ptr n, HrcNode_ptr N, node_ptr ctx, node_ptr candidate,
                                        HrcLocalizationInfo* sets) {
    std::vector<node_ptr> found;
    Kept& k = kept[N];
    node_ptr parent_ctx = ctx != nullptr && node_get_type(ctx) == DOT ? car(ctx) : nullptr;
    OlistIter f = HrcNode_get_formal_parameters(n);
    for (OlistIter a = HrcNode_get_actual_parameters(n); !OlistIter_is_end(a) && !OlistIter_is_end(f);
         a = OlistIter_next(a), f = OlistIter_next(f)) {
      node_ptr formal = static_cast<node_ptr>(OlistIter_element(f));
      node_ptr name = car(formal);
      if (k.elements.count(formal) != 0) continue;
      const bool wanted = (candidate != nullptr && NodeMgr_share_node(nodes(), name) == NodeMgr_share_node(nodes(), candidate)) ||
                          HrcLocalizationInfo_is_parameter(sets, name) ||
                          HrcLocalizationInfo_is_parameter(sets, concat(ctx, name));
      if (!wanted) continue;
      node_ptr actual = static_cast<node_ptr>(OlistIter_element(a));
      k.elements.insert(formal);
      k.elements.insert(actual);
      collect_identifiers(car(actual), parent_ctx, found);
    }
    return found;
  }

  void collect_identifiers(node_ptr expr, node_ptr ctx, std::vector<node_ptr>& out) {
    if (expr == nullptr || node_is_leaf(expr)) return;
    switch (node_get_type(expr)) {
      case CONTEXT:
        collect_identifiers(cdr(expr), concat(ctx, car(expr)), out);
        return;
      case SELF:
      case ATOM:
      case DOT: {
        ResolvedSymbol rs = SymbTable_resolve_symbol(symb_table, expr, ctx);
        if (!ResolvedSymbol_is_constant(&rs)) out.push_back(ResolvedSymbol_get_resolved_name(&rs));
        return;
      }
      default:
        collect_identifiers(car(expr), ctx, out);
        collect_identifiers(cdr(expr), ctx, out);
    }
  }

  // What the symbols of D need next: DEFINEs are processed, variables are
  // processed or only declared.
  void schedule(HrcLocalizationInfo* sets) {
    Set_Iterator_t it;
    SET_FOREACH(HrcLocalizationInfo_get_defines(sets), it) worklist.add(Set_iter_get_member(it));
    SET_FOREACH(HrcLocalizationInfo_get_variables(sets), it) {
      if (vars_to_worklist) worklist.add(Set_iter_get_member(it));
      else pending.add(Set_iter_get_member(it));
    }
  }

  void schedule_identifiers(const std::vector<node_ptr>& ids) {
    for (node_ptr s : ids) {
      if (vars_to_worklist || is_define_symbol(s)) worklist.add(s);
      else if (SymbTable_is_symbol_declared(symb_table, s)) pending.add(s);
    }
  }

  // The kinds of constraint lists, in the order they are searched; for
  // properties the formula (left child) is what depends on a symbol.
  struct ConstraintKind {
    OlistIter (*list)(HrcNode_ptr);
    bool property;
  };

  void copy_dependents(HrcNode_ptr n, HrcNode_ptr N, node_ptr ctx, node_ptr v, HrcLocalizationInfo* D) {
    Kept& k = kept[N];
    for (OlistIter l : {HrcNode_get_invar_assign_exprs(n), HrcNode_get_init_assign_exprs(n),
                        HrcNode_get_next_assign_exprs(n)})
      for (OlistIter i = l; !OlistIter_is_end(i); i = OlistIter_next(i)) {
        node_ptr a = static_cast<node_ptr>(OlistIter_element(i));
        if (k.elements.count(a) != 0 || !depends(v, car(a), ctx)) continue;
        k.elements.insert(a);
        HrcLocalization(this, symb_table, car(a), ctx, n, D);
        HrcLocalization(this, symb_table, cdr(a), ctx, n, D);
      }
    static const ConstraintKind kinds[] = {
        {HrcNode_get_init_exprs, false},      {HrcNode_get_trans_exprs, false},
        {HrcNode_get_invar_exprs, false},     {HrcNode_get_compassion_exprs, false},
        {HrcNode_get_justice_exprs, false},   {HrcNode_get_ctl_properties, true},
        {HrcNode_get_ltl_properties, true},   {HrcNode_get_psl_properties, true},
        {HrcNode_get_invar_properties, true}, {HrcNode_get_compute_properties, true}};
    for (const ConstraintKind& kind : kinds)
      for (OlistIter i = kind.list(n); !OlistIter_is_end(i); i = OlistIter_next(i)) {
        node_ptr e = static_cast<node_ptr>(OlistIter_element(i));
        node_ptr tested = kind.property ? car(e) : e;
        if (k.elements.count(e) != 0 || !depends(v, tested, ctx)) continue;
        k.elements.insert(e);
        HrcLocalization(this, symb_table, tested, ctx, n, D);
      }
  }

  // Keeps the declarations of n whose qualified names are wanted.
  void copy_declarations(HrcNode_ptr n, HrcNode_ptr N, node_ptr ctx, HrcLocalizationInfo* wanted) {
    Kept& k = kept[N];
    for (OlistIter l : {HrcNode_get_state_variables(n), HrcNode_get_input_variables(n), HrcNode_get_frozen_variables(n)})
      for (OlistIter i = l; !OlistIter_is_end(i); i = OlistIter_next(i)) {
        node_ptr d = static_cast<node_ptr>(OlistIter_element(i));
        if (Set_is_member(HrcLocalizationInfo_get_variables(wanted), concat(ctx, car(d)))) k.elements.insert(d);
      }
    for (OlistIter l : {HrcNode_get_defines(n), HrcNode_get_array_defines(n)})
      for (OlistIter i = l; !OlistIter_is_end(i); i = OlistIter_next(i)) {
        node_ptr d = static_cast<node_ptr>(OlistIter_element(i));
        if (Set_is_member(HrcLocalizationInfo_get_defines(wanted), define_name(ctx, car(d)))) k.elements.insert(d);
      }
  }

  void process(HrcNode_ptr n) {
    SymbolSet W = worklist;
    worklist = SymbolSet();
    node_ptr ctx = context_of(n);
    const auto& A = params_of(n);
    SymbolSet R;
    auto existing = new_nodes.find(ctx);
    const SymbolSet* handled = existing != new_nodes.end() ? &kept[existing->second].handled : nullptr;
    for (node_ptr v : W.items()) {
      node_ptr first = first_subcontext(v);
      const bool reads = A.count(v) != 0 || (first != nullptr && A.count(first) != 0);
      if ((lives_under(v, ctx) || reads) && (handled == nullptr || !handled->contains(v))) R.add(v);
    }
    if (!R.empty()) {
      HrcNode_ptr N = new_node(n, ctx);
      for (node_ptr v : R.items()) {
        kept[N].handled.add(v);
        node_ptr candidate = nullptr;
        if (is_define_symbol(v)) pending.add(v);
        else if (symbol_context(v) == ctx && node_get_type(v) == DOT && is_formal_of(n, cdr(v))) candidate = cdr(v);
        else pending.add(v);
        std::unique_ptr<HrcLocalizationInfo, void (*)(HrcLocalizationInfo*)> D(
            HrcLocalizationInfo_create(nodes()), HrcLocalizationInfo_destroy);
        copy_dependents(n, N, ctx, v, D.get());
        // A qualified name resolves from the root.
        if (is_define_symbol(v)) HrcLocalization(this, symb_table, v, nullptr, n, D.get());
        schedule(D.get());
        schedule_identifiers(transfer_params(n, N, ctx, candidate, D.get()));
      }
    }
    // Declarations: what waits for this node, and what was asked of it.
    SymbolSet U;
    const SymbolSet& decl = declared_of(n);
    for (node_ptr p : pending.items())
      if (decl.contains(p) || R.contains(p)) U.add(p);
    pending.remove_all(U);
    if (!U.empty()) {
      HrcNode_ptr N = new_node(n, ctx);
      std::unique_ptr<HrcLocalizationInfo, void (*)(HrcLocalizationInfo*)> D2(
          HrcLocalizationInfo_create(nodes()), HrcLocalizationInfo_destroy);
      for (node_ptr u : U.items()) {
        if (is_define_symbol(u)) HrcLocalizationInfo_add_define(D2.get(), u);
        else if (symbol_context(u) == ctx && node_get_type(u) == DOT && is_formal_of(n, cdr(u)))
          HrcLocalizationInfo_add_parameter(D2.get(), cdr(u), ctx);
        else HrcLocalizationInfo_add_variable(D2.get(), u);
      }
      copy_declarations(n, N, ctx, D2.get());
      schedule_identifiers(transfer_params(n, N, ctx, nullptr, D2.get()));
    }
    // The children see the same worklist; what every node adds is gathered.
    SymbolSet added = worklist;
    for (SlistIter it = Slist_first_iter(HrcNode_get_child_hrc_nodes(n)); !SlistIter_is_end(it); it = SlistIter_next(it)) {
      worklist = W;
      process(static_cast<HrcNode_ptr>(SlistIter_element(it)));
      added.add_all(worklist);
    }
    worklist = added;
  }

  // The context of the first DOT met going down left children; the SELF
  // node when it is the root's.
  node_ptr first_subcontext(node_ptr s) {
    for (node_ptr n = s; n != nullptr; n = car(n)) {
      switch (node_get_type(n)) {
        case CONTEXT:
          UTILS_UNREACHABLE_IN("addons/hrc/hrcLocalize", "hrc_localize_get_first_subcontext");
        case DOT:
          return car(n) != nullptr ? car(n) : NodeMgr_find_node(nodes(), SELF, nullptr, nullptr);
        case ARRAY:
          continue;
        default:
          return nullptr;
      }
    }
    return nullptr;
  }

  // ---------------------------------------------------------- the result

  // How a kept element enters its list: shared, as a fresh pair cell (the
  // node owns those lists), or as a fresh assignment of a kind.
  enum CellKind { SHARED = 0, PAIR = 1 };
  struct ListCopy {
    OlistIter (*get)(HrcNode_ptr);
    void (*add)(HrcNode_ptr, node_ptr);
    int cell;  // SHARED, PAIR, or the assignment kind INVAR, SMALLINIT, NEXT
  };

  void materialise(HrcNode_ptr n, HrcNode_ptr N) {
    static const ListCopy lists[] = {
        {HrcNode_get_formal_parameters, HrcNode_add_formal_parameter, PAIR},
        {HrcNode_get_actual_parameters, HrcNode_add_actual_parameter, PAIR},
        {HrcNode_get_state_variables, HrcNode_add_state_variable, PAIR},
        {HrcNode_get_input_variables, HrcNode_add_input_variable, PAIR},
        {HrcNode_get_frozen_variables, HrcNode_add_frozen_variable, PAIR},
        {HrcNode_get_defines, HrcNode_add_define, PAIR},
        {HrcNode_get_array_defines, HrcNode_add_array_define, PAIR},
        {HrcNode_get_invar_assign_exprs, HrcNode_add_invar_assign_expr, INVAR},
        {HrcNode_get_init_assign_exprs, HrcNode_add_init_assign_expr, SMALLINIT},
        {HrcNode_get_next_assign_exprs, HrcNode_add_next_assign_expr, NEXT},
        {HrcNode_get_init_exprs, HrcNode_add_init_expr, SHARED},
        {HrcNode_get_invar_exprs, HrcNode_add_invar_expr, SHARED},
        {HrcNode_get_trans_exprs, HrcNode_add_trans_expr, SHARED},
        {HrcNode_get_justice_exprs, HrcNode_add_justice_expr, SHARED},
        {HrcNode_get_compassion_exprs, HrcNode_add_compassion_expr, PAIR},
        {HrcNode_get_ctl_properties, HrcNode_add_ctl_property, SHARED},
        {HrcNode_get_ltl_properties, HrcNode_add_ltl_property, SHARED},
        {HrcNode_get_psl_properties, HrcNode_add_psl_property, SHARED},
        {HrcNode_get_invar_properties, HrcNode_add_invar_property, SHARED},
        {HrcNode_get_compute_properties, HrcNode_add_compute_property, SHARED}};
    NodeMgr_ptr nm = nodes();
    const Kept& k = kept[N];
    for (const ListCopy& l : lists)
      for (OlistIter i = l.get(n); !OlistIter_is_end(i); i = OlistIter_next(i)) {
        node_ptr e = static_cast<node_ptr>(OlistIter_element(i));
        if (k.elements.count(e) == 0) continue;
        if (l.cell == SHARED) l.add(N, e);
        else if (l.cell == PAIR) l.add(N, NodeMgr_cons(nm, car(e), cdr(e)));
        else if (HrcNode_can_declare_assign(N, car(e), l.cell)) l.add(N, NodeMgr_new_node(nm, ASSIGN, car(e), cdr(e)));
      }
    for (OlistIter i = HrcNode_get_constants(n); !OlistIter_is_end(i); i = OlistIter_next(i))
      HrcNode_add_constants(N, NodeMgr_cons(nm, static_cast<node_ptr>(OlistIter_element(i)), nullptr));
  }

  // Builds the lists of every new node and links them as the source tree
  // is linked (children in the source's order).
  void link(HrcNode_ptr n, HrcNode_ptr N) {
    materialise(n, N);
    std::vector<std::pair<HrcNode_ptr, HrcNode_ptr>> kids;
    for (SlistIter it = Slist_first_iter(HrcNode_get_child_hrc_nodes(n)); !SlistIter_is_end(it); it = SlistIter_next(it)) {
      auto* child = static_cast<HrcNode_ptr>(SlistIter_element(it));
      auto found = new_nodes.find(context_of(child));
      if (found != new_nodes.end()) kids.emplace_back(child, found->second);
    }
    // The child list is a stack: pushing in reverse keeps the source order.
    for (auto k = kids.rbegin(); k != kids.rend(); ++k) HrcNode_add_child_and_set_parent(N, k->second);
    for (auto& [child, counterpart] : kids) link(child, counterpart);
  }
};

void HrcLocalization(HrcLocalizer* self, SymbTable* st, node_ptr expr, node_ptr context, HrcNode_ptr node,
                     HrcLocalizationInfo* sets) {
  const auto& A = self->params_of(node);
  const SymbolSet found = self->deps(expr, context);
  for (node_ptr p : found.items()) {
    // The formals of the node whose actuals read p, or an instance above it.
    for (node_ptr c = p;; c = car(c)) {
      auto hit = A.find(c);
      if (hit != A.end())
        for (node_ptr f : hit->second) HrcLocalizationInfo_add_parameter(sets, car(f), c);
      if (c == nullptr || (node_get_type(c) != CONTEXT && node_get_type(c) != DOT)) break;
    }
    if (SymbTable_is_symbol_var(st, p) || SymbTable_is_symbol_variable_array(st, p)) {
      HrcLocalizationInfo_add_variable(sets, p);
    } else if (SymbTable_is_symbol_parameter(st, p)) {
      HrcLocalizationInfo_add_parameter(sets, p, SymbTable_get_actual_parameter(st, p));
    } else if (SymbTable_is_symbol_define(st, p)) {
      node_ptr base = p;
      while (node_get_type(base) == ARRAY && SymbTable_is_symbol_array_define(st, car(base))) base = car(base);
      HrcLocalizationInfo_add_define(sets, base);
    } else if (SymbTable_is_symbol_array_define(st, p)) {
      HrcLocalizationInfo_add_define(sets, p);
    } else {
      self->undefined_symbol(p);
    }
  }
}

namespace {

void collect_nodes(HrcNode_ptr n, std::vector<HrcNode_ptr>& out) {
  out.push_back(n);
  for (SlistIter it = Slist_first_iter(HrcNode_get_child_hrc_nodes(n)); !SlistIter_is_end(it); it = SlistIter_next(it))
    collect_nodes(static_cast<HrcNode_ptr>(SlistIter_element(it)), out);
}

}  // namespace

HrcNode_ptr Hrc_localize(HrcNode_ptr root, Set_t symbols, bool vars_to_worklist) {
  HrcLocalizer loc;
  loc.vars_to_worklist = vars_to_worklist;
  loc.symb_table = HrcNode_get_symbol_table(root);
  if (loc.symb_table == nullptr)
    ErrorMgr_report_error(errmgr_of(EnvObject_get_environment(root)), "The hierarchy has not been built yet\n");
  loc.env = SymbTable_get_environment(loc.symb_table);
  loc.fill_define_names(root);

  std::vector<HrcNode_ptr> all;
  collect_nodes(root, all);
  std::unordered_map<node_ptr, HrcNode_ptr> by_path;
  for (HrcNode_ptr n : all)
    if (n != root) by_path.emplace(loc.context_of(n), n);

  // Instances stand for everything declared in them and below them; array
  // elements for their whole array.
  Set_Iterator_t it;
  SET_FOREACH(symbols, it) {
    node_ptr s = loc.normalize(Set_iter_get_member(it));
    auto inst = by_path.find(s);
    if (inst != by_path.end()) {
      std::vector<HrcNode_ptr> below;
      collect_nodes(inst->second, below);
      for (HrcNode_ptr n : below) loc.worklist.add_all(loc.declared_of(n));
      continue;
    }
    ResolvedSymbol rs = SymbTable_resolve_symbol(loc.symb_table, s, nullptr);
    node_ptr name = array_base(ResolvedSymbol_get_resolved_name(&rs));
    if (name == nullptr || !SymbTable_is_symbol_declared(loc.symb_table, name) ||
        SymbTable_is_symbol_constant(loc.symb_table, name))
      loc.undefined_symbol(s);
    loc.worklist.add(name);
  }

  SymbolSet processed;
  while (!loc.worklist.empty() || !loc.pending.empty()) {
    const size_t pending_before = loc.pending.items().size();
    const bool had_work = !loc.worklist.empty();
    processed.add_all(loc.worklist);
    loc.process(root);
    loc.worklist.remove_all(processed);
    // A pending symbol that no node declares would wait for ever: once a
    // round brings no new work and declares nothing, it is dropped.
    if (!had_work && loc.worklist.empty() && loc.pending.items().size() == pending_before) loc.pending = SymbolSet();
  }

  auto found = loc.new_nodes.find(nullptr);
  HrcNode_ptr new_root = found != loc.new_nodes.end() ? found->second : loc.new_node(root, nullptr);
  loc.link(root, new_root);
  // The root holds every named constant of the model.
  Olist* constants = Olist_create();
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(loc.symb_table, iter, KIND_CONSTANT) {
    node_ptr c = SymbTable_iter_get_symbol(loc.symb_table, &iter);
    if (node_get_type(c) == DOT || node_get_type(c) == ATOM) Olist_append(constants, c);
  }
  HrcNode_replace_constants(new_root, constants);
  loc.done = true;
  return new_root;
}

HrcNode_ptr Hrc_localize_from_ordering_file(HrcNode_ptr root, const char* file, bool vars_to_worklist) {
  VamorEnv* env = EnvObject_get_environment(root);
  FILE* in = std::fopen(file, "r");
  if (in == nullptr) ErrorMgr_report_error(errmgr_of(env), "Unable to open file \"%s\"\n", file);
  struct Close {
    FILE* f;
    ~Close() { std::fclose(f); }
  } close{in};
  std::unique_ptr<ParserOrd, void (*)(ParserOrd_ptr)> parser(ParserOrd_create(env), ParserOrd_destroy);
  ParserOrd_parse_from_file(parser.get(), in);
  Set_t names = Set_make_empty();
  NodeList_ptr listed = ParserOrd_get_vars_list(parser.get());
  ListIter_ptr i;
  NODE_LIST_FOREACH(listed, i) names = Set_add_member(names, NodeList_elem_at(listed, i));
  OwnedSet release(names);
  return Hrc_localize(root, names, vars_to_worklist);
}
