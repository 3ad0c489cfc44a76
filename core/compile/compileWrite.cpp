// The SMV model writers: the flattened model of chosen layers, the model
// restricted to the variables of a flat hierarchy, and their
// specifications, written as one module.  Expressions go through the
// daggifier (compileDag.cpp) just before they are printed.
#include <set>
#include <string>
#include <vector>

#include "core/cinit/opt.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileCone.h"
#include "core/compile/compileInt.h"
#include "core/compile/compileWrite.h"
#include "core/compile/compileBool.h"
#include "core/enc/bdd/BddEncOrder.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/NodePkg.h"
#include "core/node/anonymizers/anonymizers.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/utils/array.h"

using namespace compile_int;

namespace {

// A null array counts as empty, so the loops over layer names need no test of their own.
int nlayers(array_t* layers) { return layers != nullptr ? array_n(layers) : 0; }

// Everything one write shares: where it goes, what it reads and the
// daggifier's tables (both null when the daggifier is off).
struct Writer {
  // The members from here to `memo` are set by position in the Writer{...} initialisers below, so
  // their order is part of the interface. The rest default to null and are filled in by the
  // writers that need them.
  VamorEnv* env;
  FILE* out;
  SymbTable_ptr st;
  FlatHierarchy* fh;
  // When set, expressions are flattened even if their context is null.
  bool force_flatten;
  DefineExpansionMemo* memo;
  // Counts of subexpressions, taken before anything is printed, on which dag() relies; `defs`
  // collects the definitions that dag() introduces while printing, to be written at the end.
  DagInfoTable* info = nullptr;
  DagDefsTable* defs = nullptr;
  // The restricted model: only these variables (null: every variable).
  Set_t only_vars = nullptr;
  // The anonymised model: every identifier printed goes through it.
  NodeAnonymizerBase* anon = nullptr;
  // The Boolean model: the encodings of the variables that are not Boolean.
  BoolEnc* bool_enc = nullptr;

  // Applied last, just before printing: lookups, expansion and the daggifier all work on the
  // model's own names, and the result alone is mapped.
  node_ptr A(node_ptr n) const { return anon != nullptr ? NodeAnonymizerBase_map_expr(anon, n) : n; }

  MasterPrinter_ptr printer() const { return MasterPrinter_get_wff(env); }
  NodeMgr_ptr nodes() const { return NodeMgr_get(env); }
  void print(node_ptr n) const { MasterPrinter_print_node(printer(), out, n); }
  void text(const char* s) const { std::fputs(s, out); }
  // With both tables null the daggifier is off, yet callers go through the same call.
  node_ptr dag(node_ptr e) const { return Compile_dag_convert(env, st, e, info, defs); }
  // Anonymised, the values of an enumeration and the element type of an
  // array are printed through the anonymiser.
  void print_type(SymbType_ptr t) const {
    // Types without names in them, Boolean included, go to the ordinary printer even when
    // anonymising. The rest are spelled out here: an array 0..1 over the values x and y is printed
    // as "array 0..1 of {", the two mapped names separated by a comma, and "}".
    if (anon == nullptr || (!(SymbType_is_enum(t) && !SymbType_is_boolean(t)) && !SymbType_is_array(t))) {
      SymbType_print(t, printer(), out);
    } else if (SymbType_is_array(t)) {
      std::fprintf(out, "array %d..%d of ", SymbType_get_array_lower_bound(t),
                   SymbType_get_array_upper_bound(t));
      // The recursion handles arrays of arrays, and falls back to the ordinary printer once the
      // element type is a plain one.
      print_type(SymbType_get_array_subtype(t));
    } else {
      text("{");
      for (node_ptr l = SymbType_get_enum_type_values(t); l != nullptr; l = cdr(l)) {
        print(A(car(l)));
        if (cdr(l) != nullptr) text(", ");
      }
      text("}");
    }
  }

  node_ptr flatten_context(node_ptr e) const {
    // A CONTEXT node pairs a context on the left with an expression on the right. One with a null
    // context is unwrapped only under force_flatten; otherwise the node is returned as it is.
    if (e != nullptr && node_get_type(e) == CONTEXT && (force_flatten || car(e) != nullptr))
      return Compile_FlattenExpr(st, cdr(e), car(e));
    return e;
  }

  bool wanted(node_ptr var) const { return only_vars == nullptr || Set_is_member(only_vars, var); }

  // --------------------------------------------------------------- variables

