/*
 * Files clauses and DPLL variables into numbered groups and counts the symbols under each group's
 * atoms, then answers which side of an A/B split a clause, atom or term falls on. Additions made
 * while a level is open also go to an undo log, which pop_level replays backwards. Naming the A
 * groups builds a snapshot: two symbol sets, a byte of side bits per variable and a cache of
 * covered terms. Later additions mark that snapshot stale; atom queries then scan the groups,
 * while term queries keep using the symbol sets until the next split. The engine must be set
 * before terms are classified.
 */
#include "smt/itp/atom_classifier.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "smt/dpll/dpll_solver.h"
#include "smt/terms/term_manager.h"

namespace drev {
namespace itp {

// Gives back the reference add_clause took for each membership, so a clause held by two groups is
// released twice.
AtomClassifier::~AtomClassifier()
{
    for (Group &g : groups_)
        for (const Clause *c : g.clauses) Clause::release(const_cast<Clause *>(c));
}

// Null until an engine is set; the symbol tests below dereference the result unchecked, so they
// need the engine first.
const TermManager *AtomClassifier::tm() const
{
    return dpll_ ? dpll_->term_manager() : nullptr;
}

// Returns the new group's index. Growing the vector may move the groups, so no reference to a
// Group may be held across this call.
int AtomClassifier::create_group()
{
    groups_.emplace_back();
    return int(groups_.size()) - 1;
}

void AtomClassifier::grow(int group)
{
    // Only ever enlarges: with 2 groups, asking for group 4 makes 5, the ones in between empty.
    if (group >= int(groups_.size())) groups_.resize(size_t(group) + 1);
}

// A negative group stands for the current one; with none current the
// request fails before anything changes.
int AtomClassifier::resolve_group(int group, const char *what, const Clause *c, int var)
{
    if (group < 0) group = current_group_;
    if (group < 0) {
        std::ostringstream text;
        text << "No interpolation group for " << what << ": ";
        if (c)
            text << *c;
        else
            text << var;
        // This is the base Exception, not the nested error type, so a handler for the latter does
        // not catch it.
        throw Exception(text.str());
    }
    // An explicit number past the end is not an error; the missing groups are created.
    grow(group);
    return group;
}

void AtomClassifier::add_clause(Clause *c, int group)
{
    group = resolve_group(group, "clause", c, 0);
    // one reference per membership: a clause given twice is held once
    if (groups_[size_t(group)].clauses.insert(c).second) {
        c->retain();
        // Only a new membership made at an open level is logged; what is added with no level open
        // has no record and outlives every pop.
        if (!level_marks_.empty()) level_records_.push_back({group, -1, c, true, false});
    }
    partition_valid_ = false;
}

void AtomClassifier::add_atom(int var, int group)
{
    group = resolve_group(group, "atom", nullptr, var);
    const bool inserted = groups_[size_t(group)].atoms.insert(var).second;
    const bool counted = update_group_symbols(group, var, true);
    // The two flags are independent: an atom already in the group can still have had its symbols
    // counted again, and the pop must take back exactly that part.
    if (!level_marks_.empty() && (inserted || counted)) level_records_.push_back({group, var, nullptr, inserted, counted});
    partition_valid_ = false;
}

void AtomClassifier::copy_atom_groups(int new_var, int old_var)
{
    // Going through add_atom gives the new variable its own symbol counts and undo records in each
    // group that holds the old one.
    for (int g = 0; g < int(groups_.size()); ++g)
        if (groups_[size_t(g)].atoms.contains(old_var)) add_atom(new_var, g);
    partition_valid_ = false;
}

bool AtomClassifier::group_has_atom(int var, int group) const
{
    if (var == -1 || group < 0 || group >= int(groups_.size())) return false;
    return groups_[size_t(group)].atoms.contains(var);
}

// Looks at each group's own counts, independent of the A/B split. A term built only from
// interpreted symbols is covered by every group, even an empty one.
std::vector<int> AtomClassifier::groups_covering(const Term *t)
{
    std::vector<int> out;
    for (int g = 0; g < int(groups_.size()); ++g)
        if (covers_counts(t, groups_[size_t(g)].symbol_counts)) out.push_back(g);
    return out;
}

bool AtomClassifier::is_boolean_connective(const Symbol *s) const
{
    const TermManager *m = tm();
    return s == m->get_true_symbol() || s == m->get_false_symbol() || s == m->get_and_symbol() ||
           s == m->get_or_symbol() || s == m->get_not_symbol() || s == m->get_iff_symbol();
}

// The symbols of an atom are counted once per atom of the group, so that
// the group's symbol set stays exact while atoms come and go on pop.
// Whether the atom had symbols to count.
bool AtomClassifier::update_group_symbols(int group, int var, bool add)
{
    if (!dpll_) return false;
    const Term *atom = dpll_->term_of_var(var);
    if (!atom) return false;
    const TermManager *m = tm();
    // Atoms headed by a Boolean connective add no symbols of their own.
    if (atom->get_type() != m->get_bool_type() || is_boolean_connective(atom->get_symbol())) return false;
    HashSet<const Symbol *> symbols;
    // Terms share subterms, so visited ids keep the walk linear in the number of distinct terms.
    HashSet<uint64_t> seen;
    std::vector<const Term *> stack{atom};
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t->get_id()).second) continue;
        symbols.insert(t->get_symbol());
        for (uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_arg(i));
    }
    auto &counts = groups_[size_t(group)].symbol_counts;
    for (const Symbol *s : symbols) {
        if (add) {
            ++counts[s];
        } else {
            auto it = counts.find(s);
            // Erasing at zero matters because coverage tests only whether the key is present. If
            // two atoms use f, its count goes 2, 1, then the entry disappears.
            if (it != counts.end() && --it->second <= 0) counts.erase(it);
        }
    }
    return true;
}

