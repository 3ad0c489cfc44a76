// smtlib-solve against z3 and cvc5 on generated QF_UF families: every verdict
// agrees, every dumped theory conflict, explanation and lemma is unsat under
// z3, and every model satisfies the input under exact evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "bench/smtlib/smt_session.h"
#include "smt/parsers/smtlib2_parser.h"
#include "smt/utils/configuration_setter.h"
#include "run_limits.h"
#include "theory_test_util.h"

using namespace theory_test;

namespace {

struct Instance {
    std::string name;
    std::vector<std::string> gen;
};

std::vector<Instance> corpus()
{
    std::vector<Instance> v;
    for (int n : {10, 25, 40}) v.push_back({"diamond" + std::to_string(n), {"diamond", std::to_string(n)}});
    v.push_back({"fdiamond6", {"fdiamond", "6"}});
    for (int n : {4, 6}) v.push_back({"pigeon" + std::to_string(n), {"pigeon", std::to_string(n)}});
    for (int s = 1; s <= 10; ++s)
        v.push_back({"random" + std::to_string(s), {"random", std::to_string(s), "4", "2", std::to_string(55 + 2 * s)}});
    for (int s = 11; s <= 13; ++s)
        v.push_back({"random" + std::to_string(s), {"random", std::to_string(s), "6", "3", "90"}});
    return v;
}

const std::vector<std::vector<std::string>> variants = {
    {},
    {"-o", "theory.euf.dyn_ack=1"},
    {"-o", "theory.euf.dyn_ack=2"},
    {"-o", "theory.euf.dyn_ack=2", "-o", "theory.euf.dyn_ack_limit=3", "-o", "dpll.restart_strategy=1"},
    {"-o", "model_generation=true", "-o", "dpll.ghost_filtering=true"},
};

bool exponential_without_transitivity(const Instance &in) { return in.gen[0].find("diamond") != std::string::npos; }

} // namespace

TEST(TheoryDifferential, VerdictsAgreeWithZ3AndCvc5)
{
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    for (const Instance &in : corpus()) {
        std::string path = generate(dir, in.name, in.gen);
        std::string z3 = answer(dir, {"z3", path});
        std::string cvc5 = answer(dir, {"cvc5", path});
        ASSERT_TRUE(z3 == "sat" || z3 == "unsat") << in.name << ": z3 said " << z3;
        ASSERT_EQ(z3, cvc5) << in.name;
        if (in.gen[0] == "diamond" || in.gen[0] == "pigeon" || in.gen[0] == "fdiamond") {
            EXPECT_EQ(z3, "unsat") << in.name;
        }
        for (const auto &opts : variants) {
            // without transitivity lemmas the diamonds take exponential time
            // (capping the number of lemmas brings that back)
            if (exponential_without_transitivity(in) && in.gen[1] != "10" && in.gen[1] != "6" &&
                &opts != &variants[2])
                continue;
            std::vector<std::string> argv{bin("smtlib-solve")};
            argv.insert(argv.end(), opts.begin(), opts.end());
            argv.push_back(path);
            std::string ours = answer(dir, argv);
            std::string what;
            for (auto &o : opts) what += o + " ";
            EXPECT_EQ(ours, z3) << in.name << " with " << what;
        }
    }
}

TEST(TheoryDifferential, DumpedTheoryLemmasAreUnsatUnderZ3)
{
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    int files = 0;
    for (const Instance &in : corpus()) {
        if (in.gen[0] == "diamond" && in.gen[1] != "10") continue;
        if (in.gen[0] == "random" && std::stoi(in.gen[1]) % 4 != 0) continue;
        std::string work = dir + "/" + in.name;
        mkdir(work.c_str(), 0700);
        std::string path = generate(work, "input", in.gen);
        // the lemmas of a search: without the preprocessing that answers
        // diamonds and pigeonholes before any search
        answer(work, {bin("smtlib-solve"), "-o", "debug.dump_theory_lemmas=true", "-o", "theory.euf.dyn_ack=2", "-o",
                      "preprocessor.toplevel_propagation=false", "-o", "preprocessor.symmetry_breaking=false", path});
        std::vector<std::string> dumped = files_with_prefix(work, "tlemma_");
        std::sort(dumped.begin(), dumped.end());
        if (dumped.size() > 10) dumped.resize(10);
        for (const std::string &f : dumped) {
            ++files;
            EXPECT_EQ(answer(work, {"z3", f}), "unsat") << f;
        }
    }
    EXPECT_GT(files, 30);
}

