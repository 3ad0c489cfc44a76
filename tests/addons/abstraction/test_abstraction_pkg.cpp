// The abstraction package in a started environment: its option, the
// configuration request and printer, the manager's layers, predicates and
// mirrors, and the predicate files written and read back, with the errors
// of the model's declarations.
#include <fstream>
#include <string>
#include <vector>

#include "abstraction_fixture.h"
#include "addons/abstraction/absPredicates.h"
#include "addons/abstraction/abstractionOpts.h"
#include "addons/abstraction/abstractionPkg.h"
#include "core/compile/symb_table/SymbLayer.h"

namespace {

// The order of the PRED and MIRROR declarations matters, because tests pick them by zero-based
// index: predicate 1 is x < y and mirror 2 is go. x wraps round 0..3 and y moves only when x = 3.
// A mirror of x counts as two, one for each of its bits.
const char* const kModel =
    "MODULE main\n"
    "VAR x : 0..3; y : 0..3; b : boolean; s : {idle, busy};\n"
    "IVAR go : boolean;\n"
    "DEFINE top := x = 3;\n"
    "ASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n"
    "  init(y) := 0; next(y) := case x = 3 : (y + 1) mod 4; TRUE : y; esac;\n"
    "  init(b) := FALSE; next(b) := !b;\n"
    "  init(s) := idle; next(s) := case go : busy; TRUE : idle; esac;\n"
    "PRED top; PRED x < y; PRED b;\n"
    "MIRROR b; MIRROR x; MIRROR go;\n";

// Compared as a whole text, so the blank after "on" in the bdd line is part of what is expected.
const char* const kFreshConfig =
    "Type: drev\nInput: sexp\nOutput:\n  bdd : on \n  sexp : on\n  boolsexp : on\n"
    "D'Agostino optimization: off\nThreshold: off\nBackjumping: off\n";

class AbstractionPkgTest : public AbstractionTest {};

TEST_F(AbstractionPkgTest, OptionIsListedBySetWithItsDefault) {
  ASSERT_EQ(Cmd_execute_command_line(env, "set"), 0) << err.take();
  const std::string listing = out.take();
  EXPECT_NE(listing.find("abstraction.engine"), std::string::npos) << listing;
  // The blank after the name makes the search stop at the table row, where padding follows the
  // name.
  const size_t at = listing.find("abstraction.engine ");
  ASSERT_NE(at, std::string::npos) << listing;
  // The row is cut at its newline and its first 50 characters are dropped, so the quoted value
  // must start exactly 50 characters after the start of the name and end the row. A shorter row
  // makes the second substr throw instead of failing the comparison.
  EXPECT_EQ(listing.substr(at, listing.find('\n', at) - at).substr(50), "\"drev\"");
  EXPECT_EQ(Abstraction_get_opts(opts).engine, ABSTRACTION_ENGINE_DREV);
  EXPECT_EQ(Cmd_execute_command_line(env, "set abstraction.engine structural"), 0) << err.take();
  EXPECT_EQ(Abstraction_get_opts(opts).engine, ABSTRACTION_ENGINE_STRUCTURAL);
  // A refused value returns a non-zero status and leaves the earlier setting in force, which is
  // why the next check still finds structural.
  EXPECT_NE(Cmd_execute_command_line(env, "set abstraction.engine smt"), 0);
  EXPECT_EQ(Abstraction_get_opts(opts).engine, ABSTRACTION_ENGINE_STRUCTURAL);
  err.take();
}

TEST_F(AbstractionPkgTest, ConfigurationRequestsAndPrinter) {
  ASSERT_EQ(Abstraction_print_config(env), 0);
  EXPECT_EQ(out.take(), kFreshConfig);

  AbstractionConfigRequest r;
  // Init puts -1 in the fields, meaning "leave as it is". A caller then fills in just the settings
  // it wants to change.
  Abstraction_config_request_init(&r);
  EXPECT_EQ(r.type, -1);
  EXPECT_EQ(r.output_boolsexp, -1);
  // all -1: nothing changes
  ASSERT_EQ(Abstraction_set_config(env, &r), 0);
  Abstraction_print_config(env);
  EXPECT_EQ(out.take(), kFreshConfig);

  // Type 3 is bddarray. One positive threshold both enables the limit and sets its value. The
  // input, the bdd and boolsexp outputs and backjumping are still -1, so their printed lines match
  // the fresh configuration.
  r.type = 3;
  r.threshold = 500;
  r.dagostino = 1;
  r.output_sexp = 0;
  Abstraction_set_config(env, &r);
  Abstraction_print_config(env);
  EXPECT_EQ(out.take(),
            "Type: bddarray\nInput: sexp\nOutput:\n  bdd : on \n  sexp : off\n  boolsexp : on\n"
            "D'Agostino optimization: on\nThreshold: on (limit = 500)\nBackjumping: off\n");
  // Turning sexp off clears its bit alone in the manager's output mask; the other two bits
  // survive.
  EXPECT_EQ(AbstractionMgr_get_outputs(mgr()), ABSTRACTION_OUTPUT_BDD | ABSTRACTION_OUTPUT_BOOLSEXP);

  // threshold 0 disables it and keeps the value
  Abstraction_config_request_init(&r);
  // The request was reset first, so the earlier dagostino and output_sexp values are not sent a
  // second time.
  r.type = 1;
  r.threshold = 0;
  Abstraction_set_config(env, &r);
  EXPECT_FALSE(OptsHandler_get_bool_option_value(opts, "qe.hybrid.threshold_enabled"));
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "qe.hybrid.threshold_value"), 500);
  // The input kind was not requested: choosing type 1 moves it from sexp to bdd.
  EXPECT_EQ(AbstractionMgr_get_input_kind(mgr()), ABSTRACTION_INPUT_BDD);
  Abstraction_print_config(env);
  const std::string bool_engine = out.take();
  // "Type: bool" has 10 characters, so its newline is at index 10. Searching from 11 finds the end
  // of the second line, and the + 1 keeps that newline, which leaves the first two lines.
  EXPECT_EQ(bool_engine.substr(0, bool_engine.find('\n', 11) + 1), "Type: bool\nInput: bdd\n");
  // a type out of range is ignored
  r.type = 9;
  Abstraction_set_config(env, &r);
  // Still the engine chosen by type 1 in the previous request.
  EXPECT_EQ(Abstraction_get_opts(opts).engine, ABSTRACTION_ENGINE_BDD);
}