  void var_block(SymbLayer_ptr layer, uint32_t kind) const {
    // Holds the arrays declared so far in this layer, since the symbols come one element at a time
    // while the declaration covers the whole array.
    std::set<node_ptr> arrays_done;
    int last_header = 0;
    bool met = false;
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, kind); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it)) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &it);
      if (!wanted(v)) continue;
      met = true;
      const int header = kind == KIND_STATE_VAR ? VAR : kind == KIND_FROZEN_VAR ? FROZENVAR : IVAR;
      if (header != last_header) {
        text(header == VAR ? "VAR\n" : header == FROZENVAR ? "FROZENVAR\n" : "IVAR\n");
        last_header = header;
      }
      // An element of a variable array is declared through its whole array.
      node_ptr name = v;
      // Climbs from an element to the name of its array, through as many dimensions as there are:
      // from m[0][1] through m[0] to m. It stops at an access that is out of range, as that one is
      // not an element.
      while (node_get_type(name) == ARRAY && SymbTable_is_array_access_in_range(st, name))
        name = car(name);
      SymbType_ptr type;
      if (SymbTable_is_symbol_variable_array(st, name)) {
        // Later elements of an array already declared are skipped. As the restriction is tested on
        // elements, one wanted element is enough to bring in the declaration of the full array.
        if (!arrays_done.insert(name).second) continue;
        type = SymbTable_get_variable_array_type(st, name);
      } else {
        // The climb ended on something that is not a variable array, so the symbol is declared
        // under its own name with its own type.
        name = v;
        type = SymbTable_get_var_type(st, v);
      }
      print(A(name));
      text(" : ");
      print_type(type);
      text(";\n");
    }
    // A layer without a matching variable leaves no blank line behind.
    if (met) text("\n");
  }

  void var_section(array_t* layers, uint32_t kind, const char* title) const {
    for (int i = 0; i < nlayers(layers); ++i) {
      const char* ln = array_fetch(const char*, layers, i);
      std::fprintf(out, "-- %s variables from layer '%s'\n", title, ln);
      // The title is printed even when the layer is not found, so the output still lists each name
      // that was asked for.
      if (SymbLayer_ptr layer = SymbTable_get_layer(st, ln)) var_block(layer, kind);
    }
  }

  /* Boolean variables are declared; any other variable is a DEFINE over
     its bits, so that the model still names it (not with
     backward_compatibility). */
  void bool_var_block(SymbLayer_ptr layer, uint32_t kind) const {
    // At most one of these two describes the section now open in the output: a declaration resets
    // in_defines and a DEFINE resets last_header. For a Boolean a, a scalar s and a Boolean b,
    // this gives VAR a, DEFINE s, and VAR again before b.
    int last_header = 0;
    bool in_defines = false;
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, kind); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it)) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &it);
      if (SymbTable_is_symbol_bool_var(st, v)) {
        const int header = kind == KIND_STATE_VAR ? VAR : kind == KIND_FROZEN_VAR ? FROZENVAR : IVAR;
        if (header != last_header) {
          text(header == VAR ? "VAR\n" : header == FROZENVAR ? "FROZENVAR\n" : "IVAR\n");
          last_header = header;
        }
        in_defines = false;
        print(v);
        text(" : ");
        SymbType_print(SymbTable_get_var_type(st, v), printer(), out);
        text(";\n");
        continue;
      }
      if (opt_backward_compatibility(opts(env))) continue;
      // The encoding is the expression over the Boolean variables that yields the scalar value.
      // Without an encoder, or without an encoding for this variable, there is nothing to define
      // and the variable is passed over.
      node_ptr enc = bool_enc != nullptr ? BoolEnc_var_encoding(bool_enc, v) : nullptr;
      if (enc == nullptr) continue;
      if (!in_defines) text("DEFINE\n");
      in_defines = true;
      last_header = 0;
      print(v);
      text(" := ");
      print(enc);
      text(";\n");
    }
    text("\n");
  }

  void bool_var_section(NodeList_ptr layers, uint32_t kind, const char* title,
                        SymbLayer_ptr skip) const {
    for (ListIter_ptr i = NodeList_first_iter(layers); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
      auto* layer = reinterpret_cast<SymbLayer_ptr>(NodeList_elem_at(layers, i));
      std::fprintf(out, "-- %s variables from layer '%s'\n", title, SymbLayer_get_name(layer));
      SymbLayerIter it;
      SymbLayer_gen_iter(layer, &it, kind);
      // The layer to skip and the layers without variables of this kind still get their title
      // line. A null `skip` matches no layer.
      if (layer != skip && !SymbLayer_iter_is_end(layer, &it)) bool_var_block(layer, kind);
    }
  }

  void functions(array_t* layers) const {
    for (int i = 0; i < nlayers(layers); ++i) {
      const char* ln = array_fetch(const char*, layers, i);
      std::fprintf(out, "-- Functions from layer '%s'\n", ln);
      SymbLayer_ptr layer = SymbTable_get_layer(st, ln);
      if (layer == nullptr) continue;
      bool met = false;
      SymbLayerIter it;
      for (SymbLayer_gen_iter(layer, &it, KIND_FUNCTION); !SymbLayer_iter_is_end(layer, &it);
           SymbLayer_iter_next(layer, &it)) {
        node_ptr f = SymbLayer_iter_get_symbol(layer, &it);
        met = true;
        if (!SymbTable_is_symbol_function(st, f)) continue;
        NFunction_ptr ft = SymbTable_get_function_type(st, f);
        text("FUN\n");
        print(A(f));
        text(" : ");
        // The argument types are kept last first, as the parser keeps the
        // declaration's list (and every call's actual arguments).
        std::vector<SymbType_ptr> args;
        NodeList_ptr arg_list = NFunction_get_args(ft);
        for (ListIter_ptr a = NodeList_first_iter(arg_list); !NodeListIter_is_end(a);
             a = NodeListIter_next(a))
          args.insert(args.begin(), reinterpret_cast<SymbType_ptr>(NodeList_elem_at(arg_list, a)));
        for (size_t k = 0; k < args.size(); ++k) {
          if (k > 0) text(" * ");
          print_type(args[k]);
        }
        text(" -> ");
        print_type(NFunction_get_return_type(ft));
        text(";\n");
      }
      if (met) text("\n");
    }
  }

  // ----------------------------------------------------------------- DEFINEs

  static int array_define_size(node_ptr body) {
    int n = 0;
    if (body != nullptr && node_get_type(body) == ARRAY_DEF)
      for (node_ptr l = car(body); l != nullptr; l = cdr(l)) ++n;
    return n;
  }

  // The array DEFINE that `name` is an element of (outermost), or null.
  node_ptr enclosing_array_define(node_ptr name) const {
    node_ptr found = nullptr;
    // Climbs one index at a time and keeps the last array DEFINE reached, so m[1][0] yields m when
    // both m[1] and m are array DEFINEs. An index that is not a plain number ends the climb.
    while (node_get_type(name) == ARRAY && car(name) != nullptr && cdr(name) != nullptr &&
           node_get_type(cdr(name)) == NUMBER && SymbTable_is_symbol_array_define(st, car(name))) {
      const int i = NODE_TO_INT(car(cdr(name)));
      // An index outside the body does not name an element, so such a symbol must not pull in the
      // array; what was found before it still stands.
      if (i < 0 || i >= array_define_size(SymbTable_get_array_define_body(st, car(name)))) break;
      found = name = car(name);
    }
    return found;
  }

  bool define_in_cone(node_ptr d, node_ptr body, node_ptr ctx) const {
    if (only_vars == nullptr) return true;
    (void)d;
    // A DEFINE is kept when all the variables it depends on are among the wanted ones; one
    // variable outside would leave a name in the output that is not declared there. The dependency
    // set belongs to this call and is released after the test.
    Set_t deps = Compile_get_expression_dependencies(st, body, ctx);
    const bool ok = Set_contains(only_vars, deps);
    Set_release(deps);
    return ok;
  }

  void define_block(SymbLayer_ptr layer) const {
    std::set<node_ptr> arrays_done;
    bool any = false;
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, KIND_DEFINE); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it)) {
      node_ptr name = SymbLayer_iter_get_symbol(layer, &it);
      node_ptr body, ctx;
      if (node_ptr arr = enclosing_array_define(name)) {
        // As with variable arrays, the elements are separate symbols but the array is written
        // once, under its outermost name and with its full body.
        if (!arrays_done.insert(arr).second) continue;
        name = arr;
        body = SymbTable_get_array_define_body(st, arr);
        ctx = SymbTable_get_array_define_context(st, arr);
      } else {
        body = SymbTable_get_define_body(st, name);
        ctx = SymbTable_get_define_context(st, name);
      }
      // For an array the test is on the entire body, so a single element that depends on an
      // unwanted variable drops the array as a whole.
      if (!define_in_cone(name, body, ctx)) continue;
      // A DEFINE with no context is written as it stands unless flattening is forced.
      if (force_flatten || ctx != nullptr) {
        body = Compile_FlattenExpr(st, body, ctx);
        body = Compile_resolve_symbol_expr(st, body, nullptr);
      }
      if (!any) text("DEFINE\n");
      any = true;
      print(A(name));
      text(" := ");
      // Array bodies take their own printer for the bracketed form and do not pass through the
      // daggifier. The mapping keeps the outer node's type, on which that printer decides.
      if (body != nullptr && node_get_type(body) == ARRAY_DEF) Compile_print_array_define(env, out, A(body));
      else print(A(dag(body)));
      text(";\n");
    }
    // The flag is set at the first DEFINE written, so a layer whose DEFINEs are all filtered out
    // prints neither a keyword nor a blank line.
    if (any) text("\n");
  }

  void constants() const {
    bool first = true;
    SymbTableIter it;
    for (SymbTable_gen_iter(st, &it, KIND_CONSTANT); !SymbTable_iter_is_end(st, &it);
         SymbTable_iter_next(st, &it)) {
      node_ptr c = SymbTable_iter_get_symbol(st, &it);
      // Constants that are not names, such as numbers, need no declaration and are left out.
      if (node_get_type(c) != ATOM && node_get_type(c) != DOT) continue;
      // The first constant carries the keyword and later ones a comma, so `first` also tells,
      // after the loop, whether a list was opened and needs its closing semicolon.
      text(first ? "CONSTANTS\n " : ", ");
      first = false;
      print(A(c));
    }
    if (!first) text(" ;\n\n");
  }

  // ------------------------------------------------------------- assignments

  void assign_block(SymbLayer_ptr layer) const {
    SymbLayerIter it;
    // The variables of all kinds in the layer are tried; those without an assignment print
    // nothing.
    for (SymbLayer_gen_iter(layer, &it, KIND_MASK_VARS); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it)) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &it);
      if (wanted(v)) assigns_of(v);
    }
  }

  void assigns_of(node_ptr v) const {
    // The three keys under which the hierarchy keeps the assignments of v: init(v), v itself and
    // next(v). The same nodes serve as the left sides when printing.
    node_ptr forms[3] = {NodeMgr_find_node(nodes(), SMALLINIT, v, nullptr), v,
                         NodeMgr_find_node(nodes(), NEXT, v, nullptr)};
    node_ptr rhs[3];
    bool any = false;
    for (int k = 0; k < 3; ++k) {
      // All three right sides are fetched before anything is printed, so that the ASSIGN keyword
      // appears once and only for a variable that has at least one of them.
      rhs[k] = compile_expand_define_refs(st, FlatHierarchy_lookup_assign(fh, forms[k]), memo);
      any = any || rhs[k] != nullptr;
    }
    if (!any) return;
    text("ASSIGN\n");
    for (int k = 0; k < 3; ++k) {
      if (rhs[k] == nullptr) continue;
      print(A(forms[k]));
      text(" := ");
      print(A(dag(rhs[k])));
      text(";\n");
    }
    text("\n");
  }

  // ------------------------------------------------------------- constraints

  // Lists of constraints and of specifications are walked through their
  // CONS and AND nodes, left part first; `f` sees every other node.
  template <class F>
  static void for_each_element(node_ptr l, F&& f) {
    // Null elements and null tails are accepted, so an empty list calls `f` zero times and `f`
    // never receives null.
    if (l == nullptr) return;
    const int t = node_get_type(l);
    if (t == CONS || t == AND) {
      for_each_element(car(l), f);
      for_each_element(cdr(l), f);
      return;
    }
    f(l);
  }

  void constraint(node_ptr e, const char* keyword) const {
    // Splitting at AND is sound for INIT, INVAR and TRANS because repeated sections of one kind
    // are conjoined: INVAR a & b means the same as INVAR a followed by INVAR b.
    for_each_element(e, [&](node_ptr x) { constraint_element(x, keyword); });
  }

  // A machine built from assignments keeps each one among its constraints
  // as `lhs := rhs` (with `init(v)` for the initial one). Written as it is,
  // that is no expression the reader takes back: it becomes the membership
  // `v in rhs` / `next(v) in rhs`, which allows exactly the values the
  // assignment does (a set on the right stays a nondeterministic choice).
  node_ptr assignment_as_constraint(node_ptr e) const {
    if (e == nullptr || node_get_type(e) != EQDEF) return e;
    node_ptr lhs = car(e);
    // Inside an INIT section the variable already denotes its initial value, so init(v) := e is
    // written as v in e. A next(v) on the left is kept, since TRANS needs it.
    if (node_get_type(lhs) == SMALLINIT) lhs = car(lhs);
    return NodeMgr_find_node(nodes(), SETIN, lhs, cdr(e));
  }

  bool constraint_element(node_ptr e, const char* keyword) const {
    // The element must not be null, as its type is read at once. A constant TRUE constrains
    // nothing and is dropped; the false result tells fairness that no text was written.
    if (node_get_type(e) == TRUE) return false;
    e = assignment_as_constraint(e);
    // The context has to be resolved before the references are expanded, and the expansion
    // precedes the daggifier so that shared parts are judged on the final expression.
    node_ptr x = compile_expand_define_refs(st, flatten_context(e), memo);
    // The keywords end in a newline of their own, so the expression starts on the next line after
    // one space.
    std::fprintf(out, "%s ", keyword);
    print(A(dag(x)));
    text("\n\n");
    return true;
  }

  // A justice element is one condition however it is written: splitting
  // GF(a & b) into GF a and GF b would weaken it, so it is printed whole.
  void fairness(node_ptr justice, node_ptr compassion, const char* after_compassion = "\n") const {
    // FAIRNESS is the short form used when there is no compassion constraint; beside COMPASSION
    // the same conditions are written as JUSTICE.
    const char* kw = compassion != nullptr ? "JUSTICE\n" : "FAIRNESS\n";
    for (node_ptr l = justice; l != nullptr; l = cdr(l)) {
      if (car(l) != nullptr && constraint_element(car(l), kw)) text("\n");
    }
    if (compassion == nullptr) return;
    for (node_ptr l = compassion; l != nullptr; l = cdr(l)) {
      // An entry is a pair of conditions, the left and right child of one node. They are printed
      // as one parenthesised couple, because splitting them would lose their relation.
      node_ptr pair = car(l);
      text("COMPASSION\n (");
      print(A(dag(compile_expand_define_refs(st, car(pair), memo))));
      text(", ");
      print(A(dag(compile_expand_define_refs(st, cdr(pair), memo))));
      text(")\n\n");
    }
    text(after_compassion);
  }

  void constraints(node_ptr init, node_ptr invar, node_ptr trans) const {
    const struct { node_ptr e; const char* kw; } cs[] = {
        {init, "INIT\n"}, {invar, "INVAR\n"}, {trans, "TRANS\n"}};
    for (const auto& c : cs) {
      // An absent section prints nothing, not even its keyword.
      if (c.e == nullptr) continue;
      constraint(c.e, c.kw);
      text("\n");
    }
  }

  // ----------------------------------------------------------- the sections

  void model(array_t* layers, const char* header, bool with_functions) const {
    // Without an input file the model is taken to come from the standard input, and the title
    // comment says so.
    const char* input = get_input_file(opts(env));
    std::fprintf(out,
                 anon != nullptr
                     ? "-- Obfuscated and flattened FSM model generated from %s\n-- Dumped layers are: "
                     : "-- Flattened FSM model generated from %s\n-- Dumped layers are: ",
                 input != nullptr ? input : "stdin");
    for (int i = 0; i < nlayers(layers); ++i) std::fprintf(out, "%s ", array_fetch(const char*, layers, i));
    std::fprintf(out, "\n\n%s\n", header);
    // The constants come before the variables: reading the model back
    // declares them first, in the order of this list, so that a second
    // write lists them in the same order as the first.
    if (!opt_backward_compatibility(opts(env))) constants();
    var_section(layers, KIND_INPUT_VAR, "Input");
    var_section(layers, KIND_STATE_VAR, "State");
    var_section(layers, KIND_FROZEN_VAR, "Frozen");
    // Functions follow the variables and precede the DEFINEs and assignments. The caller switches
    // them off for a model restricted to some variables.
    if (with_functions) functions(layers);
    for (int i = 0; i < nlayers(layers); ++i) {
      const char* ln = array_fetch(const char*, layers, i);
      std::fprintf(out, "-- Defines from layer '%s'\n", ln);
      if (SymbLayer_ptr layer = SymbTable_get_layer(st, ln)) define_block(layer);
    }
    for (int i = 0; i < nlayers(layers); ++i) {
      const char* ln = array_fetch(const char*, layers, i);
      std::fprintf(out, "-- Assignments from layer '%s'\n", ln);
      if (SymbLayer_ptr layer = SymbTable_get_layer(st, ln)) {
        assign_block(layer);
        text("\n");
      }
    }
    // The constraints belong to the hierarchy and not to a layer, so they are written once, after
    // the loops over the layers.
    constraints(FlatHierarchy_get_init(fh), FlatHierarchy_get_invar(fh), FlatHierarchy_get_trans(fh));
    fairness(FlatHierarchy_get_justice(fh), FlatHierarchy_get_compassion(fh));
  }

  void spec_list(node_ptr list, const char* keyword) const {
    if (list == nullptr) return;
    spec_elems(list, keyword);
    text("\n");
  }

  void spec_name(node_ptr prop) const {
    // The right child of a property holds its name, the left one its expression. A property
    // without a name prints nothing here.
    if (cdr(prop) == nullptr) return;
    text("NAME ");
    print(cdr(prop));
    text(" := ");
  }

  void spec_elems(node_ptr list, const char* keyword) const {
    // The walk splits the list of properties, not their formulas: an AND inside a formula lies
    // under the property node and is not reached.
    for_each_element(list, [&](node_ptr l) {
      if (node_get_type(l) == TRUE) return;
      std::fprintf(out, "%s ", keyword);
      spec_name(l);
      print(A(dag(flatten_context(car(l)))));
      text(anon != nullptr ? "\n\n" : ";\n\n");
    });
  }

  void psl_elems(node_ptr list) const {
    for_each_element(list, [&](node_ptr l) {
      text("-- PSLSPEC\n--   ");
      spec_name(l);
      print(dag(car(l)));
      text("\n\n");
    });
  }

  void specs() const {
    spec_list(FlatHierarchy_get_spec(fh), "CTLSPEC\n");
    spec_list(FlatHierarchy_get_compute(fh), "COMPUTE\n");
    spec_list(FlatHierarchy_get_ltlspec(fh), "LTLSPEC\n");
    spec_list(FlatHierarchy_get_invarspec(fh), "INVARSPEC\n");
    psl_part(FlatHierarchy_get_pslspec(fh), "flattening");
  }

  // PSL properties are written only as comments, with a warning.
  void psl_part(node_ptr psl, const char* what) const {
    // The early return keeps the warning away from models that have no PSL property.
    if (psl == nullptr) return;
    StreamMgr* s = streams(env);
    StreamMgr_print_error(s, "\n********   WARNING   ********\n");
    // The warning goes to the error stream and the note below into the model, so the reader of
    // either learns that the properties are comments only. `what` names the operation that the
    // caller was asked to do.
    StreamMgr_print_error(s,
                          "This version does not support the %s of PSL properties.\n"
                          "However, for user's convenience all the PSL properties will be dumped\n"
                          "as comments in the output file.\n",
                          what);
    StreamMgr_print_error(s, "******** END WARNING ********\n\n");
    text("--- Dumping of PSL properties is not supported by this version of the system.\n"
         "--- However, the PSL properties had been dumped here for user's convenience,\n"
         "--- as the occurred in the original model. \n");
    psl_elems(psl);
  }
};

