// Hierarchy localisation: the shape of the localised tree, and the BDD
// engine's verdicts on the localised model against the original's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "addons/hrc/hrcLocalize.h"
#include "addons/addons_env.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/hrc/HrcFlattener.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"

namespace {

// Three levels of instances.  `counter` takes a variable and a constant as
// parameters and has a DEFINE, an array DEFINE, assignments and a property;
// `pair` chains two counters through a DEFINE of the first one (so the
// second's parameter depends on the first's variable), `noise` is a sibling
// that nothing of `pair` reads, with its own constraint and property.  The
// root has an array variable, an assignment reading a DEFINE of `pair`, a
// TRANS over the array and `noise`, and properties of each part.
const char* const kModel = R"(MODULE counter(en, lim)
VAR c : 0..3;
DEFINE at_top := c = lim;
  low := [c = 0, c = 1];
ASSIGN init(c) := 0;
  next(c) := case en & c < lim : c + 1; en & c = lim : 0; TRUE : c; esac;
INVARSPEC c <= lim
MODULE pair(go)
VAR lo : counter(go, 2); hi : counter(lo.at_top, 3); idle : boolean;
DEFINE both := lo.at_top & hi.at_top;
ASSIGN next(idle) := !go;
MODULE noise
VAR z : boolean; w : 0..7;
ASSIGN init(w) := 0; next(z) := !z; next(w) := (w + 1) mod 8;
INVAR w < 8
INVAR w != 9
JUSTICE z
COMPASSION (w = 1, w = 2)
INVARSPEC w < 8
LTLSPEC G F z
MODULE main
VAR go : boolean; p : pair(go); n : noise; flag : array 0..1 of boolean;
ASSIGN init(go) := TRUE; next(go) := !go;
  init(flag[0]) := FALSE; next(flag[0]) := p.both;
TRANS next(flag[1]) = (flag[1] | n.z)
INVARSPEC p.lo.c <= 2
SPEC AG (p.both -> AX flag[0])
)";

class HrcLocalizeTest : public AddonsEnvTest {
 protected:
  NodeMgr_ptr nodes() { return NodeMgr_get(env); }
  HrcNode_ptr hierarchy() { return static_cast<HrcNode_ptr>(VamorEnv_get_value(env, ENV_HRC_HIERARCHY)); }
  node_ptr atom(const std::string& s) { return Compile_find_atom(env, s.c_str()); }

  // "p.lo.c" or "flag[0]" as the symbol table names it.
  node_ptr sym(const std::string& text) {
    node_ptr name = nullptr;
    std::string part;
    std::stringstream in(text);
    while (std::getline(in, part, '.')) {
      const auto bracket = part.find('[');
      name = Compile_ConcatContexts(env, name, atom(part.substr(0, bracket)));
      if (bracket != std::string::npos)
        name = NodeMgr_find_node(nodes(), ARRAY, name,
                                 NodeMgr_find_node(nodes(), NUMBER, NODE_FROM_INT(std::stoi(part.substr(bracket + 1))), nullptr));
    }
    return name;
  }
  Set_t symbols(const std::vector<std::string>& names) {
    Set_t s = Set_make_empty();
    for (const auto& n : names) s = Set_add_member(s, sym(n));
    return s;
  }

  // The localised tree, or null when the localisation reported an error.
  HrcNode_ptr localize(const std::vector<std::string>& names, bool vars_to_worklist) {
    Set_t s = symbols(names);
    HrcNode_ptr tree = nullptr;
    ErrorMgr_protect(errmgr, [&] { tree = Hrc_localize(hierarchy(), s, vars_to_worklist); });
    Set_release(s);
    return tree;
  }

