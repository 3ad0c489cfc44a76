// The property package: the environment's database, the filling of it by
// the flattener, and the property printers of the error reports.
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileFlatten.h"
#include "core/prop/PropDb.h"
#include "core/prop/propInt.h"

using namespace prop_int;

namespace {

// Ties one property database to the environment, where it is kept under ENV_PROP_DB. Init creates
// it and registers callbacks, through which the flattener fills or empties it and error reports
// print properties. The fill and clean callbacks look the database up on each call and do nothing
// when there is none.
PropDb_ptr env_db(VamorEnv* env) { return static_cast<PropDb_ptr>(VamorEnv_get_value(env, ENV_PROP_DB)); }

int fill_from_hierarchy(VamorEnv* env, SymbTable* st, FlatHierarchy* fh) {
  PropDb_ptr db = env_db(env);
  if (db == nullptr) return 0;
  return PropDb_fill(db, st, FlatHierarchy_get_spec(fh), FlatHierarchy_get_compute(fh), FlatHierarchy_get_ltlspec(fh),
                     FlatHierarchy_get_pslspec(fh), FlatHierarchy_get_invarspec(fh));
}

void clean_db(VamorEnv* env) {
  if (PropDb_ptr db = env_db(env)) PropDb_clean(db);
}

void print_prop(VamorEnv*, OStream* stream, Prop* prop) { Prop_print(prop, stream, PROPDB_PRINT_METHOD_FORMULA); }

void print_spec(VamorEnv* env, OStream* stream, Prop* prop) {
  Prop_print(prop, stream, get_prop_print_method(opts(env)));
}

}  // namespace

void Prop_Pkg_init(VamorEnv* env) {
  // A repeated init keeps the existing database with its properties; only the callbacks are
  // registered again.
  if (env_db(env) == nullptr) VamorEnv_set_value(env, ENV_PROP_DB, PropDb_create(env));
  ErrorMgr_set_prop_printers(print_prop, print_spec);
  Compile_set_prop_db_filler(fill_from_hierarchy, clean_db);
}

void Prop_Pkg_quit(VamorEnv* env) {
  // Taking the value out of the environment first leaves no pointer there to the destroyed
  // database.
  if (auto* db = static_cast<PropDb_ptr>(VamorEnv_remove_value(env, ENV_PROP_DB))) PropDb_destroy(db);
}
