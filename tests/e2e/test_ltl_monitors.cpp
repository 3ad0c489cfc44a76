// LTL properties over input variables and next() through vamor. Every LTL
// engine checks such a property over monitor variables that remember the
// input or next-value conditions; this file judges the engines against each
// other and against the paths they print:
// - on random small models (a four-valued and a Boolean state variable, one
//   Boolean input, random initial and next values, sometimes a justice
//   constraint) and random formulas (future and past operators over state,
//   input and next-value atoms), the BDD verdict is the reference: BMC per
//   bound, incremental BMC and SBMC find their first counterexample at the
//   same bound, a BDD-true property has no SAT counterexample, SBMC with the
//   completeness check never contradicts the BDD verdict;
// - every counterexample is a path of the model (checked here, and replayed
//   under both executors) and violates the property on the explicit path it
//   shows (a lasso, or a finite prefix every extension of which violates
//   it), evaluated here from the printed values;
// - every third model is checked with the cone of influence;
// - an explicit search of the paths of up to six states judges the verdicts
//   independently: none violates a BDD-true property;
// - no monitor variable reaches a verdict line or a trace.
// The models have no INVAR and every case is total, so that every state has
// a successor and a finite prefix extends to a path. 30 models by default,
// 200 with KORLIX_SLOW=1.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

/* ---- three-valued evaluation on printed paths ---- */

enum V { VF = 0, VT = 1, VU = 2 }; /* false, true, unknown (past the end of a prefix) */
V vnot(V a) { return a == VU ? VU : a == VT ? VF : VT; }
V vand(V a, V b) { return a == VF || b == VF ? VF : a == VT && b == VT ? VT : VU; }
V vor(V a, V b) { return vnot(vand(vnot(a), vnot(b))); }
V vbool(bool b) { return b ? VT : VF; }

struct St {
  int x = 0;
  bool b = false;
  bool operator==(const St& o) const { return x == o.x && b == o.b; }
};

/* What an atom sees at a position: the state, the input taken from it and
   the next state (the last two unknown at the end of a finite prefix). */
struct View {
  St s;
  V i = VU;
  const St* next = nullptr;
};

struct Atom {
  const char* text;
  std::function<V(const View&)> eval;
};

V on_next(const View& v, const std::function<bool(const St&, const St&)>& f) {
  return v.next == nullptr ? VU : vbool(f(v.s, *v.next));
}

const std::vector<Atom>& atoms() {
  static const std::vector<Atom> a = {
      {"x = 0", [](const View& v) { return vbool(v.s.x == 0); }},
      {"x < 2", [](const View& v) { return vbool(v.s.x < 2); }},
      {"b", [](const View& v) { return vbool(v.s.b); }},
      {"i", [](const View& v) { return v.i; }},
      {"!i", [](const View& v) { return vnot(v.i); }},
      {"next(x) = x", [](const View& v) { return on_next(v, [](const St& s, const St& n) { return n.x == s.x; }); }},
      {"next(b)", [](const View& v) { return on_next(v, [](const St&, const St& n) { return n.b; }); }},
      {"next(x) > x", [](const View& v) { return on_next(v, [](const St& s, const St& n) { return n.x > s.x; }); }},
      {"(i -> next(b) = b)", [](const View& v) {
         return vor(vnot(v.i), on_next(v, [](const St& s, const St& n) { return n.b == s.b; }));
       }},
  };
  return a;
}

struct Ltl {
  enum Op { ATOM, NOT, AND, OR, X, F, G, U, V_, Y, O, H, S } op = ATOM;
  int atom = 0;
  int a = -1, b = -1;
};

