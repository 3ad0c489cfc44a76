// The property database: contents, parsing and adding, look-ups by index,
// name and type, ordering by cone size, and checking.
#include "core/prop/PropDb.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileCone.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/NodePkg.h"
#include "core/parser/parser.h"
#include "core/parser/psl/pslConv.h"
#include "core/parser/psl/pslNode.h"
#include "core/prop/propInt.h"
#include "core/utils/OStream.h"
#include "core/utils/utils.h"

using namespace prop_int;

namespace {

// The environment hands back an untyped pointer, so the cast relies on a FlatHierarchy being what
// is registered under ENV_FLAT_HIERARCHY.
FlatHierarchy* env_hierarchy(VamorEnv* env) {
  return static_cast<FlatHierarchy*>(VamorEnv_get_value(env, ENV_FLAT_HIERARCHY));
}

// Splits a formula that may or may not be wrapped: for CONTEXT(m, f) this gives f and context_of
// gives m; a bare f gives f itself and a null context, which stands for the main module. Null
// passes through both.
node_ptr formula_of(node_ptr e) { return e != nullptr && node_get_type(e) == CONTEXT ? cdr(e) : e; }
node_ptr context_of(node_ptr e) { return e != nullptr && node_get_type(e) == CONTEXT ? car(e) : nullptr; }

// Whether the variables of the core formula include an input variable.
bool has_input_vars(SymbTable* st, const Prop* prop) {
  // The dependency set is owned here and released once the answer has been taken from its node
  // list.
  Set_t deps = Compile_get_expression_dependencies(st, Prop_get_expr_core(prop), nullptr);
  const bool found = SymbTable_list_contains_input_var(st, Set_get_node_list(deps));
  Set_release(deps);
  return found;
}

}  // namespace

// ------------------------------------------------------------------ object

PropDb::PropDb(VamorEnv* env) : EnvObject(env), props(array_alloc(Prop_ptr, 1)) {}

// The database owns its properties, so pointers obtained from the look-ups below dangle once it is
// deleted.
PropDb::~PropDb() {
  for (int i = 0; i < array_n(props); ++i) Prop_destroy(array_fetch(Prop_ptr, props, i));
  array_free(props);
}

PropDb_ptr PropDb_create(VamorEnv* env) { return new PropDb(env); }
void PropDb_destroy(PropDb_ptr self) { delete self; }

// Empties the database for reuse: the properties are destroyed, the array is replaced by a fresh
// one and the print format returns to tabular. Property pointers held elsewhere, for instance in
// item lists, become invalid.
void PropDb_clean(PropDb_ptr self) {
  for (int i = 0; i < array_n(self->props); ++i) Prop_destroy(array_fetch(Prop_ptr, self->props, i));
  array_free(self->props);
  self->props = array_alloc(Prop_ptr, 1);
  self->print_fmt = PROPDB_PRINT_FMT_TABULAR;
}

// ---------------------------------------------------------------- contents

int PropDb_get_size(const PropDb* self) { return array_n(self->props); }

// Index -1 means "not placed yet" and becomes the position the property is about to take, so the
// size must be read before the insertion. An index set beforehand is kept as it is;
// PropDb_is_prop_registered relies on index and position agreeing. Returns 0 when stored. On 1 the
// array could not grow and the property still belongs to the caller, as prop_create_and_add
// assumes when it destroys it.
int PropDb_add(PropDb_ptr self, Prop_ptr prop) {
  if (Prop_get_index(prop) == -1) Prop_set_index(prop, PropDb_get_size(self));
  array_insert_last(Prop_ptr, self->props, prop);
  return self->props->growth == ARRAY_OUT_OF_MEM ? 1 : 0;
}

// Truncates from the end, so the properties left keep their positions and indices: with five
// properties and size 3, those at 4 and then 3 are destroyed. A negative size empties the
// database, and a size at or above the current one changes nothing.
void PropDb_remove_props_from(PropDb_ptr self, int size) {
  if (size < 0) size = 0;
  while (array_n(self->props) > size) {
    Prop_destroy(array_fetch_last(Prop_ptr, self->props));
    // array_n serves as an lvalue here: lowering the count drops the slot whose property was just
    // destroyed, and without it the loop would not end.
    --array_n(self->props);
  }
}