// A label is simply dropped from the label set. Any other variable leaves all its groups, and must
// still have its term then, or its symbols stay counted.
void AtomClassifier::forget_atom(int var)
{
    if (labels_.contains(var)) {
        labels_.erase(labels_.find(var));
        return;
    }
    for (int g = 0; g < int(groups_.size()); ++g) {
        auto &atoms = groups_[size_t(g)].atoms;
        auto it = atoms.find(var);
        if (it == atoms.end()) continue;
        atoms.erase(it);
        update_group_symbols(g, var, false);
    }
}

void AtomClassifier::pop_level(int guard)
{
    // A pop without a matching push_level does nothing.
    if (level_marks_.empty()) return;
    const size_t mark = level_marks_.back();
    level_marks_.pop_back();
    // True when the clause mentions the guard variable in either polarity, which ties the clause
    // to the level being closed.
    auto guarded = [guard](const Clause *c) {
        for (uint32_t i = 0; i < c->size(); ++i)
            if (dpll::var((*c)[i]) == guard) return true;
        return false;
    };
    std::vector<std::pair<int, Clause *>> kept;
    while (level_records_.size() > mark) {
        const LevelRecord r = level_records_.back();
        level_records_.pop_back();
        if (r.group < 0 || r.group >= int(groups_.size())) continue;
        Group &g = groups_[size_t(r.group)];
        if (r.clause) {
            // a group reset since holds the clause no longer
            auto it = g.clauses.find(r.clause);
            if (it == g.clauses.end()) continue;
            auto *c = const_cast<Clause *>(r.clause);
            if (guard >= 0 && !guarded(c)) {
                // This temporary reference keeps the clause alive, since the release below may
                // give up the last one.
                c->retain();
                kept.emplace_back(r.group, c);
            }
            g.clauses.erase(it);
            Clause::release(c);
            continue;
        }
        // The atom may have gone since, through forget_atom or a group reset, and its symbols with
        // it.
        if (!g.atoms.contains(r.var)) continue;
        // If the group already held the atom, only this level's extra count goes: 1 before, 2
        // after the second add, 1 again here, with membership untouched.
        if (r.counted) update_group_symbols(r.group, r.var, false);
        if (r.inserted) g.atoms.erase(r.var);
    }
    // the kept clauses join the enclosing level, in their first order
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        const auto [group, c] = *it;
        // The closed level's mark is already off the stack, so this addition is logged for the
        // enclosing level, or not at all at the base.
        add_clause(c, group);
        for (uint32_t i = 0; i < c->size(); ++i) {
            const int v = dpll::var((*c)[i]);
            // The loop above may have removed atoms that a kept clause still uses; they are put
            // back with their symbols, except labels, which belong to no group.
            if (!is_label(v) && !group_has_atom(v, group)) add_atom(v, group);
        }
        // Ends the temporary reference; add_clause has taken its own by now.
        Clause::release(c);
    }
    partition_valid_ = false;
}

void AtomClassifier::reset_group(int group)
{
    // The number stays in use so the other groups keep theirs, but from now on the group counts as
    // neither A nor B, whatever is added to it later.
    dropped_groups_.insert(group);
    if (group < 0 || group >= int(groups_.size())) return;
    for (const Clause *c : groups_[size_t(group)].clauses)
        if (c) Clause::release(const_cast<Clause *>(c));
    // Undo records naming this group stay in the log; pop_level skips those whose clause or atom
    // it no longer finds.
    groups_[size_t(group)] = Group();
    partition_valid_ = false;
}

