// Formulas of BDDs: readable forms, model counts, graph dumps of the
// diagrams of expressions and prime implicants.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/compile/compileWrite.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/operators/AddArray.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/OStream.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/array.h"

namespace {

// Turns diagrams into forms a user can read. A BDD is rewritten as a formula over model variables
// and printed, optionally shortened with DEFINEs; an expression is evaluated into an ADD array
// whose elements become the roots of one dot or davinci graph; the prime implicants of a formula
// come back as lists of variable and value pairs. Diagrams built on the way are freed here, while
// those received as arguments stay with the caller. Printers, streams and the node manager are
// fetched from the encoder's environment when needed.
VamorEnv* env_of(BddEnc_ptr self) { return self->environment(); }
StreamMgr* streams_of(BddEnc_ptr self) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env_of(self), ENV_STREAM_MANAGER));
}
NodeMgr_ptr nodes_of(BddEnc_ptr self) {
  return static_cast<NodeMgr_ptr>(VamorEnv_get_value(env_of(self), ENV_NODE_MGR));
}

/* The formula rewritten with DEFINE names for its repeated subformulas,
   printed, followed by those DEFINEs. */
void print_daggified(BddEnc_ptr self, node_ptr f, bool indented, int column, OStream* out, bool use_defines) {
  VamorEnv* env = env_of(self);
  auto* printer = static_cast<MasterPrinter_ptr>(
      VamorEnv_get_value(env, indented ? ENV_IWFF_PRINTER : ENV_WFF_PRINTER));
  // Both tables exist just when use_defines is set, so the block that prints and destroys them
  // must test the same flag.
  DagInfoTable* info = nullptr;
  DagDefsTable* defs = nullptr;
  if (use_defines) {
    info = Compile_dag_info_table_create();
    defs = Compile_dag_defs_table_create();
    // Counting comes first: the conversion takes the counts in `info` to find repeated
    // subformulas, and fills `defs` with the DEFINEs printed after the formula.
    Compile_dag_count_expr(env, f, info);
    f = Compile_dag_convert(env, self->symbTable, f, info, defs);
  }
  FILE* file = OStream_get_stream(out);
  if (indented)
    MasterPrinter_print_node_at_column(printer, file, f, column);
  else
    MasterPrinter_print_node(printer, file, f);
  std::fprintf(file, "\n");
  if (use_defines) {
    std::fprintf(file, "\n");
    Compile_dag_print_defines(env, file, defs);
    // The release works on both tables, so it has to come after the DEFINEs are printed and before
    // the tables are destroyed.
    Compile_dag_release(env, info, defs);
    Compile_dag_info_table_destroy(info);
    Compile_dag_defs_table_destroy(defs);
  }
}

bool unsupported_type(SymbType_ptr t) {
  return SymbType_is_real(t) || SymbType_is_continuous(t) || SymbType_is_string(t) || SymbType_is_statement(t);
}

}  // namespace

void BddEnc_print_bdd_wff(BddEnc_ptr self, bdd_handle bdd, NodeList_ptr vars, bool use_defines, bool indented,
                          int start_at_column, OStream* out) {
  node_ptr f = BddEnc_bdd_to_wff(self, bdd, vars);
  print_daggified(self, f, indented, start_at_column, out, use_defines);
}

void BddEnc_print_formula_info(BddEnc_ptr self, node_ptr formula, bool print_models, bool print_formula,
                               OStream* out) {
  DdManager* dd = self->dd;
  bdd_handle b = BddEnc_expr_to_bdd(self, formula, nullptr);
  const double n = BddEnc_count_minterms_of_bdd(self, b);
  // The exponent is the base 2 logarithm of the count, by change of base: 8 models give ln 8 / ln
  // 2 = 3 and print as 8 (2^3).
  OStream_printf(out, "formula models: %g (2^%g)\n", n, std::log(n) / std::log(2.0));
  // The model listing wins when both flags are set; the formula is then not printed.
  if (print_models) {
    BddEnc_print_formula_cubes(self, b, out);
  } else if (print_formula) {
    SymbTable_ptr st = self->symbTable;
    NodeList_ptr vars = NodeList_create();
    array_t* layers = bdd_enc_committed_layers_array(self);
    NodeList_ptr sf = SymbTable_get_layers_state_frozen_vars(st, layers);
    array_free(layers);
    // BIT symbols are filtered out, so the formula is rebuilt over whole variables instead of the
    // single bits of their encoding.
    for (ListIter_ptr i = NodeList_first_iter(sf); !NodeListIter_is_end(i); i = NodeListIter_next(i))
      if (node_get_type(NodeList_elem_at(sf, i)) != BIT) NodeList_append(vars, NodeList_elem_at(sf, i));
    NodeList_destroy(sf);
    StreamMgr_print_output(streams_of(self), "\nFORMULA = \n");
    node_ptr f = BddEnc_bdd_to_wff(self, b, vars);
    print_daggified(self, f, false, 0, out, true);
    NodeList_destroy(vars);
  }
  bdd_free(dd, b);
}