  std::string print(node_ptr n) {
    char* t = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), n);
    std::string r = t != nullptr ? t : "";
    std::free(t);
    return r;
  }
  HrcNode_ptr child(HrcNode_ptr n, const char* instance) {
    if (n == nullptr) return nullptr;
    for (SlistIter it = Slist_first_iter(HrcNode_get_child_hrc_nodes(n)); !SlistIter_is_end(it); it = SlistIter_next(it)) {
      auto* c = static_cast<HrcNode_ptr>(SlistIter_element(it));
      if (print(HrcNode_get_instance_name(c)) == instance) return c;
    }
    return nullptr;
  }
  std::vector<std::string> var_names(HrcNode_ptr n) {
    std::vector<std::string> out;
    for (OlistIter l : {HrcNode_get_state_variables(n), HrcNode_get_input_variables(n), HrcNode_get_frozen_variables(n)})
      for (OlistIter i = l; !OlistIter_is_end(i); i = OlistIter_next(i))
        out.push_back(print(car(static_cast<node_ptr>(OlistIter_element(i)))));
    return out;
  }
  static int size(OlistIter it) {
    int k = 0;
    for (; !OlistIter_is_end(it); it = OlistIter_next(it)) ++k;
    return k;
  }

  // Writes the flat model of a tree (the flattener's writer) to a file.
  std::string write_flat(HrcNode_ptr tree, const std::string& file) {
    const std::string path = dir + "/" + file;
    SymbTable* st = SymbTable_create(env);
    HrcFlattener_ptr f = HrcFlattener_create(env, tree, st, nullptr);
    FILE* out = std::fopen(path.c_str(), "w");
    const bool ok = ErrorMgr_protect(errmgr, [&] {
      HrcFlattener_populate(f);
      HrcFlattener_write_flat_model(f, out);
    });
    std::fclose(out);
    EXPECT_TRUE(ok) << err.take();
    if (HrcFlattener_get_flat_hierarchy(f) != nullptr) FlatHierarchy_destroy(HrcFlattener_get_flat_hierarchy(f));
    HrcFlattener_destroy(f);
    SymbTable_destroy(st);
    return path;
  }

  PropDb* db() { return static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB)); }
  // The BDD engine's verdict on each property (check_invar / check_ctlspec).
  std::vector<bool> verdicts(const std::vector<std::pair<std::string, std::string>>& props) {
    std::vector<bool> out;
    for (const auto& [cmd, formula] : props) {
      EXPECT_EQ(Cmd_execute_command_line(env, (cmd + " -p \"" + formula + "\"").c_str()), 0) << err.take();
      out.push_back(Prop_get_status(PropDb_get_prop_at_index(db(), PropDb_get_size(db()) - 1)) == Prop_True);
    }
    return out;
  }
  int load(const std::string& path) {
    return Cmd_execute_command_line(env, ("read_model -i " + path).c_str()) | Cmd_execute_command_line(env, "go");
  }
};