// An index out of range gives null, without a message; PropDb_get_props_from_indices uses that to
// detect bad indices.
Prop_ptr PropDb_get_prop_at_index(const PropDb* self, int index) {
  if (index < 0 || index >= PropDb_get_size(self)) return nullptr;
  return array_fetch(Prop_ptr, self->props, index);
}

// The caller must know that the database is not empty; an empty one is treated as an internal
// error, not as a null result.
Prop_ptr PropDb_get_last(const PropDb* self) {
  if (PropDb_get_size(self) == 0) UTILS_UNREACHABLE(kPropSource);
  return array_fetch_last(Prop_ptr, self->props);
}

// Identity is tested, not equality: a copy that carries the same index as a stored property is not
// registered, nor is one whose index is still -1.
bool PropDb_is_prop_registered(const PropDb* self, const Prop* prop) {
  const int i = Prop_get_index(prop);
  return i >= 0 && i < PropDb_get_size(self) && PropDb_get_prop_at_index(self, i) == prop;
}

// Names are compared as node pointers, so a name built separately must be the very same node to be
// found. When several properties share a name the lowest index is returned.
int PropDb_get_prop_name_index(const PropDb* self, node_ptr name) {
  for (int i = 0; i < PropDb_get_size(self); ++i)
    if (Prop_get_name(PropDb_get_prop_at_index(self, i)) == name) return i;
  return -1;
}

// A property's trace number is one more than the trace index, which keeps 0, its initial value,
// free for "no trace": trace index 2 finds the property holding 3, and index 0 does not match
// properties without a trace.
int PropDb_get_prop_index_from_trace_index(const PropDb* self, int trace_index) {
  for (int i = 0; i < PropDb_get_size(self); ++i)
    if (Prop_get_trace(PropDb_get_prop_at_index(self, i)) == trace_index + 1) return i;
  return -1;
}

int PropDb_get_print_fmt(const PropDb* self) { return self->print_fmt; }

// Returns the previous format so that a caller can switch temporarily and put it back.
int PropDb_set_print_fmt(PropDb_ptr self, int format) {
  const int old = self->print_fmt;
  self->print_fmt = format;
  return old;
}

// The list is new but the properties in it stay owned by the database; they come in index order.
ItemList* PropDb_get_props_of_type(const PropDb* self, Prop_Type type) {
  ItemList* list = ItemList_create();
  for (int i = 0; i < PropDb_get_size(self); ++i) {
    Prop_ptr p = PropDb_get_prop_at_index(self, i);
    if (Prop_get_type(p) == type) ItemList_new_end(list, p, nullptr);
  }
  return list;
}

// Same contract as PropDb_get_props_of_type, but with the COI size sorting option on the order is
// by growing cone size. The cones are computed for the whole database, whatever the type asked
// for.
ItemList* PropDb_get_ordered_props_of_type(const PropDb* self, Prop_Type type) {
  VamorEnv* env = self->environment();
  if (!opt_use_coi_size_sorting(opts(env))) return PropDb_get_props_of_type(self, type);
  ItemList* list = ItemList_create();
  NodeList_ptr ordered = PropDb_get_ordered_properties(self, env_hierarchy(env));
  NodeMgr_ptr nm = NodeMgr_get(env);
  for (ListIter_ptr it = NodeList_first_iter(ordered); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr pair = NodeList_elem_at(ordered, it);
    auto* p = reinterpret_cast<Prop_ptr>(car(pair));
    if (Prop_get_type(p) == type) ItemList_new_end(list, p, nullptr);
    // PropDb_get_ordered_properties hands over each cone and pair, so those of properties of other
    // types must be released too. The property pointer was read from the pair before the pair is
    // freed.
    Set_release(reinterpret_cast<Set_t>(cdr(pair)));
    NodeMgr_free_node(nm, pair);
  }
  NodeList_destroy(ordered);
  return list;
}