// Frees the tables of a write on every way out.
struct ReleaseTables {
  // Held by reference, so tables put into the writer after this guard was made are released too;
  // Compile_write_bool_model relies on that. The writer must therefore be declared before the
  // guard.
  Writer& w;
  ~ReleaseTables() {
    // This call still needs both tables and so has to come before they are destroyed. With the
    // daggifier off, these functions are reached with null tables.
    Compile_dag_release(w.env, w.info, w.defs);
    Compile_dag_defs_table_destroy(w.defs);
    Compile_dag_info_table_destroy(w.info);
    Compile_expansion_memo_destroy(w.memo);
  }
};

// The daggified writers: tables made before the sections are counted and
// written, introduced definitions and statistics after them.
void write_with_dag(VamorEnv* env, FILE* out, SymbTable_ptr st, array_t* layers, const char* header,
                    FlatHierarchy* fh, bool force_flatten, Set_t only_vars,
                    NodeAnonymizerBase* anon = nullptr, bool print_map = false) {
  DefineExpansionMemo* memo = Compile_expansion_memo_create();
  Writer w{env, out, st, fh, force_flatten, memo};
  w.only_vars = only_vars;
  w.anon = anon;
  // The hit counters outlive a single write, so they are cleared here to make the statistics speak
  // of this one.
  compile_dag_reset_hits();
  const bool dag = opt_daggifier_enabled(opts(env));
  if (dag) {
    // Counting goes over the whole hierarchy before the first line is printed, because whether a
    // subexpression is worth a name depends on how often it occurs. The memo is shared with the
    // printing pass, so both work from the same expansions.
    w.info = compile_dag_count_hierarchy(st, fh, force_flatten, memo);
    w.defs = Compile_dag_defs_table_create();
  }
  ReleaseTables release{w};
  // A null `only_vars` means the full model, and that is also the case in which functions are
  // written.
  w.model(layers, header, only_vars == nullptr);
  w.specs();
  // The definitions are complete only after the model and its specifications have gone through
  // dag(), so they come last. They pass through the same anonymiser as the text that refers to
  // them.
  if (dag) Compile_dag_print_defines(env, out, w.defs, anon);
  // The map goes to the user, never into the model's file.
  if (anon != nullptr && print_map && !NodeAnonymizerBase_is_map_empty(anon))
    NodeAnonymizerBase_print_map(anon, StreamMgr_get_output_stream(streams(env)));
  if (dag && opt_daggifier_statistics(opts(env))) Compile_dag_print_statistics(env, w.defs);
}

}  // namespace

