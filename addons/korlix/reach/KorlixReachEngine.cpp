// Incremental reachability of networks: creation (synchronisation classes
// and solver declarations), the constraints that tie the processes'
// unrollings together, the lockstep and the depth-first searches, and the
// counterexample trace.
#include "addons/korlix/reach/KorlixReachEngine.h"

#include <gmp.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <unordered_set>

#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/enc/drev_compat.h"
#include "addons/drevlin/models/drevModels.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/reach/KorlixReachRun.h"
#include "addons/korlix/utils/KorlixEvents.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixResultUtils.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/mc/mcCheck.h"
#include "core/node/Set.h"
#include "core/node/node_env.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/Prop.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

const DrevEncConfigEntry kReachConfig[] = {
    {"theory.pure_literal_filtering", "true"}, {"theory.la.split_rat_eq", "false"}, {"theory.euf.enabled", "true"},
    {"dpll.restart_strategy", "1"},            {"shallow_incrementality", "true"},  {nullptr, nullptr},
};
const DrevEncConfigEntry kReachGroundConfig[] = {
    {"theory.pure_literal_filtering", "true"}, {"theory.la.split_rat_eq", "false"}, {"theory.euf.enabled", "false"},
    {"dpll.restart_strategy", "1"},            {"shallow_incrementality", "true"},  {nullptr, nullptr},
};

/* The integer and rational type codes of the compatibility layer. */
constexpr int kIntegerCode = 2;
constexpr int kRationalCode = 3;

struct Ctx {
  KorlixReachEngine* self;
  VamorEnv* env;
  ExprMgr* em;
  SymbTable* st;
  NodeMgr_ptr nodes;
  drev_env solver;
  MasterPrinter* wff;
  StreamMgr* streams;
  Logger* logger;
  OptsHandler* opts;

  explicit Ctx(KorlixReachEngine* s)
      : self(s),
        env(s->environment()),
        em(static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER))),
        st(BaseEnc_get_symb_table(DrevEnc_as_base_enc(s->enc))),
        nodes(static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR))),
        solver(DrevEnc_get_solver_env(s->enc)),
        wff(static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER))),
        streams(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER))),
        logger(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER))),
        opts(static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER))) {}

  int verbose() const { return OptsHandler_get_int_option_value(opts, "verbose_level"); }
  bool ground() const { return self->theory == KORLIX_REACH_GROUND; }

  std::string text(node_ptr n) const {
    char* s = MasterPrinter_sprint_node(wff, n);
    std::string r = s;
    std::free(s);
    return r;
  }
  node_ptr dot(node_ptr a, node_ptr b) const { return NodeMgr_find_node(nodes, DOT, a, b); }
  node_ptr pair(KorlixNetworkProcess* p, node_ptr e) const { return dot(KorlixNetworkProcess_get_name(p), e); }
  node_ptr counter_name(KorlixNetworkProcess* p, node_ptr e) const {
    return dot(pair(p, e), node_env_find_atom(env, "counter"));
  }
  node_ptr guess_name(node_ptr r) const { return dot(r, node_env_find_atom(env, "guesstime")); }
  node_ptr stamp_name(node_ptr r) const { return dot(r, node_env_find_atom(env, "stamp")); }
  node_ptr last_stamp_name(KorlixNetworkProcess* p) const {
    return dot(KorlixNetworkProcess_get_name(p), node_env_find_atom(env, "laststamp"));
  }
  node_ptr event_var(KorlixNetworkProcess* p) const {
    return KorlixNetworkAsync_get_process_event_var(reinterpret_cast<KorlixNetworkAsync*>(self->network),
                                                    KorlixNetworkProcess_get_name(p));
  }
  node_ptr time_var(KorlixNetworkProcess* p) const {
    return kor_lix_utils_get_time_name(env, KorlixNetworkProcess_get_name(p));
  }
  /* The term of an expression at a time. */
  drev_term at(node_ptr e, int t) const { return DrevEnc_expr_to_term(self->enc, ExprMgr_attime(em, e, t, st)); }
  drev_term event_is(KorlixNetworkProcess* p, node_ptr e, int t) const {
    return at(ExprMgr_equal(em, event_var(p), e, st), t);
  }
  drev_term time_at(KorlixNetworkProcess* p, int t) const { return at(time_var(p), t); }

  drev_term number(int n) const { return drev_make_number(solver, std::to_string(n).c_str()); }
  drev_term t_true() const { return drev_make_true(solver); }
  drev_term t_and(drev_term a, drev_term b) const { return drev_make_and(solver, a, b); }
  drev_term t_or(drev_term a, drev_term b) const { return drev_make_or(solver, a, b); }
  drev_term t_not(drev_term a) const { return drev_make_not(solver, a); }
  drev_term t_eq(drev_term a, drev_term b) const { return drev_make_equal(solver, a, b); }
  drev_term t_implies(drev_term a, drev_term b) const { return drev_compat_make_implies(solver, a, b); }

  /* The unary integer function of the name (declared at creation). */
  drev_term apply(const std::string& f, drev_term arg) const {
    drev_term args[] = {arg};
    return drev_compat_make_uf(solver, self->decls.at(f), args);
  }
  drev_term apply(const std::string& f, int arg) const { return apply(f, number(arg)); }
  /* The constant "%s__AT%d" of the ground form, declared when first needed:
     an integer, or a rational for a guessed time. */
  drev_term ground_const(const std::string& f, int i, int type_code = kIntegerCode) const {
    const std::string name = f + "__AT" + std::to_string(i);
    auto it = self->decls.find(name);
    if (it == self->decls.end())
      it = self->decls
               .emplace(name, drev_compat_declare_function(solver, name.c_str(),
                                                           drev_compat_type_from_code(solver, type_code)))
               .first;
    return drev_compat_make_variable(solver, it->second);
  }
  /* counter(p, e) at step k in either form. */
  drev_term counter_at(KorlixNetworkProcess* p, node_ptr e, int k) const {
    const std::string c = text(counter_name(p, e));
    return ground() ? ground_const(c, k) : apply(c, k);
  }

  void assert_term(drev_term t) const { drev_assert_formula(solver, t); }
  void log_term(const char* fmt, drev_term t) const {
    if (verbose() <= 1) return;
    char* s = drev_term_repr(t);
    Logger_log(logger, fmt, s != nullptr ? s : "");
    drev_free(s);
  }

  bool shared(KorlixNetworkProcess* p, node_ptr e) const { return self->sync_map.count(pair(p, e)) != 0; }
  node_ptr representative(KorlixNetworkProcess* p, node_ptr e) const { return self->sync_map.at(pair(p, e)); }
  /* The events of p, in the set's order. */
  std::vector<node_ptr> events_of(KorlixNetworkProcess* p) const {
    Set_t set = KorlixNetworkAsync_get_process_events(reinterpret_cast<KorlixNetworkAsync*>(self->network), p);
    std::vector<node_ptr> v;
    for (Set_Iterator_t it = Set_get_first(set); !Set_iter_is_end(it); it = Set_iter_next(it))
      v.push_back(Set_iter_get_member(it));
    Set_release(set);
    return v;
  }
  /* The event of q that e of p synchronises with, or null. */
  node_ptr partner(KorlixNetworkProcess* p, node_ptr e, KorlixNetworkProcess* q) const {
    return KorlixNetworkAsync_get_partner_event(reinterpret_cast<KorlixNetworkAsync*>(self->network),
                                                KorlixNetworkProcess_get_name(p), e, KorlixNetworkProcess_get_name(q));
  }
  std::vector<KorlixNetworkProcess*> processes() const {
    std::vector<KorlixNetworkProcess*> v;
    KorlixNetworkIter it;
    for (KorlixNetworkIter_init(&it, self->network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it))
      v.push_back(KorlixNetworkIter_get_process(&it));
    return v;
  }
  bool is_done(KorlixNetworkProcess* q) const {
    for (KorlixNetworkProcess* d : self->done)
      if (d == q) return true;
    return false;
  }
};

/* ------------------------------------------------------------ constraints */

drev_term counters(const Ctx& c, KorlixNetworkProcess* p, int k) {
  drev_term all = c.t_true();
  for (node_ptr e : c.events_of(p)) {
    if (!c.shared(p, e)) continue;
    drev_term now = c.counter_at(p, e, k);
    if (k == 0) {
      all = c.t_and(all, c.t_eq(now, c.number(0)));
      continue;
    }
    drev_term before = c.counter_at(p, e, k - 1);
    drev_term E = c.event_is(p, e, k - 1);
    all = c.t_and(all, c.t_implies(E, c.t_eq(now, drev_make_plus(c.solver, before, c.number(1)))));
    all = c.t_and(all, c.t_implies(c.t_not(E), c.t_eq(now, before)));
  }
  return all;
}