TEST_F(AbstractionPkgTest, ReadOptsTableAndNames) {
  struct Row {
    int type;
    int engine;
    bool partitioning;
    bool dagostino;
  };
  // Five type codes map onto four engines. Types 2 and 3 share engine 2 and differ in the hybrid
  // options: type 3 turns partitioning on. Type 4 therefore becomes engine 3.
  const Row rows[] = {{0, 0, false, false}, {1, 1, false, false}, {2, 2, false, false}, {3, 2, true, true},
                      {4, 3, false, false}};
  for (const Row& row : rows) {
    AbstractionOpts o = Abstraction_get_default_opts();
    EXPECT_EQ(o.drev_opts.engine, QE_DREV_FM);
    EXPECT_EQ(o.hybrid_opts.threshold_value, 300);
    // Every row passes the same arguments, but just type 3 carries them into the hybrid options:
    // its threshold becomes 42 and dagostino is set. The other types keep the default threshold of
    // 300.
    Abstraction_read_opts(&o, row.type, true, false, 42, false);
    EXPECT_EQ(o.engine, row.engine) << row.type;
    EXPECT_EQ(o.hybrid_opts.partitioning, row.partitioning) << row.type;
    EXPECT_EQ(o.hybrid_opts.dagostino, row.dagostino) << row.type;
    EXPECT_EQ(o.hybrid_opts.threshold_value, row.type == 3 ? 42 : 300) << row.type;
  }
  const char* const types[] = {"drev", "bool", "bdd", "bddarray", "structural"};
  // The position in the array is the type code, so both directions of the conversion are checked
  // against one list.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Abstraction_type_from_string(types[i]), i);
    EXPECT_STREQ(Abstraction_type_to_string(i), types[i]);
  }
  // An unknown type name gives -1 because 0 is a valid type (drev). Input codes start above 0, so
  // there an unknown name gives 0, and 0 has no name.
  EXPECT_EQ(Abstraction_type_from_string("hybrid"), -1);
  EXPECT_EQ(Abstraction_type_to_string(5), nullptr);
  EXPECT_EQ(Abstraction_input_from_string("boolsexp"), 2);
  EXPECT_EQ(Abstraction_input_from_string("xml"), 0);
  EXPECT_STREQ(Abstraction_input_to_string(3), "bdd");
  EXPECT_EQ(Abstraction_input_to_string(0), nullptr);
}