void Compile_write_flat_model(VamorEnv* env, FILE* out, SymbTable_ptr st, array_t* layer_names,
                              const char* header, FlatHierarchy* fh, bool force_flatten) {
  write_with_dag(env, out, st, layer_names, header, fh, force_flatten, nullptr);
}

void Compile_write_obfuscated_flat_model(VamorEnv* env, FILE* out, SymbTable_ptr st,
                                         array_t* layer_names, const char* header,
                                         FlatHierarchy* fh, bool print_map, bool force_flatten,
                                         NodeAnonymizerBase* anonymizer) {
  write_with_dag(env, out, st, layer_names, header, fh, force_flatten, nullptr, anonymizer,
                 print_map);
}

void Compile_write_flat_fsm(VamorEnv* env, FILE* out, SymbTable_ptr st, array_t* layer_names,
                            const char* header, FlatHierarchy* fh, bool force_flatten) {
  // The hierarchy's own variables are the restriction: variables outside that set, and DEFINEs
  // that depend on them, are left out.
  write_with_dag(env, out, st, layer_names, header, fh, force_flatten, FlatHierarchy_get_vars(fh));
}

namespace {

// A writer without daggifier tables: only the expansion memo.
template <class F>
void write_plain(VamorEnv* env, FILE* out, SymbTable_ptr st, FlatHierarchy* fh, bool force_flatten,
                 F&& sections) {
  DefineExpansionMemo* memo = Compile_expansion_memo_create();
  Writer w{env, out, st, fh, force_flatten, memo};
  // A guard for the memo alone, since there are no tables here; it runs after `sections` returns
  // or is left by an exception.
  struct Release {
    DefineExpansionMemo* m;
    ~Release() { Compile_expansion_memo_destroy(m); }
  } release{memo};
  // The writer is passed as a modifiable object so that the Boolean writers can set bool_enc
  // before they print.
  sections(w);
}

}  // namespace