/* The time of an occurrence of e of p at step k is the guessed time of its
   class's occurrence of that number. */
drev_term local_sync_of(const Ctx& c, KorlixNetworkProcess* p, node_ptr e, int k) {
  const std::string guess = c.text(c.guess_name(c.representative(p, e)));
  drev_term E = c.event_is(p, e, k);
  drev_term T = c.time_at(p, k);
  if (!c.ground()) return c.t_implies(E, c.t_eq(T, c.apply(guess, c.counter_at(p, e, k))));
  drev_term all = c.t_true();
  drev_term next = c.counter_at(p, e, k + 1);
  for (int i = 1; i <= k + 1; ++i)
    all = c.t_and(all, c.t_implies(c.t_and(E, c.t_eq(next, c.number(i))),
                                   c.t_eq(T, c.ground_const(guess, i, kRationalCode))));
  return all;
}

/* The order of the occurrences. Counters and guessed times alone let two
   processes take two shared events at one instant in opposite orders (p: a
   then b, q: b then a), which no run does. Every occurrence of a class gets
   a stamp, and the stamps of the shared events a process takes increase
   strictly along its steps: the stamps then order all occurrences in one
   run that every process agrees with. laststamp(p) at step k is the stamp of
   p's last shared event before k (0 before the first). */
drev_term stamps(const Ctx& c, KorlixNetworkProcess* p, int k) {
  const std::string last = c.text(c.last_stamp_name(p));
  auto last_at = [&](int i) { return c.ground() ? c.ground_const(last, i) : c.apply(last, i); };
  if (k == 0) return c.t_eq(last_at(0), c.number(0));
  drev_term all = c.t_true();
  drev_term none = c.t_true();
  for (node_ptr e : c.events_of(p)) {
    if (!c.shared(p, e)) continue;
    const std::string stamp = c.text(c.stamp_name(c.representative(p, e)));
    drev_term E = c.event_is(p, e, k - 1);
    none = c.t_and(none, c.t_not(E));
    auto takes = [&](drev_term S) {
      return c.t_and(c.t_eq(last_at(k), S), drev_compat_make_lt(c.solver, last_at(k - 1), S));
    };
    if (!c.ground()) {
      all = c.t_and(all, c.t_implies(E, takes(c.apply(stamp, c.counter_at(p, e, k - 1)))));
      continue;
    }
    drev_term next = c.counter_at(p, e, k);
    for (int i = 1; i <= k; ++i)
      all = c.t_and(all, c.t_implies(c.t_and(E, c.t_eq(next, c.number(i))), takes(c.ground_const(stamp, i))));
  }
  return c.t_and(all, c.t_implies(none, c.t_eq(last_at(k), last_at(k - 1))));
}

bool has_shared_events(const Ctx& c, KorlixNetworkProcess* p) {
  for (node_ptr e : c.events_of(p))
    if (c.shared(p, e)) return true;
  return false;
}

drev_term local_sync(const Ctx& c, KorlixNetworkProcess* p, int k) {
  drev_term all = c.t_true();
  for (node_ptr e : c.events_of(p))
    if (c.shared(p, e)) all = c.t_and(all, local_sync_of(c, p, e, k));
  return all;
}

/* Calls fn(q, n, e, f) for every finished process q (in the network's
   order, n its step count) and every event e of p that synchronises with
   the event f of q. */
template <class Fn>
void for_each_finished_partner(const Ctx& c, KorlixNetworkProcess* p, Fn&& fn) {
  for (KorlixNetworkProcess* q : c.processes()) {
    if (!c.is_done(q)) continue;
    const int n = c.self->steps.at(q);
    for (node_ptr e : c.events_of(p))
      if (node_ptr f = c.partner(p, e, q)) fn(q, n, e, f);
  }
}

bool is_leaf(node_ptr e);

/* The steps of the ATTIME nodes of e (not looking below them). */
void attimes_of(node_ptr e, std::set<int>& times) {
  if (e == nullptr || is_leaf(e)) return;
  if (node_get_type(e) == ATTIME) {
    times.insert(NODE_TO_INT(car(cdr(e))));
    return;
  }
  attimes_of(car(e), times);
  attimes_of(cdr(e), times);
}

/* e with its ATTIME nodes removed. */
node_ptr untimed(const Ctx& c, node_ptr e) {
  if (e == nullptr || is_leaf(e)) return e;
  if (node_get_type(e) == ATTIME) return car(e);
  return NodeMgr_find_node(c.nodes, node_get_type(e), untimed(c, car(e)), untimed(c, cdr(e)));
}

/* A condition whose variables are read at given steps (ATTIME nodes), in
   the form the encoder takes: what reads one step is timed as a whole (the
   encoder turns a finite-domain predicate into bits only so), Boolean
   connectives are split, and an equality of two finite-domain variables
   read at two steps is the disjunction over the values both may take. */
node_ptr encodable_timed(const Ctx& c, node_ptr e) {
  std::set<int> times;
  attimes_of(e, times);
  if (times.empty()) return e;
  if (times.size() == 1) return ExprMgr_attime(c.em, untimed(c, e), *times.begin(), c.st);
  const int kind = node_get_type(e);
  switch (kind) {
    case AND: case OR: case NOT: case IMPLIES: case IFF: case XOR: case XNOR:
      return NodeMgr_find_node(c.nodes, kind, encodable_timed(c, car(e)), encodable_timed(c, cdr(e)));
    default:
      break;
  }
  node_ptr l = car(e), r = cdr(e);
  if (kind != EQUAL || l == nullptr || r == nullptr || node_get_type(l) != ATTIME || node_get_type(r) != ATTIME ||
      !SymbTable_is_symbol_var(c.st, car(l)) || !SymbTable_is_symbol_var(c.st, car(r)))
    return e;
  SymbType_ptr lt = SymbTable_get_var_type(c.st, car(l)), rt = SymbTable_get_var_type(c.st, car(r));
  if (SymbType_is_infinite_precision(lt) || SymbType_is_infinite_precision(rt)) return e;
  if (SymbType_is_boolean(lt) && SymbType_is_boolean(rt)) return ExprMgr_iff(c.em, l, r);
  if (!SymbType_is_enum(lt) || !SymbType_is_enum(rt)) return e;
  const int tl = NODE_TO_INT(car(cdr(l))), tr = NODE_TO_INT(car(cdr(r)));
  node_ptr some = ExprMgr_false(c.em);
  for (node_ptr v = SymbType_get_enum_type_values(lt); v != nullptr; v = cdr(v))
    some = ExprMgr_or(c.em, some,
                      ExprMgr_and(c.em, ExprMgr_attime(c.em, ExprMgr_equal(c.em, car(l), car(v), c.st), tl, c.st),
                                  ExprMgr_attime(c.em, ExprMgr_equal(c.em, car(r), car(v), c.st), tr, c.st)));
  return some;
}

/* time(p)@i = time(q)@j in either order. */
bool is_time_equality(const Ctx& c, node_ptr x, KorlixNetworkProcess* p, KorlixNetworkProcess* q) {
  if (node_get_type(x) != EQUAL || car(x) == nullptr || cdr(x) == nullptr || node_get_type(car(x)) != ATTIME ||
      node_get_type(cdr(x)) != ATTIME)
    return false;
  node_ptr a = car(car(x)), b = car(cdr(x)), tp = c.time_var(p), tq = c.time_var(q);
  return (a == tp && b == tq) || (a == tq && b == tp);
}

/* The condition of the link from e of p to q when p takes e at step i and q
   its partner event at step j, without the equality of the two local
   times: the guessed times of the occurrences (every mode asserts them for
   a hit) already make the times equal. TRUE when nothing else is left. */
node_ptr link_condition_at(const Ctx& c, KorlixNetworkProcess* p, node_ptr e, int i, KorlixNetworkProcess* q, int j) {
  node_ptr cond = KorlixNetworkAsync_get_link_condition(reinterpret_cast<KorlixNetworkAsync*>(c.self->network),
                                                        KorlixNetworkProcess_get_name(p), e,
                                                        KorlixNetworkProcess_get_name(q), i, j);
  node_ptr all = ExprMgr_true(c.em);
  KorlixConjIter* it = KorlixConjIter_create(cond);
  for (; !KorlixConjIter_is_end(it); KorlixConjIter_next(it)) {
    node_ptr x = KorlixConjIter_get(it);
    if (x == nullptr || node_get_type(x) == TRUE || is_time_equality(c, x, p, q)) continue;
    all = ExprMgr_and(c.em, all, encodable_timed(c, x));
  }
  KorlixConjIter_destroy(it);
  return all;
}