int random_ltl(std::mt19937& rng, std::vector<Ltl>& pool, std::string& text, int depth) {
  if (depth == 0 || rng() % 4 == 0) {
    Ltl l;
    l.atom = static_cast<int>(rng() % atoms().size());
    text = "(" + std::string(atoms()[l.atom].text) + ")";
    pool.push_back(l);
    return static_cast<int>(pool.size()) - 1;
  }
  std::string ta, tb;
  Ltl l;
  l.a = random_ltl(rng, pool, ta, depth - 1);
  auto binary = [&](Ltl::Op op, const char* infix) {
    l.op = op;
    l.b = random_ltl(rng, pool, tb, depth - 1);
    text = "(" + ta + infix + tb + ")";
  };
  switch (rng() % 14) {
    case 0: l.op = Ltl::NOT; text = "!" + ta; break;
    case 1: binary(Ltl::AND, " & "); break;
    case 2: binary(Ltl::OR, " | "); break;
    case 3: l.op = Ltl::X; text = "X " + ta; break;
    case 4: case 5: l.op = Ltl::F; text = "F " + ta; break;
    case 6: case 7: l.op = Ltl::G; text = "G " + ta; break;
    case 8: binary(Ltl::U, " U "); break;
    case 9: binary(Ltl::V_, " V "); break;
    case 10: l.op = Ltl::Y; text = "Y " + ta; break;
    case 11: l.op = Ltl::O; text = "O " + ta; break;
    case 12: l.op = Ltl::H; text = "H " + ta; break;
    default: binary(Ltl::S, " S "); break;
  }
  pool.push_back(l);
  return static_cast<int>(pool.size()) - 1;
}

int past_depth(const std::vector<Ltl>& pool, int n) {
  if (n < 0) return 0;
  const Ltl& l = pool[n];
  const int below = std::max(past_depth(pool, l.a), past_depth(pool, l.b));
  return below + (l.op == Ltl::Y || l.op == Ltl::O || l.op == Ltl::H || l.op == Ltl::S ? 1 : 0);
}

/* The values of formula n at the positions 0..P-1 of a word whose position
   P-1 is followed by `wrap` (-1: by nothing known). */
std::vector<V> eval(const std::vector<Ltl>& pool, int n, const std::vector<View>& w, int wrap) {
  const int P = static_cast<int>(w.size());
  const Ltl& f = pool[n];
  std::vector<V> r(P, VF);
  if (f.op == Ltl::ATOM) {
    for (int p = 0; p < P; ++p) r[p] = atoms()[f.atom].eval(w[p]);
    return r;
  }
  const std::vector<V> a = eval(pool, f.a, w, wrap);
  const std::vector<V> b = f.b >= 0 ? eval(pool, f.b, w, wrap) : std::vector<V>();
  auto succ = [&](int p) { return p + 1 < P ? p + 1 : wrap; };
  switch (f.op) {
    case Ltl::NOT: for (int p = 0; p < P; ++p) r[p] = vnot(a[p]); return r;
    case Ltl::AND: for (int p = 0; p < P; ++p) r[p] = vand(a[p], b[p]); return r;
    case Ltl::OR: for (int p = 0; p < P; ++p) r[p] = vor(a[p], b[p]); return r;
    case Ltl::X: for (int p = 0; p < P; ++p) r[p] = succ(p) >= 0 ? a[succ(p)] : VU; return r;
    case Ltl::Y: for (int p = 0; p < P; ++p) r[p] = p > 0 ? a[p - 1] : VF; return r;
    case Ltl::O: case Ltl::H: case Ltl::S: {
      /* O a = TRUE S a, H a = !O !a */
      const bool h = f.op == Ltl::H;
      for (int p = 0; p < P; ++p) {
        const V lhs = f.op == Ltl::S ? a[p] : VT, rhs = f.op == Ltl::S ? b[p] : h ? vnot(a[p]) : a[p];
        r[p] = vor(rhs, p > 0 ? vand(lhs, r[p - 1]) : VF);
      }
      if (h)
        for (int p = 0; p < P; ++p) r[p] = vnot(r[p]);
      return r;
    }
    default: {
      /* F a = TRUE U a, G a = FALSE V a: least fixpoint for U, greatest for
         V, iterated over the lasso; past the end of a prefix unknown */
      const bool until = f.op == Ltl::U || f.op == Ltl::F;
      std::vector<V> lhs(P, until ? VT : VF), rhs = a;
      if (f.op == Ltl::U || f.op == Ltl::V_) lhs = a, rhs = b;
      std::vector<V> cur(P, until ? VF : VT);
      for (bool changed = true; changed;) {
        changed = false;
        for (int p = P - 1; p >= 0; --p) {
          const V nxt = succ(p) >= 0 ? cur[succ(p)] : VU;
          const V v = until ? vor(rhs[p], vand(lhs[p], nxt)) : vand(rhs[p], vor(lhs[p], nxt));
          if (v != cur[p]) {
            cur[p] = v;
            changed = true;
          }
        }
      }
      return cur;
    }
  }
}

