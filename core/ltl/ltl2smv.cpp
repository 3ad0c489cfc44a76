// The LTL tableau translator.  The formula is first normalised to NOT, OR,
// X, Y, U and S over propositional parts; then every temporal subformula
// gets a name, declared as a variable or a DEFINE together with the INIT,
// TRANS and JUSTICE constraints that tie it to the neighbouring states.
#include "core/ltl/ltl2smv.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/node/node_env.h"
#include "core/node/node_types.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

struct Translator {
  Translator(VamorEnv* e, unsigned int number, const char* pre, const char* suf)
      : env(e),
        nm(static_cast<NodeMgr_ptr>(VamorEnv_get_value(e, ENV_NODE_MGR))),
        em(static_cast<ExprMgr_ptr>(VamorEnv_get_value(e, ENV_EXPR_MANAGER))),
        n(number),
        prefix(pre != nullptr ? pre : "LTL_"),
        suffix(suf != nullptr ? suf : "_SPECF_") {}
  VamorEnv* env;
  NodeMgr_ptr nm;
  ExprMgr_ptr em;
  unsigned int n;
  std::string prefix, suffix;
  int next_symbol = 0;
  std::vector<node_ptr> defs, trans, inits, justice, vars;  // creation order, no duplicates
  std::unordered_map<node_ptr, node_ptr> names;

  node_ptr mk(int t, node_ptr l, node_ptr r) { return NodeMgr_find_node(nm, t, l, r); }
  node_ptr atom(const std::string& text) { return node_env_find_atom(env, text.c_str()); }
  static void add(std::vector<node_ptr>& list, node_ptr decl) {
    for (node_ptr d : list)
      if (d == decl) return;
    list.push_back(decl);
  }
  [[noreturn]] void unsupported(node_ptr f) {
    ErrorMgr* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
    ErrorMgr_report_error_with_node(errmgr, f, "LTL tableau: unsupported operator in the formula");
  }

  /* A propositional part rebuilt from shared nodes, so that equal parts are
     the same node. */
  node_ptr share(node_ptr e) {
    if (e == nullptr) return nullptr;
    switch (node_get_type(e)) {
      case FAILURE: case FALSE: case TRUE: case SELF: case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case UWCONST: case SWCONST:
        return NodeMgr_share_node(nm, e);
      case NOT: case UMINUS:
        if (car(e) != nullptr && node_get_type(car(e)) == node_get_type(e)) return share(car(car(e)));
        return mk(node_get_type(e), share(car(e)), nullptr);
      case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: case COUNT: case FLOOR:
        return mk(node_get_type(e), share(car(e)), cdr(e));
      default:
        if (node_get_type(e) == BIT || node_get_type(e) == CONTEXT) return NodeMgr_share_node(nm, e);
        return mk(node_get_type(e), share(car(e)), share(cdr(e)));
    }
  }

  node_ptr normalise(node_ptr f) {
    if (f == nullptr) return nullptr;
    auto nt = [&](node_ptr a) { return ExprMgr_not(em, a); };
    auto orr = [&](node_ptr a, node_ptr b) { return ExprMgr_or(em, a, b); };
    node_ptr tru = ExprMgr_true(em);
    switch (node_get_type(f)) {
      case IMPLIES: return orr(nt(normalise(car(f))), normalise(cdr(f)));
      case IFF:
      case XNOR: {
        node_ptr a = normalise(car(f)), b = normalise(cdr(f));
        return orr(nt(orr(nt(a), nt(b))), nt(orr(a, b)));
      }
      case OR: return orr(normalise(car(f)), normalise(cdr(f)));
      case XOR: {
        node_ptr a = normalise(car(f)), b = normalise(cdr(f));
        return orr(nt(orr(nt(a), b)), nt(orr(a, nt(b))));
      }
      case AND: return nt(orr(nt(normalise(car(f))), nt(normalise(cdr(f)))));
      case NOT: return nt(normalise(car(f)));
      case S: case U: return mk(node_get_type(f), normalise(car(f)), normalise(cdr(f)));
      case X: case Y: return mk(node_get_type(f), normalise(car(f)), nullptr);
      case G: return nt(mk(U, tru, nt(normalise(car(f)))));
      case F: return mk(U, tru, normalise(car(f)));
      case Z: return nt(mk(Y, nt(normalise(car(f))), nullptr));
      case H: return nt(mk(S, tru, nt(normalise(car(f)))));
      case O: return mk(S, tru, normalise(car(f)));
      case T: case V: case EX: case AX: case EF: case AF: case EG: case AG: case EU: case AU: case EBU: case ABU:
      case EBF: case ABF: case EBG: case ABG:
        unsupported(f);
      default: {
        node_ptr prev = nullptr, cur = f;
        do {
          prev = cur;
          cur = share(cur);
        } while (cur != prev);
        return cur;
      }
    }
  }

