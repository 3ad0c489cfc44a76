/*
 * Finds the atoms a formula does not need and rebuilds it without them. A walk makes a copy over
 * primed variables and pairs each atom with its counterpart; one solver then tests the atoms in
 * turn and leaves its theory lemmas behind. Atoms and lemmas are next abstracted to Boolean
 * constants in a second environment, whose interpolant is translated back. The list of pairs links
 * these stages: its first n entries are the candidates of the formula, and atoms found only in
 * lemmas are appended after them.
 */
#include "smt/qe/redundancy_reducer.h"

#include <memory>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "smt/api/environment.h"
#include "smt/terms/term_walker.h"

namespace drev::existelim {

namespace {

bool is_constraint(const TermManager &tm, const Term *t)
{
    const Symbol *s = t->get_symbol();
    return tm.is_equality(s) || s == tm.get_rat_leq_symbol() || s == tm.get_int_leq_symbol();
}

using Pairs = std::vector<std::pair<const Term *, const Term *>>;

// The copy of a formula over primed arithmetic variables, with the pairs
// (constraint, its copy) in the order the walk finishes them.
class PrimedCopy : public TermDagVisitor {
public:
    PrimedCopy(TermManager &tm, std::unordered_map<const Term *, const Term *> &primed, Pairs &pairs)
        : tm_(tm), primed_(primed), pairs_(pairs)
    {
    }
    bool enter(const Term *) override { return false; }
    // Runs after the arguments of t are finished, which is why their images can be looked up with
    // at().
    void finish(const Term *t) override
    {
        const Type *ty = t->get_type();
        if (tm_.is_variable(t->get_symbol()) && (ty == tm_.get_real_type() || ty == tm_.get_int_type())) {
            image_[t] = primed_variable(t);
            return;
        }
        std::vector<const Term *> args;
        for (uint64_t i = 0; i < t->get_arity(); ++i) args.push_back(image_.at(t->get_arg(i)));
        const Term *c = t->get_arity() == 0 ? t : tm_.make_term(t->get_symbol(), args);
        image_[t] = c;
        if (is_constraint(tm_, t)) pairs_.push_back({t, c});
    }
    const Term *image(const Term *t) const { return image_.at(t); }

private:
    const Term *primed_variable(const Term *x)
    {
        // The map is shared with run, which later needs the same renaming to prime the atoms of
        // the lemmas.
        auto it = primed_.find(x);
        if (it != primed_.end()) return it->second;
        std::ostringstream name;
        name << "." << x->get_symbol()->get_name() << "_primed";
        const Term *p = tm_.make_constant(tm_.make_symbol(name.str(), x->get_type()));
        primed_[x] = p;
        return p;
    }