namespace {

// Evaluates a formula exactly under the session's model: uninterpreted
// constants and applications take the values the theories give them, and
// every application's value must agree with the others of its function on
// equal argument values.
class Evaluator {
public:
    Evaluator(drev::TermManager *tm, drev::SmtSession *s) : tm_(tm), s_(s) {}

    const drev::Term *eval(const drev::Term *t)
    {
        auto m = memo_.find(t);
        if (m != memo_.end()) return m->second;
        const drev::Term *v = compute(t);
        memo_[t] = v;
        return v;
    }
    std::string problem;

private:
    const drev::Term *boolean(bool b) { return b ? tm_->get_true_term() : tm_->get_false_term(); }
    const drev::Term *compute(const drev::Term *t)
    {
        const drev::Symbol *s = t->get_symbol();
        if (t == tm_->get_true_term() || t == tm_->get_false_term()) return t;
        if (s == tm_->get_not_symbol()) return boolean(eval(t->get_arg(0)) == tm_->get_false_term());
        if (s == tm_->get_and_symbol() || s == tm_->get_or_symbol()) {
            bool is_and = s == tm_->get_and_symbol();
            for (uint64_t i = 0; i < t->get_arity(); ++i)
                if ((eval(t->get_arg(i)) == tm_->get_true_term()) != is_and) return boolean(!is_and);
            return boolean(is_and);
        }
        if (s == tm_->get_iff_symbol()) return boolean(eval(t->get_arg(0)) == eval(t->get_arg(1)));
        if (tm_->is_equality(s)) return boolean(eval(t->get_arg(0)) == eval(t->get_arg(1)));
        if (tm_->is_term_ite(s))
            return eval(t->get_arg(0)) == tm_->get_true_term() ? eval(t->get_arg(1)) : eval(t->get_arg(2));
        const drev::Term *v = s_->value(t);
        if (!v) {
            problem = "no value for " + drev::term_to_string(t);
            return t;
        }
        if (t->get_arity() > 0) {
            std::vector<const drev::Term *> key{t};
            for (uint64_t i = 0; i < t->get_arity(); ++i) key.push_back(eval(t->get_arg(i)));
            key[0] = reinterpret_cast<const drev::Term *>(s);
            auto [it, fresh] = table_.insert({key, v});
            if (!fresh && it->second != v) problem = "function values disagree at " + drev::term_to_string(t);
        }
        return v;
    }

    drev::TermManager *tm_;
    drev::SmtSession *s_;
    std::map<const drev::Term *, const drev::Term *> memo_;
    std::map<std::vector<const drev::Term *>, const drev::Term *> table_;
};

} // namespace

TEST(TheoryDifferential, ModelsSatisfyTheInput)
{
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    int checked = 0;
    for (const Instance &in : corpus()) {
        if (in.gen[0] != "random") continue;
        std::string path = generate(dir, in.name, in.gen);
        for (const char *dyn : {"0", "2"}) {
            drev::TermManager tm;
            drev::Configuration config;
            drev::ConfigurationSetter setter;
            setter.register_options();
            setter.set_option("model_generation", "true", 1);
            setter.set_option("theory.euf.dyn_ack", dyn, 1);
            setter.apply(config);
            drev::SmtLib2Parser reader(&tm, false);
            std::ifstream file(path);
            std::vector<const drev::Term *> assertions = reader.read_script(file);
            drev::SmtSession session(&tm, config);
            if (!session.solve(assertions)) continue;
            Evaluator ev(&tm, &session);
            for (const drev::Term *a : assertions)
                EXPECT_EQ(ev.eval(a), tm.get_true_term()) << in.name << ": " << drev::term_to_string(a);
            EXPECT_EQ(ev.problem, "") << in.name;
            ++checked;
        }
    }
    EXPECT_GT(checked, 12);
}