/* A trace as printed with all values: states, inputs (input t is taken
   from state t) and the states marked as loop starts. */
struct Path {
  std::vector<St> s;
  std::vector<V> in;
  std::set<int> loops;
};

std::map<int, Path> parse_traces(const std::string& out) {
  std::map<int, Path> traces;
  std::istringstream lines(out);
  std::string line;
  Path* cur = nullptr;
  bool in_state = false, loop_next = false;
  while (std::getline(lines, line)) {
    int n = 0, step = 0;
    if (std::sscanf(line.c_str(), "  -> State: %d.%d <-", &n, &step) == 2) {
      cur = &traces[n];
      /* no input block between two states: no input is shown (a cone of
         influence without inputs) */
      if (cur->in.size() < cur->s.size()) cur->in.push_back(VU);
      if (loop_next) cur->loops.insert(static_cast<int>(cur->s.size()));
      loop_next = false;
      cur->s.emplace_back();
      in_state = true;
    } else if (std::sscanf(line.c_str(), "  -> Input: %d.%d <-", &n, &step) == 2) {
      cur = &traces[n];
      if (cur->in.size() < cur->s.size()) cur->in.push_back(VU);
      in_state = false;
    } else if (line.find("-- Loop starts here") != std::string::npos) {
      loop_next = true;
    } else if (cur != nullptr) {
      char name[16];
      char value[16];
      if (std::sscanf(line.c_str(), "    %15s = %15s", name, value) != 2) continue;
      const std::string v = value;
      if (in_state && std::string(name) == "x") cur->s.back().x = std::stoi(v);
      if (in_state && std::string(name) == "b") cur->s.back().b = v == "TRUE";
      if (!in_state && std::string(name) == "i") cur->in.back() = vbool(v == "TRUE");
    }
  }
  return traces;
}

/* Whether the path shows a violation of formula `root`: on the lasso of some
   marked loop start, or on the finite prefix with what lies past its end
   unknown. */
bool violates(const std::vector<Ltl>& pool, int root, const Path& p, const std::function<bool(const St&, bool)>& justice) {
  const int k = static_cast<int>(p.s.size()) - 1;
  if (k < 0 || static_cast<int>(p.in.size()) != k) return false;
  /* the input and the next state are unknown at the end of the prefix */
  auto view = [&](int t) {
    View v;
    v.s = p.s[t];
    if (t < k) {
      v.i = p.in[t];
      v.next = &p.s[t + 1];
    }
    return v;
  };
  /* a prefix stands for all its extensions only without fairness, which
     asks for a loop */
  std::vector<View> prefix;
  for (int t = 0; t <= k; ++t) prefix.push_back(view(t));
  if (!justice && eval(pool, root, prefix, -1)[0] == VF) return true;
  for (int l : p.loops) {
    if (l >= k || !(p.s[l] == p.s[k])) continue;
    bool fair = !justice;
    for (int t = l; t < k && !fair; ++t) fair = justice(p.s[t], false);
    if (!fair) continue;
    /* positions 0..k-1 with k-1 followed by l, the loop unrolled as often
       as the past operators need */
    const int copies = past_depth(pool, root) + 2;
    std::vector<View> w;
    for (int t = 0; t < l; ++t) w.push_back(view(t));
    for (int c = 0; c < copies; ++c)
      for (int t = l; t < k; ++t) w.push_back(view(t));
    const int wrap = l + (copies - 1) * (k - l);
    if (eval(pool, root, w, wrap)[0] == VF) return true;
  }
  return false;
}

/* ---- random models and the session output ---- */

/* A random model as text and as its explicit semantics. */
using Pred = std::function<bool(const St&, bool)>; /* over the state and the input */
struct Expr {
  std::string text;
  Pred eval;
};