/* The link conditions of p (k steps) against the finished processes: the
   conditions of a synchronisation (equalities of values the two processes
   exchange) hold between the two steps at which the two processes take one
   occurrence of it. The steps of one occurrence are those at which both
   take their events with equal counts before. */
drev_term link_conditions(const Ctx& c, KorlixNetworkProcess* p, int k) {
  drev_term all = c.t_true();
  for_each_finished_partner(c, p, [&](KorlixNetworkProcess* q, int n, node_ptr e, node_ptr f) {
    if (node_get_type(link_condition_at(c, p, e, 0, q, 0)) == TRUE) return;
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < n; ++j) {
        drev_term same = c.t_and(c.t_and(c.event_is(p, e, i), c.event_is(q, f, j)),
                                 c.t_eq(c.counter_at(p, e, i), c.counter_at(q, f, j)));
        all = c.t_and(all, c.t_implies(same, DrevEnc_expr_to_term(c.self->enc, link_condition_at(c, p, e, i, q, j))));
      }
  });
  return all;
}

drev_term final_sync(const Ctx& c, KorlixNetworkProcess* p, int k) {
  KorlixReachEngine* self = c.self;
  drev_term all = c.t_true();
  if (self->done.empty()) return all;
  KorlixNetworkProcess* first = self->done.front();
  all = c.t_and(all, c.t_eq(c.time_at(p, k), c.time_at(first, self->steps.at(first))));
  if (self->sync == KORLIX_REACH_NOSYNC) return all;
  for_each_finished_partner(c, p, [&](KorlixNetworkProcess* q, int n, node_ptr e, node_ptr f) {
    if (self->sync != KORLIX_REACH_GLOBAL) {
      all = c.t_and(all, c.t_eq(c.counter_at(p, e, k), c.counter_at(q, f, n)));
      return;
    }
    for (int i = 0; i < k; ++i) {
      drev_term some = drev_make_false(c.solver);
      for (int j = 0; j < n; ++j)
        some = c.t_or(some, c.t_and(c.event_is(q, f, j), c.t_eq(c.time_at(p, i), c.time_at(q, j))));
      all = c.t_and(all, c.t_implies(c.event_is(p, e, i), some));
    }
    for (int i = 0; i < n; ++i) {
      drev_term some = drev_make_false(c.solver);
      for (int j = 0; j < k; ++j)
        some = c.t_or(some, c.t_and(c.event_is(p, e, j), c.t_eq(c.time_at(p, j), c.time_at(q, i))));
      all = c.t_and(all, c.t_implies(c.event_is(q, f, i), some));
    }
  });
  // The counters of the local and delayed modes are in the unrollings; the
  // other modes get the link conditions with the exact synchronisation.
  if (self->sync == KORLIX_REACH_LOCAL || self->sync == KORLIX_REACH_DELAYED) all = c.t_and(all, link_conditions(c, p, k));
  return all;
}

/* The local synchronisations of p with every finished process, asserted
   only to confirm a satisfiable answer of the delayed mode. */
drev_term delayed_sync(const Ctx& c, KorlixNetworkProcess* p, int k) {
  drev_term all = c.t_true();
  const int last = c.ground() ? -1 : 0;  // the ground form stops one step earlier
  for_each_finished_partner(c, p, [&](KorlixNetworkProcess* q, int n, node_ptr e, node_ptr f) {
    for (int v = 0; v <= k + last; ++v) all = c.t_and(all, local_sync_of(c, p, e, v));
    for (int v = 0; v <= n + last; ++v) all = c.t_and(all, local_sync_of(c, q, f, v));
  });
  return all;
}

/* ---------------------------------------------------------------- target */

/* The owner of each variable: the named process whose variable it is. */
KorlixNetworkProcess* owner_of(const Ctx& c, node_ptr var) {
  for (KorlixNetworkProcess* p : c.processes())
    if (Set_is_member(KorlixNetworkProcess_get_vars(p), var)) return p;
  return nullptr;
}

/* The step at which the target reads a variable (see target_at). */
int var_time(const Ctx& c, node_ptr var, KorlixNetworkProcess* current, int k, int free_time) {
  KorlixNetworkProcess* q = owner_of(c, var);
  if (q == nullptr || q == current) return k;
  auto s = c.self->steps.find(q);
  return c.is_done(q) && s != c.self->steps.end() ? s->second : free_time;
}

bool is_var(const Ctx& c, node_ptr e) {
  const int type = node_get_type(e);
  return (type == DOT || type == ARRAY || type == BIT) && SymbTable_is_symbol_var(c.st, e);
}

bool is_leaf(node_ptr e) {
  switch (node_get_type(e)) {
    case NUMBER: case ATOM: case TRUE: case FALSE: case DOT: case ARRAY: case BIT: case NUMBER_FRAC: case NUMBER_REAL:
    case NUMBER_EXP: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case UWCONST: case SWCONST:
      return true;
    default:
      return false;
  }
}

/* The steps at which the variables of e are read. */
void collect_times(const Ctx& c, node_ptr e, KorlixNetworkProcess* current, int k, int free_time, std::set<int>& times) {
  if (e == nullptr) return;
  if (is_var(c, e)) {
    times.insert(var_time(c, e, current, k, free_time));
    return;
  }
  if (is_leaf(e)) return;
  collect_times(c, car(e), current, k, free_time, times);
  collect_times(c, cdr(e), current, k, free_time, times);
}

/* e with every variable read at its own step: an expression whose
   variables share one step is timed as a whole (the encoder booleanises
   finite-domain predicates only so); Boolean connectives are split; what
   mixes steps below them is timed variable by variable. */
node_ptr time_each_var(const Ctx& c, node_ptr e, KorlixNetworkProcess* current, int k, int free_time) {
  if (e == nullptr) return e;
  std::set<int> times;
  collect_times(c, e, current, k, free_time, times);
  if (times.empty()) return e;
  if (times.size() == 1) return ExprMgr_attime(c.em, e, *times.begin(), c.st);
  if (is_var(c, e)) return ExprMgr_attime(c.em, e, var_time(c, e, current, k, free_time), c.st);
  if (is_leaf(e)) return e;
  return NodeMgr_find_node(c.nodes, node_get_type(e), time_each_var(c, car(e), current, k, free_time),
                           time_each_var(c, cdr(e), current, k, free_time));
}

/* The target when p has taken k steps: each variable of a finished process
   at that process's step count, p's at k, and those of a process still to be
   placed at a time no unrolling reaches (they are unconstrained until the
   process is placed and the target asserted again). With every process at
   one step count, as in the lockstep search, this is the target at k. */
drev_term target_at(const Ctx& c, KorlixNetworkProcess* p, int k) {
  const int free_time = c.self->bound + 1 + static_cast<int>(c.self->done.size());
  // An equality of two processes' variables is read at two steps: in the
  // form the encoder takes (without it the encoder's booleaniser met the
  // timed variables of tank.filling = ctrl.valve and stopped the program).
  return DrevEnc_expr_to_term(c.self->enc, encodable_timed(c, time_each_var(c, c.self->target, p, k, free_time)));
}

/* ---------------------------------------------------------------- output */

void print_no_result(const Ctx& c, int k) { kor_lix_utils_print_no_result(c.env, c.self->prop, k); }

/* The integer value of a term in the solver's model, or 0 without one. */
long model_int(const Ctx& c, drev_term t) {
  drev_term value = drev_get_model_value(c.solver, t);
  if (value.impl == nullptr || !drev_term_is_number(c.solver, value)) return 0;
  mpq_t q;
  mpq_init(q);
  drev_term_to_number(c.solver, value, q);
  const long v = mpz_get_si(mpq_numref(q));
  mpq_clear(q);
  return v;
}

/* The stamp of the shared event p takes at step i: laststamp at i + 1. */
long stamp_at(const Ctx& c, KorlixNetworkProcess* p, int i) {
  const std::string last = c.text(c.last_stamp_name(p));
  return model_int(c, c.ground() ? c.ground_const(last, i + 1) : c.apply(last, i + 1));
}

/* A hit read from the solver's model: the values of every step, the
   processes' local steps and the run of the network that merges them (see
   KorlixReachRun.h). */
struct Hit {
  Trace* model = nullptr;  // the solver's model, one step per local step
  NodeList_ptr vars = nullptr;
  std::vector<KorlixNetworkProcess*> procs;  // in the network's order
  std::vector<std::vector<KorlixReachLocalStep>> local;
  std::vector<KorlixReachMove> run;
  int longest = 0;          // the steps of the deepest process
  std::string model_text;   // the solver's assignments, for the verbose print
  Hit() = default;
  Hit(const Hit&) = delete;
  Hit& operator=(const Hit&) = delete;
  ~Hit() {
    if (model != nullptr) Trace_destroy(model);
    if (vars != nullptr) NodeList_destroy(vars);
  }
};

