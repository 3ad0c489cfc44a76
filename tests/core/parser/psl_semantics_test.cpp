// Sequence properties against their LTL translation on random
// ultimately periodic words: a direct evaluation of the sequence semantics
// (tight matches) must agree with the evaluation of the translated formula.
#include <array>
#include <random>
#include <set>
#include <vector>

#include "core/parser/psl/pslConv.h"
#include "core/parser/psl/pslExpr.h"
#include "parser_fixture.h"

namespace {

/* A word: `prefix` positions, then the rest repeats forever; each position
   a bit set over a, b, c. */
struct Lasso {
  // Must stay in 0 <= prefix < size(): the loop needs at least one letter, or at() would take a
  // remainder by zero.
  int prefix;
  // Bit 0 is a, bit 1 is b and bit 2 is c, so the letter 5 makes a and c true.
  std::vector<int> letters;
  int size() const { return static_cast<int>(letters.size()); }
  // Folds any position onto a stored one: with prefix 1 and three letters, position 5 becomes 1 +
  // 4 % 2 = 1.
  int at(int i) const { return i < size() ? i : prefix + (i - prefix) % (size() - prefix); }
  // Expects a stored position, not an unfolded one; the last letter is followed by the start of
  // the loop.
  int succ(int i) const { return i + 1 < size() ? i + 1 : prefix; }
};

// Holds two evaluators that share only boolean() and the word. holds() and ends() walk the
// property itself over unfolded positions, while ltl() computes the translated formula for the
// stored positions. Both w and horizon must be set before holds() is called.
class PslSemanticsTest : public ParserTest {
 protected:
  Lasso w;
  // Bounds the unfolding: ends() drops starts beyond it, and the searches in holds() look this
  // many positions ahead. It has to grow with the word so that the loop is passed several times.
  int horizon = 0;

  bool atom_value(node_ptr n, int i) {
    const std::string name = node_env_atom_text(n);
    // Only the first character of the name counts, so properties may use no atoms but a, b and c.
    return (w.letters[w.at(i)] >> (name[0] - 'a')) & 1;
  }

  /* A Boolean (step) formula at position i. */
  bool boolean(node_ptr n, int i) {
    // Also the last stop for holds() and ltl(): an operator neither of them handles ends in the
    // default branch and fails the test instead of passing unnoticed.
    switch (node_get_type(n)) {
      case ATOM: return atom_value(n, i);
      case TRUE: return true;
      case FALSE: return false;
      case NOT: return !boolean(car(n), i);
      case AND: return boolean(car(n), i) && boolean(cdr(n), i);
      case OR: return boolean(car(n), i) || boolean(cdr(n), i);
      case IMPLIES: return !boolean(car(n), i) || boolean(cdr(n), i);
      default: ADD_FAILURE() << "boolean " << T(n); return false;
    }
  }