// Without equality propagation the e-graph's equalities reach the arithmetic
// solver only as interface equalities: a pair the e-graph holds equal (f(a)
// and f(b) once a = b) while the arithmetic values differ must get its
// equality, or the two models are taken as one and the answer is sat.
TEST(TheoryDifferential, EgraphEqualitiesReachArithmeticWithoutPropagation)
{
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    const std::string head = "(set-logic QF_UFLIA)(declare-sort U 0)(declare-fun a () U)(declare-fun b () U)"
                             "(declare-fun c () U)(declare-fun f (U) Int)(declare-fun p (Int) Bool)\n";
    const std::vector<std::string> scripts = {
        // incremental: the bounds come after a first check
        head + "(assert (or (= a b) (= a c)))(assert (p (f a)))(assert (p (f b)))(assert (p (f c)))(check-sat)\n"
               "(assert (<= (f a) 0))(assert (<= 1 (f b)))(assert (<= 1 (f c)))(check-sat)\n",
        head + "(assert (or (= a b) (= a c)))(assert (p (f a)))(assert (p (f b)))(assert (p (f c)))"
               "(assert (<= (f a) 0))(assert (<= 1 (f b)))(assert (<= 1 (f c)))(check-sat)\n",
        // one way out: f(c) may equal f(a)
        head + "(assert (or (= a b) (= a c)))(assert (p (f a)))(assert (p (f b)))(assert (p (f c)))"
               "(assert (<= (f a) 0))(assert (<= 1 (f b)))(assert (<= (f c) 0))(check-sat)\n",
        // through a chain of two applications
        head + "(declare-fun g (Int) Int)(assert (= a b))(assert (p (g (f a))))(assert (p (g (f b))))"
               "(assert (< (+ (g (f a)) 1) (g (f b))))(check-sat)\n",
    };
    for (size_t k = 0; k < scripts.size(); ++k) {
        const std::string path = dir + "/eq" + std::to_string(k) + ".smt2";
        std::ofstream(path) << scripts[k];
        std::string z3;
        run_program({"z3", path}, &z3, dir);
        for (const char *policy : {"0", "1", "2"}) {
            std::string ours;
            run_program({bin("smtlib-solve"), "-o", "theory.eq_propagation=false", "-o",
                         std::string("theory.interface_eq_policy=") + policy, path},
                        &ours, dir);
            EXPECT_EQ(ours, z3) << "script " << k << ", policy " << policy;
        }
    }
}

