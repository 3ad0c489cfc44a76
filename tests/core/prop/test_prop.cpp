// Properties: names of types and statuses, texts and printing, copying
// (also of a derived property), conversion into invariants, checking only
// what is unchecked, and the machines of the environment.
#include <string>

#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"
#include "core/prop/PropDb.h"
#include "core/utils/OStream.h"
#include "core/fsm/model_fixture.h"
#include "core/mc/mcInvar.h"
#include "core/trace/TraceMgr.h"

namespace {

const char* const kGolden = kGoldenModel;

class PropTest : public ModelTest {
 protected:
  PropDb_ptr db() { return static_cast<PropDb_ptr>(VamorEnv_get_value(env, ENV_PROP_DB)); }

  Prop_ptr parse(const char* text, Prop_Type type) {
    Prop_ptr p = Prop_create_from_string(env, text, type);
    EXPECT_NE(p, nullptr) << text << err.take();
    return p;
  }

  // What a printing operation writes, through an OStream on a capture.
  template <class F>
  std::string printed(F print) {
    CapturedText text;
    OStream* s = OStream_create(text.file());
    print(s);
    OStream_destroy_safe(s);
    return text.take();
  }
};

TEST_F(PropTest, TypeAndStatusNames) {
  const struct {
    Prop_Type type;
    const char* name;
    const char* parse;
    int node;
  } types[] = {{Prop_Ctl, "CTL", "CTLWFF ", SPEC},       {Prop_Ltl, "LTL", "LTLWFF ", LTLSPEC},
               {Prop_Psl, "PSL", "PSLWFF ", PSLSPEC},    {Prop_Invar, "Invar", "NEXTWFF ", INVARSPEC},
               {Prop_Compute, "Quantitative", "COMPWFF ", COMPUTE}};
  for (const auto& t : types) {
    EXPECT_STREQ(PropType_to_string(t.type), t.name);
    EXPECT_STREQ(PropType_to_parsing_string(t.type), t.parse);
    EXPECT_EQ(PropType_to_node_type(t.type), t.node);
  }
  EXPECT_STREQ(PropType_to_string(Prop_NoType), "NoType");
  const struct {
    Prop_Status status;
    const char* name;
    const char* xml;
  } statuses[] = {{Prop_NoStatus, "NoStatus", "UNKNOWN"}, {Prop_Unchecked, "Unchecked", "UNCHECKED"},
                  {Prop_True, "True", "TRUE"},            {Prop_False, "False", "FALSE"},
                  {Prop_Number, "Number", "NUMBER"}};
  Prop_ptr p = Prop_create(env);
  for (const auto& s : statuses) {
    Prop_set_status(p, s.status);
    EXPECT_STREQ(Prop_get_status_as_string(p), s.name);
    EXPECT_STREQ(Prop_status_to_xml_string(s.status), s.xml);
  }
  const struct {
    int number;
    const char* text;
  } numbers[] = {{-2, "Unchecked"}, {-1, "Infinite"}, {-3, "Undefined"}, {12, "12"}, {0, "0"}};
  for (const auto& n : numbers) {
    Prop_set_number(p, n.number);
    char* t = Prop_get_number_as_string(p);
    EXPECT_STREQ(t, n.text);
    free(t);
  }
  Prop_destroy(p);
}

// A property owns its cone: a copy keeps its own reference, so destroying the
// original or giving it a new cone leaves the copy's cone intact (the cones
// were leaked before, and a copy shared the original's pointer).
TEST_F(PropTest, ConeIsOwnedAndCopied) {
  NodeMgr_ptr nm = NodeMgr_get(env);
  node_ptr a = NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(1), nullptr);
  node_ptr b = NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(2), nullptr);
  Prop_ptr p = Prop_create(env);
  Prop_set_cone(p, Set_add_member(Set_make_singleton(a), b));
  Prop_ptr q = p->clone();
  Prop_set_cone(p, Set_make_singleton(b));
  EXPECT_EQ(Set_get_size(Prop_get_cone(p)), 1);
  Prop_destroy(p);
  ASSERT_EQ(Set_get_size(Prop_get_cone(q)), 2);
  EXPECT_TRUE(Set_is_member(Prop_get_cone(q), a));
  EXPECT_TRUE(Set_is_member(Prop_get_cone(q), b));
  Prop_set_cone(q, Prop_get_cone(q));  // setting the same cone again keeps it
  EXPECT_EQ(Set_get_size(Prop_get_cone(q)), 2);
  Prop_destroy(q);

  // A frozen cone is shared by reference count: each holder gives its
  // reference back.
  Set_t frozen = Set_freeze(Set_make_singleton(a));
  Prop_ptr r = Prop_create(env);
  Prop_set_cone(r, Set_copy(frozen));
  EXPECT_EQ(*frozen->ref_count, 2);
  Prop_ptr c = r->clone();
  EXPECT_EQ(*frozen->ref_count, 3);
  Prop_destroy(r);
  EXPECT_EQ(*frozen->ref_count, 2);
  Prop_set_cone(c, Set_make_empty());
  EXPECT_EQ(*frozen->ref_count, 1);
  Prop_destroy(c);
  Set_release(frozen);
}

