// Between terms and the arithmetic engine: every arithmetic term that is not a
// sum, a product with a numeral or a numeral gets a variable; atoms become
// constraints (combination, relation, bound); every literal and theory
// equality gets a constraint id. Ids are handed out and given back as stacks.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "smt/dpll/theory_solver.h"
#include "smt/la/linear_combination.h"
#include "smt/utils/exception.h"
#include "smt/utils/number.h"

namespace drev {
class Logger;
class TermManager;
class Term;
} // namespace drev

namespace drev::la {

// Relation codes: 0 "<", 1 "<=", 2 "=", 3 not equal, 4 ">=", 5 ">".
struct Constraint {
    const Term *atom = nullptr;
    bool negated = false;
    // made by linearize from an atom whose terms are all integers (its
    // bound rounded to the kind kept, <= or >=)
    bool integral = false;
    int32_t kind = 2;
    LinearCombination lc;
    Number bound;

    bool is_trivially_true() const;
    bool is_trivially_false() const;
};

std::ostream &operator<<(std::ostream &os, const Constraint &c);

// (<= t1 t2) exactly as written, with the term manager's simplification off,
// so that lemma atoms are read back as the bounds they were made for.
const Term *make_leq_as_written(TermManager *tm, const Term *t1, const Term *t2);

class LinearTermMapper {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };

    explicit LinearTermMapper(TermManager *tm);
    ~LinearTermMapper();
    LinearTermMapper(const LinearTermMapper &) = delete;
    LinearTermMapper &operator=(const LinearTermMapper &) = delete;

    TermManager *get_term_manager() const { return term_manager; }
    void set_logger(Logger *l);
    Logger *get_logger() const { return logger; }

    int32_t var_of_term(const Term *t, bool lookup_only);
    const Term *term_of_var(int32_t v) const;
    void bind(int32_t v, const Term *t);
    Constraint linearize(const Term *atom, bool negated);
    // linearize(c.atom, !c.negated) for c made by linearize, without a
    // second walk over the atom's terms (an atom not split is told in both
    // polarities, one after the other).
    Constraint opposite(const Constraint &c);
    // out, when given, receives the literal's constraint: the opposite of
    // other when that is given (the constraint of the atom's other
    // polarity), else linearize's.
    int32_t register_literal(const Term *atom, bool negated, Constraint *out, bool record,
                             const Constraint *other = nullptr);
    int32_t has_id(TLit lit) const;
    TLit term_of_constraint(int32_t id) const;
    bool is_mapped_atom(const Term *atom) const { return atom_ids.count(atom) != 0; }
    Constraint linearize_constraint(int32_t id);
    bool linearize_if_known(const Term *atom, Constraint &out);
    // made_equal: make_equal(eq.lhs, eq.rhs) when the caller has built it
    // already (the term is then not made a second time)
    int32_t constraint_of_theory_eq(const TheoryEq &eq, Constraint *out, bool use_make_equal,
                                    const Term *made_equal = nullptr);
    void unmap_term(const Term *atom);
    void unmap_theory_eq(const TheoryEq &eq);
    void release_last_constraint_id() { --next_constraint_id; }
    // Gives back every variable id from n upwards, but never one at or below
    // a pinned id: the next free id becomes the larger of n and one above the
    // highest pinned id. Returns the new next free id.
    int32_t release_vars_from(int32_t n);
    // Pins keep a variable (and the ids below it) from being handed out again
    // while a holder outside the atom stack uses it (interface terms).
    void pin(int32_t v) { ++pins[v]; }
    void unpin(int32_t v);
    bool is_pinned(int32_t v) const { return pins.count(v) != 0; }

    static int32_t negate_kind(int32_t k);
    static int32_t mirror_kind(int32_t k);

    struct PairHash {
        size_t operator()(const std::pair<const Term *, const Term *> &p) const;
    };

    TermManager *term_manager;
    Logger *logger;
    bool owns_logger = true;
    int32_t next_constraint_id = 1;
    int32_t next_var = 1;
    std::unordered_map<const Term *, int32_t> var_of;
    // Ids by a dense key (a term id), 0 for none, in pages made on first
    // write: a mapper made late over a large term manager (the refiners of
    // the IC3 engines build a solver environment per query) touches a few
    // pages near the newest ids, where a flat vector was zero-filled up to
    // twice the largest term id every time.
    class PagedIndex {
    public:
        int32_t get(uint64_t k) const
        {
            const size_t p = size_t(k >> kPageBits);
            return p < pages_.size() && pages_[p] ? pages_[p][size_t(k) & kPageMask] : 0;
        }
        void set(uint64_t k, int32_t v)
        {
            const size_t p = size_t(k >> kPageBits);
            if (p >= pages_.size() || !pages_[p]) {
                if (v == 0) return;
                if (p >= pages_.size()) pages_.resize(p + 1);
                pages_[p] = std::make_unique<int32_t[]>(kPage);
            }
            pages_[p][size_t(k) & kPageMask] = v;
        }

    private:
        static constexpr unsigned kPageBits = 12;
        static constexpr size_t kPage = size_t(1) << kPageBits;
        static constexpr size_t kPageMask = kPage - 1;
        std::vector<std::unique_ptr<int32_t[]>> pages_;
    };
    // var_of by term id (0: no variable), for the lookups of every check
    PagedIndex var_index;
    void index_var(const Term *t, int32_t v);
    std::unordered_map<int32_t, const Term *> term_of;
    std::unordered_map<const Term *, std::pair<int64_t, int64_t>> atom_ids;
    std::unordered_map<std::pair<const Term *, const Term *>, int32_t, PairHash> eq_ids;
    std::vector<TLit> constraint_literals;
    // The id of each recorded literal: an index by twice the atom's term id
    // plus the negation bit (the lookup runs for every literal the
    // engine assigns), with a node map for atoms of very large term ids.
    PagedIndex literal_id_index;
    std::unordered_map<TLit, int32_t> literal_ids;
    static constexpr uint64_t kDenseLiteralKeys = uint64_t(1) << 25;
    static uint64_t literal_key(TLit lit) { return 2 * tlit_atom(lit)->get_id() + (tlit_negated(lit) ? 1 : 0); }
    void set_literal_id(TLit lit, int32_t id);
    std::vector<int32_t> nonlinear_vars;
    // ordered, so that the highest pinned id is at hand when ids are released
    std::map<int32_t, int32_t> pins;

private:
    void record_literal(int32_t id, TLit lit);
    // the walk of linearize, kept between calls (every atom is linearized
    // once per polarity)
    std::vector<std::pair<const Term *, Number>> linearize_work_;
};

} // namespace drev::la