std::string model_text(const Ctx& c);

/* The hit of the solver's current model with the processes placed at
   their step counts, or null when the local steps are no run. */
std::unique_ptr<Hit> read_hit(const Ctx& c, const std::vector<std::pair<KorlixNetworkProcess*, int>>& placed) {
  KorlixReachEngine* self = c.self;
  node_ptr stutter = node_env_find_atom(c.env, "stutter");
  auto hit = std::make_unique<Hit>();
  const std::vector<const char*>& names = BaseEnc_get_committed_layer_names(DrevEnc_as_base_enc(self->enc));
  array_t* layers = array_alloc(const char*, static_cast<int>(names.size()));
  for (const char* name : names) array_insert_last(const char*, layers, name);
  hit->vars = SymbTable_get_layers_vars(c.st, layers);
  array_free(layers);
  for (const auto& [p, k] : placed) hit->longest = std::max(hit->longest, k);
  hit->model =
      Drev_create_trace_from_drev_model(self->enc, hit->vars, TRACE_TYPE_CNTEXAMPLE, "Counterexample", hit->longest);
  std::vector<TraceIter> at;
  for (TraceIter i = Trace_first_iter(hit->model); !TraceIter_is_end(i); i = Trace_iter_get_next(i)) at.push_back(i);
  for (KorlixNetworkProcess* p : c.processes()) {
    int k = 0;
    for (const auto& [q, n] : placed)
      if (q == p) k = n;
    std::vector<KorlixReachLocalStep> steps;
    // An event variable is an input: the event taken at step i is shown
    // with the state it leads to.
    const int shift = SymbTable_is_symbol_input_var(c.st, c.event_var(p)) ? 1 : 0;
    for (int i = 0; i < k && i + shift < static_cast<int>(at.size()); ++i) {
      KorlixReachLocalStep s;
      s.event = Trace_step_get_value(hit->model, at[i + shift], c.event_var(p));
      s.stutter = s.event == stutter;
      s.shared = s.event != nullptr && c.shared(p, s.event);
      if (s.shared) s.stamp = stamp_at(c, p, i);
      steps.push_back(s);
    }
    hit->procs.push_back(p);
    hit->local.push_back(std::move(steps));
  }
  const std::vector<KorlixNetworkProcess*>& procs = hit->procs;
  if (!kor_lix_reach_interleave(
          hit->local, [&](int a, node_ptr e, int b) { return c.partner(procs[a], e, procs[b]); }, &hit->run))
    return nullptr;
  if (c.verbose() > 1) hit->model_text = model_text(c);
  return hit;
}

/* The counterexample of a hit: its run of the network. State i of the run
   holds every process at the local step it has reached; a process that
   does not move in a step stutters (its event variable is `stutter`, its
   variables keep their values); the event variables of the untimed network
   (renamed for the stuttering one) carry the event only when their process
   moves. */
void report_hit(const Ctx& c, const Hit& hit) {
  KorlixReachEngine* self = c.self;
  node_ptr stutter = node_env_find_atom(c.env, "stutter");
  const std::vector<KorlixNetworkProcess*>& procs = hit.procs;
  const std::vector<std::vector<KorlixReachLocalStep>>& local = hit.local;
  const std::vector<KorlixReachMove>& run = hit.run;
  NodeList_ptr vars = hit.vars;
  std::vector<TraceIter> at;
  for (TraceIter i = Trace_first_iter(hit.model); !TraceIter_is_end(i); i = Trace_iter_get_next(i)) at.push_back(i);

  // The owner of every variable; the event variables of each process.
  std::unordered_map<node_ptr, int> owner;
  std::unordered_map<node_ptr, int> event_of, old_event_of;
  node_ptr old_name = node_env_find_atom(c.env, "EVENT");
  for (size_t p = 0; p < procs.size(); ++p) {
    Set_t pv = KorlixNetworkProcess_get_vars(procs[p]);
    for (Set_Iterator_t it = Set_get_first(pv); !Set_iter_is_end(it); it = Set_iter_next(it))
      owner[Set_iter_get_member(it)] = static_cast<int>(p);
    event_of[c.event_var(procs[p])] = static_cast<int>(p);
    node_ptr old_var = c.dot(KorlixNetworkProcess_get_name(procs[p]), old_name);
    if (old_var != c.event_var(procs[p])) old_event_of[old_var] = static_cast<int>(p);
  }

  self->run_length = static_cast<int>(run.size());
  Trace* trace = Trace_create(c.st, "Counterexample", TRACE_TYPE_CNTEXAMPLE, vars, false);
  std::vector<int> pos(procs.size(), 0);
  std::vector<bool> moved(procs.size(), false);  // moved into the current state
  TraceIter step = Trace_first_iter(trace);
  for (size_t s = 0; s <= run.size(); ++s) {
    if (s > 0) step = Trace_append_step(trace);
    // The event each process takes out of this state, and the one it took
    // into it (an input event variable shows that one).
    std::vector<node_ptr> leaving(procs.size(), stutter), entering(procs.size(), stutter);
    if (s < run.size())
      for (const auto& [p, i] : run[s]) leaving[p] = local[p][i].event;
    if (s > 0)
      for (const auto& [p, i] : run[s - 1]) entering[p] = local[p][i].event;
    ListIter_ptr li;
    NODE_LIST_FOREACH(vars, li) {
      node_ptr v = NodeList_elem_at(vars, li);
      node_ptr value = nullptr;
      const bool input = SymbTable_is_symbol_input_var(c.st, v);
      if (auto e = event_of.find(v); e != event_of.end()) {
        if (!input || s > 0) value = (input ? entering : leaving)[e->second];
      } else if (auto o = old_event_of.find(v); o != old_event_of.end()) {
        node_ptr taken = (input ? entering : leaving)[o->second];
        if ((!input || s > 0) && taken != stutter) value = taken;
      } else {
        auto w = owner.find(v);
        const int time = w == owner.end() ? 0 : pos[w->second];
        // An input leads into its step: it belongs to a process that moved.
        if (input && (s == 0 || (w != owner.end() && !moved[w->second]))) continue;
        if (time < static_cast<int>(at.size())) value = Trace_step_get_value(hit.model, at[time], v);
      }
      if (value != nullptr) Trace_step_put_value(trace, step, v, value);
    }
    std::fill(moved.begin(), moved.end(), false);
    if (s < run.size())
      for (const auto& [p, i] : run[s]) {
        pos[p] = i + 1;
        moved[p] = true;
      }
  }
  const int index = TraceMgr_register_trace(TraceMgr_from_env(c.env), trace);
  Prop_set_trace(self->prop, index + 1);
  Prop_set_status(self->prop, Prop_False);
}

/* The solver's assignments as the verbose result print shows them. */
std::string model_text(const Ctx& c) {
  drev_model_iterator it = drev_create_model_iterator(c.solver);
  if (it.impl == nullptr) return "WARNING: impossible to extract model\n";
  std::string text = "Model:\n";
  while (drev_model_iterator_has_next(it)) {
    drev_term t, v;
    if (drev_model_iterator_next(it, &t, &v) != 0) break;
    char* ts = drev_term_repr(t);
    char* vs = drev_term_repr(v);
    text += std::string(" ") + (ts != nullptr ? ts : "") + " = " + (vs != nullptr ? vs : "") + "\n";
    drev_free(ts);
    drev_free(vs);
  }
  drev_destroy_model_iterator(it);
  return text;
}

void print_result(const Ctx& c, const Hit* hit) {
  if (c.self->result == 0) {
    StreamMgr_print_output(c.streams, "\nThe target is reachable.\n");
    // Two lengths: the steps of the deepest process at the hit the search
    // found, and the moves of the counterexample, the shortest run of the
    // network that reaches the target (one move, an event of one process
    // or one occurrence of a synchronisation, per step, as the monolithic
    // machine takes them).
    StreamMgr_print_output(c.streams,
                           c.self->run_is_shortest
                               ? "Found with at most %d steps per process; the shortest run reaching the target has "
                                 "%d moves.\n"
                               : "Found with at most %d steps per process; the counterexample is a run of %d moves.\n",
                           c.self->hit_depth, c.self->run_length);
    if (c.verbose() > 1 && hit != nullptr) StreamMgr_print_output(c.streams, "%s", hit->model_text.c_str());
  } else {
    StreamMgr_print_output(c.streams, "\nThe target was not reached with the given bound\n");
  }
}

/* The exact synchronisation of the placed processes, each against the ones
   placed before it: counters, the guessed time of every occurrence and equal
   final counts. The delayed mode asserts only the local synchronisation
   (its counters are in the unrolling); the modes without synchronisation or
   with the global matching (which lets two occurrences meet one partner
   occurrence) assert all of it. */
