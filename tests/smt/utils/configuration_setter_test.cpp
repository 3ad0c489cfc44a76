/*
 * Checks how option texts, typed settings and configuration records turn into one another. A
 * setter stores entries from configuration text, sorted into sections, and single settings from
 * set_option; apply then replays the stored entries into a Configuration, checks ranges and
 * adjusts dependent fields. In the other direction the writer prints a record as text that the
 * reader accepts again, so several tests compare written text instead of single fields. The setter
 * keeps its entries between calls, so tests that need a clean start build their own and register
 * the options before applying.
 */
#include "smt/utils/configuration_setter.h"

#include <gtest/gtest.h>

#include <sstream>

#include "smt/utils/config_keys.h"

using drev::Configuration;
using drev::ConfigurationSetter;
using drev::OptionParser;

namespace {

// Returns the message so that a test can compare the whole text. If f throws nothing, the marker
// string comes back and the comparison fails with a readable difference. Exceptions of other types
// are not caught here and end the test as an error.
std::string error_of(const std::function<void()> &f)
{
    try {
        f();
    } catch (const OptionParser::error &e) {
        return e.what();
    }
    return "<no error>";
}

// gtest builds a new fixture for each test, so stored entries cannot leak from one test to the
// next. Within a test they do add up: a second read() or set_option() joins the earlier ones, and
// a later apply() replays them all, subject to priority and the selected section.
struct SetterTest : ::testing::Test {
    ConfigurationSetter setter;
    Configuration config;
    SetterTest() { setter.register_options(); }

    // Text is stored at priority 2 by default, while the tests pass 0 to set_option. The lower
    // number wins at replay, so a single setting beats text that was read later.
    void read(const std::string &text, int32_t priority = 2)
    {
        std::istringstream in(text);
        setter.read_config_file(in, priority);
    }
    // With an empty section name no header line is written and the text starts directly with the
    // first key; a name such as "mine" puts "[mine]" on a line of its own in front.
    std::string written(const Configuration &c, const std::string &section = "")
    {
        std::ostringstream os;
        setter.write_config_text(c, os, section);
        return os.str();
    }
};

// Records every call of the printer.
struct RecordingPrinter : ConfigurationSetter::ConfigEntryPrinter {
    // Holds the operation and the key, not the value. The first words start with different letters
    // (b, i, u, d, s), which the counting test relies on to tell the calls apart.
    std::vector<std::string> calls;
    void print_bool(std::ostream &, const std::string &k, bool) override { calls.push_back("bool " + k); }
    void print_int(std::ostream &, const std::string &k, int32_t) override { calls.push_back("int " + k); }
    void print_unsigned(std::ostream &, const std::string &k, uint32_t) override { calls.push_back("uint " + k); }
    void print_double(std::ostream &, const std::string &k, double) override { calls.push_back("double " + k); }
    void print_string(std::ostream &, const std::string &k, const std::string &) override
    {
        calls.push_back("string " + k);
    }
};

} // namespace

