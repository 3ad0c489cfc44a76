// Parse, print, parse again: a corpus that uses every construct of the
// model language gives the same hash-consed tree both times.  The model is
// printed section by section here; expressions go through the environment's
// expression printer.
#include <chrono>

#include "core/node/WordNumber.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"
#include "parser_fixture.h"

namespace {

// Holds both halves of the check: model() turns a tree back into source text by way of section(),
// type() and e(), and first_difference() compares two normalised trees. The printing methods undo
// the order in which the parser built its lists, so they depend on the exact node shapes.
class RoundTrip : public ParserTest {
 protected:
  /* Where two trees first differ (empty when they are the same). */
  std::string first_difference(node_ptr a, node_ptr b) {
    // Nodes normalised in one environment are shared, so equal subtrees are the same pointer and
    // the walk ends here at once. It also covers two nulls, so a null in the next test means that
    // just one side ended.
    if (a == b) return "";
    if (a == nullptr || b == nullptr || node_get_type(a) != node_get_type(b))
      return T(a) + " vs " + T(b);
    if (node_get_type(a) == FAILURE) {
      // failure nodes record the line they were made at, which printing moves
      if (std::string(ErrorMgr_failure_get_message(errmgr, a)) == ErrorMgr_failure_get_message(errmgr, b) &&
          ErrorMgr_failure_get_kind(errmgr, a) == ErrorMgr_failure_get_kind(errmgr, b))
        return "";
      return "FAILURE differs";
    }
    // The car of a word constant is a WordNumber and not a node, so these must be handled before
    // the descent into car and cdr below.
    if (node_get_type(a) == NUMBER_UNSIGNED_WORD || node_get_type(a) == NUMBER_SIGNED_WORD) {
      // parsed word constants are unique per text; the printer writes them
      // in the output base, so compare their values
      return WordNumber_equal(reinterpret_cast<WordNumber_ptr>(car(a)),
                              reinterpret_cast<WordNumber_ptr>(car(b)))
                 ? ""
                 : "word constants differ";
    }
    // Equal leaves would have been the same shared node, so two leaves that get this far do
    // differ. A leaf also has no child nodes to descend into.
    if (node_is_leaf(a)) return T(a) + " vs " + T(b) + " (leaf)";
    std::string d = first_difference(car(a), car(b));
    if (!d.empty()) return d;
    // Two parents can be different nodes and still count as equal: a word constant printed in
    // another base makes a new node, and so do all nodes above it. Only the children decide, and
    // then the result is empty.
    return first_difference(cdr(a), cdr(b));
  }
  std::string e(node_ptr n) {
    char* s = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), n);
    std::string text = s;
    // The printer hands over a C string that the caller has to free; the text has been copied by
    // now.
    std::free(s);
    return text;
  }
  /* Elements of a reverse-order cons list, in source order. */
  static std::vector<node_ptr> source_order(node_ptr list) {
    std::vector<node_ptr> v;
    // Inserting at the front turns the list [c, b, a] into a, b, c. A null list gives an empty
    // vector.
    for (node_ptr l = list; l != nullptr; l = cdr(l)) v.insert(v.begin(), car(l));
    return v;
  }
  std::string joined(node_ptr list, const char* sep, bool reversed = true) {
    std::vector<node_ptr> v;
    if (reversed) {
      v = source_order(list);
    } else {
      for (node_ptr l = list; l != nullptr; l = cdr(l)) v.push_back(car(l));
    }
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? sep : "") + e(v[i]);
    return s;
  }
  std::string type(node_ptr t) {
    switch (node_get_type(t)) {
      case BOOLEAN: return "boolean";
      case INT: return "integer";
      case REAL: return "real";
      case UNSIGNED_WORD: return "unsigned word[" + e(car(t)) + "]";
      case SIGNED_WORD: return "signed word[" + e(car(t)) + "]";
      // The parentheses keep a compound bound whole: in `-3..N+1` the upper bound is the sum N+1,
      // and it must stay one operand of the range when read back.
      case TWODOTS: return "(" + e(car(t)) + ") .. (" + e(cdr(t)) + ")";
      case SCALAR: return "{" + joined(car(t), ", ") + "}";
      case ARRAY_TYPE: return "array " + type(car(t)) + " of " + type(cdr(t));
      case WORDARRAY_TYPE: return "array word[" + e(car(t)) + "] of " + type(cdr(t));
      case INTARRAY_TYPE: return "array integer of " + type(car(t));
      // Writes the parentheses even without arguments, so `other` comes out as `other()`. Both
      // forms parse to the same MODTYPE node.
      case MODTYPE: return e(car(t)) + "(" + joined(cdr(t), ", ") + ")";
      case PROCESS: return "process " + type(car(t));
      case NFUNCTION_TYPE: {
        std::string s;
        for (node_ptr a : source_order(car(t))) s += (s.empty() ? "" : " * ") + type(a);
        return s + " -> " + type(cdr(t));
      }
      default: return "<type " + std::to_string(node_get_type(t)) + ">";
    }
  }
  // Prints nested array literals, going down until an element is not an ARRAY_DEF. These lists are
  // already in source order, so they are walked without reversal: the matrix gives `[[1, 2], [3,
  // 4]]`.
  std::string array_def(node_ptr d) {
    if (node_get_type(d) != ARRAY_DEF) return e(d);
    std::string s = "[";
    for (node_ptr l = car(d); l != nullptr; l = cdr(l)) s += array_def(car(l)) + (cdr(l) ? ", " : "");
    return s + "]";
  }
  std::string body(node_ptr b) {
    // The context is the car and the expression the cdr, the opposite of the written order:
    // CONTEXT(m1, p) becomes `p IN m1`.
    if (node_get_type(b) == CONTEXT) return e(cdr(b)) + " IN " + e(car(b));
    return e(b);
  }
  std::string compute(node_ptr b) {
    node_ptr c = node_get_type(b) == CONTEXT ? cdr(b) : b;
    std::string s = std::string(node_get_type(c) == MINU ? "MIN" : "MAX") + " [ " + e(car(c)) + ", " + e(cdr(c)) + " ]";
    return node_get_type(b) == CONTEXT ? s + " IN " + e(car(b)) : s;
  }
  std::string named(const char* kw, node_ptr s, const std::string& text) {
    std::string out = kw;
    if (cdr(s) != nullptr) out += " NAME " + e(cdr(s)) + " :=";
    return out + " " + text + ";\n";
  }
  std::string section(node_ptr s) {
    std::string out;
    switch (node_get_type(s)) {
      case VAR: case FROZENVAR: case IVAR: case FUN: {
        const int k = node_get_type(s);
        out = k == VAR ? "VAR\n" : k == FROZENVAR ? "FROZENVAR\n" : k == IVAR ? "IVAR\n" : "FUN\n";
        for (node_ptr d : source_order(car(s))) out += "  " + e(car(d)) + " : " + type(cdr(d)) + ";\n";
        return out;
      }
      case DEFINE:
        out = "DEFINE\n";
        for (node_ptr d : source_order(car(s))) out += "  " + e(car(d)) + " := " + array_def(cdr(d)) + ";\n";
        return out;
      case ASSIGN: {
        std::vector<node_ptr> items;
        // Assignments form a chain and not a list: AND(AND(AND(nil, A), B), C). The walk goes down
        // the car side and meets C, B, A; inserting each at the front gives A, B, C. The nil at
        // the bottom ends the loop.
        for (node_ptr a = car(s); a != nullptr; a = car(a)) items.insert(items.begin(), cdr(a));
        out = "ASSIGN\n";
        for (node_ptr d : items) out += "  " + e(car(d)) + " := " + e(cdr(d)) + ";\n";
        return out;
      }
      case INIT: return "INIT " + e(car(s)) + ";\n";
      case INVAR: return "INVAR " + e(car(s)) + ";\n";
      case TRANS: return "TRANS " + e(car(s)) + ";\n";
      case JUSTICE: return "JUSTICE " + e(car(s)) + ";\n";
      // The operand is a single pair, with the first condition in its car and the second directly
      // in its cdr, so it must not be walked as a list.
      case COMPASSION: return "COMPASSION (" + e(car(car(s))) + ", " + e(cdr(car(s))) + ");\n";
      case INVARSPEC: return named("INVARSPEC", s, body(car(s)));
      // SPEC and CTLSPEC give the same node type, so one keyword is enough for both.
      case SPEC: return named("CTLSPEC", s, body(car(s)));
      case LTLSPEC: return named("LTLSPEC", s, body(car(s)));
      case COMPUTE: return named("COMPUTE", s, compute(car(s)));
      case CONSTANTS: return "CONSTANTS " + joined(car(s), ", ") + ";\n";
      case ISA: return "ISA " + e(car(s)) + "\n";
      case MIRROR: return "MIRROR " + e(car(s)) + ";\n";
      case PRED: {
        node_ptr name = car(car(s));
        out = "PRED [" + e(cdr(s)) + "] ";
        // A predicate without a name carries DOT(nil, text) in its place. It is left out here so
        // that the parser makes the same name again from the expression. A real dotted name such
        // as `a.b` has a non-null car and is printed between the angle brackets.
        if (node_get_type(name) != DOT || car(name) != nullptr) out += "<" + e(name) + "> := ";
        return out + e(cdr(car(s))) + ";\n";
      }
      default: return "<section " + std::to_string(node_get_type(s)) + ">\n";
    }
  }
  std::string model(node_ptr modules) {
    std::string out;
    for (node_ptr m : source_order(modules)) {
      node_ptr sig = car(m);
      out += "MODULE ";
      out += e(car(sig));
      // Unlike type(), this writes parentheses only when there are parameters, so `main` stays
      // bare.
      if (cdr(sig) != nullptr) {
        out += '(';
        out += joined(cdr(sig), ", ");
        out += ')';
      }
      out += "\n";
      for (node_ptr s : source_order(cdr(m))) out += section(s);
    }
    return out;
  }
};

