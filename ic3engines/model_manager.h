// The engines' view of a transition system: state variables with their
// next-state copies, the inputs (every other variable), init, trans and the
// properties, and the feature mask computed when the model is preprocessed.
#pragma once

#include <memory>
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

// The k-liveness encoding of one liveness property (encodings.cpp).
struct KLiveData {
    const Term *counter = nullptr;
    const Term *time_copy = nullptr;
    const Term *bound_var = nullptr;
    const Term *bound = nullptr;
    const Term *zeno_event = nullptr;
    const Term *freeze_lit = nullptr;
    bool initialized = false;
};

class PropertyWitnessBuilder;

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

    // ---- rewritings of the system by the encodings (encodings.cpp) ----
    // A new state variable and its next-state variable, both Boolean or
    // both of one sort; made as fresh constants named `name` and
    // `name`.next.
    const Term *make_var(const std::string &name, const Type *type);
    void add_input(const Term *v);
    void set_init(const Term *f) { init_ = f; }
    void set_trans(const Term *f) { trans_ = f; }
    void set_property(size_t i, const Term *f) { props_[i].formula = f; }
    const Term *next_of(const Term *state_var) const;
    bool is_state_var(const Term *t) const;
    // Per property, reset by preprocess.
    std::vector<KLiveData> klive_data;
    const Term *kzeno_time_var = nullptr;
    const Term *reset_var = nullptr;
    bool functional = false;
    // The builders that map a witness of the encoded system back, in the
    // order the encodings added them.
    std::vector<std::shared_ptr<PropertyWitnessBuilder>> witness_builders;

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