// The default record as configuration text, one line per key in print order.
const char *const default_text = R"(verbosity = 0
proof_generation = false
interpolation = false
model_generation = false
bool_model_generation = false
unsat_core_generation = 0
shallow_incrementality = false
random_seed = 91648253
debug.api_call_trace = 0
debug.api_call_trace_filename = 
debug.api_call_trace_dump_config = true
debug.dump_theory_lemmas = false
debug.log_sections = 
debug.solver_enabled = true
printer.bv_number_format = 0
printer.fp_number_format = 1
preprocessor.free_input_propagation = false
preprocessor.toplevel_propagation = true
preprocessor.toplevel_propagation_limit = 0
preprocessor.simplification = 1
preprocessor.ite_minimization = false
preprocessor.ite_minimization_call_limit = 150000
dpll.restart_strategy = 0
dpll.restart_initial = 200
dpll.restart_geometric_factor = 1.5
dpll.store_tlemmas = false
dpll.branching_random_frequency = 0.02
dpll.branching_initial_phase = 0
dpll.branching_cache_phase = 2
dpll.branching_random_invalidate_phase_cache = false
dpll.branching_random_ignore_polarity = true
dpll.ghost_filtering = false
dpll.minimize_model = false
dpll.allsat_minimize_model = false
dpll.pop_btpoint_reset_var_order = true
dpll.glucose_var_activity = false
dpll.glucose_learnt_minimization = false
dpll.interpolation_mode = 0
dpll.proof_simplification = false
dpll.preprocessor.mode = 0
dpll.preprocessor.clause_size_limit = 20
dpll.preprocessor.subsumption_size_limit = 1000
dpll.preprocessor.elimination_grow_limit = 0
dpll.preprocessor.elimination_phase = 1
dpll.preprocessor.elimination_recent_vars_only = false
dpll.preprocessor.try_reelimination = true
theory.eq_propagation = true
theory.interface_eq_policy = 2
theory.pairwise_interface_eq = true
theory.pure_literal_filtering = false
theory.euf.enabled = true
theory.euf.dyn_ack = 0
theory.euf.dyn_ack_threshold = 1
theory.euf.dyn_ack_limit = 1000
theory.la.enabled = true
theory.la.split_rat_eq = true
theory.la.delay_alien = false
theory.la.pivoting_greedy_threshold = 0
theory.la.lazy_expl_threshold = 10
theory.la.interpolation_laz_use_floor = true
theory.la.pure_equality_filtering = false
theory.la.detect_euf_fragment = false
theory.la.deduction_enabled = true
theory.la.laz_equality_elimination = true
theory.la.laz_internal_branch_and_bound = true
theory.la.laz_internal_branch_and_bound_limit = 1
theory.la.laz_cuts_from_proofs_mode = 2
theory.la.laz_enabled = true
theory.bv.enabled = true
theory.bv.delay_propagated_eqs = true
theory.bv.eager = true
theory.bv.bit_blast_mode = 0
theory.bv.interpolation_mode = 0
theory.bv.proof_simplification = false
theory.bv.lazydpll.restart_strategy = 0
theory.bv.lazydpll.restart_initial = 200
theory.bv.lazydpll.restart_geometric_factor = 1.5
theory.bv.lazydpll.branching_random_frequency = 0
theory.bv.lazydpll.branching_initial_phase = 0
theory.bv.lazydpll.branching_cache_phase = 2
theory.bv.lazydpll.branching_random_invalidate_phase_cache = false
theory.bv.lazydpll.branching_random_ignore_polarity = true
theory.bv.lazydpll.ghost_filtering = false
theory.bv.lazydpll.glucose_var_activity = false
theory.bv.lazydpll.glucose_learnt_minimization = false
theory.arr.enabled = true
theory.arr.mode = 0
theory.arr.lazy_lemmas = true
theory.arr.check_on_approx = false
theory.arr.auto_wr_lemma = true
theory.arr.enable_wr_lemmas = true
theory.arr.enable_row_lemmas = true
theory.arr.enable_ext_lemmas = true
theory.arr.max_wr_lemmas = 0
theory.arr.max_row_lemmas = 0
theory.arr.max_ext_lemmas = 0
theory.arr.enable_ext_polarity = true
theory.arr.enable_ext_arg = true
theory.arr.enable_witness = false
theory.arr.enable_nonlinear = true
theory.arr.enable_nonlinear_strat = false
theory.arr.enable_foreign = false
theory.arr.permanent_lemma_inst = false
theory.arr.debug_data = false
theory.arr.debug_lemmas = false
theory.arr.debug_filename = 
theory.fp.enabled = true
theory.fp.mode = 1
theory.fp.bv_combination_enabled = true
theory.fp.bit_blast_mode = 2
theory.fp.dpll.restart_strategy = 3
theory.fp.dpll.restart_initial = 200
theory.fp.dpll.restart_geometric_factor = 1.5
theory.fp.dpll.branching_random_frequency = 0.01
theory.fp.dpll.branching_initial_phase = 0
theory.fp.dpll.branching_cache_phase = 1
theory.fp.dpll.branching_random_invalidate_phase_cache = false
theory.fp.dpll.branching_random_ignore_polarity = true
theory.fp.dpll.ghost_filtering = false
theory.fp.dpll.glucose_var_activity = true
theory.fp.dpll.glucose_learnt_minimization = true
theory.fp.acdcl_conflict_generalization = 2
theory.fp.interpolation_mode = 0
theory.fp.acdcl_single_propagation_limit = 0
theory.fp.acdcl_single_generalization_limit = 0
theory.fp.acdcl_generalization_fair = true
)";