TEST_F(PropTest, CreationDefaults) {
  Prop_ptr p = Prop_create(env);
  EXPECT_EQ(Prop_get_type(p), Prop_NoType);
  EXPECT_EQ(Prop_get_status(p), Prop_NoStatus);
  EXPECT_EQ(Prop_get_index(p), 0);
  EXPECT_EQ(Prop_get_number(p), -2);
  EXPECT_EQ(Prop_get_trace(p), 0);
  EXPECT_TRUE(Set_is_empty(Prop_get_cone(p)));
  Prop_destroy(p);
  p = Prop_create_from_expr(env, nullptr, Prop_Ltl);
  EXPECT_EQ(Prop_get_index(p), -1);
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  Prop_destroy(p);
  load(kGolden, false);
  p = parse("AG x < 3", Prop_Ctl);
  EXPECT_EQ(Prop_get_status(p), Prop_NoStatus);
  EXPECT_EQ(Prop_get_type(p), Prop_Ctl);
  Prop_destroy(p);
  EXPECT_EQ(Prop_create_from_string(env, "AG (x <", Prop_Ctl), nullptr);
  EXPECT_NE(err.take().find("Parsing error: expected an \"CTL\" expression."), std::string::npos);
  EXPECT_EQ(Prop_create_from_string(env, "x", Prop_NoType), nullptr);
  EXPECT_NE(err.take().find("Required to parse a property of unknonw type."), std::string::npos);
}

// The truncated method writes at most 40 characters of the formula, then
// " [...]"; the text is data, never a format.
TEST_F(PropTest, PrintMethods) {
  const std::string v40 = "v" + std::string(39, 'a');  // a formula of 40 characters
  const std::string v41 = "v" + std::string(40, 'b');  // and one of 41
  load("MODULE main VAR " + v40 + " : boolean; " + v41 + " : boolean;\n", false);
  Prop_ptr exact = parse(v40.c_str(), Prop_Invar);
  Prop_ptr longer = parse(v41.c_str(), Prop_Invar);
  EXPECT_EQ(printed([&](OStream* s) { Prop_print(exact, s, PROPDB_PRINT_METHOD_FORMULA); }), v40 + " ");
  EXPECT_EQ(printed([&](OStream* s) { Prop_print(exact, s, PROPDB_PRINT_METHOD_TRUNCATED); }), v40);
  EXPECT_EQ(printed([&](OStream* s) { Prop_print(longer, s, PROPDB_PRINT_METHOD_TRUNCATED); }),
            v41.substr(0, 40) + " [...]");
  // Index -1 prints as truncated; a name falls back to the index.
  Prop_set_index(exact, -1);
  EXPECT_EQ(printed([&](OStream* s) { Prop_print(exact, s, PROPDB_PRINT_METHOD_NAME); }), v40);
  Prop_set_index(exact, 7);
  EXPECT_EQ(printed([&](OStream* s) { Prop_print(exact, s, PROPDB_PRINT_METHOD_NAME); }), "[7] ");
  EXPECT_EQ(printed([&](OStream* s) { Prop_print(exact, s, PROPDB_PRINT_METHOD_INDEX); }), "[7] ");
  // A name with format characters is printed as it is.
  Prop_set_name(exact, node_env_find_atom(env, "n%s%d"));
  EXPECT_EQ(printed([&](OStream* s) { Prop_print(exact, s, PROPDB_PRINT_METHOD_NAME); }), "'n%s%d'");
  Prop_destroy(longer);
  Prop_destroy(exact);
}