// Returns a new list of (property . cone) pairs, smallest cone first. The caller owns the list,
// the pairs and the cone sets, but not the properties.
NodeList_ptr PropDb_get_ordered_properties(const PropDb* self, FlatHierarchy* hierarchy) {
  VamorEnv* env = self->environment();
  NodeMgr_ptr nm = NodeMgr_get(env);
  SymbTable* st = FlatHierarchy_get_symb_table(hierarchy);
  if (verbose_ge(env, 2)) Logger_log(logger(env), "Ordering properties by COI size\n");
  NodeList_ptr result = NodeList_create();
  for (int i = 0; i < PropDb_get_size(self); ++i) {
    Prop_ptr p = PropDb_get_prop_at_index(self, i);
    Set_t cone = Prop_compute_cone_of_influence(p, hierarchy, st);
    node_ptr pair = NodeMgr_cons(nm, NODE_PTR(p), NODE_PTR(cone));
    const int size = Set_get_size(cone);
    ListIter_ptr it = NodeList_first_iter(result);
    // Insertion sort: the search stops at the first strictly larger cone, so properties with equal
    // sizes keep their index order. Cones of sizes 5, 3, 5, 2 at indices 0 to 3 end up in the
    // index order 3, 1, 0, 2.
    for (; !NodeListIter_is_end(it); it = NodeListIter_next(it))
      if (Set_get_size(reinterpret_cast<Set_t>(cdr(NodeList_elem_at(result, it)))) > size) break;
    if (NodeListIter_is_end(it)) NodeList_append(result, pair);
    else NodeList_insert_before(result, it, pair);
  }
  if (verbose_ge(env, 2)) Logger_log(logger(env), "Properties ordering done\n");
  return result;
}

// Returns a new list of (cone . set of properties) cells, one for each distinct cone. Groups are
// appended while walking the size-ordered list, so they too run from the smallest cone to the
// largest. Properties with cones {a}, {a} and {a, b} give two groups, the first with two members.
NodeList_ptr PropDb_get_coi_grouped_properties(const PropDb* self, FlatHierarchy* hierarchy) {
  NodeMgr_ptr nm = NodeMgr_get(self->environment());
  NodeList_ptr ordered = PropDb_get_ordered_properties(self, hierarchy);
  NodeList_ptr groups = NodeList_create();
  for (ListIter_ptr it = NodeList_first_iter(ordered); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr pair = NodeList_elem_at(ordered, it);
    auto cone = reinterpret_cast<Set_t>(cdr(pair));
    ListIter_ptr g = NodeList_first_iter(groups);
    for (; !NodeListIter_is_end(g); g = NodeListIter_next(g))
      if (Set_equals(reinterpret_cast<Set_t>(car(NodeList_elem_at(groups, g))), cone)) break;
    if (NodeListIter_is_end(g)) {
      // The first property with a given cone passes its set on to the group, so the set must not
      // be released here; later equal cones are duplicates and are released in the other branch.
      NodeList_append(groups, NodeMgr_cons(nm, NODE_PTR(cone), NODE_PTR(Set_make_singleton(car(pair)))));
    } else {
      node_ptr group = NodeList_elem_at(groups, g);
      // Set_add_member returns the set to use from then on, so its result has to be stored back in
      // the group cell.
      node_set_right(group, NODE_PTR(Set_add_member(reinterpret_cast<Set_t>(cdr(group)), car(pair))));
      Set_release(cone);
    }
    NodeMgr_free_node(nm, pair);
  }
  NodeList_destroy(ordered);
  return groups;
}

// -------------------------------------------------------- parsing, adding