// A pair of interface terms that arithmetic values alike and the e-graph
// keeps apart needs its equality when the two classes meet at one argument
// position, even when the arguments there are not interface terms: h(b)
// under f stands in the class of h(a), which arithmetic holds equal to x,
// the argument of f(x). Filtered by the interface terms' own positions, the
// equality h(a) = x was never made: the distinct over k(f(h(b))) and
// k(f(x)) was answered sat, and without it the model gave f two values at
// one argument. Verdicts are z3's; each sat model's constants are pinned into
// the script and z3 must still answer sat.
TEST(TheoryDifferential, ClassesMeetingAtAnArgumentGetTheirInterfaceEquality)
{
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    const std::string decls = "(set-logic QF_UFLIA)(declare-fun f (Int) Int)(declare-fun h (Int) Int)"
                              "(declare-fun k (Int) Int)(declare-fun a () Int)(declare-fun b () Int)"
                              "(declare-fun x () Int)\n";
    const std::string body = "(assert (= a b))(assert (<= x (h a)))(assert (<= (h a) x))\n";
    const std::vector<std::string> scripts = {
        decls + body + "(assert (distinct (k (f (h b))) (k (f x))))\n",
        decls + body + "(assert (<= (k (f (h b))) (k (f x))))\n",
        // the same in scopes, after a check of the other one
        decls + "(push 1)\n" + body + "(assert (distinct (k (f (h b))) (k (f x))))\n(check-sat)\n(pop 1)\n" +
            "(push 1)\n" + body + "(assert (<= (k (f (h b))) (k (f x))))\n",
        decls + "(push 1)\n" + body + "(assert (<= (k (f (h b))) (k (f x))))\n(check-sat)\n(pop 1)\n" +
            "(push 1)\n" + body + "(assert (distinct (k (f (h b))) (k (f x))))\n",
    };
    // without top-level propagation a = b stays an atom of the e-graph
    const std::vector<std::string> settings = {
        "-o preprocessor.toplevel_propagation=false -o preprocessor.free_input_propagation=false",
        "-o preprocessor.toplevel_propagation=false -o preprocessor.free_input_propagation=false "
        "-o theory.interface_eq_policy=0",
        "-o preprocessor.toplevel_propagation=false -o preprocessor.free_input_propagation=false "
        "-o theory.interface_eq_policy=1",
        "",
    };
    // the answer of the last check, with its newline
    auto last_answer = [](const std::string &out) { return out.substr(out.rfind('\n', out.size() - 2) + 1); };
    for (size_t k = 0; k < scripts.size(); ++k) {
        const std::string path = dir + "/meet" + std::to_string(k) + ".smt2";
        std::ofstream(path) << scripts[k] << "(check-sat)\n";
        std::string z3;
        run_program({"z3", path}, &z3, dir);
        const std::string expected = last_answer(z3);
        ASSERT_TRUE(expected == "sat\n" || expected == "unsat\n") << z3;
        for (const std::string &opts : settings) {
            std::vector<std::string> argv{bin("smtlib-solve"), "-o", "model_generation=true"};
            std::istringstream words(opts);
            for (std::string w; words >> w;) argv.push_back(w);
            const std::string mpath = path + ".m.smt2";
            std::ofstream(mpath) << scripts[k] << (expected == "sat\n" ? "(check-sat)\n(get-model)\n" : "(check-sat)\n");
            argv.push_back(mpath);
            std::string ours;
            run_program(argv, &ours, dir);
            EXPECT_EQ(ours.find("(error"), std::string::npos) << "script " << k << " " << opts << "\n" << ours;
            const size_t last = ours.rfind("sat\n");
            ASSERT_NE(last, std::string::npos) << ours;
            const bool sat = last == 0 || ours[last - 1] == '\n';
            EXPECT_EQ(sat ? "sat\n" : "unsat\n", expected) << "script " << k << " " << opts << "\n" << ours;
            if (!sat) continue;
            // pin the values of the integer constants of the last model
            std::string pins;
            std::istringstream lines(ours.substr(last));
            for (std::string line; std::getline(lines, line);) {
                const std::string key = "(define-fun ";
                const size_t at = line.find(key), ty = line.find(" () Int ");
                if (at == std::string::npos || ty == std::string::npos) continue;
                const std::string name = line.substr(at + key.size(), ty - at - key.size());
                const std::string value = line.substr(ty + 8, line.rfind(')') - ty - 8);
                pins += "(assert (= " + name + " " + value + "))\n";
            }
            EXPECT_FALSE(pins.empty()) << ours;
            const std::string ppath = path + ".pinned.smt2";
            std::ofstream(ppath) << scripts[k] << pins << "(check-sat)\n";
            std::string judged;
            run_program({"z3", ppath}, &judged, dir);
            EXPECT_EQ(last_answer(judged), "sat\n")
                << "script " << k << " " << opts << "\n" << ours << pins;
        }
    }
}

namespace {

// x_{i+1} + 1 = f(x_i) along a chain over the reals, all x_i >= 0: every x_i
// is an argument of f and an arithmetic term, so all of them are shared, and
// f(x3) = f(x5) with the arithmetic values makes many of them alike. Closed
// (x0 = x1), the congruences make the whole chain equal, which contradicts
// x0 < x_{n-1}.
// The pair f(xa) = f(xb) and the bound of x0 vary.
std::string application_chain(int n, bool closed, int a = 3, int b = 5, const std::string &bound = "3.0")
{
    std::string s = "(set-logic QF_UFLRA)\n(declare-fun f (Real) Real)\n";
    for (int i = 0; i < n; ++i) s += "(declare-fun x" + std::to_string(i) + " () Real)\n";
    for (int i = 0; i + 1 < n; ++i) {
        s += "(assert (= (f x" + std::to_string(i) + ") (+ x" + std::to_string(i + 1) + " 1.0)))\n";
        s += "(assert (<= 0.0 x" + std::to_string(i) + "))\n";
    }
    s += "(assert (or (= x0 x" + std::to_string(n - 1) + ") (< x0 " + bound + ")))\n(assert (= (f x" +
         std::to_string(a) + ") (f x" + std::to_string(b) + ")))\n";
    if (closed) s += "(assert (= x0 x1))\n(assert (< x0 x" + std::to_string(n - 1) + "))\n";
    return s;
}

// n chained real variables, each an argument of f and f(x_i) = x_i + 1: 2n
// shared terms whose values all differ, so every pair of them is a
// candidate and none becomes an equality.
std::string shared_terms(int n)
{
    std::string s = "(set-logic QF_UFLIA)\n(declare-fun f (Int) Int)\n";
    for (int i = 0; i < n; ++i) s += "(declare-fun x" + std::to_string(i) + " () Int)\n";
    for (int i = 1; i < n; ++i)
        s += "(assert (>= (- x" + std::to_string(i) + " x" + std::to_string(i - 1) + ") 2))\n";
    for (int i = 0; i < n; ++i)
        s += "(assert (= (f x" + std::to_string(i) + ") (+ x" + std::to_string(i) + " 1)))\n";
    return s;
}

// The constants of the real-valued model in smtlib-solve's output, as
// assertions that pin them.
std::string real_pins(const std::string &out)
{
    std::string pins;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::string key = "(define-fun ";
        const size_t at = line.find(key), ty = line.find(" () Real ");
        if (at == std::string::npos || ty == std::string::npos) continue;
        const std::string name = line.substr(at + key.size(), ty - at - key.size());
        pins += "(assert (= " + name + " " + line.substr(ty + 9, line.rfind(')') - ty - 9) + "))\n";
    }
    return pins;
}

} // namespace

