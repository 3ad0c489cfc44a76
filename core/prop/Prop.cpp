// The property object: fields, copy, texts, printing, the dispatch of a
// check to the engine of the property's kind and the conversion of "always
// p" properties into invariants.
#include "core/prop/Prop.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/compile/compile.h"
#include "core/compile/compileCone.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"
#include "core/parser/parser.h"
#include "core/parser/psl/pslConv.h"
#include "core/parser/psl/pslExpr.h"
#include "core/parser/psl/pslNode.h"
#include "core/prop/propEngines.h"
#include "core/prop/propInt.h"
#include "core/utils/OStream.h"
#include "core/utils/utils.h"
#include "core/wff/exprWff.h"
#include "core/wff/wffRewrite.h"

using namespace prop_int;

namespace {

// Being noreturn, it lets the switches below end in a default without a return value. Callers pass
// __LINE__ themselves so that the report names their line and not this one.
[[noreturn]] void unreachable(const char* function, int line) {
  Utils_reached_invalid_code(kPropSource, line, function);
}

NodeMgr_ptr nodes(VamorEnv* env) { return NodeMgr_get(env); }

// Takes over the printer's heap text and frees it, so callers get a plain string and have nothing
// to release. Null text becomes an empty string.
std::string sprint(VamorEnv* env, node_ptr n) {
  char* text = MasterPrinter_sprint_node(wff_printer(env), n);
  std::string out = text != nullptr ? text : "";
  std::free(text);
  return out;
}

// The formula without its context, and the context (null when none).
node_ptr formula_of(node_ptr e) {
  // A CONTEXT node keeps the context in car and the formula in cdr. Any other node is a formula
  // without context, and null passes through as null.
  return e != nullptr && node_get_type(e) == CONTEXT ? cdr(e) : e;
}
node_ptr context_of(node_ptr e) {
  return e != nullptr && node_get_type(e) == CONTEXT ? car(e) : nullptr;
}

// Writes no space before "IN"; prop_print supplies it after the formula. Without a context nothing
// is printed.
void print_context_suffix(VamorEnv* env, OStream* stream, node_ptr e) {
  node_ptr ctx = context_of(e);
  if (ctx != nullptr) OStream_nprintf(stream, wff_printer(env), "IN %N", ctx);
}

}  // namespace

// ------------------------------------------------------------------- object

Prop::Prop(VamorEnv* env) : EnvObject(env), cone(Set_make_empty()) {}

// The cone and the machines are duplicated because the destructor releases them for each property;
// sharing them would free them twice. The expression and the name are copied as pointers, and the
// destructor leaves both alone.
Prop::Prop(const Prop& other)
    : EnvObject(other),
      index(other.index),
      expr(other.expr),
      name(other.name),
      cone(Set_copy(other.cone)),
      type(other.type),
      status(other.status),
      number(other.number),
      trace(other.trace) {
  if (other.scalar_fsm != nullptr) scalar_fsm = SexpFsm_copy(other.scalar_fsm);
  if (other.bool_fsm != nullptr) bool_fsm = BoolSexpFsm_copy(other.bool_fsm);
  if (other.bdd_fsm != nullptr) bdd_fsm = BddFsm_copy(other.bdd_fsm);
  if (other.be_fsm != nullptr) be_fsm = BeFsm_copy(other.be_fsm);
}

// Releases what the property owns, its cone and whichever machines it holds. A machine handed over
// without duplication is destroyed here too, so its former owner must not keep using it.
Prop::~Prop() {
  Set_release(cone);
  if (be_fsm != nullptr) BeFsm_destroy(be_fsm);
  if (bdd_fsm != nullptr) BddFsm_destroy(bdd_fsm);
  if (bool_fsm != nullptr) BoolSexpFsm_destroy(bool_fsm);
  if (scalar_fsm != nullptr) SexpFsm_destroy(scalar_fsm);
}

// The copy comes from new, and the caller gives it back through Prop_destroy.
Prop* Prop::clone() const { return new Prop(*this); }