    TermManager &tm_;
    std::unordered_map<const Term *, const Term *> &primed_;
    Pairs &pairs_;
    std::unordered_map<const Term *, const Term *> image_;
};

// The constraints of the theory lemmas that the pairs do not hold yet, each
// with its primed copy when it has one.
class LemmaAtoms : public TermDagVisitor {
public:
    LemmaAtoms(TermManager &tm, const std::unordered_map<const Term *, const Term *> &primed,
               std::unordered_set<const Term *> &seen, Pairs &pairs)
        : tm_(tm), primed_(primed), seen_(seen), pairs_(pairs)
    {
    }
    bool enter(const Term *t) override
    {
        // False lets the walk descend, true stops it at the constraint. The set starts with both
        // sides of the existing pairs, so only new atoms get past the next test.
        if (!is_constraint(tm_, t)) return false;
        if (!seen_.insert(t).second) return true;
        TermMap map;
        for (const auto &[x, p] : primed_) map[x] = p;
        const Term *c = tm_.substitute_map(t, map, false, false);
        // An atom without an unprimed variable of the map comes back unchanged and adds no pair;
        // this also holds for the primed half of a pair added earlier.
        if (c != t) pairs_.push_back({t, c});
        return true;
    }
    void finish(const Term *) override {}

private:
    TermManager &tm_;
    const std::unordered_map<const Term *, const Term *> &primed_;
    std::unordered_set<const Term *> &seen_;
    Pairs &pairs_;
};

// A theory lemma stored by the search, as a disjunction.
const Term *lemma_term(TermManager &tm, const DpllSolver &dpll, const Clause &c)
{
    const Term *result = tm.get_false_term();
    for (uint32_t i = 0; i < c.size(); ++i) {
        const dpll::Lit a = c[i];
        const Term *t = dpll.term_of_var(dpll::var(a));
        // A literal without a term cannot be written back. Giving up the whole clause as true only
        // weakens the conjunction of lemmas, while leaving out the literal would strengthen it.
        if (!t) return tm.get_true_term();
        result = tm.make_or(result, (a & 1) ? tm.make_not(t) : t);
    }
    return result;
}

} // namespace

Logger &RedundancyReducer::log()
{
    return logger_->section("EXISTELIM") << set_level(4);
}

const Term *RedundancyReducer::run(const Term *formula)
{
    TermManager &tm = *manager_;
    Configuration check_config;
    check_config.theory.arr.enabled = false;
    check_config.theory.bv.enabled = false;
    check_config.dpll.store_tlemmas = true;
    const Term *f = simplifier_ ? simplifier_->simplify(formula) : formula;

    Environment check(check_config, &tm);
    std::unordered_map<const Term *, const Term *> primed;
    Pairs pairs;
    const Term *fp;
    {
        PrimedCopy copy(tm, primed, pairs);
        TermDagWalker walk(copy);
        walk.walk(f, false);
        fp = copy.image(f);
    }
    const size_t n = pairs.size();
    check.assert_formula(tm.make_not(tm.make_iff(f, fp)));
    std::vector<const Term *> equiv;
    for (const auto &[c, cp] : pairs) equiv.push_back(tm.make_iff(c, cp));
    std::vector<bool> redundant(n, false);

    log() << "; checking redundancy of constraints..." << endl;
    // Gives the first pop in the loop a level to remove; the disagreement of F and its copy is
    // asserted below it and survives the pops.
    check.push_backtrack_point();
    for (size_t i = 0; i < n; ++i) {
        check.pop_backtrack_point();
        check.push_backtrack_point();
        // Atoms already found redundant are no longer assumed to agree, so the final set can be
        // dropped together. Take x <= 3 and x <= 5 in this order: with only the second agreeing, x
        // = 2 and x = 4 tell F from its copy, so the first stays; with the first agreeing nothing
        // does, so the second goes.
        for (size_t k = 0; k < n; ++k)
            if (k != i && !redundant[k]) check.assert_formula(equiv[k]);
        // F cannot differ from its copy while every other atom agrees
        if (check.solve() == 0) redundant[i] = true;
    }
    size_t r = 0;
    for (bool b : redundant) r += b ? 1 : 0;
    if (r == 0) {
        log() << "; no redundant constraint found..." << endl;
        return f;
    }
    log() << "; removing " << r << " / " << n << " redundant constraints..." << endl;
    // the assertions of the last check that answered unsatisfiable: its
    // search leaves the theory lemmas the abstraction below needs
    for (size_t k = 0; k < n; ++k)
        if (!redundant[k]) check.assert_formula(equiv[k]);
    check.solve();

    log() << ";  creating formulas for interpolation..." << endl;
    // The lemmas hold in the theory, so adding them to both sides changes no meaning; after the
    // abstraction they are what still relates the atoms to each other.
    const Term *lemmas = tm.get_true_term();
    const DpllSolver &dpll = *check.get_dpll();
    for (const Clause *c : dpll.tlemmas()) lemmas = tm.make_and(lemmas, lemma_term(tm, dpll, *c));
    log() << ";  added " << dpll.tlemmas().size() << " theory lemmas..." << endl;
    {
        std::unordered_set<const Term *> seen;
        for (const auto &[c, cp] : pairs) {
            seen.insert(c);
            seen.insert(cp);
        }
        LemmaAtoms atoms(tm, primed, seen, pairs);
        TermDagWalker walk(atoms);
        walk.walk(lemmas, false);
    }
    const Term *a = tm.make_and(f, lemmas);
    const Term *b = tm.make_and(tm.make_not(f), lemmas);

    Configuration itp_config;
    itp_config.interpolation = true;
    itp_config.proof_generation = true;
    itp_config.preprocessor.toplevel_propagation = false;
    Environment itp(itp_config);
    TermManager &itm = *itp.get_term_manager();
    TermMap a_map, b_map, back;
    for (size_t l = 0; l < pairs.size(); ++l) {
        std::ostringstream bn, bpn;
        bn << "._b_" << l;
        bpn << "._b_prime_" << l;
        const Term *bl = itm.make_constant(itm.make_symbol(bn.str(), itm.get_bool_type()));
        const Term *bpl = itm.make_constant(itm.make_symbol(bpn.str(), itm.get_bool_type()));
        // A redundant atom gets one name in A and another in B, the others share one. If pair 0 is
        // kept and pair 1 is redundant, A uses ._b_0 and ._b_1, B uses ._b_0 and ._b_prime_1, and
        // an interpolant, limited to common symbols, can mention only ._b_0.
        const bool red = l < n && redundant[l];
        a_map[pairs[l].first] = bl;
        a_map[pairs[l].second] = bl;
        b_map[pairs[l].first] = red ? bpl : bl;
        b_map[pairs[l].second] = red ? bpl : bl;
        back[bl] = pairs[l].first;
        back[bpl] = pairs[l].first;
    }
    const Term *a_star = itm.copy_term_from_cached(&tm, a, &a_map);
    const Term *b_star = itm.copy_term_from_cached(&tm, b, &b_map);
    log() << ";  computing interpolant..." << endl;
    const int g1 = itp.create_itp_group();
    const int g2 = itp.create_itp_group();
    itp.set_itp_group(g1);
    itp.assert_formula(a_star);
    itp.set_itp_group(g2);
    itp.assert_formula(b_star);
    itp.solve();
    // The interpolant follows from F with the lemmas and contradicts not F with them, so it is
    // equivalent to F once the constants are mapped back to their atoms.
    const Term *interpolant = itp.get_interpolant({g1});
    log() << ";  reconstructing reduced formula..." << endl;
    const Term *result = tm.copy_term_from_cached(&itm, interpolant, &back);
    return simplifier_ ? simplifier_->simplify(result) : result;
}

} // namespace drev::existelim
