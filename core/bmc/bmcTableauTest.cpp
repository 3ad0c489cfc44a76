// The tableau test: random LTL formulae written as SMV properties so that
// the BMC tableau can be cross-checked by BDD-based LTL model checking.
// The files keep their fixed names in the working directory; each run says
// where it writes them, and a file this process did not create (or one
// that was replaced since) is started afresh rather than appended to.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "core/bmc/bmc.h"
#include "core/bmc/bmcConv.h"
#include "core/bmc/bmcRunInt.h"
#include "core/bmc/bmcTableau.h"
#include "core/bmc/bmcUtils.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/exprWff.h"

namespace {

// Holds the number of the next property. Zero makes open_test_file start its file from scratch.
int property_counter = 0;
/* the files this process wrote, with the inode they had */
std::map<std::string, ino_t> written;

// The order of this walk fixes the names in the output: the variable at position i is declared and
// printed as p<i>.
std::vector<node_ptr> state_vars(BeEnc* enc) {
  std::vector<node_ptr> r;
  for (int i = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR); BeEnc_is_index_valid(enc, i);
       i = BeEnc_get_next_var_index(enc, i, BE_VAR_TYPE_CURR))
    r.push_back(BeEnc_index_to_name(enc, i));
  return r;
}

// Draws h between 1 and n + 15: 1 to 15 pick an operator from kOps, 16 upwards a variable. With n
// = 3 and r = 2^30, h is 18 * 0.5 + 1 = 10, which is V; h = 17 would be vars[1]. Both budgets go
// by value to each operand, so they limit nesting along a path and the smaller one decides.
node_ptr random_formula(NodeMgr_ptr nodes, const std::vector<node_ptr>& vars, int depth, int conns, bool past) {
  const int n = static_cast<int>(vars.size());
  const double scale = 1.0 / 2147483648.0;
  long r = std::rand();
  int h = static_cast<int>((n + 15) * r * scale) + 1;
  // Entries 11 to 15 of kOps are the past operators. Drawing again, rather than mapping them to
  // something else, keeps the remaining choices equally likely.
  while (!past && h >= 11 && h <= 15) {
    r = std::rand();
    h = static_cast<int>((n + 15) * r * scale) + 1;
  }
  // A spent budget forces a leaf and reuses the draw r to choose it. A budget of 0 still allows
  // one operator here, whose operands then get -1.
  if (depth < 0 || conns < 0) return vars[static_cast<size_t>(n * r * scale)];
  if (h >= 16) return vars[static_cast<size_t>(h - 16)];
  --depth;
  --conns;
  auto sub = [&]() { return random_formula(nodes, vars, depth, conns, past); };
  auto unary = [&](int t) { return NodeMgr_find_node(nodes, t, sub(), nullptr); };
  auto binary = [&](int t) {
    // The right operand is drawn in a statement of its own because C++ leaves the evaluation order
    // of arguments open; with both draws inside the call, the same seed could give different
    // formulae.
    node_ptr right = sub();
    return NodeMgr_find_node(nodes, t, sub(), right);
  };
  static const int kOps[] = {0, NOT, OR, AND, IMPLIES, IFF, X, F, G, U, V, Y, O, H, S, T};
  const int t = kOps[h];
  return (t == NOT || t == X || t == F || t == G || t == Y || t == O || t == H) ? unary(t) : binary(t);
}

/* An expression in the test's notation: variables p<i> by their position
   among the state variables. */
std::string text(BeEnc* enc, const std::vector<node_ptr>& vars, node_ptr f) {
  switch (node_get_type(f)) {
    case FALSE: return "0";
    case TRUE: return "1";
    case NOT: return "!(" + text(enc, vars, car(f)) + ")";
    case G: case F: case H: case O: {
      const char* op = node_get_type(f) == G ? "G(" : node_get_type(f) == F ? "F(" : node_get_type(f) == H ? "H(" : "O(";
      return op + text(enc, vars, car(f)) + ")";
    }
    case X: case Y: case Z: {
      const int t = node_get_type(f);
      std::string open, close;
      // Unrolls a chain of one operator without recursion, since the loop constraint can hold
      // chains as long as the bound: X X p0 becomes "X(X(" and "))" around "p0".
      while (node_get_type(f) == t) {
        open += t == X ? "X(" : t == Y ? "Y(" : "Z(";
        close += ")";
        f = car(f);
      }
      return open + text(enc, vars, f) + close;
    }
    case AND: case OR: case IMPLIES: case IFF: case S: case U: case T: case V: {
      const int t = node_get_type(f);
      const char* op = t == AND ? " & " : t == OR ? " | " : t == IMPLIES ? " -> " : t == IFF ? " <-> "
                     : t == S ? " S " : t == U ? " U " : t == T ? " T " : " V ";
      return "(" + text(enc, vars, car(f)) + op + text(enc, vars, cdr(f)) + ")";
    }
    default:
      // Atoms are compared by node address, so the formula must use the very nodes the encoder
      // returned as names.
      for (size_t i = 0; i < vars.size(); ++i)
        if (vars[i] == f) return "p" + std::to_string(i);
      ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(enc->environment(), ENV_ERROR_MANAGER)),
                              "bmc_test_bexpr_output: given wff atom isn' in BE environ\n");
  }
}

/* Opens a test file: fresh (with its header) for the first property of the
   process or when the file is not the one this process wrote. */
