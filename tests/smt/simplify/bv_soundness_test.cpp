// Soundness of the bit-vector folds and of every generated rewrite rule,
// checked against the direct evaluator over all inputs at widths 1 to 4.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <set>

#include "eval_util.h"

using namespace drev;
using drev::test::Assignment;
using drev::test::Evaluator;
using drev::test::SimplFixture;
using drev::test::Value;

namespace {

// Compares simplified bit-vector terms with their unsimplified forms by evaluating both. The fold
// tests build each numeral operation twice, with simplification off and then on. The rule tests
// parse a rule's own text into a pattern, build raw instances of it at small widths, apply the
// rule and evaluate input and output under the same assignment. Both depend on toggling the term
// manager's simplification flag in the right order, since a term built with it on may already be
// rewritten.
struct BvSound : ::testing::Test, SimplFixture {
    Evaluator ev{tm};
};

// ---- folds ----

TEST_F(BvSound, BinaryFoldsMatchEvaluator)
{
    using Op = const Term *(TermManager::*)(const Term *, const Term *);
    const Op ops[] = {&TermManager::make_bv_add,  &TermManager::make_bv_sub,  &TermManager::make_bv_mul,
                      &TermManager::make_bv_udiv, &TermManager::make_bv_sdiv, &TermManager::make_bv_urem,
                      &TermManager::make_bv_srem, &TermManager::make_bv_and,  &TermManager::make_bv_or,
                      &TermManager::make_bv_xor,  &TermManager::make_bv_lshl, &TermManager::make_bv_lshr,
                      &TermManager::make_bv_ashr, &TermManager::make_bv_ult,  &TermManager::make_bv_ule,
                      &TermManager::make_bv_slt,  &TermManager::make_bv_sle,  &TermManager::make_bv_comp,
                      &TermManager::make_bv_concat};
    for (uint64_t w = 1; w <= 4; ++w) {
        for (Op op : ops) {
            for (long a = 0; a < (1L << w); ++a) {
                for (long b = 0; b < (1L << w); ++b) {
                    // The raw term has to be built with simplification off; otherwise both sides
                    // would come from the same fold and the comparison would show nothing. The
                    // flag is turned back on before the second build.
                    tm.set_simplification_enabled(false);
                    const Term *raw = (tm.*op)(bv(a, w), bv(b, w));
                    tm.set_simplification_enabled(true);
                    const Term *folded = (tm.*op)(bv(a, w), bv(b, w));
                    // An empty assignment is enough, because the operands are numerals and the
                    // terms hold no free constants.
                    Value expect = ev.eval(raw, {});
                    ASSERT_EQ(ev.eval(folded, {}).bits, expect.bits) << tm.term_to_string(raw);
                    // Equal values are not enough: an operation left unfolded would evaluate the
                    // same. Arity 0 shows that the result collapsed to a single constant.
                    ASSERT_TRUE(folded->get_arity() == 0) << tm.term_to_string(folded);
                }
            }
        }
    }
}

TEST_F(BvSound, UnaryAndIndexedFoldsMatchEvaluator)
{
    for (uint64_t w = 1; w <= 4; ++w) {
        for (long a = 0; a < (1L << w); ++a) {
            // Each maker is called twice, once per flag setting. Loop counters are captured by
            // value because their loops have ended by the time the makers run, while x is captured
            // by reference and lives until the end of this iteration.
            std::vector<std::function<const Term *()>> makers;
            const Term *x = bv(a, w);
            makers.push_back([&] { return tm.make_bv_neg(x); });
            makers.push_back([&] { return tm.make_bv_not(x); });
            // Amounts go past the widest operand so that rotations wrap: at width 4, rotating by 9
            // equals rotating by 1.
            for (uint64_t n = 0; n <= 9; ++n) {
                makers.push_back([&, n] { return tm.make_bv_rotate_left(n, x); });
                makers.push_back([&, n] { return tm.make_bv_rotate_right(n, x); });
                makers.push_back([&, n] { return tm.make_bv_zero_extend(n, x); });
                makers.push_back([&, n] { return tm.make_bv_sign_extend(n, x); });
            }
            for (uint64_t m = 0; m < w; ++m) {
                for (uint64_t l = 0; l <= m; ++l) {
                    makers.push_back([&, m, l] { return tm.make_bv_extract(m, l, x); });
                }
            }
            for (auto &make : makers) {
                tm.set_simplification_enabled(false);
                const Term *raw = make();
                tm.set_simplification_enabled(true);
                const Term *folded = make();
                ASSERT_EQ(folded->get_arity(), 0u) << tm.term_to_string(raw);
                ASSERT_EQ(ev.eval(folded, {}).bits, ev.eval(raw, {}).bits) << tm.term_to_string(raw);
            }
        }
    }
}

// ---- rules ----

// The pattern of a rule text, parsed for building instances.
struct Pat {
    // The text also tells the kinds apart: a leaf is a numeral if is_literal accepts it and a
    // variable otherwise.
    std::string head; // operator, "==", variable name or numeral text
    std::vector<std::unique_ptr<Pat>> args;
    bool leaf() const { return args.empty(); }
};

// Recursive-descent parser for one pattern, starting at position i. It holds the text by
// reference, so the string must outlive it, and it expects well-formed input: separators are
// stepped over without being checked. Text after the first complete pattern is left unread.
struct PatParser {
    const std::string &s;
    size_t i = 0;
    void skip()
    {
        while (i < s.size() && s[i] == ' ') {
            ++i;
        }
    }
    std::unique_ptr<Pat> parse()
    {
        skip();
        auto p = std::make_unique<Pat>();
        // An opening parenthesis with no name before it means an infix equality. For example,
        // "(bvneg(x) == y)" becomes the head "==" with the two sides as arguments.
        if (s[i] == '(') { // (a == b)
            ++i;
            p->args.push_back(parse());
            skip();
            i += 2; // "=="
            p->head = "==";
            p->args.push_back(parse());
            skip();
            ++i; // ')'
            return p;
        }
        size_t j = i;
        // The minus sign is accepted so that "-1" is read as one token.
        while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_' || s[j] == '-')) {
            ++j;
        }
        p->head = s.substr(i, j - i);
        i = j;
        // Only a parenthesis directly after the name makes an application; otherwise the node
        // stays a leaf without arguments.
        if (i < s.size() && s[i] == '(') {
            ++i;
            for (;;) {
                p->args.push_back(parse());
                skip();
                if (s[i] == ',') {
                    ++i;
                    continue;
                }
                ++i; // ')'
                break;
            }
        }
        return p;
    }
};