TEST_F(AbstractionPkgTest, InvalidEngineCodesEndTheProgram) {
  AbstractionOpts o = Abstraction_get_default_opts();
  // EXPECT_EXIT runs the call in a child process, so the exit with status 4 does not end the test
  // run. Code 5 is the first one past the last valid type, 4.
  EXPECT_EXIT(Abstraction_read_opts(&o, 5, false, false, 0, false), ::testing::ExitedWithCode(4),
              "Abstraction_read_opts: reached invalid code");
}

TEST_F(AbstractionPkgTest, ManagerLayersPredicatesAndMirrors) {
  load(kModel);
  SymbTable* ast = st(abs_env());
  EXPECT_TRUE(SymbTable_has_layer(ast, "model00"));
  // Layer names carry a running two-digit number: model00 is there after loading, and this call
  // adds model01.
  EXPECT_EQ(AbstractionMgr_new_layer(mgr()), 0);
  EXPECT_TRUE(SymbTable_has_layer(ast, "model01"));
  EXPECT_TRUE(SymbTable_is_layer_in_class(ast, "model01", ABSTRACTION_MODEL_CLASS));

  node_ptr p = expr("x < y");
  AbstractionMgr_add_predicate(mgr(), p);
  node_ptr v = AbstractionMgr_get_abstract_var(mgr(), p);
  // rfind with position 0 is a prefix test. The rest of the name is generated, so it is left open.
  EXPECT_EQ(print(abs_env(), v).rfind("p_", 0), 0u) << print(abs_env(), v);
  EXPECT_TRUE(SymbTable_is_symbol_state_var(ast, v));
  // Nodes are compared by pointer: the map from variable back to predicate must return the very
  // node that was added.
  EXPECT_EQ(AbstractionMgr_get_predicate_of_var(mgr(), v), p);
  // the fresh name is not a concrete symbol
  EXPECT_FALSE(SymbTable_is_symbol_declared(st(env), Abstraction_name_to_var(st(env), print(abs_env(), v).c_str())));
  // b is a state variable in the model, yet its abstract variable is an input: the function called
  // decides the kind, not the variables in the predicate.
  AbstractionMgr_add_named_input_predicate(mgr(), expr("b"), "pb");
  EXPECT_TRUE(SymbTable_is_symbol_input_var(ast, AbstractionMgr_get_abstract_var(mgr(), expr("b"))));

  // two bits of one scalar: the variable is declared once, each bit maps to
  // its own abstract bit
  BoolEnc* bool_enc = static_cast<BoolEnc*>(VamorEnv_get_value(env, ENV_BOOL_ENCODER));
  // y ranges over 0..3 and so needs two bits. The list belongs to the caller, who destroys it
  // after the loop.
  NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, expr("y"));
  ASSERT_EQ(NodeList_get_length(bits), 2);
  std::vector<node_ptr> images;
  for (ListIter_ptr i = NodeList_first_iter(bits); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
    AbstractionMgr_add_mirror(mgr(), NodeList_elem_at(bits, i));
    images.push_back(AbstractionMgr_get_abstract_var(mgr(), NodeList_elem_at(bits, i)));
    EXPECT_TRUE(AbstractionMgr_is_mirror(mgr(), NodeList_elem_at(bits, i)));
  }
  NodeList_destroy(bits);
  EXPECT_NE(images[0], images[1]);
  EXPECT_EQ(print(abs_env(), images[0]).rfind("y.", 0), 0u) << print(abs_env(), images[0]);
  // The manager recognises a mirror by its abstract image as well as by the concrete bit tested in
  // the loop.
  EXPECT_TRUE(AbstractionMgr_is_mirror(mgr(), images[1]));
  // Mirroring single bits still declares the whole scalar y in the abstract table, as a state
  // variable.
  EXPECT_TRUE(SymbTable_is_symbol_state_var(ast, e2e_port_expr(env, abs_env(), expr("y"))));
  // A mirror keeps the kind of its concrete variable: go is an IVAR, so its image is an input.
  AbstractionMgr_add_mirror(mgr(), expr("go"));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(ast, AbstractionMgr_get_abstract_var(mgr(), expr("go"))));

  // the copy has fresh variables for the same predicates, then the mirrors
  AbstractionMgr* copy = AbstractionMgr_copy(mgr());
  // Two predicates, x < y and the named one on b. The three mirrors are the two bits of y and go.
  EXPECT_EQ(NodeList_get_length(AbstractionMgr_get_predicates(copy)), 2);
  EXPECT_EQ(NodeList_get_length(AbstractionMgr_get_mirrors(copy)), 3);
  EXPECT_TRUE(AbstractionMgr_is_predicate(copy, p));
  AbstractionMgr_destroy(copy);
}

