// Transition systems over linear integer and real arithmetic for the SMT
// engine tests (and the statistics reader they share), written as annotated SMT-LIB v2 text, each with the reason
// why it is safe or the shortest path that violates it.
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ic3_test_util.h"

namespace smt_models {

// The statistics of the handle's engine by name.
inline std::map<std::string, std::string> stats(ic3_test::Session &s)
{
    std::map<std::string, std::string> m;
    char **st = drev_ic3_get_stats(s.h);
    if (!st) return m;
    for (size_t i = 0; st[i]; i += 2) {
        m[st[i]] = st[i + 1];
        std::free(st[i]);
        std::free(st[i + 1]);
    }
    std::free(st);
    return m;
}

struct Var {
    std::string name, sort;
};

// State variables v with next-state copies v.next, inputs, init, trans and
// properties ("live" properties are liveness properties).
inline std::string system(const std::vector<Var> &state, const std::vector<Var> &inputs, const std::string &init,
                          const std::string &trans, const std::vector<std::string> &props,
                          const std::vector<std::string> &live = {}, const std::vector<std::string> &preds = {})
{
    std::string s;
    for (const Var &v : state) {
        s += "(declare-fun " + v.name + " () " + v.sort + ")\n(declare-fun " + v.name + ".next () " + v.sort +
             ")\n(define-fun .s_" + v.name + " () " + v.sort + " (! " + v.name + " :next " + v.name + ".next))\n";
    }
    for (const Var &v : inputs) s += "(declare-fun " + v.name + " () " + v.sort + ")\n";
    s += "(define-fun .init () Bool (! " + init + " :init true))\n";
    s += "(define-fun .trans () Bool (! " + trans + " :trans true))\n";
    int n = 0;
    for (const std::string &p : props) {
        s += "(define-fun .p" + std::to_string(n) + " () Bool (! " + p + " :invar-property " + std::to_string(n) +
             "))\n";
        ++n;
    }
    for (const std::string &p : live) {
        s += "(define-fun .p" + std::to_string(n) + " () Bool (! " + p + " :live-property " + std::to_string(n) +
             "))\n";
        ++n;
    }
    for (size_t i = 0; i < preds.size(); ++i) {
        s += "(define-fun .q" + std::to_string(i) + " () Bool (! " + preds[i] + " :predicate true))\n";
    }
    return s;
}

// A thermostat counting up to `top` and dropping back to 0:
// x' = x + 1 while x < top, x' = 0 once x >= top. From 0 the values are
// 0 .. top, so x <= top holds (x <= top is inductive: below top the step
// gives at most top, at top it gives 0). With limit < top the property
// x <= limit first fails at depth limit + 1.
inline std::string thermostat(int top, int limit)
{
    std::string t = std::to_string(top);
    return system({{"x", "Int"}}, {}, "(= x 0)",
                  "(or (and (< x " + t + ") (= x.next (+ x 1))) (and (>= x " + t + ") (= x.next 0)))",
                  {"(<= x " + std::to_string(limit) + ")"});
}

// A counter that stops: x' = x + 1 while x < 5, and no move at all from
// x = 5 on. x <= 5 holds; x <= 4 first fails at depth 5, in a state
// without successor (a path checked as one step longer would miss it).
inline std::string dead_end(int limit)
{
    return system({{"x", "Int"}}, {}, "(= x 0)", "(and (< x 5) (= x.next (+ x 1)))",
                  {"(<= x " + std::to_string(limit) + ")"});
}

// The same over the reals with a heating input 0 <= d <= 1: below 10 the
// temperature rises by d, at 10 or above it drops to 0. Every value stays
// below 11: x < 10 before a rise, x + d < 11. Raising it above 10.5 needs
// x above 9.5 before the last step, which takes 10 rises: depth 11.
inline std::string heater(const std::string &limit)
{
    return system({{"x", "Real"}}, {{"d", "Real"}}, "(= x 0)",
                  "(and (<= 0 d) (<= d 1) (or (and (< x 10) (= x.next (+ x d))) (and (>= x 10) (= x.next 0))))",
                  {"(<= x " + limit + ")"});
}

// x doubles from 3 and reaches 24 in three steps (x < 24 first fails at
// depth 3) while y and z, which the property does not read, move by
// y' = y + 3z + 2 and, when the input i is high, z' = 3y + 1. The bad
// cubes carry literals over y and z (the initial states' atoms), whose
// predecessors go back without end: a frame that tried each blocked one
// again a level up never ended.
inline std::string doubling()
{
    return system({{"x", "Real"}, {"y", "Real"}, {"z", "Real"}}, {{"i", "Bool"}}, "(and (= x 3) (= y 0) (= z 1))",
                  "(and (= x.next (* 2 x)) (= y.next (+ y (* 3 z) 2)) (= z.next (ite i (+ (* 3 y) 1) z)))",
                  {"(< x 24)"});
}

// A step of v: v' = v + by when the condition holds, else v' = v.
inline std::string step_if(const std::string &cond, const std::string &v, const std::string &by)
{
    return "(or (and " + cond + " (= " + v + ".next (+ " + v + " " + by + "))) (and (not " + cond + ") (= " + v +
           ".next " + v + ")))";
}

// Two counters stepped together by an input: x = y is inductive. In the
// broken variant y stops at 5: after five joint steps the sixth makes
// x = 6, y = 5, a violation at depth 6.
inline std::string counters(bool broken)
{
    std::string y = step_if(broken ? "(and inc (< y 5))" : "inc", "y", "1");
    return system({{"x", "Int"}, {"y", "Int"}}, {{"inc", "Bool"}}, "(and (= x 0) (= y 0))",
                  "(and " + step_if("inc", "x", "1") + " " + y + ")", {"(= x y)"});
}

// Two initial states, (0, 1) and (1, 0), swapped by every step: x = 1 and
// y = 1 each hold in an initial state, both together in none, and the
// property excludes just that. In the broken variant y may become 1
// instead of taking x's value: (0, 1) steps to (1, 1), a violation at
// depth 1.
inline std::string two_starts(bool broken)
{
    std::string y = broken ? "(or (= y.next x) (and go (= y.next 1)))" : "(= y.next x)";
    return system({{"x", "Int"}, {"y", "Int"}}, {{"go", "Bool"}},
                  "(or (and (= x 0) (= y 1)) (and (= x 1) (= y 0)))", "(and (= x.next y) " + y + ")",
                  {"(not (and (= x 1) (= y 1)))"});
}

// Two counters where y runs twice as fast and starts at 2: y >= x + 2 is
// the invariant that shows y > x (y = 2x + 2 from x = 0, y = 2).
inline std::string racing_counters()
{
    return system({{"x", "Int"}, {"y", "Int"}}, {{"inc", "Bool"}}, "(and (= x 0) (= y 2))",
                  "(and " + step_if("inc", "x", "1") + " " + step_if("inc", "y", "2") + ")", {"(> y x)"});
}

// y accumulates x while x counts up from 0: y >= 0 is not inductive by
// itself (a negative x would make y negative), x >= 0 AND y >= 0 is.
inline std::string accumulator()
{
    return system({{"x", "Int"}, {"y", "Int"}}, {}, "(and (= x 0) (= y 0))",
                  "(and (= x.next (+ x 1)) (= y.next (+ y x)))", {"(>= y 0)"});
}

// A switch and a counter, written with the Boolean connectives the
// arithmetic ones sit under: an if-then-else of two transitions, Boolean
// equalities (on' = go, hot' = (x' >= 3)) and an if-then-else property.
// x counts up while the switch is on, up to 5; hot tells x >= 3, so the
// property (hot ? x <= limit : x < 3) holds with limit 5 (with hot = x >= 3
// and x <= 5 inductive). With limit 4 it fails once x reaches 5: the first
// step turns the switch on (x stays 0), five more count to 5: depth 6.
inline std::string switched_counter(int limit)
{
    return system({{"x", "Int"}, {"on", "Bool"}, {"hot", "Bool"}}, {{"go", "Bool"}},
                  "(and (= x 0) (not on) (not hot))",
                  "(and (= on.next go) (ite (and on (< x 5)) (= x.next (+ x 1)) (= x.next x))"
                  " (= hot.next (>= x.next 3)))",
                  {"(ite hot (<= x " + std::to_string(limit) + ") (< x 3))"});
}

// Fischer's mutual exclusion for n processes as a transition system over
// the reals (the two-process version below is the one most tests use).
// Locations 0 idle, 1 request, 2 wait, 3 critical; clocks c1, c2, ...; the
// lock holds the id of the last process that wrote it (0 free).
// One step is either a time elapse by delta >= 0 (all clocks advance, a
// requesting process must keep its clock within A) or a move of one
// process chosen by the input: idle -> request when the lock is free (clock
// reset), request -> wait within A (write the lock, clock reset), wait ->
// critical after more than B with the lock still its own, wait -> idle when
// the lock is another's, critical -> idle freeing the lock. With A < B a
// process that writes the lock blocks any other from entering until it
// leaves: mutual exclusion holds. With A >= B it fails: P1 and P2 request,
// P1 writes and waits past B, enters; P2 (still within A) writes, waits past
// B and enters too: 8 steps (3 moves each, 2 elapses), depth 8.
inline std::string fischer(int n, const std::string &a, const std::string &b)
{
    auto all = [&](const std::string &each) {
        // `each` with every "#" replaced by a process number, one after the other.
        std::string out;
        for (int i = 1; i <= n; ++i) {
            std::string t = each;
            for (size_t p; (p = t.find('#')) != std::string::npos;) t.replace(p, 1, std::to_string(i));
            out += t;
        }
        return out;
    };
    auto proc = [&](int k) {
        std::string i = std::to_string(k), pc = "pc" + i, c = "c" + i;
        std::string others;
        for (int j = 1; j <= n; ++j) {
            if (j == k) continue;
            std::string pj = "pc" + std::to_string(j), cj = "c" + std::to_string(j);
            others += (others.empty() ? "" : " ") + std::string("(= ") + pj + ".next " + pj + ") (= " + cj + ".next " +
                      cj + ")";
        }
        std::string keep_lock = "(= lock.next lock)", keep_c = "(= " + c + ".next " + c + ")";
        return "(and (= who " + i + ") " + others + " (or" +
               " (and (= " + pc + " 0) (= lock 0) (= " + pc + ".next 1) (= " + c + ".next 0) " + keep_lock + ")" +
               " (and (= " + pc + " 1) (<= " + c + " " + a + ") (= " + pc + ".next 2) (= " + c +
               ".next 0) (= lock.next " + i + "))" +
               " (and (= " + pc + " 2) (> " + c + " " + b + ") (= lock " + i + ") (= " + pc + ".next 3) " +
               keep_c + " " + keep_lock + ")" +
               " (and (= " + pc + " 2) (not (= lock " + i + ")) (= " + pc + ".next 0) " + keep_c + " " +
               keep_lock + ")" +
               " (and (= " + pc + " 3) (= " + pc + ".next 0) (= lock.next 0) " + keep_c + ")))";
    };
    std::string elapse = "(and (= who 0) (>= delta 0)" + all(" (= c#.next (+ c# delta))") + all(" (= pc#.next pc#)") +
                         " (= lock.next lock)" + all(" (or (not (= pc# 1)) (<= c#.next " + a + "))") + ")";
    std::string trans = "(or " + elapse;
    for (int i = 1; i <= n; ++i) trans += " " + proc(i);
    trans += ")";
    std::vector<Var> state;
    for (int i = 1; i <= n; ++i) state.push_back({"pc" + std::to_string(i), "Int"});
    for (int i = 1; i <= n; ++i) state.push_back({"c" + std::to_string(i), "Real"});
    state.push_back({"lock", "Int"});
    // No two processes critical at once.
    std::string both;
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            both += " (and (= pc" + std::to_string(i) + " 3) (= pc" + std::to_string(j) + " 3))";
    std::string prop = n == 2 ? "(not" + both + ")" : "(not (or" + both + "))";
    return system(state, {{"who", "Int"}, {"delta", "Real"}}, "(and" + all(" (= pc# 0)") + all(" (= c# 0)") + " (= lock 0))",
                  trans, {prop});
}

inline std::string fischer(const std::string &a, const std::string &b) { return fischer(2, a, b); }

// Horn clauses over two relations, `top` and `loop` (a loop entered from
// and left to `top`), of a sum s that starts odd and grows by o + n + e per
// step, where n counts the steps, o counts the steps after which s is odd
// and e grows by 2. As o = n and e is even, s stays odd and o = n holds
// (safe): an invariant needs the parity of s, an atom over an integer part.
inline const char *parity_horn()
{
    return "(set-logic HORN)\n"
           "(declare-fun top (Int Int Int Int Int Int) Bool)\n"
           "(declare-fun loop (Int Int Int Int Int Int) Bool)\n"
           "(assert (forall ((a Int) (b Int) (s Int) (o Int) (n Int) (e Int))\n"
           "  (=> (and (= a 1) (= b 0) (= s (- a b)) (= o 0) (= n 0) (= e 0)) (top a b s o n e))))\n"
           "(assert (forall ((a Int) (b Int) (s Int) (o Int) (n Int) (e Int))\n"
           "  (=> (top a b s o n e) (loop a b s o n e))))\n"
           "(assert (forall ((a Int) (b Int) (s Int) (o Int) (n Int) (e Int))\n"
           "  (=> (loop a b s o n e) (top a b s o n e))))\n"
           "(assert (forall ((a Int) (b Int) (s Int) (o Int) (n Int) (e Int) (s1 Int) (o1 Int) (n1 Int) (e1 Int))\n"
           "  (=> (and (loop a b s o n e) (= s1 (+ s o n e)) (= n1 (+ n 1))\n"
           "           (= o1 (ite (= (mod s1 2) 1) (+ o 1) o)) (= e1 (+ e 2)))\n"
           "      (loop a b s1 o1 n1 e1))))\n"
           "(assert (forall ((a Int) (b Int) (s Int) (o Int) (n Int) (e Int))\n"
           "  (=> (and (top a b s o n e) (not (= o n))) false)))\n"
           "(check-sat)\n";
}

// Horn clauses of a step counter n and an x that goes up after odd steps
// and down after even ones (a parity test, an integer part of n / 2 in the
// system): x stays 0 or 1 (safe; 0 <= x <= 1 and x = n mod 2 are
// inductive). A predecessor of a cube over x and n cannot be projected
// through the integer part.
inline const char *oscillator_horn()
{
    return "(set-logic HORN)\n"
           "(declare-fun inv (Int Int) Bool)\n"
           "(assert (forall ((x Int) (n Int)) (=> (and (= x 0) (= n 0)) (inv x n))))\n"
           "(assert (forall ((x Int) (n Int) (x1 Int) (n1 Int))\n"
           "  (=> (and (inv x n) (= n1 (+ n 1)) (= x1 (ite (= (mod n1 2) 1) (+ x 1) (- x 1)))) (inv x1 n1))))\n"
           "(assert (forall ((x Int) (n Int)) (=> (and (inv x n) (not (<= 0 x 1))) false)))\n"
           "(check-sat)\n";
}

} // namespace smt_models