Prop_ptr Prop_create(VamorEnv* env) { return new Prop(env); }

// Index -1 marks a property without a number of its own, which Prop_print then shows by its text.
// The status must be Prop_Unchecked, because verify does nothing in any other state.
Prop_ptr Prop_create_from_expr(VamorEnv* env, node_ptr expr, Prop_Type type) {
  Prop_ptr p = Prop_create(env);
  p->index = -1;
  p->status = Prop_Unchecked;
  p->expr = expr;
  p->type = type;
  return p;
}

// Bad types are refused, each with its own message, before any parsing. Null is returned for a
// refused type as well as for text that does not parse, and in both cases an error has already
// been printed.
Prop_ptr Prop_create_from_string(VamorEnv* env, const char* text, Prop_Type type) {
  StreamMgr* s = streams(env);
  if (type == Prop_NoType) {
    StreamMgr_print_error(s, "Required to parse a property of unknonw type.\n");
    return nullptr;
  }
  if (type == Prop_CompId) {
    StreamMgr_print_error(s, "Required to parse a property of Prop_CompId. Use PropDb_prop_parse_name instead\n");
    return nullptr;
  }
  // The two ends of the range were dealt with above, so this catches values outside the
  // enumeration.
  if (type < Prop_NoType || type > Prop_CompId) {
    StreamMgr_print_error(s, "Required to parse a property of unsupported type.\n");
    return nullptr;
  }
  node_ptr expr = prop_parse_formula(env, text, type);
  if (expr == nullptr) return nullptr;
  Prop_ptr p = Prop_create(env);
  p->expr = expr;
  p->type = type;
  return p;
}

// Returns the formula or null, with the error printed here. PSL text goes to its own parser; the
// other types share one parser and differ in the keyword put before the text.
node_ptr prop_parse_formula(VamorEnv* env, const char* text, Prop_Type type) {
  node_ptr parsed = nullptr;
  node_ptr expr = nullptr;
  if (type == Prop_Psl) {
    const char* words[1] = {text};
    if (Parser_read_psl_from_string(env, 1, words, &parsed) == 0 && parsed != nullptr) {
      if (node_get_type(parsed) == CONTEXT) {
        // A PSL result always gets a CONTEXT node at its root: a parsed context is first passed
        // through Compile_ConcatContexts, and a formula without one gets a null context.
        // formula_of and context_of handle both.
        node_ptr ctx = Compile_ConcatContexts(env, nullptr, car(parsed));
        expr = psl_node_make_context(nodes(env), ctx, cdr(parsed));
      } else {
        expr = psl_node_make_context(nodes(env), nullptr, parsed);
      }
    }
  } else {
    const char* words[2] = {"", text};
    // The parser receives the text between a keyword and a terminator: "G p" as an LTL formula is
    // read as "LTLWFF G p;". The keyword leaves a wrapper node around the result, which car
    // removes.
    if (parser_parse_argv_with_prefix(env, 2, words, PropType_to_parsing_string(type), ";\n", &parsed) == 0 &&
        parsed != nullptr)
      expr = car(parsed);
  }
  // Every failure above leaves expr null, so this one message covers a parser error and an empty
  // result alike.
  if (expr == nullptr)
    StreamMgr_print_error(streams(env), "Parsing error: expected an \"%s\" expression.\n", PropType_to_string(type));
  return expr;
}

// Each list cell yields a new property, even when a formula occurs twice. The set holds bare
// pointers, so whoever takes the set must also see to the properties. A null list gives an empty
// set.
Set_t Prop_set_from_formula_list(VamorEnv* env, node_ptr list, Prop_Type type) {
  Set_t set = Set_make_empty();
  for (node_ptr l = list; l != nullptr; l = cdr(l))
    set = Set_add_member(set, NODE_PTR(Prop_create_from_expr(env, car(l), type)));
  return set;
}

Prop_ptr Prop_copy(const Prop* self) { return self->clone(); }

