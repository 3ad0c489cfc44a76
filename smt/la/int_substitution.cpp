// Equality substitution with tightening and the internal branch and bound.
//
// The asserted integer rows are rewritten over the parameters of the
// Diophantine solution of the fixed rows and divided by the gcd of their
// coefficients, which lets their bounds be rounded: 3x - 3y + 3u >= 1 becomes
// x - y + u >= 1. The rewrites are implied by the asserted constraints over
// the integers, so a private simplex holding the asserted constraints, the
// solution equations and the rewrites is infeasible only when the integer
// problem is. On a complete check that simplex is then searched depth-first
// for an integral model, with backjumping over branches that a refutation
// below did not use.
#include <algorithm>
#include <bit>
#include <set>
#include <sstream>

#include "smt/la/int_solver_impl.h"
#include "smt/la/laz_proof.h"
#include "smt/la/slack_manager.h"
#include "smt/la/term_mapper.h"
#include "smt/utils/exception.h"
#include "smt/utils/logger.h"

namespace drev::laz {

InnerProblem::InnerProblem(int32_t first_free_var, TerminationTest *termination, bool proofs)
    : simplex(proofs, 0), next_var(first_free_var), next_id(first_inner_id)
{
    simplex.termination_test = termination;
    // Every variable keeps its column: the model is read from all of them.
    simplex.remove_unconstrained = false;
}

int32_t InnerProblem::slack_of(const la::LinearCombination &lc)
{
    auto it = slacks.find(lc);
    if (it != slacks.end()) return it->second;
    const int32_t s = next_var++;
    la::LinearCombination row = lc;
    row.add_term(s, Number(-1));
    row.mark_solved(s);
    simplex.tell_equation(next_row--, row);
    slacks.emplace(lc, s);
    slack_rows.emplace(s, lc);
    return s;
}

la::LinearCombination InnerProblem::definition_of(int32_t var) const
{
    auto it = slack_rows.find(var);
    if (it != slack_rows.end()) return it->second;
    la::LinearCombination lc;
    lc.add_term(var, Number(1));
    return lc;
}

int32_t InnerProblem::add(InnerConstraint c)
{
    if (c.id == 0) c.id = next_id++;
    int32_t var;
    la::DeltaValue bound = c.bound;
    uint8_t kind = c.kind;
    if (c.lc.terms.size() == 1) {
        const Number &a = c.lc.terms.front().coeff;
        var = c.lc.terms.front().var;
        bound = bound * a.reciprocal();
        if (a.sign() < 0 && kind != la::Solver::EQUAL) kind = kind == la::Solver::LOWER ? la::Solver::UPPER : la::Solver::LOWER;
    } else {
        var = slack_of(c.lc);
    }
    simplex.tell_bound(c.id, var, bound, kind);
    ids.push_back(c.id);
    sources[c.id] = std::move(c.sources);
    return c.id;
}

int32_t InnerProblem::add_branch(int32_t var, uint8_t kind, const Number &bound)
{
    const int32_t id = next_id++;
    simplex.tell_bound(id, var, la::DeltaValue::make(bound, 0), kind);
    branch_ids.insert(id);
    return id;
}

bool InnerProblem::expand(const std::vector<int32_t> &in, std::vector<int32_t> &out) const
{
    out.clear();
    for (int32_t id : in) {
        auto it = sources.find(id);
        if (it == sources.end()) return false;
        out.insert(out.end(), it->second.begin(), it->second.end());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return !out.empty();
}

// The rewrite of an asserted bound over dioph's solution, divided by the gcd
// of its coefficients and rounded. Left unrewritten when nothing was
// substituted and rounding changes nothing.
int32_t IntSolver::rewrite_bound(const Asserted &a)
{
    // Used as it stands: the bound replaces itself.
    auto as_it_stands = [&] {
        tables.record_substitution(a.id, a.id);
        return a.id;
    };
    la::LinearCombination in, out;
    Number scale, g;
    if (!integral_definition(a.var, in, scale)) return as_it_stands();
    std::vector<int32_t> eqs;
    std::vector<Number> multipliers;
    const bool substituted_any = dioph->substitute(in, out, eqs, &g, proofs() ? &multipliers : nullptr);
    Rewrite r;
    r.sources = {a.id};
    if (!explain_equations(eqs, r.sources)) return as_it_stands();
    const la::DeltaValue b = a.bound * scale;
    const Number k = out.constant() ? *out.constant() : Number(0);
    const bool lower = a.kind == la::Solver::LOWER;
    la::Constraint c;
    if (g.is_zero()) {
        // The row is a constant once the equations are applied.
        const la::DeltaValue v = la::DeltaValue::make(k, 0);
        if (lower ? v >= b : v <= b) return as_it_stands();
        // 0 >= ceil(b - k) >= 1, or 0 <= floor(b - k) <= -1
        const la::DeltaValue gap = b - v;
        c.kind = lower ? 4 : 1;
        c.bound = lower ? ceil_of(gap) : floor_of(gap);
        std::sort(r.sources.begin(), r.sources.end());
        r.sources.erase(std::unique(r.sources.begin(), r.sources.end()), r.sources.end());
        r.trivially_false = r.tightened = true;
    } else {
        // in = g·(R + k) with R of coprime integer coefficients.
        const la::DeltaValue rest = b * g.reciprocal() - la::DeltaValue::make(k, 0);
        const Number tight = lower ? ceil_of(rest) : floor_of(rest);
        r.tightened = la::DeltaValue::make((tight + k) * g, 0) != b;
        if (!substituted_any && !r.tightened) return as_it_stands();
        for (const auto &t : out.terms) c.lc.add_term(t.var, t.coeff);
        // relation codes: 4 for >=, 1 for <=
        c.kind = lower ? 4 : 1;
        c.bound = tight;
    }
    const int32_t id = new_rewrite_id();
    rewrites[id] = std::move(r);
    tables.constraint_cache[id] = std::move(c);
    record_derivation(id, a.id, scale, lower ? -1 : 1, eqs, multipliers, g);
    tables.record_substitution(a.id, id);
    return id;
}

int32_t IntSolver::new_rewrite_id()
{
    if (!free_rewrite_ids.empty()) {
        const int32_t id = free_rewrite_ids.back();
        free_rewrite_ids.pop_back();
        return id;
    }
    // One rewrite per asserted bound at a time: the range holds far more.
    if (next_rewrite_id == first_inner_id) throw Exception("integer layer: out of rewrite ids");
    return next_rewrite_id++;
}

void IntSolver::erase_derived(int32_t id)
{
    tables.constraint_cache.erase(id);
    tables.expansions.erase(id);
    tables.tightening_records.erase(id);
}

void IntSolver::drop_rewrite(int32_t asserted_id)
{
    auto it = tables.substituted.find(asserted_id);
    if (it == tables.substituted.end()) return;
    const int32_t id = it->second;
    tables.substituted.erase(it);
    if (id == asserted_id) return;
    rewrites.erase(id);
    erase_derived(id);
    free_rewrite_ids.push_back(id);
}

void IntSolver::drop_rewrites()
{
    for (const auto &[id, r] : rewrites) erase_derived(id);
    rewrites.clear();
    tables.substituted.clear();
    free_rewrite_ids.clear();
    next_rewrite_id = first_rewrite_id;
}

// Builds the private problem from the asserted constraints; false when a
// rewrite is false by itself (the conflict is then set). changed tells
// whether any rewrite says more than the constraint it came from: without a
// rounded bound the private problem is the outer one over the rationals (the
// solution's parameters range over the rational solutions of the equations
// as well), so it has a rational solution, as the outer problem has.
bool IntSolver::build_inner(const std::unordered_set<const Term *> &lemma_atoms, bool &changed, bool &has_diseq,
                            bool may_search, bool &search)
{
    changed = has_diseq = search = false;
    inner_model_valid = false;
    inner = std::make_unique<InnerProblem>(mapper->next_var, termination, proofs());
    for (int32_t id : solution_derivations) erase_derived(id);
    solution_derivations.clear();
    tightening_origins.clear();
    single_eliminations.clear();
    model_values.clear();
    std::set<int32_t> int_vars;
    // The constraints of the private problem; the one-sided variables' ones
    // are taken out before the rest is registered.
    std::vector<InnerConstraint> pending;
    // The rows of the layer's own lemma atoms (cuts, and rows a lemma
    // branched on) stay out: their clauses hold over the integers whatever
    // the side, and a cut's row with its large coefficients made every pivot
    // of the search dearer. The bounds on single variables stay in, so the
    // search keeps to the branches taken. An atom that the input names as
    // well is not counted as the layer's own (the adaptor drops it from the
    // lemma atoms), so no row left out here stands in the user's formulas.
    // The atoms of the equality splits stay in while their equality is
    // false: a false split equality asserts nothing itself, its disequality
    // lives in the split atoms' bounds alone, and a search without them may
    // return a model that makes the two sides equal. A true one fixes the
    // row that its split atoms bound (x <= y and x = y share the row x - y),
    // and so does any asserted equation on that row: there the atoms say
    // nothing more and leave too.
    number_lemma_atoms();
    std::vector<Asserted> all = asserted();
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const Asserted &a) {
                                 return slacks->is_slack(a.var) && is_own_lemma_constraint(a.id, lemma_atoms);
                             }),
              all.end());
    std::unordered_set<int32_t> fixed_rows;
    for (const Asserted &a : all)
        if (a.kind == la::Solver::EQUAL) fixed_rows.insert(a.var);
    if (!fixed_rows.empty()) {
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [&](const Asserted &a) {
                                     if (a.kind != la::Solver::LOWER && a.kind != la::Solver::UPPER) return false;
                                     if (!fixed_rows.count(a.var)) return false;
                                     const TLit l = mapper->term_of_constraint(a.id);
                                     return l != tlit_Undef && lemma_atoms.count(tlit_atom(l)) != 0;
                                 }),
                  all.end());
    }
    for (const Asserted &a : all) {
        if (a.kind == la::Solver::DISEQUAL) {
            has_diseq = true;
            continue;
        }
        InnerConstraint c;
        c.id = a.id;
        if (slacks->is_slack(a.var)) {
            c.lc = slacks->definition_of(a.var);
        } else {
            c.lc.add_term(a.var, Number(1));
        }
        for (const auto &t : c.lc.terms) {
            if (is_int_var(t.var)) int_vars.insert(t.var);
        }
        c.kind = a.kind;
        c.bound = a.bound;
        c.sources = {a.id};
        pending.push_back(std::move(c));
    }
    if (!config.laz_equality_elimination) {
        search = may_search && !has_diseq && !all_int_vars_boxed(int_vars);
        register_inner(pending, int_vars);
        return true;
    }
    // The asserted equations over integers whose rows dioph holds are
    // represented by the solution equations below: without proofs (whose
    // leaves must be the asserted constraints) they leave the private
    // problem, once every solution equation is in.
    std::vector<int32_t> represented;
    if (!proofs()) {
        for (const Asserted &a : all) {
            if (a.kind != la::Solver::EQUAL) continue;
            auto r = row_equation.find(a.var);
            if (r == row_equation.end() || !dioph->has_equation(r->second)) continue;
            la::LinearCombination lc;
            Number scale;
            if (!integral_definition(a.var, lc, scale)) continue;
            represented.push_back(a.id);
            if (log_visible(4)) {
                std::ostringstream os;
                os << tables.get_constraint(a.id);
                say(4, "original ", "constraint ", a.id, ", (linear: ", os.str(), ")", " redundant because EQ");
            }
        }
    }
    bool all_solutions = true;
    const size_t asserted_end = pending.size();
    // The eliminated variables, each equal to its solution over the
    // parameters.
    if (!dioph->eliminated_vars().empty()) say(4, "internal BB: adding equations ", "in the diophantine tableau");
    for (int32_t x : dioph->eliminated_vars()) {
        la::LinearCombination unit, out;
        unit.add_term(x, Number(1));
        std::vector<int32_t> eqs;
        std::vector<Number> multipliers;
        Number g;
        dioph->substitute(unit, out, eqs, &g, proofs() ? &multipliers : nullptr);
        InnerConstraint c;
        if (!explain_equations(eqs, c.sources)) {
            all_solutions = false;
            continue;
        }
        const Number k = out.constant() ? *out.constant() : Number(0);
        if (g.is_zero()) {
            c.lc.add_term(x, Number(1));
            c.bound = la::DeltaValue::make(k, 0);
        } else {
            for (const auto &t : out.terms) {
                c.lc.add_term(t.var, t.coeff * g);
                if (dioph->is_fresh_var(t.var)) int_vars.insert(t.var);
            }
            c.lc.add_term(x, Number(-1));
            c.bound = la::DeltaValue::make(-(k * g), 0);
        }
        c.kind = la::Solver::EQUAL;
        c.id = inner->reserve_id();
        inner->solutions.emplace_back(c.id, x);
        record_derivation(c.id, 0, Number(1), 0, eqs, multipliers, g);
        if (proofs()) solution_derivations.push_back(c.id);
        if (log_visible(4)) say(4, "  adding diophantine equation: ", c.id, ", linear: ", inner_constraint_text(c));
        pending.push_back(std::move(c));
    }
    if (all_solutions && !represented.empty()) {
        std::sort(represented.begin(), represented.end());
        const auto end = pending.begin() + static_cast<std::ptrdiff_t>(asserted_end);
        pending.erase(std::remove_if(pending.begin(), end,
                                     [&](const InnerConstraint &c) {
                                         return std::binary_search(represented.begin(), represented.end(), c.id);
                                     }),
                      end);
    }
    // The rewrites of the bounds, tightened. Each bound is rewritten once
    // while the equations stay the same: its rewrite is kept until
    // the bound is popped or the equational check changes the equations.
    for (const Asserted &a : all) {
        if (a.kind != la::Solver::LOWER && a.kind != la::Solver::UPPER) continue;
        auto it = tables.substituted.find(a.id);
        int32_t id;
        if (a.pos > substitution_mark || it == tables.substituted.end()) {
            drop_rewrite(a.id);
            id = rewrite_bound(a);
            substitution_mark = std::max(substitution_mark, a.pos);
        } else {
            id = it->second;
        }
        if (id == a.id) continue;
        const Rewrite &r = rewrites.find(id)->second;
        if (r.trivially_false) {
            conflict = r.sources;
            set_conflict_proof(derivation_leaf(id));
            ++stat_substitution;
            return false;
        }
        const la::Constraint &rewritten = tables.get_constraint(id);
        InnerConstraint c;
        c.id = id;
        c.lc = rewritten.lc;
        c.kind = rewritten.kind == 4 ? la::Solver::LOWER : la::Solver::UPPER;
        c.bound = la::DeltaValue::make(rewritten.bound, 0);
        c.sources = r.sources;
        for (const auto &t : c.lc.terms) {
            if (dioph->is_fresh_var(t.var)) int_vars.insert(t.var);
        }
        pending.push_back(std::move(c));
        if (r.tightened) changed = true;
    }
    search = may_search && !has_diseq && !all_int_vars_boxed(int_vars);
    // Without a rounded bound and without a search the private problem
    // would only be solved to be thrown away (it has a rational solution
    // whenever the outer one has): registering it was most of the cost of
    // the checks on knapsack equations.
    if (changed || search) register_inner(pending, int_vars);
    return true;
}