void enc_print_formula(VamorEnv* env, node_ptr parsed, bool print_models, bool print_formula) {
  auto* enc = static_cast<BddEnc_ptr>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  node_ptr e = car(parsed);
  SymbType_ptr t = TypeChecker_get_expression_type(BaseEnc_get_type_checker(enc), e, nullptr);
  // The type is tested before any evaluation, because BddEnc_expr_to_bdd answers a
  // non-propositional expression with an internal error; here the user gets a plain message and no
  // models are counted.
  if (!SymbType_is_boolean(t)) {
    StreamMgr_print_error(streams, "expression is not a predicate.\n");
    return;
  }
  const std::string line = std::string(70, '#') + "\n";
  StreamMgr_print_output(streams, "%s", line.c_str());
  BddEnc_print_formula_info(enc, e, print_models, print_formula, StreamMgr_get_output_ostream(streams));
  StreamMgr_print_output(streams, "%s", line.c_str());
}

// ------------------------------------------------------------ dumps

namespace {

// Writes all elements of the array as roots of one graph. The writers report success as 1, which
// is turned into 0 for the callers, with 1 for failure.
int dump_addarray(BddEnc_ptr self, AddArray_ptr a, const char** labels, FILE* out, int format) {
  DdManager* dd = self->dd;
  auto* printer = static_cast<MasterPrinter_ptr>(VamorEnv_get_value(env_of(self), ENV_WFF_PRINTER));
  // Input names by variable index: the dump facilities look names up by
  // index, whatever the current order.
  int vars = 0;
  const int levels = dd_get_var_count(dd);
  // The name table must reach the highest variable index, not the number of variables: three
  // levels holding indexes 4, 0 and 2 need 5 slots. index2name may reach further, so the larger
  // size is taken.
  for (int l = 0; l < levels; ++l) vars = std::max(vars, dd_get_index_at_level(dd, l) + 1);
  vars = std::max(vars, static_cast<int>(self->index2name.size()));
  std::vector<char*> inames(static_cast<size_t>(vars), nullptr);
  // A slot whose index has no variable stays null, which std::free accepts below; the other names
  // are strings this function must free after writing.
  for (int i = 0; i < vars; ++i)
    if (BddEnc_has_var_at_index(self, i)) inames[i] = MasterPrinter_sprint_node(printer, BddEnc_get_var_name_from_index(self, i));
  const int m = AddArray_get_size(a);
  std::vector<DdNode*> roots(static_cast<size_t>(m));
  // The roots are borrowed from the array without references of their own, so `a` must live until
  // the writer returns and no root is freed here.
  for (int i = 0; i < m; ++i) roots[i] = AddArray_get_n(a, i);
  const int rc = format == 1
                     ? dd_write_dot(dd, out, m, roots.data(), const_cast<const char**>(inames.data()), labels)
                     : dd_write_davinci(dd, out, m, roots.data(), const_cast<const char**>(inames.data()), labels);
  for (char* n : inames) std::free(n);
  return rc == 1 ? 0 : 1;
}

}  // namespace

int BddEnc_dump_addarray_dot(BddEnc_ptr self, AddArray_ptr addarray, const char** labels, FILE* out) {
  return dump_addarray(self, addarray, labels, out, 1);
}

int BddEnc_dump_addarray_davinci(BddEnc_ptr self, AddArray_ptr addarray, const char** labels, FILE* out) {
  return dump_addarray(self, addarray, labels, out, 2);
}

