#include "ic3engines/smt_preimage.h"

#include <algorithm>

#include "smt/qe/enum_elim.h"
#include "smt/qe/fm_elim.h"
#include "smt/qe/int_projection.h"

namespace drev::ic3 {

namespace {

// Stops the Fourier-Motzkin projections of one preimage once their
// simplex solvers (one per projection) have pivoted more than the budget
// allows, all together.
class PivotBudget : public TerminationTest {
public:
    PivotBudget(existelim::FMElim &fm, uint64_t max) : fm_(fm), max_(max) {}
    bool stop_requested() override
    {
        la::Solver *s = fm_.active_solver();
        if (!s) return false;
        current_ = static_cast<uint64_t>(s->pivot_count);
        if (spent_ + current_ > max_) {
            fired = true;
            return true;
        }
        return false;
    }
    // the pivots of the projection that ended count against the next
    void next_projection()
    {
        spent_ += current_;
        current_ = 0;
    }
    bool fired = false;

private:
    existelim::FMElim &fm_;
    uint64_t max_;
    uint64_t spent_ = 0, current_ = 0;
};

} // namespace

SmtPreimage::SmtPreimage(SmtSystem &sys, OptionsManager &options, Logger &logger)
    : sys_(sys), options_(options), logger_(logger)
{
    for (const Term *v : sys_.inputs()) elim_vars_.push_back(v);
    for (const Term *v : sys_.next()) elim_vars_.push_back(v);
    std::sort(elim_vars_.begin(), elim_vars_.end(), [](const Term *a, const Term *b) { return a->get_id() < b->get_id(); });
}

bool SmtPreimage::formula_to_cube(const Term *f, SmtCube &out) const
{
    TermManager *tm = sys_.tm();
    out.clear();
    // A conjunction shared by several others is opened once.
    TermSet seen, opened;
    std::vector<const Term *> stack{f};
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        SymbolTag tag = tm->symbol_tag(t->get_symbol());
        if (tag == SymbolTag::AND) {
            if (!opened.insert(t).second) continue;
            for (uint64_t i = t->get_arity(); i-- > 0;) stack.push_back(t->get_arg(i));
            continue;
        }
        if (tag == SymbolTag::TRUE) continue;
        bool neg = false;
        while (t->get_symbol() == tm->get_not_symbol()) {
            neg = !neg;
            t = t->get_arg(0);
        }
        if (!Environment::is_atom_head(tm, t) || !sys_.over_state(t)) return false;
        if (!seen.insert(t).second) continue;
        out.push_back(smt_lit(t, neg));
    }
    return true;
}

TermMap SmtPreimage::values_at(SmtModelAccess &model) const
{
    TermMap values;
    for (const auto *vars : {&sys_.state(), &sys_.inputs(), &sys_.next()}) {
        for (const Term *v : *vars)
            if (const Term *val = model.value(v)) values[v] = val;
    }
    return values;
}

bool SmtPreimage::model_projection(const Term *g, SmtModelAccess &model, SmtCube &out)
{
    TermManager *tm = sys_.tm();
    // Without an environment of the model, one of G's own, with the
    // state variables at their values in the model: the projection
    // holds the state of the model it is taken at, and that state must
    // be the predecessor the caller found. Any other model of G steps
    // into the successor too, but its state need not lie in the frame
    // the predecessor was asked of: one taken below the first frame
    // would make an obligation of level 0 that holds no initial state.
    std::unique_ptr<SmtQuery> own;
    SmtModelAccess *m = &model;
    std::unique_ptr<SmtQueryModel> own_model;
    if (!model.environment()) {
        own = std::make_unique<SmtQuery>(tm, engine_config(options_, SolverKind::solver, sys_));
        own->add(g);
        for (const Term *v : sys_.state()) {
            const Term *val = model.variable_value(v);
            if (!val) continue;
            if (sys_.is_bool(v)) {
                own->add(val == tm->get_true_term() ? v : tm->make_not(v));
            } else {
                own->add(tm->make_equal(v, val));
            }
        }
        // (G holds at the model: unsatisfiable only when the model's
        // values are not those of one state, and then the concrete
        // state is the answer.)
        if (own->solve({}) != 1) return false;
        own_model = std::make_unique<SmtQueryModel>(*own);
        m = own_model.get();
    }
    TermMap values = values_at(*m);
    existelim::EnumElim elim(m->environment(), &logger_, g, elim_vars_, nullptr);
    try {
        return formula_to_cube(elim.project_model(values), out);
    } catch (const Exception &) {
        // nothing the elimination can take out at this model: the
        // concrete state
        return false;
    }
}

