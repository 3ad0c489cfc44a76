// A hybrid add-on environment with a few declared symbols (continuous x, v,
// y, z; real parameter k; the time elapse delta; Booleans m, n), flat
// expressions read from texts of the hybrid model language, and an exact
// evaluator: expressions (DEFINEs expanded, next() read from a second
// valuation) evaluated over GMP rationals, so that discretised relations are
// judged by their values, never by their text.
#pragma once

#include <gmpxx.h>

#include <map>
#include <string>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/dynamics/korlixDynEnv.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bdd/OrdGroups.h"
#include "core/enc/bool/BoolEnc.h"
#include "addons/korlix/korlix_fixture.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"

/* A valuation of current and next values. */
struct Valuation {
  std::map<node_ptr, mpq_class> cur;
  // ev() reads this map for a symbol under next() and makes no exception for the frozen k: if k
  // stands under next(), it needs an entry here too.
  std::map<node_ptr, mpq_class> nxt;
  // One value serves both states: ev() looks here before it chooses between cur and nxt, so m and
  // next(m) read the same entry.
  std::map<node_ptr, bool> bools;
};

// A test turns a text into a node with flat(), fills a Valuation whose keys come from name(), and
// asks holds() or value() for the result. The keys are compared as pointers, so they must be the
// very nodes that the flat expression holds.
class DynTest : public KorlixTest {
 protected:
  void SetUp() override {
    KorlixTest::SetUp();
    st = SymbTable_from_env(env);
    layer = SymbTable_create_layer(st, "model", INSERT_DEFAULT);
    for (const char* c : {"x", "v", "y", "z"})
      SymbLayer_declare_state_var(layer, name(c), SymbType_create(env, SYMB_TYPE_CONTINUOUS, nullptr));
    SymbLayer_declare_frozen_var(layer, name("k"), SymbType_create(env, SYMB_TYPE_REAL, nullptr));
    SymbLayer_declare_state_var(layer, name("delta"), SymbType_create(env, SYMB_TYPE_REAL, nullptr));
    for (const char* b : {"m", "n"})
      SymbLayer_declare_state_var(layer, name(b), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  }

  void TearDown() override {
    // encoder() sets all four pointers together, so enc stands for the whole stack. It is taken
    // down in the reverse order of its construction, and before the base class ends the
    // environment it was built on.
    if (enc != nullptr) {
      DrevEnc_destroy(enc);
      BddEnc_destroy(bdd);
      BoolEnc_destroy(bool_enc);
      OrdGroups_destroy(groups);
    }
    KorlixTest::TearDown();
  }

  /* A Boolean, BDD and SMT encoder stack over the layer "model". */
  DrevEnc* encoder() {
    // Built on first use and then shared. The order matters: BddEnc is created over bool_enc and
    // groups, and DrevEnc over bdd, with the layer committed to each encoder before the next one
    // is created on it.
    if (enc != nullptr) return enc;
    bool_enc = BoolEnc_create(st);
    BaseEnc_commit_layer(bool_enc, "model");
    groups = OrdGroups_create();
    bdd = BddEnc_create(st, bool_enc, static_cast<VarsHandler*>(VamorEnv_get_value(env, ENV_DD_VARS_HANDLER)), groups);
    BaseEnc_commit_layer(bdd, "model");
    enc = DrevEnc_create(bdd, false, true, nullptr);
    BaseEnc_commit_layer(enc, "model");
    return enc;
  }

  node_ptr name(const std::string& n) {
    return NodeMgr_find_node(NodeMgr_get(env), DOT, nullptr, node_env_find_atom(env, n.c_str()));
  }
  node_ptr delta() { return name("delta"); }
  /* The flat expression of a text (read as the body of a FLOW section, or
     of an EXPLICIT_FLOW section when it holds next()). */
  node_ptr flat(const std::string& text) {
    // The section is chosen by the literal characters "next(", so a text must be written without a
    // space before the parenthesis.
    const std::string section = text.find("next(") != std::string::npos ? "EXPLICIT_FLOW " : "FLOW ";
    if (parse("MODULE m " + section + text, KORLIX_PARSE_MODEL) != 0) {
      ADD_FAILURE() << "cannot parse " << text << ": " << err.take();
      return nullptr;
    }
    // From the inside out: the module, its list of sections, the first section, and that section's
    // expression.
    node_ptr e = car(car(cdr(car(korlix_parsed_tree))));
    return Compile_FlattenExprExpandDefines(st, e, nullptr);
  }
  Set_t continuous(std::initializer_list<const char*> names) {
    Set_t s = Set_make_empty();
    for (const char* n : names) s = Set_add_member(s, name(n));
    return s;
  }
  std::string print(node_ptr n) {
    char* s = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), n);
    std::string r = s != nullptr ? s : "(null)";
    free(s);
    return r;
  }

  /* ---- exact evaluation ---- */
  struct Value {
    // Tells which of b and q was computed; the other keeps its default.
    bool is_bool = false;
    bool b = false;
    mpq_class q;
  };

  // For example "1.25e-1" gives the mantissa "1.25" and exponent -1; dropping the point leaves the
  // digits "125" and lowers the exponent by 2 to -3, so the result is 125/1000, reduced to 1/8.
  static mpq_class decimal(const std::string& text) {
    // [digits][.digits][e[+-]digits], exactly.
    size_t e = text.find_first_of("eE");
    std::string mant = text.substr(0, e);
    long exponent = e == std::string::npos ? 0 : std::stol(text.substr(e + 1));
    size_t dot = mant.find('.');
    std::string digits = mant;
    if (dot != std::string::npos) {
      digits = mant.substr(0, dot) + mant.substr(dot + 1);
      exponent -= static_cast<long>(mant.size() - dot - 1);
    }
    // Base 10 is given explicitly because "0.8" becomes "08", whose leading zero would otherwise
    // mean octal.
    mpz_class n(digits.empty() ? "0" : digits, 10);
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(exponent < 0 ? -exponent : exponent));
    mpq_class r = exponent < 0 ? mpq_class(n, p) : mpq_class(n * p);
    r.canonicalize();
    return r;
  }

  // The flag next is handed down the recursion and is never reset below a NEXT node: in next(x +
  // y) both symbols are read from nxt.
  Value ev(node_ptr e, const Valuation& val, bool next = false) {
    Value r;
    auto num = [&](node_ptr x) { return ev(x, val, next).q; };
    auto bol = [&](node_ptr x) { return ev(x, val, next).b; };
    auto boolean = [&](bool b) {
      Value v;
      v.is_bool = true;
      v.b = b;
      return v;
    };
    switch (node_get_type(e)) {
      case NUMBER: r.q = NODE_TO_INT(car(e)); return r;
      case NUMBER_FRAC: {
        std::string t = node_env_atom_text(e);  // f'n/d
        // Skips the two characters f' so that GMP sees only n/d; f'6/4 becomes 6/4 and then 3/2.
        r.q = mpq_class(t.substr(2));
        r.q.canonicalize();
        return r;
      }
      case NUMBER_REAL: r.q = decimal(node_env_atom_text(e)); return r;
      case TRUE: return boolean(true);
      case FALSE: return boolean(false);
      case UMINUS: r.q = -num(car(e)); return r;
      case PLUS: r.q = num(car(e)) + num(cdr(e)); return r;
      case MINUS: r.q = num(car(e)) - num(cdr(e)); return r;
      case TIMES: r.q = num(car(e)) * num(cdr(e)); return r;
      case DIVIDE: {
        // The divisor is evaluated first, so that zero becomes an exception naming the expression
        // and not a GMP abort.
        mpq_class d = num(cdr(e));
        if (d == 0) throw std::runtime_error("division by zero in " + print(e));
        r.q = num(car(e)) / d;
        return r;
      }
      case NEXT: return ev(car(e), val, true);
      case CASE:
      // car(e) pairs a condition with its value and cdr(e) is the rest, often another CASE. Only
      // the chosen branch is evaluated, so a zero divisor or a missing value in the other one does
      // no harm.
      case IFTHENELSE: return bol(car(car(e))) ? ev(cdr(car(e)), val, next) : ev(cdr(e), val, next);
      case AND: return boolean(bol(car(e)) && bol(cdr(e)));
      case OR: return boolean(bol(car(e)) || bol(cdr(e)));
      case NOT: return boolean(!bol(car(e)));
      case IMPLIES: return boolean(!bol(car(e)) || bol(cdr(e)));
      case IFF: return boolean(bol(car(e)) == bol(cdr(e)));
      case EQUAL: {
        Value a = ev(car(e), val, next), b = ev(cdr(e), val, next);
        // The left operand's kind decides the comparison, so both sides must be of the same kind.
        return boolean(a.is_bool ? a.b == b.b : a.q == b.q);
      }
      case NOTEQUAL: return boolean(num(car(e)) != num(cdr(e)));
      case LT: return boolean(num(car(e)) < num(cdr(e)));
      case GT: return boolean(num(car(e)) > num(cdr(e)));
      case LE: return boolean(num(car(e)) <= num(cdr(e)));
      case GE: return boolean(num(car(e)) >= num(cdr(e)));
      case DOT:
      case ATOM: {
        // A DEFINE is expanded with the same next flag, so under next() its body reads next
        // values.
        if (SymbTable_is_symbol_define(st, e)) return ev(SymbTable_get_define_flatten_body(st, e), val, next);
        auto b = val.bools.find(e);
        if (b != val.bools.end()) return boolean(b->second);
        const auto& m = next ? val.nxt : val.cur;
        auto f = m.find(e);
        // A symbol left out of the valuation stops the evaluation; a silent zero could let a wrong
        // relation pass.
        if (f == m.end()) throw std::runtime_error("no value for " + print(e) + (next ? " (next)" : ""));
        r.q = f->second;
        return r;
      }
      default:
        throw std::runtime_error("cannot evaluate node type " + std::to_string(node_get_type(e)) + ": " + print(e));
    }
  }
  bool holds(node_ptr e, const Valuation& val) { return ev(e, val).b; }
  mpq_class value(node_ptr e, const Valuation& val) { return ev(e, val).q; }

  SymbTable* st = nullptr;
  SymbLayer* layer = nullptr;
  BoolEnc* bool_enc = nullptr;
  BddEnc* bdd = nullptr;
  DrevEnc* enc = nullptr;
  OrdGroups* groups = nullptr;
};

inline mpq_class Q(long n, long d = 1) {
  mpq_class q(n, d);
  // GMP compares rationals correctly only in lowest terms with a positive denominator: Q(2, 4)
  // must become 1/2 to equal Q(1, 2). d must not be zero.
  q.canonicalize();
  return q;
}