// Chains of applications whose arguments are all shared with arithmetic,
// open (sat) and closed (unsat): the verdicts under every interface-equality
// policy are z3's; the models of policy 1 (every pair of terms valued outside
// the e-graph made an equality) are judged by z3 with their constants pinned.
TEST(TheoryDifferential, SharedApplicationChainsOverTheReals)
{
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    for (int n : {8, 40, 120}) {
        for (bool closed : {false, true}) {
            const std::string script = application_chain(n, closed);
            const std::string path = dir + "/chain" + std::to_string(n) + (closed ? "c" : "o") + ".smt2";
            std::ofstream(path) << script << "(check-sat)\n";
            std::string z3;
            run_program({"z3", path}, &z3, dir);
            ASSERT_EQ(z3, closed ? "unsat\n" : "sat\n");
            for (const char *policy : {"0", "1", "2"}) {
                std::string ours;
                run_program({bin("smtlib-solve"), "-o", std::string("theory.interface_eq_policy=") + policy, path},
                            &ours, dir);
                EXPECT_EQ(ours, z3) << n << " policy " << policy;
            }
            if (closed) continue;
            const std::string mpath = path + ".m.smt2";
            std::ofstream(mpath) << script << "(check-sat)\n(get-model)\n";
            std::string ours;
            run_program({bin("smtlib-solve"), "-o", "model_generation=true", "-o", "theory.interface_eq_policy=1", mpath},
                        &ours, dir);
            ASSERT_EQ(ours.substr(0, 4), "sat\n") << ours;
            const std::string pins = real_pins(ours);
            ASSERT_FALSE(pins.empty()) << ours;
            const std::string ppath = path + ".p.smt2";
            std::ofstream(ppath) << script << pins << "(check-sat)\n";
            std::string judged;
            run_program({"z3", ppath}, &judged, dir);
            EXPECT_EQ(judged, "sat\n") << n << ": the model breaks the input\n" << ours;
        }
    }
}

// 2,000 shared terms make two million candidate pairs: kept one by one they
// took 32 MB and more; kept as their batches they take nothing to speak of.
TEST(TheoryDifferential, ManySharedTermsKeepTheirPairsSmall)
{
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    const std::string path = dir + "/shared.smt2";
    std::ofstream(path) << shared_terms(1000) << "(check-sat)\n";
    std::string ours;
    long peak_kb = 0;
    run_program({bin("smtlib-solve"), path}, &ours, dir, &peak_kb);
    EXPECT_EQ(ours, "sat\n");
    if (test_peak_memory_is_ours()) {
        EXPECT_LT(peak_kb, 70 * 1024) << "peak KB of smtlib-solve";
    }
}

