// The partial interpolant of a Farkas sum in one pass over its hypotheses.
//
// Outside the symmetric system a partial interpolant is one entry, the sum
// of A's hypotheses each times the product of the coefficients on its way to
// the step, and the step's fact is the same sum over all hypotheses. Where a
// proof holds only hypotheses and combinations, both sums are linear in the
// hypotheses: the multiplier of each hypothesis is found top-down over the
// proof's steps (plain numbers), and the two combinations are summed once at
// the end. The walk of the rules built both combinations at every step and
// collected the symbols of B's atoms, which only the symmetric system reads:
// on a refutation of sixteen thousand lemmas of thirty bounds each (a diamond
// of difference bounds) that was most of the time of interpolation.
#include "smt/itp/la_interpolator.h"

#include <algorithm>
#include <typeinfo>

#include "smt/itp/interpolator.h"

namespace drev::la {

namespace {

// E (dir) 0 of one hypothesis, E = lc - bound - delta_coeff * delta, and its side.
struct FarkasLeaf {
    HypothesisFact fact;
    bool in_a = false;
};

// One step of the proof, children before parents in `order`.
struct FarkasStep {
    const proof::Proof *node = nullptr;
    int32_t first = -1, second = -1; // premises' positions; -1 for a hypothesis
    int32_t leaf = -1;               // position in the leaves; -1 for a trivial hypothesis
    Number k1, k2;                   // the coefficients as the combination rule applies them
    int32_t dir = 0;
};

// Adds m * (E of the leaf) to terms (unsorted, merged later) and to the constant.
void add_leaf(const HypothesisFact &f, const Number &m, int32_t delta, std::vector<LinearCombination::Term> &terms,
              Number &constant)
{
    for (const auto &t : f.lc.terms) terms.push_back({t.var, m * t.coeff});
    if (!f.bound.is_zero()) constant.add_product(-m, f.bound);
    if (!f.delta_coeff.is_zero()) terms.push_back({delta, -m * f.delta_coeff});
}

// The sorted combination of summed terms; zero sums are dropped.
void merge_into(std::vector<LinearCombination::Term> &terms, const Number &constant, LinearCombination &out)
{
    std::sort(terms.begin(), terms.end(), [](const auto &x, const auto &y) { return x.var < y.var; });
    out.terms.clear();
    for (size_t i = 0; i < terms.size();) {
        Number k = std::move(terms[i].coeff);
        const int32_t v = terms[i].var;
        for (++i; i < terms.size() && terms[i].var == v; ++i) k += terms[i].coeff;
        if (!k.is_zero()) out.terms.push_back({v, std::move(k)});
    }
    if (!constant.is_zero()) out.add_to_constant(constant);
}

} // namespace

bool Interpolator::summed_farkas(proof::Proof *top)
{
    if (mode == itp::ITP_SYMMETRIC || internal_bb) return false;
    std::vector<FarkasStep> order;
    std::vector<FarkasLeaf> leaves;
    // a placed node's walk number is its position in the order plus one;
    // the numbers go back to 0 on every way out
    struct Unnumber {
        const std::vector<FarkasStep> &order;
        ~Unnumber()
        {
            for (const FarkasStep &s : order) s.node->set_walk_number(0);
        }
    } unnumber{order};
    auto placed = [](const proof::Proof *p) { return static_cast<int32_t>(p->walk_number()) - 1; };
    // children first: a combination is placed once both premises are
    std::vector<proof::Proof *> stack{top};
    while (!stack.empty()) {
        proof::Proof *n = stack.back();
        if (!n) return false;
        if (n->walk_number()) {
            stack.pop_back();
            continue;
        }
        FarkasStep s;
        s.node = n;
        // by the exact type (neither class is derived from): a dynamic cast
        // took a sixth of the pass
        const std::type_info &type = typeid(*n);
        if (type == typeid(LaComb)) {
            auto *c = static_cast<LaComb *>(n);
            const int32_t i1 = placed(c->premise1), i2 = placed(c->premise2);
            if (i1 < 0 || i2 < 0) {
                if (i1 < 0) stack.push_back(c->premise1);
                if (i2 < 0) stack.push_back(c->premise2);
                continue;
            }
            stack.pop_back();
            s.first = i1;
            s.second = i2;
            s.k1 = c->coefficient1 ? *c->coefficient1 : Number(1);
            s.k2 = c->coefficient2 ? *c->coefficient2 : Number(1);
            // as comb_rule: of two facts of opposite directions the second
            // is subtracted
            const int32_t d1 = s.k1.sign() * order[i1].dir, d2 = s.k2.sign() * order[i2].dir;
            if (d1 != 0 && d2 != 0 && d1 != d2) s.k2 = -s.k2;
            s.dir = d1 != 0 ? d1 : s.k2.sign() * order[i2].dir;
        } else if (type == typeid(LaHyp)) {
            auto *h = static_cast<LaHyp *>(n);
            stack.pop_back();
            const int32_t id = static_cast<int32_t>(h->constraint_id);
            if (!is_trivial(id)) {
                TLit lit;
                FarkasLeaf leaf;
                leaf.in_a = hypothesis_in_a(id, lit);
                read_hypothesis(id, h->sign, leaf.fact, "unknown constraint in LaHyp");
                s.dir = leaf.fact.dir;
                s.leaf = static_cast<int32_t>(leaves.size());
                leaves.push_back(std::move(leaf));
            }
        } else {
            return false;
        }
        order.push_back(std::move(s));
        n->set_walk_number(static_cast<uint32_t>(order.size()));
    }
    // Multipliers, parents before children (the reverse of the order).
    std::vector<Number> mult(order.size());
    mult.back() = Number(1);
    for (size_t i = order.size(); i-- > 0;) {
        const FarkasStep &s = order[i];
        if (s.first < 0 || mult[i].is_zero()) continue;
        mult[s.first].add_product(mult[i], s.k1);
        mult[s.second].add_product(mult[i], s.k2);
    }
    std::vector<LinearCombination::Term> all, a_part;
    Number all_constant, a_constant;
    int32_t a_dir = 0;
    bool any_a = false;
    for (size_t i = 0; i < order.size(); ++i) {
        const FarkasStep &s = order[i];
        if (s.leaf < 0 || mult[i].is_zero()) continue;
        const FarkasLeaf &leaf = leaves[s.leaf];
        add_leaf(leaf.fact, mult[i], delta, all, all_constant);
        if (!leaf.in_a) continue;
        any_a = true;
        add_leaf(leaf.fact, mult[i], delta, a_part, a_constant);
        // the A bounds of a Farkas sum point one way (an equation either);
        // where they would not, the rules' own walk decides
        const int32_t d = mult[i].sign() * leaf.fact.dir;
        if (d != 0 && a_dir != 0 && d != a_dir) return false;
        if (d != 0) a_dir = d;
    }
    Partial &p = partial_of(top);
    p.full = new_comb();
    merge_into(all, all_constant, *p.full);
    p.dir = order.back().dir;
    if (any_a) {
        LinearCombination *sum = new_comb();
        merge_into(a_part, a_constant, *sum);
        p.entries.push_back({Number(1), sum, a_dir});
    } else {
        p.entries.push_back({Number(1), &zero, 0});
    }
    return true;
}

} // namespace drev::la
