// The interface every theory solver implements, the dispatcher of equalities
// between theories, and the combination proof node.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "smt/dpll/foundation.h"
#include "smt/dpll/proof.h"
#include "smt/terms/term.h"
#include "smt/terms/types.h"

namespace drev {

class PolarityChecker;
class TheoryEqDispatcher;
class ProofManager;
struct ProofNode;
namespace itp {
class AtomClassifier;
class TermClassifier;
class EqItpMap;
} // namespace itp

// A theory literal: a term pointer whose bit 0 marks negation; 0 is none.
using TLit = uintptr_t;
constexpr TLit tlit_Undef = 0;
inline TLit make_tlit(const Term *atom, bool negated)
{
    return reinterpret_cast<uintptr_t>(atom) | (negated ? 1 : 0);
}
inline const Term *tlit_atom(TLit l) { return reinterpret_cast<const Term *>(l & ~uintptr_t(1)); }
inline bool tlit_negated(TLit l) { return l & 1; }

// An equality between two terms that one solver derived and others learn.
// The pair is kept in normal order (the smaller term id first), so two
// objects over the same terms hold the same fields whichever way round they
// were built, and one can serve as a lookup key. A heap object has one owner,
// which drops it through destroy (it may be a subclass).
class TheoryEq {
public:
    TheoryEq(const Term *a, const Term *b)
        : lhs(b->get_id() < a->get_id() ? b : a), rhs(b->get_id() < a->get_id() ? a : b)
    {
    }
    virtual ~TheoryEq() = default;
    // Replaces `literals` with theory literals whose conjunction implies
    // lhs = rhs and, when proof_out is given, stores a proof there. False
    // (both arguments untouched) when the equality cannot be justified; the
    // base class never can.
    virtual bool explain(std::vector<TLit> &literals, proof::Proof **proof_out = nullptr) const
    {
        (void)literals;
        (void)proof_out;
        return false;
    }
    // a heap copy of the same class over the same terms
    virtual TheoryEq *clone() const { return new TheoryEq(lhs, rhs); }
    static void destroy(TheoryEq *e) { delete e; }
    std::string to_string() const;
    const Term *lhs;
    const Term *rhs;
};

struct TheoryLemmaInfo {
    uint64_t handle = 0;
    uint8_t flags = 0;
    const Term *term = nullptr;
};

class TheorySolver {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };

    explicit TheorySolver(TermManager *tm);
    virtual ~TheorySolver();
    TheorySolver(const TheorySolver &) = delete;
    TheorySolver &operator=(const TheorySolver &) = delete;

    virtual const char *get_name() const { return ""; }
    virtual bool is_euf_like() const { return false; }
    virtual void set_logger(Logger *l);
    virtual void set_termination_test(TerminationTest *t) { termination_ = t; }
    virtual void set_eq_dispatcher(TheoryEqDispatcher *) {}
    virtual void set_polarity_checker(PolarityChecker *p) { polarity_checker_ = p; }
    // (native, handles)
    virtual std::pair<bool, bool> tell_atom(const Term *) { return {false, false}; }
    virtual void retract_atom(const Term *atom);
    // A told atom stands in the input (a problem clause or an assumption),
    // not only in the solver's own lemmas; told once, at or after tell_atom.
    virtual void note_input_atom(const Term *) {}
    // The atoms told while on is set are equalities the theory combination
    // made (or a lemma's interface atoms), not the input's.
    virtual void set_telling_interface_atoms(bool) {}
    virtual void new_decision_level() {}
    virtual void backtrack(unsigned) {}
    virtual void push() {}
    virtual void pop() {}
    virtual bool assume_literal(TLit) { return true; }
    virtual bool assume_theory_eq(const TheoryEq &) { return true; }
    // Null when assume_theory_eq may act on any equality; otherwise a flag
    // that is false whenever the solver would ignore every equality (a
    // solver that takes none, or one no term is shared with yet). The
    // dispatcher reads it before the call: most equalities the e-graph
    // derives concern one or two of the solvers, and every call is an
    // indirect jump whose target changes from solver to solver.
    const bool *theory_eq_gate() const { return theory_eq_gate_; }
    virtual bool check(bool) { return true; }
    virtual void get_conflict(std::vector<TLit> &out);
    virtual proof::Proof *get_conflict_proof();
    virtual TLit get_next_implied() { return tlit_Undef; }
    virtual bool get_explanation(TLit implied, bool force, std::vector<TLit> &out);
    virtual proof::Proof *get_explanation_proof(TLit implied);
    virtual bool has_lemma() { return false; }
    virtual TheoryLemmaInfo get_next_lemma(std::vector<TLit> &clause);
    // Before a backtrack point is made: literals of lemmas still to be
    // handed out whose atoms the solver wants made now, below the point,
    // each with the record its lemma will carry. A lemma whose atoms all
    // stand below the point outlives the point's pop.
    virtual void atoms_before_push(std::vector<TLit> &, std::vector<TheoryLemmaInfo> &) {}
    virtual proof::Proof *get_lemma_proof(uint64_t handle);
    virtual void retract_lemma(uint64_t handle);
    virtual void build_model() {}
    virtual const Term *get_model_value(const Term *) { return nullptr; }
    virtual int get_value_level(const Term *) { return -1; }
    virtual void build_abstract_model();
    virtual bool model_values_equal(const Term *a, const Term *b);
    // True only when the solver holds values for both terms and they differ;
    // a term the solver does not know never differs.
    virtual bool model_values_differ(const Term *, const Term *) { return false; }
    // What the solver's current values say of t before it is paired, so that
    // the combination asks only about pairs whose values may agree: KEY with
    // a number that two terms valued alike share (terms of different numbers
    // are valued apart), NEVER when no other term is valued like t, ASK when
    // the pair itself must be asked (the default). Between two terms neither
    // of which is ASK, model_values_equal holds only for KEY and one number.
    struct ValueKey {
        enum Kind : uint8_t { ASK, NEVER, KEY } kind = ASK;
        uint64_t key = 0;
    };
    virtual ValueKey model_value_key(const Term *) { return {}; }
    // The key of a solver whose model_values_equal compares value terms.
    static ValueKey value_term_key(const Term *value)
    {
        return value ? ValueKey{ValueKey::KEY, uint64_t(reinterpret_cast<uintptr_t>(value))} : ValueKey{ValueKey::NEVER, 0};
    }
    // Whether the solver's current values make the atom true (1) or false
    // (-1); 0 when they say nothing. Decisions follow it, so that deciding an
    // atom leaves the values as they are.
    virtual int suggest_phase(const Term *) { return 0; }
    virtual bool is_alien_term(const Term *t);
    virtual void add_interface_term(const Term *) {}
    virtual void remove_interface_term(const Term *) {}
    virtual bool wants_interface_eq(const Term *, const Term *) { return false; }
    // False when wants_interface_eq(t, x) is false for every x: the
    // combination then never pairs t to ask.
    virtual bool may_want_interface_eq(const Term *) { return false; }
    virtual std::vector<std::pair<std::string, std::string>> get_statistics() { return {}; }
    virtual void set_atom_classifier(itp::AtomClassifier *c) { atom_classifier_ = c; }
    // Interpolation and proof conversion of the solver's own proof data:
    // the interpolant for the partition, the split of a proof at AB-mixed
    // equalities (each split recorded in the map; either part may be null),
    // and the proof-graph node of a proof (null: none).
    virtual const Term *get_interpolant(itp::TermClassifier *partition, proof::Proof *p);
    virtual std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier *partition,
                                                                  proof::Proof *p, itp::EqItpMap *splits);
    virtual ProofNode *export_proof(ProofManager *, proof::Proof *) { return nullptr; }

    // Starts a message in a section, prefixed with the section name and " - ".
    // The solvers log on every literal and check: a message above the
    // verbosity is invisible whatever its section, and is started here
    // without a call.
    Logger &log(int level, const char *section)
    {
        if (level > logger_->verbosity) return *logger_ << set_level(level);
        return log_visible_level(level, section);
    }

