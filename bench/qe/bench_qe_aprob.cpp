// Eliminates the quantifiers of one ".aprob" problem with an engine of the
// quantifier-elimination add-on:
//   bench_qe_aprob FILE ENGINE      (SMT engine: 0 fm, 1 lw, 2 allsmt; hybrid[:PTGJ];
//                                    structural[:option letters])
// Prints the CPU time of the elimination ("time_ms"), the number of atoms of
// the result as a tree ("size") and the result as an SMT-LIB term
// ("result"), so that a script can have it judged.
#include <pthread.h>

#include <ctime>
#include <iostream>
#include <string>

#include "addons/core/addonsCore.h"
#include "addons/qe/qe.h"
#include "addons/qe/qeProblem.h"
#include "core/cinit/cinit.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "shell/all/shellAll.h"

namespace {

VamorEnv* env = nullptr;

std::string printed(node_ptr n) {
  char* text = MasterPrinter_sprint_node(static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER)), n);
  std::string s = text != nullptr ? text : "";
  std::free(text);
  return s;
}

/* The result's connectives, comparisons and linear terms in SMT-LIB; the
   count of atoms (comparisons and Boolean variables) goes to `atoms`. */
std::string smt(node_ptr n, long& atoms) {
  auto two = [&](const char* op) {
    const std::string l = smt(car(n), atoms);
    return std::string("(") + op + " " + l + " " + smt(cdr(n), atoms) + ")";
  };
  auto cmp = [&](const char* op) {
    ++atoms;
    long ignored = 0;
    return std::string("(") + op + " " + smt(car(n), ignored) + " " + smt(cdr(n), ignored) + ")";
  };
  switch (node_get_type(n)) {
    case TRUE: return "true";
    case FALSE: return "false";
    case NUMBER: {
      const long v = NODE_TO_INT(car(n));
      return v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v);
    }
    case NUMBER_FRAC: {
      const std::string t = node_env_atom_text(n);
      const size_t slash = t.find('/');
      return "(/ " + t.substr(2, slash - 2) + " " + t.substr(slash + 1) + ")";
    }
    case NUMBER_REAL: return node_env_atom_text(n);
    case ATOM: case DOT: {
      auto* st = static_cast<SymbTable_ptr>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
      if (SymbTable_is_symbol_bool_var(st, n)) ++atoms;
      return printed(n);
    }
    case AND: return two("and");
    case OR: return two("or");
    case IMPLIES: return two("=>");
    case IFF: return two("=");
    case NOT: return "(not " + smt(car(n), atoms) + ")";
    case PLUS: return two("+");
    case MINUS: return two("-");
    case TIMES: return two("*");
    case UMINUS: return "(- " + smt(car(n), atoms) + ")";
    case EQUAL: return cmp("=");
    case LT: return cmp("<");
    case LE: return cmp("<=");
    case GT: return cmp(">");
    case GE: return cmp(">=");
    case NOTEQUAL: {
      const std::string e = cmp("=");
      return "(not " + e + ")";
    }
    case CASE: case IFTHENELSE: {
      // results turned back from BDDs: chains of cases ending in TRUE
      if (node_get_type(cdr(n)) == FAILURE) return smt(cdr(car(n)), atoms);
      const std::string c = smt(car(car(n)), atoms);
      const std::string t = smt(cdr(car(n)), atoms);
      return "(ite " + c + " " + t + " " + smt(cdr(n), atoms) + ")";
    }
    default:
      std::cerr << "no SMT-LIB text for " << printed(n) << "\n";
      std::exit(3);
  }
}

int run(int, char** argv) {
  VamorCore_init_data();
  env = VamorEnv_create();
  static const VamorCoreInitPair pairs[] = {{Shell_register_all_commands, Shell_remove_all_commands},
                                            {core_addons_init, core_addons_quit},
                                            {AddonsCore_init, AddonsCore_quit}};
  VamorCore_init(env, pairs, 3);
  QeOptions opts = Qe_default_options();
  const std::string spec = argv[2];
  const size_t colon = spec.find(':');
  const std::string engine = spec.substr(0, colon);
  const std::string flags = colon == std::string::npos ? "" : spec.substr(colon + 1);
  if (engine == "hybrid") {
    opts.engine = QE_ENGINE_HYBRID;
    QeHybridOptions& h = opts.hybrid_opts;
    h.partitioning = flags.find('P') != std::string::npos;
    h.threshold_enabled = flags.find('T') != std::string::npos;
    h.dagostino = flags.find('G') != std::string::npos;
    h.backjumping = flags.find('J') != std::string::npos;
  } else if (engine == "structural") {
    opts.engine = QE_ENGINE_STRUCTURAL;
    Structural_options_from_letters(&opts.structural_opts, flags.c_str());
  } else {
    opts.engine = QE_ENGINE_DREV;
    opts.drev_opts.engine = std::stoi(engine);
  }
  int status = 1;
  {
    ErrorMgrRecoveryPoint point(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)));
    try {
      const std::clock_t start = std::clock();
      node_ptr result = Qe_eliminate_from_file(env, argv[1], opts);
      const double ms = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
      if (result != nullptr) {
        long atoms = 0;
        const std::string text = smt(result, atoms);
        std::cout << "time_ms " << static_cast<long>(ms) << "\nsize " << atoms << "\nresult " << text << "\n";
        status = 0;
      }
    } catch (const ErrorMgrRecovery& r) {
      if (!point.is_target(r)) throw;
    }
  }
  VamorCore_quit(env);
  VamorEnv_destroy(env);
  return status;
}

struct Args {
  int argc;
  char** argv;
  int status;
};

void* run_thread(void* data) {
  auto* a = static_cast<Args*>(data);
  a->status = run(a->argc, a->argv);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " FILE SUB_ENGINE\n";
    return 2;
  }
  // results of the model enumeration are long disjunctions: a large stack
  // for the walks over them, as the shell has
  Args args{argc, argv, 1};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, static_cast<size_t>(1) << 30);
  pthread_t thread;
  if (pthread_create(&thread, &attr, run_thread, &args) != 0) return 2;
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return args.status;
}