Expr bool_expr(std::mt19937& rng, bool input, int depth) {
  if (depth == 0 || rng() % 3 == 0) {
    static const Expr leaves[] = {{"b", [](const St& s, bool) { return s.b; }},
                                  {"x = 0", [](const St& s, bool) { return s.x == 0; }},
                                  {"x < 2", [](const St& s, bool) { return s.x < 2; }},
                                  {"x = 3", [](const St& s, bool) { return s.x == 3; }},
                                  {"i", [](const St&, bool i) { return i; }}};
    const Expr& a = leaves[rng() % (input ? 5 : 4)];
    if (rng() % 2) return a;
    Pred f = a.eval;
    return {"!(" + a.text + ")", [f](const St& s, bool i) { return !f(s, i); }};
  }
  const Expr l = bool_expr(rng, input, depth - 1), r = bool_expr(rng, input, depth - 1);
  const Pred f = l.eval, g = r.eval;
  switch (rng() % 4) {
    case 0: return {"(" + l.text + " & " + r.text + ")", [f, g](const St& s, bool i) { return f(s, i) && g(s, i); }};
    case 1: return {"(" + l.text + " | " + r.text + ")", [f, g](const St& s, bool i) { return f(s, i) || g(s, i); }};
    case 2: return {"(" + l.text + " xor " + r.text + ")", [f, g](const St& s, bool i) { return f(s, i) != g(s, i); }};
    default: return {"(" + l.text + " -> " + r.text + ")", [f, g](const St& s, bool i) { return !f(s, i) || g(s, i); }};
  }
}

/* the possible next values of x */
struct Values {
  std::string text;
  std::function<std::vector<int>(const St&)> eval;
};

Values value_expr(std::mt19937& rng) {
  static const Values values[] = {
      {"x", [](const St& s) { return std::vector<int>{s.x}; }},
      {"(x + 1) mod 4", [](const St& s) { return std::vector<int>{(s.x + 1) % 4}; }},
      {"0", [](const St&) { return std::vector<int>{0}; }},
      {"3", [](const St&) { return std::vector<int>{3}; }},
      {"{x, 0}", [](const St& s) { return std::vector<int>{s.x, 0}; }},
      {"(x + 2) mod 4", [](const St& s) { return std::vector<int>{(s.x + 2) % 4}; }}};
  return values[rng() % 6];
}

struct Model {
  std::string text;
  std::vector<St> init;
  std::function<std::vector<St>(const St&, bool)> succ;
  Pred justice; /* null: none */
};

Model model(std::mt19937& rng) {
  Model m;
  m.text = "MODULE main\nVAR x : 0..3; b : boolean;\nIVAR i : boolean;\nASSIGN\n";
  int init_x = -1, init_b = -1;
  if (rng() % 4 != 0) {
    init_x = static_cast<int>(rng() % 4);
    m.text += "init(x) := " + std::to_string(init_x) + ";\n";
  }
  if (rng() % 4 != 0) {
    init_b = static_cast<int>(rng() % 2);
    m.text += std::string("init(b) := ") + (init_b ? "TRUE" : "FALSE") + ";\n";
  }
  for (int x = 0; x < 4; ++x)
    for (int b = 0; b < 2; ++b)
      if ((init_x < 0 || init_x == x) && (init_b < 0 || init_b == b)) m.init.push_back({x, b != 0});
  std::function<std::vector<int>(const St&, bool)> next_x = [](const St&, bool) {
    return std::vector<int>{0, 1, 2, 3};
  };
  if (rng() % 6 != 0) {
    const Expr c1 = bool_expr(rng, true, 1), c2 = bool_expr(rng, true, 1);
    const Values v1 = value_expr(rng), v2 = value_expr(rng), v3 = value_expr(rng);
    m.text += "next(x) := case " + c1.text + " : " + v1.text + "; " + c2.text + " : " + v2.text + "; TRUE : " +
              v3.text + "; esac;\n";
    next_x = [=](const St& s, bool i) { return c1.eval(s, i) ? v1.eval(s) : c2.eval(s, i) ? v2.eval(s) : v3.eval(s); };
  }
  Pred next_b;
  if (rng() % 6 != 0) {
    const Expr e = bool_expr(rng, true, 2);
    m.text += "next(b) := " + e.text + ";\n";
    next_b = e.eval;
  }
  m.succ = [next_x, next_b](const St& s, bool i) {
    std::vector<St> out;
    for (int x : next_x(s, i)) {
      if (next_b) {
        out.push_back({x, next_b(s, i)});
      } else {
        out.push_back({x, false});
        out.push_back({x, true});
      }
    }
    return out;
  };
  if (rng() % 4 == 0) {
    const Expr j = bool_expr(rng, false, 1);
    m.text += "JUSTICE " + j.text + "\n";
    m.justice = j.eval;
  }
  return m;
}

