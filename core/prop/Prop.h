/* Prop: one specification of the model to verify.

   A property holds its formula (as parsed a CONTEXT node (context, formula),
   the context empty for the main module), its kind, the state of its check,
   the number found for a quantitative one, the number of the trace that
   explains the result, an optional name, its cone of influence and the state
   machines it is checked with (each owned).  The nine virtual operations are
   the extension points of the add-ons; `clone` copies a property of any
   class whole (the generic object copy stays an internal error). */
#ifndef CORE_PROP_PROP_H
#define CORE_PROP_PROP_H

#include <string>

#include "core/node/Set.h"
#include "core/node/node.h"
#include "core/utils/object.h"

struct BddFsm;
class FlatHierarchy;
class BeFsm;
class BoolSexpFsm;
class SexpFsm;
class SymbTable;
class VamorEnv;
struct OStream;

enum Prop_Type {
  Prop_Prop_Type_First = 100,
  Prop_NoType = 101,
  Prop_Ctl = 102,
  Prop_Ltl = 103,
  Prop_Psl = 104,
  Prop_Invar = 105,
  Prop_Compute = 106,
  Prop_CompId = 107,
  Prop_Prop_Type_Last = 108,
};

enum Prop_Status {
  Prop_NoStatus = 0,
  Prop_Unchecked = 1,
  Prop_True = 2,
  Prop_False = 3,
  Prop_Number = 4,
};

/* Values of the option "prop_print_method". */
enum PropDb_PrintMethod {
  PROPDB_PRINT_METHOD_FORMULA = 0,
  PROPDB_PRINT_METHOD_TRUNCATED = 1,
  PROPDB_PRINT_METHOD_INDEX = 2,
  PROPDB_PRINT_METHOD_NAME = 3,
};

/* Print formats of the property database. */
enum PropDb_PrintFmt { PROPDB_PRINT_FMT_TABULAR = 0, PROPDB_PRINT_FMT_XML = 1 };

/* Numbers of quantitative properties that are not values. */
enum { PROP_NUMBER_INFINITE = -1, PROP_NUMBER_UNCHECKED = -2, PROP_NUMBER_UNDEFINED = -3 };

class Prop : public EnvObject {
 public:
  explicit Prop(VamorEnv* env);
  ~Prop() override;

  /* A property of the same class with the same fields and a copy of each
     state machine; subclasses override it with their own copy. */
  virtual Prop* clone() const;

  virtual node_ptr get_expr() const;
  virtual const char* get_type_as_string() const;
  virtual void print(OStream* stream) const;
  virtual void print_truncated(OStream* stream) const;
  virtual void print_db_tabular(OStream* stream) const;
  virtual void print_db_xml(OStream* stream) const;
  virtual void verify();
  virtual Prop* convert_to_invar() const;
  virtual void set_environment_fsms();

  int index = 0;
  node_ptr expr = nullptr;
  node_ptr name = nullptr;
  Set_t cone = nullptr; /* owned: released with the property or when replaced */
  Prop_Type type = Prop_NoType;
  Prop_Status status = Prop_NoStatus;
  int number = PROP_NUMBER_UNCHECKED;
  int trace = 0;
  SexpFsm* scalar_fsm = nullptr;
  BoolSexpFsm* bool_fsm = nullptr;
  BddFsm* bdd_fsm = nullptr;
  BeFsm* be_fsm = nullptr;

 protected:
  /* Copies the fields and a copy of each machine. */
  Prop(const Prop& other);
};
typedef Prop* Prop_ptr;

/* -------------------------------------------------------------- creation */
Prop_ptr Prop_create(VamorEnv* env);
/* Index -1, status Unchecked. */
Prop_ptr Prop_create_from_expr(VamorEnv* env, node_ptr expr, Prop_Type type);
/* Parses `text` as a formula of the type; index 0, status NoStatus; null
   (after a message) when the text does not parse. */
Prop_ptr Prop_create_from_string(VamorEnv* env, const char* text, Prop_Type type);
/* A new set holding one new property for each formula of the list. */
/* The formula of `text` parsed as the type (CONTEXT-wrapped for PSL), or
   null after "Parsing error: expected an \"%s\" expression.". */
node_ptr prop_parse_formula(VamorEnv* env, const char* text, Prop_Type type);
Set_t Prop_set_from_formula_list(VamorEnv* env, node_ptr list, Prop_Type type);
Prop_ptr Prop_copy(const Prop* self);
/* A new property of the type over `expr` (as Prop_create_from_expr makes
   it) on copies of the machines `like` holds: a property checked in place
   of `like`, or beside it, on the same model. */
Prop_ptr Prop_create_like(VamorEnv* env, const Prop* like, node_ptr expr, Prop_Type type);
void Prop_destroy(Prop_ptr self);

/* ------------------------------------------------------------- accessors */
int Prop_get_index(const Prop* self);
void Prop_set_index(Prop_ptr self, int index);
node_ptr Prop_get_name(const Prop* self);
void Prop_set_name(Prop_ptr self, node_ptr name);
Set_t Prop_get_cone(const Prop* self);
void Prop_set_cone(Prop_ptr self, Set_t cone);
Prop_Type Prop_get_type(const Prop* self);
Prop_Status Prop_get_status(const Prop* self);
void Prop_set_status(Prop_ptr self, Prop_Status status);
int Prop_get_number(const Prop* self);
void Prop_set_number(Prop_ptr self, int number);
void Prop_set_number_infinite(Prop_ptr self);
void Prop_set_number_undefined(Prop_ptr self);
int Prop_get_trace(const Prop* self);
void Prop_set_trace(Prop_ptr self, int trace);

