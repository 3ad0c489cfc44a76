/*
 * Turns a bit-vector conflict into an interpolant by refuting it again at the level of single
 * bits. BitLevelMethod::interpolate splits the literals by side, encodes the leaves, then side A,
 * then side B through DpllResSink into a solver owned by a Query, and lets from_proof fold the
 * refutation into a one-bit term that simplify_conjuncts makes a formula. The classifier's current
 * group must be set before a side's clauses are added, because the sink files them there. bit_map_
 * carries the meaning of the leaf variables from the encoding to from_proof and holds for one
 * query only.
 */
#include "smt/bv/bv_itp_bitlevel.h"

#include <memory>
#include <unordered_map>

#include "smt/bv/bv_itp_interpolator.h"
#include "smt/bv/clause_sink.h"
#include "smt/bv/direct_word_clausifier.h"
#include "smt/bv/lazy_bv_solver.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/proof.h"
#include "smt/itp/atom_classifier.h"
#include "smt/terms/term_manager.h"
#include "smt/theory/itp_services.h"
#include "smt/utils/configuration.h"
#include "smt/utils/logger.h"

namespace drev::bv::lazy {

using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using itp::TermClassifier;

namespace {

// Feeds the bit-blaster's clauses into the private SAT solver and records
// every variable and stored clause in the classifier's current group.
class DpllResSink : public ClauseSink {
public:
    DpllResSink(DpllSolver &sat, itp::AtomClassifier &classifier) : sat_(sat), classifier_(classifier) {}
    // Literals 1 and -1 are the constants true and false, so numbering is shifted by 2: solver
    // variable 0 becomes literal 2, and its negation -2.
    int new_variable() override { return sat_.new_var() + 2; }
    bool get_term_variable(const Term *, int &) override { return false; }
    // Takes the literals collected in clause and empties it on every path, so that the next clause
    // starts fresh. Constants are resolved here: {1, 5} stores nothing, while {-1, -3} stores the
    // unit clause of variable 1 negated.
    void add_clause() override
    {
        if (!ok) {
            clause.clear();
            return;
        }
        lits_.clear();
        for (int a : clause) {
            if (a == 1) { // the clause is satisfied
                lits_.clear();
                clause.clear();
                return;
            }
            if (a == -1) continue;
            const int v = dpll_var_of(a);
            // A variable used by clauses of both sides is recorded under both groups, which is how
            // from_proof later tells shared variables from those local to A.
            classifier_.add_atom(v, -1);
            lits_.push_back(dpll::mk_lit(v, a < 0));
        }
        clause.clear();
        // Every literal was the constant false, so the clauses are contradictory already. ok stays
        // false from here on and later clauses are discarded; interpolate checks it after each
        // side.
        if (lits_.empty()) {
            ok = false;
            return;
        }
        if (Clause *stored = sat_.add_clause(lits_)) classifier_.add_clause(stored, -1);
    }