/* Whether the printed path starts in an initial state and takes a
   transition of the model at every step. */
bool is_path(const Model& m, const Path& p) {
  if (p.s.empty() || std::find(m.init.begin(), m.init.end(), p.s[0]) == m.init.end()) return false;
  for (size_t t = 0; t + 1 < p.s.size(); ++t) {
    if (p.in[t] == VU) return false;
    const std::vector<St> next = m.succ(p.s[t], p.in[t] == VT);
    if (std::find(next.begin(), next.end(), p.s[t + 1]) == next.end()) return false;
  }
  return true;
}

/* Whether some path of at most `max_states` states from an initial state
   shows a violation of formula `root` (as `violates` judges it). */
bool explicit_violation(const Model& m, const std::vector<Ltl>& pool, int root, int max_states) {
  Path p;
  std::function<bool()> dfs = [&]() -> bool {
    const int k = static_cast<int>(p.s.size()) - 1;
    p.loops.clear();
    for (int l = 0; l < k; ++l)
      if (p.s[l] == p.s[k]) p.loops.insert(l);
    if (violates(pool, root, p, m.justice)) return true;
    if (k + 1 >= max_states) return false;
    for (bool i : {false, true}) {
      for (const St& n : m.succ(p.s.back(), i)) {
        p.in.push_back(vbool(i));
        p.s.push_back(n);
        const bool found = dfs();
        p.s.pop_back();
        p.in.pop_back();
        if (found) return true;
      }
    }
    return false;
  };
  for (const St& s0 : m.init) {
    p = Path{};
    p.s = {s0};
    if (dfs()) return true;
  }
  return false;
}

using e2e::false_bound;
using e2e::occurrences;
using e2e::section;
using e2e::verdict;

/* the number of the trace a check printed, -1 for none */
int trace_number(const std::string& s) {
  const size_t at = s.find("-> State: ");
  return at == std::string::npos ? -1 : std::atoi(s.c_str() + at + 10);
}

const char* const kEngines[] = {"bdd", "bmc", "inc", "sbmc", "sbmcc"};