// Pins the default record as exact text, then proves that reading that text yields the same
// record. A changed default, a new key or a new print position has to be carried into the expected
// text, the count and the indexed lines together.
TEST_F(SetterTest, DefaultRecordPrintsAs126Lines)
{
    std::string text = written(config);
    EXPECT_EQ(text, default_text);
    std::istringstream lines(text);
    std::vector<std::string> all;
    // The text ends in a newline, and getline yields no extra empty line after it, so the count
    // equals the number of keys.
    for (std::string l; std::getline(lines, l);) {
        all.push_back(l);
    }
    // Must be fatal: the checks below index up to 125 and would read past the end of a shorter
    // vector.
    ASSERT_EQ(all.size(), 126u);
    EXPECT_EQ(all[0], "verbosity = 0");
    EXPECT_EQ(all[7], "random_seed = 91648253");
    // The trailing space belongs to the expected line. The default list holds one empty string,
    // which prints as nothing after the equals sign.
    EXPECT_EQ(all[12], "debug.log_sections = ");
    EXPECT_EQ(all[26], "dpll.branching_random_frequency = 0.02");
    EXPECT_EQ(all[37], "dpll.interpolation_mode = 0");
    EXPECT_EQ(all[50], "theory.euf.enabled = true");
    EXPECT_EQ(all[68], "theory.bv.enabled = true");
    EXPECT_EQ(all[85], "theory.arr.enabled = true");
    EXPECT_EQ(all[109], "theory.fp.bit_blast_mode = 2");
    EXPECT_EQ(all[113], "theory.fp.dpll.branching_random_frequency = 0.01");
    EXPECT_EQ(all[125], "theory.fp.acdcl_generalization_fair = true");
    // rfind with position 0 can match at the start of the line alone, so a result of 0 means the
    // line begins with the key. This is a weaker test than the full comparison above:
    // "theory.euf.dyn_ack" is also a prefix of the line for "theory.euf.dyn_ack_threshold".
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].rfind(drev::config_keys::print_order[i], 0), 0u) << all[i];
    }

    // Every default reads back unchanged.
    read(text);
    Configuration back;
    // Moves one field off its default first. If apply skipped values that equal the default,
    // verbosity would stay 9 and the texts would differ.
    back.verbosity = 9;
    setter.apply(back);
    EXPECT_EQ(written(back), text);
}

// Verifies that the print operation chosen for a key follows the type of its field. The five
// totals add up to the number of keys: 70 + 43 + 4 + 6 + 3 = 126. A new option therefore changes
// one total and the overall size.
TEST_F(SetterTest, PrinterOperationsFollowFieldTypes)
{
    RecordingPrinter printer;
    std::ostringstream os;
    ConfigurationSetter::print_all(config, os, printer);
    ASSERT_EQ(printer.calls.size(), 126u);
    int counts[5] = {};
    for (const std::string &c : printer.calls) {
        // The first letter of the recorded call selects the slot: b is 0, i is 1, u is 2, d is 3,
        // and what remains, the string calls, is 4.
        counts[c[0] == 'b' ? 0 : c[0] == 'i' ? 1 : c[0] == 'u' ? 2 : c[0] == 'd' ? 3 : 4]++;
    }
    EXPECT_EQ(counts[0], 70);
    EXPECT_EQ(counts[1], 43);
    EXPECT_EQ(counts[2], 4);
    EXPECT_EQ(counts[3], 6);
    EXPECT_EQ(counts[4], 3);
    EXPECT_EQ(printer.calls[0], "uint verbosity");
    EXPECT_EQ(printer.calls[12], "string debug.log_sections");
}