  bool is_temporal(node_ptr f) {
    switch (node_get_type(f)) {
      case OR: case NOT: return is_temporal(car(f)) || (cdr(f) != nullptr && is_temporal(cdr(f)));
      case S: case U: case X: case Y: return true;
      default: return false;
    }
  }

  node_ptr name_of(node_ptr f, bool force) {
    auto it = names.find(f);
    if (it != names.end()) return it->second;
    node_ptr name = f;
    switch (node_get_type(f)) {
      case OR: case NOT:
        if (!force && !is_temporal(f)) break;
        [[fallthrough]];
      case S: case U: case X: case Y: {
        char buf[100];
        std::snprintf(buf, sizeof buf, "%s%u%s%d", prefix.c_str(), n, suffix.c_str(), next_symbol++);
        name = atom(buf);
        break;
      }
      default:
        if (force) {
          char buf[100];
          std::snprintf(buf, sizeof buf, "%s%u%s%d", prefix.c_str(), n, suffix.c_str(), next_symbol++);
          name = atom(buf);
        }
    }
    names[f] = name;
    return name;
  }

  node_ptr next(node_ptr e) { return mk(NEXT, e, nullptr); }
  node_ptr iff(node_ptr a, node_ptr b) { return mk(IFF, a, b); }

  node_ptr transform(node_ptr f, bool positive) {
    switch (node_get_type(f)) {
      case OR: return mk(OR, transform(car(f), positive), transform(cdr(f), positive));
      case NOT: return mk(NOT, transform(car(f), !positive), nullptr);
      case X: {
        node_ptr v = name_of(f, false);
        add(vars, v);
        add(trans, iff(next(transform(car(f), positive)), v));
        return v;
      }
      case Y: {
        node_ptr v = name_of(f, false);
        add(vars, v);
        add(trans, iff(transform(car(f), positive), next(v)));
        add(inits, iff(v, ExprMgr_false(em)));
        return v;
      }
      case S: {
        node_ptr d = name_of(f, false);
        node_ptr p = name_of(mk(Y, f, nullptr), false);
        add(vars, p);
        node_ptr a = transform(car(f), positive), b = transform(cdr(f), positive);
        add(defs, mk(EQDEF, d, mk(OR, b, mk(AND, a, p))));
        add(trans, iff(d, next(p)));
        add(inits, iff(p, ExprMgr_false(em)));
        return d;
      }
      case U: {
        node_ptr d = name_of(f, false);
        node_ptr x = name_of(mk(X, f, nullptr), false);
        add(vars, x);
        node_ptr a = transform(car(f), positive), b = transform(cdr(f), positive);
        add(defs, mk(EQDEF, d, mk(OR, b, mk(AND, a, x))));
        add(trans, iff(next(d), x));
        if (positive) add(justice, mk(OR, mk(NOT, d, nullptr), b));
        return d;
      }
      default: return f;
    }
  }
};

}  // namespace

node_ptr normalise_formula(VamorEnv* env, node_ptr formula) {
  Translator t(env, 0, nullptr, nullptr);
  return t.normalise(formula);
}