std::string text_of(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a symbol brings: what it depends on and what depends on it
// (assignments of it, constraints and properties that read it), closed.
TEST_F(HrcLocalizeTest, AVariableOfASubInstanceKeepsItsPathAndDropsSiblings) {
  ASSERT_EQ(read_model(kModel), 0) << err.take();
  {
    // p.idle reads p's formal go, whose actual is main's go; nothing reads
    // idle, so neither p's counters nor the sibling n are kept.  go is only
    // declared: following it would bring what reads it (lo's next(c)).
    HrcNode_ptr tree = localize({"p.idle"}, false);
    ASSERT_NE(tree, nullptr) << err.take();
    HrcNode_ptr p = child(tree, "p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(child(tree, "n"), nullptr);
    EXPECT_EQ(child(p, "lo"), nullptr);
    EXPECT_EQ(child(p, "hi"), nullptr);
    EXPECT_EQ(var_names(p), std::vector<std::string>{"idle"});
    EXPECT_EQ(HrcNode_get_formal_parameters_num(p), 1);
    EXPECT_EQ(HrcNode_get_actual_parameters_num(p), 1);
    EXPECT_EQ(size(HrcNode_get_defines(p)), 0);
    EXPECT_EQ(var_names(tree), std::vector<std::string>{"go"});
    EXPECT_EQ(size(HrcNode_get_init_assign_exprs(tree)), 0);
    EXPECT_EQ(size(HrcNode_get_next_assign_exprs(tree)), 0);
    EXPECT_EQ(size(HrcNode_get_trans_exprs(tree)), 0);
    EXPECT_EQ(size(HrcNode_get_invar_properties(tree)) + size(HrcNode_get_ctl_properties(tree)), 0);
    HrcNode_destroy_recur(tree);
    tree = localize({"p.idle"}, true);
    ASSERT_NE(tree, nullptr) << err.take();
    EXPECT_EQ(size(HrcNode_get_next_assign_exprs(tree)), 1) << "next(go)";
    EXPECT_NE(child(child(tree, "p"), "lo"), nullptr);
    HrcNode_destroy_recur(tree);
  }
  {
    // n.w: only n, with w, its constraint and its property.
    HrcNode_ptr tree = localize({"n.w"}, true);
    ASSERT_NE(tree, nullptr) << err.take();
    EXPECT_EQ(child(tree, "p"), nullptr);
    HrcNode_ptr n = child(tree, "n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(var_names(n), std::vector<std::string>{"w"});
    EXPECT_EQ(size(HrcNode_get_invar_exprs(n)), 2);
    EXPECT_EQ(size(HrcNode_get_compassion_exprs(n)), 1);
    EXPECT_EQ(size(HrcNode_get_justice_exprs(n)) + size(HrcNode_get_ltl_properties(n)), 0) << "they read z";
    EXPECT_EQ(size(HrcNode_get_invar_properties(n)), 1);
    EXPECT_EQ(size(HrcNode_get_next_assign_exprs(n)), 1) << "next(z) stays out";
    EXPECT_EQ(var_names(tree), std::vector<std::string>{});
    HrcNode_destroy_recur(tree);
  }
  {
    // p.lo.c: lo with both formals (next(c) reads en and lim); hi, whose
    // en is lo.at_top, reads it too; the root's property on it is kept.
    HrcNode_ptr tree = localize({"p.lo.c"}, false);
    ASSERT_NE(tree, nullptr) << err.take();
    HrcNode_ptr lo = child(child(tree, "p"), "lo");
    ASSERT_NE(lo, nullptr);
    EXPECT_EQ(var_names(lo), std::vector<std::string>{"c"});
    EXPECT_EQ(HrcNode_get_formal_parameters_num(lo), 2);
    EXPECT_EQ(size(HrcNode_get_next_assign_exprs(lo)), 1);
    EXPECT_EQ(size(HrcNode_get_init_assign_exprs(lo)), 1);
    EXPECT_EQ(size(HrcNode_get_invar_properties(lo)), 1) << "c <= lim";
    EXPECT_NE(child(child(tree, "p"), "hi"), nullptr);
    EXPECT_EQ(size(HrcNode_get_invar_properties(tree)), 1) << "p.lo.c <= 2";
    HrcNode_destroy_recur(tree);
  }
}

TEST_F(HrcLocalizeTest, DefinesArraysAndInstancesBringWhatTheyNeed) {
  ASSERT_EQ(read_model(kModel), 0) << err.take();
  {
    // A DEFINE: its body's variables are declared; without following
    // variables their assignments stay out.
    HrcNode_ptr tree = localize({"p.both"}, false);
    ASSERT_NE(tree, nullptr) << err.take();
    HrcNode_ptr p = child(tree, "p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size(HrcNode_get_defines(p)), 1);
    ASSERT_NE(child(p, "lo"), nullptr);
    ASSERT_NE(child(p, "hi"), nullptr);
    EXPECT_EQ(var_names(child(p, "hi")), std::vector<std::string>{"c"});
    EXPECT_EQ(size(HrcNode_get_defines(child(p, "hi"))), 1) << "at_top";
    EXPECT_EQ(size(HrcNode_get_next_assign_exprs(child(p, "hi"))), 0);
    // The SPEC reads the DEFINE; next(flag[0]) := p.both assigns flag,
    // which the SPEC only declares.
    EXPECT_EQ(size(HrcNode_get_ctl_properties(tree)), 1);
    EXPECT_EQ(var_names(tree), std::vector<std::string>{"flag"});
    EXPECT_EQ(size(HrcNode_get_next_assign_exprs(tree)), 0);
    HrcNode_destroy_recur(tree);
  }
  {
    // An array element stands for its array (flag[0]'s assignments come
    // too); the TRANS over flag[1] and n.z brings n, with only z.
    HrcNode_ptr tree = localize({"flag[1]"}, true);
    ASSERT_NE(tree, nullptr) << err.take();
    EXPECT_EQ(var_names(tree), (std::vector<std::string>{"go", "flag"}));
    EXPECT_EQ(size(HrcNode_get_init_assign_exprs(tree)), 2);
    EXPECT_EQ(size(HrcNode_get_trans_exprs(tree)), 1);
    ASSERT_NE(child(tree, "n"), nullptr);
    EXPECT_EQ(var_names(child(tree, "n")), std::vector<std::string>{"z"});
    EXPECT_EQ(size(HrcNode_get_invar_exprs(child(tree, "n"))), 0) << "the INVARs do not read z";
    EXPECT_EQ(size(HrcNode_get_justice_exprs(child(tree, "n"))), 1);
    EXPECT_EQ(size(HrcNode_get_ltl_properties(child(tree, "n"))), 1);
    HrcNode_destroy_recur(tree);
  }
  {
    // An instance keeps everything declared in it and below it.
    HrcNode_ptr tree = localize({"n"}, true);
    ASSERT_NE(tree, nullptr) << err.take();
    HrcNode_ptr n = child(tree, "n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(var_names(n), (std::vector<std::string>{"z", "w"}));
    EXPECT_EQ(size(HrcNode_get_invar_exprs(n)), 2);
    EXPECT_EQ(size(HrcNode_get_invar_properties(n)), 1);
    EXPECT_EQ(size(HrcNode_get_next_assign_exprs(n)), 2);
    HrcNode_destroy_recur(tree);
  }
  {
    // A formal parameter keeps its actual; the actual's variable, in the
    // parent's context, is declared there.
    HrcNode_ptr tree = localize({"p.go"}, false);
    ASSERT_NE(tree, nullptr) << err.take();
    HrcNode_ptr p = child(tree, "p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(HrcNode_get_formal_parameters_num(p), 1);
    EXPECT_EQ(var_names(p), std::vector<std::string>{});
    EXPECT_EQ(var_names(tree), std::vector<std::string>{"go"});
    HrcNode_destroy_recur(tree);
  }
  {
    // An array DEFINE of a counter.
    HrcNode_ptr tree = localize({"p.hi.low[1]"}, true);
    ASSERT_NE(tree, nullptr) << err.take();
    HrcNode_ptr hi = child(child(tree, "p"), "hi");
    ASSERT_NE(hi, nullptr);
    EXPECT_EQ(size(HrcNode_get_array_defines(hi)), 1);
    EXPECT_EQ(var_names(hi), std::vector<std::string>{"c"});
    ASSERT_NE(child(child(tree, "p"), "lo"), nullptr) << "hi's en is lo.at_top";
    HrcNode_destroy_recur(tree);
  }
}

TEST_F(HrcLocalizeTest, UnknownSymbolsAreErrors) {
  ASSERT_EQ(read_model(kModel), 0) << err.take();
  for (const char* bad : {"p.nothing", "q", "p.lo.c.d"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(localize({bad}, true), nullptr);
    EXPECT_NE(err.take().find("HrcLocalization: Undefined symbol \"" + std::string(bad) + "\""), std::string::npos);
  }
  // The shell goes on: the same environment localises again.
  HrcNode_ptr tree = localize({"go"}, true);
  ASSERT_NE(tree, nullptr) << err.take();
  HrcNode_destroy_recur(tree);
}

// The localised model flattens to a machine on which the properties over
// the symbols of interest get the BDD engine's verdicts of the original.
TEST_F(HrcLocalizeTest, TheLocalisedModelKeepsTheVerdicts) {
  struct Case {
    std::vector<std::string> symbols;
    std::vector<std::pair<std::string, std::string>> props;
  };
  const std::vector<Case> cases = {
      {{"p.lo.c"},
       {{"check_invar", "p.lo.c <= 2"}, {"check_invar", "p.lo.c <= 1"}, {"check_ctlspec", "AG EF p.lo.c = 2"},
        {"check_ctlspec", "AG (p.lo.c = 2 -> AX p.lo.c != 1)"}}},
      {{"p.both", "flag[0]"},
       {{"check_invar", "!p.both"}, {"check_ctlspec", "AG (p.both -> AX flag[0])"},
        {"check_ctlspec", "EF p.both"}, {"check_invar", "p.hi.c <= 3"}, {"check_invar", "flag[0] -> p.hi.c != 0"}}},
      {{"n.z", "flag[1]"},
       {{"check_ctlspec", "AG (flag[1] -> AX flag[1])"}, {"check_ctlspec", "EF flag[1]"},
        {"check_invar", "!flag[1]"}}},
      {{"p.hi.low[0]"}, {{"check_invar", "p.hi.low[0] | p.hi.c > 0"}, {"check_ctlspec", "AG EF p.hi.low[1]"}}},
      {{"n.w"}, {{"check_invar", "n.w != 3"}, {"check_ctlspec", "AG EF n.w = 0"}, {"check_ctlspec", "AG (n.w = 2 -> AX n.w = 3)"}}},
  };
  std::vector<bool> seen;
  for (const Case& c : cases) {
    std::string label;
    for (const auto& s : c.symbols) label += s + " ";
    SCOPED_TRACE(label);
    ASSERT_EQ(load(write_file("orig.smv", kModel)), 0) << err.take();
    const std::vector<bool> expected = verdicts(c.props);
    seen.insert(seen.end(), expected.begin(), expected.end());
    HrcNode_ptr tree = localize(c.symbols, true);
    ASSERT_NE(tree, nullptr) << err.take();
    const std::string flat = write_flat(tree, "local.smv");
    HrcNode_destroy_recur(tree);
    ASSERT_EQ(Cmd_execute_command_line(env, "reset"), 0) << err.take();
    ASSERT_EQ(load(flat), 0) << err.take() << text_of(flat);
    EXPECT_EQ(verdicts(c.props), expected) << text_of(flat);
    // The sibling that nothing needs is not in the flat model.
    if (c.symbols[0] == "n.w") {
      EXPECT_EQ(text_of(flat).find("p.lo"), std::string::npos) << text_of(flat);
      EXPECT_EQ(text_of(flat).find("n.z"), std::string::npos) << text_of(flat);
    }
    ASSERT_EQ(Cmd_execute_command_line(env, "reset"), 0) << err.take();
  }
  // The cases tell true from false.
  EXPECT_NE(std::count(seen.begin(), seen.end(), true), 0);
  EXPECT_NE(std::count(seen.begin(), seen.end(), false), 0);
}

// On every subset of a small model's variables, the localised model keeps
// the verdict of every property whose variables are all in the subset.
TEST_F(HrcLocalizeTest, EverySubsetKeepsTheVerdictsOfItsProperties) {
  const char* model =
      "MODULE m(x)\nVAR y : boolean;\nASSIGN init(y) := FALSE; next(y) := x;\n"
      "MODULE main\nVAR a : boolean; b : 0..2; i : m(a);\n"
      "ASSIGN init(a) := FALSE; next(a) := !a; init(b) := 0;\n"
      "TRANS next(b) = (a ? (b + 1) mod 3 : b)\n";
  const std::vector<std::string> vars = {"a", "b", "i.y"};
  // (variables read, command, formula)
  const std::vector<std::tuple<unsigned, std::string, std::string>> props = {
      {1, "check_ctlspec", "AG (a -> AX !a)"},       {1, "check_invar", "a"},
      {2, "check_invar", "b < 2"},                   {2, "check_ctlspec", "AG EF b = 2"},
      {4, "check_invar", "!i.y"},                    {4, "check_ctlspec", "AG EF i.y"},
      {5, "check_ctlspec", "AG (a -> AX i.y)"},      {3, "check_ctlspec", "AG (b = 1 -> EF (b = 2 & !a))"},
      {6, "check_invar", "i.y -> b != 3"}};
  ASSERT_EQ(load(write_file("small.smv", model)), 0) << err.take();
  std::vector<std::pair<std::string, std::string>> all;
  for (const auto& [mask, cmd, f] : props) all.emplace_back(cmd, f);
  const std::vector<bool> expected = verdicts(all);
  for (unsigned subset = 1; subset < 8; ++subset) {
    SCOPED_TRACE("subset " + std::to_string(subset));
    ASSERT_EQ(Cmd_execute_command_line(env, "reset"), 0) << err.take();
    ASSERT_EQ(load(dir + "/small.smv"), 0) << err.take();
    std::vector<std::string> names;
    for (unsigned k = 0; k < vars.size(); ++k)
      if (subset & (1u << k)) names.push_back(vars[k]);
    HrcNode_ptr tree = localize(names, true);
    ASSERT_NE(tree, nullptr) << err.take();
    const std::string flat = write_flat(tree, "small_local.smv");
    HrcNode_destroy_recur(tree);
    ASSERT_EQ(Cmd_execute_command_line(env, "reset"), 0) << err.take();
    ASSERT_EQ(load(flat), 0) << err.take() << text_of(flat);
    std::vector<std::pair<std::string, std::string>> mine;
    std::vector<bool> want;
    for (size_t p = 0; p < props.size(); ++p)
      if ((std::get<0>(props[p]) & ~subset) == 0) {
        mine.emplace_back(std::get<1>(props[p]), std::get<2>(props[p]));
        want.push_back(expected[p]);
      }
    EXPECT_EQ(verdicts(mine), want) << text_of(flat);
  }
}

TEST_F(HrcLocalizeTest, AnOrderingFileNamesTheSymbols) {
  ASSERT_EQ(read_model(kModel), 0) << err.take();
  const std::string ord = write_file("vars.ord", "n.w\n");
  HrcNode_ptr tree = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { tree = Hrc_localize_from_ordering_file(hierarchy(), ord.c_str(), true); }))
      << err.take();
  ASSERT_NE(child(tree, "n"), nullptr);
  EXPECT_EQ(var_names(child(tree, "n")), std::vector<std::string>{"w"});
  EXPECT_EQ(child(tree, "p"), nullptr);
  HrcNode_destroy_recur(tree);
  const std::string missing = dir + "/none.ord";
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Hrc_localize_from_ordering_file(hierarchy(), missing.c_str(), true); }));
  EXPECT_NE(err.take().find("none.ord"), std::string::npos);
}

// Kept elements stay in the order of their source module.
TEST_F(HrcLocalizeTest, KeptElementsKeepTheSourceOrder) {
  ASSERT_EQ(read_model(kModel), 0) << err.take();
  HrcNode_ptr tree = localize({"n"}, true);
  ASSERT_NE(tree, nullptr) << err.take();
  HrcNode_ptr source = child(hierarchy(), "n");
  HrcNode_ptr n = child(tree, "n");
  ASSERT_NE(n, nullptr);
  auto elements = [](OlistIter it) {
    std::vector<node_ptr> v;
    for (; !OlistIter_is_end(it); it = OlistIter_next(it)) v.push_back(static_cast<node_ptr>(OlistIter_element(it)));
    return v;
  };
  EXPECT_EQ(elements(HrcNode_get_invar_exprs(n)), elements(HrcNode_get_invar_exprs(source)));
  EXPECT_EQ(elements(HrcNode_get_justice_exprs(n)), elements(HrcNode_get_justice_exprs(source)));
  EXPECT_EQ(elements(HrcNode_get_ltl_properties(n)), elements(HrcNode_get_ltl_properties(source)));
  EXPECT_EQ(size(HrcNode_get_compassion_exprs(n)), 1);
  EXPECT_EQ(size(HrcNode_get_invar_exprs(n)), 2);
  HrcNode_destroy_recur(tree);
}

TEST_F(HrcLocalizeTest, TheSelfTestNeedsAHierarchy) {
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Hrc_localize_test(env, true, nullptr); }));
  EXPECT_NE(err.take().find("The hierarchy has not been built yet"), std::string::npos);
  EXPECT_EQ(localize({"x"}, true), nullptr);
  EXPECT_NE(err.take().find("The hierarchy has not been built yet"), std::string::npos);
}

