// korlix_compile_model: the hierarchy, the semantic checks with the reset
// that follows an error, and the network of processes.
#include <string>
#include <vector>

#include "addons/korlix/KorlixSymbolicHA.h"
#include "addons/korlix/compile/korlixCompile.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"
#include "korlix_fixture.h"

namespace {

// Adds compile helpers to KorlixTest, whose fixture supplies the env, opts, err and write_file
// used throughout these tests.
class KorlixCompileTest : public KorlixTest {
 protected:
  int run(const std::string& line) { return Cmd_execute_command_line(env, line.c_str()); }
  /* Reads the text as a model and compiles it with the given options. */
  int compile(const std::string& text, const std::string& options = "") {
    // The options are appended to the command as they stand, so a caller has to pass a leading
    // space, as in " -d". The -1 for a failed read keeps it apart from the 0 and 1 that the tests
    // expect of the compile command.
    const std::string path = write_file("m.smv", text);
    if (run("korlix_read_model -i " + path) != 0) return -1;
    return run("korlix_compile_model" + options);
  }
  // Looked up afresh on every call, because a reset replaces the status word and a pointer kept
  // across it would be stale.
  uint32_t status() { return KorlixCompileStatus_get(korlix_compile_status(env)); }
  // The printer hands over an allocated C string, so the text is copied into s before it is freed
  // here.
  std::string print(node_ptr n) {
    char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), n);
    std::string s = text;
    std::free(text);
    return s;
  }
  // A null ctx gives a top-level name: name(nullptr, "p") is p, while name("p", "b") is p.b.
  node_ptr name(const char* ctx, const char* var) {
    node_ptr context = ctx == nullptr ? nullptr : Compile_ConcatContexts(env, nullptr, node_env_find_atom(env, ctx));
    return Compile_ConcatContexts(env, context, node_env_find_atom(env, var));
  }
};

// Ends in a newline so that a test can append further sections of P straight after it. The cases
// below rely on these kinds: x is continuous, b and c are discrete state variables, i is an input,
// and a and e are events.
const char* const PROC_HEADER =
    "MODULE P\nVAR x : continuous; b : boolean; c : boolean;\nIVAR i : boolean;\nEVENT a, e;\n";
// The leading newline closes whatever section of P came before, since the bodies have none of
// their own. Nothing follows the instance, so sections of main can be appended too.
const char* const MAIN_WITH_P = "\nMODULE main\nVAR p : P;\n";

// Each case is a model that reads without error but fails to compile. The failure itself has to
// bring the system back to a state where the next case can be read, so the loop makes no reset of
// its own.
TEST_F(KorlixCompileTest, SemanticErrorsResetTheSystemAndKeepUserOptions) {
  struct Case {
    std::string body;  // sections of module P
    std::string main;  // sections of main after the instance
    std::string options;
    std::string message;
  };
  // The convexity cases use conditions that split the values of x: x != 3 leaves x < 3 and x > 3,
  // two separate ranges. Where der(x) sits in a DEFINE, INIT and TRANS name only d, so the check
  // has to look into the body of the define to find it.
  const std::vector<Case> cases = {
      {"DEFINE d := der(x) = 0; INIT d", "", "", "Unexpected DER operator in a state formula!"},
      {"INIT i", "", "", "Unexpected input variable in a state formula!"},
      {"INVAR x != 3", "", "", "The invariant condition is not a convex formula."},
      {"INVAR x <= 3 | c", "", "", "The invariant condition is not a convex formula."},
      {"FLOW der(x) != 1", "", "", "Non-convex expression found in DER formula."},
      {"FLOW der(x) = b", "", "", "DER expression is not numeric!"},
      {"DEFINE d := der(x) = 1; TRANS d", "", "", "Unexpected DER in a next formula!"},
      {"URGENT x > 2", "", "", "Unexpected continuous variable in a URGENT formula."},
      {"FLOW x > 0 -> der(x) = 1", "", "", "Unexpected continuous variable in the left-hand side of a FLOW formula."},
      {"SYNC p, q EVENTS a, a;", "", "", "A process cannot declare synchronizations."},
      {"FLOW der(x) = 1", "", " -d", "Error, found unexpected FLOW declaration!"},
      {"", "FLOW TRUE", "", "Error, found FLOW declarations in the main node."},
      {"", "VAR y : continuous;", "", "The main node cannot declare continuous variables."},
      {"ASSIGN init(b) := TRUE; init(b) := FALSE;", "", "", "Double definition of init assign for p.b."},
      {"VAR time : real;", "", "", "multiple declaration of identifier: p.time"},
      // The main module naming a process's own time or delta.
      {"", "DEFINE p.time := 1;", "", "multiple declaration of identifier: p.time"},
      {"", "VAR p.delta : real;", "", "multiple declaration of identifier: p.delta"},
      {"", "EVENT go;", "", "Error, found EVENT declarations in the main node."},
      {"PRED b", "", "", "PRED declarations are not supported!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body + c.main);
    // Registered before each compile so that every reset has a user option to carry over.
    OptsHandler_register_user_option(opts, "user_choice", "kept");
    const std::string text = std::string(PROC_HEADER) + c.body + MAIN_WITH_P + c.main + "\n";
    EXPECT_EQ(compile(text, c.options), 1);
    EXPECT_TRUE(contains(err.take(), c.message));
    // The reset made a new status word: the model must be read again, and
    // the dispatcher still finds the (re-registered) command.
    EXPECT_EQ(status(), 0u);
    EXPECT_EQ(run("korlix_compile_model"), 1);
    EXPECT_TRUE(contains(err.take(), "A model must be read before!\n\n"));
    // Fatal, because the next line reads the option's value; a failure here also ends the
    // remaining cases.
    ASSERT_TRUE(OptsHandler_is_option_registered(opts, "user_choice"));
    EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "user_choice"), "kept");
  }
}

