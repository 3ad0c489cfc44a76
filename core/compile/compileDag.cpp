// The daggifier: while a model is written, sub-expressions that occur often
// enough (or more than once and deep enough) are printed once as a DEFINE
// "__exprN" and referred to by that name everywhere else.
//
// It works in two passes over the same tables.  Counting walks every
// expression the writer will print and records, per distinct (hash-consed)
// sub-expression, how often it was met and how deep it is; a repeated
// expression is not entered again, so inside it only the outermost node
// gains counts, which keeps the walk linear in the number of distinct nodes
// and makes the outermost shared expression the one that is named.
// Conversion then rewrites each expression just before it is printed.
// Expressions are normalised first so that equal sub-expressions are the
// same node.
#include <unordered_map>
#include <vector>

#include "core/cinit/opt.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileInt.h"
#include "core/compile/compileWrite.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodePkg.h"
#include "core/node/anonymizers/anonymizers.h"
#include "core/node/node_types.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"
#include "core/wff/ExprMgr.h"

using namespace compile_int;

struct DagInfo {
  unsigned count = 1;
  unsigned depth = 0;
  bool daggifiable = true;
};

struct DagInfoTable {
  std::unordered_map<node_ptr, DagInfo> map;
};

struct DagDefinition {
  node_ptr expr;  // the unconverted expression
  node_ptr name;
  node_ptr body;  // the converted expression
  unsigned counter;
};

// Definitions are kept in the order they were introduced, so that what is
// printed never depends on where nodes live in memory.
struct DagDefsTable {
  std::unordered_map<node_ptr, size_t> index;
  std::vector<DagDefinition> defs;
};

struct DefineExpansionMemo {
  std::unordered_map<node_ptr, node_ptr> map;
};

namespace {

// Replacements made through an existing definition during the current
// write; every writer that reports statistics sets it to 0 at its start.
unsigned dag_hits = 0;

bool is_dag_leaf(int t) {
  switch (t) {
    case FAILURE: case ARRAY: case FALSE: case TRUE: case SELF: case ATOM: case NUMBER:
    case DOT: case BIT: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
    case NUMBER_REAL: case NUMBER_EXP: case UWCONST: case SWCONST:
      return true;
    default:
      return false;
  }
}

bool is_temporal(int t) {
  return t == EU || t == AU || t == EBU || t == ABU || t == MINU || t == MAXU ||
         (t >= EX && t <= O);
}

DagInfo count_rec(node_ptr e, DagInfoTable* table) {
  if (e == nullptr) return DagInfo{};
  auto it = table->map.find(e);
  if (it != table->map.end()) {
    ++it->second.count;
    return it->second;
  }
  const int t = node_get_type(e);
  if (is_dag_leaf(t)) return DagInfo{};
  const DagInfo l = count_rec(car(e), table);
  const DagInfo r = count_rec(cdr(e), table);
  DagInfo info;
  info.depth = (l.depth > r.depth ? l.depth : r.depth) + 1;
  if (is_temporal(t)) {
    info.daggifiable = false;
    return info;
  }
  info.daggifiable = l.daggifiable && r.daggifiable;
  // A next(...) or a case branch is never named itself (its parts may be),
  // nor a range: the bounds of EBF 1..3 and its kin must stay numbers
  // written in place, and a name standing for 1..3 would not read back.
  if (t != COLON && t != NEXT && t != TWODOTS) table->map.emplace(e, info);
  return info;
}

struct Converter {
  VamorEnv* env;
  SymbTable_ptr st;
  NodeMgr_ptr nodes;
  DagInfoTable* info;
  DagDefsTable* defs;
  unsigned count_threshold, depth_threshold;