TEST_F(HrcLocalizeTest, TheSelfTestRunsEverySubsetAndEveryStep) {
  // Three variables, one of them in an instance with a parameter.
  ASSERT_EQ(read_model("MODULE m(x)\nVAR y : boolean;\nASSIGN next(y) := x;\n"
                       "MODULE main\nVAR a : boolean; b : 0..2; i : m(a);\nASSIGN next(a) := !a;\n"
                       "TRANS next(b) != b\nINVARSPEC b < 3\n"),
            0)
      << err.take();
  err.take();
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { Hrc_localize_test(env, true, nullptr); })) << err.take();
  const std::string text = err.take();
  EXPECT_EQ(text.rfind("Localization on powerset:\n", 0), 0u) << text;
  int subsets = 0;
  for (size_t at = 0; (at = text.find("Testing localizer on subset ", at)) != std::string::npos; ++at) ++subsets;
  int oks = 0;
  for (size_t at = 0; (at = text.find(": OK\n", at)) != std::string::npos; ++at) ++oks;
  EXPECT_EQ(subsets, 7) << text;  // the non-empty subsets of {a, b, i.y}
  EXPECT_EQ(oks, 7) << text;
  EXPECT_NE(text.find("{a, b, i.y}"), std::string::npos) << text;

  const std::string path = dir + "/steps.smv";
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { Hrc_localize_test(env, false, path.c_str()); })) << err.take();
  EXPECT_EQ(err.take(), "Step 1 (FH creation): OK\nStep 2 (SEXPFSM creation): OK\n"
                        "Step 3 (ST population): OK\nStep 4 (FH dumping): OK\n");
  const std::string flat = text_of(path);
  EXPECT_NE(flat.find("MODULE main"), std::string::npos) << flat;
  EXPECT_NE(flat.find("i.y"), std::string::npos) << flat;
  EXPECT_NE(flat.find("INVARSPEC"), std::string::npos) << flat;
}