void Compile_write_flat_model_no_dag(VamorEnv* env, FILE* out, SymbTable_ptr st,
                                     array_t* layer_names, const char* header, FlatHierarchy* fh,
                                     bool force_flatten) {
  write_plain(env, out, st, fh, force_flatten,
              [&](const Writer& w) { w.model(layer_names, header, true); });
}

void Compile_write_flat_specs(VamorEnv* env, FILE* out, SymbTable_ptr st, FlatHierarchy* fh,
                              bool force_flatten) {
  write_plain(env, out, st, fh, force_flatten, [&](const Writer& w) { w.specs(); });
}

// ------------------------------------------------------------ Boolean model

namespace {

using BoolSpecList = CompileBoolSpecList;

// Turns the four kinds of specifications into Boolean expressions without printing them. The
// result has one entry per kind, in the order of the table below, even for a kind with no
// properties. Variables needed to make a nondeterministic expression Boolean are created in `det`,
// so that layer must live as long as the result is used.
std::vector<BoolSpecList> booleanise_specs(const Writer& w, BoolEncClient* enc, SymbLayer_ptr det,
                                           FlatHierarchy* fh) {
  const struct { node_ptr list; const char* kw; } lists[] = {
      {FlatHierarchy_get_spec(fh), "CTLSPEC\n"},
      {FlatHierarchy_get_compute(fh), "COMPUTE\n"},
      {FlatHierarchy_get_ltlspec(fh), "LTLSPEC\n"},
      {FlatHierarchy_get_invarspec(fh), "INVARSPEC\n"}};
  std::vector<BoolSpecList> res;
  for (const auto& l : lists) {
    BoolSpecList bl{l.kw, false, {}};
    // Records that the model had such a list at all; write_bool_specs uses it to decide on the
    // blank line after the group, separately from the elements.
    bl.present = l.list != nullptr && node_get_type(l.list) != TRUE;
    Writer::for_each_element(l.list, [&](node_ptr e) {
      if (node_get_type(e) == TRUE) return;
      node_ptr b = Compile_expr2bexpr_in_layer(enc, det, w.flatten_context(car(e)));
      // The pair is stored name first, the reverse of the property node, whose left child is the
      // expression.
      bl.elems.emplace_back(cdr(e), b);
    });
    res.push_back(std::move(bl));
  }
  return res;
}

void write_bool_specs(const Writer& w, const std::vector<BoolSpecList>& specs, node_ptr psl,
                      SymbLayer_ptr det) {
  for (const BoolSpecList& bl : specs) {
    if (!bl.present) continue;
    for (const auto& [name, expr] : bl.elems) {
      std::fprintf(w.out, "\n%s", bl.keyword);
      if (name != nullptr) {
        w.text("NAME ");
        w.print(name);
        w.text(" := ");
      }
      w.print(w.dag(expr));
      w.text("\n");
    }
    w.text("\n");
  }
  w.psl_part(psl, "booleanization");
  // These variables are declared after the specifications that use them. They came into being when
  // the specifications were converted, so their count is final only now.
  if (SymbLayer_get_input_vars_num(det) > 0) {
    w.text("-- Determinization variables of specifications:\n");
    w.bool_var_block(det, KIND_INPUT_VAR);
  }
}

void bool_model_sections(const Writer& w, NodeList_ptr layers, const char* header, SexpFsm* fsm,
                         SymbLayer_ptr temp) {
  const char* input = get_input_file(opts(w.env));
  std::fprintf(w.out, "-- Flattened Boolean FSM model  generated from %s\n-- Dumped layers are: ",
               input != nullptr ? input : "stdin");
  for (ListIter_ptr i = NodeList_first_iter(layers); !NodeListIter_is_end(i); i = NodeListIter_next(i))
    std::fprintf(w.out, "%s ", SymbLayer_get_name(reinterpret_cast<SymbLayer_ptr>(NodeList_elem_at(layers, i))));
  std::fprintf(w.out, "\n\n%s\n", header);
  /* the temporary layer is still empty here: the specifications that fill
     it are written after the variables */
  compile_write_bool_var_sections(w.env, w.out, w.st, w.bool_enc, layers, temp);
  if (!opt_backward_compatibility(opts(w.env))) w.constants();
  w.constraints(SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm), SexpFsm_get_trans(fsm));
  w.fairness(SexpFsm_get_justice(fsm), SexpFsm_get_compassion(fsm), "\n\n");
}

}  // namespace