// A construct added here also needs a branch in the printer above: an unhandled type or section
// comes out as `<type n>` or `<section n>` in the printed model. Word constants appear in several
// bases, so their comparison by value is exercised too.
const char* const kCorpus = R"(
MODULE main
VAR
  b : boolean;
  r : 0..7;
  neg : -3..N+1;
  e : {idle, busy, s.t, 1, -2, TRUE};
  u : unsigned word[8];
  s : signed word[4];
  w : word[3];
  i : integer;
  re : real;
  arr : array 1..3 of boolean;
  aw : array word[2] of unsigned word[4];
  ai : array integer of integer;
  m1 : counter(b, r + 1);
  m2 : process counter(TRUE, 0);
  m3 : other;
  a[1].c[-2] : boolean;
FROZENVAR f : 0..3;
IVAR inp : boolean;
FUN g : boolean * integer -> word[3];
DEFINE
  d1 := b & !b | b xor b xnor b;
  d2 := r + 1 - 2 * 3 / 4 mod 5;
  d3 := u << 1 >> 2;
  d4 := u :: w;
  d5 := u[3:0];
  d6 := case b : 1; r > 2 : 2; TRUE : 3; esac;
  d7 := b ? r : 0;
  d8 := r in {1, 2, 3} union {4};
  d9 := r in 1..5;
  d10 := uwconst(3, 8) + swconst(-1, 4);
  d11 := sizeof(u) + toint(u) + floor(re);
  d12 := bool(u[0:0]) & word1(b) = 0ub1_1;
  d13 := signed(u) = unsigned(s);
  d14 := extend(u, 2) = resize(s, 12);
  d15 := READ(aw, 0ub2_01) = WRITE(aw, 0ub2_01, 0ub4_1111)[0ub2_00];
  d16 := CONSTARRAY(typeof(aw), 0ub4_0000);
  d17 := count(b, r = 1, TRUE);
  d18 := g(r) + h(r + 1) + g(b, r) - k(r, b, 1 + r);
  d19 := m1.out & self.b;
  d20 := -r + -(1) + 0sd8_127 + 0ud8_255 + 0h4_F + 0o6_7;
  d21 := f'1/2 + 1.5 + 1.5e3 + 1e-5;
  d22 := (b -> b) <-> (b <-> b);
  d23 := arr[1] & arr[r];
  d24 := e = s.t & e != busy & r < 1 & r > 1 & r <= 1 & r >= 1;
  vec := [1, 2, 3];