// Replaces the previous split and rebuilds the snapshot, which also empties the extra A and B
// atoms, so add_a_atom and add_b_atom must come after this call.
void AtomClassifier::set_a_groups(const std::vector<int> &groups)
{
    a_groups_.clear();
    for (int g : groups) a_groups_.insert(g);
    if (!groups.empty()) {
        int m = *std::max_element(groups.begin(), groups.end());
        grow(m);
    }
    update_partition();
}

// Makes groups 0 to n the A side, the usual prefix cut; a negative n leaves A empty.
void AtomClassifier::set_a_groups_upto(int n)
{
    a_groups_.clear();
    for (int g = 0; g <= n; ++g) a_groups_.insert(g);
    if (n >= 0) grow(n);
    update_partition();
}

bool AtomClassifier::is_a_group(int g) const
{
    return g >= 0 && g < int(groups_.size()) && a_groups_.contains(g) && !dropped_groups_.contains(g);
}

bool AtomClassifier::is_b_group(int g) const
{
    // B is whatever is left: with four groups, A = {0, 1} and group 3 dropped, B is {2}.
    return g >= 0 && g < int(groups_.size()) && !a_groups_.contains(g) && !dropped_groups_.contains(g);
}

void AtomClassifier::update_partition()
{
    a_symbols_.clear();
    b_symbols_.clear();
    covered_.clear();
    // Sized by the engine's variables at this moment; a variable created later lies past the end
    // and is found only through the extra sets.
    atom_sides_.assign(dpll_ ? size_t(dpll_->num_vars()) : 0, 0);
    for (int g = 0; g < int(groups_.size()); ++g) {
        const bool a = is_a_group(g), b = is_b_group(g);
        if (!a && !b) continue;
        SymbolSet &into = a ? a_symbols_ : b_symbols_;
        for (const auto &kv : groups_[size_t(g)].symbol_counts) into.insert(kv.first);
        // Bit 1 means A and bit 2 means B, so an atom in groups of both sides ends with 3 and
        // answers yes to both queries.
        for (int v : groups_[size_t(g)].atoms)
            if (v >= 0 && size_t(v) < atom_sides_.size()) atom_sides_[size_t(v)] |= a ? 1 : 2;
    }
    extra_a_atoms_.clear();
    extra_b_atoms_.clear();
    partition_valid_ = true;
}

// Compares clause pointers, not literals. A clause recorded in groups of both sides is in A and in
// B.
bool AtomClassifier::clause_in_a(const Clause *c) const
{
    for (int g = 0; g < int(groups_.size()); ++g)
        if (is_a_group(g) && groups_[size_t(g)].clauses.count(c)) return true;
    return false;
}

bool AtomClassifier::clause_in_b(const Clause *c) const
{
    for (int g = 0; g < int(groups_.size()); ++g)
        if (is_b_group(g) && groups_[size_t(g)].clauses.count(c)) return true;
    return false;
}

// After update_partition one byte per variable answers; before it (or
// after a change) the groups are scanned.
bool AtomClassifier::on_side(int var, int bit, const HashSet<int32_t> &extra, bool (AtomClassifier::*in_side)(int) const) const
{
    if (partition_valid_) {
        if (var >= 0 && size_t(var) < atom_sides_.size() && (atom_sides_[size_t(var)] & bit)) return true;
        return !extra.empty() && extra.contains(var);
    }
    if (extra.contains(var)) return true;
    for (int g = 0; g < int(groups_.size()); ++g)
        if ((this->*in_side)(g) && groups_[size_t(g)].atoms.contains(var)) return true;
    return false;
}

bool AtomClassifier::is_a_atom(int var) const
{
    return on_side(var, 1, extra_a_atoms_, &AtomClassifier::is_a_group);
}

bool AtomClassifier::is_b_atom(int var) const
{
    return on_side(var, 2, extra_b_atoms_, &AtomClassifier::is_b_group);
}

bool AtomClassifier::has_group(int var) const
{
    if (var == -1) return false;
    for (const Group &g : groups_)
        if (g.atoms.contains(var)) return true;
    return false;
}

// A tree walk without marks: the stack is kept between calls, so that a
// walk allocates nothing once it has grown; it stops at the first
// uninterpreted symbol outside the set.
template <class Set>
bool AtomClassifier::covers_symbols(const Term *t, const Set &symbols)
{
    scratch_stack_.clear();
    scratch_stack_.push_back(t);
    const TermManager *m = tm();
    while (!scratch_stack_.empty()) {
        const Term *u = scratch_stack_.back();
        scratch_stack_.pop_back();
        const Symbol *s = u->get_symbol();
        // Interpreted symbols never block coverage. Against an empty set the first uninterpreted
        // symbol fails.
        if (!m->is_interpreted(s) && (symbols.size() == 0 || !symbols.contains(s))) {
            scratch_stack_.clear();
            return false;
        }
        // Without marks a shared subterm is walked once per path to it, which is why the answers
        // for the A and B sets are cached in covers.
        for (uint64_t i = 0; i < u->get_arity(); ++i) scratch_stack_.push_back(u->get_arg(i));
    }
    return true;
}