drev_term exact_sync(const Ctx& c, const std::vector<std::pair<KorlixNetworkProcess*, int>>& placed) {
  KorlixReachEngine* self = c.self;
  drev_term all = c.t_true();
  std::vector<KorlixNetworkProcess*> saved = self->done;
  self->done.clear();
  for (const auto& [p, k] : placed) {
    if (has_shared_events(c, p))
      for (int i = 0; i <= k; ++i) all = c.t_and(all, stamps(c, p, i));
    if (self->sync == KORLIX_REACH_DELAYED) {
      all = c.t_and(all, delayed_sync(c, p, k));
    } else {
      for (int i = 0; i <= k; ++i) all = c.t_and(all, counters(c, p, i));
      for (int i = 0; i < k; ++i) all = c.t_and(all, local_sync(c, p, i));
      for_each_finished_partner(c, p, [&](KorlixNetworkProcess* q, int n, node_ptr e, node_ptr f) {
        all = c.t_and(all, c.t_eq(c.counter_at(p, e, k), c.counter_at(q, f, n)));
      });
      all = c.t_and(all, link_conditions(c, p, k));
    }
    self->done.push_back(p);
  }
  self->done = saved;
  return all;
}

/* Satisfiable, and, except with local synchronisation, confirmed by the
   exact synchronisation: true for a hit. A confirmed hit leaves the
   confirmation's backtrack point pushed; a refused one leaves none. */
bool solve_and_confirm(const Ctx& c, const std::vector<std::pair<KorlixNetworkProcess*, int>>& placed) {
  if (DrevEnc_solve(c.self->enc) != 1) return false;
  if (c.self->sync == KORLIX_REACH_LOCAL) return true;
  DrevEnc_push_backtrack_point(c.self->enc);
  c.assert_term(exact_sync(c, placed));
  if (DrevEnc_solve(c.self->enc) == 1) return true;
  DrevEnc_pop_backtrack_point(c.self->enc);
  return false;
}

/* ------------------------------------------------------------- lockstep */

void unroll_step(const Ctx& c, KorlixNetworkProcess* p, int k) {
  KorlixReachEngine* self = c.self;
  ExprMgr* em = c.em;
  node_ptr stutter = node_env_find_atom(c.env, "stutter");
  SexpFsm* fsm = KorlixDiscreteProcess_get_sexp_fsm(static_cast<KorlixDiscreteProcess*>(p));
  if (c.verbose() > 0) Logger_log(c.logger, "\nAdding system %d-th unrolling.\n", k);
  DrevEnc_assert_expr(self->enc, drev_bmc_get_unrolling_step(self->enc, fsm, ExprMgr_true(em), k));
  if (self->stutter_forever && k > 0)
    c.assert_term(c.t_implies(c.event_is(p, stutter, k - 1), c.event_is(p, stutter, k)));
  if (k > 1)
    if (auto m = self->merging.find(p); m != self->merging.end())
      for (node_ptr e : m->second) c.assert_term(c.t_not(c.t_and(c.event_is(p, e, k - 2), c.event_is(p, e, k - 1))));
  if (self->sync == KORLIX_REACH_LOCAL || self->sync == KORLIX_REACH_DELAYED) {
    if (c.verbose() > 0) Logger_log(c.logger, "\nAdding counters constraints.\n");
    drev_term t = counters(c, p, k);
    c.log_term("\nAsserted counters constraint = \n%s\n", t);
    c.assert_term(t);
  }
  if (self->sync == KORLIX_REACH_LOCAL && has_shared_events(c, p)) c.assert_term(stamps(c, p, k));
  if (self->sync == KORLIX_REACH_LOCAL && k > 0) {
    if (c.verbose() > 0) Logger_log(c.logger, "\nAdding synchronizition.\n");
    drev_term t = local_sync(c, p, k - 1);
    c.log_term("\nAsserted sync constraint = \n%s\n", t);
    c.assert_term(t);
  }
}

/* Places every process at k steps: each with the target and its final
   synchronisation against the ones before it. */
std::vector<std::pair<KorlixNetworkProcess*, int>> place_all(const Ctx& c,
                                                             const std::vector<KorlixNetworkProcess*>& procs, int k) {
  KorlixReachEngine* self = c.self;
  self->done.clear();
  self->pending = procs;
  std::vector<std::pair<KorlixNetworkProcess*, int>> placed;
  for (KorlixNetworkProcess* p : procs) {
    self->steps[p] = k;
    if (c.verbose() > 0) Logger_log(c.logger, "\nAdding target condition.\n");
    c.assert_term(target_at(c, p, k));
    if (c.verbose() > 0) Logger_log(c.logger, "\nAdding final synchronizition.\n");
    drev_term fin = final_sync(c, p, k);
    c.log_term("\nAsserted formula = \n%s\n", fin);
    c.assert_term(fin);
    self->done.push_back(p);
    placed.emplace_back(p, k);
  }
  self->pending.clear();
  return placed;
}

/* The hit of the solver's model, or null (with the message) when it is
   no run. */
std::unique_ptr<Hit> hit_of_model(const Ctx& c, const std::vector<std::pair<KorlixNetworkProcess*, int>>& placed) {
  std::unique_ptr<Hit> hit = read_hit(c, placed);
  if (hit == nullptr)
    StreamMgr_print_error(c.streams, "The solver's model is no run of the network: no counterexample is reported.\n");
  return hit;
}

std::unique_ptr<Hit> check_lockstep(const Ctx& c) {
  KorlixReachEngine* self = c.self;
  node_ptr stutter = node_env_find_atom(c.env, "stutter");
  const std::vector<KorlixNetworkProcess*> procs = c.processes();
  for (int k = 0; k <= self->bound; ++k) {
    Cmd_check_interrupt(nullptr);
    for (KorlixNetworkProcess* p : procs) {
      if (c.verbose() > 0)
        StreamMgr_nprint_output(c.streams, c.wff, "\nConsidering the system %N.\n", KorlixNetworkProcess_get_name(p));
      unroll_step(c, p, k);
    }
    if (self->someone_moves) {
      drev_term some = drev_make_false(c.solver);
      for (KorlixNetworkProcess* p : procs) some = c.t_or(some, c.t_not(c.event_is(p, stutter, k)));
      c.assert_term(some);
    }
    DrevEnc_push_backtrack_point(self->enc);
    const std::vector<std::pair<KorlixNetworkProcess*, int>> placed = place_all(c, procs, k);
    if (solve_and_confirm(c, placed)) {
      if (c.verbose() > 0) {
        StreamMgr_print_output(c.streams, self->sync == KORLIX_REACH_DELAYED ? "\n-- path reaching the target"
                                                                             : "\n-- path reaching the target ");
        StreamMgr_print_output(c.streams, "found in %d steps\n", k);
      }
      return hit_of_model(c, placed);
    }
    DrevEnc_pop_backtrack_point(self->enc);
    print_no_result(c, k);
  }
  return nullptr;
}

/* ---------------------------------------------------------- depth first */

/* The starting depth of p from the current model: twice the number of
   occurrences, in the finished processes, of the events p synchronises
   with. */
int guess_depth(const Ctx& c, KorlixNetworkProcess* p) {
  KorlixReachEngine* self = c.self;
  int sum = 0;
  for (KorlixNetworkProcess* q : c.processes()) {
    if (!c.is_done(q)) continue;
    const int n = self->steps.at(q);
    for (node_ptr f : c.events_of(q)) {
      bool synced = false;
      for (node_ptr e : c.events_of(p)) synced = synced || c.partner(p, e, q) == f;
      if (!synced) continue;
      if (self->sync == KORLIX_REACH_LOCAL || self->sync == KORLIX_REACH_DELAYED) {
        if (n < 1) continue;
        drev_term value = drev_get_model_value(c.solver, c.counter_at(q, f, n - 1));
        if (value.impl == nullptr || !drev_term_is_number(c.solver, value)) continue;
        mpq_t q_value;
        mpq_init(q_value);
        drev_term_to_number(c.solver, value, q_value);
        const int v = static_cast<int>(mpz_get_si(mpq_numref(q_value)));
        mpq_clear(q_value);
        if (c.verbose() >= 2) {
          char* s = drev_term_repr(value);
          StreamMgr_print_output(c.streams, "\n***** %s %d\n", s != nullptr ? s : "", v);
          drev_free(s);
        }
        sum += v;
      } else {
        for (int i = 0; i < n; ++i) {
          node_ptr v = DrevEnc_get_bool_model_value_at_time(self->enc, ExprMgr_equal(c.em, c.event_var(q), f, c.st), i);
          if (v == nullptr)
            ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(c.env, ENV_ERROR_MANAGER)),
                                  "Unexpected error in model conversion");
          if (node_get_type(v) == TRUE) ++sum;
        }
      }
    }
  }
  return 2 * sum;
}