FILE* open_test_file(VamorEnv* env, const char* name, size_t nvars) {
  char cwd[PATH_MAX];
  const std::string path = std::string(getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".") + "/" + name;
  struct stat st;
  auto it = written.find(path);
  const bool ours = it != written.end() && stat(path.c_str(), &st) == 0 && st.st_ino == it->second;
  // A zero counter restarts even a file recorded in written, as after a reset. A later property
  // can also meet a name not yet recorded, for instance when the caller switches from one file to
  // two, and that file needs the header as well.
  const bool fresh = property_counter == 0 || !ours;
  if (!fresh) {
    bmc_out(env, "Appending the tableau test property to %s\n", path.c_str());
    return std::fopen(path.c_str(), "a");
  }
  if (property_counter > 0) bmc_out(env, "%s was not written by this session: starting it again\n", path.c_str());
  bmc_out(env, "Writing the tableau test property to %s\n", path.c_str());
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return nullptr;
  std::fputs("MODULE main\nVAR\n", f);
  for (size_t i = 0; i < nvars; ++i) std::fprintf(f, "p%zu: boolean;\n", i);
  std::fflush(f);
  // The key is the full path, so the same name in another working directory counts as another
  // file.
  if (stat(path.c_str(), &st) == 0) written[path] = st.st_ino;
  return f;
}

}  // namespace

// The next property is numbered 0 again and truncates its files, although written keeps its
// entries.
void Bmc_Test_reset_property_counter() { property_counter = 0; }

// A formula passed in is used as it stands, so it must already be in negation normal form. With
// null, one is drawn and kind sets its top operator: 0 leaves it free, 1 to 4 give G, F, U, V and
// 5 to 8 give H, O, S, T. The flag past governs only the random draws below that operator.
int Bmc_Test_test_tableau(VamorEnv* env, BeFsm* fsm, node_ptr wff, int kind, int max_depth, int max_conns, bool past,
                          bool two_files, int k, int l) {
  BeEnc* enc = fsm->encoder;
  NodeMgr_ptr nodes = NodeMgr_get(env);
  const std::vector<node_ptr> vars = state_vars(enc);
  if (wff == nullptr) {
    auto R = [&]() { return random_formula(nodes, vars, max_depth, max_conns, past); };
    auto bin = [&](int t) {
      node_ptr right = R();
      return NodeMgr_find_node(nodes, t, R(), right);
    };
    switch (kind) {
      case 0: wff = R(); break;
      case 1: wff = NodeMgr_find_node(nodes, G, R(), nullptr); break;
      case 2: wff = NodeMgr_find_node(nodes, F, R(), nullptr); break;
      case 3: wff = bin(U); break;
      case 4: wff = bin(V); break;
      case 5: wff = NodeMgr_find_node(nodes, H, R(), nullptr); break;
      case 6: wff = NodeMgr_find_node(nodes, O, R(), nullptr); break;
      case 7: wff = bin(S); break;
      case 8: wff = bin(T); break;
      default: UTILS_UNREACHABLE_IN("core/bmc/bmcTest", "Bmc_Test_test_tableau");
    }
    // Random formulae contain IMPLIES and negations of compound formulae, which the tableau
    // translations do not accept.
    wff = Wff_to_nnf(env, wff);
  }
  /* X^l G (AND over the state variables of v <-> X^(k-l) v) */
  node_ptr loop = nullptr;
  // For k = 5 and l = 2 this is X X G (p0 <-> X X X p0), joined over the variables: from state 2
  // on, the path repeats every 3 steps. Without a single loopback, loop stays null and no
  // constraint is written.
  if (Bmc_Utils_IsSingleLoopback(l)) {
    node_ptr eq = Wff_make_truth(nodes);
    for (node_ptr v : vars) eq = Wff_make_and(nodes, eq, Wff_make_iff(nodes, v, Wff_make_opnext_times(nodes, v, k - l)));
    loop = Wff_make_opnext_times(nodes, Wff_make_globally(nodes, eq), l);
  }
  const std::string header = "\n\n-- Property " + std::to_string(property_counter) + " (k=" + std::to_string(k) +
                             ", l=" + Bmc_Utils_loop_text(l) + ", max_depth=" + std::to_string(max_depth) +
                             ", max_conns=" + std::to_string(max_conns) + "): \n";
  const std::string formula = text(enc, vars, wff);
  auto write = [&](const char* name, const std::string& body) {
    FILE* f = open_test_file(env, name, vars.size());
    if (f == nullptr) {
      bmc_err(env, "Cannot write the tableau test file %s\n", name);
      return;
    }
    std::fprintf(f, "%sLTLSPEC \n%s\n\n", header.c_str(), body.c_str());
    std::fclose(f);
  };
  // The BMC run gets k and l from its user, but the BDD check covers paths of every shape, so only
  // its file carries the loop constraint as a premise.
  if (two_files) {
    write("Bmc_TestTableau_BMC.smv", formula);
    write("Bmc_TestTableau_BDD.smv", loop != nullptr ? "(" + text(enc, vars, loop) + " -> " + formula + ")" : formula);
  } else {
    // The tableau is built from wff itself, not its negation, so a path that meets it should
    // satisfy the formula. A counterexample to this property is a path on which the two disagree.
    node_ptr tableau = Bmc_Conv_Be2Bexp(enc, Bmc_Tableau_GetLtlTableau(fsm, wff, k, l));
    if (loop != nullptr) tableau = Wff_make_and(nodes, tableau, loop);
    write("Bmc_TestTableau.smv", "(" + text(enc, vars, tableau) + " -> " + formula + ")");
  }
  // Advanced after both writes, so the two files of a pair carry the same number and are both
  // started afresh at zero.
  ++property_counter;
  return 0;
}