int PropDb::prop_create_and_add(SymbTable* st, node_ptr expr, Prop_Type type) {
  VamorEnv* env = environment();
  const int index = PropDb_get_size(this);
  // CTL and COMPUTE formulas may not read input variables; for PSL the answer depends on the
  // formula's class, settled below.
  bool input_test = type == Prop_Ctl || type == Prop_Compute;
  bool checks = true;
  if (type == Prop_Psl) {
    // The expanded formula serves to classify the property; the one stored and type checked is
    // still `expr`. A PSL formula that is neither handled nor OBE gets a warning and skips the
    // checks, yet it is still added and its index returned.
    node_ptr psl = PslNode_expand_replicators(env, expr);
    if (psl_node_is_handled_psl(env, psl)) {
      input_test = false;
    } else if (psl_node_is_obe(psl)) {
      input_test = true;
    } else {
      ErrorMgr_warning_psl_not_supported_feature(errmgr(env), expr, index);
      checks = false;
    }
  }
  Prop_ptr prop = Prop_create_from_expr(env, expr, type);
  // The index is set before the checks, while the property is not yet in the database, so that
  // messages about it can already refer to its index. PropDb_add then leaves it alone, since it is
  // no longer -1.
  Prop_set_index(prop, index);
  if (checks) {
    TypeChecker_ptr tc = SymbTable_get_type_checker(st);
    if (!TypeChecker_check_property_expr(tc, PropType_to_node_type(type), expr)) {
      StreamMgr* s = streams(env);
      OStream* err = StreamMgr_get_error_ostream(s);
      StreamMgr_print_error(s, "ERROR: Property \"");
      Prop_print(prop, err, get_prop_print_method(opts(env)));
      StreamMgr_print_error(s, "\b\" is not correct or not well typed.\n");
      Prop_destroy(prop);
      return -1;
    }
    bool inputs = false;
    if (input_test) {
      if (verbose_gt(env, 5))
        Logger_log(logger(env), "Checking %s property (index %d) for input variables. \n", PropType_to_string(type),
                   index);
      // The answer is computed now but acted on after the checks on next below, so their
      // complaints come first.
      inputs = has_input_vars(st, prop);
    }
    node_ptr core = Prop_get_expr_core(prop);
    // LTL and INVAR differ from the other kinds in the flag passed to Compile_check_next and in
    // the extra check on inputs under next. PSL takes the other branch, even when it stands for an
    // LTL formula.
    if (type == Prop_Ltl || type == Prop_Invar) {
      Compile_check_next(st, formula_of(core), context_of(core), true);
      Compile_check_input_next(st, formula_of(core), context_of(core));
    } else {
      Compile_check_next(st, formula_of(core), context_of(core), false);
    }
    if (inputs) {
      // The property is not added: it is destroyed when the error unwinds.
      struct Drop {
        Prop_ptr p;
        ~Drop() { Prop_destroy(p); }
      } drop{prop};
      ErrorMgr_error_property_input_vars(errmgr(env), prop);
    }
  }
  if (verbose_gt(env, 3))
    Logger_log(logger(env), "Attempting to add %s property (index %d) to property list.\n", PropType_to_string(type),
               index);
  if (PropDb_add(this, prop) != 0) {
    if (verbose_gt(env, 3))
      Logger_log(logger(env), "Failing to add %s property (index %d) to property list.\n", PropType_to_string(type),
                 index);
    Prop_destroy(prop);
    return -1;
  }
  if (verbose_gt(env, 3))
    Logger_log(logger(env), "%s property (index %d) successfully added to property list.\n",
               PropType_to_string(type), index);
  return index;
}

int PropDb_prop_create_and_add(PropDb_ptr self, SymbTable* st, node_ptr expr, Prop_Type type) {
  return self->prop_create_and_add(st, expr, type);
}

// argv is laid out as for a command: argv[0] is ignored and argv[1] is the formula. Returns the
// new index, or -1 after a message.
int PropDb_prop_parse_from_arg_and_add(PropDb_ptr self, SymbTable* st, int argc, const char** argv,
                                       Prop_Type type) {
  VamorEnv* env = self->environment();
  StreamMgr* s = streams(env);
  if (type == Prop_NoType) {
    StreamMgr_print_error(s, "Required to parse a property of unknonw type.\n");
    return -1;
  }
  if (type == Prop_CompId) {
    StreamMgr_print_error(s, "Required to parse a property of Prop_CompId. Use PropDb_prop_parse_name instead\n");
    return -1;
  }
  // The two kinds inside this range that cannot be parsed as formulas were refused above with
  // messages of their own, so CTL, LTL, PSL, INVAR and COMPUTE, 102 to 106, go on.
  if (type < Prop_NoType || type > Prop_CompId) {
    StreamMgr_print_error(s, "Required to parse a property of unsupported type.\n");
    return -1;
  }
  if (argc < 2 || argv[1] == nullptr) {
    StreamMgr_print_error(s, "Parsing error: expected an \"%s\" expression.\n", PropType_to_string(type));
    return -1;
  }
  node_ptr expr = prop_parse_formula(env, argv[1], type);
  // prop_parse_formula has already printed its message, so nothing is added here.
  if (expr == nullptr) return -1;
  // The formula's type errors are those of the command line, as its
  // syntax errors are, not of the model's file.
  InputFileScope input_file(env, "<command-line>");
  return PropDb_prop_create_and_add(self, st, expr, type);
}