bool AtomClassifier::covers(const Term *t, const SymbolSet &symbols)
{
    // The cache has room for just the two partition sets, recognised by address; any other set is
    // walked afresh.
    if (&symbols != &a_symbols_ && &symbols != &b_symbols_) return covers_symbols(t, symbols);
    // Both answers of a term share one table: id 5 uses key 10 for A and key 11 for B. The table
    // must be cleared whenever either set changes.
    const uint64_t key = t->get_id() * 2 + (&symbols == &b_symbols_ ? 1 : 0);
    uint8_t known;
    if (covered_.find(key, known)) return known != 0;
    const bool c = covers_symbols(t, symbols);
    covered_.set(key, c);
    return c;
}

bool AtomClassifier::covers_counts(const Term *t, const HashMap<const Symbol *, int32_t> &counts)
{
    return covers_symbols(t, counts);
}

int AtomClassifier::term_side(const Term *t)
{
    // Testing B first sends terms over common symbols to B; 0 therefore means covered by A alone.
    if (in_b_symbols(t)) return 1;
    if (in_a_symbols(t)) return 0;
    return 2;
}

bool AtomClassifier::is_mixed_atom(const Term *atom)
{
    int v = dpll_ ? dpll_->var_of_term(atom) : -1;
    // An atom recorded in some group was asserted there, so it is not mixed whatever its symbols.
    if (v != -1 && has_group(v)) return false;
    int uncovering = 0;
    // With two groups, x from one and y from the other, x = y is covered by neither and is mixed;
    // an atom over x alone misses only one group and is not.
    for (const Group &g : groups_)
        if (!covers_counts(atom, g.symbol_counts) && ++uncovering >= 2) return true;
    return false;
}

bool AtomClassifier::term_has_group(const Term *t) const
{
    return has_group(dpll_ ? dpll_->var_of_term(t) : -1);
}

bool AtomClassifier::is_common_symbol(const Symbol *s, bool flag) const
{
    // With the flag set, an interpreted symbol gets no shortcut and must occur on both sides like
    // any other.
    if (!flag && tm()->is_interpreted(s)) return true;
    return a_symbols_.contains(s) && b_symbols_.contains(s);
}

// Drops the snapshot but keeps the chosen A groups and the extra atoms, so atom queries still work
// by scanning, while the symbol sets stay empty until the next split.
void AtomClassifier::reset_partition(bool purge)
{
    partition_valid_ = false;
    a_symbols_.clear();
    b_symbols_.clear();
    covered_.clear();
    atom_sides_.clear();
    if (!purge) return;
    for (Group &g : groups_) {
        for (auto it = g.clauses.begin(); it != g.clauses.end();) {
            // A count of 1 means this group is the last holder. A clause in two groups has at
            // least 2 and stays in both.
            if ((*it)->refcount() == 1) {
                Clause::release(const_cast<Clause *>(*it));
                it = g.clauses.erase(it);
            } else {
                ++it;
            }
        }
    }
}

std::vector<int> AtomClassifier::atoms_of_group(int group) const
{
    std::vector<int> out;
    if (group < 0 || group >= int(groups_.size())) return out;
    for (int v : groups_[size_t(group)].atoms) out.push_back(v);
    // Hash order is arbitrary; sorting makes the result and the dump repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int> AtomClassifier::groups_of_var(int var) const
{
    std::vector<int> out;
    for (int g = 0; g < int(groups_.size()); ++g)
        if (groups_[size_t(g)].atoms.contains(var)) out.push_back(g);
    return out;
}

size_t AtomClassifier::clause_count(int group) const
{
    return group >= 0 && group < int(groups_.size()) ? groups_[size_t(group)].clauses.size() : 0;
}

bool AtomClassifier::group_has_clause(int group, const Clause *c) const
{
    return group >= 0 && group < int(groups_.size()) && groups_[size_t(group)].clauses.count(c);
}

void AtomClassifier::dump(std::ostream &os) const
{
    os << "BEGIN CLASSIFIER DUMP\n"
       << "A INDICES: ";
    for (int g : a_groups_) os << g << " ";
    os << "\nGROUPS:\n";
    for (int g = 0; g < int(groups_.size()); ++g) {
        os << "#" << g << ": ";
        for (int v : atoms_of_group(g)) os << v << " ";
        os << "\n";
    }
    os << "END CLASSIFIER DUMP" << std::endl;
}

void AtomClassifier::dump() const
{
    dump(std::cout);
}

} // namespace itp
} // namespace drev