void unroll_process_step(const Ctx& c, KorlixNetworkProcess* p, int k) {
  node_ptr stutter = node_env_find_atom(c.env, "stutter");
  if (c.verbose() >= 2) Logger_log(c.logger, "\nAdding process %d-th unrolling.\n", k);
  unroll_step(c, p, k);
  // A process placed on its own never needs to wait: its moves are real.
  if (k > 0) c.assert_term(c.t_not(c.event_is(p, stutter, k - 1)));
}

/* Whether the processes still pending can complete the placed ones to a
   hit within the bound. Each pending process is unrolled to the bound with
   its moves first and then only stutter (which keeps its variables, its
   time and its counters), so its state at the bound is the one it stops
   in, whatever step that is; all of them are then placed at the bound at
   once, each synchronised with the ones before, and the target asked of
   the whole. Every completion the search could find, padded with stutter,
   satisfies this, so false means there is none: without it a process placed
   too early (a lock before any of its occurrences) sends every later
   process through every depth up to the bound, once per depth of each
   process in between. Except with the local synchronisation, whose
   unrollings carry the counters, stamps and guessed times, the answer is
   confirmed by the exact synchronisation of every process (as a hit is):
   padding with stutter keeps it, and a weaker query lets through what no
   hit completes (the global matching of occurrences by their times), so
   the search would go through every depth of the processes after. */
std::vector<int> completion_possible(const Ctx& c, int depth) {
  KorlixReachEngine* self = c.self;
  node_ptr stutter = node_env_find_atom(c.env, "stutter");
  DrevEnc_push_backtrack_point(self->enc);
  const std::vector<KorlixNetworkProcess*> pending = self->pending, done = self->done;
  const auto steps = self->steps;
  for (KorlixNetworkProcess* q : pending) {
    for (int i = 0; i <= depth; ++i) {
      unroll_step(c, q, i);
      if (i > 0) c.assert_term(c.t_implies(c.event_is(q, stutter, i - 1), c.event_is(q, stutter, i)));
    }
  }
  for (KorlixNetworkProcess* q : pending) {
    self->steps[q] = depth;
    c.assert_term(final_sync(c, q, depth));
    self->done.push_back(q);
  }
  c.assert_term(target_at(c, pending.back(), depth));
  std::vector<std::pair<KorlixNetworkProcess*, int>> all;
  for (KorlixNetworkProcess* d : done) all.emplace_back(d, steps.at(d));
  for (KorlixNetworkProcess* q : pending) all.emplace_back(q, depth);
  const bool found = solve_and_confirm(c, all);
  std::vector<int> moves;
  if (found)
    for (KorlixNetworkProcess* q : pending) {
      // The steps q takes before it stutters for good.
      node_ptr idle = ExprMgr_equal(c.em, c.event_var(q), stutter, c.st);
      int n = 0;
      for (; n < depth; ++n) {
        node_ptr v = DrevEnc_get_bool_model_value_at_time(self->enc, idle, n);
        if (v != nullptr && node_get_type(v) == TRUE) break;
      }
      moves.push_back(n);
    }
  // (the confirmation's backtrack point)
  if (found && self->sync != KORLIX_REACH_LOCAL) DrevEnc_pop_backtrack_point(self->enc);
  self->done = done;
  self->steps = steps;
  DrevEnc_pop_backtrack_point(self->enc);
  return moves;
}

int search(const Ctx& c, std::vector<std::pair<KorlixNetworkProcess*, int>>& placed, std::vector<int> hints);

/* Places p at k steps (its steps up to k - 1 asserted before) and searches
   the processes after it: 0 for a hit, -3 for none, 1 when p cannot be
   placed at k. */
int place_and_search(const Ctx& c, KorlixNetworkProcess* p, int k,
                     std::vector<std::pair<KorlixNetworkProcess*, int>>& placed, std::vector<int> hints) {
  KorlixReachEngine* self = c.self;
  DrevEnc_push_backtrack_point(self->enc);
  self->steps[p] = k;
  c.assert_term(target_at(c, p, k));
  c.assert_term(final_sync(c, p, k));
  placed.emplace_back(p, k);
  int result = 1;
  if (solve_and_confirm(c, placed)) {
    if (c.verbose() >= 2) {
      StreamMgr_print_output(c.streams, "\n-- path reaching ");
      StreamMgr_print_output(c.streams, "found in %d steps\n", k);
    }
    self->pending.erase(self->pending.begin());
    self->done.push_back(p);
    if (search(c, placed, std::move(hints)) == 0) return 0;
    self->done.pop_back();
    self->pending.insert(self->pending.begin(), p);
    // The confirmation's backtrack point.
    if (self->sync != KORLIX_REACH_LOCAL) DrevEnc_pop_backtrack_point(self->enc);
    result = -3;
  }
  placed.pop_back();
  DrevEnc_pop_backtrack_point(self->enc);
  return result;
}

int search(const Ctx& c, std::vector<std::pair<KorlixNetworkProcess*, int>>& placed, std::vector<int> hints) {
  KorlixReachEngine* self = c.self;
  if (self->pending.empty()) return 0;
  // The guess reads the model that placed the last finished process: the
  // completion query below solves again and pops, and leaves no model.
  const int g = self->guess_depth ? guess_depth(c, self->pending.front()) : 0;
  if (hints.empty()) {
    if (self->done.empty()) {
      // Before anything is placed: completions padded to growing depths,
      // the first one found being one within the bound (a single query at
      // the bound costs far more than the growing ones before it).
      for (int d = 0; d <= self->bound && hints.empty(); ++d) {
        Cmd_check_interrupt(nullptr);
        hints = completion_possible(c, d);
        self->no_hit_below = d;
      }
    } else {
      hints = completion_possible(c, self->bound);
    }
  }
  if (hints.empty()) {
    // Nothing placed yet: no hit within the bound at all.
    if (self->done.empty()) print_no_result(c, self->bound);
    return -3;
  }
  const int hint = hints.front();
  // The completion's model (confirmed by the exact synchronisation where
  // the unrollings lack it) places p at `hint` steps as a hit does, and
  // completes it with the other processes at their own hints: the next
  // process needs no completion of its own.
  std::vector<int> next_hints(hints.begin() + 1, hints.end());
  KorlixNetworkProcess* p = self->pending.front();
  if (c.verbose() >= 2)
    StreamMgr_nprint_output(c.streams, c.wff, "\nConsidering the process %N.\n", KorlixNetworkProcess_get_name(p));
  // The completion found places p at `hint` steps: that depth first (in
  // the local mode it completes to a hit at once), then every depth in
  // order. Its unrolling is undone before, since the steps beyond a depth
  // are asserted to be moves.
  const bool hint_first = hint >= g;
  if (hint_first) {
    DrevEnc_push_backtrack_point(self->enc);
    for (int k = 0; k < hint; ++k) unroll_process_step(c, p, k);
    unroll_process_step(c, p, hint);
    const int r = place_and_search(c, p, hint, placed, next_hints);
    if (r == 0) return 0;
    DrevEnc_pop_backtrack_point(self->enc);
  }
  // The depths from the guess up first, then those below it: a guess
  // orders the search and loses no hit within the bound (a process may
  // well take fewer steps than twice its partners' occurrences).
  auto depths = [&](int from, int to) {
    DrevEnc_push_backtrack_point(self->enc);
    if (c.verbose() >= 2 && from != 0) StreamMgr_print_output(c.streams, "\nUnrolling without check until %d.", from);
    for (int k = 0; k < from; ++k) unroll_process_step(c, p, k);
    for (int k = from; k <= to; ++k) {
      Cmd_check_interrupt(nullptr);
      unroll_process_step(c, p, k);
      if (hint_first && k == hint) continue;
      const int r = place_and_search(c, p, k, placed, {});
      if (r == 0) return true;
      if (r == 1) print_no_result(c, k);
    }
    DrevEnc_pop_backtrack_point(self->enc);
    return false;
  };
  const int from = std::min(g, self->bound + 1);
  if (depths(from, self->bound)) return 0;
  if (from > 0 && depths(0, from - 1)) return 0;
  return -3;
}

std::unique_ptr<Hit> check_depth_first(const Ctx& c) {
  KorlixReachEngine* self = c.self;
  self->done.clear();
  self->pending = c.processes();
  std::vector<std::pair<KorlixNetworkProcess*, int>> placed;
  if (search(c, placed, {}) != 0) return nullptr;
  return hit_of_model(c, placed);
}

/* ---------------------------------------------------------- shortest run */