node_ptr ltl2smv_translate(VamorEnv* env, unsigned int n, node_ptr formula, bool single_justice, const char* prefix,
                           const char* suffix, const char* module_prefix) {
  Translator t(env, n, prefix, suffix);
  if (formula != nullptr) vamor_yylineno = node_get_lineno(formula);
  node_ptr phi = t.transform(t.normalise(formula), true);
  auto section = [&](int type, node_ptr e) { return NodeMgr_new_node(t.nm, type, e, nullptr); };
  std::vector<node_ptr> body;  // first to last
  node_ptr boolean = NodeMgr_new_node(t.nm, BOOLEAN, nullptr, nullptr);
  std::vector<node_ptr> extra_vars, extra_sections;
  if (single_justice) {
    char buf[100];
    std::snprintf(buf, sizeof buf, "%s%u%s_one_fairness", t.prefix.c_str(), n, t.suffix.c_str());
    node_ptr e = t.atom(buf);
    node_ptr all = ExprMgr_true(t.em);
    bool first = true;
    for (node_ptr g : t.justice) {
      node_ptr h = t.name_of(g, true);
      extra_sections.push_back(section(VAR, NodeMgr_cons(t.nm, NodeMgr_new_node(t.nm, COLON, h, boolean), nullptr)));
      extra_sections.push_back(section(INIT, t.mk(NOT, h, nullptr)));
      extra_sections.push_back(section(
          TRANS, t.mk(IMPLIES, t.mk(NOT, e, nullptr), t.iff(t.mk(OR, h, g), t.next(h)))));
      extra_sections.push_back(section(TRANS, t.mk(IMPLIES, e, t.iff(g, t.next(h)))));
      all = first ? h : t.mk(AND, all, h);
      first = false;
    }
    body.push_back(section(JUSTICE, e));
    body.push_back(
        section(DEFINE, NodeMgr_cons(t.nm, NodeMgr_new_node(t.nm, EQDEF, e, all), nullptr)));
    for (auto it = extra_sections.rbegin(); it != extra_sections.rend(); ++it) body.push_back(*it);
  }
  body.push_back(section(INIT, phi));
  if (!single_justice)
    for (auto it = t.justice.rbegin(); it != t.justice.rend(); ++it) body.push_back(section(JUSTICE, *it));
  for (auto it = t.inits.rbegin(); it != t.inits.rend(); ++it) body.push_back(section(INIT, *it));
  for (auto it = t.trans.rbegin(); it != t.trans.rend(); ++it) body.push_back(section(TRANS, *it));
  node_ptr var_list = nullptr;
  for (node_ptr v : t.vars) var_list = NodeMgr_cons(t.nm, NodeMgr_new_node(t.nm, COLON, v, boolean), var_list);
  node_ptr def_list = nullptr;
  for (node_ptr d : t.defs) def_list = NodeMgr_cons(t.nm, d, def_list);
  std::vector<node_ptr> head;
  if (var_list != nullptr) head.push_back(section(VAR, var_list));
  if (def_list != nullptr) head.push_back(section(DEFINE, def_list));
  body.insert(body.begin(), head.begin(), head.end());
  /* The parser's module bodies hold the last element first. */
  node_ptr list = nullptr;
  for (node_ptr s : body) list = NodeMgr_cons(t.nm, s, list);
  char name[100];
  std::snprintf(name, sizeof name, "%s%u", module_prefix != nullptr ? module_prefix : "ltl_spec_", n);
  return NodeMgr_new_node(t.nm, MODULE, NodeMgr_new_node(t.nm, MODTYPE, t.atom(name), nullptr), list);
}

node_ptr ltl2smv_with_single_justice(VamorEnv* env, unsigned int n, node_ptr formula) {
  return ltl2smv_translate(env, n, formula, true, nullptr, nullptr, nullptr);
}
node_ptr ltl2smv_with_justices(VamorEnv* env, unsigned int n, node_ptr formula) {
  return ltl2smv_translate(env, n, formula, false, nullptr, nullptr, nullptr);
}