// The new property gets its own copies of the machines that the model property holds, so either
// one can be destroyed without harm to the other. Name, cone and status are not carried over.
Prop_ptr Prop_create_like(VamorEnv* env, const Prop* like, node_ptr expr, Prop_Type type) {
  Prop_ptr p = Prop_create_from_expr(env, expr, type);
  Prop_set_fsms(p, Prop_get_scalar_sexp_fsm(like), Prop_get_bool_sexp_fsm(like), Prop_get_bdd_fsm(like),
                Prop_get_be_fsm(like));
  return p;
}

void Prop_destroy(Prop_ptr self) { delete self; }

// ---------------------------------------------------------------- accessors

int Prop_get_index(const Prop* self) { return self->index; }
void Prop_set_index(Prop_ptr self, int index) { self->index = index; }
node_ptr Prop_get_name(const Prop* self) { return self->name; }
void Prop_set_name(Prop_ptr self, node_ptr name) { self->name = name; }
Set_t Prop_get_cone(const Prop* self) { return self->cone; }
// The property owns its cone: a new cone replaces (and releases) the old one.
void Prop_set_cone(Prop_ptr self, Set_t cone) {
  if (cone == self->cone) {
    // The same shared set again (a cone is often the dependency memo's own
    // set): the caller's reference is one too many.  An unshared set can
    // only be the property's own, handed back.
    if (Set_is_frozen(cone)) Set_release(cone);
    return;
  }
  // Reached only for a different set, so releasing the old cone cannot free the one about to be
  // stored.
  Set_release(self->cone);
  self->cone = cone;
}
Prop_Type Prop_get_type(const Prop* self) { return self->type; }
Prop_Status Prop_get_status(const Prop* self) { return self->status; }
void Prop_set_status(Prop_ptr self, Prop_Status status) { self->status = status; }
int Prop_get_number(const Prop* self) { return self->number; }
void Prop_set_number(Prop_ptr self, int number) { self->number = number; }
void Prop_set_number_infinite(Prop_ptr self) { self->number = PROP_NUMBER_INFINITE; }
void Prop_set_number_undefined(Prop_ptr self) { self->number = PROP_NUMBER_UNDEFINED; }
int Prop_get_trace(const Prop* self) { return self->trace; }
void Prop_set_trace(Prop_ptr self, int trace) { self->trace = trace; }

SexpFsm* Prop_get_scalar_sexp_fsm(const Prop* self) { return self->scalar_fsm; }
BoolSexpFsm* Prop_get_bool_sexp_fsm(const Prop* self) { return self->bool_fsm; }
BddFsm* Prop_get_bdd_fsm(const Prop* self) { return self->bdd_fsm; }
BeFsm* Prop_get_be_fsm(const Prop* self) { return self->be_fsm; }

namespace {
// The machine a property holds, replaced: the new one (a copy when asked)
// is made before the old one is destroyed, so that a copy that fails (out
// of memory within a command) leaves the property holding its old machine,
// not a destroyed one, and a machine set again in place of itself stays.
template <class Fsm, class Copy, class Destroy>
void prop_replace_fsm(Fsm*& slot, Fsm* fsm, bool duplicate, Copy copy, Destroy destroy) {
  // Without duplication the property takes over the caller's machine itself. A null fsm is never
  // copied; it ends up in the slot and so clears it.
  Fsm* made = fsm != nullptr && duplicate ? copy(fsm) : fsm;
  if (slot != nullptr && slot != made) destroy(slot);
  slot = made;
}
}  // namespace