/* Step i of every process as one move of the network: when a process
   takes an event it shares with nobody, every other process stutters;
   when it takes a shared event, each partner takes its event of the
   synchronisation at the same step, at the same local time and under the
   synchronisation's link condition, and every other process stutters. The
   processes' steps are then the run's steps themselves. */
drev_term one_move(const Ctx& c, const std::vector<KorlixNetworkProcess*>& procs, int i) {
  node_ptr stutter = node_env_find_atom(c.env, "stutter");
  drev_term all = c.t_true();
  for (KorlixNetworkProcess* p : procs)
    for (node_ptr e : c.events_of(p)) {
      if (e == stutter) continue;
      drev_term others = c.t_true();
      for (KorlixNetworkProcess* q : procs) {
        if (q == p) continue;
        node_ptr f = c.partner(p, e, q);
        if (f == nullptr) {
          others = c.t_and(others, c.event_is(q, stutter, i));
          continue;
        }
        others = c.t_and(others, c.t_and(c.event_is(q, f, i), c.t_eq(c.time_at(p, i), c.time_at(q, i))));
        others = c.t_and(others, DrevEnc_expr_to_term(c.self->enc, link_condition_at(c, p, e, i, q, i)));
      }
      all = c.t_and(all, c.t_implies(c.event_is(p, e, i), others));
    }
  return all;
}

/* A fresh solver for the engine: the encoder, its solver reset, and the
   counter, guess and stamp functions declared. */
void open_solver(KorlixReachEngine* self, BddEnc* bdd_enc) {
  if (self->enc != nullptr) DrevEnc_destroy(self->enc);
  self->decls.clear();
  self->enc = DrevEnc_copy_with_config(bdd_enc, false,
                                       self->theory == KORLIX_REACH_GROUND ? kReachGroundConfig : kReachConfig);
  drev_env solver = DrevEnc_get_solver_env(self->enc);
  drev_reset_env(solver);
  drev_compat_add_theory(solver, self->theory);
  drev_compat_set_mode(solver, self->sync);
}

void declare_functions(const Ctx& c);

/* The shortest run that reaches the target. The search's hit places every
   process at some number of steps, and the run merging them may take more
   moves than needed (a process moving where it could wait, or moving
   further than the target needs). A run of m moves takes at most m steps
   of each process, so the shortest length is the first m at which every
   process, placed at m steps and taking one move of the network per step
   (one_move), reaches the target with some process moving at every step.
   The search goes upwards from a length known to be too short below it:
   the depth below which the search itself found no hit with every process
   padded by stutter (a run with fewer moves would be one), unless -o
   restricted that search. It runs in a fresh solver without the
   restrictions of -f and -o. Null when no run is shorter than the hit's.
   An interrupt stops this search only: the hit found stands, and the run
   given is the shortest one found so far, no longer known to be shortest. */
std::unique_ptr<Hit> shorter_run(KorlixReachEngine* self, const Hit& hit, int lower) {
  const int top = static_cast<int>(hit.run.size());
  if (top <= lower) return nullptr;
  open_solver(self, DrevEnc_get_bdd_encoding(self->enc));
  Ctx c(self);
  declare_functions(c);
  // The variables of processes not yet placed are read at steps past the
  // bound (target_at): past every step this search unrolls.
  // The steps in one order make the occurrence counters, their guessed
  // times and stamps redundant: the queries go without them (as without
  // synchronisation), and a satisfiable one is confirmed with them all.
  struct Restore {
    KorlixReachEngine* self;
    bool stutter_forever;
    int bound;
    int sync;
    ~Restore() {
      self->stutter_forever = stutter_forever;
      self->bound = bound;
      self->sync = sync;
    }
  } restore{self, self->stutter_forever, self->bound, self->sync};
  self->stutter_forever = false;
  self->bound = std::max(self->bound, top);
  self->sync = KORLIX_REACH_NOSYNC;
  const std::vector<KorlixNetworkProcess*> procs = c.processes();
  if (c.verbose() > 0) Logger_log(c.logger, "\nSearching the shortest run below %d moves.\n", top);
  node_ptr stutter = node_env_find_atom(c.env, "stutter");
  for (int m = 0; m < top; ++m) {
    if (Cmd_take_interrupt()) {
      StreamMgr_print_output(c.streams, "Interrupt: the search for a shorter run stops; the run found is kept.\n");
      self->run_is_shortest = false;
      return nullptr;
    }
    for (KorlixNetworkProcess* p : procs) unroll_step(c, p, m);
    c.assert_term(one_move(c, procs, m));
    if (m < lower) continue;
    DrevEnc_push_backtrack_point(self->enc);
    const std::vector<std::pair<KorlixNetworkProcess*, int>> placed = place_all(c, procs, m);
    // Some process moves at every step before the hit: a run of exactly m
    // moves (the first m that allows one is the shortest length).
    for (int i = 0; i < m; ++i) {
      drev_term some = drev_make_false(c.solver);
      for (KorlixNetworkProcess* p : procs) some = c.t_or(some, c.t_not(c.event_is(p, stutter, i)));
      c.assert_term(some);
    }
    if (solve_and_confirm(c, placed)) {
      std::unique_ptr<Hit> shorter = read_hit(c, placed);
      if (shorter != nullptr && static_cast<int>(shorter->run.size()) < top) return shorter;
      if (self->sync != KORLIX_REACH_LOCAL) DrevEnc_pop_backtrack_point(self->enc);
    }
    DrevEnc_pop_backtrack_point(self->enc);
  }
  return nullptr;
}

}  // namespace

/* ------------------------------------------------------------- interface */

KorlixReachEngine::KorlixReachEngine(VamorEnv* env) : EnvObject(env) {}
KorlixReachEngine::~KorlixReachEngine() {
  if (enc != nullptr) DrevEnc_destroy(enc);
}

namespace {

bool is_true_or_none(node_ptr e) { return e == nullptr || node_get_type(e) == TRUE; }

/* The engine unrolls the named processes and ties them by their strong
   synchronisations only. A weak synchronisation (a process may take its
   event alone when its partner cannot) and constraints of the main module
   would be left out, and a path found without them need not be a run: the
   engine refuses such networks instead. */
void refuse_what_it_cannot_encode(VamorEnv* env, KorlixNetwork* network) {
  auto* async = reinterpret_cast<KorlixNetworkAsync*>(network);
  auto* errors = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  auto* wff = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
  auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  // Not about a place in the model: no file and line before the message.
  auto refuse = [&](const std::string& text) {
    StreamMgr_print_error(streams, "%s", text.c_str());
    ErrorMgr_exit(errors, 1);
  };
  KorlixEvents* events = KorlixNetworkAsync_get_events(async);
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
    KorlixNetworkProcess* p = KorlixNetworkIter_get_process(&it);
    Set_t set = KorlixNetworkAsync_get_process_events(async, p);
    for (Set_Iterator_t e = Set_get_first(set); !Set_iter_is_end(e); e = Set_iter_next(e)) {
      KorlixNetworkIter jt;
      for (KorlixNetworkIter_init(&jt, network, 1); !KorlixNetworkIter_is_end(&jt); KorlixNetworkIter_next(&jt)) {
        KorlixNetworkProcess* q = KorlixNetworkIter_get_process(&jt);
        if (q == p || KorlixEvents_is_weak(events, KorlixNetworkProcess_get_name(p), Set_iter_get_member(e),
                                           KorlixNetworkProcess_get_name(q)) == 0)
          continue;
        char* pn = MasterPrinter_sprint_node(wff, KorlixNetworkProcess_get_name(p));
        char* en = MasterPrinter_sprint_node(wff, Set_iter_get_member(e));
        std::string text = std::string("Incremental reachability does not handle weak synchronisations (event ") + en +
                           " of " + pn + ")\n";
        std::free(pn);
        std::free(en);
        Set_release(set);
        refuse(text);
      }
    }
    Set_release(set);
  }
  for (KorlixNetworkIter_init(&it, network, 2); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
    SexpFsm* fsm = KorlixDiscreteProcess_get_sexp_fsm(static_cast<KorlixDiscreteProcess*>(KorlixNetworkIter_get_process(&it)));
    if (fsm == nullptr) continue;
    if (!is_true_or_none(SexpFsm_get_init(fsm)) || !is_true_or_none(SexpFsm_get_invar(fsm)) ||
        !is_true_or_none(SexpFsm_get_trans(fsm)))
      refuse("Incremental reachability does not handle constraints of the main module\n");
  }
}

/* The counter, guess and stamp functions (the ground form declares its
   constants when it first needs them). */
