// A reader of daVinci term lists, for the tests of the term-graph writers.
#pragma once

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace test_util {

// A reader of daVinci term lists: l("id",n("type",[a("k","v"),...],[e("t",[attrs],TERM),...]))
// and r("id"), in one list.  It checks the syntax, that identifiers are
// unique and that every reference names a node of the file.
class TermGraph {
 public:
  // Parsing happens here, and the strings that fail throws end up in error; when it is empty, the
  // whole text was read. The other fields keep what was read before a failure, so check error
  // first.
  explicit TermGraph(const std::string& text) : s_(text) {
    try {
      ws();
      expect('[');
      ws();
      if (peek() != ']') {
        for (;;) {
          term();
          ++top_terms;
          ws();
          if (peek() != ',') break;
          ++p_;
          ws();
        }
      }
      expect(']');
      ws();
      if (p_ != s_.size()) fail("text after the list");
      // Done last, because a reference may come before the node it names.
      for (const std::string& r : refs)
        if (ids.count(r) == 0) fail("reference to no node: " + r);
    } catch (const std::string& e) {
      error = e;
    }
  }
  std::string error;
  std::set<std::string> ids;
  std::vector<std::string> refs;
  std::map<std::string, std::string> labels;  // node id -> OBJECT
  std::map<std::string, std::map<std::string, std::string>> attrs;
  // A node without edges has no entry, so look it up with count or find.
  std::map<std::string, int> edges;  // node id -> number of outgoing edges
  int top_terms = 0;

 private:
  std::string s_;
  size_t p_ = 0;
  [[noreturn]] void fail(const std::string& what) {
    throw what + " at offset " + std::to_string(p_) + ": " + s_.substr(p_, 40);
  }
  char peek() const { return p_ < s_.size() ? s_[p_] : '\0'; }
  void ws() {
    while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
  }
  void expect(char c) {
    ws();
    if (peek() != c) fail(std::string("expected ") + c);
    ++p_;
  }
  std::string str() {
    expect('"');
    std::string r;
    while (peek() != '"') {
      if (peek() == '\0') fail("unterminated string");
      // A backslash makes the next character literal: \" gives a quote and \n gives the letter n.
      if (peek() == '\\') ++p_;
      r += s_[p_++];
    }
    ++p_;
    return r;
  }
  std::map<std::string, std::string> attr_list() {
    std::map<std::string, std::string> res;
    expect('[');
    ws();
    // A comma after the last attribute is accepted, and a repeated key keeps its last value.
    while (peek() == 'a') {
      ++p_;
      expect('(');
      std::string k = str();
      expect(',');
      res[k] = str();
      expect(')');
      ws();
      if (peek() == ',') ++p_;
      ws();
    }
    expect(']');
    return res;
  }
  // Reads one node or reference and calls itself for the target of each edge, so a node defined
  // inside an edge is recorded like an outer one but does not count in top_terms.
  void term() {
    ws();
    const char c = peek();
    ++p_;
    expect('(');
    if (c == 'r') {
      refs.push_back(str());
      expect(')');
      return;
    }
    if (c != 'l') fail("expected a term");
    const std::string id = str();
    if (!ids.insert(id).second) fail("identifier used twice: " + id);
    expect(',');
    ws();
    if (peek() != 'n') fail("expected a node");
    ++p_;
    expect('(');
    str();
    expect(',');
    attrs[id] = attr_list();
    // The lookup adds an empty OBJECT to attrs when the node has none, so labels gets an entry for
    // each node read this far.
    labels[id] = attrs[id]["OBJECT"];
    expect(',');
    expect('[');
    ws();
    while (peek() == 'e') {
      ++edges[id];
      ++p_;
      expect('(');
      str();
      expect(',');
      attr_list();
      expect(',');
      term();
      expect(')');
      ws();
      if (peek() == ',') ++p_;
      ws();
    }
    expect(']');
    expect(')');
    expect(')');
  }
};

}  // namespace test_util
