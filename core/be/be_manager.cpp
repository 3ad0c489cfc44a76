// BE managers, and the circuit-based manager whose conversions are the
// identity.
#include "core/be/be.h"
#include "core/rbc/rbc.h"

// Pairs an environment and an opaque spec manager with two conversion hooks, and sends conversions
// in either direction through the hook given at creation. Be_Manager_destroy frees only the record
// and leaves the spec manager alone, while the Rbc variants create and destroy both together. The
// data slot starts as null and is stored for the caller without being freed here.
struct Be_Manager {
  VamorEnv* env;
  void* spec;
  void* data;
  Be_Manager_Be2SpecFun be2spec;
  Be_Manager_Spec2BeFun spec2be;
};

namespace {
void* rbc_be2spec(Be_Manager*, be_ptr be) { return be; }
be_ptr rbc_spec2be(Be_Manager*, void* spec) { return spec; }
}  // namespace

Be_Manager* Be_Manager_create(VamorEnv* env, void* specManager, Be_Manager_Be2SpecFun be2spec,
                              Be_Manager_Spec2BeFun spec2be) {
  return new Be_Manager{env, specManager, nullptr, be2spec, spec2be};
}

void Be_Manager_destroy(Be_Manager* m) { delete m; }

Be_Manager* Be_RbcManager_create(VamorEnv* env, int capacity) {
  return Be_Manager_create(env, Rbc_Manager_create(env, capacity), rbc_be2spec, rbc_spec2be);
}

void Be_RbcManager_destroy(Be_Manager* m) {
  // Null is accepted here. The circuit manager goes first, because its pointer is read from the
  // record that the next call deletes.
  if (m == nullptr) return;
  Rbc_Manager_destroy(static_cast<RbcManager*>(m->spec));
  Be_Manager_destroy(m);
}

void Be_Manager_reserve(Be_Manager* m, int size) { Rbc_Manager_reserve(static_cast<RbcManager*>(m->spec), size); }
VamorEnv* Be_Manager_get_env(const Be_Manager* m) { return m->env; }
void* Be_Manager_get_spec_manager(const Be_Manager* m) { return m->spec; }
void* Be_Manager_get_data(const Be_Manager* m) { return m->data; }
void Be_Manager_set_data(Be_Manager* m, void* data) { m->data = data; }
void* Be_Manager_be_to_spec(Be_Manager* m, be_ptr be) { return m->be2spec(m, be); }
be_ptr Be_Manager_spec_to_be(Be_Manager* m, void* spec) { return m->spec2be(m, spec); }
void Be_pkg_init() {}
void Be_pkg_quit() {}
