// Parse, print, parse again: a corpus using every construct of the hybrid
// model language gives the same shared tree both times. Sections are written
// here; expressions and the hybrid sections go through the environment's
// printers (the hybrid printer among them).
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"
#include "korlix_fixture.h"

namespace {

// The tests read a text, keep the tree left in korlix_parsed_tree, turn it back into text with
// model() or e(), and read that text again. Both trees are normalized in the same environment, so
// first_difference() can compare shared nodes.
class KorlixRoundTrip : public KorlixTest {
 protected:
  // The printer hands over a C string that is released here with free once it has been copied. A
  // null result becomes "<failed>", so a printing failure shows up in the printed model instead of
  // crashing the test.
  std::string e(node_ptr n) {
    char* s = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), n);
    std::string text = s != nullptr ? s : "<failed>";
    std::free(s);
    return text;
  }
  /* The elements of a cons list, in text order when the list is reversed. */
  static std::vector<node_ptr> items(node_ptr list, bool reversed = true) {
    // Lists built by the reader hold their newest element first, so inserting each one at the
    // front restores the order of the text: a stored c, b, a comes out as a, b, c. Pass reversed =
    // false for lists already stored in text order.
    std::vector<node_ptr> v;
    for (node_ptr l = list; l != nullptr; l = cdr(l)) {
      if (reversed) {
        v.insert(v.begin(), car(l));
      } else {
        v.push_back(car(l));
      }
    }
    return v;
  }
  std::string join(node_ptr list, bool reversed = true) {
    std::string s;
    for (node_ptr n : items(list, reversed)) s += (s.empty() ? "" : ", ") + e(n);
    return s;
  }
  // Array types call this again for their index and element types, so nested arrays print whole.
  // An unknown kind prints as "<type N>" with its node number, which points to the case to add
  // here.
  std::string type(node_ptr t) {
    switch (node_get_type(t)) {
      case BOOLEAN: return "boolean";
      case INT: return "integer";
      case REAL: return "real";
      case CONTINUOUS: return "continuous";
      case UNSIGNED_WORD: return "unsigned word[" + e(car(t)) + "]";
      case SIGNED_WORD: return "signed word[" + e(car(t)) + "]";
      // Each bound gets its own parentheses so that a compound bound stays in one piece; 0..9 is
      // written as (0) .. (9).
      case TWODOTS: return "(" + e(car(t)) + ") .. (" + e(cdr(t)) + ")";
      case SCALAR: return "{" + join(car(t)) + "}";
      case ARRAY_TYPE: return "array " + type(car(t)) + " of " + type(cdr(t));
      case WORDARRAY: return "array word[" + e(car(t)) + "] of word[" + e(cdr(t)) + "]";
      case ARRAY: return "array " + type(car(t)) + " of " + type(cdr(t));
      case MODTYPE: return e(car(t)) + "(" + join(cdr(t)) + ")";
      case PROCESS: return "process " + type(car(t));
      default: return "<type " + std::to_string(node_get_type(t)) + ">";
    }
  }
  // Nested definitions become nested brackets, such as [[a, b], [c, d]]. Unlike the other lists
  // printed here, these are walked in stored order; reversing them would swap the array's
  // elements.
  std::string array_def(node_ptr d) {
    if (node_get_type(d) != ARRAY_DEF) return e(d);
    std::string s;
    for (node_ptr n : items(car(d), false)) s += (s.empty() ? "" : ", ") + array_def(n);
    return "[" + s + "]";
  }
  // A CONTEXT node keeps the context in its car and the expression in its cdr, while the text puts
  // the expression first. Stacked contexts unwind from the inside: CONTEXT(a, CONTEXT(b, x)) gives
  // "x IN b IN a".
  std::string body(node_ptr b) {
    if (node_get_type(b) != CONTEXT) return e(b);
    return body(cdr(b)) + " IN " + e(car(b));
  }
  // The property is in the car of the section and its optional name in the cdr; a null cdr leaves
  // out the NAME part.
  std::string named(const char* kw, node_ptr s) {
    std::string out = kw;
    if (cdr(s) != nullptr) out += " NAME " + e(cdr(s)) + " :=";
    node_ptr b = car(s);
    if (node_get_type(s) == COMPUTE) {
      // COMPUTE cannot use body(), because its MIN or MAX node has to be written with brackets
      // here. The context is therefore peeled off first and added again after the closing bracket.
      node_ptr c = node_get_type(b) == CONTEXT ? cdr(b) : b;
      std::string text = std::string(node_get_type(c) == MINU ? "MIN" : "MAX") + " [ " + e(car(c)) + ", " +
                         e(cdr(c)) + " ]";
      return out + " " + (node_get_type(b) == CONTEXT ? text + " IN " + e(car(b)) : text) + ";\n";
    }
    return out + " " + body(b) + ";\n";
  }
  std::string decls(const char* kw, node_ptr s) {
    std::string out = std::string(kw) + "\n";
    for (node_ptr d : items(car(s))) out += "  " + e(car(d)) + " : " + type(cdr(d)) + ";\n";
    return out;
  }
  std::string section(node_ptr s) {
    switch (node_get_type(s)) {
      case VAR: return decls("VAR", s);
      case FROZENVAR: return decls("FROZENVAR", s);
      case IVAR: return decls("IVAR", s);
      case DEFINE: {
        // MDEFINE sections are DEFINE nodes whose bodies are array definitions
        const bool arrays = car(s) != nullptr && node_get_type(cdr(car(car(s)))) == ARRAY_DEF;
        // The definition at the head of the list, the last one in the text, decides the keyword
        // for the whole section. An empty section has no body to look at and prints as DEFINE.
        std::string out = arrays ? "MDEFINE\n" : "DEFINE\n";
        for (node_ptr d : items(car(s))) out += "  " + e(car(d)) + " := " + array_def(cdr(d)) + ";\n";
        return out;
      }
      case ASSIGN: {
        std::vector<node_ptr> assigns;
        // Assignments are chained the other way round from a cons list: car leads to the earlier
        // ones and cdr holds the assignment itself. items() would follow the wrong link, so the
        // walk is written out.
        for (node_ptr a = car(s); a != nullptr; a = car(a)) assigns.insert(assigns.begin(), cdr(a));
        std::string out = "ASSIGN\n";
        for (node_ptr d : assigns) out += "  " + e(car(d)) + " := " + e(cdr(d)) + ";\n";
        return out;
      }
      case INIT: return "INIT " + e(car(s)) + ";\n";
      case INVAR: return "INVAR " + e(car(s)) + ";\n";
      case TRANS: return "TRANS " + e(car(s)) + ";\n";
      case JUSTICE: return "JUSTICE " + e(car(s)) + ";\n";
      case COMPASSION: return "COMPASSION (" + e(car(car(s))) + ", " + e(cdr(car(s))) + ");\n";
      case INVARSPEC: return named("INVARSPEC", s);
      case SPEC: return named("CTLSPEC", s);
      case LTLSPEC: return named("LTLSPEC", s);
      case COMPUTE: return named("COMPUTE", s);
      case CONSTANTS: return "CONSTANTS " + join(car(s)) + ";\n";
      case ISA: return "ISA " + e(car(s)) + "\n";
      case MIRROR: return "MIRROR " + e(car(s)) + ";\n";
      case PRED: {
        node_ptr name = car(car(s));
        std::string out = "PRED [" + e(cdr(s)) + "] ";
        // A DOT with nothing on its left stands for a predicate without a name, so no label is
        // printed. A named one gives, for example, "PRED [2] <p2> := " followed by its expression.
        if (node_get_type(name) != DOT || car(name) != nullptr) out += "<" + e(name) + "> := ";
        return out + e(cdr(car(s))) + ";\n";
      }
      // the hybrid printer writes these sections whole
      case FLOW: case URGENT: case EXPLICIT_FLOW: return e(s) + ";\n";
      // Only a line break is added to these, whereas the flow sections above also need a
      // semicolon.
      case SYNC: case WEAK: return e(s) + "\n";
      case EVENT: return e(s) + "\n";
      default: return "<section " + std::to_string(node_get_type(s)) + ">\n";
    }
  }
  // Each module is a pair of a header and a section list, and the header is a pair of a name and
  // parameters. Modules, parameters and sections are all stored newest first, and items() puts
  // them back in text order.
  std::string model(node_ptr modules) {
    std::string out;
    for (node_ptr m : items(modules)) {
      node_ptr header = car(m);
      out += "MODULE " + e(car(header));
      if (cdr(header) != nullptr) out += "(" + join(cdr(header)) + ")";
      out += "\n";
      for (node_ptr s : items(cdr(m))) out += section(s);
    }
    return out;
  }
  /* Where two trees first differ (empty when they are the same). */
  std::string first_difference(node_ptr a, node_ptr b) {
    // Equal normalized trees are the same node, so this test ends the walk at once for every
    // shared subtree.
    if (a == b) return "";
    if (a == nullptr || b == nullptr || node_get_type(a) != node_get_type(b)) return T(a) + " vs " + T(b);
    if (node_get_type(a) == FAILURE) return "";  // their lines move with the printed layout
    // The car of a word constant is a WordNumber, not a node. These constants must be compared by
    // value before the code below could descend into the car as if it were a tree.
    if (node_get_type(a) == NUMBER_UNSIGNED_WORD || node_get_type(a) == NUMBER_SIGNED_WORD)
      return WordNumber_equal(reinterpret_cast<WordNumber_ptr>(car(a)), reinterpret_cast<WordNumber_ptr>(car(b)))
                 ? ""
                 : "word constants differ";
    if (node_is_leaf(a)) return T(a) + " vs " + T(b) + " (leaf)";
    // The car is searched before the cdr, and the cdr only if the car shows no difference, so a
    // single place is reported.
    std::string d = first_difference(car(a), car(b));
    return d.empty() ? first_difference(cdr(a), cdr(b)) : d;
  }
  // A file that cannot be opened gives an empty string, which the caller has to check; otherwise a
  // missing corpus would go unnoticed here.
  std::string corpus(const char* name) {
    std::ifstream in(test_util::source_dir() + "/tests/addons/korlix/corpus/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(KorlixRoundTrip, CorpusPrintsAndReadsBackToTheSameTree) {
  const std::string text = corpus("hybrid_all.smv");
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(parse_file(write_file("all.smv", text)), 0) << err.take();
  node_ptr first = korlix_parsed_tree;
  MasterNormalizer_ptr normalizer = MasterNormalizer_get(env);
  // This is done before the second parse, which replaces korlix_parsed_tree.
  node_ptr shared_first = MasterNormalizer_normalize_node(normalizer, first);
  const std::string printed = model(first);
  ASSERT_EQ(parse_file(write_file("printed.smv", printed)), 0) << printed << err.take();
  node_ptr second = korlix_parsed_tree;
  EXPECT_EQ(first_difference(shared_first, MasterNormalizer_normalize_node(normalizer, second)), "") << printed;
  // Printing must also have settled: the second tree, taken as parsed and not normalized, has to
  // give exactly the same text.
  EXPECT_EQ(model(second), printed);
  // every hybrid section kind is in the corpus
  for (const char* kw : {"FLOW ", "URGENT ", "EXPLICIT_FLOW ", "SYNC ", "WEAK ", "EVENT ", "CONDITION ", "CAN_DO ",
                         "der (", "INVARSPEC NAME", "LTLSPEC NAME", "CTLSPEC NAME", "COMPUTE NAME", " IN ",
                         "PRED [2] <p2>", "f'3/4", "f'1/2"})
    EXPECT_TRUE(contains(printed, kw)) << kw;
}

TEST_F(KorlixRoundTrip, SynchronisationsAndEventsPrintAsTheReaderTakesThem) {
  // Each module's sections printed by the hybrid printer alone and read
  // back: conditions that are comparisons, conjunctions or pairs, and event
  // lists of one and of several names.
  const char* const cases[] = {
      "MODULE m EVENT a, b, c;",
      "MODULE m EVENT go;",
      "MODULE m SYNC p, q EVENTS a, b CONDITION (x > 0);",
      "MODULE m SYNC p, q EVENTS a, b CONDITION (x = y & z), (!(u < 3));",
      "MODULE m SYNC p.r, q EVENTS a, b CONDITION c;",
      "MODULE m WEAK p, q CAN_DO (a, b, x = 1, y | z) CONDITION (x >= f'1/2);",
      "MODULE m WEAK p, q CAN_DO (a, b, TRUE, FALSE) CONDITION (p.x = 1), (q.y != 2);",
  };
  MasterNormalizer_ptr normalizer = MasterNormalizer_get(env);
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    ASSERT_EQ(parse(text, KORLIX_PARSE_MODEL), 0) << err.take();
    node_ptr first = MasterNormalizer_normalize_node(normalizer, korlix_parsed_tree);
    std::string printed = "MODULE m\n";
    // e() is used instead of section(), so the hybrid printer's own text must be readable with
    // nothing but a line break added. Every case declares the single module m, which is why its
    // header can be written by hand.
    for (node_ptr s : items(cdr(car(korlix_parsed_tree)))) printed += e(s) + "\n";
    ASSERT_EQ(parse(printed, KORLIX_PARSE_MODEL), 0) << printed << err.take();
    EXPECT_EQ(first_difference(first, MasterNormalizer_normalize_node(normalizer, korlix_parsed_tree)), "")
        << printed;
  }
}

