#include "ic3engines/smt_ic3.h"

#include <algorithm>

namespace drev::ic3 {

IC3Smt::IC3Smt(Logger &logger, SmtModelManager &model, OptionsManager &options)
    : SmtIC3Base(logger, model, options)
{
}

IC3Smt::~IC3Smt() = default;

void IC3Smt::setup(int)
{
    // The state atoms of the model: atoms over state variables alone, and
    // atoms over next-state variables alone moved to the current state.
    // Boolean state variables take part through their values anyway.
    atoms_.clear();
    std::vector<const Term *> all;
    TermSet seen;
    sys_.atoms(sys_.init(), all, seen);
    sys_.atoms(sys_.trans(), all, seen);
    sys_.atoms(prop_, all, seen);
    TermSet kept;
    for (const Term *a : all) {
        const Term *c = sys_.over_state(a) ? a : sys_.to_cur(a);
        // Atoms that mix the two states say nothing about one of them.
        if (c != a && sys_.to_next(c) != a) continue;
        if (!sys_.over_state(c) || sys_.is_state_var(c) || !Environment::is_atom_head(sys_.tm(), c)) continue;
        if (kept.insert(c).second) atoms_.push_back(c);
    }
    trans_state_atoms_.clear();
    trans_other_atoms_.clear();
    std::vector<const Term *> tatoms;
    TermSet tseen;
    sys_.atoms(sys_.trans(), tatoms, tseen);
    for (const Term *a : tatoms) (sys_.over_state(a) ? trans_state_atoms_ : trans_other_atoms_).push_back(a);
    preimage_ = std::make_unique<SmtPreimage>(sys_, options_, logger_);
    itp_.reset();
    if (options_.get_bool("ic3smt", "cubegen_use_itp")) {
        itp_ = std::make_unique<SmtItpCubeGeneralizer>(sys_, sys_.trans(),
                                                       engine_config(options_, SolverKind::itpgen, sys_));
    }
}

bool IC3Smt::add_literal(SmtCube &c, const Term *t)
{
    TermManager *tm = sys_.tm();
    bool neg = false;
    while (t->get_symbol() == tm->get_not_symbol()) {
        neg = !neg;
        t = t->get_arg(0);
    }
    if (!Environment::is_atom_head(tm, t)) return false;
    c.push_back(smt_lit(t, neg));
    return true;
}

// The concrete state of the model: each variable between two bounds at its
// value (or its Boolean value), then the values of the state atoms.
SmtCube IC3Smt::model_cube(const SmtCube *successor)
{
    TermManager *tm = sys_.tm();
    if (successor) {
        // Every atom of the transition formula at its model value: the
        // state ones and the others, then the projection.
        SmtCube state, others, pre;
        for (const auto *atoms : {&trans_state_atoms_, &trans_other_atoms_}) {
            for (const Term *a : *atoms) {
                const Term *val = main_->value(a);
                if (val != tm->get_true_term() && val != tm->get_false_term()) continue;
                (atoms == &trans_state_atoms_ ? state : others).push_back(smt_lit(a, val == tm->get_false_term()));
            }
        }
        bool ok;
        {
            CpuSpan span(preimage_time_);
            ++num_preimages_;
            ok = preimage_->compute(state, others, *successor, *main_, pre);
        }
        if (ok) {
            sort_cube(pre);
            return pre;
        }
    }
    SmtCube c;
    if (!successor && atom_cube(c)) return c;
    for (const Term *v : sys_.state()) {
        const Term *val = main_->value(v);
        if (!val) continue;
        if (sys_.is_bool(v)) {
            c.push_back(smt_lit(v, val != tm->get_true_term()));
            continue;
        }
        const Term *lo = tm->make_leq(val, v), *hi = tm->make_leq(v, val);
        bool ok = add_literal(c, lo) && add_literal(c, hi);
        if (ok) {
            bounds_.insert(lit_atom(c[c.size() - 1]));
            bounds_.insert(lit_atom(c[c.size() - 2]));
        } else {
            if (!add_literal(c, tm->make_equal(v, val))) throw Exception("cannot express a state value as an atom");
            bounds_.insert(lit_atom(c.back()));
        }
    }
    for (const Term *a : atoms_) {
        const Term *val = main_->value(a);
        if (val == tm->get_true_term()) {
            c.push_back(smt_lit(a));
        } else if (val == tm->get_false_term()) {
            c.push_back(smt_lit(a, true));
        }
    }
    sort_cube(c);
    return c;
}

// A bad state as the values of the model's state atoms and Boolean state
// variables: the cube holds every state that agrees with it on them, all
// of them bad (the property is made of those atoms), where the concrete
// state would be one point among infinitely many. False when some atom of
// the property has no value (the concrete state is taken then).
bool IC3Smt::atom_cube(SmtCube &c)
{
    TermManager *tm = sys_.tm();
    c.clear();
    std::vector<const Term *> prop_atoms;
    TermSet seen;
    sys_.atoms(prop_, prop_atoms, seen);
    for (const Term *a : prop_atoms) {
        if (!sys_.over_state(a)) return false;
        const Term *val = main_->value(a);
        if (val != tm->get_true_term() && val != tm->get_false_term()) return false;
        c.push_back(smt_lit(a, val == tm->get_false_term()));
    }
    for (const Term *v : sys_.state()) {
        if (!sys_.is_bool(v)) continue;
        const Term *val = main_->value(v);
        if (val == tm->get_true_term() || val == tm->get_false_term()) c.push_back(smt_lit(v, val != tm->get_true_term()));
    }
    for (const Term *a : atoms_) {
        const Term *val = main_->value(a);
        if (val == tm->get_true_term() || val == tm->get_false_term()) c.push_back(smt_lit(a, val == tm->get_false_term()));
    }
    sort_cube(c);
    return true;
}

// Every obligation's cube holds only states with a successor in the next
// cube (a concrete state or a preimage): the chain is a path, which one
// unrolling along the cubes makes concrete.
bool IC3Smt::check_counterexample(const std::vector<int> &chain)
{
    if (!concretize(chain)) throw Exception("no concrete path along the counterexample's cubes");
    return true;
}

void IC3Smt::generalize_cube(SmtCube &c, int level)
{
    if (!itp_ || itp_->unavailable()) return;
    CpuSpan span(generalization_time_);
    itp_->begin_frame();
    if (level == 1) {
        itp_->add_init(sys_.init());
    } else {
        for (const SmtCube &f : frame_cubes(level - 1)) itp_->add_frame_cube(f);
    }
    SmtCube d;
    bool ok = itp_->generalize(c, d);
    itp_->end_frame();
    if (!ok || d.empty() || cube_meets_init(d)) return;
    sort_cube(d);
    ++num_generalizations_;
    c = std::move(d);
}

Stats IC3Smt::get_stats()
{
    Stats s = SmtIC3Base::get_stats();
    add_stat(s, "num_smt_generalizations", num_generalizations_);
    add_stat(s, "smt_generalization_time", generalization_time_);
    add_stat(s, "num_smt_preimages", num_preimages_);
    add_stat(s, "smt_preimage_time", preimage_time_);
    return s;
}

} // namespace drev::ic3