  /* Ends (one past the last position) of the tight matches of r from i. */
  std::set<int> ends(node_ptr r, int i) {
    std::set<int> out;
    if (i > horizon) return out;
    const int t = node_get_type(r);
    if (t == PSL_SERE_BRACED) {
      // Braces around a sequence only group; around a Boolean they match exactly one letter, which
      // ends at i + 1.
      if (psl_node_is_sere(car(r))) return ends(car(r), i);
      if (boolean(car(r), i)) out.insert(i + 1);
      return out;
    }
    if (t == PSL_SERE_CONCAT || t == PSL_SERE_FUSION) {
      for (int e : ends(car(r), i)) {
        // Fusion shares the last letter of the left match, and an empty match has none to share.
        // If {a ; b} matches from 0 and ends at 2, a fused {c ; a} starts at 1 and ends at 3; in a
        // concatenation it would start at 2.
        if (t == PSL_SERE_FUSION && e == i) continue;
        for (int f : ends(cdr(r), t == PSL_SERE_FUSION ? e - 1 : e)) out.insert(f);
      }
      return out;
    }
    if (t == PSL_SERE_COMPOUND) {
      const int op = node_get_type(car(r));
      std::set<int> a = ends(car(car(r)), i), b = ends(cdr(car(r)), i);
      if (op == OR) {
        out = a;
        out.insert(b.begin(), b.end());
      } else if (op == PSL_LOGICAL_AND) {
        // Both sides must end together here, while the plain "&" below lets the shorter one finish
        // early: ends 2 and 3 give 3.
        for (int e : a) if (b.count(e)) out.insert(e);
      } else {
        for (int e : a) for (int f : b) out.insert(std::max(e, f));
      }
      return out;
    }
    if (t == PSL_SERE_REPEATED) {
      node_ptr op = car(car(r));
      auto once = [&](int from) {
        // A repetition without an operand, as in "[+]", accepts any single letter.
        if (op != nullptr) return ends(op, from);
        return std::set<int>{from + 1};
      };
      const int rep = node_get_type(car(r));
      node_ptr count = cdr(r);
      if (count != nullptr) {
        // Starts from the empty match and applies the operand count times: for a[*2] from 0 the
        // set goes {0}, {1}, {2} as long as a holds.
        std::set<int> cur{i};
        for (int k = 0; k < NODE_TO_INT(car(count)); ++k) {
          std::set<int> next;
          for (int e : cur) for (int f : once(e)) next.insert(f);
          cur = next;
        }
        return cur;
      }
      // Searches breadth first. Recording each end once and cutting at the horizon makes the loop
      // stop even when the operand matches the empty word. Only the star adds the empty match
      // outright.
      std::set<int> frontier{i}, seen;
      if (rep == PSL_REPEAT_STAR) out.insert(i);
      while (!frontier.empty()) {
        std::set<int> next;
        for (int e : frontier) for (int f : once(e)) if (f <= horizon && seen.insert(f).second) next.insert(f);
        out.insert(next.begin(), next.end());
        frontier = next;
      }
      return out;
    }
    ADD_FAILURE() << "sere " << T(r);
    return out;
  }