// With duplicate false, ownership of the machine passes to the property, which will destroy it;
// with true the caller keeps its own.
void prop_set_scalar_sexp_fsm_aux(Prop_ptr self, SexpFsm* fsm, bool duplicate) {
  prop_replace_fsm(self->scalar_fsm, fsm, duplicate, SexpFsm_copy, SexpFsm_destroy);
}
void prop_set_bool_sexp_fsm_aux(Prop_ptr self, BoolSexpFsm* fsm, bool duplicate) {
  prop_replace_fsm(self->bool_fsm, fsm, duplicate, BoolSexpFsm_copy, BoolSexpFsm_destroy);
}
void prop_set_bdd_fsm_aux(Prop_ptr self, BddFsm* fsm, bool duplicate) {
  prop_replace_fsm(self->bdd_fsm, fsm, duplicate, BddFsm_copy, BddFsm_destroy);
}
void prop_set_be_fsm_aux(Prop_ptr self, BeFsm* fsm, bool duplicate) {
  prop_replace_fsm(self->be_fsm, fsm, duplicate, BeFsm_copy, BeFsm_destroy);
}
// The public setters always copy, so the caller still owns what it passed in. Null removes the
// machine held so far.
void Prop_set_scalar_sexp_fsm(Prop_ptr self, SexpFsm* fsm) { prop_set_scalar_sexp_fsm_aux(self, fsm, true); }
void Prop_set_bool_sexp_fsm(Prop_ptr self, BoolSexpFsm* fsm) { prop_set_bool_sexp_fsm_aux(self, fsm, true); }
void Prop_set_bdd_fsm(Prop_ptr self, BddFsm* fsm) { prop_set_bdd_fsm_aux(self, fsm, true); }
void Prop_set_be_fsm(Prop_ptr self, BeFsm* fsm) { prop_set_be_fsm_aux(self, fsm, true); }
// Null here means "leave that machine as it is", unlike in the single setters, where null clears
// it. A partial set of machines can thus be given without losing the others.
void Prop_set_fsms(Prop_ptr self, SexpFsm* scalar, BoolSexpFsm* boolean, BddFsm* bdd, BeFsm* be) {
  if (scalar != nullptr) Prop_set_scalar_sexp_fsm(self, scalar);
  if (boolean != nullptr) Prop_set_bool_sexp_fsm(self, boolean);
  if (bdd != nullptr) Prop_set_bdd_fsm(self, bdd);
  if (be != nullptr) Prop_set_be_fsm(self, be);
}

// Any of the three machines can supply the table; the first one present is asked, in the order
// BDD, BE, scalar. A property that holds none of them gives null, which callers must expect.
SymbTable* Prop_get_symb_table(const Prop* self) {
  if (self->bdd_fsm != nullptr) return BaseEnc_get_symb_table(BddFsm_get_bdd_encoding(self->bdd_fsm));
  if (self->be_fsm != nullptr) return BaseEnc_get_symb_table(BeFsm_get_be_encoding(self->be_fsm));
  if (self->scalar_fsm != nullptr) return SexpFsm_get_symb_table(self->scalar_fsm);
  return nullptr;
}

// ------------------------------------------------------------ slot wrappers

node_ptr Prop_get_expr(const Prop* self) { return self->get_expr(); }
const char* Prop_get_type_as_string(const Prop* self) { return self->get_type_as_string(); }
void Prop_verify(Prop_ptr self) { self->verify(); }
Prop_ptr Prop_convert_to_invar(const Prop* self) { return self->convert_to_invar(); }
void Prop_set_environment_fsms(VamorEnv*, Prop_ptr self) { self->set_environment_fsms(); }

node_ptr Prop::get_expr() const { return expr; }
const char* Prop::get_type_as_string() const { return PropType_to_string(type); }

// ----------------------------------------------------------- types, status

const char* PropType_to_string(Prop_Type type) {
  switch (type) {
    case Prop_NoType: return "NoType";
    case Prop_Ctl: return "CTL";
    case Prop_Ltl: return "LTL";
    case Prop_Psl: return "PSL";
    case Prop_Invar: return "Invar";
    case Prop_Compute: return "Quantitative";
    case Prop_CompId:
      std::printf("COMPID unhandled!");
      unreachable("PropType_to_string", __LINE__);
    default: unreachable("PropType_to_string", __LINE__);
  }
}