// Number of leading arguments that are plain integers, not terms. In extract(m, l, x) the first
// two are indices and only x is a term, so collect and build both use this count to split the
// list.
size_t params_of(const std::string &op)
{
    if (op == "extract") return 2;
    if (op == "zext" || op == "sext" || op == "bvrol" || op == "bvror") return 1;
    return 0;
}

bool is_literal(const std::string &h) { return h == "0" || h == "1" || h == "-1" || h == "2"; }

struct VarInfo {
    bool boolean = false;
    bool is_param = false;
};

// Gathers the variable names of a pattern and how each is used. Flags only accumulate: a name seen
// once as the condition of an ite stays Boolean, whatever its other occurrences. Literals are left
// out since build makes them itself.
void collect(const Pat &p, std::map<std::string, VarInfo> &vars, bool bool_pos)
{
    if (p.leaf()) {
        if (!is_literal(p.head)) {
            vars[p.head].boolean |= bool_pos;
        }
        return;
    }
    size_t np = params_of(p.head);
    for (size_t k = 0; k < p.args.size(); ++k) {
        if (k < np) {
            // Parameters are recorded here without recursion, so they don't become term variables.
            vars[p.args[k]->head].is_param = true;
        } else {
            collect(*p.args[k], vars, p.head == "ite" && k == 0);
        }
    }
}

// One concrete choice for the variables of a pattern. The alias map leads from the second name of
// an identity guard to the first, and only the first has an entry in terms.
struct Instance {
    std::map<std::string, const Term *> terms;
    std::map<std::string, uint64_t> params;
    std::map<std::string, std::string> alias;
};

struct RuleChecker {
    TermManager &tm;
    const Evaluator &ev;

