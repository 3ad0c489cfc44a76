// The theory solver for equality with uninterpreted functions: the
// TheorySolver interface over one owned e-graph, with dynamic Ackermann
// expansion.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "smt/dpll/assumption_queue.h"
#include "smt/dpll/theory_solver.h"
#include "smt/euf/egraph.h"
#include "smt/euf/euf_interpolator.h"
#include "smt/utils/configuration.h"

namespace drev {

class EufSolverInterface : public TheorySolver {
public:
    EufSolverInterface(const EufConfig &options, TermManager *tm);
    ~EufSolverInterface() override;

    const char *get_name() const override { return "euf"; }
    bool is_euf_like() const override { return true; }
    void set_logger(Logger *l) override;
    void set_eq_dispatcher(TheoryEqDispatcher *hub) override;
    std::pair<bool, bool> tell_atom(const Term *atom) override;
    void retract_atom(const Term *atom) override;
    void new_decision_level() override;
    void backtrack(unsigned level) override;
    void push() override;
    void pop() override;
    bool assume_literal(TLit lit) override;
    bool assume_theory_eq(const TheoryEq &eq) override;
    bool check(bool approx) override;
    void get_conflict(std::vector<TLit> &out) override;
    proof::Proof *get_conflict_proof() override;
    // The proof-graph nodes of one of the e-graph's proofs ("euf-hyp",
    // "euf-trans", "euf-congr", "euf-neq", "euf-numneq"); null for a step of
    // another kind.
    ProofNode *export_proof(ProofManager *pm, proof::Proof *p) override;
    // Interpolation and splitting of the e-graph's conflict proofs, by one
    // interpolator made on the first request.
    const Term *get_interpolant(itp::TermClassifier *partition, proof::Proof *p) override;
    std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier *partition, proof::Proof *p,
                                                          itp::EqItpMap *splits) override;
    // The proof a step stands for: a deferred step's, made on the first
    // request and kept by the step; any other step itself.
    euf::EqProof *proof_of_step(euf::EqProof *p);
    bool defers_proofs() const { return deferred_proofs_; }
    TLit get_next_implied() override;
    bool get_explanation(TLit implied, bool wanted, std::vector<TLit> &out) override;
    proof::Proof *get_explanation_proof(TLit implied) override;
    bool has_lemma() override;
    TheoryLemmaInfo get_next_lemma(std::vector<TLit> &clause) override;
    proof::Proof *get_lemma_proof(uint64_t id) override;
    void retract_lemma(uint64_t id) override;
    // the theory manager calls build_model(is_interface_term) instead
    void build_model() override
    {
        build_model([](const Term *) { return false; });
    }
    const Term *get_model_value(const Term *t) override;
    void build_abstract_model() override {}
    bool model_values_equal(const Term *a, const Term *b) override;
    bool is_alien_term(const Term *t) override;
    std::vector<std::pair<std::string, std::string>> get_statistics() override;

    euf::Solver *get_egraph() { return egraph_.get(); }
    // a class takes the first of its members that is an interface term as
    // its value
    void build_model(const std::function<bool(const Term *)> &is_interface_term);
    // the members of a class whose value was not an interface term, or null
    const std::vector<const Term *> *find_class_members(const Term *rep) const;
    void add_dyn_ack_tag(uint32_t tag) { dyn_ack_tags_.insert(tag); }

    // Replaces the literals of `in` that stand for equalities received from
    // other theories by those theories' own explanations.
    void expand(const std::vector<const Term *> &in, bool first_negated, std::vector<TLit> &out) const;

private:
    struct PairHash {
        size_t operator()(const std::pair<const Term *, const Term *> &p) const
        {
            return size_t((p.first->get_id() << 32) + p.second->get_id());
        }
    };
    struct DynAckRecord {
        bool generated = false;
        uint64_t count = 0;
    };
    using TermPair = std::pair<const Term *, const Term *>;

    void set_last_proof(euf::EqProof *p);
    void collect_dyn_ack_candidates();
    uint64_t build_dyn_ack_lemma(const TermPair &pr, std::vector<TLit> &out);