// Looks at the parser behind the setter: kinds, section and order numbers, help texts and the
// usage page. Order numbers count from 1, so the last of the 126 keys has order 126, not 125.
TEST_F(SetterTest, RegistrationAndUsage)
{
    OptionParser &p = setter.get_parser();
    OptionParser::OptionKind kind;
    EXPECT_TRUE(p.get_kind("theory.fp.dpll.branching_random_frequency", &kind));
    EXPECT_EQ(kind, OptionParser::OPT_FLOAT);
    EXPECT_TRUE(p.get_kind("debug.log_sections", &kind));
    EXPECT_EQ(kind, OptionParser::OPT_STRING);
    EXPECT_EQ(p.find_option("verbosity")->section, 1);
    EXPECT_EQ(p.find_option("theory.fp.acdcl_generalization_fair")->order, 126);
    EXPECT_EQ(p.get_help("debug.api_call_trace_filename"),
              "Name of the output file for API call tracing.If not given, stdout will be used.");
    std::ostringstream os;
    p.print_usage(os, "", OptionParser::SORT_BY_SECTION, OptionParser::LAYOUT_INDENTED);
    std::string usage = os.str();
    // The 65 characters are 17 for the heading line, 30 for the option line and 18 for the indent
    // and the start of its help. Sorting by section puts bool_model_generation first under the
    // heading, although verbosity leads the print order.
    EXPECT_EQ(usage.substr(0, 65), "General options:\n -bool_model_generation=BOOL \n          Enable a");
    // Sections are separated by a blank line, hence the two newlines before the heading.
    EXPECT_NE(usage.find("\n\nDebug options:\n"), std::string::npos);
    EXPECT_NE(usage.find(" -dpll.restart_geometric_factor=FLOAT \n"), std::string::npos);
}