// The accepted invariant is convex in x: !(x != 3) is the single point x = 3, x <= 3 is one range,
// and the disjunction b | c involves discrete variables only.
TEST_F(KorlixCompileTest, ConvexInvariantsAndTheOptionThatDisablesTheCheck) {
  EXPECT_EQ(compile(std::string(PROC_HEADER) + "INVAR !(x != 3) & x <= 3 & (b | c)" + MAIN_WITH_P), 0) << err.take();
  // The first model compiled, so no error has reset the system; without this call the second
  // compile would meet a network that is already built.
  VamorCore_reset(env);
  // The value is "0" and the check is still off, so registering the option is enough to disable
  // it.
  OptsHandler_register_user_option(opts, "_korlix_disable_conv_check", "0");
  EXPECT_EQ(compile(std::string(PROC_HEADER) + "INVAR x != 3" + MAIN_WITH_P), 0) << err.take();
}

TEST_F(KorlixCompileTest, ModuleErrors) {
  EXPECT_EQ(compile("MODULE M\nMODULE M\nMODULE main\n"), 1);
  EXPECT_TRUE(contains(err.take(), "multiple declaration of identifier: M"));
  // The cycle runs through two modules: M has an instance of N, and N has one of M.
  EXPECT_EQ(compile("MODULE M\nVAR b : N;\nMODULE N\nVAR a : M;\nMODULE main\nVAR a : M;\n"), 1);
  EXPECT_TRUE(contains(err.take(), "module \"M\" is recursively defined"));
  // Declared events become constants of the process's EVENT variable, which already has stutter
  // among them, so declaring it again makes a duplicate.
  EXPECT_EQ(compile("MODULE P\nEVENT stutter, a;\nMODULE main\nVAR p : P;\n"), 1);
  const std::string e = err.take();
  EXPECT_TRUE(contains(e, "duplicate constants in the enum type of variable 'p.EVENT'")) << e;
  EXPECT_TRUE(contains(e, "Type System Violation detected")) << e;
}