// The name is attached after the property has been added, without checking whether another
// property already has it; a null name leaves it unnamed.
int PropDb_prop_parse_and_add(PropDb_ptr self, SymbTable* st, const char* text, Prop_Type type, node_ptr name) {
  const char* argv[2] = {"", text};
  const int index = PropDb_prop_parse_from_arg_and_add(self, st, 2, argv, type);
  if (index != -1 && name != nullptr) Prop_set_name(PropDb_get_prop_at_index(self, index), name);
  return index;
}

// Adds the specifications of a model, kind by kind, in the order of the table, which fixes their
// indices: in an empty database two CTL, one LTL and one INVAR formula get 0 and 1, 2, and 3. Null
// lists and null elements are skipped. The first failure returns 1 and leaves the properties added
// before it in place.
int PropDb_fill(PropDb_ptr self, SymbTable* st, node_ptr ctl, node_ptr compute, node_ptr ltl, node_ptr psl,
                node_ptr invar) {
  const std::pair<node_ptr, Prop_Type> lists[] = {
      {ctl, Prop_Ctl}, {compute, Prop_Compute}, {ltl, Prop_Ltl}, {psl, Prop_Psl}, {invar, Prop_Invar}};
  for (const auto& [list, type] : lists) {
    for (node_ptr l = list; l != nullptr; l = cdr(l)) {
      node_ptr element = car(l);
      if (element == nullptr) continue;
      // The flattener gives each specification as a node of its kind over
      // (formula, name); a pair cell (formula . name) is read the same way.
      node_ptr spec = car(element) != nullptr && node_get_type(car(element)) == CONS ? car(element) : element;
      node_ptr formula = car(spec);
      node_ptr name = cdr(spec);
      const int index = PropDb_prop_create_and_add(self, st, formula, type);
      if (index == -1) return 1;
      if (name != nullptr) Prop_set_name(PropDb_get_prop_at_index(self, index), name);
    }
  }
  return 0;
}