// Covers three things in turn: the messages for refused values, the state a failed apply leaves
// behind, and the fields that apply changes because of other options.
TEST_F(SetterTest, ApplyChecksAndCouplings)
{
    // The wording tells the kinds of failure apart. "invalid value" means the text parsed but the
    // number is not allowed for that option, "bad value" means the text does not fit the option's
    // type, and "unknown option" means the key is not registered. For example, verbosity
    // 4294967297 is 2^32 + 1 and does not fit 32 bits, whereas random_seed 3000000000 does fit
    // unsigned 32 bits but exceeds the int32 maximum of 2147483647.
    struct Case {
        const char *key, *value, *error;
    } bad[] = {
        {"unsat_core_generation", "3", "invalid value for option unsat_core_generation: unsat_core_generation, value: 3"},
        {"random_seed", "0", "invalid value for option random_seed: random_seed, value: 0"},
        {"dpll.branching_random_frequency", "1.5",
         "invalid value for option dpll.branching_random_frequency: dpll.branching_random_frequency, value: 1.5"},
        {"theory.fp.dpll.restart_strategy", "4",
         "invalid value for option theory.fp.dpll.restart_strategy: theory.fp.dpll.restart_strategy, value: 4"},
        {"theory.arr.mode", "2", "invalid value for option theory.arr.mode: theory.arr.mode, value: 2"},
        {"dpll.preprocessor.elimination_phase", "0",
         "invalid value for option dpll.preprocessor.elimination_phase: dpll.preprocessor.elimination_phase, value: 0"},
        {"dpll.preprocessor.mode", "3",
         "invalid value for option dpll.preprocessor.mode: dpll.preprocessor.mode, value: 3"},
        {"theory.bv.interpolation_mode", "5",
         "invalid value for option theory.bv.interpolation_mode: theory.bv.interpolation_mode, value: 5"},
        {"preprocessor.simplification", "8",
         "invalid value for option preprocessor.simplification: preprocessor.simplification, value: 8"},
        // Beyond the signed range of the field: refused, not stored as a negative number.
        {"random_seed", "3000000000", "invalid value for option random_seed: random_seed, value: 3000000000"},
        {"dpll.restart_strategy", "4294967295",
         "invalid value for option dpll.restart_strategy: dpll.restart_strategy, value: 4294967295"},
        {"verbosity", "4294967297", "bad value for option: verbosity, value: 4294967297"},
        {"nokey", "1", "unknown option: nokey, value: 1"},
        {"proof_generation", "yes", "bad value for option: proof_generation, value: yes"},
    };
    // A new setter per case is needed because a refused entry could stay stored and make the next
    // case fail with the wrong message.
    for (const Case &c : bad) {
        ConfigurationSetter s;
        s.register_options();
        Configuration cfg;
        // Both steps run inside the guarded call, since the table does not say whether a value is
        // refused when it is set or when it is applied.
        std::string msg = error_of([&] {
            s.set_option(c.key, c.value, 0);
            s.apply(cfg);
        });
        EXPECT_EQ(msg, c.error) << c.key;
    }
    {
        ConfigurationSetter s;
        s.register_options();
        Configuration cfg;
        s.set_option("unsat_core_generation", "3", 0);
        // A failed apply does not roll back. The refused value is already in the record, so a
        // caller that catches the error must not go on using that record as if it were unchanged.
        EXPECT_ANY_THROW(s.apply(cfg));
        EXPECT_EQ(cfg.unsat_core_generation, 3); // written before the check
    }
    // Several settings here contradict each other on purpose. proof_generation,
    // toplevel_propagation and enable_nonlinear are given explicitly, and the couplings still have
    // to turn them into the opposite value. store_tlemmas is not given at all and must change from
    // its default of false.
    setter.set_option("interpolation", "true", 0);
    setter.set_option("proof_generation", "false", 0);
    setter.set_option("preprocessor.toplevel_propagation", "true", 0);
    setter.set_option("unsat_core_generation", "2", 0);
    setter.set_option("theory.arr.enable_nonlinear_strat", "true", 0);
    setter.set_option("theory.arr.enable_nonlinear", "false", 0);
    // The value passes through single precision. The float nearest to 0.02 is 0.01999999955...,
    // and that number, widened to double, is what the record receives. The default text still
    // survives a round trip, because both numbers print as 0.02.
    setter.set_option("dpll.branching_random_frequency", "0.02", 0);
    // Upper end of the accepted range: 1 is allowed, while 1.5 is refused in the table above.
    setter.set_option("theory.bv.lazydpll.branching_random_frequency", "1", 0);
    setter.set_option("preprocessor.ite_minimization_call_limit", "0", 0);
    // The largest value of the unsigned 32-bit field, two below the one refused in the table.
    setter.set_option("verbosity", "4294967295", 0);
    setter.set_option("theory.fp.bit_blast_mode", "1", 0);
    setter.apply(config);
    EXPECT_TRUE(config.proof_generation);
    EXPECT_FALSE(config.preprocessor.toplevel_propagation);
    EXPECT_TRUE(config.dpll.store_tlemmas);
    EXPECT_TRUE(config.theory.arr.enable_nonlinear);
    EXPECT_EQ(config.dpll.branching_random_frequency, 0.0199999995529651641845703125);
    EXPECT_EQ(config.theory.bv.lazydpll.branching_random_frequency, 1.0);
    EXPECT_EQ(config.preprocessor.ite_minimization_call_limit, 0);
    EXPECT_EQ(config.verbosity, 4294967295u);
    // The floating-point key writes to the nested bit-vector settings of that theory. The separate
    // theory.bv record must keep its own default, so a mix-up of the two targets shows here.
    EXPECT_EQ(config.theory.fp.bv_encoding.bit_blast_mode, 1);
    EXPECT_EQ(config.theory.bv.bit_blast_mode, 0);

    // Shows that the order of steps inside apply matters. unsat_core_generation 2 switches
    // store_tlemmas on, but an explicit setting of that option is copied afterwards and wins.
    // Moving the copy before the coupling would turn this false into true.
    ConfigurationSetter s2;
    s2.register_options();
    Configuration c2;
    s2.set_option("unsat_core_generation", "2", 0);
    s2.set_option("dpll.store_tlemmas", "false", 0);
    s2.apply(c2);
    EXPECT_FALSE(c2.dpll.store_tlemmas); // copied after the coupling
}