  node_ptr convert(node_ptr e) {
    if (e == nullptr) return nullptr;
    const int t = node_get_type(e);
    if (is_dag_leaf(t) || t == NFUNCTION) return e;
    if (defs != nullptr) {
      auto d = defs->index.find(e);
      if (d != defs->index.end()) {
        ++dag_hits;
        ++defs->defs[d->second].counter;
        return defs->defs[d->second].name;
      }
    }
    node_ptr rebuilt = NodeMgr_find_node(nodes, t, convert(car(e)), convert(cdr(e)));
    if (info == nullptr || defs == nullptr) return rebuilt;
    auto i = info->map.find(e);
    if (i == info->map.end() || !i->second.daggifiable) return rebuilt;
    const DagInfo& di = i->second;
    if (!(di.count >= count_threshold || (di.count > 1 && di.depth >= depth_threshold)))
      return rebuilt;
    node_ptr name = SymbTable_get_fresh_symbol(st, "__expr");
    defs->index.emplace(e, defs->defs.size());
    defs->defs.push_back(DagDefinition{e, name, rebuilt, 1});
    return name;
  }
};

node_ptr normalize(VamorEnv* env, node_ptr e) {
  return MasterNormalizer_normalize_node(MasterNormalizer_get(env), e);
}

}  // namespace

DagInfoTable* Compile_dag_info_table_create() { return new DagInfoTable(); }
void Compile_dag_info_table_destroy(DagInfoTable* t) { delete t; }
DagDefsTable* Compile_dag_defs_table_create() { return new DagDefsTable(); }
void Compile_dag_defs_table_destroy(DagDefsTable* t) { delete t; }
DefineExpansionMemo* Compile_expansion_memo_create() { return new DefineExpansionMemo(); }
void Compile_expansion_memo_destroy(DefineExpansionMemo* m) { delete m; }

void Compile_dag_count_expr(VamorEnv* env, node_ptr expr, DagInfoTable* info) {
  count_rec(normalize(env, expr), info);
}

node_ptr Compile_dag_convert(VamorEnv* env, SymbTable_ptr st, node_ptr expr, DagInfoTable* info,
                             DagDefsTable* defs) {
  Converter c{env,
              st,
              NodeMgr_get(env),
              info,
              defs,
              static_cast<unsigned>(get_daggifier_counter_threshold(opts(env))),
              static_cast<unsigned>(get_daggifier_depth_threshold(opts(env)))};
  return c.convert(normalize(env, expr));
}

void Compile_dag_print_defines(VamorEnv* env, FILE* out, DagDefsTable* defs,
                               NodeAnonymizerBase* anonymizer) {
  if (defs == nullptr) return;
  NodeMgr_ptr nodes = NodeMgr_get(env);
  bool first = true;
  for (const DagDefinition& d : defs->defs) {
    if (d.counter == 0) continue;
    if (first) std::fprintf(out, "-- Symbols introduced by the dumper:\n");
    first = false;
    if (verbose_gt(env, 0)) Logger_log(logger(env), "-- occurrences: %d\n", d.counter + 1);
    std::fprintf(out, "DEFINE ");
    node_ptr def = NodeMgr_find_node(nodes, EQDEF, d.name, d.body);
    if (anonymizer != nullptr) def = NodeAnonymizerBase_map_expr(anonymizer, def);
    MasterPrinter_print_node(MasterPrinter_get_wff(env), out, def);
    std::fprintf(out, " ;\n\n");
  }
}

std::vector<std::pair<node_ptr, node_ptr>> Compile_dag_introduced_defines(DagDefsTable* defs) {
  std::vector<std::pair<node_ptr, node_ptr>> res;
  if (defs != nullptr)
    for (const DagDefinition& d : defs->defs)
      if (d.counter != 0) res.emplace_back(d.name, d.body);
  return res;
}

void Compile_dag_print_statistics(VamorEnv* env, DagDefsTable* defs) {
  StreamMgr* s = streams(env);
  const std::string stars(80, '*');
  StreamMgr_print_error(s, "%s", stars.c_str());
  StreamMgr_print_error(s, "\n DAG Statistics:\n");
  StreamMgr_print_error(s, "\tNumber of introduced defines: %d\n",
                        defs != nullptr ? static_cast<int>(defs->defs.size()) : 0);
  StreamMgr_print_error(s, "\tNumber of hits: %d\n", dag_hits);
  StreamMgr_print_error(s, "%s", stars.c_str());
  StreamMgr_print_error(s, "\n");
}