TEST_F(KorlixRoundTrip, ALargeGeneratedModelReadsQuickly) {
  // 50,000 lines: many processes with flows, events and synchronisations,
  // one long left-nested conjunction, one long right-nested implication chain
  std::string text;
  int lines = 0;
  for (int m = 0; m < 2000; ++m) {
    text += "MODULE P" + std::to_string(m) + "(EVENT)\nVAR x : continuous; on : boolean; c : 0..9;\n";
    text += "EVENT go, stop;\nINIT x = 0 & !on\nINVAR x <= 100\n";
    text += "FLOW (on -> der(x) = f'1/2) & (!on -> der(x) = 0)\n";
    text += "TRANS EVENT = go -> next(on) & next(x) = x\nURGENT x >= 100\n";
    text += "ASSIGN next(c) := case c < 9 : c + 1; TRUE : 0; esac;\nINVARSPEC NAME p" + std::to_string(m) +
            " := x >= 0\n";
    lines += 11;
  }
  text += "MODULE main\nVAR\n";
  lines += 2;
  for (int m = 0; m < 2000; ++m, ++lines) text += "  p" + std::to_string(m) + " : P" + std::to_string(m) + ";\n";
  // Neighbours are synchronised in a chain, from p0 with p1 up to p1998 with p1999; the bound m +
  // 1 < 2000 keeps the last partner declared.
  for (int m = 0; m + 1 < 2000; ++m, ++lines)
    text += "SYNC p" + std::to_string(m) + ", p" + std::to_string(m + 1) + " EVENTS go, go;\n";
  text += "INVAR p0.on";
  // The counter sets the length of the chain: it stands at 26001 here, so 13999 conjuncts are
  // added. The remainder keeps each index within p0 to p1999.
  for (int i = 1; lines < 40000; ++i, ++lines) text += "\n & p" + std::to_string(i % 2000) + ".x >= 0";
  text += "\nINVARSPEC p0.on";
  // Raising the counter from 40000 to 50000 adds 10000 implications, one to a line.
  for (int i = 1; lines < 50000; ++i, ++lines) text += "\n -> p" + std::to_string(i % 2000) + ".on";
  text += "\n";
  const std::string path = write_file("big.smv", text);
  // The clock starts after the text has been built and written, so only the reading is measured. A
  // steady clock is not disturbed by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(parse_file(path), 0) << err.take();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  RecordProperty("read_seconds", std::to_string(seconds));
  std::printf("read %d lines in %.3f s\n", lines, seconds);
  EXPECT_LT(seconds, 10.0);
  // The 2000 generated modules and main.
  EXPECT_EQ(node_list_length(korlix_parsed_tree), 2001);
  EXPECT_EQ(korlix_yylineno, 0);  // a successful parse leaves the line at 0
}

}  // namespace
