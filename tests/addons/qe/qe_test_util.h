// An environment with the quantifier-elimination package, problems read
// from texts, and the check of an elimination by z3 (the independent
// judge): R is the projection of F when (not (= R (exists X F))) is unsat.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "addons/addons_env.h"
#include "addons/qe/qe.h"
#include "addons/qe/qeProblem.h"
#include "addons/qe/qe_nodes.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/enc.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "smt/simplify/z3_util.h"
#include "test_paths.h"

/* The problem files of the corpus, in name order. */
inline std::vector<std::string> qe_corpus() {
  const std::string dir = test_util::source_dir() + "/tests/addons/qe/corpus";
  std::vector<std::string> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      // The suffix has six characters: the size test comes first so that the subtraction can't
      // wrap, and it also skips a file called just ".aprob".
      if (name.size() > 6 && name.substr(name.size() - 6) == ".aprob") files.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  // readdir promises no order, so sorting keeps runs repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

// Problem texts or files become prepared formulas here, and two formulas are compared by writing
// both as SMT-LIB text for z3. Variables must be declared in the symbol table before smt_sort can
// give them a sort.
class QeTest : public AddonsEnvTest {
 protected:
  SymbTable_ptr st() { return static_cast<SymbTable_ptr>(VamorEnv_get_value(env, ENV_SYMB_TABLE)); }

  /* Declares the variables of a problem text ("VAR x : boolean; ...") in
     "qe_layer". */
  void declare(const std::string& vars) {
    node_ptr tree = nullptr;
    // The text gets a trivial formula so that declarations alone make a whole problem. A failed
    // assertion leaves only this method, not the calling test.
    ASSERT_EQ(Qe_parse_problem_string(env, (vars + "\nABSTRACT TRUE;").c_str(), &tree), 0) << err.take();
    Qe_declare_problem_variables(env, tree);
  }
  /* The Boolean and BDD encodings of the environment, with the problems'
     layer committed to both; undone by Enc_quit_encodings. */
  BddEnc* encode_problem_layer() {
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    // Both encodings must exist before the commits, and the layer goes to the Boolean one first,
    // then to the BDD one.
    BaseEnc_commit_layer(static_cast<BaseEnc*>(VamorEnv_get_value(env, ENV_BOOL_ENCODER)), QE_LAYER_NAME);
    auto* bdd_enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
    BaseEnc_commit_layer(reinterpret_cast<BaseEnc*>(bdd_enc), QE_LAYER_NAME);
    return bdd_enc;
  }
  /* The problem of a file, read again after its elimination declared its
     variables. */
  node_ptr problem_of(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    node_ptr tree = nullptr;
    EXPECT_EQ(Qe_parse_problem_file(env, f, path.c_str(), &tree), 0);
    std::fclose(f);
    node_ptr formula = Qe_prepare_problem_formula(env, Qe_problem_get_formula(tree));
    // A problem without a quantifier is wrapped with an empty variable list, so callers can count
    // on a QE_EXISTS. smt then writes just its body.
    if (node_get_type(formula) != QE_EXISTS) formula = NodeMgr_find_node(NodeMgr_get(env), QE_EXISTS, nullptr, formula);
    return formula;
  }
  bool keeps_only_booleans(node_ptr problem) {
    Set_t free = Qe_get_free_variables(env, problem);
    bool all = true;
    // With no free variables the answer is true.
    for (Set_Iterator_t it = Set_get_first(free); !Set_iter_is_end(it); it = Set_iter_next(it))
      all = all && SymbTable_is_symbol_bool_var(st(), Set_iter_get_member(it));
    Set_release(free);
    return all;
  }
  /* A formula text read, flattened, normalised and type-checked. */
  node_ptr formula(const std::string& text) {
    node_ptr tree = nullptr;
    EXPECT_EQ(Qe_parse_problem_string(env, ("ABSTRACT " + text + ";").c_str(), &tree), 0) << text << err.take();
    // After a parse failure there is no tree to prepare; the failure is already recorded and the
    // caller gets null.
    if (tree == nullptr) return nullptr;
    node_ptr f = Qe_prepare_problem_formula(env, Qe_problem_get_formula(tree));
    EXPECT_NE(f, nullptr) << text;
    return f;
  }
  std::string print(node_ptr n) {
    char* text = MasterPrinter_sprint_node(static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string s = text != nullptr ? text : "";
    std::free(text);
    return s;
  }
  /* The printed members of a set. */
  std::set<std::string> names(Set_t set) {
    // Sorted and without duplicates, so a comparison doesn't depend on the order of the Set_t,
    // which stays with the caller.
    std::set<std::string> res;
    for (Set_Iterator_t it = Set_get_first(set); !Set_iter_is_end(it); it = Set_iter_next(it))
      res.insert(print(Set_iter_get_member(it)));
    return res;
  }
  /* Runs `work` under a recovery point; false when the error manager
     returned to it. */
  bool runs(const std::function<void()>& work) {
    ErrorMgrRecoveryPoint point(errmgr);
    try {
      work();
      return true;
    } catch (const ErrorMgrRecovery& r) {
      // A recovery aimed at an outer point is passed on; swallowing it here would stop it from
      // reaching its owner.
      if (!point.is_target(r)) throw;
      return false;
    }
  }

  /* ------------------------------------------------------ SMT-LIB text */

  std::string smt_name(node_ptr var) { return "|" + print(var) + "|"; }
  std::string smt_sort(node_ptr var) {
    // A next-state variable has the type of its current one, the only one looked up in the symbol
    // table.
    if (node_get_type(var) == NEXT) var = car(var);
    SymbType_ptr t = SymbTable_get_var_type(st(), var);
    if (t == nullptr) {
      ADD_FAILURE() << "undeclared " << print(var);
      return "Bool";
    }
    if (SymbType_is_boolean(t)) return "Bool";
    if (SymbType_is_integer(t) || SymbType_is_pure_int_enum(t)) return "Int";
    if (SymbType_is_real(t)) return "Real";
    ADD_FAILURE() << "no SMT-LIB sort for " << print(var);
    return "Bool";
  }
  std::string smt(node_ptr n) {
    if (n == nullptr) return "true";
    auto bin = [&](const char* op) { return std::string("(") + op + " " + smt(car(n)) + " " + smt(cdr(n)) + ")"; };
    switch (node_get_type(n)) {
      case TRUE: return "true";
      case FALSE: return "false";
      case NUMBER: {
        const int v = NODE_TO_INT(car(n));
        // SMT-LIB has no negative literals: -3 is written (- 3).
        return v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v);
      }
      case NUMBER_REAL: return node_env_atom_text(n);
      case NUMBER_EXP: {
        // m.fEx as the fraction (mf * 10^x) / 10^|f|
        const std::string t = node_env_atom_text(n);
        // For 1.25e1, e is 4 and dot is 1, so scale is 2 and digits 125; taking off the exponent
        // leaves 1, giving (/ 125.0 10.0). For 2e3 the scale is -3 and the zeros go to the
        // numerator: (/ 2000.0 1.0).
        const size_t e = t.find_first_of("eE"), dot = t.find('.');
        std::string digits = t.substr(0, e);
        int scale = 0;
        if (dot != std::string::npos) {
          scale = static_cast<int>(e - dot - 1);
          digits.erase(dot, 1);
        }
        scale -= std::stoi(t.substr(e + 1));
        std::string num = digits, den = "1";
        if (scale < 0) num += std::string(-scale, '0');
        else den += std::string(scale, '0');
        return "(/ " + num + ".0 " + den + ".0)";
      }
      case NUMBER_FRAC: {
        std::string t = node_env_atom_text(n);  // f'p/q
        const size_t slash = t.find('/');
        // The prefix f' takes two characters: f'1/3 gives (/ 1 3).
        return "(/ " + t.substr(2, slash - 2) + " " + t.substr(slash + 1) + ")";
      }
      case ATOM: case DOT: case ARRAY:
        // Each variable met is noted so that expect_equivalent can declare it.
        vars.insert(n);
        return smt_name(n);
      case NEXT:
        vars.insert(n);
        return smt_name(n);
      case SETIN: {
        std::string alts;
        // Walks nested unions down to values and ranges: x in {1, 3..5} becomes (or false (= |x|
        // 1) (and (<= 3 |x|) (<= |x| 5))). The leading false keeps the disjunction well formed
        // with a single alternative.
        std::function<void(node_ptr)> elems = [&](node_ptr e) {
          if (node_get_type(e) == UNION) {
            elems(car(e));
            elems(cdr(e));
          } else if (node_get_type(e) == TWODOTS) {
            alts += " (and (<= " + smt(car(e)) + " " + smt(car(n)) + ") (<= " + smt(car(n)) + " " + smt(cdr(e)) + "))";
          } else {
            alts += " (= " + smt(car(n)) + " " + smt(e) + ")";
          }
        };
        elems(cdr(n));
        return "(or false" + alts + ")";
      }
      case AND: return bin("and");
      case OR: return bin("or");
      case NOT: return "(not " + smt(car(n)) + ")";
      case IMPLIES: return bin("=>");
      case IFF: case XNOR: return bin("=");
      case XOR: return bin("xor");
      case EQUAL: return bin("=");
      case NOTEQUAL: return "(not " + bin("=") + ")";
      case LT: return bin("<");
      case GT: return bin(">");
      case LE: return bin("<=");
      case GE: return bin(">=");
      case PLUS: return bin("+");
      // A MINUS without a right child is a negation.
      case MINUS: return cdr(n) == nullptr ? "(- " + smt(car(n)) + ")" : bin("-");
      case TIMES: return bin("*");
      case DIVIDE: return bin("/");
      case UMINUS: return "(- " + smt(car(n)) + ")";
      case MOD: return bin("mod");
      case FLOOR: return "(to_int " + smt(car(n)) + ")";
      case IFTHENELSE: case CASE: {
        // When only FAILURE follows, the last branch is taken without its condition: case a : 1; b
        // : 2; esac becomes (ite |a| 1 2).
        if (node_get_type(cdr(n)) == FAILURE) return smt(cdr(car(n)));
        return "(ite " + smt(car(car(n))) + " " + smt(cdr(car(n))) + " " + smt(cdr(n)) + ")";
      }
      case QE_EXISTS: {
        std::string binders;
        for (node_ptr l = car(n); l != nullptr; l = cdr(l))
          binders += "(" + smt_name(car(l)) + " " + smt_sort(car(l)) + ")";
        const std::string body = smt(cdr(n));
        // SMT-LIB allows no empty binder list, so the quantifier is dropped when nothing is bound.
        return binders.empty() ? body : "(exists (" + binders + ") " + body + ")";
      }
      default:
        // An unknown kind fails the test, and "true" merely lets the text be completed.
        ADD_FAILURE() << "no SMT-LIB text for node type " << node_get_type(n) << ": " << print(n);
        return "true";
    }
  }
  /* Whether z3 proves `result` equivalent to `problem` (a QE_EXISTS). */
  void expect_projection(node_ptr result, node_ptr problem, const std::string& what) {
    ASSERT_NE(result, nullptr) << what << err.take();
    // Equivalence alone isn't enough: the unchanged problem is equivalent to itself, though
    // nothing was eliminated.
    EXPECT_TRUE(qe_is_quantifier_free_formula(env, result)) << what << ": " << print(result);
    expect_equivalent(result, problem, what);
  }
  /* Whether z3 proves two formulas (existentials allowed) equivalent. */
  void expect_equivalent(node_ptr result, node_ptr problem, const std::string& what) {
    ASSERT_NE(result, nullptr) << what;
    // smt adds to vars, so it is emptied first, and both formulas must be written before the
    // declarations are made from it.
    vars.clear();
    const std::string r = smt(result);
    const std::string f = smt(problem);
    std::ostringstream script;
    for (node_ptr v : vars) {
      script << "(declare-const " << smt_name(v) << " " << smt_sort(v) << ")\n";
      // a range variable takes only its values
      node_ptr base = node_get_type(v) == NEXT ? car(v) : v;
      SymbType_ptr t = SymbTable_get_var_type(st(), base);
      // Such a variable has sort Int in the script. Without this constraint z3 could tell the
      // formulas apart at a value outside the range, such as 7 for 0..3.
      if (t != nullptr && SymbType_is_pure_int_enum(t)) {
        script << "(assert (or false";
        for (node_ptr l = SymbType_get_enum_type_values(t); l != nullptr; l = cdr(l))
          script << " (= " << smt_name(v) << " " << smt(car(l)) << ")";
        script << "))\n";
      }
    }
    // unsat means no assignment makes the two formulas differ.
    script << "(assert (not (= " << r << " " << f << ")))\n(check-sat)\n";
    const std::vector<std::string> lines = drev::test::run_z3(script.str());
    ASSERT_FALSE(lines.empty()) << "z3 gave no answer";
    // Just the first line counts, and "unknown" fails the check as "sat" does.
    EXPECT_EQ(lines[0], "unsat") << what << "\nresult: " << print(result) << "\nscript:\n" << script.str();
  }

  // Kept by node pointer: a variable is declared once only if its occurrences share one node, as
  // in normalised formulas.
  std::set<node_ptr> vars;
};