// apply is an overlay, not a reset: fields without a stored entry keep what the caller put there,
// here verbosity 3 instead of the default 0. var_activity_factor and conflict_switch do not appear
// among the printed keys, so no text can carry them, and apply must leave them alone.
TEST_F(SetterTest, ApplyLeavesUnsetFieldsAndKeylessFields)
{
    config.verbosity = 3;
    config.dpll.var_activity_factor = 2.5;
    setter.set_option("model_generation", "true", 0);
    setter.apply(config);
    EXPECT_EQ(config.verbosity, 3u);
    EXPECT_TRUE(config.model_generation);
    EXPECT_EQ(config.dpll.var_activity_factor, 2.5);
    EXPECT_TRUE(config.dpll.conflict_switch);
}

// The list option has one special word. "ALL" as the whole text gives the empty list; as one item
// among others, as in "ALL,x", it is an ordinary name. Empty pieces are kept, so "a,,b," splits
// into four items, the last one being empty.
TEST_F(SetterTest, LogSectionsReadBackConsistently)
{
    struct Case {
        const char *text;
        std::vector<std::string> list;
    } cases[] = {
        {"ALL", {}},
        {"ALL,x", {"ALL", "x"}},
        {"", {""}},
        {"a,,b,", {"a", "", "b", ""}},
        {"main", {"main"}},
    };
    for (const Case &c : cases) {
        ConfigurationSetter s;
        s.register_options();
        Configuration cfg;
        // The record starts with a list of one empty string, so the case "ALL" passes only if
        // apply really replaces the list.
        s.set_option("debug.log_sections", c.text, 0);
        s.apply(cfg);
        EXPECT_EQ(cfg.debug.log_sections, c.list) << c.text;
    }
    // The empty list (every section) is written so that it reads back as itself.
    config.debug.log_sections.clear();
    // Writing the empty list as empty text would not do: that reads back as a list with one empty
    // string, which is a different value.
    std::string text = written(config);
    EXPECT_NE(text.find("\ndebug.log_sections = ALL\n"), std::string::npos);
    read(text);
    Configuration back;
    setter.apply(back);
    EXPECT_TRUE(back.debug.log_sections.empty());
    config.debug.log_sections = {"a", "b"};
    EXPECT_NE(written(config).find("\ndebug.log_sections = a,b\n"), std::string::npos);
}

// One text exercises the line rules together. Full-line comments are dropped, even when indented;
// a line splits at its first equals sign; names in a header are trimmed; and a header with two
// names files the entries below it under both. The reader does not compare keys with the
// registered options, so "a" and "x" are stored like real ones.
TEST_F(SetterTest, ReaderLinesAndSections)
{
    read("# comment\n"
         "   # note\n"
         "verbosity = 2\n"
         "a = b = c\n"
         "x\n"
         "= 5\n"
         "key = value # note\r\n"
         "[ x ]\n"
         "model_generation=true\n"
         "[a, b]\n"
         "random_seed = 7\n"
         "[ default ]\n"
         "last = 1");
    // The pointer is checked with a fatal assertion because the following lines dereference it.
    const auto *unnamed = setter.get_section("");
    ASSERT_NE(unnamed, nullptr);
    // The six entries are verbosity, a, x, the one with an empty key, key, and last. The last one
    // is filed here because "[ default ]" switches back to the unnamed section, and it is read
    // although its line has no newline.
    ASSERT_EQ(unnamed->size(), 6u);
    EXPECT_EQ((*unnamed)[0].key, "verbosity");
    EXPECT_EQ((*unnamed)[0].value, "2");
    EXPECT_EQ((*unnamed)[0].priority, 2);
    EXPECT_EQ((*unnamed)[1].key, "a");
    EXPECT_EQ((*unnamed)[1].value, "b = c");
    EXPECT_EQ((*unnamed)[2].key, "x");
    // A line without an equals sign becomes a key with an empty value instead of an error.
    EXPECT_EQ((*unnamed)[2].value, "");
    EXPECT_EQ((*unnamed)[3].key, "");
    // A hash sign after a value is part of the value. The carriage return before the newline is
    // stripped, so files with Windows line ends give the same entries.
    EXPECT_EQ((*unnamed)[4].value, "value # note");
    EXPECT_EQ((*unnamed)[5].key, "last");
    EXPECT_EQ(setter.get_section("x")->size(), 1u);
    EXPECT_EQ(setter.get_section("a")->size(), 1u);
    // The single random_seed line sits below "[a, b]" and is therefore found in both sections.
    EXPECT_EQ(setter.get_section("b")->at(0).value, "7");

    // Headers that must be refused: no name, a blank name, an empty name between or after commas,
    // and no closing bracket. The message quotes the header line and leaves the value part empty.
    for (const char *header : {"[]", "[ ]", "[a,,b]", "[a,]", "[a", "["}) {
        // No options are registered here, as reading and filing lines does not depend on them.
        ConfigurationSetter s;
        std::istringstream in(std::string("k = 1\n") + header + "\nm = 2\n");
        std::string trimmed = header;
        EXPECT_EQ(error_of([&] { s.read_config_file(in, 2); }),
                  "bad format of configuration file: " + trimmed + ", value: ");
        // Entries in front of the bad header remain stored and reading stops at it: "k = 1" is
        // there, "m = 2" is not.
        EXPECT_EQ(s.get_section("")->size(), 1u);
    }
    ConfigurationSetter s;
    // A carriage return inside a line does not end it. The text is one line with key "a", and
    // everything after the first equals sign, the return included, is its value.
    std::istringstream in("a = 1\rb = 2\n");
    s.read_config_file(in, 2);
    ASSERT_EQ(s.get_section("")->size(), 1u);
    EXPECT_EQ(s.get_section("")->at(0).value, "1\rb = 2");
}