// The trailing space is part of each keyword: prop_parse_formula puts it straight before the
// formula text, and the two would run together without it.
const char* PropType_to_parsing_string(Prop_Type type) {
  switch (type) {
    case Prop_NoType: return "SIMPWFF ";
    case Prop_Ctl: return "CTLWFF ";
    case Prop_Ltl: return "LTLWFF ";
    case Prop_Psl: return "PSLWFF ";
    case Prop_Invar: return "NEXTWFF ";
    case Prop_Compute: return "COMPWFF ";
    case Prop_CompId: return "COMPID ";
    default: unreachable("PropType_to_parsing_string", __LINE__);
  }
}

// Prop_NoType has no node type and falls into the default, which does not return, so callers must
// hold a real property type.
int PropType_to_node_type(Prop_Type type) {
  switch (type) {
    case Prop_Ctl: return SPEC;
    case Prop_Ltl: return LTLSPEC;
    case Prop_Psl: return PSLSPEC;
    case Prop_Invar: return INVARSPEC;
    case Prop_Compute: return COMPUTE;
    case Prop_CompId:
      std::printf("COMPID unhandled!");
      unreachable("PropType_to_node_type", __LINE__);
    default: unreachable("PropType_to_node_type", __LINE__);
  }
}

const char* Prop_get_status_as_string(const Prop* self) {
  switch (self->status) {
    case Prop_NoStatus: return "NoStatus";
    case Prop_Unchecked: return "Unchecked";
    case Prop_True: return "True";
    case Prop_False: return "False";
    case Prop_Number: return "Number";
    default: unreachable("Prop_get_status_as_string", __LINE__);
  }
}

// A separate vocabulary from Prop_get_status_as_string: Prop_NoStatus reads "NoStatus" there but
// "UNKNOWN" here.
const char* Prop_status_to_xml_string(Prop_Status status) {
  switch (status) {
    case Prop_NoStatus: return "UNKNOWN";
    case Prop_Unchecked: return "UNCHECKED";
    case Prop_True: return "TRUE";
    case Prop_False: return "FALSE";
    case Prop_Number: return "NUMBER";
    default: unreachable("prop_print_db_xml", __LINE__);
  }
}

// Returns 0 when the type matches and 1 after printing an error, so a non-zero result means
// failure and must not be read as "yes".
int Prop_check_type(const Prop* self, Prop_Type type) {
  if (self->type == type) return 0;
  StreamMgr* s = streams(self->environment());
  if (type == Prop_CompId) {
    std::printf("COMPID unhandled!");
    unreachable("Prop_check_type", __LINE__);
  }
  // Types in this range have a name to print. Any other value is shown as a number, because
  // PropType_to_string would not return for it.
  if (type >= Prop_NoType && type <= Prop_Compute)
    StreamMgr_print_error(s, "Error: specified property type is %s, but type %s was expected.\n",
                          PropType_to_string(self->type), PropType_to_string(type));
  else
    StreamMgr_print_error(s, "Error: specified property type is %s, but a different type (%d) was expected.\n",
                          PropType_to_string(self->type), static_cast<int>(type));
  return 1;
}

// ------------------------------------------------------------ expressions

node_ptr Prop_get_expr_core(const Prop* self) {
  VamorEnv* env = self->environment();
  node_ptr e = Prop_get_expr(self);
  if (self->type == Prop_Psl) e = PslNode_convert_psl_to_core(env, e);
  return Compile_simplify_formula(env, e);
}

// Differs from Prop_get_expr_core for PSL formulas that are neither LTL nor OBE: these get their
// replicators expanded and keep their PSL operators.
node_ptr Prop_get_expr_core_for_coi(const Prop* self) {
  VamorEnv* env = self->environment();
  node_ptr e = Prop_get_expr(self);
  /* The dependencies walk only knows the LTL and CTL connectives: a PSL
     operator would add no variable, and the cone would lose every variable
     read under one. The PSL property that is checked at all is checked as
     its LTL or CTL formula, so that formula's variables make its cone. */
  if (self->type == Prop_Psl)
    e = Prop_is_psl_ltl(self) || Prop_is_psl_obe(self) ? PslNode_convert_psl_to_core(env, e)
                                                       : PslNode_expand_replicators(env, e);
  return Compile_simplify_formula(env, e);
}

