// Shared pieces of the preprocessing tests: a term manager with the
// standard simplifier, random formula generators per logic, an evaluator
// over an assignment, and z3 (the independent oracle) run in batches.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "smt/parsers/term_printer.h"
#include "smt/preprocess/dag_walk.h"
#include "smt/simplify/std_term_simplifier.h"
#include "smt/simplify/z3_util.h"
#include "smt/terms/term_manager.h"

namespace preprocess_test {

using namespace drev;

struct Fixture {
    TermManager tm;
    StdTermSimplifier simp{tm};
    Fixture()
    {
        tm.set_simplifier(&simp);
        tm.set_simplification_enabled(true);
    }
    ~Fixture() { tm.set_simplifier(nullptr); }
    const Term *var(const std::string &name, const Type *type) { return tm.make_constant(tm.make_symbol(name, type)); }
    const Term *bv(const std::string &name, uint64_t w) { return var(name, tm.make_bv_type(w)); }
    const Term *boolean(const std::string &name) { return var(name, tm.get_bool_type()); }
    const Term *num(long v, uint64_t w) { return tm.make_bv_number(Number(v), w); }
    const Term *num(long v) { return tm.make_number(Number(v)); }
};

// The term with every assigned variable replaced by its value, folded by
// the term manager's simplifier.
inline const Term *evaluate(TermManager &tm, const Term *root, const TermMap &values)
{
    TermMap cache;
    return map_post_order(
        root, cache,
        [&](const Term *t) -> const Term * {
            auto v = values.find(t);
            return v != values.end() ? v->second : nullptr;
        },
        // Rebuilt even when unchanged: terms made without simplification fold now.
        [&](const Term *t, std::vector<const Term *> &args) {
            return t->get_arity() > 0 ? tm.make_term(t->get_symbol(), args) : t;
        });
}

inline TermMap assignment(std::initializer_list<std::pair<const Term *, const Term *>> pairs)
{
    TermMap m;
    for (auto [k, v] : pairs) {
        m[k] = v;
    }
    return m;
}

// The uninterpreted constants of a term.
inline void collect_constants(TermManager &tm, const Term *root, std::vector<const Term *> &out)
{
    TermSet seen;
    std::vector<const Term *> stack{root};
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) {
            continue;
        }
        if (tm.is_variable(t->get_symbol())) {
            out.push_back(t);
        }
        for (uint64_t i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_arg(i));
        }
    }
}

// One z3 script over many formulas of one term manager: declarations once,
// then push/pop blocks, each ending in one check-sat whose answer the
// caller expects.
class Z3Batch {
public:
    explicit Z3Batch(TermManager &tm) : tm_(tm), printer_(&tm, &options_, "", "", false) {}

    std::string text(const Term *t)
    {
        std::ostringstream out;
        printer_.print_term(out, t);
        return out.str();
    }
    // Opens a block asserting the given formulas.
    void check(const std::vector<const Term *> &assertions, const std::string &expected, const std::string &what)
    {
        body_ << "(push 1)\n";
        for (const Term *a : assertions) {
            roots_.push_back(a);
            body_ << "(assert " << text(a) << ")\n";
        }
        body_ << "(check-sat)\n(pop 1)\n";
        expected_.push_back(expected);
        what_.push_back(what);
    }
    // A block whose answer must equal the answer of another block (same index order).
    void check_same(const std::vector<const Term *> &a, const std::vector<const Term *> &b, const std::string &what)
    {
        check(a, "=", what);
        check(b, "=", what);
    }
    // Runs z3 and checks every answer; answers the lines z3 printed.
    std::vector<std::string> run()
    {
        std::ostringstream script;
        script << "(set-option :produce-models true)\n" << declarations() << body_.str();
        std::vector<std::string> lines = drev::test::run_z3(script.str());
        EXPECT_EQ(lines.size(), expected_.size()) << script.str().substr(0, 4000);
        for (size_t i = 0; i < expected_.size() && i < lines.size(); ++i) {
            if (expected_[i] == "=") {
                EXPECT_EQ(lines[i], lines[i + 1]) << what_[i];
                EXPECT_TRUE(lines[i] == "sat" || lines[i] == "unsat") << what_[i] << ": " << lines[i];
                ++i;
            } else {
                EXPECT_EQ(lines[i], expected_[i]) << what_[i];
            }
        }
        return lines;
    }

private:
    std::string declarations()
    {
        const Term *all = tm_.get_true_term();
        std::vector<const Term *> constants;
        std::ostringstream out;
        std::ostringstream tmp;
        SmtLib2TermPrinter p(&tm_, &options_, "", "", false);
        p.print_formulas(tmp, roots_);
        std::istringstream in(tmp.str());
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("(declare-", 0) == 0) {
                out << line << "\n";
            }
        }
        (void)all;
        return out.str();
    }

    TermManager &tm_;
    PrinterConfig options_;
    SmtLib2TermPrinter printer_;
    std::ostringstream body_;
    std::vector<const Term *> roots_;
    std::vector<std::string> expected_;
    std::vector<std::string> what_;
};

