/*
 * Turns floating-point atoms into clauses of the main engine and reads model values back from the
 * engine's assignment. An atom is encoded as a bit-vector Boolean term, its side constraints are
 * asserted, and the encoding's literal is tied to the atom's engine variable, or queued as a unit
 * lemma when it is constant. With a combination attached, shared terms are also tied bit by bit to
 * the combination's variables. The clausifier, encoder, if-then-else definitions and shared-term
 * records move through scopes together, so push and pop must stay paired.
 */
#include "smt/fp/fp_bv_eager_solver.h"

#include "smt/bv/aig_word_clausifier.h"
#include "smt/bv/bit_blast_model.h"
#include "smt/bv/direct_word_clausifier.h"
#include "smt/fp/fp_solver_terms.h"

namespace drev::fp {

FpBvEagerSolver::FpBvEagerSolver(FpConfig &config, TermManager *tm, DpllSolver *engine)
    : TheorySolver(tm), engine_(engine), sink_(*engine), encoder_(*tm), ites_(*tm)
{
    if (config.bv_encoding.bit_blast_mode == 0) {
        clausifier_ = std::make_unique<bv::WordClausifier>(*tm);
    } else {
        clausifier_ = std::make_unique<bv::AigWordClausifier>(*tm, config.bv_encoding.bit_blast_mode == 2);
    }
    // The encodings are terms of their own: an atom of the encoding that
    // also stood in the problem (an equality of two stand-ins, say) must not
    // take the engine's variable of that atom, which other theories decide.
    sink_.set_lookup_terms(false);
    set_theory_eq_gate(&takes_no_theory_eqs);
}

FpBvEagerSolver::~FpBvEagerSolver() = default;

void FpBvEagerSolver::set_logger(Logger *l)
{
    TheorySolver::set_logger(l);
    clausifier_->set_logger(l);
}

void FpBvEagerSolver::set_termination_test(TerminationTest *t)
{
    TheorySolver::set_termination_test(t);
    clausifier_->set_termination_test(t);
}

// Constant terms are answered here without reaching the clausifier, as the literals 1 and -1.
// These cannot clash with a variable's literal, because engine variable v is written v + 2:
// variable 0 is literal 2, and its negation is -2.
int FpBvEagerSolver::clausify(const Term *t)
{
    if (t == tm_->get_true_term()) return 1;
    if (t == tm_->get_false_term()) return -1;
    return clausifier_->clausify_atom(t, sink_);
}

void FpBvEagerSolver::assert_side_constraints(const Term *e)
{
    std::vector<const Term *> side;
    encoder_.take_side_constraints(side);
    std::vector<std::pair<const Term *, const Term *>> vars;
    encoder_.take_new_variables(vars); // their values are read through the encodings
    // The bound n is read once because collect appends the definitions it finds to the same
    // vector; the loop visits only the encoder's constraints, while the loop further down asserts
    // both kinds.
    for (size_t i = 0, n = side.size(); i < n; ++i) ites_.collect(side[i], side);
    ites_.collect(e, side);
    for (const Term *s : side) {
        const int u = clausify(s);
        if (u != 1) {
            sink_.clause.assign(1, u);
            sink_.add_clause();
        }
        ++side_constraints_;
    }
}

std::pair<bool, bool> FpBvEagerSolver::tell_atom(const Term *a)
{
    if (!is_fp_atom(*tm_, a)) {
        if (Logger &lg = log(4, "FP"); lg.is_visible()) lg << "FP:BV - don't have to handle this!: " << term_head_to_string(a) << endl;
        return {false, false};
    }
    // Checked before anything is encoded, so a rejected atom leaves no clauses behind. Which
    // sharing is acceptable depends on whether a combination is attached.
    if (const Term *bad = combination_ ? fp_combined_violation(*tm_, a) : fp_unshared_violation(*tm_, a))
        throw error("floating-point term shared with another theory is not supported by the solver (" +
                    std::string(bad->get_symbol()->get_name()) + ")");
    const Term *e = encoder_.encode(a);
    assert_side_constraints(e);
    share_interface_terms();
    ++atoms_;
    const int d = clausify(e);
    // A constant encoding needs no equivalence clauses: the lemma is the atom itself for 1 and its
    // negation for -1.
    if (d == 1 || d == -1) {
        // the engine takes a fixed atom as a unit lemma, at any level
        unit_lemmas_.push_back(make_tlit(a, d == -1));
        return {true, true};
    }
    int v = 0;
    engine_->var_for_term(a, v);
    const int l = v + 2;
    // The two clauses say l implies d and d implies l. With v = 5, l is 7 and the clauses are (7,
    // -d) and (-7, d).
    sink_.add_two_literal_clause(l, -d);
    sink_.add_two_literal_clause(-l, d);
    return {true, true};
}

// The clauses and bits of an atom stay until the engine's scope that made
// them is popped (pop below): another atom may have the same encoding.
void FpBvEagerSolver::retract_atom(const Term *) {}

void FpBvEagerSolver::push()
{
    shared_marks_.push_back(shared_order_.size());
    clausifier_->push();
    encoder_.push();
    ites_.push();
}

void FpBvEagerSolver::pop()
{
    // Undoes the sharing done since the matching push. With a mark of 3 and five terms shared now,
    // the last two lose their bits and can be tied again later.
    if (!shared_marks_.empty()) {
        for (size_t n = shared_marks_.back(); shared_order_.size() > n; shared_order_.pop_back())
            shared_bits_.erase(shared_order_.back());
        shared_marks_.pop_back();
    }
    clausifier_->pop();
    encoder_.pop();
    ites_.pop();
    unit_lemmas_.clear();
}

TheoryLemmaInfo FpBvEagerSolver::get_next_lemma(std::vector<TLit> &clause)
{
    // Needs a non-empty queue, so has_lemma must have returned true first.
    const TLit l = unit_lemmas_.front();
    unit_lemmas_.pop_front();
    clause.assign(1, l);
    TheoryLemmaInfo info;
    info.flags = 1;
    info.term = tlit_atom(l);
    return info;
}

const Term *FpBvEagerSolver::value(const Term *t, bool current)
{
    const bv::BitBlastModel model(*tm_, *clausifier_, *engine_);
    auto bits = [&](const Term *enc) { return model.value(enc, true, current); };
    // A bit-vector term may have an encoding of its own; failing that, it is looked up as the open
    // value of a conversion.
    if (combination_ && tm_->is_bv_type(t->get_type())) {
        if (const Term *enc = encoder_.find_encoding(t)) return bits(enc);
        return encoder_.open_conversion_value(t, bits);
    }
    return fp_value_from_encoding(*tm_, encoder_, t, bits);
}

// Values are compared as term pointers, and a term without a value equals nothing, not even
// another one without a value.
bool FpBvEagerSolver::model_values_equal(const Term *a, const Term *b)
{
    const Term *va = value(a, false);
    return va && va == value(b, false);
}

bool FpBvEagerSolver::is_alien_term(const Term *t) { return is_fp_alien_term(*tm_, t); }

std::vector<std::pair<std::string, std::string>> FpBvEagerSolver::get_statistics()
{
    return {{"fpbv atoms", std::to_string(atoms_)}, {"fpbv side constraints", std::to_string(side_constraints_)},
            {"fpbv clauses", std::to_string(sink_.clause_count())}};
}

void FpBvEagerSolver::add_fpbv_term(const Term *t)
{
    if (!combination_ || shared_bits_.count(t)) return;
    const SymbolTag tag = tm_->symbol_tag(t->get_symbol());
    if (!tm_->is_fp_type(t->get_type()) && !tm_->is_fp_rounding_type(t->get_type()) && tag != SymbolTag::FP_TO_BV &&
        tag != SymbolTag::FP_AS_IEEEBV)
        throw error("shared term the floating-point solver does not define (" +
                    std::string(t->get_symbol()->get_name()) + ")");
    const Term *enc = encoder_.encode(t);
    assert_side_constraints(enc);
    // Tied before the interface terms are shared, so that if sharing brings t back here, the check
    // at the top returns at once.
    tie_to_combination(t, enc);
    share_interface_terms();
}

void FpBvEagerSolver::share_interface_terms()
{
    if (!combination_) return;
    // telling the combination may bring terms back here (add_fpbv_term)
    encoder_.share_interface_terms([this](const Term *t, const Term *v) {
        // The combination is told first, since tying asks it for the term's bits. If the call has
        // already tied t through add_fpbv_term, the next line does nothing.
        combination_->tell_interface_term(t);
        tie_to_combination(t, v);
    });
}

void FpBvEagerSolver::tie_to_combination(const Term *t, const Term *enc)
{
    if (shared_bits_.count(t)) return;
    clausifier_->bit_blast(enc, sink_);
    std::vector<int> bits;
    clausifier_->make_bit_copies(enc, bits, sink_);
    std::vector<const Term *> shared;
    combination_->get_bit_terms(t, shared);
    // The bits are paired by index below, so both sides must have the same number of them.
    if (shared.size() != bits.size())
        throw error("shared term with a bit count the combination does not give it (" +
                    std::string(t->get_symbol()->get_name()) + ")");
    for (size_t i = 0; i < bits.size(); ++i) {
        int v = 0;
        engine_->var_for_term(shared[i], v);
        sink_.add_two_literal_clause(-(v + 2), bits[i]);
        sink_.add_two_literal_clause(v + 2, -bits[i]);
    }
    shared_bits_.emplace(t, std::move(bits));
    shared_order_.push_back(t);
}

void FpBvEagerSolver::get_bit_values(const Term *t, std::vector<dpll::lbool> &out)
{
    out.clear();
    auto it = shared_bits_.find(t);
    // A term that is not shared, or whose sharing was popped, leaves the output empty.
    if (it == shared_bits_.end()) return;
    for (int l : it->second) {
        if (l == 1 || l == -1) {
            out.push_back(l == 1 ? dpll::l_True : dpll::l_False);
            continue;
        }
        // Undoes the offset of 2 and the sign: literal -7 reads variable 5 and flips its value,
        // but an undefined value stays undefined.
        const dpll::lbool b = engine_->value_var((l < 0 ? -l : l) - 2);
        out.push_back(b == dpll::l_Undef || l > 0 ? b : dpll::lbool(b ^ 1));
    }
}

} // namespace drev::fp
