#include "smt/preprocess/constraint_encoder.h"

#include <string>

#include "smt/dpll/foundation.h"
#include "smt/preprocess/construct_encoders.h"
#include "smt/preprocess/term_ite_encoder.h"
#include "smt/terms/term_manager.h"

namespace drev {

ConstraintEncoder::ConstraintEncoder(TermManager &tm, Options options, int32_t call_limit)
    : tm_(tm), abstract_ites_(options.abstract_ites)
{
    ite_encoder_ = new TermIteEncoder(tm, options.ite_minimization, int64_t(call_limit),
                                      options.term_ite_simplification);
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

// Every distinct subterm is offered to the encoder of its tag once, before
// its arguments; the arguments of encoded terms are walked too.
bool ConstraintEncoder::enter(const Term *t)
{
    auto it = encoders_.find(static_cast<uint32_t>(tm_.symbol_tag(t->get_symbol())));
    if (it != encoders_.end()) {
        if (termination_test_) {
            termination_test_->check();
        }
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
        std::vector<const Term *> stack{r};
        abstract_term_ites(stack, cache);
        r = cache[r];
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
        std::vector<const Term *> stack(out);
        stack.push_back(f);
        abstract_term_ites(stack, cache);
        f = cache[f];
        for (const Term *&s : out) {
            s = cache[s];
        }
    }
    return f;
}

const Term *ConstraintEncoder::ite_constant(const Term *t)
{
    const std::string name = ".ite" + std::to_string(t->id);
    const Symbol *s = tm_.get_signature()->find(name.c_str());
    if (s == nullptr) {
        s = tm_.make_symbol(name, t->get_symbol()->get_result_type());
    }
    return tm_.make_constant(s);
}

// Replaces every term-ITE by its constant; the ITE's own arguments are not
// entered (their definitions live in the side constraints).
void ConstraintEncoder::abstract_term_ites(std::vector<const Term *> &stack, TermMap &cache)
{
    std::vector<const Term *> args;
    while (!stack.empty()) {
        const Term *u = stack.back();
        if (cache.contains(u)) {
            stack.pop_back();
            continue;
        }
        if (tm_.is_term_ite(u->get_symbol())) {
            cache[u] = ite_constant(u);
            stack.pop_back();
            continue;
        }
        bool pushed = false;
        for (uint64_t i = u->get_arity(); i-- > 0;) {
            if (!cache.contains(u->get_arg(i))) {
                stack.push_back(u->get_arg(i));
                pushed = true;
            }
        }
        if (pushed) {
            continue;
        }
        stack.pop_back();
        args.clear();
        for (uint64_t i = 0; i < u->get_arity(); ++i) {
            args.push_back(cache[u->get_arg(i)]);
        }
        cache[u] = u->get_arity() == 0 ? u : tm_.make_term(u->get_symbol(), args);
    }
}

} // namespace drev