TEST(HrcLocalizeSubsets, EachSubsetOfASizeOnce) {
  Set_Pkg_init();
  // Distinct pointers stand for members.
  node_ptr m[4];
  static node dummy[4];
  Set_t s = Set_make_empty();
  for (int i = 0; i < 4; ++i) s = Set_add_member(s, m[i] = &dummy[i]);
  const int expected[] = {1, 4, 6, 4, 1};
  for (int k = 0; k <= 4; ++k) {
    std::vector<Set_t> subsets = hrc_localize_subsets(s, k);
    EXPECT_EQ(static_cast<int>(subsets.size()), expected[k]) << k;
    for (Set_t x : subsets) {
      EXPECT_EQ(Set_get_size(x), k);
      Set_release(x);
    }
  }
  Set_release(s);
  Set_Pkg_quit();
}

}  // namespace

namespace {

// A chain of instances, each reading the previous one through its
// parameter, beside an independent chain: localising on a cell brings the
// cells it reads, with their variables and assignments; the next cell,
// whose parameter reads it, is an empty instance (an assignment is kept for
// what its left side depends on); the rest and the other chain stay out.
TEST_F(HrcLocalizeTest, ALongChainOfInstances) {
  const int n = 60;
  std::string model = "MODULE cell(prev)\nVAR v : boolean;\nASSIGN init(v) := FALSE; next(v) := prev;\n"
                      "MODULE main\nVAR\n";
  for (int i = 0; i < n; ++i) {
    model += "  c" + std::to_string(i) + " : cell(" + (i == 0 ? std::string("TRUE") : "c" + std::to_string(i - 1) + ".v") + ");\n";
    model += "  d" + std::to_string(i) + " : cell(" + (i == 0 ? std::string("FALSE") : "d" + std::to_string(i - 1) + ".v") + ");\n";
  }
  ASSERT_EQ(read_model(model), 0) << err.take();
  HrcNode_ptr tree = localize({"c30.v"}, true);
  ASSERT_NE(tree, nullptr) << err.take();
  EXPECT_EQ(Slist_get_size(HrcNode_get_child_hrc_nodes(tree)), 32);
  for (int i = 0; i < n; ++i) {
    HrcNode_ptr c = child(tree, ("c" + std::to_string(i)).c_str());
    if (i <= 30) {
      ASSERT_NE(c, nullptr) << i;
      EXPECT_EQ(var_names(c), std::vector<std::string>{"v"}) << i;
      EXPECT_EQ(size(HrcNode_get_next_assign_exprs(c)), 1) << i;
      EXPECT_EQ(HrcNode_get_formal_parameters_num(c), 1) << i;
    } else if (i == 31) {
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(HrcNode_get_symbols_num(c), 0);
    } else {
      EXPECT_EQ(c, nullptr) << i;
    }
    EXPECT_EQ(child(tree, ("d" + std::to_string(i)).c_str()), nullptr) << i;
  }
  HrcNode_destroy_recur(tree);
}

}  // namespace