TEST(LtlMonitorsE2E, EnginesAgreeAndEveryCounterexampleViolatesThePropertyOnItsPath) {
  const int models = std::getenv("KORLIX_SLOW") != nullptr ? 200 : 30;
  std::mt19937 rng(20261219);
  const std::string dir = e2e::make_temp_dir();
  int props_false = 0, props_true = 0, zigzag_proofs = 0, explicit_false = 0;
  for (int round = 0; round < models; ++round) {
    const Model model_ = model(rng);
    const std::string& m = model_.text;
    e2e::write_file(dir + "/r.smv", m);
    /* every third model with the cone of influence, under which the
       engines check machines of their own: verdicts and the property on the
       printed path only (the traces show the cone's variables, and no
       executor is registered) */
    const bool coi = round % 3 == 2;
    std::string script = std::string(coi ? "set cone_of_influence 1\n" : "") + "read_model -i " + dir +
                         "/r.smv\ngo\nbuild_boolean_model\nbmc_setup\n";
    std::vector<std::string> texts;
    std::vector<std::vector<Ltl>> pools;
    std::vector<int> roots;
    for (int p = 0; p < 3; ++p) {
      texts.emplace_back();
      pools.emplace_back();
      roots.push_back(random_ltl(rng, pools.back(), texts.back(), 3));
      script += e2e::ltl_engines_script("@@L" + std::to_string(p), texts.back(), 8, 24);
    }
    if (!coi) script += "echo @@X\nexecute_traces -a -e sat\nexecute_traces -a -e bdd\n";
    script += "echo @@T\nshow_traces -a -v\nquit\n";
    const e2e::RunResult r = e2e::run_script("vamor", script);
    const std::string where = "round " + std::to_string(round) + "\n" + m;
    ASSERT_EQ(r.status, 0) << where << r.out << r.err;
    EXPECT_EQ(r.out.find("__WFF_MONITOR"), std::string::npos) << where << r.out;
    const std::map<int, Path> traces = parse_traces(section(r.out, "@@T"));
    int made = 0;
    for (size_t p = 0; p < texts.size(); ++p) {
      const std::string tag = "@@L" + std::to_string(p);
      const std::string what = where + "LTLSPEC " + texts[p] + "\n";
      const int bdd = verdict(section(r.out, tag + "bdd"));
      ASSERT_NE(bdd, -1) << what << r.out << r.err;
      const int bound = false_bound(section(r.out, tag + "bmc"));
      EXPECT_EQ(false_bound(section(r.out, tag + "inc")), bound) << what;
      EXPECT_EQ(false_bound(section(r.out, tag + "sbmc")), bound) << what;
      const std::string zz = section(r.out, tag + "sbmcc");
      const int zz_verdict = verdict(zz);
      if (zz_verdict != -1) {
        EXPECT_EQ(zz_verdict, bdd) << what << zz;
      }
      if (zz_verdict == 1) ++zigzag_proofs;
      /* the zig-zag search shares the SBMC bounds up to the others' limit */
      if (bound >= 0) {
        EXPECT_EQ(false_bound(zz), bound) << what << zz;
      }
      if (bdd == 1) {
        EXPECT_EQ(bound, -1) << what;
      }
      /* an independent judge of the verdict: the paths of up to 6 states */
      const bool seen = explicit_violation(model_, pools[p], roots[p], 6);
      if (bdd == 1) {
        EXPECT_FALSE(seen) << what << "a short path violates the property";
      }
      if (seen) ++explicit_false;
      (bdd == 1 ? props_true : props_false)++;
      for (const char* e : kEngines) {
        const std::string s = section(r.out, tag + e);
        if (verdict(s) != 0) continue;
        const int n = trace_number(s);
        ASSERT_NE(n, -1) << what << e << " printed no trace\n" << s;
        ++made;
        ASSERT_EQ(traces.count(n), 1u) << what << e;
        EXPECT_TRUE(violates(pools[p], roots[p], traces.at(n), model_.justice))
            << what << e << ": the trace does not violate the property\n" << s;
        /* under the cone of influence a trace shows the cone's variables only */
        if (!coi) {
          EXPECT_TRUE(is_path(model_, traces.at(n))) << what << e << ": not a path of the model\n" << s;
        }
      }
    }
    const std::string replays = section(r.out, "@@X");
    if (!coi) {
      EXPECT_EQ(occurrences(replays, "execution completed successfully."), 2 * made) << where << replays;
    }
  }
  EXPECT_GT(props_false, models / 2);
  EXPECT_GT(props_true, models / 4);
  EXPECT_GT(zigzag_proofs, 0);
  /* most false properties fail on a short path */
  EXPECT_GT(explicit_false, props_false / 2);
}

/* The two faults that showed the missing rewriting, worked out by hand.
   Model A: x counts up when i holds, from 7 back to 0, else stays. In
   G ((x = 0 & i) -> X x = 1) the input i at a step is the one the step
   takes: from x = 0 with i the next x is 1, so the property holds, and a
   path on which i never holds satisfies it trivially. The BDD engine's old
   answer "false" with such a path was the wrong one; BMC's "no
   counterexample" was right. Model B: x counts modulo 4, so next(x) != x
   holds at every step. */
const char* const kModelA =
    "MODULE main\nVAR x : 0..7;\nIVAR i : boolean;\nASSIGN init(x) := 0;\n"
    "next(x) := case x < 7 & i : x + 1; x = 7 : 0; TRUE : x; esac;\n";
const char* const kModelB =
    "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\nLTLSPEC G (next(x) != x)\n";

struct Case {
  const char* model;
  const char* command;
  const char* expected; /* a line the command must print */
};