MDEFINE mat := [[1, 2], [3, 4]];
ASSIGN
  init(r) := 0;
  next(r) := case r < 7 : r + 1; TRUE : 0; esac;
  w := 0ud3_1;
INIT r = 0
INVAR r <= 7;
TRANS next(b) = !b
FAIRNESS b
JUSTICE !b;
COMPASSION (b, !b)
INVARSPEC r < 8
INVARSPEC NAME inv1 := next(r) != 9 IN m1
SPEC AG (b -> EF !b)
CTLSPEC NAME c1 := A [ b U !b ] & E [ b BU 1..3 !b ] & A [ b BU 0..2 b ]
CTLSPEC EX b & AX b & EG b & AG b & AF b & EF b & EBF 1..2 b & ABF 0..3 b & EBG 1..2 b & ABG 1..5 b IN m1
LTLSPEC G (b -> F !b) & X b & Y b & Z b & H b & O b
LTLSPEC NAME l1 := (b U !b) & (b S b) & (b V b) & (b T b)
COMPUTE MIN [ b, !b ]
COMPUTE NAME cp := MAX [ b, EF b ] IN m1
CONSTANTS c1, c2, s.t;
PRED r > 0;
PRED [2] <p2> := b;
MIRROR mm
ISA base

MODULE counter(en, start)
VAR out : boolean;
ASSIGN next(out) := en;

MODULE other
MODULE base
)";

TEST_F(RoundTrip, CorpusPrintsAndReparsesToTheSameSharedTree) {
  node_ptr first = nullptr;
  ASSERT_EQ(parse_model(kCorpus, &first), 0) << err.take();
  MasterNormalizer_ptr normalizer = MasterNormalizer_get(env);
  // Both trees must go through the same normalizer, since the pointer test in first_difference
  // relies on equal structures becoming one node.
  node_ptr shared_first = MasterNormalizer_normalize_node(normalizer, first);
  const std::string printed = model(first);
  node_ptr second = nullptr;
  ASSERT_EQ(parse_model(printed, &second, "printed.smv"), 0) << printed << err.take();
  node_ptr shared_second = MasterNormalizer_normalize_node(normalizer, second);
  // the same shared nodes everywhere, up to the lines stored in failure
  // nodes and the text of word constants
  EXPECT_EQ(first_difference(shared_first, shared_second), "") << printed;
  // printing the reparsed model gives the same text again
  EXPECT_EQ(model(second), printed);
}

}  // namespace