// Open chains whose pair f(xa) = f(xb) lets arithmetic value the sums that
// top-level propagation leaves (f(x_i) - 1 for x_{i+1}) apart from the
// chain's variables by an infinitesimal only. The engine checks once more
// after the last round of combination questions, and arithmetic drops its
// promises to keep such pairs apart at every check: the model was built
// without them, gave x0 and f(x0) - 1 one value while f kept two, and was
// refused ("Invalid model"). Under every interface-equality policy each
// model, its constants pinned, keeps z3 at sat.
TEST(TheoryDifferential, ModelsKeepTheCombinationsPromisesAfterTheLastCheck)
{
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    int judged_models = 0;
    for (int n : {6, 8}) {
        for (int a : {1, 2, 3}) {
            const int b = n == 6 ? 4 : 5;
            for (const char *bound : {"3.0", "5.0"}) {
                const std::string script = application_chain(n, false, a, b, bound);
                const std::string path = dir + "/c" + std::to_string(n) + "_" + std::to_string(a) + bound + ".smt2";
                std::ofstream(path) << script << "(check-sat)\n(get-model)\n";
                for (const char *policy : {"0", "1", "2"}) {
                    std::string ours;
                    run_program({bin("smtlib-solve"), "-o", "model_generation=true", "-o",
                                 std::string("theory.interface_eq_policy=") + policy, path},
                                &ours, dir);
                    ASSERT_EQ(ours.substr(0, 4), "sat\n") << path << " policy " << policy;
                    const std::string pins = real_pins(ours);
                    ASSERT_FALSE(pins.empty()) << path << " policy " << policy << "\n" << ours;
                    const std::string ppath = path + ".p.smt2";
                    std::ofstream(ppath) << script << pins << "(check-sat)\n";
                    std::string judged;
                    run_program({"z3", ppath}, &judged, dir);
                    EXPECT_EQ(judged, "sat\n") << path << " policy " << policy << ": the model breaks it\n" << ours;
                    ++judged_models;
                }
            }
        }
    }
    EXPECT_EQ(judged_models, 36);
}

// A variable whose only bound is a numeral that is also an argument of a
// function (x >= -3 and f(-3) beside f(x)) can sit at the numeral plus an
// infinitesimal. Combination compares numerals with variables by value, so
// the pair is never asked about, and the model, choosing the infinitesimal,
// put x on -3 while f kept two values there ("Invalid model"; found by the
// arithmetic script fuzzer). Every policy, the default seed and another:
// sat, and the model, its constants pinned, keeps z3 at sat.
TEST(TheoryDifferential, ModelsKeepVariablesOffTheNumeralsTheyWereApartFrom)
{
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    const std::string head = "(set-logic QF_UFLRA)\n(declare-fun f (Real) Real)\n"
                             "(declare-fun x () Real)\n(declare-fun y () Real)\n";
    const std::vector<std::string> bodies = {
        // the fuzzer's script, shrunk
        "(assert (not (= (> x (f (- 3))) (>= 3 (- x)))))\n"
        "(assert (distinct 0 (ite (<= y x) (ite (>= (f x) 10) 1.25 7) y)))\n",
        "(assert (<= (- 3) x))\n(assert (< y x))\n(assert (<= x (f (- 3))))\n(assert (distinct (f x) (f (- 3))))\n",
        "(assert (<= 0.5 x))\n(assert (< y x))\n(assert (< x (+ 0.5 (f 0.5))))\n(assert (distinct (f x) (f 0.5)))\n",
        "(assert (>= x 2))\n(assert (< x (f 2)))\n(assert (< (f 2) (f 3)))\n(assert (distinct (f x) (f 2)))\n"
        "(assert (distinct (f x) (f 3)))\n(assert (< y x))\n",
    };
    int judged = 0;
    for (size_t i = 0; i < bodies.size(); ++i) {
        const std::string script = head + bodies[i];
        const std::string path = dir + "/n" + std::to_string(i) + ".smt2";
        std::ofstream(path) << script << "(check-sat)\n(get-model)\n";
        for (const char *policy : {"0", "1", "2"}) {
            for (const char *seed : {"", "7"}) {
                std::vector<std::string> cmd = {bin("smtlib-solve"), "-o", "model_generation=true", "-o",
                                                std::string("theory.interface_eq_policy=") + policy};
                if (*seed) cmd.insert(cmd.end(), {"-o", std::string("random_seed=") + seed});
                cmd.push_back(path);
                std::string ours;
                run_program(cmd, &ours, dir);
                const std::string where = path + " policy " + policy + " seed " + seed + "\n" + ours;
                ASSERT_EQ(ours.substr(0, 4), "sat\n") << where;
                const std::string pins = real_pins(ours);
                ASSERT_FALSE(pins.empty()) << where;
                const std::string ppath = path + ".p.smt2";
                std::ofstream(ppath) << script << pins << "(check-sat)\n";
                std::string verdict;
                run_program({"z3", ppath}, &verdict, dir);
                EXPECT_EQ(verdict, "sat\n") << where << "the model breaks it";
                ++judged;
            }
        }
    }
    EXPECT_EQ(judged, 24);
}