    // Turns a pattern into a term bottom-up. Literals carry no width in the text, so the other
    // operands are built first and the literals then take a width from one of them. The caller
    // turns simplification off around this call to keep the pattern's shape.
    const Term *build(const Pat &p, Instance &in)
    {
        if (p.leaf()) {
            // Two names joined by an identity guard resolve to the same term, so the instance
            // meets that guard by construction.
            std::string n = in.alias.count(p.head) ? in.alias[p.head] : p.head;
            return in.terms.at(n);
        }
        size_t np = params_of(p.head);
        std::vector<const Term *> a(p.args.size() - np, nullptr);
        uint64_t sib = 0;
        // Runs from the last operand to the first, and the first nonzero width found is kept. A
        // Boolean operand such as an ite condition has width 0 and so does not settle it.
        for (size_t k = a.size(); k-- > 0;) {
            const Pat &q = *p.args[np + k];
            if (!(q.leaf() && is_literal(q.head))) {
                a[k] = build(q, in);
                if (!sib) {
                    sib = ev.width(a[k]);
                }
            }
        }
        for (size_t k = 0; k < a.size(); ++k) {
            if (!a[k]) {
                long v = std::stol(p.args[np + k]->head);
                // With literals but no operand of known width there is nothing to size them by;
                // the exception makes check_rules drop the combination.
                if (sib == 0) {
                    throw Exception("no width");
                }
                // The literal -1 stands for all ones: next to a 3-bit sibling it is built as
                // mask(3) = 7.
                a[k] = tm.make_bv_number(Number(v == -1 ? (long)drev::test::mask(sib) : v), sib);
            }
        }
        // Parameters are looked up by the name in the pattern, without going through the alias
        // map.
        auto par = [&](size_t k) { return in.params.at(p.args[k]->head); };
        const std::string &h = p.head;
        if (h == "==") return tm.make_equal(a[0], a[1]);
        if (h == "ite") return tm.make_term_ite(a[0], a[1], a[2]);
        if (h == "extract") return tm.make_bv_extract(par(0), par(1), a[0]);
        if (h == "zext") return tm.make_bv_zero_extend(par(0), a[0]);
        if (h == "sext") return tm.make_bv_sign_extend(par(0), a[0]);
        if (h == "bvrol") return tm.make_bv_rotate_left(par(0), a[0]);
        if (h == "bvror") return tm.make_bv_rotate_right(par(0), a[0]);
        if (h == "concat") return tm.make_bv_concat(a[0], a[1]);
        if (h == "bvneg") return tm.make_bv_neg(a[0]);
        if (h == "bvnot") return tm.make_bv_not(a[0]);
        // The remaining operators are binary and share one signature, so a table suffices. An
        // operator absent from it makes at() throw std::out_of_range, so a new operator in a rule
        // needs an entry here or a case above.
        static const std::map<std::string, const Term *(TermManager::*)(const Term *, const Term *)> bin = {
            {"bvadd", &TermManager::make_bv_add},   {"bvsub", &TermManager::make_bv_sub},
            {"bvmul", &TermManager::make_bv_mul},   {"bvudiv", &TermManager::make_bv_udiv},
            {"bvsdiv", &TermManager::make_bv_sdiv}, {"bvurem", &TermManager::make_bv_urem},
            {"bvsrem", &TermManager::make_bv_srem}, {"bvand", &TermManager::make_bv_and},
            {"bvor", &TermManager::make_bv_or},     {"bvxor", &TermManager::make_bv_xor},
            {"bvlshl", &TermManager::make_bv_lshl}, {"bvlshr", &TermManager::make_bv_lshr},
            {"bvashr", &TermManager::make_bv_ashr}, {"bvult", &TermManager::make_bv_ult},
            {"bvule", &TermManager::make_bv_ule},   {"bvslt", &TermManager::make_bv_slt},
            {"bvsle", &TermManager::make_bv_sle}};
        return (tm.*bin.at(h))(a[0], a[1]);
    }
};

// Splits "rewrite(P, G1, G2) >> R" into the pattern and the identity aliases.
std::string pattern_text(const std::string &text, std::map<std::string, std::string> &alias)
{
    // Scans to the first comma outside nested parentheses: "rewrite(bvadd(x, 0), G) >> x" gives
    // "bvadd(x, 0)". In a rule without guards the cut can fall past the pattern's end, which does
    // no harm because PatParser stops after one pattern.
    size_t start = std::string("rewrite(").size();
    int depth = 0;
    size_t end = start;
    for (; end < text.size(); ++end) {
        char c = text[end];
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (depth == 0 && c == ',') break;
    }
    size_t pos = 0;
    // identity(x, y) yields alias[y] = x, so y is no longer enumerated and build uses x for it.
    // The offset 9 is the length of "identity(".
    while ((pos = text.find("identity(", pos)) != std::string::npos) {
        size_t comma = text.find(", ", pos);
        size_t close = text.find(')', pos);
        std::string a = text.substr(pos + 9, comma - pos - 9);
        std::string b = text.substr(comma + 2, close - comma - 2);
        alias[b] = a;
        pos = close;
    }
    return text.substr(start, end - start);
}