TEST_F(PropTest, TabularEntries) {
  load(kGolden, false);
  Prop_ptr q = parse("MIN[x=0, x=5]", Prop_Compute);
  Prop_set_index(q, 3);
  Prop_set_number_infinite(q);
  EXPECT_EQ(printed([&](OStream* s) { Prop_print_db(q, s, PROPDB_PRINT_FMT_TABULAR); }),
            "003 :MIN [ x = 0 , x = 5 ]  \n  [Quantitative   Infinite       N/A    N/A]\n");
  Prop_ptr c = parse("AG x < 8", Prop_Ctl);
  Prop_set_index(c, 12);
  Prop_set_status(c, Prop_False);
  Prop_set_trace(c, 4);
  Prop_set_name(c, node_env_find_atom(env, "p1"));
  EXPECT_EQ(printed([&](OStream* s) { Prop_print_db(c, s, PROPDB_PRINT_FMT_TABULAR); }),
            "012 :AG x < 8 \n  [CTL            False          4      p1]\n");
  Prop_destroy(q);
  Prop_destroy(c);
}

// A property class of an add-on, with a field and an operation of its own.
class TaggedProp : public Prop {
 public:
  explicit TaggedProp(VamorEnv* env) : Prop(env) {}
  Prop* clone() const override { return new TaggedProp(*this); }
  const char* get_type_as_string() const override { return "Tagged"; }
  int tag = 0;
};

// Copying keeps the class of the property and its own fields (a copy made
// at the size of the base lost both).
TEST_F(PropTest, CopyKeepsTheDerivedClass) {
  auto* t = new TaggedProp(env);
  t->tag = 42;
  Prop_set_index(t, 5);
  Prop_ptr copy = Prop_copy(t);
  auto* tc = dynamic_cast<TaggedProp*>(copy);
  ASSERT_NE(tc, nullptr);
  EXPECT_EQ(tc->tag, 42);
  EXPECT_EQ(Prop_get_index(copy), 5);
  EXPECT_STREQ(Prop_get_type_as_string(copy), "Tagged");
  Prop_destroy(copy);
  Prop_destroy(t);
}

// A copy holds a machine of its own: destroying the copy leaves the
// original's intact.
TEST_F(PropTest, CopyHoldsDistinctMachines) {
  load(kGolden);
  Prop_ptr p = parse("AG x < 8", Prop_Ctl);
  Prop_set_environment_fsms(env, p);
  SexpFsm* own = Prop_get_scalar_sexp_fsm(p);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, VamorEnv_get_value(env, ENV_SEXP_FSM));
  Prop_ptr copy = Prop_copy(p);
  EXPECT_NE(Prop_get_scalar_sexp_fsm(copy), own);
  Prop_destroy(copy);
  EXPECT_TRUE(equivalent(SexpFsm_get_init(own), SexpFsm_get_init(
                                                    static_cast<SexpFsm*>(VamorEnv_get_value(env, ENV_SEXP_FSM)))));
  // An environment without a BDD machine leaves the property's slot alone.
  EXPECT_EQ(Prop_get_bdd_fsm(p), nullptr);
  Prop_destroy(p);
}

TEST_F(PropTest, ConversionIntoInvariants) {
  load("MODULE main VAR x : boolean; y : boolean;\n", false);
  Prop_ptr ag = parse("AG (x -> y)", Prop_Ctl);
  Prop_set_name(ag, node_env_find_atom(env, "n"));
  Prop_ptr inv = Prop_convert_to_invar(ag);
  ASSERT_NE(inv, nullptr);
  EXPECT_EQ(Prop_get_type(inv), Prop_Invar);
  EXPECT_EQ(Prop_get_status(inv), Prop_Unchecked);
  EXPECT_EQ(Prop_get_index(inv), -1);
  EXPECT_EQ(Prop_get_name(inv), nullptr);
  EXPECT_EQ(printed([&](OStream* s) { Prop_print(inv, s, PROPDB_PRINT_METHOD_FORMULA); }), "(x -> y) ");
  Prop_destroy(inv);
  Prop_ptr g = parse("G !(x & y)", Prop_Ltl);
  inv = Prop_convert_to_invar(g);
  ASSERT_NE(inv, nullptr);
  EXPECT_EQ(Prop_get_type(inv), Prop_Invar);
  Prop_destroy(inv);
  const struct {
    const char* text;
    Prop_Type type;
  } none[] = {{"AG EX x", Prop_Ctl}, {"EF x", Prop_Ctl}, {"F x", Prop_Ltl}, {"G X x", Prop_Ltl}, {"x", Prop_Invar},
              {"MAX[x, y]", Prop_Compute}};
  for (const auto& n : none) {
    Prop_ptr p = parse(n.text, n.type);
    EXPECT_EQ(Prop_convert_to_invar(p), nullptr) << n.text;
    Prop_destroy(p);
  }
  Prop_destroy(ag);
  Prop_destroy(g);
}