// Turns a command's index argument into a valid index, or prints an error and returns -1. An empty
// database is reported first, with a message that depends on whether the hierarchy has been
// flattened.
int PropDb_get_prop_index_from_string(const PropDb* self, const char* text) {
  VamorEnv* env = self->environment();
  StreamMgr* s = streams(env);
  const int size = PropDb_get_size(self);
  if (size <= 0) {
    if (CompileStatus_get_flatten_hierarchy(Compile_get_status(env)))
      StreamMgr_print_error(s, "Error: there isn't any property available.\n");
    else
      StreamMgr_print_error(s, "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
    return -1;
  }
  // The whole text is the number, digits first: an empty one (a script's
  // variable left unset), one with more after it, or one with blanks or a
  // sign before it (which the conversion skips) would otherwise select a
  // property.
  int index = 0;
  char* end = nullptr;
  // Blanks and tabs after the number are accepted, so "2 " selects property 2, while " 2", "+2"
  // and "2x" are refused. The cast to unsigned char is required because std::isdigit is undefined
  // for negative char values.
  const bool number = text != nullptr && std::isdigit(static_cast<unsigned char>(text[0])) &&
                      Utils_strtoint(text, &end, &index) == 0 && end[std::strspn(end, " \t")] == '\0';
  if (!number) {
    StreamMgr_print_error(s, "Error: property index \"%s\" is not a valid value (must be integer).\n",
                          text != nullptr ? text : "");
    return -1;
  }
  if (index < 0 || index >= size) {
    StreamMgr_print_error(s, "Error: property index \"%d\" is not valid (must be in the range [0,%d]).\n", index,
                          size - 1);
    return -1;
  }
  return index;
}

// Returns -1 both for text that does not parse, with a message, and for a name no property has,
// without one.
int PropDb_prop_parse_name(const PropDb* self, const char* text) {
  VamorEnv* env = self->environment();
  node_ptr parsed = nullptr;
  if (Parser_read_identifier_expr_from_string(env, text, &parsed) != 0 || parsed == nullptr) {
    StreamMgr_print_error(streams(env), "Parsing error: expected a property name.\n");
    return -1;
  }
  // PropDb_get_prop_name_index compares nodes by identity, so the parsed name is first rebuilt
  // through Compile_ConcatContexts, under the null context of the main module.
  node_ptr name = Compile_ConcatContexts(env, nullptr, car(parsed));
  return PropDb_get_prop_name_index(self, name);
}

// Reads indices and inclusive ranges separated by commas or colons: "0:2-4,7" selects properties
// 0, 2, 3, 4 and 7. Empty pieces are skipped, so "1,,2" is valid and a null or empty text gives an
// empty set. The caller releases the set, not the properties; errors leave through the error
// manager `em`.
Set_t PropDb_get_props_from_indices(const PropDb* self, ErrorMgr* em, const char* text) {
  Set_t result = Set_make_empty();
  // Every error releases the set before the report unwinds.
  auto fail = [&](auto report) {
    Set_release(result);
    report();
    UTILS_UNREACHABLE(kPropSource);
  };
  auto number = [&](const std::string& token, int* value) {
    if (Utils_str_to_int(token.c_str(), value) != 0)
      fail([&] {
        ErrorMgr_error_not_an_integer(em, token.c_str());
        ErrorMgr_report_error(em, "");
      });
  };
  const std::string all = text != nullptr ? text : "";
  size_t start = 0;
  // The last piece sets `start` to one past the text's length, which ends the loop; using <= lets
  // a trailing separator or an empty text pass once as an empty piece.
  while (start <= all.size()) {
    size_t end = all.find_first_of(",:", start);
    if (end == std::string::npos) end = all.size();
    const std::string token = all.substr(start, end - start);
    start = end + 1;
    if (token.empty()) continue;
    int first = 0, last = 0;
    const size_t dash = token.find('-');
    if (dash != std::string::npos) {
      number(token.substr(0, dash), &first);
      number(token.substr(dash + 1), &last);
      if (first > last) fail([&] { ErrorMgr_report_error(em, "Range error: %d-%d", first, last); });
    } else {
      number(token, &first);
      last = first;
    }
    // The index is checked one step at a time, so a range such as 0-1000000 stops with an error at
    // the first index beyond the database.
    for (int i = first; i <= last; ++i) {
      Prop_ptr p = PropDb_get_prop_at_index(self, i);
      if (p == nullptr)
        fail([&] {
          ErrorMgr_report_error(em, "Property index %d is not valid (must be in the range [0,%d])", i,
                                PropDb_get_size(self) - 1);
        });
      result = Set_add_member(result, NODE_PTR(p));
    }
  }
  return result;
}

// Works on the database and error manager registered in the environment; the set returned belongs
// to the caller.
Set_t Prop_get_props_from_indices(VamorEnv* env, const char* text) {
  auto* db = static_cast<PropDb_ptr>(VamorEnv_get_value(env, ENV_PROP_DB));
  return PropDb_get_props_from_indices(db, errmgr(env), text);
}

// Properties whose conversion gives null are skipped, so the result can be shorter than `props`.
// The list returned holds integers packed into pointers, not properties, and is owned by the
// caller.
ItemList* PropDb_convert_props_to_invar(PropDb_ptr self, ItemList* props) {
  ItemList* indices = ItemList_create();
  ItemListGen* gen = ItemList_start_gen(props);
  void* data = nullptr;
  while (ItemListGen_next(gen, &data, nullptr) == ITEM_LIST_OK) {
    Prop_ptr invar = Prop_convert_to_invar(static_cast<Prop_ptr>(data));
    if (invar == nullptr) continue;
    PropDb_add(self, invar);
    // The index must be read after PropDb_add, which is what replaces -1 by the actual position.
    ItemList_new_end(indices, PTR_FROM_INT(Prop_get_index(invar)), nullptr);
  }
  ItemListGen_finish(gen);
  return indices;
}

// ---------------------------------------------------------------- checking

void PropDb_verify_all_type(PropDb_ptr self, Prop_Type type) {
  // The size is read again on every turn, so a property of this type appended while another is
  // being checked is checked as well.
  for (int i = 0; i < PropDb_get_size(self); ++i) {
    Prop_ptr p = PropDb_get_prop_at_index(self, i);
    if (Prop_get_type(p) == type) Prop_verify(p);
  }
}

void PropDb::verify_all() {
  // The order is by kind, then by index. Prop_CompId properties are not in the list and are left
  // out.
  for (Prop_Type t : {Prop_Ctl, Prop_Compute, Prop_Ltl, Prop_Psl, Prop_Invar}) PropDb_verify_all_type(this, t);
}

void PropDb_verify_all(PropDb_ptr self) { self->verify_all(); }

void PropDb_verify_all_type_wrapper(PropDb_ptr self, Prop_Type type) {
  VamorEnv* env = self->environment();
  if (opt_use_coi_size_sorting(opts(env))) PropDb_ordered_verify_all_type(self, env_hierarchy(env), type);
  else PropDb_verify_all_type(self, type);
}

// Checks a snapshot: properties added during the run are not visited, unlike in
// PropDb_verify_all_type. Prop_NoType means every type here, which is how
// PropDb_ordered_verify_all uses it.
void PropDb_ordered_verify_all_type(PropDb_ptr self, FlatHierarchy* hierarchy, Prop_Type type) {
  NodeMgr_ptr nm = NodeMgr_get(self->environment());
  NodeList_ptr ordered = PropDb_get_ordered_properties(self, hierarchy);
  // The cones and pairs are released on every way out, also when a check
  // unwinds through the error manager.
  struct Release {
    NodeMgr_ptr nm;
    NodeList_ptr list;
    ~Release() {
      for (ListIter_ptr it = NodeList_first_iter(list); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
        node_ptr pair = NodeList_elem_at(list, it);
        Set_release(reinterpret_cast<Set_t>(cdr(pair)));
        NodeMgr_free_node(nm, pair);
      }
      NodeList_destroy(list);
    }
  } release{nm, ordered};
  for (ListIter_ptr it = NodeList_first_iter(ordered); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    auto* p = reinterpret_cast<Prop_ptr>(car(NodeList_elem_at(ordered, it)));
    if (type == Prop_NoType || Prop_get_type(p) == type) Prop_verify(p);
  }
}

void PropDb_ordered_verify_all(PropDb_ptr self, FlatHierarchy* hierarchy) {
  PropDb_ordered_verify_all_type(self, hierarchy, Prop_NoType);
}

void PropDb_verify_prop_at_index(PropDb_ptr self, int index) {
  const int size = PropDb_get_size(self);
  if (index < 0 || index >= size) {
    VamorEnv* env = self->environment();
    StreamMgr_print_error(streams(env), "Property indexed by %d not present in the database.\n", index);
    StreamMgr_print_error(streams(env), "Valid index are in the range [0..%d]\n", size - 1);
    // This call has to leave the function: the line after the block would otherwise pass a null
    // property to Prop_verify.
    ErrorMgr_exit(errmgr(env), 1);
  }
  Prop_verify(PropDb_get_prop_at_index(self, index));
}

// Selects what to check from its arguments. With Prop_NoType, index -1 checks the whole database
// and another index checks that property, and `formula` is ignored. With a type, a formula is
// added and checked, or without one all properties of the type are, and `index` is ignored. A
// result of 0 says that the run completed, not that the properties hold.
int PropDb_check_property(PropDb_ptr self, Prop_Type type, const char* formula, int index) {
  VamorEnv* env = self->environment();
  ErrorMgr* em = errmgr(env);
  if (type == Prop_NoType) {
    bool ok;
    if (index == -1)
      ok = ErrorMgr_protect(em, [&] {
        if (opt_use_coi_size_sorting(opts(env))) PropDb_ordered_verify_all(self, env_hierarchy(env));
        else PropDb_verify_all(self);
      });
    else
      ok = ErrorMgr_protect(em, [&] { PropDb_verify_prop_at_index(self, index); });
    return ok ? 0 : 1;
  }
  if (formula != nullptr) {
    auto* st = static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
    const char* argv[2] = {"", formula};
    // The formula becomes an ordinary property of the database and stays there after the check, so
    // its result can be looked up by index later.
    const int added = PropDb_prop_parse_from_arg_and_add(self, st, 2, argv, type);
    if (added == -1) return 1;
    PropDb_verify_prop_at_index(self, added);
    return 0;
  }
  return ErrorMgr_protect(em, [&] { PropDb_verify_all_type_wrapper(self, type); }) ? 0 : 1;
}