bool SmtPreimage::compute(const SmtCube &state, const SmtCube &inputs, const SmtCube &successor,
                          SmtModelAccess &model, SmtCube &out)
{
    if (!options_.get_bool("ic3smt", "preimage_use_qelim")) return false;
    TermManager *tm = sys_.tm();
    std::vector<existelim::Literal> lits;
    // A disequality a != b is a disjunction, which the projection of a
    // conjunction cannot keep whole: it becomes the strict inequality
    // that holds in the model. The conjunction is then stronger, still
    // holds in the model, and its projection holds only states with a
    // successor in the cube.
    auto add = [&](SmtLit l) {
        const Term *a = lit_atom(l);
        if (lit_negated(l) && tm->is_equality(a->get_symbol())) {
            const Term *lo = a->get_arg(0), *hi = a->get_arg(1);
            const Term *below = model.value(tm->make_leq(lo, hi));
            if (below == tm->get_false_term()) std::swap(lo, hi);
            // Strict: NOT (hi <= lo), lo being the side below.
            const Term *leq = tm->make_leq(hi, lo);
            if (below && Environment::is_atom_head(tm, leq)) {
                lits.push_back(smt_lit(leq, true));
                return;
            }
        }
        lits.push_back(l);
    };
    for (SmtLit l : state) add(l);
    for (SmtLit l : inputs) add(l);
    for (SmtLit l : successor) add(smt_lit(sys_.to_next(lit_atom(l)), lit_negated(l)));
    const Term *g = tm->get_true_term();
    for (existelim::Literal l : lits) g = tm->make_and(g, sys_.lit_term(l));
    out.clear();
    if (options_.get_bool("ic3smt", "preimage_use_lw")) return model_projection(g, model, out);
    // Fourier-Motzkin; false when it met a variable it cannot take out of
    // a term (one under an integer division, say): the caller falls back to
    // the predecessor's concrete values. One elimination (its linear forms
    // of the literals read) and one budget serve both projections. Cut off
    // by the budget, the projection is the model-guided one: the concrete
    // state instead is one point of infinitely many, each a proof
    // obligation of its own (three alike processes with a rate interval
    // each, whose eliminations pivoted past any budget: the frame of the
    // obligation collected hundreds of lemmas, each blocking the one point
    // of the preimage of the same cube).
    existelim::FMElim fm(tm, &logger_, g, elim_vars_, options_.get_bool("ic3smt", "preimage_split_eq"));
    PivotBudget budget(fm, options_.get_uint("ic3smt", "preimage_qelim_maxpivots"));
    fm.set_hook(&budget);
    auto fourier_motzkin = [&](const std::vector<existelim::Literal> &in, std::vector<existelim::Literal> &res,
                               bool &exact) {
        budget.next_projection();
        try {
            fm.project(in, res);
        } catch (const TerminationTest::terminated &) {
            return false;
        } catch (const Exception &) {
            return false;
        }
        exact = fm.integer_exact();
        return true;
    };
    std::vector<existelim::Literal> result;
    bool exact = false;
    if (!fourier_motzkin(lits, result, exact)) return budget.fired && model_projection(g, model, out);
    if (!exact) {
        // Read as reals, the integer variables project to too much: i out
        // of y = 2*i leaves true where only the even y have a successor.
        // They go first, at the model, and Fourier-Motzkin takes the other
        // variables out of what is left, without the congruences the
        // integer projection makes (which it does not read).
        existelim::IntProjection ints(tm, true, options_.get_bool("ic3smt", "preimage_split_eq"));
        if (!ints.project(lits, elim_vars_, values_at(model))) return false;
        std::vector<existelim::Literal> congruences;
        for (size_t i = 0; i < lits.size();) {
            if (tm->is_int_mod_congr(existelim::literal_atom(lits[i])->get_symbol())) {
                congruences.push_back(lits[i]);
                lits.erase(lits.begin() + long(i));
            } else {
                ++i;
            }
        }
        result.clear();
        if (!fourier_motzkin(lits, result, exact)) return budget.fired && model_projection(g, model, out);
        result.insert(result.end(), congruences.begin(), congruences.end());
    }
    for (existelim::Literal l : result) {
        const Term *a = existelim::literal_atom(l);
        if (!Environment::is_atom_head(sys_.tm(), a) || !sys_.over_state(a)) return false;
        out.push_back(smt_lit(a, existelim::literal_negated(l)));
    }
    sort_cube(out);
    return true;
}

} // namespace drev::ic3