void declare_functions(const Ctx& c) {
  if (c.ground()) return;
  drev_type integer = drev_compat_type_from_code(c.solver, kIntegerCode);
  drev_type args[] = {integer};
  auto declare = [&](node_ptr name, drev_type result) {
    const std::string text = c.text(name);
    if (c.self->decls.count(text) == 0)
      c.self->decls.emplace(text, drev_compat_declare_typed_function(c.solver, text.c_str(), result, 1, args));
  };
  for (KorlixNetworkProcess* p : c.processes())
    for (node_ptr e : c.events_of(p))
      if (c.shared(p, e)) declare(c.counter_name(p, e), integer);
  // Counters and stamps count and order occurrences; a guessed time is an
  // instant of the processes' real local time (an integer guess would let
  // shared events happen at whole instants only, and a mixed problem whose
  // branch and bound may climb without end).
  const drev_type rational = drev_compat_type_from_code(c.solver, kRationalCode);
  for (node_ptr r : c.self->events) {
    declare(c.guess_name(r), rational);
    declare(c.stamp_name(r), integer);
  }
  for (KorlixNetworkProcess* p : c.processes()) declare(c.last_stamp_name(p), integer);
}

/* Whether two consecutive steps of the unshared event e of p may be taken
   and always make one step of e from the first state to the last: in a
   solver of its own, no states s0 (within the invariants), s1 and s2 with
   two e steps between them such that e does not lead from s0 to s2 in one
   step with the first step's inputs. Then a path that takes e twice in a row has the same states,
   times and occurrences of shared events, but for the one between, as the
   path one step shorter that takes it once, and a search bounded by the
   steps of each process loses nothing when it never takes e twice in a row:
   the two local paths of the local-time semantics reach the same states at
   the same times. An unknown answer (a non-linear step) counts as no. */
bool two_steps_make_one(KorlixReachEngine* self, BddEnc* bdd_enc, KorlixNetworkProcess* p, node_ptr e) {
  SexpFsm* fsm = KorlixDiscreteProcess_get_sexp_fsm(static_cast<KorlixDiscreteProcess*>(p));
  if (fsm == nullptr) return false;
  DrevEnc* enc = DrevEnc_copy_with_config(bdd_enc, false, kReachConfig);
  drev_env solver = DrevEnc_get_solver_env(enc);
  drev_reset_env(solver);
  auto* em = static_cast<ExprMgr*>(VamorEnv_get_value(self->environment(), ENV_EXPR_MANAGER));
  SymbTable* st = BaseEnc_get_symb_table(DrevEnc_as_base_enc(enc));
  node_ptr takes_e = ExprMgr_equal(
      em, KorlixNetworkAsync_get_process_event_var(reinterpret_cast<KorlixNetworkAsync*>(self->network),
                                                   KorlixNetworkProcess_get_name(p)),
      e, st);
  NodeList_ptr vars = SexpFsm_get_vars_list(fsm);
  NodeList_ptr inputs = NodeList_create();
  NodeList_ptr others = NodeList_create();
  for (ListIter_ptr it = NodeList_first_iter(vars); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr v = NodeList_elem_at(vars, it);
    NodeList_append(SymbTable_is_symbol_input_var(st, v) ? inputs : others, v);
  }
  // Frames 0 -> 1 -> 2 are the two steps; 3 -> 4 the single one.
  node_ptr two = drev_bmc_get_invar_at_time(enc, fsm, 0);
  two = ExprMgr_and(em, two, drev_bmc_get_step_constraint(enc, fsm, 1));
  two = ExprMgr_and(em, two, drev_bmc_get_step_constraint(enc, fsm, 2));
  two = ExprMgr_and(em, two, ExprMgr_attime(em, takes_e, 0, st));
  two = ExprMgr_and(em, two, ExprMgr_attime(em, takes_e, 1, st));
  const Ctx c(self);
  auto equal = [&](NodeList_ptr list, int a, int b) {
    node_ptr all = ExprMgr_true(em);
    for (ListIter_ptr it = NodeList_first_iter(list); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
      node_ptr v = NodeList_elem_at(list, it);
      all = ExprMgr_and(em, all, encodable_timed(c, ExprMgr_equal(em, ExprMgr_attime(em, v, a, st),
                                                                   ExprMgr_attime(em, v, b, st), st)));
    }
    return all;
  };
  // The domains of the finite variables hold at the frames of the single
  // step as well (those of other processes included, which it never reads).
  node_ptr masks = drev_bmc_get_var_masks(enc, KIND_MASK_VARS, false);
  node_ptr same = ExprMgr_and(em, ExprMgr_attime(em, masks, 3, st), ExprMgr_attime(em, masks, 4, st));
  same = ExprMgr_and(em, same, ExprMgr_and(em, equal(others, 3, 0), equal(others, 4, 2)));
  same = ExprMgr_and(em, same, ExprMgr_and(em, equal(inputs, 3, 0), equal(inputs, 4, 2)));
  // An event never taken twice in a row needs nothing.
  DrevEnc_assert_expr(enc, ExprMgr_and(em, two, same));
  bool one = drev_solve(solver) == DREV_SAT;
  if (one) {
    DrevEnc_assert_expr(enc, ExprMgr_not(em, drev_bmc_get_step_constraint(enc, fsm, 4)));
    one = drev_solve(solver) == DREV_UNSAT;
  }
  NodeList_destroy(inputs);
  NodeList_destroy(others);
  DrevEnc_destroy(enc);
  return one;
}

}  // namespace

KorlixReachEngine* KorlixReachEngine_create(BddEnc* bdd_enc, KorlixNetwork* network, Prop* prop, int bound, int sync,
                                            int theory, bool guess_depth, bool lockstep, bool stutter_forever,
                                            bool someone_moves) {
  VamorEnv* env = bdd_enc->environment();
  refuse_what_it_cannot_encode(env, network);
  auto* self = new KorlixReachEngine(env);
  self->network = network;
  self->prop = prop;
  self->bound = bound;
  self->sync = sync;
  self->theory = theory;
  self->guess_depth = guess_depth;
  self->lockstep = lockstep;
  self->stutter_forever = stutter_forever;
  self->someone_moves = someone_moves;
  open_solver(self, bdd_enc);
  Ctx c(self);

  // Synchronisation classes: a representative per class, every member
  // mapped to it.
  std::unordered_set<node_ptr> seen;
  const std::vector<KorlixNetworkProcess*> procs = c.processes();
  for (KorlixNetworkProcess* p : procs) {
    for (node_ptr e : c.events_of(p)) {
      node_ptr pe = c.pair(p, e);
      if (self->sync_map.count(pe) != 0 || !seen.insert(pe).second) continue;
      self->events.push_back(pe);
      bool any = false;
      for (KorlixNetworkProcess* q : procs) {
        if (q == p) continue;
        node_ptr f = c.partner(p, e, q);
        if (f == nullptr) continue;
        self->sync_map[c.pair(q, f)] = pe;
        seen.insert(c.pair(q, f));
        any = true;
      }
      if (any) self->sync_map[pe] = pe;
    }
  }
  declare_functions(c);

  node_ptr stutter = node_env_find_atom(env, "stutter");
  for (KorlixNetworkProcess* p : procs)
    for (node_ptr e : c.events_of(p)) {
      if (e == stutter || c.shared(p, e) || !two_steps_make_one(self, bdd_enc, p, e)) continue;
      self->merging[p].push_back(e);
      if (c.verbose() > 0)
        Logger_nlog(c.logger, c.wff, "\nTwo consecutive steps of %N of %N make one: it is never taken twice in a row.\n",
                    e, KorlixNetworkProcess_get_name(p));
    }

  node_ptr phi = Prop_get_expr_core(prop);
  node_ptr context = nullptr;
  if (phi != nullptr && node_get_type(phi) == CONTEXT) {
    context = car(phi);
    phi = cdr(phi);
  }
  self->target = ExprMgr_not(c.em, Compile_FlattenExprExpandDefines(c.st, phi, context));
  return self;
}

int KorlixReachEngine_check(KorlixReachEngine* self) {
  std::unique_ptr<Hit> hit;
  {
    Ctx c(self);
    hit = self->lockstep ? check_lockstep(c) : check_depth_first(c);
  }
  if (hit != nullptr) {
    self->hit_depth = hit->longest;
    self->run_is_shortest = true;
    const int lower = self->lockstep ? (self->someone_moves ? 0 : hit->longest) : self->no_hit_below;
    if (std::unique_ptr<Hit> shorter = shorter_run(self, *hit, lower)) hit = std::move(shorter);
    report_hit(Ctx(self), *hit);
  }
  self->result = hit != nullptr ? 0 : -3;
  print_result(Ctx(self), hit.get());
  return 0;
}

void KorlixReachEngine_destroy(KorlixReachEngine* self) { Object_destroy(self); }