int BddEnc_dump_expr(BddEnc_ptr self, node_ptr parsed, const char* label, int format, FILE* out) {
  VamorEnv* env = env_of(self);
  StreamMgr* s = streams_of(self);
  // Flattening resolves the names first, so the type check and the evaluation below can run with a
  // null context.
  node_ptr e = Compile_FlattenExpr(self->symbTable, car(parsed), nullptr);
  SymbType_ptr t = TypeChecker_get_expression_type(BaseEnc_get_type_checker(self), e, nullptr);
  if (SymbType_is_error(t)) {
    StreamMgr_print_error(s, "Type of expression is not correct\n");
    return 1;
  }
  if (unsupported_type(t)) {
    StreamMgr_print_error(s, "Type of expression is not supported\n");
    return 1;
  }
  // The format is tested before the evaluation, so a wrong one costs no diagram building and
  // leaves no array to free.
  if (format != 1 && format != 2)
    ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)), "Unknown format");
  AddArray_ptr a = BddEnc_eval(self, e, nullptr);
  const int m = AddArray_get_size(a);
  std::vector<std::string> names;
  if (m == 1) {
    names.emplace_back(label);
  } else {
    // The index is padded to the whole part of log10(m): 8 roots give width 0 and names like f[3],
    // 100 roots give width 2 and names like f[07].
    const int w = static_cast<int>(std::log10(static_cast<double>(m)));
    for (int i = 0; i < m; ++i) {
      // The 32 spare bytes leave room for the brackets, the terminator and the digits of the
      // index.
      std::vector<char> buf(std::strlen(label) + static_cast<size_t>(w) + 32);
      std::snprintf(buf.data(), buf.size(), "%s[%0*d]", label, w, i);
      names.emplace_back(buf.data());
    }
  }
  // The pointers are taken in a second pass, once `names` is complete: a growing vector moves its
  // strings, and a pointer taken earlier could dangle.
  std::vector<const char*> labels;
  for (const auto& n : names) labels.push_back(n.c_str());
  const int rc = dump_addarray(self, a, labels.data(), out, format);
  AddArray_destroy(self->dd, a);
  return rc;
}

// ------------------------------------------------------------ prime implicants

array_t* BddEnc_ComputePrimeImplicants(BddEnc_ptr self, const array_t* layer_names, bdd_handle formula) {
  DdManager* dd = self->dd;
  SymbTable_ptr st = self->symbTable;
  NodeMgr_ptr nm = nodes_of(self);
  array_t* layers = const_cast<array_t*>(layer_names);
  NodeList_ptr symbols = SymbTable_get_layers_state_input_symbols(st, layers);
  NodeList_ptr states = SymbTable_get_layers_state_symbols(st, layers);
  NodeList_ptr inputs = SymbTable_get_layers_input_symbols(st, layers);
  NodeList_concat(symbols, states);
  NodeList_concat(symbols, inputs);
  NodeList_destroy(states);
  NodeList_destroy(inputs);
  bdd_handle mask = BddEnc_get_state_frozen_input_vars_mask_bdd(self);
  bdd_handle f = bdd_and(dd, formula, mask);
  bdd_free(dd, mask);
  array_t* primes = bdd_prime_implicants(dd, f);
  bdd_free(dd, f);
  // Holds one entry per prime: a list of COLON nodes, each pairing a symbol with its value. Pairs
  // are prepended, so they stand in the reverse order of `symbols`, and a prime that constrains
  // none of the symbols yields null.
  array_t* result = array_alloc(node_ptr, 0);
  for (int i = 0; i < array_n(primes); ++i) {
    bdd_handle p = array_fetch(bdd_handle, primes, i);
    add_handle a = bdd_to_add(dd, p);
    // The support is the cube of the variables the prime depends on; symbols sharing no variable
    // with it are left out of the implicant.
    add_handle support = add_support(dd, a);
    node_ptr implicant = nullptr;
    for (ListIter_ptr it = NodeList_first_iter(symbols); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
      node_ptr x = NodeList_elem_at(symbols, it);
      if (!bdd_enc_is_var_in_cube(self, x, support)) continue;
      // NEXT is stripped for the type lookup alone; the pair built below keeps `x` as listed.
      node_ptr var = node_get_type(x) == NEXT ? car(x) : x;
      if (SymbTable_is_symbol_var(st, var) && SymbType_is_word(SymbTable_get_var_type(st, var)))
        ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env_of(self), ENV_ERROR_MANAGER)),
                                "BddEnc_ComputePrimeImplicants: words not yet handled\n");
      AddArray_ptr xa = BddEnc_eval(self, x, nullptr);
      // The value of `x` is kept where the prime holds, so the leaf read next is the one the prime
      // allows: a prime that fixes x to 2 gives the pair x and 2.
      add_handle r = add_if_then(dd, a, AddArray_get_add(xa));
      node_ptr v = add_first_leaf_value(dd, r);
      add_free(dd, r);
      AddArray_destroy(dd, xa);
      implicant = NodeMgr_cons(nm, NodeMgr_find_node(nm, COLON, x, v), implicant);
    }
    add_free(dd, support);
    add_free(dd, a);
    array_insert_last(node_ptr, result, implicant);
    bdd_free(dd, p);
  }
  // This frees the array itself; the primes in it were freed one by one in the loop.
  array_free(primes);
  NodeList_destroy(symbols);
  return result;
}
