#include "ic3engines/model_manager.h"

#include "smt/terms/term_walker.h"

namespace drev::ic3 {

bool SmtModelManager::is_input(const Term *t) const
{
    return input_set_.find(t) != input_set_.end();
}

// The theory a term's own operator or sort belongs to.
unsigned SmtModelManager::classify(const Term *t) const
{
    const Type *ty = t->get_type();
    if (tm_->is_array_type(ty)) return FEATURE_ARRAYS;
    if (tm_->is_bv_type(ty)) return FEATURE_BV;
    if (ty == tm_->get_int_type() || ty == tm_->get_real_type()) return FEATURE_LA;
    const Symbol *s = t->get_symbol();
    if (ty != tm_->get_bool_type()) return FEATURE_UF;
    if (t->get_arity() > 0 && tm_->is_uninterpreted_function(s)) return FEATURE_UF;
    return 0;
}

void SmtModelManager::preprocess(const std::vector<std::pair<const Term *, const Term *>> &state_vars,
                                 const Term *init, const Term *trans, const std::vector<Property> &props)
{
    state_.clear();
    next_.clear();
    inputs_.clear();
    input_set_.clear();
    TermSet known;
    for (const auto &p : state_vars) {
        if (p.first->get_type() != p.second->get_type()) {
            throw Exception(std::string("state var and next-state var of different type: ") +
                            p.first->get_symbol()->get_name());
        }
        state_.push_back(p.first);
        next_.push_back(p.second);
        known.insert(p.first);
        known.insert(p.second);
    }
    init_ = init;
    trans_ = trans;
    props_ = props;
    klive_data.assign(props.size(), KLiveData{});
    reset_var = nullptr;
    functional = false;
    witness_builders.clear();

    // One walk over all formulas: every variable that is neither a state nor
    // a next-state variable is an input; the operators give the features.
    unsigned mask = 0;
    TermSet seen;
    std::vector<const Term *> stack{init, trans};
    for (const auto &p : props) stack.push_back(p.formula);
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) continue;
        mask |= classify(t);
        if (t->get_arity() == 0) {
            if (tm_->is_variable(t->get_symbol()) && known.find(t) == known.end() &&
                input_set_.insert(t).second) {
                inputs_.push_back(t);
            }
            continue;
        }
        for (uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_arg(i));
    }
    for (const Term *v : state_) mask |= classify(v);
    features_ = mask == 0 ? FEATURE_BOOL : mask;
}

} // namespace drev::ic3
