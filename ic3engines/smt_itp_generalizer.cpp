#include "ic3engines/smt_itp_generalizer.h"

namespace drev::ic3 {

SmtItpCubeGeneralizer::SmtItpCubeGeneralizer(SmtSystem &sys, const Term *trans, const Configuration &cfg)
    : sys_(sys), trans_(trans), cfg_(cfg)
{
}

SmtItpCubeGeneralizer::~SmtItpCubeGeneralizer() = default;

// One environment serves every query: the transition relation stands at its
// base level, made into clauses once, and each query's frame and cube go into
// a backtrack level of their own that end_frame pops. The frame's lemmas join
// the transition relation's group (B); the cube is the only formula of the
// other group (A), emptied by every pop and filled anew. A query that ended
// in an exception (a search stopped from outside) left its level open: it
// goes before the next one opens its own.
void SmtItpCubeGeneralizer::begin_frame()
{
    if (open_) end_frame();
    if (!q_) {
        q_ = std::make_unique<SmtQuery>(sys_.tm(), cfg_);
        frame_group_ = q_->env().create_itp_group();
        cube_group_ = q_->env().create_itp_group();
        q_->env().set_itp_group(frame_group_);
        q_->add(trans_);
        for (const Term *f : constraints_) q_->add(f);
    }
    q_->env().set_itp_group(frame_group_);
    q_->env().push_backtrack_point();
    open_ = true;
}

void SmtItpCubeGeneralizer::add_constraint(const Term *f)
{
    if (!q_) {
        constraints_.push_back(f);
        return;
    }
    if (open_) end_frame();
    q_->env().set_itp_group(frame_group_);
    q_->add(f);
}

void SmtItpCubeGeneralizer::add_init(const Term *init)
{
    q_->add(init);
}

void SmtItpCubeGeneralizer::add_frame_clause(const Term *clause)
{
    q_->add(clause);
}

void SmtItpCubeGeneralizer::end_frame()
{
    q_->env().pop_backtrack_point();
    open_ = false;
}

bool SmtItpCubeGeneralizer::generalize(const SmtCube &c, SmtCube &out)
{
    q_->env().set_itp_group(cube_group_);
    q_->add(sys_.to_next(sys_.cube_term(c)));
    if (q_->solve({}) != 0) return false;
    const Term *itp = nullptr;
    try {
        itp = q_->env().get_interpolant({cube_group_});
    } catch (const Exception &) {
        // A refutation the interpolator cannot handle: the caller's own
        // dropping of literals does the work. After a run of such failures
        // the generalizer stops asking.
        if (++failures_ >= 8) unavailable_ = true;
        return false;
    }
    failures_ = 0;
    return itp && itp_to_cube(itp, out);
}

bool SmtItpCubeGeneralizer::itp_to_cube(const Term *itp, SmtCube &out)
{
    TermManager *tm = sys_.tm();
    out.clear();
    // Interpolants are DAGs: a conjunction shared by several others is
    // opened once (walked as a tree, a chain of shared conjunctions would
    // take exponential time).
    TermSet seen, opened;
    std::vector<const Term *> stack{itp};
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        if (tm->symbol_tag(t->get_symbol()) == SymbolTag::AND) {
            if (!opened.insert(t).second) continue;
            for (uint64_t i = t->get_arity(); i-- > 0;) stack.push_back(t->get_arg(i));
            continue;
        }
        bool neg = false;
        while (t->get_symbol() == tm->get_not_symbol()) {
            neg = !neg;
            t = t->get_arg(0);
        }
        if (!Environment::is_atom_head(tm, t)) return false;
        if (!seen.insert(t).second) continue;
        const Term *cur = sys_.to_cur(t);
        if (!sys_.over_state(cur)) return false;
        out.push_back(smt_lit(cur, neg));
    }
    return true;
}

} // namespace drev::ic3
