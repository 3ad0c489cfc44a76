// The transition system over SMT terms that the SMT engines check. It keeps
// the AIG view of its base (init, trans and properties as literals; theory
// atoms are AIG inputs) and adds the term view: state variables with their
// next-state copies, inputs and the maps between them. `preprocess` hands a
// purely propositional model to the Boolean base and computes the feature
// mask from which the engine is chosen.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ic3engines/model_manager.h"

namespace drev::ic3 {

enum FeatureBits : unsigned {
    FEATURE_BOOL = 1,       // propositional, handed to the Boolean base
    FEATURE_LA = 2,         // integer or real sub-terms
    FEATURE_UF = 4,         // uninterpreted functions of arity > 0
    FEATURE_BV = 8,         // bit-vector sub-terms
    FEATURE_ARRAYS = 16,    // array sub-terms
    FEATURE_FUNCTIONAL = 32 // the functional encoding has been applied
};

// The k-liveness (and k-zeno) encoding of one property; all null and not
// initialized until the encoding is built.
struct KLiveData {
    const Term *counter = nullptr;
    const Term *time_copy = nullptr;
    const Term *bound_var = nullptr;
    const Term *bound = nullptr;
    AigLiteral zeno_event = 0;
    AigLiteral freeze_lit = 0;
    bool initialized = false;
};

class SmtModelManager : public ModelManager {
public:
    explicit SmtModelManager(TermManager *tm);
    ~SmtModelManager() override;

    // Throws ModelManager::error: "init contains Term-ITEs", "trans contains
    // Term-ITEs", "property contains Term-ITEs", and the base's three.
    void preprocess(const StateVarMap &state_vars, const Term *init, const Term *trans,
                    const PropertyList &props) override;
    bool is_boolean() const override { return boolean_model_; }
    bool is_state_var(AigLiteral l) const override;
    AigLiteral get_next(AigLiteral l) override;
    AigLiteral get_cur(AigLiteral l) override;
    AigLiteral get_init() override { return init_; }
    AigLiteral get_trans() override { return trans_; }
    // Named ".{sv}N" with N the variable counter.
    AigLiteral new_state_var() override;
    virtual unsigned get_features() const { return features_; }

    // A new variable; with a next copy (named name + ".next") it becomes a
    // state variable at the end of state_terms / next_terms.
    const Term *make_var(const Type *type, const std::string &name, bool with_next);
    const Term *make_var_copy(const Term *var, const std::string &suffix, bool with_next);
    bool is_state_term(const Term *t) const { return state_term_set_.find(t) != state_term_set_.end(); }
    bool is_input_term(const Term *t) const { return input_term_set_.find(t) != input_term_set_.end(); }
    bool is_next_term(const Term *t) const { return next_term_set_.find(t) != next_term_set_.end(); }
    // Null when absent.
    const Term *next_term(const Term *t) const;
    const Term *cur_term(const Term *t) const;
    // Every variable of the term is a state variable (or, admitted, an input).
    bool is_state_formula(const Term *t, bool admit_inputs);
    bool is_input_formula(const Term *t);
    // NOT (a AND NOT b).
    AigLiteral aig_implies(AigLiteral a, AigLiteral b);
    // Marks the input terms an engine adds itself.
    void add_input_term(const Term *t);
    void set_features(unsigned f) { features_ = f; }
    void set_functional(bool f) { functional_ = f; }
    void set_init(AigLiteral l) { init_ = l; }
    void set_trans(AigLiteral l) { trans_ = l; }
    AigLiteral reset_lit() const { return reset_lit_; }
    void set_reset_lit(AigLiteral l) { reset_lit_ = l; }

    // Replaces every state variable by its next-state variable.
    class NextStateRewriter {
    public:
        explicit NextStateRewriter(SmtModelManager &m) : m_(m) {}
        const Term *rewrite(const Term *t);

    private:
        SmtModelManager &m_;
        TermMap memo_;
    };

    std::vector<const Term *> state_terms; // ascending term id
    std::vector<const Term *> next_terms;  // next_terms[i] is the next of state_terms[i]
    std::vector<const Term *> input_terms; // ascending term id
    std::vector<const Term *> params;
    std::vector<const Term *> predicates;
    const Term *kzeno_time_var = nullptr;
    std::vector<KLiveData> klive_data; // per property; empty for a propositional model

private:
    unsigned term_features(const Term *t);
    bool is_term_ite_free(const Term *t);

    TermSet state_term_set_;
    TermSet input_term_set_;
    TermSet next_term_set_;
    TermMap term_next_map_;
    TermMap term_cur_map_;
    bool boolean_model_ = true;
    unsigned features_ = FEATURE_BOOL;
    HashMap<const Term *, bool> state_formula_cache_[2]; // by admit_inputs
    std::uint64_t var_count_ = 1;
    AigLiteral reset_lit_ = 0;
};

} // namespace drev::ic3