bool Prop_is_psl_ltl(const Prop* self) {
  if (self->type != Prop_Psl) return false;
  VamorEnv* env = self->environment();
  // Replicators are expanded first, so that the test sees the formula they stand for and not the
  // replicator itself.
  return psl_node_is_handled_psl(env, PslNode_expand_replicators(env, Prop_get_expr(self)));
}

bool Prop_is_psl_obe(const Prop* self) {
  if (self->type != Prop_Psl) return false;
  return psl_node_is_obe(Prop_get_expr(self));
}

bool Prop_has_input_or_next_vars(SymbTable* st, const Prop* self) {
  // PSL is answered with false without a look at the formula. Prop_core_has_input_or_next_vars
  // converts it first and does examine it.
  if (self->type == Prop_Psl) return false;
  node_ptr e = Prop_get_expr(self);
  return Compile_is_input_or_next_expression(st, formula_of(e), context_of(e));
}
bool Prop_core_has_input_or_next_vars(SymbTable* st, const Prop* self) {
  node_ptr e = Prop_get_expr_core(self);
  return Compile_is_input_or_next_expression(st, formula_of(e), context_of(e));
}

// Leaves the context out; Prop_get_context_text gives that part. The text is a heap copy that the
// caller frees.
char* Prop_get_text(const Prop* self) {
  return Utils_str_copy(sprint(self->environment(), formula_of(Prop_get_expr(self))).c_str());
}

char* Prop_get_name_as_string(const Prop* self) {
  return Utils_str_copy(sprint(self->environment(), self->name).c_str());
}

// "Main" stands for a formula without a context, so the caller always gets text that it can print
// and must free.
char* Prop_get_context_text(const Prop* self) {
  node_ptr ctx = context_of(Prop_get_expr(self));
  if (ctx == nullptr) return Utils_str_copy("Main");
  return Utils_str_copy(sprint(self->environment(), ctx).c_str());
}

// Three reserved values of the number field stand for states rather than results, and anything
// else is printed as an integer. The fixed words are copied too, so the caller can free the result
// whichever case applied.
char* Prop_get_number_as_string(const Prop* self) {
  switch (self->number) {
    case PROP_NUMBER_UNCHECKED: return Utils_str_copy("Unchecked");
    case PROP_NUMBER_INFINITE: return Utils_str_copy("Infinite");
    case PROP_NUMBER_UNDEFINED: return Utils_str_copy("Undefined");
    default: return Utils_int_to_str(self->number);
  }
}

// ----------------------------------------------------------------- printing

void prop_print(const Prop* self, OStream* stream) {
  VamorEnv* env = self->environment();
  node_ptr e = Prop_get_expr(self);
  // The space after %N separates the formula from the "IN" that may follow, and it is printed even
  // when there is no context.
  OStream_nprintf(stream, wff_printer(env), "%N ", formula_of(e));
  print_context_suffix(env, stream, e);
}

void Prop::print(OStream* stream) const { prop_print(this, stream); }

void Prop::print_truncated(OStream* stream) const {
  VamorEnv* env = environment();
  node_ptr e = Prop_get_expr(this);
  // A text of 40 characters is printed whole; one of 41 is cut to its first 40 and followed by "
  // [...]". The context comes after the cut, so it is never shortened.
  std::string text = sprint(env, formula_of(e));
  // Written with "%s": the formula text is data, never a format.
  if (text.size() <= 40)
    OStream_printf(stream, "%s", text.c_str());
  else
    OStream_printf(stream, "%s [...]", text.substr(0, 40).c_str());
  print_context_suffix(env, stream, e);
}