TEST_F(AbstractionPkgTest, OutputBitsChooseTheStoredMachines) {
  load(kModel);
  AbstractionMgr_add_predicate(mgr(), expr("x = 3"));
  AbstractionMgr_add_mirror(mgr(), expr("b"));
  const AbstractionOpts o = Abstraction_get_opts(opts);
  struct Row {
    int outputs;
    bool bdd, sexp, boolsexp, hierarchy;
  };
  // The mask 1 asks for the BDD machine, 4 for the boolean expression machine and 7 for all three.
  // The flat hierarchy is stored along with the expression machines and is absent when the BDD
  // machine alone is wanted.
  for (const Row& row : {Row{1, true, false, false, false}, Row{4, false, false, true, true},
                         Row{7, true, true, true, true}}) {
    // The mask has to be set before the make, which reads it to decide what to store.
    AbstractionMgr_set_outputs(mgr(), row.outputs);
    ASSERT_EQ(AbstractionMgr_make(mgr(), o), 0) << err.take();
    EXPECT_TRUE(AbstractionMgr_is_built(mgr()));
    EXPECT_EQ(VamorEnv_has_value(abs_env(), ENV_BDD_FSM), row.bdd) << row.outputs;
    EXPECT_EQ(VamorEnv_has_value(abs_env(), ENV_SEXP_FSM), row.sexp) << row.outputs;
    EXPECT_EQ(VamorEnv_has_value(abs_env(), ENV_BOOL_FSM), row.boolsexp) << row.outputs;
    EXPECT_EQ(VamorEnv_has_value(abs_env(), ENV_FLAT_HIERARCHY), row.hierarchy) << row.outputs;
    // A new layer invalidates the build and removes its machines from the abstract environment.
    // Without this step the BDD machine of the first row would still be there when the second row
    // expects none.
    AbstractionMgr_new_layer(mgr());
    EXPECT_FALSE(AbstractionMgr_is_built(mgr()));
    EXPECT_FALSE(VamorEnv_has_value(abs_env(), ENV_BDD_FSM));
    EXPECT_FALSE(VamorEnv_has_value(abs_env(), ENV_FLAT_HIERARCHY));
  }
  // the make timer measured the three builds
  Abstraction_print_make_timer(env, out.file());
  EXPECT_NE(out.take().find(" # "), std::string::npos);
}

TEST_F(AbstractionPkgTest, ExpressionMemoIsDroppedByNewMirrors) {
  load(kModel);
  AbstractionMgr_add_predicate(mgr(), expr("x = 3"));
  AbstractionOpts o = Abstraction_get_opts(opts);
  // the abstract encoders know the variables of the layers built
  ASSERT_EQ(AbstractionMgr_make(mgr(), o), 0) << err.take();
  // x = 3 is the sole predicate, so y = 1 cannot be expressed in the abstract model. The
  // overapproximation drops that conjunct, and what is left is the abstract variable of x = 3.
  node_ptr e = expr("x = 3 & y = 1");
  node_ptr first = AbstractionMgr_overapprox_expr(mgr(), e, o);
  EXPECT_EQ(print(abs_env(), first), print(abs_env(), AbstractionMgr_get_abstract_var(mgr(), expr("x = 3"))));
  // keyed by the expression alone: other options give the first result
  AbstractionOpts bdd = o;
  bdd.engine = ABSTRACTION_ENGINE_BDD;
  EXPECT_EQ(AbstractionMgr_overapprox_expr(mgr(), e, bdd), first);
  AbstractionMgr_new_layer(mgr());
  AbstractionMgr_add_mirror(mgr(), expr("b"));
  // The abstract model must be made again before b is used, so that the encoders know the variable
  // of the new layer.
  ASSERT_EQ(AbstractionMgr_make(mgr(), o), 0) << err.take();
  node_ptr again = AbstractionMgr_overapprox_expr(mgr(), expr("x = 3 & y = 1 & b"), bdd);
  EXPECT_NE(print(abs_env(), again).find("b"), std::string::npos) << print(abs_env(), again);
}