TEST_F(KorlixCompileTest, CommandGuardsAndUsage) {
  EXPECT_EQ(run("korlix_compile_model"), 1);
  EXPECT_EQ(err.take(), "A model must be read before!\n\n");
  // An unknown option, a stray argument and -h all print the usage and return 1. No model has been
  // read yet, so the usage is seen to take precedence over the missing-model message.
  for (const char* bad : {"korlix_compile_model -x", "korlix_compile_model foo", "korlix_compile_model -h"}) {
    EXPECT_EQ(run(bad), 1);
    EXPECT_EQ(err.take(),
              "usage: korlix_compile_model [-h] [-d]\n   -h \t\tPrints the command usage.\n"
              "   -d \t\tAssume that the model is discrete\n");
  }
  const std::string model = test_util::source_dir() + "/tests/addons/korlix/models/two_proc.smv";
  ASSERT_EQ(run("korlix_read_model -i " + model), 0);
  ASSERT_EQ(run("korlix_compile_model -d"), 0) << err.take();
  EXPECT_EQ(KorlixCompile_get_model_type(env), KORLIX_MODEL_DISCRETE);
  // Masking with both network bits shows that the discrete one is set and the hybrid one is not,
  // whatever other bits the status holds.
  EXPECT_EQ(status() & (KORLIX_STATUS_HYBRID_NETWORK | KORLIX_STATUS_ASYNC_DISCRETE_NETWORK),
            uint32_t{KORLIX_STATUS_ASYNC_DISCRETE_NETWORK});
  // A successful compile cannot be repeated on the same system; the guard reports the existing
  // network instead.
  EXPECT_EQ(run("korlix_compile_model"), 1);
  EXPECT_TRUE(contains(err.take(), "The network of processes has already been built.\n"));
  // For a discrete model the untiming environment is the main one.
  EXPECT_EQ(KorlixTranslate_get_disc_env(env), env);
  EXPECT_NE(KorlixTranslate_get_async2sync_env(env), nullptr);
}

TEST_F(KorlixCompileTest, HybridNetworkOfProcesses) {
  const std::string text =
      "MODULE P\nVAR x : continuous; m : {on, off};\nEVENT a;\n"
      "FLOW case m = on : der(x) = 1; TRUE : der(x) = -1; esac\n"
      "URGENT m = on; URGENT m = off;\n"
      "MODULE Q\nVAR y : continuous;\n"
      "MODULE main\nVAR p : P; q : Q;\nSYNC p, q EVENTS a, discrete;\n";
  ASSERT_EQ(compile(text), 0) << err.take();
  EXPECT_EQ(KorlixCompile_get_model_type(env), KORLIX_MODEL_HYBRID);
  auto* net = KorlixTranslate_get_hybrid_network(env);
  ASSERT_NE(net, nullptr);
  auto* network = reinterpret_cast<KorlixNetwork*>(net);
  // The count of three includes the process of main, which has no name; the named count covers p
  // and q only.
  EXPECT_EQ(KorlixNetwork_get_process_count(network), 3);
  EXPECT_EQ(KorlixNetwork_count_named_processes(network), 2);
  std::vector<std::string> names;
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, network, 3); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
    node_ptr n = KorlixNetworkProcess_get_name(KorlixNetworkIter_get_process(&it));
    names.push_back(n == nullptr ? "<main>" : print(n));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"<main>", "p", "q"}));
  auto* p = static_cast<KorlixHybridProcess*>(KorlixNetwork_get_process(network, name(nullptr, "p")));
  KorlixSymbolicHA* ha = KorlixHybridProcess_get_automaton(p);
  // Each case arm turns into an implication guarded by the negation of the arms before it. The
  // TRUE arm thus applies only when p.m is not on, giving slope 1 for on and -1 for off.
  EXPECT_EQ(print(KorlixSymbolicHA_get_flow(ha)), "((p.m = on -> der (p.x)  = 1) & (!(p.m = on) -> der (p.x)  = -1))");
  // Separate URGENT sections are joined by disjunction, so either condition alone makes a state
  // urgent.
  EXPECT_EQ(print(KorlixSymbolicHA_get_urgent(ha)), "(p.m = on | p.m = off)");
  // P has no INIT section, which yields TRUE, the neutral element of a conjunction.
  EXPECT_EQ(print(KorlixSymbolicHA_get_init(ha)), "TRUE");
  // q declares no events: its event variable is {discrete}, still a variable.
  SymbTable* st = SymbTable_from_env(env);
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, name("q", "EVENT")));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, name("p", "EVENT")));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, name("p", "time")));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, name("q", "delta")));
  // The set belongs to the caller and is released below. Its size of 1 shows that the added p.time
  // is not counted next to the declared x.
  Set_t cont = KorlixHybridProcess_get_continuous_vars(p);
  EXPECT_EQ(Set_get_size(cont), 1);
  Set_release(cont);
  auto* async = reinterpret_cast<KorlixNetworkAsync*>(net);
  // Follows the SYNC declaration from p's side: when p takes a, its partner q takes discrete.
  EXPECT_EQ(print(KorlixNetworkAsync_get_partner_event(async, name(nullptr, "p"), node_env_find_atom(env, "a"),
                                                       name(nullptr, "q"))),
            "discrete");
  // A SYNC between two processes does not by itself count as a shared behavior.
  EXPECT_FALSE(KorlixNetwork_has_shared_behaviors(network));
}