// The methods fall back on one another: a property without a name is printed by index, and one
// whose index is -1 by its shortened text. Something recognisable is therefore printed for a
// property just created from an expression.
void Prop_print(const Prop* self, OStream* stream, int method) {
  switch (method) {
    case PROPDB_PRINT_METHOD_FORMULA: self->print(stream); return;
    case PROPDB_PRINT_METHOD_TRUNCATED: self->print_truncated(stream); return;
    case PROPDB_PRINT_METHOD_INDEX:
      if (self->index == -1) self->print_truncated(stream);
      else OStream_printf(stream, "[%d] ", self->index);
      return;
    case PROPDB_PRINT_METHOD_NAME:
      if (self->name == nullptr) Prop_print(self, stream, PROPDB_PRINT_METHOD_INDEX);
      else OStream_nprintf(stream, wff_printer(self->environment()), "'%N'", self->name);
      return;
    default: unreachable("Prop_print", __LINE__);
  }
}

void Prop_print_db(const Prop* self, OStream* stream, int format) {
  switch (format) {
    case PROPDB_PRINT_FMT_TABULAR: self->print_db_tabular(stream); return;
    case PROPDB_PRINT_FMT_XML: self->print_db_xml(stream); return;
    default: ErrorMgr_internal_error(errmgr(self->environment()), "Unsupported print format");
  }
}

void Prop::print_db_tabular(OStream* stream) const {
  // The precision pads with zeros, so index 7 prints as "007 :".
  OStream_printf(stream, "%.3d :", index);
  prop_print(this, stream);
  OStream_printf(stream, "\n");
  OStream_printf(stream, "  [%-15s", PropType_to_string(type));
  // For a quantitative property the computed number is the result, so it takes the column where
  // the other types show their status. The text is a heap copy and is freed at once.
  if (type == Prop_Compute) {
    char* n = Prop_get_number_as_string(this);
    OStream_printf(stream, "%-15s", n);
    std::free(n);
  } else {
    OStream_printf(stream, "%-15s", Prop_get_status_as_string(this));
  }
  // Trace 0 means no trace. "N/A" with its four spaces is as wide as the %-7d field, which keeps
  // the name column aligned.
  if (trace == 0) OStream_printf(stream, "N/A    ");
  else OStream_printf(stream, "%-7d", trace);
  if (name != nullptr) OStream_nprintf(stream, wff_printer(environment()), "%N", name);
  else OStream_printf(stream, "N/A");
  OStream_printf(stream, "]\n");
}

void Prop::print_db_xml(OStream* stream) const {
  // The escaping function writes to the FILE itself while the other pieces go through the stream.
  // Both must lead to the same output, or the name and type would land outside their tags.
  FILE* file = OStream_get_stream(stream);
  OStream_printf(stream, "  <property>\n");
  OStream_printf(stream, "    <name>");
  if (name != nullptr) {
    // Pushes out what the FILE still buffers before the escaped name is written to it directly, so
    // the name follows its opening tag.
    std::fflush(file);
    Utils_str_escape_xml_file(sprint(environment(), name).c_str(), file);
  }
  OStream_printf(stream, "</name>\n");
  OStream_printf(stream, "    <index>%d</index>\n", index);
  OStream_printf(stream, "    <formula><![CDATA[\n");
  // A formula cannot hold "]]>", so the CDATA section stays closed only
  // where it is meant to close.
  print(stream);
  OStream_printf(stream, "\n]]>\n");
  OStream_printf(stream, "</formula>\n");
  OStream_printf(stream, "    <type>");
  Utils_str_escape_xml_file(PropType_to_string(type), file);
  OStream_printf(stream, "</type>\n");
  OStream_printf(stream, "    <status>%s</status>\n", Prop_status_to_xml_string(status));
  OStream_printf(stream, "    <bound>-1</bound>\n");
  // Written as the raw number, so a property without a trace shows 0 here where the table shows
  // N/A.
  OStream_printf(stream, "    <trace>%d</trace>\n", trace);
  OStream_printf(stream, " </property>\n\n");
}