struct RuleResult {
    uint64_t fired = 0;
};

// For each rule, walks through widths, parameters, operand kinds and numeral values, and compares
// the instance with the rule's output wherever the rule applies. The rules stay owned by the
// caller.
void check_rules(SimplFixture &fx, const Evaluator &ev, std::vector<TermNormalizer::norm_fun *> &rules)
{
    TermManager &tm = fx.tm;
    RuleChecker rc{tm, ev};
    // The fixed seed makes the sampled numerals and assignments repeat from run to run.
    std::mt19937_64 rng(12345);
    for (TermNormalizer::norm_fun *rule : rules) {
        std::string text = rule->text();
        std::map<std::string, std::string> alias;
        std::string ptext = pattern_text(text, alias);
        PatParser pp{ptext};
        std::unique_ptr<Pat> pat = pp.parse();
        std::map<std::string, VarInfo> vars;
        collect(*pat, vars, false);
        std::vector<std::string> bvvars, boolvars, params;
        for (auto &[name, info] : vars) {
            // An aliased name needs no value of its own, since build reads the name it maps to.
            if (alias.count(name)) continue;
            if (info.is_param) params.push_back(name);
            else if (info.boolean) boolvars.push_back(name);
            else bvvars.push_back(name);
        }
        uint64_t fired = 0;
        size_t nb = bvvars.size();
        // The current choice of widths and parameter values. The two recursive lambdas below write
        // these slots by reference, and run_instance reads them once all are set.
        std::vector<uint64_t> widths(nb, 1);
        std::vector<uint64_t> pvals(params.size(), 0);
        // One more than the widest variable, so rotations also wrap here. Values that don't fit a
        // width, such as an extract index of 5 on 4 bits, rely on the term manager rejecting them.
        const uint64_t max_param = 5;
        // Every width combination, every parameter choice, every kind
        // (free constant or numeral) of each bit-vector variable.
        std::function<void(size_t)> over_widths;
        std::function<void(size_t)> over_params;
        auto run_instance = [&]() {
            // Bit k of kinds makes variable k a numeral when set and a free constant when clear.
            // With two variables, kinds = 1 makes the first a numeral and keeps the second free.
            for (uint64_t kinds = 0; kinds < (1u << nb); ++kinds) {
                // c-named variables are always numerals.
                bool skip = false;
                for (size_t k = 0; k < nb; ++k) {
                    bool is_const = (kinds >> k) & 1;
                    if (bvvars[k][0] == 'c' && !is_const) skip = true;
                }
                if (skip) continue;
                uint64_t const_bits = 0, var_bits = boolvars.size();
                for (size_t k = 0; k < nb; ++k) {
                    ((kinds >> k) & 1 ? const_bits : var_bits) += widths[k];
                }
                // Exhaustive unless the numerals alone have more than 12 bits
                // (then 256 random choices).
                bool sample = const_bits > 12;
                // Two 4-bit numerals have 8 bits and all 256 pairs are tried; four of them have 16
                // bits and are sampled.
                uint64_t const_count = sample ? 256 : (uint64_t{1} << const_bits);
                for (uint64_t cv = 0; cv < const_count; ++cv) {
                    uint64_t cvals = sample ? rng() : cv;
                    Instance in;
                    in.alias = alias;
                    for (size_t k = 0; k < params.size(); ++k) in.params[params[k]] = pvals[k];
                    std::vector<const Term *> free_terms;
                    std::vector<uint64_t> free_widths;
                    uint64_t shift = 0;
                    for (size_t k = 0; k < nb; ++k) {
                        if ((kinds >> k) & 1) {
                            // Each numeral takes its own slice of the packed value. With widths 2
                            // and 3, cvals = 22 (binary 10110) gives 2 from the low two bits and 5
                            // from the next three.
                            uint64_t v = (cvals >> shift) & drev::test::mask(widths[k]);
                            shift += widths[k];
                            in.terms[bvvars[k]] = tm.make_bv_number(Number(v), widths[k]);
                        } else {
                            // The width is part of the name, so the same variable at 3 and at 4
                            // bits gets two different symbols.
                            const Term *t = fx.var(bvvars[k] + "_" + std::to_string(widths[k]),
                                                   tm.make_bv_type(widths[k]));
                            in.terms[bvvars[k]] = t;
                            free_terms.push_back(t);
                            free_widths.push_back(widths[k]);
                        }
                    }
                    for (auto &b : boolvars) {
                        const Term *t = fx.var(b + "_bool", fx.Bool);
                        in.terms[b] = t;
                        free_terms.push_back(t);
                        free_widths.push_back(1);
                    }
                    const Term *inst = nullptr;
                    // The instance must reach the rule in the pattern's shape; with simplification
                    // on, the term manager could rewrite it first. Both the normal path and the
                    // handler turn the flag back on.
                    tm.set_simplification_enabled(false);
                    try {
                        inst = rc.build(*pat, in);
                    } catch (const Exception &) {
                        tm.set_simplification_enabled(true);
                        // Leaves this whole choice of widths and parameters, as the typing depends
                        // on those and not on the numeral values.
                        return; // ill-typed combination
                    }
                    tm.set_simplification_enabled(true);
                    const Term *out = nullptr;
                    // A rule may decline because a guard fails, and returning the same term is no
                    // rewrite; neither counts as fired.
                    if (!rule->apply(tm, inst, out) || out == inst) continue;
                    ++fired;
                    uint64_t total = 0;
                    for (uint64_t w : free_widths) total += w;
                    // Every assignment of the free constants up to 16 bits, 4096
                    // random ones beyond.
                    uint64_t count = total > 16 ? 4096 : (uint64_t{1} << total);
                    for (uint64_t av = 0; av < count; ++av) {
                        uint64_t bits = total > 16 ? rng() : av;
                        Assignment asg;
                        uint64_t sh = 0;
                        for (size_t k = 0; k < free_terms.size(); ++k) {
                            // Splits the assignment bits among the free constants in the same way
                            // as the numerals above, with one bit for each Boolean.
                            asg[free_terms[k]].bits = (bits >> sh) & drev::test::mask(free_widths[k]);
                            sh += free_widths[k];
                        }
                        Value a = ev.eval(inst, asg), b = ev.eval(out, asg);
                        // A failed assertion returns from this lambda only, so the recursion goes
                        // on with the other widths and check_rules looks for failures afterwards.
                        ASSERT_EQ(a.bits, b.bits) << text << "\n  " << tm.term_to_string(inst) << "\n  ==> "
                                                  << tm.term_to_string(out);
                    }
                }
            }
        };
        // Fills parameter slot k with 0 to 5 and recurses for the next. Without parameters it runs
        // the instance code once.
        over_params = [&](size_t k) {
            if (k == params.size()) {
                run_instance();
                return;
            }
            for (uint64_t v = 0; v <= max_param; ++v) {
                pvals[k] = v;
                over_params(k + 1);
            }
        };
        // Outer recursion over widths, four per variable. A rule with three variables and one
        // parameter makes 4 * 4 * 4 * 6 = 384 calls of run_instance.
        over_widths = [&](size_t k) {
            if (k == nb) {
                over_params(0);
                return;
            }
            for (uint64_t w = 1; w <= 4; ++w) {
                widths[k] = w;
                over_widths(k + 1);
            }
        };
        over_widths(0);
        // Stops after the first rule with a mismatch, so the reports concern a single rule.
        if (::testing::Test::HasFatalFailure()) return;
        // A rule that never fires would pass without a single comparison. This expectation is not
        // fatal, so the rules after it are still checked.
        EXPECT_GT(fired, 0u) << "never applied: " << text;
    }
}

TEST_F(BvSound, SimplifierRulesAreSound)
{
    std::vector<TermNormalizer::norm_fun *> rules;
    make_simplifier_rules(rules);
    check_rules(*this, ev, rules);
    // The test owns the rules. A failed assertion in check_rules returns normally, so this loop is
    // still reached.
    for (auto *r : rules) delete r;
}

TEST_F(BvSound, EnvironmentRulesAreSound)
{
    std::vector<TermNormalizer::norm_fun *> rules;
    make_environment_rules(rules);
    check_rules(*this, ev, rules);
    for (auto *r : rules) delete r;
}

} // namespace