/* Alike processes are made from the first one's flat expressions by
   renaming; a variable array of their module that no expression names
   leaves them renamable, and each process still has the array's elements
   (not the array's own name) among its variables, as the first has. */
TEST_F(KorlixCompileTest, AlikeProcessesHaveTheElementsOfTheirArrays) {
  const std::string text =
      "MODULE P\nVAR s : boolean;\n    buf : array 0..1 of boolean;\nEVENT a;\nTRANS EVENT = a -> next(s) = !s\n"
      "MODULE main\nVAR p1 : P;\n    p2 : P;\n    p3 : P;\n";
  // The same text is compiled as a hybrid and as a discrete model, and the flag also selects which
  // getter returns the network.
  for (const char* flag : {"", " -d"}) {
    ASSERT_EQ(compile(text, flag), 0) << err.take();
    auto* network = reinterpret_cast<KorlixNetwork*>(
        *flag == '\0' ? static_cast<void*>(KorlixTranslate_get_hybrid_network(env))
                      : static_cast<void*>(KorlixTranslate_get_discrete_network(env)));
    ASSERT_NE(network, nullptr);
    for (const char* p : {"p1", "p2", "p3"}) {
      std::vector<std::string> vars;
      Set_t set = KorlixNetworkProcess_get_vars(KorlixNetwork_get_process(network, name(nullptr, p)));
      for (Set_Iterator_t i = Set_get_first(set); !Set_iter_is_end(i); i = Set_iter_next(i))
        vars.push_back(print(Set_iter_get_member(i)));
      const std::string q = p;
      // The comparison covers order as well as content: buf over 0..1 gives two elements, and
      // neither p1.buf nor the time and delta variables may appear.
      EXPECT_EQ(vars, (std::vector<std::string>{q + ".s", q + ".buf[0]", q + ".buf[1]", q + ".EVENT"})) << flag;
    }
    // Replaces the whole environment so that the second flag starts without a network. SetUp after
    // the last round leaves a live fixture for the TearDown that the test framework runs itself.
    TearDown();
    SetUp();
  }
}

}  // namespace

#include "addons/korlix/utils/korlixTraceUtils.h"
#include "core/trace/Trace.h"

namespace {

TEST_F(KorlixCompileTest, TranslatedTracesLeaveOutDerivativeDefines) {
  ASSERT_EQ(compile(std::string(PROC_HEADER) + "DEFINE rate := der(x) = 1; plain := b & c;\nFLOW rate" + MAIN_WITH_P),
                    0)
      << err.take();
  SymbTable* st = SymbTable_from_env(env);
  // The trace's language holds p.b alone, so plain and x can reach the copy only from the symbol
  // table.
  NodeList_ptr language = NodeList_create();
  NodeList_append(language, name("p", "b"));
  Trace* trace = Trace_create(st, "one step", TRACE_TYPE_CNTEXAMPLE, language, false);
  NodeList_destroy(language);
  Trace_step_put_value(trace, Trace_first_iter(trace), name("p", "b"), NodeMgr_find_node(NodeMgr_get(env), TRUE, nullptr, nullptr));
  // Within one environment, without a map: every variable and define of the
  // table but the one whose body has a derivative.
  Trace* copy = kor_lix_utils_translate_trace(env, env, trace, nullptr, false);
  EXPECT_TRUE(Trace_symbol_in_language(copy, name("p", "plain")));
  EXPECT_TRUE(Trace_symbol_in_language(copy, name("p", "b")));
  EXPECT_TRUE(Trace_symbol_in_language(copy, name("p", "x")));
  EXPECT_FALSE(Trace_symbol_in_language(copy, name("p", "rate")));
  // Length counts transitions, so a trace with just its first state has length 0.
  EXPECT_EQ(Trace_get_length(copy), 0u);
  node_ptr v = Trace_step_get_value(copy, Trace_first_iter(copy), name("p", "b"));
  ASSERT_NE(v, nullptr);
  // The value assigned in the source trace has to arrive in the copy, not just the symbol.
  EXPECT_EQ(node_get_type(v), TRUE);
  Trace_destroy(copy);
  Trace_destroy(trace);
}

}  // namespace
