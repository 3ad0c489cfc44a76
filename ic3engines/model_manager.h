// The engines' view of a transition system: state variables with their
// next-state copies, the inputs (every other variable), init, trans and the
// properties, and the feature mask computed when the model is preprocessed.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "smt/terms/term_manager.h"

namespace drev::ic3 {

enum FeatureBits : unsigned {
    FEATURE_BOOL = 1,
    FEATURE_LA = 2,
    FEATURE_UF = 4,
    FEATURE_BV = 8,
    FEATURE_ARRAYS = 16,
};

struct Property {
    const Term *formula;
    int kind; // 0 invariant, 1 liveness
};

class SmtModelManager {
public:
    explicit SmtModelManager(TermManager *tm) : tm_(tm) {}
    SmtModelManager(const SmtModelManager &) = delete;
    SmtModelManager &operator=(const SmtModelManager &) = delete;

    TermManager *term_manager() const { return tm_; }

    // Takes the model and computes the inputs and the feature mask; throws
    // when a state variable and its next-state variable differ in sort.
    void preprocess(const std::vector<std::pair<const Term *, const Term *>> &state_vars, const Term *init,
                    const Term *trans, const std::vector<Property> &props);

    const std::vector<const Term *> &state_vars() const { return state_; }
    const std::vector<const Term *> &next_vars() const { return next_; }
    const std::vector<const Term *> &inputs() const { return inputs_; }
    const Term *init() const { return init_; }
    const Term *trans() const { return trans_; }
    const std::vector<Property> &properties() const { return props_; }
    unsigned features() const { return features_; }
    bool is_boolean() const { return features_ & FEATURE_BOOL; }
    bool is_input(const Term *t) const;

    std::vector<const Term *> params;
    std::vector<const Term *> predicates;

private:
    unsigned classify(const Term *t) const;

    TermManager *tm_;
    std::vector<const Term *> state_, next_, inputs_;
    const Term *init_ = nullptr;
    const Term *trans_ = nullptr;
    std::vector<Property> props_;
    unsigned features_ = 0;
    TermSet input_set_;
};

} // namespace drev::ic3
