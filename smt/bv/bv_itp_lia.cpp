/*
 * Interpolates a conflict over integers in two steps that share the members set by prepare.
 * prepare splits the conflict into A and B, settles simple cases in result_, and otherwise encodes
 * both sides into a fresh integer term manager. solve refutes the two encodings with a local
 * solver, translates the integer interpolant back to bit-vectors and has check confirm it against
 * the original conjunctions. A null from solve means only that this method gives no answer.
 */
#include "smt/bv/bv_itp_lia.h"

#include "smt/bv/bv_itp_bitlevel.h"
#include "smt/bv/bv_itp_lia_encoder.h"
#include "smt/bv/lazy_bv_solver.h"
#include "smt/aig/term_aig_converter.h"
#include "smt/dpll/cnf_generator.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/itp/atom_classifier.h"
#include "smt/itp/classifier_sink.h"
#include "smt/itp/ie_local_proof.h"
#include "smt/itp/interpolator.h"
#include "smt/simplify/std_term_simplifier.h"
#include "smt/theory/theory_manager.h"
#include "smt/utils/configuration.h"
#include "smt/terms/term_manager.h"
#include "smt/theory/itp_services.h"

namespace drev::bv::lazy {

LiaMethod::LiaMethod(TermManager &tm) : tm_(tm) {}

LiaMethod::~LiaMethod()
{
    encoder_.reset();
    simplifier_.reset();
    int_tm_.reset();
}

// Starts from scratch for each conflict. Integer terms obtained from an earlier call, also through
// the accessors, die with the old manager.
void LiaMethod::prepare(itp::TermClassifier *classifier, const BvProof *conflict)
{
    // The assignment to int_tm_ below destroys the previous manager, so its users have to go
    // first.
    encoder_.reset();
    simplifier_.reset();
    int_tm_ = std::make_unique<TermManager>();
    simplifier_ = std::make_unique<StdTermSimplifier>(*int_tm_);
    int_tm_->set_simplifier(simplifier_.get());
    int_tm_->set_simplification_enabled(true);
    classifier_ = classifier;
    a_encoding_ = b_encoding_ = nullptr;

    std::vector<TLit> a, b;
    split_conflict(tm_, classifier, conflict->conflict, a, b, nullptr);
    // An empty list gives the true term, which the checks below use to recognize a side without
    // literals.
    auto conj = [&](const std::vector<TLit> &lits) {
        const Term *c = tm_.get_true_term();
        for (TLit l : lits) c = tm_.make_and(c, tlit_negated(l) ? tm_.make_not(tlit_atom(l)) : tlit_atom(l));
        return c;
    };
    a_conj_ = conj(a);
    b_conj_ = conj(b);

    // An interpolant follows from A, contradicts B and uses shared terms. With A empty, B alone is
    // contradictory and true will do; with B empty, false will. If B's side can express all of A,
    // then A itself qualifies, and if A's side can express all of B, then the negation of B does.
    result_ = nullptr;
    if (a_conj_ == tm_.get_true_term())
        result_ = tm_.get_true_term();
    else if (b_conj_ == tm_.get_true_term())
        result_ = tm_.get_false_term();
    else if (itp::TermClassifier::in_b(classifier->classify(a_conj_, false)))
        result_ = a_conj_;
    else if (itp::TermClassifier::in_a(classifier->classify(b_conj_, false)))
        result_ = tm_.make_not(b_conj_);
    // encoder_ and both encodings stay null for a settled query.
    if (result_) return;

    // Both sides share exactly the common terms: variables and numerals keep
    // one encoding, and every other common word term is encoded once per
    // side, the two encodings meeting in one shared constant.
    encoder_ = std::make_unique<BvToLiaEncoder>(tm_, *int_tm_);
    a_encoding_ = encoder_->encode(a_conj_).first;
    std::vector<std::pair<const Term *, const Term *>> shared;
    for (const auto &[t, e] : encoder_->encodings()) {
        // Variables and numerals survive the encoder's reset with their encodings, so they need no
        // linking constant.
        if (t->get_arity() == 0 || !tm_.is_bv_type(t->get_type())) continue;
        if (classifier->classify(t, false) != itp::AB_COMMON) continue;
        const Term *sc = int_tm_->make_constant(int_tm_->make_fresh_symbol(".shared", int_tm_->get_int_type()));
        shared.emplace_back(t, sc);
        a_encoding_ = int_tm_->make_and(a_encoding_, int_tm_->make_equal(sc, e));
    }
    // Drops A's encodings of compound terms, so that B builds its own and the two sides do not
    // share auxiliary constants.
    encoder_->reset();
    b_encoding_ = encoder_->encode(b_conj_).first;
    // A common term that B's encoding never reached has no entry and needs no link on this side.
    for (const auto &[t, sc] : shared)
        if (const Term *e = encoder_->encoding_of(t)) b_encoding_ = int_tm_->make_and(b_encoding_, int_tm_->make_equal(sc, e));
    // Lets the back translation replace a linking constant in the interpolant by the word it
    // stands for.
    for (const auto &[t, sc] : shared) encoder_->add_reverse_entry(sc, t);
    if (a_encoding_ == int_tm_->get_true_term())
        result_ = tm_.get_true_term();
    else if (b_encoding_ == int_tm_->get_true_term())
        result_ = tm_.get_false_term();
}

const Term *LiaMethod::solve()
{
    if (result_) return result_;
    if (!encoder_) return nullptr;
    // The encodings contain just Booleans and integers, so the bit-vector and array theories are
    // switched off. Proof generation is needed because the interpolant is computed from the
    // refutation.
    Configuration config;
    config.proof_generation = true;
    config.interpolation = true;
    config.theory.bv.enabled = false;
    config.theory.arr.enabled = false;
    config.theory.la.interpolation_laz_use_floor = true;
    DpllSolver dpll(config.dpll, int_tm_.get());
    TheoryManager theories(config.theory, int_tm_.get(), &dpll);
    dpll.set_theory_manager(&theories);
    itp::AtomClassifier classifier;
    classifier.set_dpll(&dpll);
    theories.set_atom_classifier(&classifier);
    drev::DpllClauseSink clauses(int_tm_.get(), &dpll, false);
    itp::AtomClassifierSink sink(int_tm_.get(), &classifier, &clauses);
    const Term *candidate = nullptr;
    {
        TseitinCNFGenerator<itp::AtomClassifierSink> cnf(int_tm_.get(), &sink);
        // A goes into g1 and B into g3; g2 is the bound passed to set_a_groups_upto below. The
        // current group has to be set before each conversion, since the sink classifies what is
        // converted under it.
        const int g1 = classifier.create_group();
        const int g2 = classifier.create_group();
        const int g3 = classifier.create_group();
        classifier.create_group();
        classifier.set_current_group(g1);
        if (a_encoding_ != int_tm_->get_true_term()) cnf.convert(a_encoding_);
        classifier.set_current_group(g3);
        if (b_encoding_ != int_tm_->get_true_term()) cnf.convert(b_encoding_);
        // The encoding replaces nonlinear operations by unconstrained words, so it can be
        // satisfiable although the conflict is not. No interpolant can be drawn then.
        if (dpll.solve_no_assumptions()) return nullptr;
        classifier.set_a_groups_upto(g2);
        proof::Proof *root = dpll.get_proof();
        if (!root) return nullptr;
        itp::IeLocalProofBuilder builder(&classifier);
        proof::Proof *local = builder.build_ie_local_proof(root);
        // Releases the local proof when the block ends, also if the interpolator throws.
        struct Drop {
            proof::Proof *p;
            ~Drop() { proof::Proof::release(p); }
        } drop{local};
        itp::Interpolator interpolator(&dpll, &theories, &classifier);
        const Term *lia = interpolator.compute(local, 0);
        candidate = encoder_->to_bit_vector(lia);
    }
    theories.set_atom_classifier(nullptr);
    dpll.set_theory_manager(nullptr);
    if (!candidate) return nullptr;
    TermAigConverter aig(tm_);
    // Simplification comes before the check, so that the term returned is exactly the term
    // confirmed.
    candidate = aig.simplify(candidate);
    return check(candidate) ? candidate : nullptr;
}

// The candidate separates the literals when (A and not I) or (B and I) is
// unsatisfiable; a bit-vector search that runs out of its budget rejects it.
bool LiaMethod::check(const Term *candidate)
{
    Configuration config;
    config.theory.bv.enabled = true;
    config.theory.la.enabled = false;
    config.theory.arr.enabled = false;
    DpllSolver dpll(config.dpll, &tm_);
    TheoryManager theories(config.theory, &tm_, &dpll);
    dpll.set_theory_manager(&theories);
    int answer = 0;
    {
        drev::DpllClauseSink clauses(&tm_, &dpll, false);
        TseitinCNFGenerator<drev::DpllClauseSink> cnf(&tm_, &clauses);
        // One query covers both conditions: the disjunction is unsatisfiable exactly when both of
        // its halves are. For example, a candidate true makes the first half false and leaves B
        // alone to be refuted.
        const Term *f = tm_.make_or(tm_.make_and(a_conj_, tm_.make_not(candidate)), tm_.make_and(b_conj_, candidate));
        if (f == tm_.get_false_term()) {
            dpll.set_theory_manager(nullptr);
            return true;
        }
        if (f != tm_.get_true_term()) cnf.convert(f);
        // A formula that folds to true is satisfiable, so the candidate is rejected without a
        // search.
        answer = f == tm_.get_true_term() ? dpll::l_True : dpll.solve_with_budget({}, 0, 10000000, 0);
    }
    // theories is destroyed before dpll, so the solver gives up its pointer first.
    dpll.set_theory_manager(nullptr);
    return answer == dpll::l_False;
}

} // namespace drev::bv::lazy