void Compile_write_bool_model(VamorEnv* env, FILE* out, BoolEncClient* enc, NodeList_ptr layers,
                              const char* header, BoolSexpFsm* fsm, bool force_flatten) {
  SymbTable_ptr st = BaseEnc_get_symb_table(enc);
  // Declared before the release guard below, so it is destroyed after it: the expressions over its
  // variables are given up before the layer is removed.
  CompileTempLayer temp(st);
  // This changes the caller's list, so callers pass one made for this call.
  NodeList_append(layers, reinterpret_cast<node_ptr>(temp.get()));
  DefineExpansionMemo* memo = Compile_expansion_memo_create();
  FlatHierarchy* fh = SexpFsm_get_hierarchy(fsm);
  Writer w{env, out, st, fh, force_flatten, memo};
  w.bool_enc = BoolSexpFsm_get_bool_enc(fsm);
  ReleaseTables release{w};
  compile_dag_reset_hits();
  // Conversion comes before the counting, as the counts must cover the Boolean form of the
  // specifications, which is what will be printed.
  const std::vector<BoolSpecList> specs = booleanise_specs(w, enc, temp.get(), fh);
  const bool dag = opt_daggifier_enabled(opts(env));
  if (dag) {
    w.info = Compile_dag_info_table_create();
    w.defs = Compile_dag_defs_table_create();
    // The machine and the specifications are counted into one table, so a subexpression used once
    // in TRANS and once in a property counts as shared. All counting has to be finished before the
    // first dag() call.
    for (node_ptr e : {SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm), SexpFsm_get_trans(fsm),
                       SexpFsm_get_justice(fsm), SexpFsm_get_compassion(fsm)})
      Compile_dag_count_expr(env, compile_expand_define_refs(st, e, memo), w.info);
    for (const BoolSpecList& bl : specs)
      for (const auto& ne : bl.elems) Compile_dag_count_expr(env, ne.second, w.info);
  }
  bool_model_sections(w, layers, header, fsm, temp.get());
  write_bool_specs(w, specs, FlatHierarchy_get_pslspec(fh), temp.get());
  if (dag) Compile_dag_print_defines(env, out, w.defs);
  if (dag && opt_daggifier_statistics(opts(env))) Compile_dag_print_statistics(env, w.defs);
}