SexpFsm* Prop_get_scalar_sexp_fsm(const Prop* self);
BoolSexpFsm* Prop_get_bool_sexp_fsm(const Prop* self);
BddFsm* Prop_get_bdd_fsm(const Prop* self);
BeFsm* Prop_get_be_fsm(const Prop* self);
/* Each destroys the machine held before and stores a copy of the given one
   (null stores none). */
void Prop_set_scalar_sexp_fsm(Prop_ptr self, SexpFsm* fsm);
void Prop_set_bool_sexp_fsm(Prop_ptr self, BoolSexpFsm* fsm);
void Prop_set_bdd_fsm(Prop_ptr self, BddFsm* fsm);
void Prop_set_be_fsm(Prop_ptr self, BeFsm* fsm);
/* Stores copies of the machines given, as the four setters do; a null
   machine leaves the one held of its kind. */
void Prop_set_fsms(Prop_ptr self, SexpFsm* scalar, BoolSexpFsm* boolean, BddFsm* bdd, BeFsm* be);
/* Replace the machine held; with `duplicate` false the given machine itself
   is handed over (the cone-of-influence builders). */
void prop_set_scalar_sexp_fsm_aux(Prop_ptr self, SexpFsm* fsm, bool duplicate);
void prop_set_bool_sexp_fsm_aux(Prop_ptr self, BoolSexpFsm* fsm, bool duplicate);
void prop_set_bdd_fsm_aux(Prop_ptr self, BddFsm* fsm, bool duplicate);
void prop_set_be_fsm_aux(Prop_ptr self, BeFsm* fsm, bool duplicate);
/* The symbol table of the first machine among BDD, BE and scalar. */
SymbTable* Prop_get_symb_table(const Prop* self);

/* ------------------------------------------------------ slot wrappers */
node_ptr Prop_get_expr(const Prop* self);
const char* Prop_get_type_as_string(const Prop* self);
void Prop_verify(Prop_ptr self);
Prop_ptr Prop_convert_to_invar(const Prop* self);
void Prop_set_environment_fsms(VamorEnv* env, Prop_ptr self);

/* ---------------------------------------------------- expressions, texts */
node_ptr Prop_get_expr_core(const Prop* self);
node_ptr Prop_get_expr_core_for_coi(const Prop* self);
bool Prop_is_psl_ltl(const Prop* self);
bool Prop_is_psl_obe(const Prop* self);
bool Prop_has_input_or_next_vars(SymbTable* st, const Prop* self);
/* Whether the property's core formula (for PSL, the formula it stands for)
   reads input or next-state variables. */
bool Prop_core_has_input_or_next_vars(SymbTable* st, const Prop* self);
/* The texts below are new strings (free with free()). */
char* Prop_get_text(const Prop* self);
char* Prop_get_name_as_string(const Prop* self);
char* Prop_get_context_text(const Prop* self);
char* Prop_get_number_as_string(const Prop* self);
const char* Prop_get_status_as_string(const Prop* self);
/* 0 when the property has the type; else a message and 1. */
int Prop_check_type(const Prop* self, Prop_Type type);

const char* PropType_to_string(Prop_Type type);
const char* PropType_to_parsing_string(Prop_Type type);
int PropType_to_node_type(Prop_Type type);
/* The word of a status in the XML property list. */
const char* Prop_status_to_xml_string(Prop_Status status);

/* -------------------------------------------------------------- printing */
void Prop_print(const Prop* self, OStream* stream, int method);
/* format: PROPDB_PRINT_FMT_TABULAR or PROPDB_PRINT_FMT_XML. */
void Prop_print_db(const Prop* self, OStream* stream, int format);
/* The base print operation, whatever the property's class. */
void prop_print(const Prop* self, OStream* stream);

/* ------------------------------------------------------- cone of influence */
/* The machine to check the property with, owned by the property: over its
   cone of influence when the option "cone_of_influence" is on, else the
   property's own, else a copy of the environment's (none when the
   environment has none). */
SexpFsm* Prop_get_sexp_fsm_for_check(VamorEnv* env, Prop_ptr self);
BddFsm* Prop_get_bdd_fsm_for_check(VamorEnv* env, Prop_ptr self);
BeFsm* Prop_get_be_fsm_for_check(VamorEnv* env, Prop_ptr self);
/* A new set: the variables of the property's cone of influence. */
Set_t Prop_compute_cone_of_influence(Prop_ptr self, FlatHierarchy* hierarchy, SymbTable* st);
/* The boolean and BE machines of the cone, with their determinisation
   layer "determ_<index>"; and the removal of that layer. */
void Prop_apply_coi_for_bmc(VamorEnv* env, Prop_ptr self);
void Prop_destroy_coi_for_bmc(Prop_ptr self);
/* The name of the determinisation layer of a property's BMC cone. */
std::string prop_coi_layer_name(int index);

#endif