    bool ok = true;

private:
    DpllSolver &sat_;
    itp::AtomClassifier &classifier_;
    std::vector<dpll::Lit> lits_;
};

// Decides where the walk in interpolate stops: a term with one of these tags is taken whole as a
// source of bits and its arguments are not visited.
bool is_blast_leaf(TermManager &tm, const Term *t)
{
    switch (tm.symbol_tag(t->get_symbol())) {
    case SymbolTag::UNKNOWN:
    case SymbolTag::ITE:
    case SymbolTag::ARRAY_READ:
    case SymbolTag::ARRAY_WRITE: return true;
    default: return false;
    }
}

} // namespace

std::string tlit_text(TermManager &tm, TLit l)
{
    return (tlit_negated(l) ? "!" : "") + tm.term_to_string(tlit_atom(l));
}

void split_conflict(TermManager &tm, TermClassifier *classifier, const std::vector<TLit> &conflict,
                    std::vector<TLit> &a_lits, std::vector<TLit> &b_lits, Logger *logger)
{
    for (TLit l : conflict) {
        // The side the atom was recorded on, as the Boolean level resolves
        // on it: an atom of A's over symbols B also knows is still an A
        // literal there, and taking it for a shared one (B) made the
        // conflict's A part empty and the interpolant true.
        int32_t c = classifier->classify_recorded(tlit_atom(l));
        // Only an atom without a recorded side is classified afresh.
        if (c == itp::UNKNOWN) c = classifier->classify(tlit_atom(l), false);
        if (logger) logger->section("BV") << set_level(4) << "TLIT: " << tlit_text(tm, l);
        // B is tested first, so an atom that both tests accept lands in b_lits alone.
        if (TermClassifier::in_b(c)) {
            b_lits.push_back(l);
            if (logger) logger->section("BV") << set_level(4) << " B" << endl;
        } else if (TermClassifier::in_a(c)) {
            a_lits.push_back(l);
            if (logger) logger->section("BV") << set_level(4) << " A" << endl;
        } else {
            throw Exception("Bad classification for lit " + tlit_text(tm, l) + ": " +
                                     itp::partition_name(c));
        }
    }
}

// The private solvers of one query, released on every way out.
class BitLevelMethod::Query {
public:
    explicit Query(bool proof_simplification) : config_(), sat_(nullptr)
    {
        // The options have to be in place before the solver is built from config_.dpll, and the
        // classifier must know the solver before the sink sends it clauses.
        config_.proof_generation = true;
        config_.interpolation = true;
        config_.dpll.proof_simplification = proof_simplification;
        sat_ = std::make_unique<DpllSolver>(config_.dpll, nullptr);
        classifier_.set_dpll(sat_.get());
        sink_ = std::make_unique<DpllResSink>(*sat_, classifier_);
    }
    // Members are destroyed in reverse order: the sink, which refers to the solver and the
    // classifier, goes first, and the configuration outlives the solver made from it.
    Configuration config_;
    std::unique_ptr<DpllSolver> sat_;
    itp::AtomClassifier classifier_;
    std::unique_ptr<DpllResSink> sink_;
};

BitLevelMethod::BitLevelMethod(TermManager &tm, const AtomTable *atoms, bool proof_simplification)
    : tm_(tm), atoms_(atoms), proof_simplification_(proof_simplification)
{
}

BitLevelMethod::~BitLevelMethod() = default;

const Term *BitLevelMethod::interpolate(TermClassifier *classifier, const BvProof *conflict)
{
    Query q(proof_simplification_);
    if (logger_) q.sat_->set_logger(logger_, "BVITP", "");

    std::vector<TLit> a_lits, b_lits;
    split_conflict(tm_, classifier, conflict->conflict, a_lits, b_lits, logger_);

    // the leaves whose bits the bit-blaster represents by fresh variables
    std::vector<const Term *> leaves;
    {
        // seen spans the literals of both sides, so a leaf used by several atoms is listed, and
        // later encoded, once.
        HashSet<const Term *> seen;
        std::vector<const Term *> stack;
        for (TLit l : conflict->conflict) {
            stack.push_back(tlit_atom(l));
            while (!stack.empty()) {
                const Term *t = stack.back();
                stack.pop_back();
                if (!seen.insert(t).second) continue;
                if (is_blast_leaf(tm_, t)) {
                    leaves.push_back(t);
                    continue;
                }
                for (uint64_t i = t->get_arity(); i-- > 0;) stack.push_back(t->get_arg(i));
            }
        }
    }

    WordClausifier clausifier(tm_);
    DpllResSink &sink = *q.sink_;
    // Variable numbers belong to this query's solver, so entries of an earlier call would point at
    // the wrong bits.
    bit_map_.clear();
    std::vector<int> bits;
    // Leaves are encoded ahead of either side so that their variables exist, and can be named in
    // bit_map_, before an atom uses them.
    for (const Term *t : leaves) {
        clausifier.clausify_atom(t, sink);
        bits.clear();
        if (!clausifier.get_bit_literals(t, bits)) continue;
        // Constant bits have no variable and get no entry. For a leaf t with literals {2, 1, 3},
        // variable 0 maps to bit 0 of t and variable 1 to bit 2. from_proof throws if it needs a
        // shared variable that has no entry.
        for (uint32_t i = 0; i < bits.size(); ++i)
            if (bits[i] >= 2 || bits[i] <= -2) bit_map_[dpll_var_of(bits[i])] = {t, i};
    }

    // The order of creation matters: set_a_groups_upto(ga) below takes the groups up to ga as side
    // A, so the group for B has to come second.
    const int ga = q.classifier_.create_group();
    const int gb = q.classifier_.create_group();
    auto add_side = [&](const std::vector<TLit> &lits, const char *side) {
        for (TLit l : lits) {
            // Each conflict literal is asserted as a unit clause over the literal that stands for
            // its atom. This works for constants too: an atom encoded as 1 and negated in the
            // conflict becomes -1, which the sink turns into the empty clause.
            int bl = clausifier.clausify_atom(tlit_atom(l), sink);
            if (tlit_negated(l)) bl = -bl;
            if (logger_)
                logger_->section("BV") << set_level(4) << "TLIT: " << tlit_text(tm_, l)
                                       << " BvLit: " << bl << " " << side << endl;
            sink.clause.assign(1, bl);
            sink.add_clause();
        }
    };
    q.classifier_.set_current_group(ga);
    add_side(a_lits, "A");
    // Side A is contradictory alone, so false follows from it and is inconsistent with B; no proof
    // is needed.
    if (!sink.ok) return tm_.get_false_term();
    // the B side re-encodes every shared sub-term with its own variables
    if (!a_lits.empty()) clausifier.retract(tlit_atom(a_lits.front()));
    q.classifier_.set_current_group(gb);
    add_side(b_lits, "B");
    // Side B is contradictory alone, so true, which A implies trivially, already conflicts with
    // it.
    if (!sink.ok) return tm_.get_true_term();

    // A satisfying assignment means that there is no refutation to read, so this is an error and
    // not a null result.
    if (q.sat_->solve_no_assumptions())
        throw Interpolator::error("Bit-blasted conflict is satisfiable: no interpolant");
    // from_proof asks the classifier for the side of each clause and pivot, so the split has to be
    // fixed before it runs.
    q.classifier_.set_a_groups_upto(ga);
    proof::Proof *root = q.sat_->get_proof();
    if (!root) throw Interpolator::error("Unknown proof step in resolution");
    root->retain();
    // Gives back the reference taken above on return and on a throw from from_proof. Being
    // declared after q, it runs while the solver is still alive.
    struct Drop {
        proof::Proof *p;
        ~Drop() { proof::Proof::release(p); }
    } drop{root};
    return from_proof(q, root);
}

// Computes a one-bit term for each proof node, arguments first. Take A clauses (x or p) and (not
// p), with p local to A, and B clause (not x): the A clauses give x and 0, resolving on p gives x
// | 0, and resolving on x with the 1 of the B clause gives (x | 0) & 1, which is x.
const Term *BitLevelMethod::from_proof(Query &q, proof::Proof *root)
{
    itp::AtomClassifier &cls = q.classifier_;
    const Term *one = tm_.make_bv_number(Number(1), 1);
    const Term *zero = tm_.make_bv_number(Number(0), 1);
    // A proof node may be used by many chains; its term is computed once and looked up afterwards.
    std::unordered_map<const proof::Proof *, const Term *> partial;
    std::vector<proof::Proof *> stack{root};
    auto hypothesis = [&](const Clause *c) -> const Term * {
        if (cls.clause_in_a(c)) {
            const Term *res = nullptr;
            for (uint32_t k = 0; k < c->size(); ++k) {
                const dpll::Lit p = (*c)[k];
                const int v = dpll::var(p);
                // Literals local to A must not reach the interpolant, so they are skipped. An A
                // clause with nothing shared yields 0, the empty disjunction.
                if (!cls.is_b_atom(v)) continue;
                auto it = bit_map_.find(v);
                if (it == bit_map_.end())
                    throw Exception("Unknown bit variable in hypothesis: " + std::to_string(v));
                // Both bounds are the same index, which cuts out the single bit that the variable
                // stands for; a negative literal takes its complement.
                const Term *b = tm_.make_bv_extract(it->second.second, it->second.second, it->second.first);
                if (dpll::sign(p)) b = tm_.make_bv_not(b);
                res = res ? tm_.make_bv_or(res, b) : b;
            }
            return res ? res : zero;
        }
        if (cls.clause_in_b(c)) return one;
        throw Interpolator::error("Hypothesis belongs neither to A nor to B");
    };
    while (!stack.empty()) {
        proof::Proof *n = stack.back();
        if (!n) throw Interpolator::error("Unknown proof step in resolution");
        if (partial.contains(n)) {
            stack.pop_back();
            continue;
        }
        if (auto *h = dynamic_cast<ClauseHyp *>(n)) {
            partial[n] = hypothesis(h->clause());
            stack.pop_back();
            continue;
        }
        auto *ch = dynamic_cast<BooleanResolutionChain *>(n);
        if (!ch) throw Interpolator::error("Unknown proof step in resolution");
        // A chain can be folded only when its first proof and the proofs of all its steps have
        // terms, so it stays on the stack below those still missing. The explicit stack keeps long
        // proofs from using up the call stack.
        bool pushed = false;
        if (!partial.contains(ch->first())) {
            stack.push_back(ch->first());
            pushed = true;
        }
        for (const auto &s : ch->steps())
            if (!partial.contains(s.proof())) {
                stack.push_back(s.proof());
                pushed = true;
            }
        if (pushed) continue;
        const Term *p = partial.at(ch->first());
        for (const auto &s : ch->steps()) {
            const int v = dpll::var(s.pivot());
            const Term *other = partial.at(s.proof());
            // Shared pivots have to take this branch, so the B test comes first: they are joined
            // by and, while pivots local to A are joined by or. This matches hypothesis, which
            // keeps shared literals and gives 1 for B clauses.
            if (cls.is_b_atom(v))
                p = tm_.make_bv_and(p, other);
            else if (cls.is_a_atom(v))
                p = tm_.make_bv_or(p, other);
            else
                throw Interpolator::error("Unclassified pivot variable");
        }
        partial[n] = p;
        stack.pop_back();
    }
    return simplify_conjuncts(partial.at(root));
}

// Turns the one-bit term into a Boolean formula. A one-bit conjunction is 1 exactly when each
// operand is 1, so nested conjunctions are split and each distinct part is equated with 1: x & (y
// & x) becomes x = 1 and y = 1.
const Term *BitLevelMethod::simplify_conjuncts(const Term *root)
{
    std::vector<const Term *> conjuncts, work{root};
    HashSet<const Term *> seen;
    while (!work.empty()) {
        const Term *t = work.back();
        work.pop_back();
        // Besides dropping repeated conjuncts, this keeps a shared conjunction from being expanded
        // again for each of its uses.
        if (!seen.insert(t).second) continue;
        if (tm_.symbol_tag(t->get_symbol()) == SymbolTag::BV_AND) {
            for (uint64_t i = 0; i < t->get_arity(); ++i) work.push_back(t->get_arg(i));
        } else {
            conjuncts.push_back(t);
        }
    }
    const Term *one = tm_.make_bv_number(Number(1), 1);
    const Term *res = tm_.get_true_term();
    for (const Term *c : conjuncts) res = tm_.make_and(res, tm_.make_equal(c, one));
    return res;
}

} // namespace drev::bv::lazy