void Compile_write_bool_model_no_dag(VamorEnv* env, FILE* out, SymbTable_ptr st,
                                     NodeList_ptr layers, const char* header, BoolSexpFsm* fsm,
                                     bool force_flatten) {
  write_plain(env, out, st, SexpFsm_get_hierarchy(fsm), force_flatten, [&](Writer& w) {
    w.bool_enc = BoolSexpFsm_get_bool_enc(fsm);
    // No specification is converted or written here, so there is no temporary layer and nothing to
    // skip.
    bool_model_sections(w, layers, header, fsm, nullptr);
  });
}

void Compile_write_bool_specs(VamorEnv* env, FILE* out, BoolEncClient* enc, FlatHierarchy* fh) {
  SymbTable_ptr st = BaseEnc_get_symb_table(enc);
  CompileTempLayer temp(st);
  write_plain(env, out, st, fh, true, [&](Writer& w) {
    w.bool_enc = BoolEncClient_get_bool_enc(enc);
    // The conversion runs as the argument of the writing call, so `temp` holds its variables
    // before write_bool_specs asks how many there are.
    write_bool_specs(w, booleanise_specs(w, enc, temp.get(), fh), FlatHierarchy_get_pslspec(fh),
                     temp.get());
  });
}

int Compile_write_boolean_model(VamorEnv* env, const char* file_name, FILE* out) {
  // The name serves the log messages only; the text goes to `out`, which the caller has opened.
  const char* shown = file_name != nullptr ? file_name : "stdout";
  if (verbose_gt(env, 0)) Logger_log(logger(env), "Writing boolean model into file \"%s\"..", shown);
  auto* bdd_enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  auto* fsm = static_cast<BoolSexpFsm*>(VamorEnv_get_value(env, ENV_BOOL_FSM));
  SymbTable_ptr st = BaseEnc_get_symb_table(bdd_enc);
  // Errors raised while writing are caught here and become a false result, so that the code after
  // it can still flush the stream and return 1.
  const bool ok = ErrorMgr_protect(errmgr(env), [&] {
    // A list of its own, not the encoder's, since Compile_write_bool_model appends to the one it
    // is given.
    NodeList_ptr layers = NodeList_create();
    struct Destroy {
      NodeList_ptr l;
      ~Destroy() { NodeList_destroy(l); }
    } destroy{layers};
    NodeList_ptr committed = BaseEnc_get_committed_layers(bdd_enc);
    array_t* names = SymbTable_get_class_layer_names(st, nullptr);
    auto committed_layer = [&](const char* name) -> SymbLayer_ptr {
      // Yields the layer only if it exists and is committed to the BDD encoder; null otherwise,
      // also for a null name.
      SymbLayer_ptr l = name != nullptr ? SymbTable_get_layer(st, name) : nullptr;
      return l != nullptr && NodeList_belongs_to(committed, reinterpret_cast<node_ptr>(l)) ? l : nullptr;
    };
    for (int i = 0; i < nlayers(names); ++i) {
      const char* name = array_fetch(const char*, names, i);
      if (SymbLayer_ptr l = committed_layer(name)) NodeList_append(layers, reinterpret_cast<node_ptr>(l));
      // A layer is followed by the one that holds the bits of its scalar variables. The membership
      // test keeps a layer from being listed, and so declared, twice.
      SymbLayer_ptr b = committed_layer(BoolEnc_scalar_layer_to_bool_layer(env, name));
      if (b != nullptr && !NodeList_belongs_to(layers, reinterpret_cast<node_ptr>(b)))
        NodeList_append(layers, reinterpret_cast<node_ptr>(b));
    }
    Compile_write_bool_model(env, out, bdd_enc, layers, "MODULE main", fsm, true);
  });
  // The flush happens before the result is examined, so whatever was written reaches the file on
  // failure as well.
  std::fflush(out);
  if (!ok) return 1;
  const char* order_file = get_output_order_file(opts(env));
  // The variable order is saved when reordering has taken place, an order file is set and the
  // model went to a file of its own rather than to the standard output.
  if (BddEnc_get_reorderings_count(bdd_enc) > 0 && order_file != nullptr &&
      out != StreamMgr_get_output_stream(streams(env))) {
    BddEnc_write_var_ordering(bdd_enc, order_file,
                              opt_write_order_dumps_bits(opts(env)) ? BDD_ENC_ORDER_BITS : BDD_ENC_ORDER_VARS);
    StreamMgr_print_error(streams(env), "%d reordering(s) occurred. Dumped variable ordering to '%s'\n",
                          BddEnc_get_reorderings_count(bdd_enc), order_file);
    // Clearing the count means that a later write saves the order again only if new reorderings
    // have happened since.
    BddEnc_reset_reorderings_count(bdd_enc);
  }
  if (verbose_gt(env, 0)) Logger_log(logger(env), ".. done.\n");
  return 0;
}