TEST_F(AbstractionPkgTest, PredicateFilesRoundTrip) {
  load(kModel);
  const std::string empty = dir + "/empty.preds";
  ASSERT_EQ(Abstraction_write_predicates(env, empty.c_str()), 0);
  EXPECT_EQ(file_text(empty), "PREDICATES\n");
  // An empty list prints as three dashes under its heading.
  Abstraction_print_predicates(env);
  EXPECT_EQ(out.take(), "Predicates:\n  ---\nMirrors:\n  ---\n");

  // The flag true takes all declarations of the model; the two -1 indices select none
  // individually.
  ASSERT_EQ(Abstraction_add_model_predicates(env, true, -1, -1), 0) << err.take();
  NodeList_ptr preds = AbstractionMgr_get_predicates(mgr());
  EXPECT_EQ(NodeList_get_length(preds), 3);
  // b and the two bits of x; the input go
  EXPECT_EQ(NodeList_get_length(AbstractionMgr_get_mirrors(mgr())), 4);
  const std::string path = dir + "/m.preds";
  ASSERT_EQ(Abstraction_write_predicates(env, path.c_str()), 0);
  const std::string text = file_text(path);
  // The predicate top is written as its definition, x = 3, since declarations are flattened before
  // they are stored. The order is that of the model. Just the start of the text is compared, up to
  // the first mirror.
  EXPECT_EQ(text.rfind("PREDICATES\nPRED x = 3;\nPRED x < y;\nPRED b;\nMIRROR b;\n", 0), 0u) << text;

  // a second manager reads the file: the same predicates and mirrors
  AbstractionMgr* first = static_cast<AbstractionMgr*>(VamorEnv_remove_value(env, ABSTRACTION_MGR_KEY));
  // Removing the value above hands the first manager to the test without destroying it, which
  // frees the key for a second one. Both live in the same environment, so equal expressions are
  // the same nodes and their lists can be compared by pointer.
  VamorEnv_set_value(env, ABSTRACTION_MGR_KEY, AbstractionMgr_create(env));
  ASSERT_EQ(Abstraction_read_predicates(env, path.c_str()), 0) << err.take();
  // Compares the nodes and their order: the same predicates in another order would not pass.
  auto same = [](NodeList_ptr a, NodeList_ptr b) {
    std::vector<node_ptr> va, vb;
    for (ListIter_ptr i = NodeList_first_iter(a); !NodeListIter_is_end(i); i = NodeListIter_next(i))
      va.push_back(NodeList_elem_at(a, i));
    for (ListIter_ptr i = NodeList_first_iter(b); !NodeListIter_is_end(i); i = NodeListIter_next(i))
      vb.push_back(NodeList_elem_at(b, i));
    return va == vb;
  };
  EXPECT_TRUE(same(AbstractionMgr_get_predicates(first), AbstractionMgr_get_predicates(mgr())));
  EXPECT_TRUE(same(AbstractionMgr_get_mirrors(first), AbstractionMgr_get_mirrors(mgr())));
  // reading it again adds nothing
  ASSERT_EQ(Abstraction_read_predicates(env, path.c_str()), 0) << err.take();
  EXPECT_EQ(NodeList_get_length(AbstractionMgr_get_predicates(mgr())), 3);
  Abstraction_print_predicates(env);
  const std::string listing = out.take();
  // The generated variable name before the arrow is left out of the search, as it is not fixed.
  EXPECT_NE(listing.find(" <=> x < y\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Mirrors:\n  b \n"), std::string::npos) << listing;
  // This manager is no longer registered in the environment, so the test has to destroy it.
  AbstractionMgr_destroy(first);
}

