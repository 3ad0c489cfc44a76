#include "ic3engines/param_region.h"

#include <algorithm>

#include "smt/qe/exist_elim.h"
#include "smt/qe/fm_elim.h"

namespace drev::ic3 {

namespace {

bool by_id(const Term *a, const Term *b) { return a->get_id() < b->get_id(); }

} // namespace

ParamRegionManager::ParamRegionManager(SmtSystem &sys, OptionsManager &options)
    : sys_(sys), options_(options), tm_(sys.tm()), region_(sys.tm()->get_true_term()),
      monotonic_(options.get_bool("ic3param", "param_monotonic"))
{
}

void ParamRegionManager::set_problem(const Term *property, const std::vector<const Term *> &params)
{
    property_ = property;
    params_.clear();
    param_list_ = params;
    all_boolean_ = true;
    for (const Term *p : params) {
        params_.insert(p);
        if (p->get_type() != tm_->get_bool_type()) all_boolean_ = false;
    }
    if (monotonic_ && !all_boolean_) throw Exception("non-Boolean parameters incompatible with monotonic option");
}

const Term *ParamRegionManager::conjoin(const Term *c)
{
    region_ = tm_->make_and(region_, c);
    minimized_ = nullptr;
    return c;
}

std::vector<const Term *> ParamRegionManager::eliminated_vars(const Term *f, const TermSet &kept) const
{
    std::vector<const Term *> out;
    for_each_var(tm_, f, [&](const Term *v) {
        if (!kept.contains(v)) out.push_back(v);
        return true;
    });
    std::sort(out.begin(), out.end(), by_id);
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

const Term *ParamRegionManager::bad_region(const std::vector<SmtCube> &trace, bool first_state_only)
{
    if (trace.empty()) throw Exception("empty counterexample in parameter synthesis");
    if (all_boolean_) return conjoin(boolean_region(trace[0]));
    if (first_state_only) return conjoin(cube_region(trace[0]));
    const Term *c = trace_region(trace);
    return c ? conjoin(c) : nullptr;
}

// A cube of the search may meet the initial states without fixing every
// parameter there: the values of an initial state inside it stand in for
// the parameters it leaves open, so that the region read off the cube holds
// only values with an initial state in the cube.
void ParamRegionManager::complete_parameters(SmtCube &cube)
{
    TermSet fixed;
    for (SmtLit l : cube) fixed.insert(lit_atom(l));
    bool open = std::any_of(param_list_.begin(), param_list_.end(), [&](const Term *p) { return !fixed.contains(p); });
    if (!open) return;
    SmtQuery q(tm_, engine_config(options_, SolverKind::qelim, sys_));
    // Asserted rather than assumed: the cube of the initial-state check is
    // the negated property, which need not be an atom.
    q.add(tm_->make_and(tm_->make_and(sys_.init(), region_), sys_.cube_term(cube)));
    if (q.solve({}) != 1) return; // cannot happen for a cube of a counterexample
    for (const Term *p : param_list_) {
        if (fixed.contains(p)) continue;
        const Term *v = q.value(p);
        if (v) cube.push_back(smt_lit(p, v == tm_->get_false_term()));
    }
}

// The first state's values of the parameters; under monotonicity only the
// parameters that are false count: by the assumption, making a parameter
// true removes behaviours, so every valuation with at least these false is
// bad as well.
const Term *ParamRegionManager::boolean_region(const SmtCube &first)
{
    SmtCube cube = first;
    complete_parameters(cube);
    const Term *s = tm_->get_true_term();
    for (SmtLit l : cube) {
        const Term *a = lit_atom(l);
        if (!params_.contains(a)) continue;
        if (monotonic_ && !lit_negated(l)) continue;
        s = tm_->make_and(s, sys_.lit_term(l));
    }
    return tm_->make_not(s);
}

// The parameter values of the initial states in the cube: one
// Fourier-Motzkin projection when init is a conjunction of literals without
// disequalities, the general elimination otherwise.
const Term *ParamRegionManager::cube_region(const SmtCube &first)
{
    std::vector<existelim::Literal> lits;
    bool general = false;
    auto add = [&](const Term *t, bool neg) {
        while (t->get_symbol() == tm_->get_not_symbol()) {
            neg = !neg;
            t = t->get_arg(0);
        }
        if (!Environment::is_atom_head(tm_, t) || (neg && tm_->is_equality(t->get_symbol()))) general = true;
        lits.push_back(existelim::make_literal(t, neg));
    };
    for (SmtLit l : first) add(lit_atom(l), lit_negated(l));
    std::vector<const Term *> stack{sys_.init()};
    while (!stack.empty() && !general) {
        const Term *t = stack.back();
        stack.pop_back();
        SymbolTag tag = tm_->symbol_tag(t->get_symbol());
        if (tag == SymbolTag::AND) {
            for (uint64_t i = t->get_arity(); i-- > 0;) stack.push_back(t->get_arg(i));
        } else if (tag != SymbolTag::TRUE) {
            add(t, false);
        }
    }
    const Term *f = tm_->make_and(sys_.cube_term(first), sys_.init());
    std::vector<const Term *> elim = eliminated_vars(f, params_);
    const Term *s = tm_->get_true_term();
    if (!general) {
        existelim::FMElim fm(tm_, &qe_logger_, tm_->get_false_term(), elim, false);
        std::vector<existelim::Literal> out;
        fm.project(lits, out);
        for (existelim::Literal l : out) {
            const Term *a = existelim::literal_atom(l);
            s = tm_->make_and(s, existelim::literal_negated(l) ? tm_->make_not(a) : a);
        }
    } else {
        existelim::ExistElimOptions o;
        s = existelim::eliminate(tm_, &qe_logger_, f, elim, 0, o);
    }
    return tm_->make_not(s);
}

// Every parameter value that lets a path from an initial state of the
// region reach the target: the unrolling projected onto the step-0 copies
// of the parameters, the Boolean state values the cubes fix substituted
// first. A negative param_blktrace_maxlen takes the whole trace with the
// violated property as target; otherwise the trace is cut at that length
// and its last cube is the target.
const Term *ParamRegionManager::trace_region(const std::vector<SmtCube> &trace)
{
    TermUnroller u(sys_);
    size_t n = trace.size();
    const Term *target = tm_->make_not(property_);
    int32_t maxlen = options_.get_int("ic3param", "param_blktrace_maxlen");
    if (maxlen >= 0 && static_cast<size_t>(maxlen) < n) {
        n = static_cast<size_t>(maxlen);
        target = sys_.cube_term(trace[n]);
    }
    const Term *f = u.at_time(tm_->make_and(sys_.init(), region_), 0);
    if (n == 0) {
        f = tm_->make_and(f, u.at_time(target, 0));
    } else {
        const Term *reach = u.at_time(target, static_cast<unsigned>(n));
        for (size_t k = 0; k < n; ++k) f = tm_->make_and(f, u.at_time(sys_.trans(), static_cast<unsigned>(k)));
        for (size_t k = 1; k < n; ++k) reach = tm_->make_or(reach, u.at_time(target, static_cast<unsigned>(k)));
        f = tm_->make_and(f, reach);
    }
    TermManager::TermVector from, to;
    for (size_t i = 0; i < n && i < trace.size(); ++i) {
        for (SmtLit l : trace[i]) {
            const Term *a = lit_atom(l);
            if (a->get_arity() != 0 || !tm_->is_variable(a->get_symbol())) continue;
            from.push_back(u.at_time(a, static_cast<unsigned>(i)));
            to.push_back(lit_negated(l) ? tm_->get_false_term() : tm_->get_true_term());
        }
    }
    if (!from.empty()) f = tm_->substitute(f, from, to);
    TermSet kept;
    for (const Term *p : param_list_) kept.insert(u.at_time(p, 0));
    std::vector<const Term *> elim = eliminated_vars(f, kept);
    existelim::ExistElimOptions o;
    o.toplevel_propagation = true;
    int32_t maxpiv = options_.get_int("ic3param", "param_blktrace_maxpiv");
    if (maxpiv > 0) o.max_pivots = static_cast<std::uint64_t>(maxpiv);
    const Term *r = existelim::eliminate(tm_, &qe_logger_, f, elim, 0, o);
    if (!r) return nullptr;
    const Term *back = u.untime(r);
    if (!back) throw Exception("parameter projection left a state variable");
    return tm_->make_not(back);
}

const Term *ParamRegionManager::final_region()
{
    if (!options_.get_bool("ic3param", "param_minreg") || all_boolean_) return region_;
    if (minimized_) return minimized_;
    std::vector<const Term *> elim = eliminated_vars(sys_.init(), params_);
    if (elim.empty()) return minimized_ = region_;
    existelim::ExistElimOptions o;
    o.toplevel_propagation = true;
    o.boolean_simplifications = true;
    o.remove_redundant_constraints = true;
    return minimized_ = existelim::eliminate(tm_, &qe_logger_, tm_->make_and(region_, sys_.init()), elim, 0, o);
}

} // namespace drev::ic3