// Prints nested arrays in brackets by recursion: two dimensions holding 1, 2 and 3, 4 give [ [ 1,
// 2 ], [ 3, 4 ] ]. Anything that is not an ARRAY_DEF, null included, is left to the ordinary
// printer, which ends the recursion.
void Compile_print_array_define(VamorEnv* env, FILE* out, node_ptr n) {
  if (n == nullptr || node_get_type(n) != ARRAY_DEF) {
    MasterPrinter_print_node(MasterPrinter_get_wff(env), out, n);
    return;
  }
  std::fputs("[ ", out);
  for (node_ptr l = car(n); l != nullptr; l = cdr(l)) {
    Compile_print_array_define(env, out, car(l));
    if (cdr(l) != nullptr) std::fputs(", ", out);
  }
  std::fputs(" ]", out);
}

// ------------------------------------------- pieces shared with other writers

CompileTempLayer::CompileTempLayer(SymbTable_ptr st)
    : st_(st), layer_(SymbTable_create_layer(st, nullptr, INSERT_DEFAULT)) {}
// Removing the layer takes its variables out of the symbol table, so expressions over them must
// not be used after this object is gone.
CompileTempLayer::~CompileTempLayer() { SymbTable_remove_layer(st_, layer_); }

std::vector<CompileBoolSpecList> compile_booleanise_specs(VamorEnv* env, BoolEncClient* enc, SymbLayer_ptr det,
                                                          FlatHierarchy* fh) {
  // Neither an output file nor a memo is needed: the conversion uses the writer only to flatten
  // the contexts. Calling a printing method on this writer would fail on the null file.
  Writer w{env, nullptr, BaseEnc_get_symb_table(enc), fh, true, nullptr};
  return booleanise_specs(w, enc, det, fh);
}

void compile_write_bool_spec_lists(VamorEnv* env, FILE* out, BoolEncClient* enc, FlatHierarchy* fh,
                                   const std::vector<CompileBoolSpecList>& specs, SymbLayer_ptr det,
                                   DagInfoTable* info, DagDefsTable* defs) {
  Writer w{env, out, BaseEnc_get_symb_table(enc), fh, true, nullptr};
  w.bool_enc = BoolEncClient_get_bool_enc(enc);
  // The tables stay the caller's: no release guard is set up here, so the caller counts beforehand
  // and prints the definitions and frees the tables afterwards.
  w.info = info;
  w.defs = defs;
  write_bool_specs(w, specs, FlatHierarchy_get_pslspec(fh), det);
}

void compile_write_bool_var_sections(VamorEnv* env, FILE* out, SymbTable_ptr st, BoolEnc* bool_enc,
                                     NodeList_ptr layers, SymbLayer_ptr skip) {
  // The hierarchy and the memo are null because the variable sections read just the symbol table
  // and the Boolean encoder.
  Writer w{env, out, st, nullptr, true, nullptr};
  w.bool_enc = bool_enc;
  w.bool_var_section(layers, KIND_INPUT_VAR, "Input", skip);
  w.bool_var_section(layers, KIND_STATE_VAR, "State", skip);
  w.bool_var_section(layers, KIND_FROZEN_VAR, "Frozen", skip);
}