TEST(LtlMonitorsE2E, EveryEngineAnswersOnTheReportedModels) {
  const Case cases[] = {
      {kModelA, "check_ltlspec -p \"G ((x = 0 & i) -> X x = 1)\"", "is true\n"},
      {kModelA, "check_ltlspec_bmc -k 4 -p \"G ((x = 0 & i) -> X x = 1)\"", "no counterexample found with bound 4\n"},
      {kModelA, "check_ltlspec_sbmc -k 4 -p \"G ((x = 0 & i) -> X x = 1)\"", "no counterexample found with bound 4\n"},
      {kModelA, "check_ltlspec_bmc_inc -k 4 -p \"G ((x = 0 & i) -> X x = 1)\"",
       "no counterexample found with bound 4\n"},
      {kModelA, "check_ltlspec_sbmc_inc -k 4 -p \"G ((x = 0 & i) -> X x = 1)\"",
       "no counterexample found with bound 4\n"},
      /* from x = 0 with i the next x is 1, not 2: false at bound 1 */
      {kModelA, "check_ltlspec -p \"G ((x = 0 & i) -> X x = 2)\"", "is false\n"},
      {kModelA, "check_ltlspec_bmc -k 4 -p \"G ((x = 0 & i) -> X x = 2)\"", "is false\n"},
      {kModelA, "check_ltlspec_sbmc_inc -k 4 -p \"G ((x = 0 & i) -> X x = 2)\"", "is false\n"},
      /* PSL over an input, through the LTL of its core formula */
      {kModelA, "check_pslspec -p \"always ((x = 0 & i) -> next (x = 1))\"", "is true\n"},
      {kModelA, "check_pslspec -p \"always ((x = 0 & i) -> next (x = 2))\"", "is false\n"},
      {kModelA, "check_pslspec_bmc -k 3 -p \"always ((x = 0 & i) -> next (x = 1))\"",
       "no counterexample found with bound 3\n"},
      {kModelB, "check_ltlspec", "-- specification  G next(x) != x  is true\n"},
      {kModelB, "check_ltlspec_bmc -k 3", "no counterexample found with bound 3\n"},
      {kModelB, "check_ltlspec_bmc_inc", "no counterexample found with bound 10\n"},
      {kModelB, "check_ltlspec_bmc_onepb", "no counterexample found with bound 10\n"},
      {kModelB, "check_ltlspec_sbmc", "no counterexample found with bound 10\n"},
      {kModelB, "check_ltlspec_sbmc_inc", "no counterexample found with bound 10\n"},
      {kModelB, "check_ltlspec_sbmc_inc -c", "is true\n"},
  };
  const std::string dir = e2e::make_temp_dir();
  for (const Case& c : cases) {
    e2e::write_file(dir + "/m.smv", c.model);
    const std::string script = "read_model -i " + dir + "/m.smv\ngo\nbuild_boolean_model\nbmc_setup\n" + c.command +
                               "\nexecute_traces -a -e sat\nshow_property\nquit\n";
    const e2e::RunResult r = e2e::run_script("vamor", script);
    EXPECT_EQ(r.status, 0) << c.command << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.command << "\n" << r.out << r.err;
    EXPECT_EQ(r.out.find("__WFF_MONITOR"), std::string::npos) << c.command << "\n" << r.out;
    EXPECT_EQ(occurrences(r.out, "execution completed successfully."),
              occurrences(r.out, "-- as demonstrated by the following execution sequence"))
        << c.command << "\n" << r.out;
  }
  /* gen_ltlspec_bmc writes the problems over the monitors, one file per
     bound, named after the property's own index */
  e2e::write_file(dir + "/m.smv", kModelB);
  const e2e::RunResult r = e2e::run_script(
      "vamor", "read_model -i " + dir + "/m.smv\ngo\nbuild_boolean_model\nbmc_setup\ngen_ltlspec_bmc -k 2 -o " + dir +
                   "/p_@k_n@n\nquit\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (int k = 0; k <= 2; ++k)
    EXPECT_NE(e2e::read_file(dir + "/p_" + std::to_string(k) + "_n0.dimacs").find("p cnf"), std::string::npos) << k;
}

}  // namespace