namespace {

// An instance passed as a parameter: names read through the formal resolve
// to the instance's own variables.
TEST_F(HrcLocalizeTest, AnInstanceAsAParameter) {
  const std::string model = "MODULE box\nVAR b : boolean;\nASSIGN next(b) := !b;\n"
                            "MODULE user(q)\nVAR u : boolean;\nASSIGN next(u) := q.b;\n"
                            "MODULE main\nVAR k : box; s : user(k); t : box;\nINVARSPEC s.u | !s.u\n";
  const std::vector<std::pair<std::string, std::string>> props = {
      {"check_ctlspec", "AG (k.b -> AX (s.u -> AX !s.u))"}, {"check_ctlspec", "AG (s.u -> AX s.u)"}};
  ASSERT_EQ(load(write_file("inst_orig.smv", model)), 0) << err.take();
  const std::vector<bool> expected = verdicts(props);
  EXPECT_EQ(expected, (std::vector<bool>{true, false}));
  HrcNode_ptr tree = localize({"s.u"}, true);
  ASSERT_NE(tree, nullptr) << err.take();
  ASSERT_NE(child(tree, "k"), nullptr);
  EXPECT_EQ(var_names(child(tree, "k")), std::vector<std::string>{"b"});
  EXPECT_EQ(child(tree, "t"), nullptr);
  ASSERT_NE(child(tree, "s"), nullptr);
  EXPECT_EQ(HrcNode_get_formal_parameters_num(child(tree, "s")), 1);
  const std::string flat = write_flat(tree, "inst.smv");
  HrcNode_destroy_recur(tree);
  ASSERT_EQ(Cmd_execute_command_line(env, "reset"), 0) << err.take();
  ASSERT_EQ(load(flat), 0) << err.take() << text_of(flat);
  EXPECT_EQ(verdicts(props), expected) << text_of(flat);
}

}  // namespace