// Only an unchecked property goes to its engine.
TEST_F(PropTest, VerifyChecksOnlyUncheckedProperties) {
  load(kGolden);
  ASSERT_EQ(run("build_model"), 0) << err.take();
  Prop_ptr p = parse("AG x < 3", Prop_Ctl);  // false in the model
  for (Prop_Status s : {Prop_NoStatus, Prop_True, Prop_Number}) {
    Prop_set_status(p, s);
    Prop_verify(p);
    EXPECT_EQ(Prop_get_status(p), s);
  }
  EXPECT_EQ(out.take(), "");
  Prop_set_status(p, Prop_Unchecked);
  Prop_verify(p);
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  EXPECT_NE(out.take().find("-- specification AG x < 3  is false"), std::string::npos);
  Prop_destroy(p);
}

// The quiet invariant check prints nothing; without a trace slot it builds
// no counterexample and gives "counter_examples" back; with one the trace
// comes back unregistered, from an initial state to a violating one.
TEST_F(PropTest, QuietInvariantCheck) {
  load(kGolden);
  ASSERT_EQ(run("build_model"), 0) << err.take();
  TraceMgr_ptr traces = TraceMgr_from_env(env);
  const int before = TraceMgr_get_size(traces);
  Prop_ptr p = parse("x != 5", Prop_Invar);
  Mc_check_invariant_quietly(env, p, nullptr);
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  EXPECT_EQ(Prop_get_trace(p), 0);
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, "counter_examples"));
  Trace_ptr t = nullptr;
  Prop_set_status(p, Prop_Unchecked);
  Mc_check_invariant_quietly(env, p, &t);
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Trace_get_length(t), 5u);  // 0, 1, ..., 5
  EXPECT_FALSE(Trace_is_registered(t));
  EXPECT_EQ(TraceMgr_get_size(traces), before);
  Trace_destroy(t);
  Prop_set_status(p, Prop_Unchecked);
  Mc_check_invariant_with_strategy(env, p, 1, nullptr, false);
  EXPECT_NE(out.take().find("-- invariant x != 5  is false\n-- as demonstrated by the following execution sequence"),
            std::string::npos);
  Prop_destroy(p);
}

TEST_F(PropTest, TypeCheckMessages) {
  load(kGolden, false);
  Prop_ptr p = parse("G x = 0", Prop_Ltl);
  EXPECT_EQ(Prop_check_type(p, Prop_Ltl), 0);
  EXPECT_EQ(Prop_check_type(p, Prop_Invar), 1);
  EXPECT_EQ(err.take(), "Error: specified property type is LTL, but type Invar was expected.\n");
  EXPECT_EQ(Prop_check_type(p, static_cast<Prop_Type>(99)), 1);
  EXPECT_EQ(err.take(), "Error: specified property type is LTL, but a different type (99) was expected.\n");
  char* ctx = Prop_get_context_text(p);
  EXPECT_STREQ(ctx, "Main");
  free(ctx);
  Prop_destroy(p);
}

TEST_F(PropTest, InputAndNextVariables) {
  load("MODULE main VAR x : boolean; IVAR i : boolean;\n", false);
  Prop_ptr a = parse("x -> next(x)", Prop_Invar);
  Prop_ptr b = parse("x | i", Prop_Invar);
  Prop_ptr c = parse("x | !x", Prop_Invar);
  EXPECT_TRUE(Prop_has_input_or_next_vars(st(), a));
  EXPECT_TRUE(Prop_has_input_or_next_vars(st(), b));
  EXPECT_FALSE(Prop_has_input_or_next_vars(st(), c));
  Prop_destroy(a);
  Prop_destroy(b);
  Prop_destroy(c);
}

// The layer of a property's BMC cone is named after its index, whatever
// its size (a 12-byte buffer ended the program from index 10000 on).
TEST(PropCoiLayerName, AnyIndex) {
  EXPECT_EQ(prop_coi_layer_name(7), "determ_007");
  EXPECT_EQ(prop_coi_layer_name(12), "determ_012");
  EXPECT_EQ(prop_coi_layer_name(-1), "determ_-01");
  EXPECT_EQ(prop_coi_layer_name(9999), "determ_9999");
  EXPECT_EQ(prop_coi_layer_name(12345), "determ_12345");
  EXPECT_EQ(prop_coi_layer_name(2147483647), "determ_2147483647");
}

}  // namespace