  /* The property at position i. */
  bool holds(node_ptr p, int i) {
    const int t = node_get_type(p);
    if (t == PSL_ALWAYS) {
      // Position size() and those after it repeat stored ones, so going size() positions past
      // max(i, size()) covers every suffix reachable from i. With three letters and i = 0 this is
      // 0 to 5.
      for (int k = i; k < std::max(i, w.size()) + w.size(); ++k)
        if (!holds(car(p), k)) return false;
      return true;
    }
    if (t == PSL_SUFFIX_IMPL || t == PSL_SUFFIX_IMPL_NEXT) {
      // Every nonempty match on the left needs some match on the right, starting on the last
      // matched letter for |-> and one later for |=>. The strength mark in cdr(p) is not read, so
      // the property list must give these operators strong right sides only.
      for (int e : ends(car(car(p)), i)) {
        if (e == i) continue;
        if (ends(cdr(car(p)), t == PSL_SUFFIX_IMPL ? e - 1 : e).empty()) return false;
      }
      return true;
    }
    if (psl_node_is_sere(p)) return !ends(p, i).empty();
    const int end = i + horizon;
    auto first = [&](auto pred) {  // first position from i where pred holds, or -1
      for (int k = i; k < end; ++k) if (pred(k)) return k;
      return -1;
    };
    auto all = [&](node_ptr f, int from, int to) {
      for (int m = from; m < to; ++m) if (!holds(f, m)) return false;
      return true;
    };
    node_ptr a = car(p), b = cdr(p);
    switch (t) {
      case PSL_UNTIL_S: case PSL_UNTIL: case PSL_UNTIL_S_INCL: case PSL_UNTIL_INCL: {
        const int k = first([&](int m) { return holds(b, m); });
        const bool incl = t == PSL_UNTIL_S_INCL || t == PSL_UNTIL_INCL;
        if (k >= 0 && all(a, i, incl ? k + 1 : k)) return true;
        // Reached when b never comes or a fails too early. In the second case a also fails within
        // the window, so the weak forms are still rejected.
        return (t == PSL_UNTIL || t == PSL_UNTIL_INCL) && all(a, i, end);
      }
      case PSL_BEFORE_S: case PSL_BEFORE: case PSL_BEFORE_S_INCL: case PSL_BEFORE_INCL: {
        const bool incl = t == PSL_BEFORE_S_INCL || t == PSL_BEFORE_INCL;
        // The first position where either side holds decides: a must hold there, and b may hold
        // with it only in the inclusive forms. If neither ever holds, just the weak forms succeed.
        const int k = first([&](int m) { return holds(a, m) || holds(b, m); });
        if (k >= 0) return holds(a, k) && (incl || !holds(b, k));
        return t == PSL_BEFORE || t == PSL_BEFORE_INCL;
      }
      case PSL_NEXT_EVENT_S: case PSL_NEXT_EVENT: case PSL_NEXT_EVENT_A_S: case PSL_NEXT_EVENT_A:
      case PSL_NEXT_EVENT_E_S: case PSL_NEXT_EVENT_E: {
        node_ptr count = car(b);
        int low = 1, high = 1;
        if (count != nullptr && node_get_type(count) == NUMBER) low = high = NODE_TO_INT(car(count));
        if (count != nullptr && node_get_type(count) == PSL_RANGE) {
          low = NODE_TO_INT(car(car(count)));
          high = NODE_TO_INT(car(cdr(count)));
        }
        std::vector<int> occ;  // positions of the occurrences of the event
        for (int k = i; k < end && static_cast<int>(occ.size()) < high; ++k)
          if (holds(cdr(b), k)) occ.push_back(k);
        const bool strong = t == PSL_NEXT_EVENT_S || t == PSL_NEXT_EVENT_A_S || t == PSL_NEXT_EVENT_E_S;
        const bool exists = t == PSL_NEXT_EVENT_E_S || t == PSL_NEXT_EVENT_E;
        // too few events: the strong forms fail, the weak "some" forms hold,
        // the weak "all" forms look at the events there are
        if (static_cast<int>(occ.size()) < high && (strong || exists)) return !strong;
        bool any = false, every = true;
        // Occurrences count from 1 and occ from 0. For a weak next_event(b)[3](c) with only two
        // b's the loop body never runs, and every stays true.
        for (int j = low; j <= high && j <= static_cast<int>(occ.size()); ++j) {
          const bool v = holds(a, occ[j - 1]);
          any = any || v;
          every = every && v;
        }
        return exists ? any : every;
      }
      case PSL_NEXT_A: case PSL_NEXT_E: {
        node_ptr range = car(b);
        bool any = false, every = true;
        // Offset 0 is the current position, so next_e[0:2] looks at i, i + 1 and i + 2.
        for (int k = NODE_TO_INT(car(car(range))); k <= NODE_TO_INT(car(cdr(range))); ++k) {
          any = any || holds(a, i + k);
          every = every && holds(a, i + k);
        }
        return t == PSL_NEXT_A ? every : any;
      }
      default:
        return boolean(p, i);
    }
  }

