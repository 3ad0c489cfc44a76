/*
 * Rewrites a Boolean formula in two bottom-up passes: the first replaces equivalences by a
 * conjunction of two disjunctions, the second moves negations down to the atoms. A term stays on
 * an explicit stack until the images of its arguments are cached, and its own image is then built
 * from them. The order of the passes matters, since the second has no case for a negated
 * equivalence.
 */
#include "smt/qe/nnf_converter.h"

namespace drev::existelim {

bool NnfConverter::is_connective(const Term *t) const
{
    // A term with another symbol is an atom whatever its arguments are, so connectives nested
    // below it, say in the condition of an if-then-else, stay as they are.
    const Symbol *s = t->get_symbol();
    return s == manager_->get_and_symbol() || s == manager_->get_or_symbol() || s == manager_->get_not_symbol() ||
           s == manager_->get_iff_symbol();
}

const Term *NnfConverter::expand_iffs(const Term *f)
{
    stack_.assign(1, f);
    while (!stack_.empty()) {
        const Term *t = stack_.back();
        if (expanded_.count(t)) {
            stack_.pop_back();
            continue;
        }
        if (!is_connective(t)) {
            stack_.pop_back();
            expanded_[t] = t;
            continue;
        }
        args_.clear();
        bool pushed = false;
        for (uint64_t i = 0; i < t->get_arity(); ++i) {
            auto it = expanded_.find(t->get_arg(i));
            if (it != expanded_.end()) {
                args_.push_back(it->second);
            } else {
                stack_.push_back(t->get_arg(i));
                pushed = true;
            }
        }
        // args_ may have gaps at this point, so it is given up; the next visit collects it anew,
        // complete and in order.
        if (pushed) continue;
        stack_.pop_back();
        if (t->get_symbol() == manager_->get_iff_symbol()) {
            const Term *a = args_[0], *b = args_[1];
            expanded_[t] = manager_->make_and(manager_->make_or(manager_->make_not(a), b),
                                              manager_->make_or(manager_->make_not(b), a));
        } else {
            expanded_[t] = manager_->make_term(t->get_symbol(), args_);
        }
    }
    return expanded_[f];
}

const Term *NnfConverter::push_negations(const Term *f)
{
    // The polarity takes the lowest address bit, so terms must lie at even addresses.
    auto key = [](const Term *t, bool negative) { return reinterpret_cast<uintptr_t>(t) | uintptr_t(negative); };
    stack_.assign(1, f);
    polarities_.assign(1, false);
    while (!stack_.empty()) {
        const Term *t = stack_.back();
        const bool p = polarities_.back();
        if (polar_image_.count(key(t, p))) {
            stack_.pop_back();
            polarities_.pop_back();
            continue;
        }
        if (!is_connective(t)) {
            stack_.pop_back();
            polarities_.pop_back();
            polar_image_[key(t, p)] = p ? manager_->make_not(t) : t;
            continue;
        }
        const bool is_not = t->get_symbol() == manager_->get_not_symbol();
        // For (not (and a b)) entered with p false, q is true: the and is visited as negative and
        // becomes (or (not a) (not b)), and the not takes over that image unchanged.
        const bool q = is_not ? !p : p;
        args_.clear();
        bool pushed = false;
        for (uint64_t i = 0; i < t->get_arity(); ++i) {
            auto it = polar_image_.find(key(t->get_arg(i), q));
            if (it != polar_image_.end()) {
                args_.push_back(it->second);
            } else {
                stack_.push_back(t->get_arg(i));
                polarities_.push_back(q);
                pushed = true;
            }
        }
        if (pushed) continue;
        stack_.pop_back();
        polarities_.pop_back();
        const Term *image;
        if (is_not) {
            image = args_[0];
        } else if (p && t->get_symbol() == manager_->get_and_symbol()) {
            image = args_[0];
            for (size_t i = 1; i < args_.size(); ++i) image = manager_->make_or(image, args_[i]);
        } else if (p && t->get_symbol() == manager_->get_or_symbol()) {
            image = args_[0];
            for (size_t i = 1; i < args_.size(); ++i) image = manager_->make_and(image, args_[i]);
        } else {
            // Only an and or an or in positive position arrives here, because expand_iffs has run
            // before.
            image = manager_->make_term(t->get_symbol(), args_);
        }
        polar_image_[key(t, p)] = image;
    }
    return polar_image_[key(f, false)];
}

const Term *NnfConverter::convert(const Term *formula)
{
    expanded_.clear();
    polar_image_.clear();
    return push_negations(expand_iffs(formula));
}

} // namespace drev::existelim