private:
    Logger &log_visible_level(int level, const char *section);

protected:
    // the gate of a solver that ignores every equality
    static constexpr bool takes_no_theory_eqs = false;
    void set_theory_eq_gate(const bool *gate) { theory_eq_gate_ = gate; }
    TermManager *tm_;
    Logger *logger_;
    bool owns_logger_ = true;
    TerminationTest *termination_ = nullptr;
    PolarityChecker *polarity_checker_ = nullptr;
    itp::AtomClassifier *atom_classifier_ = nullptr;

private:
    const bool *theory_eq_gate_ = nullptr;
};

class TheoryEqDispatcher {
public:
    TheoryEqDispatcher() = default;
    ~TheoryEqDispatcher();
    TheoryEqDispatcher(const TheoryEqDispatcher &) = delete;
    TheoryEqDispatcher &operator=(const TheoryEqDispatcher &) = delete;
    void add_solver(TheorySolver *s) { solvers_.push_back(s); }
    void remove_solver(TheorySolver *s);
    bool propagate(TheorySolver *source, const TheoryEq &e);
    // A refusal kept from before the backtrack concerns a level being left.
    void begin_backtrack()
    {
        deferring_ = true;
        refused_by_ = nullptr;
    }
    bool end_backtrack();
    size_t pending() const { return pending_.size(); }
    // The first solver that answered false to an equality since the last
    // call (null: none), which is then forgotten. The sender of an equality
    // may drop the answer; the refusing solver's get_conflict describes the
    // conflict, so whoever runs the solvers asks here.
    TheorySolver *take_refusal()
    {
        TheorySolver *s = refused_by_;
        refused_by_ = nullptr;
        return s;
    }

private:
    static bool takes(const TheorySolver *s)
    {
        const bool *gate = s->theory_eq_gate();
        return !gate || *gate;
    }
    void refused(TheorySolver *s)
    {
        if (!refused_by_) refused_by_ = s;
    }

    std::vector<TheorySolver *> solvers_;
    std::vector<std::pair<TheorySolver *, TheoryEq *>> pending_;
    bool deferring_ = false;
    TheorySolver *refused_by_ = nullptr;
};

namespace proof {
// A theory conflict that used equalities received from other solvers.
class TheoryCombinationChain : public Proof {
public:
    explicit TheoryCombinationChain(Proof *head) : head_(head) {}
    ~TheoryCombinationChain() override;
    void add_link(TheoryEq *eq, Proof *p) { links_.push_back({eq, p}); }
    Proof *head() const { return head_; }
    const std::vector<std::pair<TheoryEq *, Proof *>> &links() const { return links_; }

private:
    Proof *head_;
    std::vector<std::pair<TheoryEq *, Proof *>> links_;
};
} // namespace proof

// Structural equality of types (simple types by identity, compound types
// component by component).
bool types_equal(const Type *a, const Type *b);

} // namespace drev