namespace {

/* The batch flows check the model's own properties over inputs and next()
   (LTL and invariants) with the BDD engines and, with -bmc, with BMC. */
TEST(LtlMonitorsE2E, TheBatchFlowsCheckPropertiesOverInputs) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv",
                  "MODULE main\nVAR x : 0..3;\nIVAR i : boolean;\n"
                  "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x;\n"
                  "LTLSPEC G (i -> next(x) != x)\nLTLSPEC G (i -> X x = 1)\nINVARSPEC i -> next(x) != x\n");
  const e2e::RunResult bdd = e2e::run("vamor", {"-quiet", dir + "/m.smv"});
  EXPECT_EQ(bdd.status, 0) << bdd.out << bdd.err;
  for (const char* line : {"-- specification  G (i -> next(x) != x)  is true\n",
                           "-- specification  G (i ->  X x = 1)  is false\n",
                           "-- invariant (i -> next(x) != x)  is true\n"})
    EXPECT_NE(bdd.out.find(line), std::string::npos) << line << bdd.out;
  const e2e::RunResult bmc = e2e::run("vamor", {"-quiet", "-bmc", "-bmc_length", "3", dir + "/m.smv"});
  EXPECT_EQ(bmc.status, 0) << bmc.out << bmc.err;
  /* from x = 1 with i the next x is 2: a path of two steps */
  for (const char* line : {"-- no counterexample found with bound 3\n",
                           "-- no counterexample found with bound 1\n-- specification  G (i ->  X x = 1)    is false\n",
                           "-- invariant (i -> next(x) != x)   is true\n"})
    EXPECT_NE(bmc.out.find(line), std::string::npos) << line << bmc.out;
  EXPECT_EQ(bmc.out.find("__WFF_MONITOR"), std::string::npos) << bmc.out;
}

// Forward Emerson-Lei ("oreg_justice_emptiness_bdd_algorithm" EL_fwd) set
// and unset in the middle of a session: each LTL and PSL formula gets the
// verdict of the backward algorithm and of the table below, also where the
// fair paths leave their initial state for good (x starts anywhere, then
// counts up to 3 and stays: 0, 1 and 2 have no predecessor on a cycle).
// Forward Emerson-Lei prints no counterexample and gives the option back,
// so the backward check after it prints its trace again.
TEST(LtlMonitorsE2E, ForwardEmersonLeiSetInASessionDecidesAsTheBackwardAlgorithm) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", "MODULE main\nVAR x : 0..3; b : boolean;\n"
                                  "ASSIGN next(x) := x < 3 ? x + 1 : 3; next(b) := TRUE;\n");
  struct Case {
    const char* formula;
    bool holds;
  };
  const Case cases[] = {
      {"b", false},           {"!b", false},       {"x = 3", false},      {"F x = 3", true},
      {"G b", false},         {"X b", true},       {"F G (b & x = 3)", true}, {"G (x = 0 -> X x = 1)", true},
      {"(!b U x = 3) | b", false}, {"G F x < 3", false}, {"x < 3 -> F (x = 3 & b)", true},
  };
  std::string script = "read_model -i " + dir + "/m.smv\ngo\n";
  for (const char* alg : {"EL_bwd", "EL_fwd", "EL_bwd"}) {
    script += std::string("set oreg_justice_emptiness_bdd_algorithm ") + alg + "\n";
    for (const Case& c : cases) script += std::string("check_ltlspec -p \"") + c.formula + "\"\n";
    script += "check_pslspec -p \"always (x = 3)\"\n";
  }
  const e2e::RunResult r = e2e::run("vamor", {"-quiet", "-int"}, script + "quit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<int> got;
  for (size_t at = 0; (at = r.out.find("  is ", at)) != std::string::npos; at += 5)
    got.push_back(r.out.compare(at + 5, 4, "true") == 0 ? 1 : 0);
  std::vector<int> want;
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) want.push_back(c.holds);
    want.push_back(0);
  }
  EXPECT_EQ(got, want) << r.out;
  /* counterexamples: every false verdict of the backward rounds, none of
     the forward one */
  const int falses = std::count_if(std::begin(cases), std::end(cases), [](const Case& c) { return !c.holds; }) + 1;
  EXPECT_EQ(e2e::occurrences(r.out, "-- as demonstrated by the following execution sequence"), 2 * falses) << r.out;
}

}  // namespace
