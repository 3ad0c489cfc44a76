/*
 * Simplifies the formula with the ITE encoder, then walks it once, looks up each distinct subterm
 * by its symbol tag and lets the encoder found there append to side_constraints_. The two public
 * entries differ in whether those constraints are conjoined to the result or handed over as a
 * list. ITE abstraction, when on, comes last, so that the constraints lose their term-ITEs
 * together with the formula.
 */
#include "smt/preprocess/constraint_encoder.h"

#include <string>

#include "smt/dpll/foundation.h"
#include "smt/preprocess/construct_encoders.h"
#include "smt/preprocess/dag_walk.h"
#include "smt/preprocess/term_ite_encoder.h"
#include "smt/terms/term_manager.h"

namespace drev {

ConstraintEncoder::ConstraintEncoder(TermManager &tm, Options options, int32_t call_limit)
    : tm_(tm), abstract_ites_(options.abstract_ites)
{
    ite_encoder_ = new TermIteEncoder(tm, options.ite_minimization, int64_t(call_limit),
                                      options.term_ite_simplification);
    // The map owns the encoders, ite_encoder_ included, which is a second pointer to one of them
    // and must not be deleted separately. Tags must stay distinct: a later entry with the same tag
    // would replace an earlier one and leave it undeleted.
    for (enc_fun *e : std::initializer_list<enc_fun *>{
             ite_encoder_, new IntModCongrEncoder(options.reuse_constants), new FloorEncoder(), new TimesIteEncoder(),
             new IntToBvEncoder(options.reuse_constants),
             new IntFromBvEncoder(SymbolTag::INT_FROM_UBV), new IntFromBvEncoder(SymbolTag::INT_FROM_SBV)}) {
        encoders_[static_cast<uint32_t>(e->get_tag())] = e;
    }
}

ConstraintEncoder::~ConstraintEncoder()
{
    for (auto &[tag, e] : encoders_) {
        delete e;
    }
}

void ConstraintEncoder::set_termination_test(TerminationTest *test)
{
    termination_test_ = test;
    ite_encoder_->set_termination_test(test);
}

void ConstraintEncoder::set_ite_definition_sink(std::function<void(const Term *)> sink)
{
    ite_encoder_->set_definition_sink(std::move(sink));
}

// Every distinct subterm is offered to the encoder of its tag once, before
// its arguments; the arguments of encoded terms are walked too.
bool ConstraintEncoder::enter(const Term *t)
{
    auto it = encoders_.find(static_cast<uint32_t>(tm_.symbol_tag(t->get_symbol())));
    if (it != encoders_.end()) {
        if (termination_test_) {
            termination_test_->check();
        }
        // The answer is not used: a product that TimesIteEncoder turns down simply gets no
        // constraint. Terms first made inside a constraint are not walked.
        it->second->encode(tm_, t, side_constraints_);
    }
    return false;
}

const Term *ConstraintEncoder::encode(const Term *f)
{
    f = ite_encoder_->simplify(f);
    side_constraints_.clear();
    {
        TermDagWalker walker(*this, &tm_.get_term_marks());
        walker.walk(f, true);
    }
    const Term *r = f;
    for (const Term *s : side_constraints_) {
        r = tm_.make_and(r, s);
    }
    side_constraints_.clear();
    if (abstract_ites_) {
        TermMap cache;
        r = abstract_term_ites(r, cache);
    }
    return r;
}

const Term *ConstraintEncoder::encode_with_side_constraints(const Term *f, std::vector<const Term *> &out)
{
    f = ite_encoder_->simplify(f);
    side_constraints_.clear();
    {
        TermDagWalker walker(*this);
        walker.walk(f, false);
    }
    out.clear();
    out.swap(side_constraints_);
    if (abstract_ites_) {
        TermMap cache;
        f = abstract_term_ites(f, cache);
        // Constraints mention the same ITEs as the formula, so they share its cache.
        for (const Term *&s : out) {
            s = abstract_term_ites(s, cache);
        }
    }
    return f;
}

const Term *ConstraintEncoder::ite_constant(const Term *t)
{
    // The name follows from the term's id, so a later call with a new cache finds the same symbol
    // again: the ITE with id 42 is .ite42 each time.
    const std::string name = ".ite" + std::to_string(t->id);
    const Symbol *s = tm_.get_signature()->find(name.c_str());
    if (s == nullptr) {
        s = tm_.make_symbol(name, t->get_symbol()->get_result_type());
    }
    const Term *c = tm_.make_constant(s);
    ite_definitions_[c] = t;
    return c;
}

// Replaces every term-ITE by its constant; the ITE's own arguments are not
// entered (their definitions live in the side constraints).
const Term *ConstraintEncoder::abstract_term_ites(const Term *root, TermMap &cache)
{
    return map_post_order(
        root, cache,
        [&](const Term *u) -> const Term * { return tm_.is_term_ite(u->get_symbol()) ? ite_constant(u) : nullptr; },
        [&](const Term *u, std::vector<const Term *> &args) { return rebuild_with(tm_, u, args); });
}

} // namespace drev