Tribool IntSolver::substitution_check(const std::unordered_set<const Term *> &lemma_atoms, bool complete,
                                      itp::AtomClassifier *itp_groups)
{
    if (integrality_state != 0) return Tribool::True;
    bool changed = false, has_diseq = false, search = false;
    const bool may_search = complete && config.laz_internal_branch_and_bound && mapper->nonlinear_vars.empty();
    if (!build_inner(lemma_atoms, changed, has_diseq, may_search, search)) return Tribool::False;
    // A search that gave up costs its whole branch limit; after each one the
    // next few complete checks leave the question to the lemmas (twice as
    // many each time, until a search finds a model).
    if (search && search_wait > 0) {
        --search_wait;
        search = false;
    }
    if (!changed && !search) {
        inner.reset();
        return Tribool::Undefined;
    }
    bool ok = true;
    for (int32_t id : inner->ids) ok = inner->simplex.assert_constraint(id) && ok;
    if (ok) ok = inner->simplex.solve(true);
    if (!ok) {
        std::vector<int32_t> ids;
        if (!inner->expand(inner->simplex.conflict, ids)) return Tribool::Undefined;
        conflict = std::move(ids);
        set_conflict_proof(inner_conflict_proof());
        ++stat_substitution;
        return Tribool::False;
    }
    if (!search) return Tribool::Undefined;
    const size_t n = slacks->get_variables().size();
    uint64_t limit = static_cast<uint64_t>(std::max(0, config.laz_internal_branch_and_bound_limit));
    if (limit == 1) limit = std::min<uint64_t>(1000, std::max<uint64_t>(100, n));
    // After searches that gave up in a row the next one may branch twice as
    // often each time (up to 64 times the limit): on an unbounded problem
    // the lemmas taken in between need not end, and a fixed limit that was
    // short of the search's need stayed short for ever. Only a model found
    // brings the limit back down: a refutation within the limit says nothing
    // of what finding a model takes, and dropping back after each one left
    // the next searches giving up at the base limit again and again while
    // the lemmas grew (seen on incremental checks, whose searches start
    // from what earlier scopes left: random draws and branch records).
    limit <<= std::bit_width(search_backoff);
    // A model that breaks a left-out lemma row is taken: the rows' clauses
    // hold over the integers whichever side the model is on. Refusing such
    // models left an unbounded problem to the lemmas and to searches inside
    // the lemmas' cut rows, whose models were refused again (unbd-sage1).
    int r = internal_branch_and_bound(limit, itp_groups);
    if (r == 0) {
        search_backoff = std::min<uint32_t>(2 * search_backoff + 1, 63);
        search_wait = search_backoff;
    } else if (r == 1) {
        search_backoff = 0;
    }
    switch (r) {
    case 1:
        integrality_state = 3;
        fix_one_sided_values();
        inner_model_valid = true;
        inner_model_trail = trail_ids();
        return Tribool::True;
    case -1:
        ++stat_ibb_conflicts;
        return Tribool::False;
    default:
        return Tribool::Undefined;
    }
}

