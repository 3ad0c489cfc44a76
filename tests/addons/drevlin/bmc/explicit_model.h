// Tiny models given twice, as text for the tool and as explicit state
// sets with their initial states, transitions and justice constraints, so
// that tests can enumerate their paths and judge bounded problems.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace explicit_model {

/* One full assignment of a model: state and input variables by name. */
using Valuation = std::map<std::string, int>;
using Path = std::vector<Valuation>;

/* A tiny model given twice: as text for the tool and explicitly. */
struct ExplicitModel {
  std::string text;
  std::vector<std::string> state_vars, input_vars;
  std::vector<std::vector<std::string>> domains;  // value texts of each variable (state, then input)
  std::function<bool(const Valuation&)> init;
  std::function<bool(const Valuation&, const Valuation&)> trans;
  std::vector<std::function<bool(const Valuation&)>> justice;  // also in `text`

  /* Adds a justice constraint, as text and as a predicate. */
  void add_justice(const std::string& constraint, std::function<bool(const Valuation&)> holds) {
    text += "JUSTICE " + constraint + "\n";
    justice.push_back(std::move(holds));
  }

  std::vector<Valuation> all_valuations() const {
    std::vector<Valuation> r{Valuation{}};
    std::vector<std::string> vars = state_vars;
    vars.insert(vars.end(), input_vars.begin(), input_vars.end());
    for (size_t v = 0; v < vars.size(); ++v) {
      std::vector<Valuation> next;
      for (const Valuation& a : r)
        for (int d = 0; d < int(domains[v].size()); ++d) {
          Valuation b = a;
          b[vars[v]] = d;
          next.push_back(b);
        }
      r = next;
    }
    return r;
  }
  /* Every path of n valuations from an initial one. */
  std::vector<Path> paths(int n) const {
    std::vector<Path> r;
    if (n == 0) return r;
    const std::vector<Valuation> all = all_valuations();
    std::function<void(Path&)> extend = [&](Path& p) {
      if (int(p.size()) == n) {
        r.push_back(p);
        return;
      }
      for (const Valuation& v : all)
        if (trans(p.back(), v)) {
          p.push_back(v);
          extend(p);
          p.pop_back();
        }
    };
    for (const Valuation& v : all)
      if (init(v)) {
        Path p{v};
        extend(p);
      }
    return r;
  }
  bool same_state(const Valuation& a, const Valuation& b) const {
    for (const std::string& v : state_vars)
      if (a.at(v) != b.at(v)) return false;
    return true;
  }
};

/* A two-bit counter. */
inline ExplicitModel counter_model() {
  ExplicitModel m;
  m.text = "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n";
  m.state_vars = {"x"};
  m.domains = {{"0", "1", "2", "3"}};
  m.init = [](const Valuation& v) { return v.at("x") == 0; };
  m.trans = [](const Valuation& a, const Valuation& b) { return b.at("x") == (a.at("x") + 1) % 4; };
  return m;
}

/* A Boolean copying a free input, and a three-valued enumeration (which
   leaves one bit pattern without value) that moves on when the input is
   set. */
inline ExplicitModel input_model() {
  ExplicitModel m;
  m.text =
      "MODULE main\nIVAR i : boolean;\nVAR b : boolean; e : {p, q, s};\n"
      "ASSIGN init(b) := FALSE; next(b) := i; init(e) := p;\n"
      "next(e) := case !i : e; e = p : q; e = q : s; TRUE : p; esac;\n";
  m.state_vars = {"b", "e"};
  m.input_vars = {"i"};
  m.domains = {{"FALSE", "TRUE"}, {"p", "q", "s"}, {"FALSE", "TRUE"}};
  m.init = [](const Valuation& v) { return v.at("b") == 0 && v.at("e") == 0; };
  m.trans = [](const Valuation& a, const Valuation& b) {
    return b.at("b") == a.at("i") && b.at("e") == (a.at("i") ? (a.at("e") + 1) % 3 : a.at("e"));
  };
  return m;
}

}  // namespace explicit_model