    const EufConfig &options_;
    std::unique_ptr<euf::Solver> egraph_;
    std::unique_ptr<euf::EqPropagator> propagator_;
    uint32_t decision_level_ = 0;
    uint32_t push_depth_ = 0;
    std::vector<const Term *> explanation_;
    euf::EqProof *last_proof_ = nullptr;
    // The dynamic Ackermann expansion reads the pairs of the conflict's
    // explanation right after the failed check; the engine asks for the
    // same conflict next. explanation_ and last_proof_ hold it while the
    // e-graph stands where it was explained (its undo-stack size + 1; 0 for
    // none).
    uint64_t conflict_explained_at_ = 0;
    bool conflict_first_negated_ = false;
    // Each implied literal handed out, kept while the literal can stay
    // assigned. When it is handed out the e-graph holds only literals earlier
    // on the engine's trail. A literal is explained only when the engine
    // asks, from what the e-graph held then (`cutoff`, its undo-stack size);
    // the search's e-graph builds no proofs (they are deferred, see
    // EqDeferred).
    struct ImpliedExplanation {
        const Term *atom;
        uint32_t level;
        bool negated;
        uint64_t cutoff;
    };
    // in the order they were handed out; by atom id the position + 1 (0
    // for none)
    std::vector<ImpliedExplanation> implied_;
    std::vector<uint32_t> implied_index_;
    ImpliedExplanation *find_implied(const Term *atom);
    // Literals the e-graph implied at a level that the engine left for a
    // deeper one without asking for them (it takes no theory propagation
    // while it places its assumptions): the e-graph empties its queues when
    // a level opens, and an equality atom that is no decision variable (an
    // interface equality made at once) would then never be assigned. They
    // still hold at the deeper level and are handed out there.
    struct Carried {
        const Term *atom;
        bool negated;
        uint32_t level;
    };
    std::deque<Carried> carried_;
    bool pop_implied(const Term *&atom, bool &negated);
    void drop_implied_above(uint32_t level);
    void drop_all_implied();
    // keeps (in order) the records that can still be explained after a pop
    void drop_implied_unexplainable();
    // literals and equalities assumed and not yet asserted in the e-graph
    AssumptionQueue<TLit> pending_;
    std::unordered_map<TLit, TheoryEq *> interface_eqs_;
    std::unordered_map<const Term *, const Term *> model_values_;
    std::unordered_map<const Term *, std::vector<const Term *>> class_members_;
    uint64_t next_lemma_id_ = 1;
    // dynamic Ackermann expansion
    std::unordered_map<TermPair, DynAckRecord, PairHash> dyn_ack_counts_;
    std::unordered_map<uint64_t, TermPair> lemma_pairs_;
    std::deque<TermPair> dyn_ack_queue_;
    // transitivity lemmas (mode 2): r1 and r2 imply a = c; the chains of
    // those handed out, by lemma id, for their proofs
    std::deque<euf::Solver::Chain> trans_queue_;
    std::unordered_map<uint64_t, euf::Solver::Chain> trans_lemmas_;
    // counts of the chains by their two ends (smaller term id first)
    std::unordered_map<TermPair, DynAckRecord, PairHash> trans_counts_;
    static TermPair trans_key(const euf::Solver::Chain &c);
    // the equality atoms of the lemmas handed out, and the other equality
    // atoms told (the problem's own)
    std::unordered_set<const Term *> lemma_atoms_, problem_eqs_;
    uint64_t active_lemmas_ = 0;
    // the number of lemmas alive below which transitivity lemmas are made
    uint64_t trans_limit() const;
    // how many times the limit transitivity lemmas may take at most
    static constexpr uint64_t trans_limit_factor = 4;
    // how many conflicts per lemma of the limit the search may meet at the
    // limit before transitivity lemmas take the room past it: kept lemmas
    // that are too few for a long diamond leave every conflict citing the
    // whole chain, with nothing retracted that would lift the limit
    static constexpr uint64_t conflicts_at_limit_factor = 10;
    std::vector<TLit> second_clause_;
    uint64_t second_clause_id_ = 0;
    uint64_t lemmas_generated_ = 0, lemmas_deleted_ = 0;
    // conflicts met with the lemmas alive at the limit
    uint64_t conflicts_at_limit_ = 0;
    std::unordered_set<uint32_t> dyn_ack_tags_;
    euf::Interpolator *interpolator();
    std::unique_ptr<euf::Interpolator> interpolator_;
    // With proofs the search's e-graph builds none: conflicts and
    // explanations get a deferred step holding their literals, which this
    // e-graph of its own proves when the proof is read (see EqDeferred).
    bool deferred_proofs_ = false;
    std::unique_ptr<euf::Solver> prover_;
    // the literals of the explanation just made, with their values
    std::vector<euf::EqDeferred::Literal> explanation_literals(bool first_negated) const;
};

} // namespace drev
