// Scale of the symbol table and the type checker: a model of 1,000
// instances with 50 variables and 50 DEFINEs each (100,000 names), plus a
// DEFINE chain of depth 10,000, declared, type-checked, classified,
// iterated and removed.  Prints the time of each stage; every stage must
// grow linearly with the model.
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/cinit/cinit.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node_env.h"
#include "core/utils/VamorEnv.h"

namespace {

// Times five stages on one symbol layer: declaring, type checking, classifying, counting and
// removing. main stores the instance count, then starts run on a thread with a large stack and
// waits for it. run sets up its own environment, builds the whole model in a single layer,
// restarts the clock before each stage and prints only after the last one. Its thread result, null
// for success, becomes the exit status.
int instances = 1000;
const int kVarsPerInstance = 50;
const int kChain = 10000;

void pkg_init(VamorEnv* env) { SymbTable_Pkg_init(env); }
void pkg_quit(VamorEnv* env) { SymbTable_Pkg_quit(env); }

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void* run(void*) {
  VamorCore_init_data();
  VamorEnv* env = VamorEnv_create();
  static const VamorCoreInitPair pairs[] = {{pkg_init, pkg_quit}};
  VamorCore_init(env, pairs, 1);
  SymbTable_ptr st = SymbTable_from_env(env);
  NodeMgr_ptr nm = static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR));
  auto atom = [&](const std::string& s) { return node_env_find_atom(env, s.c_str()); };
  auto dot = [&](node_ptr ctx, const std::string& s) { return NodeMgr_find_node(nm, DOT, ctx, atom(s)); };
  // The integer itself is packed into the left child slot by NODE_FROM_INT; that slot holds no
  // real node.
  auto num = [&](int v) { return NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(v), nullptr); };

  auto t0 = std::chrono::steady_clock::now();
  SymbLayer_ptr layer = SymbTable_create_layer(st, "model", INSERT_DEFAULT);
  int names = 0;
  for (int k = 0; k < instances; ++k) {
    node_ptr ctx = dot(nullptr, "m" + std::to_string(k));
    for (int j = 0; j < kVarsPerInstance; ++j) {
      // The index modulo 5 fixes the type: 0 to 2 boolean, 3 an enumeration of 0..7, 4 an unsigned
      // word. The DEFINE bodies below rely on this pattern.
      SymbType_ptr type;
      if (j % 5 == 4) type = SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, num(8));
      else if (j % 5 == 3) {
        node_ptr values = nullptr;
        // Consing prepends, so counting down from 7 leaves the list in the order 0, 1, ..., 7.
        for (int v = 7; v >= 0; --v) values = NodeMgr_cons(nm, num(v), values);
        type = SymbType_create(env, SYMB_TYPE_ENUM, values);
      } else {
        type = SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr);
      }
      node_ptr var = dot(ctx, "v" + std::to_string(j));
      // Indices 6, 13, ..., 48 become inputs: 7 of the 50 variables, leaving 43 state variables
      // per instance.
      if (j % 7 == 6) SymbLayer_declare_input_var(layer, var, type);
      else SymbLayer_declare_state_var(layer, var, type);
      ++names;
    }
    for (int j = 0; j < kVarsPerInstance; ++j) {
      // d_j over the instance's own names, written relative to the instance.
      node_ptr a = atom("v" + std::to_string(j)), b = atom("v" + std::to_string((j + 5) % kVarsPerInstance));
      // The second operand lies five places on, so it has the same residue modulo 5 and hence the
      // same type: v49 pairs with v4, both words. The wrap keeps this only while kVarsPerInstance
      // is a multiple of 5.
      node_ptr body;
      if (j % 5 == 4) body = NodeMgr_find_node(nm, PLUS, a, b);         // words
      else if (j % 5 == 3) body = NodeMgr_find_node(nm, LT, a, num(4));  // range
      else body = NodeMgr_find_node(nm, AND, a, NodeMgr_find_node(nm, NOT, b, nullptr));
      SymbLayer_declare_define(layer, dot(ctx, "d" + std::to_string(j)), ctx, body);
      ++names;
    }
  }
  // A chain of DEFINEs c0 := m0.v0, c_k := c_{k-1} & m0.v1.
  node_ptr prev = dot(dot(nullptr, "m0"), "v0");
  // Each link names its predecessor, so typing the last one can recurse through all 10,000. The
  // links use full names with a null context and build on m0, so at least one instance must exist.
  for (int k = 0; k < kChain; ++k) {
    node_ptr c = dot(nullptr, "c" + std::to_string(k));
    SymbLayer_declare_define(layer, c, nullptr, NodeMgr_find_node(nm, AND, prev, dot(dot(nullptr, "m0"), "v1")));
    prev = c;
    ++names;
  }
  // Includes the time to build the name strings and expression nodes, not just the declarations.
  const double declare = seconds_since(t0);

  t0 = std::chrono::steady_clock::now();
  const bool ok = TypeChecker_check_layer(SymbTable_get_type_checker(st), layer);
  const double check = seconds_since(t0);

  t0 = std::chrono::steady_clock::now();
  int state_defines = 0;
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, KIND_DEFINE) {
    if (SymbTable_get_symbol_category(st, SymbTable_iter_get_symbol(st, &iter)) == SYMBOL_STATE_DEFINE) ++state_defines;
  }
  const double categories = seconds_since(t0);

  t0 = std::chrono::steady_clock::now();
  unsigned vars = 0;
  SymbTable_gen_iter(st, &iter, KIND_MASK_VARS);
  vars = SymbTable_iter_count(st, iter);
  const double iterate = seconds_since(t0);

  t0 = std::chrono::steady_clock::now();
  SymbTable_remove_layer(st, layer);
  const double remove = seconds_since(t0);

  printf("instances %d, variables %u, names %d, type check %s\n", instances, vars, names, ok ? "ok" : "FAILED");
  printf("declare     %8.3f s\n", declare);
  printf("type check  %8.3f s\n", check);
  printf("categories  %8.3f s (%d state defines)\n", categories, state_defines);
  printf("iterate     %8.3f s\n", iterate);
  printf("remove      %8.3f s\n", remove);
  // Read after the layer was removed, so it shows whether its names really left the table.
  printf("left        %d symbols\n", SymbTable_get_symbols_num(st));
  VamorCore_quit(env);
  VamorEnv_destroy(env);
  // The 1 is only a non-null failure mark for pthread_join to hand back; it is never dereferenced.
  return ok ? nullptr : reinterpret_cast<void*>(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) instances = std::stoi(argv[1]);
  // Counted in MiB; the shift by 20 below turns 512 into 536,870,912 bytes.
  const size_t stack_mib = argc > 2 ? static_cast<size_t>(std::stoi(argv[2])) : 512;
  // Deep DEFINE chains are typed recursively, as on the interpreter's
  // thread: give this one the same large stack (or the MiB given second).
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_mib << 20);
  pthread_t thread;
  pthread_create(&thread, &attr, run, nullptr);
  void* result = nullptr;
  pthread_join(thread, &result);
  return result == nullptr ? 0 : 1;
}
