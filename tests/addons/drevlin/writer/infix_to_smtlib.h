// Turns a model written in the solver's input language (VAR, DEFINE and
// FORMULA lines with infix formulas) into an SMT-LIB v2 script, so that SMT
// solvers reading SMT-LIB can answer it. Only syntax is translated: every
// operator of the file maps to one SMT-LIB operator, nothing is simplified.
#pragma once

#include <cctype>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// Works in two layers: translate() splits the file into statements and wraps each one as an
// SMT-LIB command, and formula() runs a small recursive-descent parser over a single infix
// formula. The parser is an object of this class that lives for one formula, so calls share no
// state.
class InfixToSmtlib {
 public:
  /* The script, or throws std::runtime_error naming what it cannot read. */
  static std::string translate(const std::string& text) {
    std::vector<std::string> statements;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      if (line.rfind("VAR ", 0) == 0 || line.rfind("DEFINE ", 0) == 0 || line.rfind("FORMULA ", 0) == 0)
        statements.push_back(line);
      else if (!statements.empty())
        statements.back() += " " + line;  // a formula printed over several lines
      else
        throw std::runtime_error("stray line: " + line);
    }
    std::string script = "(set-logic ALL)\n";
    for (const std::string& s : statements) {
      if (s.rfind("VAR ", 0) == 0) {
        // 4 is the length of "VAR ". For "VAR x__AT0 : integer" the separator is at 10, the name
        // is the 6 characters before it and the result is (declare-fun |x__AT0| () Int).
        const size_t colon = s.rfind(" : ");
        script += "(declare-fun " + name(s.substr(4, colon - 4)) + " () " + sort(s.substr(colon + 3)) + ")\n";
      } else if (s.rfind("DEFINE ", 0) == 0) {
        // Here the first separators are taken, because the body after " := " is free text and may
        // run on.
        const size_t colon = s.find(" : "), assign = s.find(" := ");
        script += "(define-fun " + name(s.substr(7, colon - 7)) + " () " + sort(s.substr(colon + 3, assign - colon - 3)) +
                  " " + formula(s.substr(assign + 4)) + ")\n";
      } else {
        script += "(assert " + formula(s.substr(8)) + ")\n";
      }
    }
    // (check-sat) comes last, so a caller can put further assertions in front of it.
    return script + "(check-sat)\n";
  }

  // Translates one formula and insists that the whole text was read. Without that check "a b"
  // would silently become just |a|.
  static std::string formula(const std::string& text) {
    InfixToSmtlib p(text);
    std::string r = p.expr();
    p.skip();
    if (p.pos_ != p.text_.size()) throw std::runtime_error("trailing text in: " + text);
    return r;
  }

 private:
  explicit InfixToSmtlib(const std::string& text) : text_(text) {}

  // Wraps a name in bars, which lets SMT-LIB symbols contain brackets. Double quotes around the
  // input are removed first, so "v[1]__AT2" in quotes and the same name without them give one
  // symbol.
  static std::string name(std::string n) {
    if (n.size() >= 2 && n.front() == '"') n = n.substr(1, n.size() - 2);
    return "|" + n + "|";
  }
  // real and continuous share one SMT-LIB sort. Any other type is refused instead of being
  // guessed.
  static std::string sort(const std::string& t) {
    if (t == "boolean") return "Bool";
    if (t == "integer") return "Int";
    if (t == "real" || t == "continuous") return "Real";
    throw std::runtime_error("type " + t);
  }

  void skip() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  // Consumes s if it comes next after blanks. On failure only the blanks are consumed, so the
  // caller can try another token. A word must end where s ends: "TRUE" is not taken from "TRUE_1",
  // which remains a name.
  bool eat(const std::string& s) {
    skip();
    if (text_.compare(pos_, s.size(), s) != 0) return false;
    /* a keyword operator must end there */
    if (std::isalpha(static_cast<unsigned char>(s.back())) && pos_ + s.size() < text_.size() &&
        (std::isalnum(static_cast<unsigned char>(text_[pos_ + s.size()])) || text_[pos_ + s.size()] == '_'))
      return false;
    pos_ += s.size();
    return true;
  }
  void expect(const std::string& s) {
    if (!eat(s)) throw std::runtime_error("expected '" + s + "' at " + std::to_string(pos_) + " in: " + text_);
  }

  /* comparisons and products are printed without parentheses */
  std::string expr() {
    std::string l = product();
    // The two-character operators are tried first, otherwise "<" would match the start of "<=" and
    // leave "=" behind. "(x + y) < 3" becomes (< (+ |x| |y|) 3).
    for (const char* op : {"<=", ">=", "<", ">"}) {
      if (eat(op)) return "(" + std::string(op) + " " + l + " " + product() + ")";
    }
    return l;
  }
  std::string product() {
    // Binds tighter than a comparison and groups to the left: a * b * c becomes (* (* |a| |b|)
    // |c|).
    std::string l = primary();
    while (eat("*")) l = "(* " + l + " " + primary() + ")";
    return l;
  }
  std::string primary() {
    skip();
    if (eat("!(")) {
      std::string e = expr();
      expect(")");
      return "(not " + e + ")";
    }
    if (eat("ite(")) {
      std::string c = expr();
      expect(",");
      std::string t = expr();
      expect(",");
      std::string e = expr();
      expect(")");
      return "(ite " + c + " " + t + " " + e + ")";
    }
    // Unary minus has to be tried before the plain parenthesis, which would take the "(" and then
    // look for an operand at the minus sign.
    if (eat("( -")) {
      std::string e = expr();
      expect(")");
      return "(- " + e + ")";
    }
    // A pair of parentheses holds one operand or two with an operator between them. A third
    // operand needs its own parentheses, or the closing one is reported as missing.
    if (eat("(")) {
      std::string l = expr();
      struct Op {
        const char* infix;
        const char* smt;
      };
      // Several infix forms share one SMT-LIB operator: xnor and iff both become "=", which on
      // Booleans is equivalence.
      static const Op ops[] = {{"&", "and"},   {"|", "or"},    {"xnor", "="},    {"xor", "xor"}, {"implies", "=>"},
                               {"iff", "="},   {"<->", "="},   {"!=", "distinct"}, {"=", "="},   {"+", "+"},
                               {"-", "-"}};
      for (const Op& op : ops) {
        if (eat(op.infix)) {
          std::string r = expr();
          expect(")");
          return std::string("(") + op.smt + " " + l + " " + r + ")";
        }
      }
      expect(")");
      return l;
    }
    if (eat("TRUE")) return "true";
    if (eat("FALSE")) return "false";
    if (pos_ < text_.size() && text_[pos_] == '"') {
      const size_t end = text_.find('"', pos_ + 1);
      std::string n = text_.substr(pos_, end - pos_ + 1);
      pos_ = end + 1;
      return name(n);
    }
    const size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    if (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.')) ++pos_;
      std::string number = text_.substr(start, pos_ - start);
      // SMT-LIB numerals carry no sign, so -3 is written as the negation (- 3).
      return number[0] == '-' ? "(- " + number.substr(1) + ")" : number;
    }
    while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_' ||
                                   text_[pos_] == '.' || text_[pos_] == '[' || text_[pos_] == ']'))
      ++pos_;
    if (pos_ == start) throw std::runtime_error("unexpected text at " + std::to_string(pos_) + " in: " + text_);
    return name(text_.substr(start, pos_ - start));
  }

  std::string text_;
  // Index of the next unread character, shared by all the parsing methods.
  size_t pos_ = 0;
};
