// The property access of the hybrid add-on over the framework's property
// database.
#include "addons/korlix/korlixFsmServices.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/VamorEnv.h"

namespace {
// Wraps the property database and the Prop accessors in plain functions that take kinds and
// statuses as int. The database is looked up in the environment on each call and nothing is cached
// here, so ENV_PROP_DB must be set before a database function is used. A property made with
// korlix_prop_create joins the database through korlix_prop_db_add.
PropDb* prop_db(VamorEnv* env) { return static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB)); }
}  // namespace

int korlix_prop_db_size(VamorEnv* env) { return PropDb_get_size(prop_db(env)); }
Prop* korlix_prop_db_get(VamorEnv* env, int index) { return PropDb_get_prop_at_index(prop_db(env), index); }
int korlix_prop_db_add(VamorEnv* env, Prop* prop) { return PropDb_add(prop_db(env), prop); }
int korlix_prop_db_create_and_add(VamorEnv* env, SymbTable* st, node_ptr formula, int type) {
  return PropDb_prop_create_and_add(prop_db(env), st, formula, static_cast<Prop_Type>(type));
}
int korlix_prop_db_name_index(VamorEnv* env, node_ptr name) { return PropDb_get_prop_name_index(prop_db(env), name); }
Prop* korlix_prop_create(VamorEnv* env, node_ptr formula, int type) {
  return Prop_create_from_expr(env, formula, static_cast<Prop_Type>(type));
}
node_ptr korlix_prop_get_expr(const Prop* prop) { return Prop_get_expr(prop); }
int korlix_prop_get_type(const Prop* prop) { return Prop_get_type(prop); }
node_ptr korlix_prop_get_name(const Prop* prop) { return Prop_get_name(prop); }
void korlix_prop_set_name(Prop* prop, node_ptr name) { Prop_set_name(prop, name); }
int korlix_prop_get_status(const Prop* prop) { return Prop_get_status(prop); }
// The cast does not check the number, so status has to be a Prop_Status value.
void korlix_prop_set_status(Prop* prop, int status) { Prop_set_status(prop, static_cast<Prop_Status>(status)); }
int korlix_prop_get_trace(const Prop* prop) { return Prop_get_trace(prop); }
// The verdict printer reads this number as one-based: 1 is the trace at index 0, and 0 or less
// means no trace.
void korlix_prop_set_trace(Prop* prop, int trace) { Prop_set_trace(prop, trace); }