enum class Logic { UF, LRA, LIA, BV };

inline const char *logic_name(Logic l)
{
    switch (l) {
    case Logic::UF: return "QF_UF";
    case Logic::LRA: return "QF_LRA";
    case Logic::LIA: return "QF_LIA";
    case Logic::BV: return "QF_BV";
    }
    return "";
}

// Random formulas of one logic, shaped so that the preprocessing steps have
// work: top-level definitions, variables met once, term ITEs, numerals at
// the extremes of bit-vector comparisons.
class Generator {
public:
    Generator(Fixture &fx, Logic logic, unsigned seed, uint64_t width = 4)
        : fx_(fx), tm_(fx.tm), logic_(logic), rng_(seed), w_(width)
    {
        const std::string tag = std::to_string(seed);
        for (int i = 0; i < 3; ++i) {
            bools_.push_back(fx.boolean("p" + std::to_string(i) + "_" + tag));
        }
        if (logic == Logic::UF) {
            const Type *u = tm_.get_simple_type("U");
            for (int i = 0; i < 5; ++i) {
                vars_.push_back(fx.var("a" + std::to_string(i) + "_" + tag, u));
            }
            f_ = tm_.make_symbol("f_" + tag, tm_.make_function_type({u}, u));
            g_ = tm_.make_symbol("g_" + tag, tm_.make_function_type({u, u}, u));
            pred_ = tm_.make_symbol("P_" + tag, tm_.make_function_type({u}, tm_.get_bool_type()));
        } else {
            const Type *type = logic == Logic::BV    ? tm_.make_bv_type(w_)
                               : logic == Logic::LIA ? tm_.get_int_type()
                                                     : tm_.get_real_type();
            for (int i = 0; i < 8; ++i) {
                vars_.push_back(fx.var("x" + std::to_string(i) + "_" + tag, type));
            }
        }
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // A conjunction of 1..4 parts; top-level definitions now and then.
    const Term *formula()
    {
        const Term *f = tm_.get_true_term();
        const int parts = 1 + pick(4);
        for (int i = 0; i < parts; ++i) {
            const Term *part = nullptr;
            switch (pick(4)) {
            case 0: part = tm_.make_equal(vars_[pick(int(vars_.size()))], term(2)); break;
            case 1: part = pick(2) ? bools_[pick(3)] : tm_.make_not(bools_[pick(3)]); break;
            default: part = boolean(2); break;
            }
            f = tm_.make_and(f, part);
        }
        return f;
    }

    const Term *boolean(int depth)
    {
        if (depth == 0 || pick(3) == 0) {
            return atom(depth);
        }
        switch (pick(5)) {
        case 0: return tm_.make_and(boolean(depth - 1), boolean(depth - 1));
        case 1: return tm_.make_or(boolean(depth - 1), boolean(depth - 1));
        case 2: return tm_.make_not(boolean(depth - 1));
        case 3: return tm_.make_iff(boolean(depth - 1), boolean(depth - 1));
        default: return atom(depth);
        }
    }

    const Term *atom(int depth)
    {
        const int d = depth > 0 ? depth - 1 : 0;
        if (pick(5) == 0) {
            return bools_[pick(3)];
        }
        switch (logic_) {
        case Logic::UF:
            if (pick(2)) {
                std::vector<const Term *> args{term(d)};
                return tm_.make_uninterpreted_function(pred_, args);
            }
            return tm_.make_equal(term(d), term(d));
        case Logic::LRA:
        case Logic::LIA:
            return pick(2) ? tm_.make_leq(term(d), term(d)) : tm_.make_equal(term(d), term(d));
        case Logic::BV: {
            const Term *a = term(d);
            const Term *b = pick(3) == 0 ? extreme() : term(d);
            if (pick(2)) {
                std::swap(a, b);
            }
            switch (pick(5)) {
            case 0: return tm_.make_bv_ult(a, b);
            case 1: return tm_.make_bv_ule(a, b);
            case 2: return tm_.make_bv_slt(a, b);
            case 3: return tm_.make_bv_sle(a, b);
            default: return tm_.make_equal(a, b);
            }
        }
        }
        return nullptr;
    }

    const Term *extreme()
    {
        const long values[] = {0, (1L << w_) - 1, 1L << (w_ - 1), (1L << (w_ - 1)) - 1};
        return fx_.num(values[pick(4)], w_);
    }

    const Term *term(int depth)
    {
        if (depth == 0 || pick(3) == 0) {
            return leaf();
        }
        if (pick(5) == 0) {
            return tm_.make_term_ite(boolean(depth - 1), term(depth - 1), term(depth - 1));
        }
        switch (logic_) {
        case Logic::UF:
            if (pick(2)) {
                std::vector<const Term *> args{term(depth - 1)};
                return tm_.make_uninterpreted_function(f_, args);
            } else {
                std::vector<const Term *> args{term(depth - 1), term(depth - 1)};
                return tm_.make_uninterpreted_function(g_, args);
            }
        case Logic::LRA:
        case Logic::LIA:
            if (pick(2)) {
                return tm_.make_plus(term(depth - 1), term(depth - 1));
            }
            return tm_.make_times(fx_.num(pick(7) - 3), term(depth - 1));
        case Logic::BV: return bv_op(depth);
        }
        return nullptr;
    }

    const Term *bv_op(int depth)
    {
        const Term *a = term(depth - 1);
        const Term *b = pick(3) == 0 ? fx_.num(pick(1 << w_), w_) : term(depth - 1);
        switch (pick(16)) {
        case 0: return tm_.make_bv_add(a, b);
        case 1: return tm_.make_bv_sub(a, b);
        case 2: return tm_.make_bv_mul(a, b);
        case 3: return tm_.make_bv_and(a, b);
        case 4: return tm_.make_bv_or(a, b);
        case 5: return tm_.make_bv_xor(a, b);
        case 6: return tm_.make_bv_not(a);
        case 7: return tm_.make_bv_neg(a);
        case 8: return tm_.make_bv_udiv(a, b);
        case 9: return tm_.make_bv_urem(a, b);
        case 10: return tm_.make_bv_lshl(a, b);
        case 11: return tm_.make_bv_lshr(a, b);
        case 12: return tm_.make_bv_ashr(a, b);
        case 13: return tm_.make_bv_rotate_left(1 + pick(int(w_) - 1), a);
        case 14: return tm_.make_bv_concat(tm_.make_bv_extract(w_ / 2 - 1, 0, a), tm_.make_bv_extract(w_ - 1, w_ / 2, b));
        default: return tm_.make_bv_sdiv(a, b);
        }
    }

    const Term *leaf()
    {
        if (logic_ != Logic::UF && pick(4) == 0) {
            return logic_ == Logic::BV ? fx_.num(pick(1 << w_), w_) : fx_.num(pick(9) - 4);
        }
        return vars_[pick(int(vars_.size()))];
    }

private:
    Fixture &fx_;
    TermManager &tm_;
    Logic logic_;
    std::mt19937 rng_;
    uint64_t w_;
    std::vector<const Term *> vars_;
    std::vector<const Term *> bools_;
    const Symbol *f_ = nullptr, *g_ = nullptr, *pred_ = nullptr;
};

} // namespace preprocess_test