  /* The LTL formula at every position of the word's canonical positions. */
  std::vector<bool> ltl(node_ptr n) {
    const int size = w.size();
    std::vector<bool> v(size);
    const int t = node_get_type(n);
    // Solves the recurrences of U and G by iteration, a least fixpoint starting from false and a
    // greatest one from true. Sweeping backwards carries a value to the front in one pass; further
    // rounds bring it across the jump back to prefix. With weak_g set, b is never read, which is
    // why G may pass an empty vector.
    auto fix = [&](std::vector<bool> a, std::vector<bool> b, bool least, bool weak_g) {
      std::vector<bool> r(size, !least);
      for (int round = 0; round <= size; ++round)
        for (int i = size - 1; i >= 0; --i)
          r[i] = weak_g ? (a[i] && r[w.succ(i)]) : (b[i] || (a[i] && r[w.succ(i)]));
      return r;
    };
    switch (t) {
      case X: {
        std::vector<bool> a = ltl(car(n));
        for (int i = 0; i < size; ++i) v[i] = a[w.succ(i)];
        return v;
      }
      case U: return fix(ltl(car(n)), ltl(cdr(n)), true, false);
      case F: return fix(std::vector<bool>(size, true), ltl(car(n)), true, false);
      case G: return fix(ltl(car(n)), {}, false, true);
      case NOT: {
        std::vector<bool> a = ltl(car(n));
        for (int i = 0; i < size; ++i) v[i] = !a[i];
        return v;
      }
      case AND: case OR: case IMPLIES: {
        std::vector<bool> a = ltl(car(n)), b = ltl(cdr(n));
        for (int i = 0; i < size; ++i)
          v[i] = t == AND ? a[i] && b[i] : t == OR ? a[i] || b[i] : !a[i] || b[i];
        return v;
      }
      default:
        for (int i = 0; i < size; ++i) v[i] = boolean(n, i);
        return v;
    }
  }
};

TEST_F(PslSemanticsTest, TranslationAgreesWithSequenceSemantics) {
  const char* properties[] = {
      "always {a ; b ; c}",
      "always {a ; b[+] ; c}",
      "always {a ; [+] ; c}",
      "always {a ; b[*] ; c}",
      "always {a[*] ; b}",
      "always {a ; b[*]}",
      "always {a[*2] ; {b | c}}",
      "always {{a ; b} & {c}}",
      "always {{a ; b} & {c ; b ; a}}",
      "always {{a ; b} && {c ; a}}",
      "always {{a ; b} : {c ; a}}",
      "always {{{a ; b} | {c}} ; a}",
      "always {{a ; c} | {b ; c ; a}}",
      "{a ; b} |-> {c}!",
      "{a ; b} |=> {c ; a}!",
      "{{a} | {a ; b}} |-> {c}!",
      "{a[*2] ; b} |-> {c ; b[+] ; a}!",
      "always ({a ; b} |=> {c}!)",
      "always ({{a ; b} | {c ; c ; a}} |-> {b[+] ; a}!)",
      "always (a until b)",
      "always (a until! b)",
      "always (a until_ b)",
      "always (a until!_ b)",
      "always (a before b)",
      "always (a before! b)",
      "always (a before_ b)",
      "always (a before!_ b)",
      "always next_event(b)(a)",
      "always next_event!(b)[2](c)",
      "always next_event(b)[3](c)",
      "always next_event_a!(b)[1:3](c)",
      "always next_event_a(b)[2:3](c)",
      "always next_event_e!(b)[2:3](c)",
      "always next_event_e(b)[1:2](c)",
      "always next_a[1:3](a)",
      "always next_e[0:2](a)",
  };
  // The fixed seed makes failures repeatable. All properties draw from this one generator, so
  // inserting one changes the words tried for those after it.
  std::mt19937 rng(7);
  for (const char* text : properties) {
    node_ptr p = nullptr;
    const std::array<const char*, 2> words = {"PSLSPEC", text};
    ASSERT_EQ(Parser_read_psl_from_string(env, 2, words.data(), &p), 0) << text;
    node_ptr f = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { f = PslNode_convert_psl_to_core(env, p); })) << text << err.take();
    for (int round = 0; round < 300; ++round) {
      const int size = 1 + static_cast<int>(rng() % 6);
      w.prefix = static_cast<int>(rng() % size);
      w.letters.assign(size, 0);
      for (int& l : w.letters) l = static_cast<int>(rng() % 8);
      // Depends on this round's size, so it must be set before holds() runs; six letters give 48.
      horizon = 6 * size + 12;
      std::string word;
      for (int l : w.letters) word += std::to_string(l) + " ";
      ASSERT_EQ(ltl(f)[0], holds(p, 0)) << text << " -> " << T(f) << "\nword " << word << "loop at " << w.prefix;
    }
  }
}

}  // namespace