// Follows two keys through the replay rules. verbosity has the candidates 1 and 2 in the unnamed
// section and 5 in "fast"; random_seed has 11 at priority 0 and 12 at priority 2. Each result is
// applied to a new record, and repeated applies show that replaying does not use up the stored
// entries.
TEST_F(SetterTest, SectionsAndPrioritiesAtReplay)
{
    setter.load_default_config();
    EXPECT_EQ(setter.get_section("")->size(), 0u);
    read("verbosity = 1\n[fast]\nverbosity = 5\nmodel_generation = true\n");
    read("verbosity = 2\n");
    setter.set_option("random_seed", "11", 0);
    // Read after the single setting on purpose: if the latest entry won regardless of priority,
    // the seed would be 12.
    read("random_seed = 12\n");

    Configuration a;
    setter.apply(a);
    EXPECT_EQ(a.verbosity, 2u); // the later text wins at equal priority
    // Entries of a named section stay out of the result until that section is selected.
    EXPECT_FALSE(a.model_generation);
    EXPECT_EQ(a.random_seed, 11); // a single setting of priority 0 wins

    setter.select_section("fast");
    Configuration b;
    setter.apply(b);
    EXPECT_EQ(b.verbosity, 5u); // the selected section is replayed last
    EXPECT_TRUE(b.model_generation);

    // Selecting a section that has no entries is not an error; the unnamed section is still
    // replayed.
    setter.select_section("missing");
    Configuration c;
    EXPECT_NO_THROW(setter.apply(c));
    // An unknown key passes the reader and is reported by apply.
    read("nokey = 1\n");
    EXPECT_EQ(error_of([&] { setter.apply(c); }), "unknown option: nokey, value: 1");
}

// Changes one field of several kinds, at different depths, and sends the record through a named
// section. The restart_initial field set here is the one printed below theory.fp.dpll.
TEST_F(SetterTest, WriterSectionHeaderAndRoundTrip)
{
    config.verbosity = 3;
    config.theory.arr.debug_filename = "arr.log";
    config.dpll.restart_geometric_factor = 2.5;
    config.theory.fp.bv_encoding.lazydpll.restart_initial = 77;
    config.debug.log_sections = {"x", "y"};
    std::string text = written(config, "mine");
    EXPECT_EQ(text.substr(0, 7), "[mine]\n");
    read(text);
    // Without this call the entries would be ignored, because they were all filed under "mine",
    // and back would keep its defaults.
    setter.select_section("mine");
    Configuration back;
    setter.apply(back);
    // Both sides are written without a section name, so no header gets in the way. The comparison
    // covers printed fields; a field without a key would go unnoticed.
    EXPECT_EQ(written(back), written(config));
}