void Compile_dag_release(VamorEnv*, DagInfoTable* info, DagDefsTable* defs) {
  if (info != nullptr) info->map.clear();
  if (defs != nullptr) {
    defs->index.clear();
    defs->defs.clear();
  }
}

void compile_dag_reset_hits() { dag_hits = 0; }

node_ptr compile_expand_define_refs(SymbTable_ptr st, node_ptr expr, DefineExpansionMemo* memo) {
  if (expr == nullptr) return nullptr;
  const int t = node_get_type(expr);
  switch (t) {
    case FAILURE: case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return expr;
    default:
      break;
  }
  auto m = memo->map.find(expr);
  if (m != memo->map.end()) return m->second;
  node_ptr result;
  if (t == ARRAY || t == ATOM || t == DOT || t == BIT) {
    ResolvedSymbol rs = SymbTable_resolve_symbol(st, expr, nullptr);
    node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
    if (ResolvedSymbol_is_constant(&rs) || ResolvedSymbol_is_var(&rs) ||
        ResolvedSymbol_is_function(&rs))
      return name;
    // A DEFINE stands for its whole expansion: expanding only one level
    // would make a written model read back into a different text, since
    // every round trip would expand one more level.
    result = ResolvedSymbol_is_define(&rs)
                 ? compile_expand_define_refs(st, Compile_resolve_symbol_expr(st, name, nullptr), memo)
                 : expr;
  } else if (t == NFUNCTION) {
    // A call keeps its function name; its arguments are expanded.
    result = NodeMgr_find_node(NodeMgr_get(SymbTable_get_environment(st)), t, car(expr),
                               compile_expand_define_refs(st, cdr(expr), memo));
  } else {
    node_ptr r = compile_expand_define_refs(st, cdr(expr), memo);
    node_ptr l = compile_expand_define_refs(st, car(expr), memo);
    result = NodeMgr_find_node(NodeMgr_get(SymbTable_get_environment(st)), t, l, r);
  }
  memo->map.emplace(expr, result);
  return result;
}

DagInfoTable* compile_dag_count_hierarchy(SymbTable_ptr st, FlatHierarchy* fh, bool force_flatten,
                                          DefineExpansionMemo* memo) {
  VamorEnv* env = SymbTable_get_environment(st);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  DagInfoTable* info = Compile_dag_info_table_create();
  auto count = [&](node_ptr e) {
    Compile_dag_count_expr(env, compile_expand_define_refs(st, e, memo), info);
  };
  count(FlatHierarchy_get_init(fh));
  count(FlatHierarchy_get_invar(fh));
  count(FlatHierarchy_get_trans(fh));
  count(FlatHierarchy_get_justice(fh));
  count(FlatHierarchy_get_compassion(fh));
  Set_t vars = FlatHierarchy_get_vars(fh);
  for (Set_Iterator_t it = Set_get_first(vars); !Set_iter_is_end(it); it = Set_iter_next(it)) {
    node_ptr v = Set_iter_get_member(it);
    count(FlatHierarchy_lookup_assign(fh, v));
    count(FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(nodes, SMALLINIT, v, nullptr)));
    count(FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(nodes, NEXT, v, nullptr)));
  }
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, KIND_DEFINE); !SymbTable_iter_is_end(st, &iter);
       SymbTable_iter_next(st, &iter)) {
    node_ptr d = SymbTable_iter_get_symbol(st, &iter);
    node_ptr ctx = SymbTable_get_define_context(st, d);
    node_ptr body = SymbTable_get_define_body(st, d);
    if (force_flatten || ctx != nullptr) body = Compile_FlattenExpr(st, body, ctx);
    count(body);
  }
  return info;
}