// Branching on variables that all have a lower and an upper bound ends by
// itself; the internal search is kept for problems where it might not (it
// rebuilds and searches a private simplex on every complete check, which on
// bounded problems costs more than the lemmas it saves).
bool IntSolver::all_int_vars_boxed(const std::set<int32_t> &int_vars) const
{
    std::unordered_map<int32_t, int> sides;
    for (const Asserted &a : asserted()) {
        if (slacks->is_slack(a.var) || !is_int_var(a.var)) continue;
        if (a.kind == la::Solver::LOWER || a.kind == la::Solver::EQUAL) sides[a.var] |= 1;
        if (a.kind == la::Solver::UPPER || a.kind == la::Solver::EQUAL) sides[a.var] |= 2;
    }
    // The parameters of the equations' solution are left out: the solution
    // maps them one to one onto the problem variables, so they are bounded
    // when those are. The one-sided variables leave the private problem but
    // not the outer one, so they count as well.
    for (int32_t v : int_vars) {
        if (dioph->is_fresh_var(v)) continue;
        auto it = sides.find(v);
        if (it == sides.end() || it->second != 3) return false;
    }
    return true;
}

// The integer variables of the private problem with a non-integral value.
bool IntSolver::inner_integral()
{
    branch_candidates.clear();
    for (int32_t v : inner->int_vars) {
        la::DeltaValue val;
        if (!inner->simplex.get_value(v, val)) continue;
        if (!val.delta().is_zero() || !val.real().is_integer()) branch_candidates.push_back(v);
    }
    return branch_candidates.empty();
}

