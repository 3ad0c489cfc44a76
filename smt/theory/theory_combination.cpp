// Theory combination: the interface terms found when atoms are registered,
// the candidate pairs of interface terms, and, at the final check, the
// interface equalities on which the solvers' models disagree (delayed theory
// combination). Solvers fall into two groups: group 0 the EUF-like ones
// (EUF, arrays), group 1 the others; combination is needed only when both
// have an enabled member.
#include <algorithm>
#include <bit>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "smt/dpll/ghost_filter.h"
#include "smt/euf/euf_solver_interface.h"
#include "smt/itp/atom_classifier.h"
#include "smt/preprocess/polarity_checker.h"
#include "smt/terms/term_union_find.h"
#include "smt/theory/interface_eq.h"
#include "smt/theory/model_computer.h"
#include "smt/theory/theory_manager.h"

namespace drev {

namespace {
bool by_id(const Term *x, const Term *y) { return x->get_id() < y->get_id(); }
} // namespace

bool TheoryManager::is_leaf(const Term *t) const
{
    return tm_->is_variable(t->get_symbol()) || tm_->is_term_ite(t->get_symbol());
}

uint16_t TheoryManager::leaf_owner_mask(const Term *t) const
{
    auto it = leaf_owners_.find(t);
    return it == leaf_owners_.end() ? 0 : it->second.mask;
}

std::vector<const Term *> TheoryManager::interface_terms() const
{
    std::vector<const Term *> out;
    out.reserve(interface_holds_.size());
    for (const auto &e : interface_holds_) out.push_back(e.first);
    // term ids, not addresses, order the pairs made of them
    std::sort(out.begin(), out.end(), [](const Term *x, const Term *y) { return x->get_id() < y->get_id(); });
    return out;
}

void TheoryManager::make_interface_term(const Term *t)
{
    if (is_interface_term(t)) return;
    ordered_interface_terms_valid_ = false;
    collector_new_.push_back(t);
    // the enabled solvers are told once the walk is done
    uint32_t mask = 0;
    for (int i = 0; i < NUM_SOLVERS; ++i)
        if (enabled_[size_t(i)]) mask |= 1u << i;
    add_interface_record(t);
    atom_trail_.push_back({INTERFACE_TERM, -1, t, nullptr, int(mask)});
}

void TheoryManager::add_interface_record(const Term *t)
{
    InterfaceHolds &h = interface_holds_[t];
    if (h.records++ == 0) h.from_lemma = adding_lemma_;
}

void TheoryManager::hold_interface_term(const Term *t, uint32_t solver_mask)
{
    add_interface_record(t);
    atom_trail_.push_back({INTERFACE_TERM, -1, t, nullptr, int(solver_mask)});
    for (int i = 0; i < NUM_SOLVERS; ++i)
        if (solver_mask & (1u << i)) tell_interface_term(t, i);
}

void TheoryManager::tell_interface_term(const Term *t, int solver)
{
    if (interface_holds_[t].per_solver[solver]++ == 0) solvers_[size_t(solver)]->add_interface_term(t);
}

// Undoes one record: a solver hears remove_interface_term when its last hold
// goes, and the term stops being an interface term with its last record.
// Undoing every record at once took a term from all solvers while an older
// record (the atom that first made it one) still stood: arithmetic no longer
// shared it and the combination made no equality over it.
void TheoryManager::release_interface_term(const Term *t, uint32_t solver_mask)
{
    auto it = interface_holds_.find(t);
    if (it == interface_holds_.end()) return;
    InterfaceHolds &h = it->second;
    for (int i = 0; i < NUM_SOLVERS; ++i)
        if ((solver_mask & (1u << i)) && h.per_solver[i] > 0 && --h.per_solver[i] == 0)
            solvers_[size_t(i)]->remove_interface_term(t);
    if (--h.records > 0) return;
    interface_holds_.erase(it);
    ordered_interface_terms_valid_ = false;
}

void TheoryManager::set_owner_bit(const Term *t, int bit)
{
    OwnerRecord &r = leaf_owners_[t];
    if (r.mask & (1u << bit)) return;
    r.mask = uint16_t(r.mask | (1u << bit));
    ++r.count;
    atom_trail_.push_back({OWNER_BIT, -1, t, nullptr, bit});
}

void TheoryManager::add_arg_position(const Term *t, const void *symbol, int position)
{
    if (arg_positions_[t].insert({symbol, position}).second)
        atom_trail_.push_back({ARG_POSITION, -1, t, symbol, position});
}

bool TheoryManager::add_leaf_eq(const Term *eq)
{
    if (!leaf_eqs_.insert(eq).second) return false;
    atom_trail_.push_back({LEAF_EQ, -1, eq, nullptr, 0});
    collector_leaf_eqs_.push_back(eq);
    leaf_eq_index_[eq->get_arg(0)].insert(eq);
    leaf_eq_index_[eq->get_arg(1)].insert(eq);
    return true;
}

void TheoryManager::undo_trail_record(const TrailRecord &r)
{
    switch (r.kind) {
    case REGISTERED:
        break;
    case INTERFACE_TERM:
        release_interface_term(r.term, uint32_t(r.position));
        break;
    case OWNER_BIT: {
        auto it = leaf_owners_.find(r.term);
        if (it == leaf_owners_.end()) break;
        it->second.mask = uint16_t(it->second.mask & ~(1u << r.position));
        if (--it->second.count == 0) leaf_owners_.erase(it);
        break;
    }
    case ARG_POSITION: {
        auto it = arg_positions_.find(r.term);
        if (it == arg_positions_.end()) break;
        it->second.erase({r.symbol, r.position});
        if (it->second.empty()) arg_positions_.erase(it);
        break;
    }
    case LEAF_EQ:
        leaf_eqs_.erase(r.term);
        for (int k = 0; k < 2; ++k) {
            auto it = leaf_eq_index_.find(r.term->get_arg(uint64_t(k)));
            if (it == leaf_eq_index_.end()) continue;
            it->second.erase(r.term);
            if (it->second.empty()) leaf_eq_index_.erase(it);
        }
        break;
    }
}

// Pre-order visit of one subterm: 2 = visit the children, 1 = skip them.
int TheoryManager::visit(const Term *t, std::vector<TheorySolver *> groups[2])
{
    const Symbol *sym = t->get_symbol();
    bool eq = tm_->is_equality(sym);
    if (eq && is_leaf(t->get_arg(0)) && is_leaf(t->get_arg(1))) {
        add_leaf_eq(t);
        return 1;
    }
    auto non_alien = [](std::vector<TheorySolver *> &g, const Term *c) {
        for (TheorySolver *s : g)
            if (!s->is_alien_term(c)) return true;
        return false;
    };
    bool owned = false;
    for (int g = 0; g < 2; ++g) {
        TheorySolver *owner = nullptr;
        for (TheorySolver *s : groups[g])
            if (!s->is_alien_term(t)) {
                owner = s;
                break;
            }
        if (!owner) continue;
        owned = true;
        if (Logger &l = log(4); l.is_visible())
            l << term_to_string(t) << " is owned by: " << owner->get_name() << endl;
        if (tm_->is_term_ite(sym)) continue;
        bool finite_args = g == 0 && t->get_arity() > 0 && !eq;
        for (uint64_t i = 0; i < t->get_arity(); ++i) {
            const Term *c = t->get_arg(i);
            if (non_alien(groups[g], c)) {
                if (is_leaf(c)) {
                    set_owner_bit(c, g);
                    if (leaf_owner_mask(c) == 3) make_interface_term(c);
                }
            } else {
                if (Logger &l = log(4); l.is_visible())
                    l << "child " << term_to_string(c) << " is alien, so it is an interface term" << endl;
                make_interface_term(c);
                if (g == 1)
                    for (uint64_t j = 0; j < c->get_arity(); ++j) make_interface_term(c->get_arg(j));
            }
            if (finite_args) {
                if (tm_->get_type_cardinality(c->get_type(), nullptr)) make_interface_term(c);
                add_arg_position(c, sym, int(i));
            }
        }
        if (g == 0 && eq) {
            bool any = false;
            for (int k = 0; k < 2; ++k) {
                const Term *side = t->get_arg(uint64_t(k)), *other = t->get_arg(uint64_t(1 - k));
                if (other->get_arity() > 0 && non_alien(groups[0], side)) {
                    add_arg_position(side, other->get_symbol(), -1);
                    any = true;
                }
            }
            if (any && add_leaf_eq(t)) {
                if (Logger &l = log(4); l.is_visible()) l << "considering extra const eq " << term_to_string(t) << endl;
            }
        }
    }
    if (tm_->is_term_ite(sym)) return 1;
    if (!owned && eq) {
        const Term *a = t->get_arg(0), *b = t->get_arg(1);
        if (!is_leaf(a) && !is_leaf(b)) {
            if (Logger &l = log(4); l.is_visible())
                l << term_to_string(t) << " is a mixed equality, so both children are interface terms" << endl;
            make_interface_term(a);
            make_interface_term(b);
        }
    }
    return 2;
}

void TheoryManager::propagate_leaf_eqs(size_t trail_start)
{
    auto give = [this](const Term *dst, int g) {
        if (leaf_owner_mask(dst) & (1u << g)) return;
        set_owner_bit(dst, g);
        if (leaf_owner_mask(dst) == 3) make_interface_term(dst);
    };
    for (const Term *eq : collector_leaf_eqs_) {
        const Term *a = eq->get_arg(0), *b = eq->get_arg(1);
        for (auto [src, dst] : {std::pair(b, a), std::pair(a, b)})
            for (int g = 0; g < 2; ++g)
                if (leaf_owner_mask(src) & (1u << g)) give(dst, g);
    }
    // close group use under leaf equalities; new records are scanned in turn
    for (size_t i = trail_start; i < atom_trail_.size(); ++i) {
        TrailRecord r = atom_trail_[i];
        if (r.kind != OWNER_BIT || r.position > 1) continue;
        auto it = leaf_eq_index_.find(r.term);
        if (it == leaf_eq_index_.end()) continue;
        std::vector<const Term *> eqs(it->second.begin(), it->second.end());
        std::sort(eqs.begin(), eqs.end(), [](const Term *x, const Term *y) { return x->get_id() < y->get_id(); });
        for (const Term *eq : eqs) give(eq->get_arg(0) == r.term ? eq->get_arg(1) : eq->get_arg(0), r.position);
    }
}

void TheoryManager::collect_interface_terms(const Term *atom)
{
    collector_new_.clear();
    collector_leaf_eqs_.clear();
    size_t start = atom_trail_.size();
    std::vector<TheorySolver *> *groups = collect_groups_;
    groups[0].clear();
    groups[1].clear();
    for (int i = 0; i < NUM_SOLVERS; ++i)
        if (enabled_[size_t(i)]) groups[solvers_[size_t(i)]->is_euf_like() ? 0 : 1].push_back(solvers_[size_t(i)]);
    if (groups[0].empty() || groups[1].empty()) {
        log(3) << "theory combination not needed because some theory solvers "
               << "are not enabled, not collecting interface terms" << endl;
        return;
    }
    // the batch of this walk pairs its new terms with those listed now
    uint64_t seen = 0;
    if (has_candidates_) {
        ordered_interface_terms();
        seen = candidates_.now();
    }
    // A term is marked walked as the walk enters it, which also keeps this
    // walk from entering it twice (a set of the terms entered and the
    // walk's own vectors, made anew for every atom, were most of the cost of
    // the walk). Its terms need no walk again while its records stand; should
    // a visit throw, the marks of this walk are taken back, since not all of
    // its terms were visited.
    auto walked = [this](const Term *t) { return t->get_id() < walked_at_.size() && walked_at_[t->get_id()] != 0; };
    const size_t walked_before = walked_terms_.size();
    std::vector<const Term *> &work = collect_work_;
    work.assign(1, atom);
    try {
        while (!work.empty()) {
            const Term *t = work.back();
            work.pop_back();
            if (walked(t)) continue;
            if (t->get_id() >= walked_at_.size()) walked_at_.resize(t->get_id() + 1, 0);
            walked_at_[t->get_id()] = start + 1;
            walked_terms_.push_back(t);
            if (visit(t, groups) == 2)
                for (uint64_t i = t->get_arity(); i-- > 0;) work.push_back(t->get_arg(i));
        }
    } catch (...) {
        for (; walked_terms_.size() > walked_before; walked_terms_.pop_back())
            walked_at_[walked_terms_.back()->get_id()] = 0;
        throw;
    }
    propagate_leaf_eqs(start);
    for (const Term *n : collector_new_)
        for (int i = 0; i < NUM_SOLVERS; ++i)
            if (enabled_[size_t(i)]) tell_interface_term(n, i);
    if (has_candidates_) {
        // The list read at the walk's start stays valid when the walk only
        // added interface terms: each goes to its place and gets the number
        // a list made again would give it (in id order, after those listed).
        // Made again at every walk, the list cost a sort of all interface
        // terms per atom: quadratic over the thousands of lemma atoms of
        // read-over-write chains.
        if (!ordered_interface_terms_valid_ && !collector_new_.empty() &&
            interface_holds_.size() == ordered_interface_terms_.size() + collector_new_.size()) {
            std::vector<const Term *> fresh(collector_new_);
            std::sort(fresh.begin(), fresh.end(), by_id);
            list_interface_terms(fresh, false);
            ordered_interface_terms_valid_ = true;
        }
        add_candidate_batch(collector_new_, true, seen);
    }
}

void TheoryManager::forget_walks_above_trail()
{
    while (!walked_terms_.empty() && walked_at_[walked_terms_.back()->get_id()] > atom_trail_.size()) {
        walked_at_[walked_terms_.back()->get_id()] = 0;
        walked_terms_.pop_back();
    }
}

bool TheoryManager::candidate_kept(const Term *a, const Term *b)
{
    const Type *ta = a->get_type(), *tb = b->get_type();
    if (!tm_->is_subtype(ta, tb) && !tm_->is_subtype(tb, ta)) return false;
    return !(tm_->get_number(a->get_symbol(), nullptr) && tm_->get_number(b->get_symbol(), nullptr));
}

void TheoryManager::add_interface_eq_candidate(const Term *a, const Term *b)
{
    if (!candidate_kept(a, b)) return;
    if (Logger &l = log(3); l.is_visible())
        l << "creating interface equality: " << term_to_string(a) << " <-> " << term_to_string(b) << endl;
}

void TheoryManager::add_candidate_batch(const std::vector<const Term *> &fresh, bool with_listed, uint64_t seen)
{
    if (fresh.empty()) return;
    if (Logger &l = log(3); l.is_visible()) {
        // the pairs the batch stands for, as it will give them
        std::vector<const Term *> listed;
        for (const Term *t : ordered_interface_terms())
            if (with_listed && candidates_.stamp_of(t) <= seen) listed.push_back(t);
        for (size_t k = 0; k < fresh.size(); ++k) {
            for (size_t j = k + 1; j < fresh.size(); ++j) add_interface_eq_candidate(fresh[k], fresh[j]);
            for (const Term *o : listed) add_interface_eq_candidate(fresh[k], o);
        }
    }
    candidates_.add_batch(fresh, with_listed, seen);
}

bool TheoryManager::is_valued_outside_euf_group(const Term *t) const
{
    const TheorySolver *owner = model_computer_ ? model_computer_->owner_solver(t) : nullptr;
    return owner && !owner->is_euf_like();
}

void TheoryManager::collect_class_positions(ClassPositions &out) const
{
    out.clear();
    const euf::Solver *egraph = euf()->get_egraph();
    for (const auto &[t, positions] : arg_positions_) {
        const Term *r = egraph->find_representative(t);
        if (!r) continue;
        for (const auto &e : positions)
            if (e.second >= 0) out[r].insert(e);
    }
}

// Whether an equality between a and b can matter to congruence: some
// application has a's class at the position where another has b's class.
// The arguments themselves need not be interface terms: in f(h(u)) beside
// f(x), with h(u) merged in the e-graph with an interface term h(v) that
// arithmetic values as x, only the classes meet at f's argument; a pair
// filtered by the interface terms' own positions left the equality
// h(v) = x unmade, the model gave f two values at one argument ("Invalid
// model") and a distinct over those applications was answered sat.
int TheoryManager::argument_pair(const PairTerm &a, const PairTerm &b)
{
    if (!config_.pairwise_interface_eq) return 1;
    auto shared = [&](const ArgPositions *pa, const ArgPositions *pb) {
        if (!pa || !pb) return false;
        if (pb->size() < pa->size()) std::swap(pa, pb);
        for (const auto &e : *pa) {
            if (e.second >= 0 && pb->count(e)) {
                if (Logger &l = log(4); l.is_visible())
                    l << "terms " << term_to_string(a.term) << " and " << term_to_string(b.term) << " arguments of "
                      << static_cast<const Symbol *>(e.first)->name << " in position " << e.second << endl;
                return true;
            }
        }
        return false;
    };
    if (shared(a.own, b.own)) return 1;
    return shared(a.of_class, b.of_class) ? 2 : 0;
}

void TheoryManager::start_pair_round()
{
    pair_terms_.clear();
    pair_sorts_.clear();
    std::fill(std::begin(pair_sort_compat_), std::end(pair_sort_compat_), int8_t(-1));
}

// Neither the positions, the e-graph nor the solvers' values change while
// one round walks its candidates.
uint32_t TheoryManager::pair_term(const Term *t, const ClassPositions &by_class)
{
    const size_t id = size_t(t->get_id());
    if (id >= pair_slot_.size()) pair_slot_.resize(std::max(id + 1, pair_slot_.size() * 2), UINT32_MAX);
    uint32_t &slot = pair_slot_[id];
    if (slot < pair_terms_.size() && pair_terms_[slot].term == t) return slot;
    slot = uint32_t(pair_terms_.size());
    PairTerm &p = pair_terms_.emplace_back();
    p.term = t;
    auto it = arg_positions_.find(t);
    p.own = it == arg_positions_.end() ? nullptr : &it->second;
    p.rep = euf()->get_egraph()->find_representative(t);
    auto c = p.rep ? by_class.find(p.rep) : by_class.end();
    p.of_class = c == by_class.end() ? nullptr : &c->second;
    const Type *type = t->get_type();
    auto at = std::find(pair_sorts_.begin(), pair_sorts_.end(), type);
    p.sort = uint32_t(at - pair_sorts_.begin());
    if (at == pair_sorts_.end()) pair_sorts_.push_back(type);
    p.numeral = tm_->get_number(t->get_symbol(), nullptr);
    if (config_.interface_eq_policy == 1) {
        auto h = interface_holds_.find(t);
        p.from_lemma = h != interface_holds_.end() && h->second.from_lemma;
    }
    for (int i = LA; i < NUM_SOLVERS; ++i) {
        if (!enabled_[size_t(i)]) continue;
        const TheorySolver::ValueKey k = solvers_[size_t(i)]->model_value_key(t);
        if (k.kind == TheorySolver::ValueKey::ASK) p.ask |= 1u << i;
        if (k.kind != TheorySolver::ValueKey::KEY) continue;
        p.keyed |= 1u << i;
        p.keys[i] = k.key;
    }
    return slot;
}

bool TheoryManager::pair_kept(uint32_t a, uint32_t b)
{
    const PairTerm &pa = pair_terms_[a], &pb = pair_terms_[b];
    return pair_sorts_compatible(pa.sort, pb.sort) && !(pa.numeral && pb.numeral);
}

bool TheoryManager::pair_sorts_compatible(uint32_t x, uint32_t y)
{
    auto compatible = [&] {
        const Type *tx = pair_sorts_[x], *ty = pair_sorts_[y];
        return tm_->is_subtype(tx, ty) || tm_->is_subtype(ty, tx);
    };
    if (x >= MAX_PAIR_SORTS || y >= MAX_PAIR_SORTS) return compatible();
    int8_t &c = pair_sort_compat_[x * MAX_PAIR_SORTS + y];
    if (c < 0) c = compatible() ? 1 : 0;
    return c == 1;
}

// Two terms of one e-graph class need no equality, and two that a solver
// values apart by their keys need not be asked; a term the solver cannot key
// is asked about with every partner (the question may be all it needs:
// arithmetic keeps the sums it is asked about apart in the model it builds).
uint32_t TheoryManager::solvers_to_ask(const PairTerm &a, const PairTerm &b) const
{
    uint32_t mask = a.ask | b.ask;
    if (a.rep && a.rep == b.rep) return mask;
    for (uint32_t both = a.keyed & b.keyed & ~mask; both; both &= both - 1) {
        const int i = std::countr_zero(both);
        if (a.keys[i] == b.keys[i]) mask |= 1u << i;
    }
    return mask;
}

// A pair that some solver finds worth an atom of its own (a numeral beside
// an application, for arithmetic) gets one only while that solver values
// its terms alike and the e-graph holds them apart: with other values the
// equality is false in the model the solvers agree on and tells none of them
// anything, and within one e-graph class it is implied already. A later
// round whose values make the pair equal makes its equality then. Making
// every such pair at once gave one script 121 numerals times 45 unary
// applications, 5,440 atoms told to every solver, of which the search
// used none.
bool TheoryManager::wanted_extra_pair(const Term *a, const Term *b, uint32_t ia, uint32_t ib)
{
    const PairTerm &pa = pair_terms_[ia], &pb = pair_terms_[ib];
    if (pa.rep && pa.rep == pb.rep) return false;
    for (uint32_t ask = solvers_to_ask(pa, pb); ask; ask &= ask - 1) {
        TheorySolver &s = *solvers_[size_t(std::countr_zero(ask))];
        if (s.wants_interface_eq(a, b) && s.model_values_equal(a, b)) return true;
    }
    return false;
}

void TheoryManager::add_shared_term_bit(const Term *t, int position, std::vector<const Term *> &fresh)
{
    OwnerRecord &r = leaf_owners_[t];
    if (r.mask & (1u << position)) return;
    ++r.count;
    r.mask = uint16_t(r.mask | (1u << position));
    atom_trail_.push_back({OWNER_BIT, -1, t, nullptr, position});
    // its hold makes t an interface term: a new one pairs with the others
    if (!is_interface_term(t)) fresh.push_back(t);
    hold_interface_term(t, 1u << position);
}

const std::vector<const Term *> &TheoryManager::ordered_interface_terms()
{
    if (!ordered_interface_terms_valid_) {
        ordered_interface_terms_ = interface_terms();
        ordered_interface_terms_valid_ = true;
        for (const Term *t : ordered_interface_terms_) candidates_.stamp(t);
    }
    return ordered_interface_terms_;
}

// The fresh terms are interface terms already (their holds made them so);
// each is paired with the others and then goes to its place in the ordered
// list, which stays valid.
void TheoryManager::add_interface_candidates(const std::vector<const Term *> &fresh)
{
    const bool listed = ordered_interface_terms_valid_;
    if (has_candidates_) {
        // a list made again now holds the fresh terms as well: they come
        // after everything the batch sees
        ordered_interface_terms();
        const uint64_t seen = candidates_.now();
        if (!listed)
            for (const Term *t : fresh) candidates_.stamp_again(t);
        add_candidate_batch(fresh, true, seen);
    }
    if (listed) list_interface_terms(fresh, true);
}

void TheoryManager::list_interface_terms(const std::vector<const Term *> &fresh, bool renumber)
{
    for (const Term *t : fresh) {
        auto at = std::lower_bound(ordered_interface_terms_.begin(), ordered_interface_terms_.end(), t, by_id);
        ordered_interface_terms_.insert(at, t);
        if (renumber)
            candidates_.stamp_again(t);
        else
            candidates_.stamp(t);
    }
}

// The pairs of interface terms whose values the combination asks the
// solvers of the second group about: kept candidates that can matter to
// congruence (argument_pair, with its answer; every kept candidate, as 1,
// without equality propagation), each with the solvers to ask about it.
// With equality propagation only the pairs on which some solver's values may
// agree where the e-graph's do not are given; without it every enabled
// solver is asked about every kept pair (a pair the e-graph holds equal is
// then asked whether the values differ).
void TheoryManager::for_each_asked_pair(const std::function<void(const Term *, const Term *, int, uint32_t)> &f,
                                       const std::function<bool(const Term *, const Term *)> &settled)
{
    ClassPositions class_positions;
    if (config_.eq_propagation && config_.pairwise_interface_eq) collect_class_positions(class_positions);
    start_pair_round();
    const std::vector<const Term *> &ordered = ordered_interface_terms();
    uint32_t all = 0;
    for (int i = LA; i < NUM_SOLVERS; ++i)
        if (enabled_[size_t(i)]) all |= 1u << i;
    auto entry = [&](const Term *t) { return pair_term(t, class_positions); };
    auto visit = [&](const Term *a, const Term *b, uint32_t ia, uint32_t ib) {
        const PairTerm &pa = pair_terms_[ia], &pb = pair_terms_[ib];
        // Two terms of one e-graph class that no solver must be asked about
        // are no question (solvers_to_ask below answers none for them): the
        // terms of a class share their keys, so most pairs that the tags
        // bring are of this kind (2.6 million of 3 million over the complete
        // checks of a BMC unrolling of arrays), and the tests before took
        // a tenth of the run. The tagged walk below no longer brings them
        // (its groups are the classes); the test stays for any other walk.
        if (config_.eq_propagation && pa.rep && pa.rep == pb.rep && !(pa.ask | pb.ask)) return;
        if (!pair_kept(ia, ib)) return;
        if (settled && settled(pa.rep ? pa.rep : a, pb.rep ? pb.rep : b)) return;
        const uint32_t ask = config_.eq_propagation ? solvers_to_ask(pa, pb) : all;
        if (!ask) return;
        const int pair = config_.eq_propagation ? argument_pair(pa, pb) : 1;
        if (pair) f(a, b, pair, ask);
    };
    if (!config_.eq_propagation) {
        candidates_.for_each_keyed(0, candidates_.num_batches(), ordered, entry, visit);
        return;
    }
    // With equality propagation a pair is asked about only when one of its
    // terms must be asked about with every partner or a solver keys both
    // alike (solvers_to_ask): the terms are tagged by their keys, and only
    // the pairs that share a tag are walked. When only pairs whose classes
    // meet at an argument are given (argument_pair), a key is tagged once
    // per argument position of the term's class (its own positions are
    // among them; a term outside the e-graph has its own only), so that the
    // terms of one value that meet at no argument are not walked: most
    // terms valued alike were in different places (over the final checks of
    // a script of arrays, 156,000 pairs of one value shared no position and
    // 5 did).
    const bool by_position = config_.pairwise_interface_eq;
    auto tags = [&](uint32_t slot, std::vector<uint64_t> &out) {
        const PairTerm &p = pair_terms_[slot];
        if (p.ask) return true;
        const ArgPositions *positions = p.of_class ? p.of_class : p.own;
        for (uint32_t bits = p.keyed; bits; bits &= bits - 1) {
            const int i = std::countr_zero(bits);
            const uint64_t tag = p.keys[i] * 0x9E3779B97F4A7C15ull + uint64_t(i);
            if (!by_position) {
                out.push_back(tag);
                continue;
            }
            if (!positions) continue;
            for (const auto &e : *positions)
                if (e.second >= 0)
                    out.push_back((tag ^ (uint64_t(reinterpret_cast<uintptr_t>(e.first)) * 0xC2B2AE3D27D4EB4Full +
                                          uint64_t(e.second))) *
                                  0x9E3779B97F4A7C15ull);
        }
        return false;
    };
    // the walk steps over the pairs within a class that visit drops first,
    // and over those between classes the caller has settled (visit asks
    // again: f may settle a pair the walk has given already)
    auto group = [&](uint32_t slot) -> const void * { return pair_terms_[slot].rep; };
    auto settled_classes = [&](const void *x, const void *y) {
        return settled && settled(static_cast<const Term *>(x), static_cast<const Term *>(y));
    };
    candidates_.for_each_tagged(0, candidates_.num_batches(), ordered, entry, tags, group, settled_classes, visit);
}

// A solver that values two terms of a pair apart by an infinitesimal only
// (arithmetic) promises, when asked, to keep them apart in the model it
// builds; it drops its promises at its next check, as constraints asserted
// since may force a pair together. The engine checks once more after the
// last round of questions and then builds the model: built without the
// promises, arithmetic chose the infinitesimal so that two terms it held
// apart, x0 and f(x0) - 1 (both arguments of f, whose values the e-graph
// kept apart), took one value, and the model gave f two values at one
// argument ("Invalid model"). The questions are asked again on the
// assignment the model is built from; what they find equal that the e-graph
// holds apart the model cannot keep, and the log says so.
void TheoryManager::ask_interface_pairs_again()
{
    if (!enabled_[EUF] || !has_candidates_ || config_.interface_eq_policy == 3) return;
    for_each_asked_pair([&](const Term *a, const Term *b, int, uint32_t ask) {
        for (int i = LA; i < NUM_SOLVERS; ++i) {
            if (!(ask & (1u << i)) || !solvers_[size_t(i)]->model_values_equal(a, b)) continue;
            if (!solvers_[EUF]->model_values_equal(a, b))
                if (Logger &l = log(2); l.is_visible())
                    l << "model: " << term_to_string(a) << " and " << term_to_string(b)
                      << " equal outside the e-graph only" << endl;
        }
    });
}

int TheoryManager::generate_interface_equalities(bool &new_eqs)
{
    new_eqs = false;
    if (!enabled_[EUF]) {
        log(2) << "not generating interface equalities because the EUF solver is not enabled" << endl;
        return -1;
    }
    if (config_.interface_eq_policy == 3) {
        log(2) << "not generating interface equalities because policy is OFF in the configuration" << endl;
        return -1;
    }
    if (interface_holds_.empty() && !has_candidates_) return -1;
    for (int i = 0; i < NUM_SOLVERS; ++i)
        if (enabled_[size_t(i)]) solvers_[size_t(i)]->build_abstract_model();
    bool first = false;
    if (!has_candidates_) {
        has_candidates_ = true;
        candidates_.clear();
        extra_walked_batches_ = 0;
        // a copy: the list grows while the batch stands
        const std::vector<const Term *> terms = ordered_interface_terms();
        for (const Term *t : terms) candidates_.stamp(t);
        add_candidate_batch(terms, false, 0);
        first = true;
    }
    std::vector<const Term *> needed;
    // Without equality propagation every pair of interface terms is a
    // candidate, and every pair that one solver holds equal and another
    // apart would get its equality: n terms of one value make n^2/2 of them
    // (tens of thousands of atoms over a few hundred reads of 4-bit
    // elements, each watched by the e-graph). The equalities of this round
    // are enough once they join the pair: EUF classes joined by equalities
    // already made (their truth merges the classes), terms joined by them
    // (their truth gives the other solver the equality). When the engine
    // makes one false instead, the next final check looks at the pairs
    // again, so no disagreement is left unasked.
    TermUnionFind euf_joined, terms_joined;
    const euf::Solver *egraph = euf()->get_egraph();
    auto rep = [egraph](const Term *t) {
        const Term *r = egraph->find_representative(t);
        return r ? r : t;
    };
    // Every pair takes the join test, the pairs whose classes meet at an
    // argument as well as those whose terms do: n arguments of one function
    // that arithmetic values alike are n - 1 equalities, not n^2/2 (the
    // hundred addresses of a BMC unrolling, each the argument of one base
    // function and all of value 0, made 4,371 atoms in one round).
    // With equality propagation a pair is looked at only for an equality
    // between e-graph classes, and two classes the round's equalities join
    // already need none of their own: when those equalities hold, the
    // classes merge (and a false equality of the pair conflicts there); when
    // the engine makes one false, the next round looks at the pair again. A
    // few thousand terms of one value in a few hundred classes (the reads of
    // byte arrays where every bit is still at its first phase) made millions
    // of such pairs, each compared bit by bit and looked up in the term
    // table: 40% of a run that needed 140 equalities.
    std::function<bool(const Term *, const Term *)> settled;
    if (config_.eq_propagation)
        settled = [&](const Term *ra, const Term *rb) { return ra != rb && euf_joined.joined(ra, rb); };
    for_each_asked_pair([&](const Term *a, const Term *b, int, uint32_t ask) {
        for (int i = LA; i < NUM_SOLVERS; ++i) {
            if (!(ask & (1u << i))) continue;
            TheorySolver &other = *solvers_[size_t(i)];
            const bool other_equal = other.model_values_equal(a, b);
            // Without equality propagation nothing tells the other solvers
            // what the e-graph made equal (f(a) = f(b) from a = b): a pair
            // EUF holds equal while another solver's values differ needs its
            // equality too, or both models are taken as one.
            if (other_equal ? !solvers_[EUF]->model_values_equal(a, b)
                            : !config_.eq_propagation && solvers_[EUF]->model_values_equal(a, b) &&
                                  other.model_values_differ(a, b)) {
                // An equality the engine has made false joins nothing: the
                // solvers keep its terms apart, and the pairs it would have
                // joined need equalities of their own. Most pairs are joined
                // already: the equality is looked up, and built only when it
                // is needed (the rounds of one run over a BMC unrolling of
                // arrays built 16,000 equalities for 6 atoms).
                const Term *e = find_interface_equality(tm_, a, b);
                const int v = e ? dpll_->var_of_term(e) : -1;
                const bool refuted = v >= 0 && dpll_->value_var(v) == dpll::l_False;
                if (!refuted && !(other_equal ? euf_joined.join(rep(a), rep(b)) : terms_joined.join(a, b))) break;
                needed.push_back(e ? e : make_interface_equality(tm_, a, b));
                break;
            }
        }
    }, settled);
    struct GeneratingGuard {
        bool &flag, saved;
        explicit GeneratingGuard(bool &f) : flag(f), saved(f) { flag = true; }
        ~GeneratingGuard() { flag = saved; }
    } guard(generating_);
    auto is_const = [this](const Term *e) { return e == tm_->get_true_term() || e == tm_->get_false_term(); };
    GhostFilter *ghost = config_.owner->dpll.ghost_filtering ? dpll_->ghost_filter() : nullptr;
    uint64_t extra = 0, necessary = 0;
    int policy = config_.interface_eq_policy;
    if (policy == 1 || (policy == 2 && !first)) {
        // registering an equality tells its atom to the solvers, and the
        // array solver may share new terms then, which adds candidates: walk
        // by index over the pairs there were (the rest wait for the next call)
        // a copy of the list for the same reason.
        const std::vector<const Term *> ordered = ordered_interface_terms();
        // the terms as this round's questions found them (a term shared
        // meanwhile gets its entry when it first comes)
        const ClassPositions no_positions;
        auto entry = [&](const Term *t) { return pair_term(t, no_positions); };
        auto extra_pair = [&](const Term *a, const Term *b, uint32_t ia, uint32_t ib) {
            if (!pair_kept(ia, ib)) return;
            // Only a solver of the second group can hold two terms equal
            // that the e-graph keeps apart, so a pair of a sort none of them
            // values (arrays, uninterpreted sorts) is never a needed
            // equality: the first group decides it alone, and making it at
            // once adds nothing to the combination. An equality between
            // arrays costs much besides: lemmas on demand give it a fresh
            // witness index whose reads are shared terms again, each paired
            // with every other shared term, so that every round made the
            // next one larger (four arrays of arrays gave 54,000 equalities,
            // a campaign script 190,000 pairs and no end).
            if (policy == 1 && !is_valued_outside_euf_group(a)) return;
            // Nor do the terms that lemmas bring in pair eagerly: the array
            // solver's lemmas add reads at every round (at the witness index
            // of each extensionality lemma, down every write chain a read
            // over write lemma walks), each new one paired with every term
            // of its sort, so that each round's equalities outnumbered the
            // last (a script of 3-bit elements made 277,000 in one round,
            // 96% over witness reads; an integer one 250,000). Their pairs
            // get an equality when the solvers' models disagree on them, as
            // under the other policies.
            if (policy == 1 && (pair_terms_[ia].from_lemma || pair_terms_[ib].from_lemma)) return;
            if (policy == 2 && !wanted_extra_pair(a, b, ia, ib)) return;
            const Term *e = make_interface_equality(tm_, a, b);
            if (is_const(e) || dpll_->var_of_term(e) >= 0) return;
            int v;
            if (!dpll_->var_for_term(e, v)) return;
            ++extra;
            if (Logger &l = log(2); l.is_visible())
                l << "added interface equality: " << term_to_string(e) << " - " << v << endl;
            dpll_->set_phase(v, dpll::l_True);
            interface_eq_vars_.insert(v);
            classify_interface_equality(v, e);
            dpll_->set_decision_var(v, false);
            record_both_signs(e);
        };
        if (policy == 1) {
            // Whether a pair is wanted depends on its terms alone, and a
            // wanted one keeps its variable until a removal discards the
            // candidates: the pairs walked by an earlier round give nothing
            // new, so only the batches made since are walked (every round
            // walked every pair, a third of the run with four thousand
            // interface terms).
            const size_t from = extra_walked_batches_;
            extra_walked_batches_ = candidates_.num_batches();
            candidates_.for_each_keyed(from, extra_walked_batches_, ordered, entry, extra_pair);
        } else {
            // A wanted pair is one that a solver values alike: its terms
            // share that solver's key, and only the pairs of one key are
            // walked (a term the solver cannot key pairs with every term).
            // The wanted pairs change with the values, so every round walks
            // all batches.
            auto tags = [&](uint32_t slot, std::vector<uint64_t> &out) {
                const PairTerm &p = pair_terms_[slot];
                for (int i = LA; i < NUM_SOLVERS; ++i) {
                    if (!enabled_[size_t(i)] || !solvers_[size_t(i)]->may_want_interface_eq(p.term)) continue;
                    if (p.ask & (1u << i)) return true;
                    if (p.keyed & (1u << i)) out.push_back(p.keys[i] * 0x9E3779B97F4A7C15ull + uint64_t(i));
                }
                return false;
            };
            // two terms of one class are no wanted pair (wanted_extra_pair)
            auto group = [&](uint32_t slot) -> const void * { return pair_terms_[slot].rep; };
            candidates_.for_each_tagged(0, candidates_.num_batches(), ordered, entry, tags, group, extra_pair);
        }
    }
    int level = -1;
    for (const Term *e : needed) {
        if (is_const(e)) continue;
        int v;
        if (dpll_->var_for_term(e, v)) {
            ++necessary;
            if (Logger &l = log(4); l.is_visible()) l << "added interface equality: " << term_to_string(e) << endl;
            dpll_->set_phase(v, dpll::l_True);
            interface_eq_vars_.insert(v);
            classify_interface_equality(v, e);
        } else {
            dpll_->set_decision_var(v, true);
            dpll::Lit p = dpll::mk_lit(v, dpll_->value_var(v) == dpll::l_False);
            if (!dpll::is_undef(dpll_->value_var(v)) && dpll_->level_of(v) > 0 && assignment_withheld(e, p)) {
                int l = dpll_->level_of(v) - 1;
                if (level < 0 || l < level) level = l;
            }
        }
        // the equality is now the combination's: both of its values must
        // reach the solvers from here on
        record_both_signs(e);
        if (ghost) {
            ghost->add_unfilterable_var(v);
            if (dpll_->is_decision_var(v) && !dpll_->in_order_heap(v) && dpll::is_undef(dpll_->value_var(v)))
                dpll_->heap_insert(v);
        }
    }
    necessary_eqs_ += necessary;
    extra_eqs_ += extra;
    log(2) << "generated " << necessary << " interface equalities" << endl;
    new_eqs = new_eqs || necessary > 0;
    return level;
}

void TheoryManager::record_both_signs(const Term *e)
{
    if (!polarity_ || !records_signs(config_, *polarity_, e)) return;
    polarity_->add_literal(e, false);
    polarity_->add_literal(e, true);
}

// Whether the solvers were kept from the assignment p of the existing
// equality e: by the polarity filter of the manager, by the arithmetic
// solver's filter of negated equalities over numbers (it leaves the
// disequality of an equality the formulas hold only positively aside), or
// as a ghost.
bool TheoryManager::assignment_withheld(const Term *e, dpll::Lit p) const
{
    if (polarity_withholds(e, dpll::sign(p))) return true;
    if (polarity_ && config_.la.pure_equality_filtering &&
        tm_->is_subtype(e->get_arg(0)->get_type(), tm_->get_real_type()) && polarity_excludes(e, dpll::sign(p)))
        return true;
    return ghost_filtered(p);
}

// A new interface equality joins every interpolation group whose symbols
// cover both its sides: only one that no group covers is AB-mixed under
// some partition, and only such atoms need the interpolator's splitting.
void TheoryManager::classify_interface_equality(int var, const Term *e)
{
    if (!atom_classifier_) return;
    for (int g : atom_classifier_->groups_covering(e)) atom_classifier_->add_atom(var, g);
}

} // namespace drev