// ----------------------------------------------------------------- checking

void Prop::verify() {
  // A property is checked once: with a result, or with no status at all, the call returns at once.
  // To check it again, set the status back to Prop_Unchecked first.
  if (status != Prop_Unchecked) return;
  VamorEnv* env = environment();
  OptsHandler_ptr o = opts(env);
  // Shared by CTL properties and by PSL properties in the OBE subset, so both follow the same
  // search options.
  auto check_ctl = [&]() {
    if (opt_ag_only_search(o)) {
      if (opt_forward_search(o)) {
        Mc_check_ag_only_property(env, this);
        return;
      }
      // The AG-only search is used only together with forward search. Without it the user gets
      // this warning and the property still goes through the ordinary CTL check below.
      ErrorMgr_warning_ag_only_without_reachables(errmgr(env));
    }
    Mc_check_ctl_property(env, this);
  };
  switch (type) {
    case Prop_Ctl: check_ctl(); break;
    case Prop_Ltl: Ltl_check_ltl_property(env, this); break;
    case Prop_Psl:
      // LTL is tried first, so a formula that passes both tests is checked as LTL. One that passes
      // neither is reported as unsupported.
      if (Prop_is_psl_ltl(this)) Ltl_check_ltl_property(env, this);
      else if (Prop_is_psl_obe(this)) check_ctl();
      else ErrorMgr_error_psl_not_supported(errmgr(env));
      break;
    case Prop_Invar: Mc_check_invariant_property(env, this); break;
    case Prop_Compute: Mc_check_compute_property(env, this); break;
    default: unreachable("prop_verify", __LINE__);
  }
}

// AG p in CTL and G p in LTL both say that p holds in every reachable state, which is what an
// invariant states. Null means "not convertible" and is an ordinary answer that prints no error.
Prop* Prop::convert_to_invar() const {
  int op;
  switch (type) {
    case Prop_Ctl: op = AG; break;
    case Prop_Ltl: op = G; break;
    // These types are never converted, and that includes a property that is an invariant already.
    case Prop_Psl: case Prop_Invar: case Prop_Compute: return nullptr;
    default: unreachable("prop_convert_to_invar", __LINE__);
  }
  node_ptr e = Prop_get_expr(this);
  node_ptr ctx = context_of(e);
  node_ptr f = formula_of(e);
  // The operator must be at the root of the formula: AG p converts, but (AG p) & (AG q) has AND at
  // its root and gives null.
  if (f == nullptr || node_get_type(f) != op) return nullptr;
  VamorEnv* env = environment();
  SymbTable* st = static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
  node_ptr operand = car(f);
  // The operand must be free of temporal operators, so G (F p) is refused although its root is G.
  // The context is passed along because names in the operand are resolved in it.
  if (!Wff_is_propositional(st, operand, ctx, true)) return nullptr;
  // The operand goes back under the original context, so (AG p) IN m becomes p IN m. The CONTEXT
  // node is built even when the context is null.
  node_ptr ne = NodeMgr_find_node(nodes(env), CONTEXT, ctx, operand);
  // The result is a separate, unchecked property with index -1. It has none of this property's
  // machines or name, and the caller owns it.
  return Prop_create_from_expr(env, ne, Prop_Invar);
}

void Prop::set_environment_fsms() {
  VamorEnv* env = environment();
  // The environment stores untyped pointers, so each key must match the type in its cast.
  // Prop_set_fsms copies the machines and skips null ones, so the environment keeps its own and a
  // missing entry leaves the property's machine in place.
  Prop_set_fsms(this, static_cast<SexpFsm*>(VamorEnv_get_value(env, ENV_SEXP_FSM)),
                static_cast<BoolSexpFsm*>(VamorEnv_get_value(env, ENV_BOOL_FSM)),
                static_cast<BddFsm*>(VamorEnv_get_value(env, ENV_BDD_FSM)),
                static_cast<BeFsm*>(VamorEnv_get_value(env, ENV_BE_FSM)));
}
