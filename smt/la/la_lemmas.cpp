// Lemmas of the arithmetic adaptor: the integer layer's, unit lemmas for atoms
// that linearisation alone decides, bounds carried across equalities from
// other theories, and equality splits (= a b) or not (<= a b) or not (<= b a).
#include "smt/la/la_proof.h"
#include "smt/la/laz_proof.h"
#include "smt/la/la_solver_interface.h"
#include "smt/terms/term_manager.h"

namespace drev {

bool LaSolverInterface::has_lemma()
{
    if (last_check_sat && (!split_queue.empty() || !unit_lemmas.empty() || !bound_lemmas.empty())) return true;
    if (!int_solver) return false;
    if (!int_lemma.empty()) return true;
    bool flag = false;
    return int_solver->take_lemma(int_lemma, flag);
}

TheoryLemmaInfo LaSolverInterface::get_next_lemma(std::vector<TLit> &out)
{
    set_last_proof(nullptr);
    TheoryLemmaInfo info;
    out.clear();
    if (!int_lemma.empty()) {
        for (const Term *t : int_lemma) {
            if (t->get_symbol() == tm_->get_not_symbol()) {
                out.push_back(make_tlit(t->get_arg(0), true));
            } else {
                out.push_back(make_tlit(t, false));
            }
        }
        if (proofs()) set_last_proof(new laz::LaZBBLemma(out[0], out[1], out.size() == 3 ? out[2] : tlit_Undef));
        info.handle = reinterpret_cast<uint64_t>(int_lemma.front());
        info.flags = 11;
        info.term = int_lemma.size() == 3 ? tlit_atom(out.front()) : nullptr;
        int_lemma.clear();
        return info;
    }
    if (!unit_lemmas.empty()) {
        const TLit l = unit_lemmas.back();
        unit_lemmas.pop_back();
        out.push_back(l);
        if (proofs()) set_last_proof(new la::LaUnitLemma(l));
        info.handle = reinterpret_cast<uint64_t>(tlit_atom(l));
        info.flags = 0;
        return info;
    }
    if (!bound_lemmas.empty()) {
        const std::array<TLit, 3> c = bound_lemmas.back();
        bound_lemmas.pop_back();
        out.assign(c.begin(), c.end());
        // by the carried bound, which retract_lemma forgets
        info.handle = reinterpret_cast<uint64_t>(tlit_atom(c[2]));
        info.flags = 11;
        return info;
    }
    if (split_queue.empty()) return info; // asked without a lemma: an empty clause record
    const Term *e = split_queue.pop();
    ++num_split;
    // Handed out, the split waits no longer, whichever way it was queued. A
    // pop that drops the lemma queues it again at once and, when the split
    // atoms were made inside the scope, also leaves the equality waiting for
    // its next falsity: that second arming made the same lemma twice.
    if (auto st = split_status.find(e); st != split_status.end() && st->second == 3) {
        st->second = 1;
        split_by_id[e->get_id()] = 1;
    }
    const auto [a, b] = split_halves(e);
    out.push_back(make_tlit(e, false));
    out.push_back(make_tlit(a, true));
    out.push_back(make_tlit(b, true));
    if (proofs()) set_last_proof(new la::LaEqSplitLemma(e, a, b));
    return split_info(e);
}

// Not a split equality: its disequality stays asserted beside the halves,
// one of which the lemma makes strict.
void LaSolverInterface::split_unmet_disequality(int32_t id)
{
    const TLit l = mapper.term_of_constraint(id);
    const Term *eq = l == tlit_Undef ? nullptr : tlit_atom(l);
    // Without its equality the model would break the disequality: no answer
    // rather than a wrong one.
    if (!eq || !tm_->is_equality(eq->get_symbol()))
        throw error("disequality " + std::to_string(id) + " cannot be kept with integral values");
    if (Logger &lg = log(4, "LA"); lg.is_visible())
        lg << "split for the integers: " << tm_->term_to_string(eq) << LogEndl{};
    schedule_split(eq);
}

std::pair<const Term *, const Term *> LaSolverInterface::split_halves(const Term *e)
{
    const Term *t1 = e->get_arg(0), *t2 = e->get_arg(1);
    const Term *a = la::make_leq_as_written(tm_, t1, t2);
    const Term *b = la::make_leq_as_written(tm_, t2, t1);
    for (const Term *x : {a, b}) {
        if (!mapper.is_mapped_atom(x)) {
            lemma_atoms.insert(x);
            split_status[x] = reinterpret_cast<uint64_t>(e);
        }
    }
    return {a, b};
}

TheoryLemmaInfo LaSolverInterface::split_info(const Term *e)
{
    TheoryLemmaInfo info;
    info.handle = reinterpret_cast<uint64_t>(e);
    info.flags = 15;
    info.term = e;
    return info;
}

// The splits still queued are of equalities below the point to be made: a
// base's equality told before the first round is split in the round's first
// check. Made inside the round, the halves were atoms of its scope, the pop
// took them with the lemma and queued the split again, and every round
// split the whole base once more. Made now, the lemma holds no atom of the
// new scope and stays. It depends on no assertion, so nothing the pop
// removes can make it wrong.
void LaSolverInterface::atoms_before_push(std::vector<TLit> &lits, std::vector<TheoryLemmaInfo> &infos)
{
    for (const Term *e : split_queue.terms()) {
        // a split left queued by a check that ended before handing it out
        // has its halves from an earlier point already
        const auto [a, b] = split_halves(e);
        if (mapper.is_mapped_atom(a) && mapper.is_mapped_atom(b)) continue;
        const TheoryLemmaInfo info = split_info(e);
        lits.push_back(make_tlit(a, true));
        lits.push_back(make_tlit(b, true));
        infos.push_back(info);
        infos.push_back(info);
    }
}

void LaSolverInterface::pop()
{
    bound_lemmas.clear();
    carried_bounds.clear();
}

proof::Proof *LaSolverInterface::get_lemma_proof(uint64_t)
{
    proof::Proof *p = last_proof;
    last_proof = nullptr;
    return p;
}

void LaSolverInterface::retract_lemma(uint64_t handle)
{
    const Term *atom = reinterpret_cast<const Term *>(handle);
    if (atom && tm_->is_equality(atom->get_symbol())) {
        schedule_split(atom);
    } else if (atom) {
        carried_bounds.erase(atom);
    }
}

} // namespace drev