int IntSolver::internal_branch_and_bound(uint64_t limit, itp::AtomClassifier *itp_groups)
{
    ++stat_ibb_calls;
    auto say = [this](auto &&...parts) { this->say(4, parts...); };
    say("initializing internal Branch&Bound");
    struct Frame {
        int32_t var;
        int32_t left, right; // negative once entered or skipped
        std::set<int32_t> conflict_set;
        // With proofs: the refutation of each branch once known.
        proof::Proof *left_proof = nullptr, *right_proof = nullptr;
    };
    std::vector<Frame> frames;
    // Refutations of frames left by a limit, a give-up or an exception.
    struct ReleaseProofs {
        std::vector<Frame> &frames;
        ~ReleaseProofs()
        {
            for (Frame &f : frames) {
                if (f.left_proof) proof::Proof::release(f.left_proof);
                if (f.right_proof) proof::Proof::release(f.right_proof);
            }
        }
    } release_proofs{frames};
    la::Solver &s = inner->simplex;
    const bool use_cuts = config.laz_cuts_from_proofs_mode == 1;
    seen_cuts.clear();
    uint64_t branches = 0;
    int result = 0;
    bool fresh_model = true;
    // Pushes a branch and checks; on a refutation its constraints join the
    // frame's conflict set.
    auto enter = [&](Frame &f, int32_t id) {
        ++branches;
        const bool ok = s.assert_constraint(id) && s.solve(true);
        if (ok) return true;
        f.conflict_set.insert(s.conflict.begin(), s.conflict.end());
        s.conflict.clear();
        if (proofs()) {
            (id == -f.left ? f.left_proof : f.right_proof) = inner_conflict_proof();
            say("internal BB: attached proof to ", "constraint: ", id);
        }
        return false;
    };
    auto branch_text = [this](int32_t id) {
        std::ostringstream os;
        os << branch_constraint(id);
        return os.str();
    };
    for (;;) {
        if (fresh_model) {
            if (inner_integral()) {
                say("internal BB: found integral model");
                result = 1;
                break;
            }
            say("internal BB: non-integral solution found,", " determining constraints for B&B");
            if (!frames.empty()) {
                auto &st = branch_stats[frames.back().var];
                st.first += branch_candidates.size();
                st.second += 1;
            }
            // With cuts from proofs always on, a cut of the defining
            // constraints of the private model is branched on the second
            // time it comes up in this search (the first time it is noted:
            // a cut that recurs is one the variable branches do not settle).
            say("internal BB: building BBFrame");
            // Under proofs a cut is a branch atom of the refutation: it must
            // be a term of the problem's own variables (no Diophantine
            // parameter), and under interpolation one that a group knows
            // whole, as for the cut lemmas (a cut over two groups' symbols
            // would be a split no interpolation system can take).
            la::LinearCombination recurring;
            if (use_cuts && inner_cut(recurring) && (!proofs() || cut_is_nameable(itp_groups)) &&
                !seen_cuts.insert(recurring).second) {
                const Number k = floor_of(recurring.constant() ? -*recurring.constant() : Number(0));
                InnerConstraint below, above;
                below.lc = recurring;
                below.lc.clear_head();
                above.lc = below.lc;
                below.kind = la::Solver::UPPER;
                below.bound = la::DeltaValue::make(k, 0);
                above.kind = la::Solver::LOWER;
                above.bound = la::DeltaValue::make(k + Number(1), 0);
                // Branch constraints, like those on variables: they come from
                // no asserted constraint, so no conflict may keep them.
                const int32_t le = inner->add(std::move(below)), ge = inner->add(std::move(above));
                for (int32_t id : {le, ge}) {
                    inner->sources.erase(id);
                    inner->branch_ids.insert(id);
                }
                draw();
                const bool ge_first = (random_state & (uint64_t(1) << 16)) != 0;
                frames.push_back({0, ge_first ? ge : le, ge_first ? le : ge, {}});
            } else {
                const int32_t v = select_branch_var();
                if (v == 0) {
                    say("internal BB: couldn't find ", "a suitable variable for branching");
                    branch_candidates.clear();
                    frames.clear();
                    conflict.clear();
                    ++stat_ibb_timeouts;
                    break;
                }
                la::DeltaValue val;
                s.get_value(v, val);
                const Number k = floor_of(val);
                const int32_t le = inner->add_branch(v, la::Solver::UPPER, k);
                const int32_t ge = inner->add_branch(v, la::Solver::LOWER, k + Number(1));
                draw();
                const bool ge_first = (random_state & (uint64_t(1) << 16)) != 0;
                frames.push_back({v, ge_first ? ge : le, ge_first ? le : ge, {}});
            }
            branch_candidates.clear();
            if (limit != 0 && branches >= limit) {
                say("internal BB: reached limit on branches");
                ++stat_ibb_timeouts;
                break;
            }
        }
        Frame &f = frames.back();
        if (f.left > 0) {
            const int32_t id = f.left;
            f.left = -f.left;
            if (log_visible(4)) say("internal BB: going left, constraint: ", id, ", ", branch_text(id));
            if (enter(f, id)) {
                fresh_model = true;
                continue;
            }
            say("internal BB: conflict left!");
        }
        if (f.right > 0) {
            s.pop_constraint();
            const int32_t id = f.right;
            f.right = -f.right;
            if (log_visible(4)) say("internal BB: going right, constraint: ", id, ", ", branch_text(id));
            if (enter(f, id)) {
                fresh_model = true;
                continue;
            }
            say("internal BB: conflict right!");
        }
        // Both branches refuted (or the second skipped): backtrack.
        s.pop_constraint();
        fresh_model = false;
        f.conflict_set.erase(-f.left);
        f.conflict_set.erase(-f.right);
        // The frame's refutation: a split on its two branches, or the first
        // branch's refutation alone when it did not use that branch.
        proof::Proof *refutation = nullptr;
        if (f.left_proof && f.right_proof) {
            refutation = new LaZInternalBBProof(-f.left, branch_constraint(-f.left), f.left_proof, -f.right,
                                                branch_constraint(-f.right), f.right_proof);
        } else {
            refutation = f.left_proof ? f.left_proof : f.right_proof;
        }
        f.left_proof = f.right_proof = nullptr;
        if (frames.size() == 1) {
            say("internal BB: final conflict!");
            std::vector<int32_t> ids(f.conflict_set.begin(), f.conflict_set.end());
            if (log_visible(4))
                for (int32_t x : ids) say(" BB: constr: ", x);
            if (inner->expand(ids, conflict)) {
                set_conflict_proof(refutation);
                result = -1;
            } else {
                if (refutation) proof::Proof::release(refutation);
                conflict.clear();
                ++stat_ibb_timeouts;
            }
            say("internal BB: backtracking");
            frames.clear();
            break;
        }
        Frame &p = frames[frames.size() - 2];
        if (refutation) {
            // under the first branch while the second is still open (a
            // backjump skips it), else under the second
            const int32_t to = p.right > 0 ? -p.left : -p.right;
            (p.right > 0 ? p.left_proof : p.right_proof) = refutation;
            say("internal BB: ", "attached proof to constraint: ", to);
        }
        // A refutation that did not use the parent's first branch refutes
        // its second branch as well.
        if (p.right > 0 && !f.conflict_set.count(-p.left)) {
            say("internal BB: backjumping over ", "constraint: ", -p.right);
            p.right = -p.right;
            p.conflict_set.clear();
        }
        p.conflict_set.insert(f.conflict_set.begin(), f.conflict_set.end());
        say("internal BB: backtracking");
        frames.pop_back();
    }
    stat_ibb_branches += branches;
    inner->forget_branches();
    return result;
}

// The candidate with the best record (fewest non-integral variables after
// branching on it), else a random one. Under proofs the search branches on
// the problem's own variables, not on the Diophantine parameters, while one
// of them is non-integral.
int32_t IntSolver::select_branch_var()
{
    if (branch_candidates.empty()) return 0;
    const bool avoid_fresh = proofs();
    int32_t v = 0;
    double best = 0;
    for (int32_t c : branch_candidates) {
        if (avoid_fresh && dioph->is_fresh_var(c)) continue;
        auto it = branch_stats.find(c);
        if (it == branch_stats.end()) continue;
        const double score = -static_cast<double>(it->second.first) / static_cast<double>(it->second.second);
        if (v == 0 || score > best) v = c, best = score;
    }
    if (v != 0) return v;
    v = branch_candidates[draw() % branch_candidates.size()];
    if (avoid_fresh && dioph->is_fresh_var(v)) {
        auto it = std::find_if(branch_candidates.begin(), branch_candidates.end(),
                               [&](int32_t c) { return !dioph->is_fresh_var(c); });
        v = it != branch_candidates.end() ? *it : branch_candidates.back();
    }
    return v;
}

void InnerProblem::forget_branches() { branch_ids.clear(); }

} // namespace drev::laz