TEST_F(AbstractionPkgTest, PredicateFileErrors) {
  load(kModel);
  EXPECT_EQ(Abstraction_write_predicates(env, (dir + "/no/such/dir/f").c_str()), 1);
  EXPECT_NE(err.take().find("cannot open"), std::string::npos);
  // The right operand of < is missing on the second line; the message must name both the file and
  // that line.
  const std::string bad = write_file("bad.preds", "PREDICATES\nPRED x < ;\n");
  EXPECT_EQ(Abstraction_read_predicates(env, bad.c_str()), 1);
  const std::string message = err.take();
  EXPECT_NE(message.find("bad.preds"), std::string::npos) << message;
  EXPECT_NE(message.find("line 2"), std::string::npos) << message;
  // The text is readable but has no PREDICATES heading. Status 2 tells this apart from status 1,
  // given when a file cannot be opened or parsed.
  const std::string other = write_file("other.preds", "INIT x = 0;\n");
  EXPECT_EQ(Abstraction_read_predicates(env, other.c_str()), 2);
  EXPECT_NE(err.take().find("no PREDICATES"), std::string::npos);
  // None of the failed reads has left a predicate behind.
  EXPECT_EQ(NodeList_get_length(AbstractionMgr_get_predicates(mgr())), 0);
  EXPECT_EQ(Abstraction_read_predicates(env, (dir + "/missing.preds").c_str()), 1);
  err.take();
}

TEST_F(AbstractionPkgTest, ModelDeclarationsByIndexAndTheirErrors) {
  load(kModel);
  // only the third mirror declaration: the input go
  ASSERT_EQ(Abstraction_add_model_predicates(env, false, -1, 2), 0) << err.take();
  // An index of -1 selects nothing of its kind, so choosing a mirror adds no predicate.
  EXPECT_EQ(NodeList_get_length(AbstractionMgr_get_predicates(mgr())), 0);
  ASSERT_EQ(NodeList_get_length(AbstractionMgr_get_mirrors(mgr())), 1);
  EXPECT_TRUE(AbstractionMgr_is_mirror(mgr(), expr("go")));
  EXPECT_EQ(Abstraction_add_model_predicates(env, false, -1, 5), 1);
  // take also empties the captured text, so each message is compared on its own.
  EXPECT_EQ(err.take(), "Invalid mirror index.\n");
  EXPECT_EQ(Abstraction_add_model_predicates(env, false, 1, -1), 0) << err.take();
  EXPECT_TRUE(AbstractionMgr_is_predicate(mgr(), expr("x < y")));
  // With three PRED declarations the valid indices are 0 to 2, which makes 3 the first one
  // refused.
  EXPECT_EQ(Abstraction_add_model_predicates(env, false, 3, -1), 1);
  EXPECT_EQ(err.take(), "Invalid predicate index.\n");
}

TEST_F(AbstractionPkgTest, BadDeclarationsAreReported) {
  load(false, "MODULE main\nVAR x : 0..3; r : real;\nASSIGN init(x) := 0;\n"
       "PRED x = 1; PRED x + 1; PRED x = 2; MIRROR r;\n");
  // Declarations are added in order until one fails. x = 1 goes in, x + 1 is a number and is
  // refused, and x = 2 is not reached, so one predicate remains.
  EXPECT_EQ(Abstraction_add_model_predicates(env, true, -1, -1), 1);
  const std::string message = err.take();
  EXPECT_EQ(message, "Error: found non boolean predicate\nx + 1\n");
  // the one before the failure stays
  EXPECT_EQ(NodeList_get_length(AbstractionMgr_get_predicates(mgr())), 1);
  // Mirror 0 is r, a real. Its domain is infinite, so it is refused with a message that names it.
  EXPECT_EQ(Abstraction_add_model_predicates(env, false, -1, 0), 1);
  EXPECT_EQ(err.take(), "Error: mirror r has infinite precision domain, which is not supported yet\n");
  // no predicate declared: index 0 is invalid
  EXPECT_EQ(Abstraction_add_model_predicates(env, false, 7, -1), 1);
  EXPECT_EQ(err.take(), "Invalid predicate index.\n");
}

}  // namespace
