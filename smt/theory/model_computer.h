// Model values across theories for the array theory: values of index and
// element terms come from the theories that own their sorts, and terms the
// array theory introduces become interface terms of those theories.
#pragma once

#include <unordered_map>

#include "smt/terms/term_manager.h"

namespace drev {

class TheoryManager;
class TheorySolver;

namespace arr {
class ModelComputer {
public:
    virtual ~ModelComputer() = default;
    // true when it has just rebuilt the models of the other theories
    virtual bool ensure_models() = 0;
    virtual const Term *get_value(const Term *t) = 0;
    virtual void add_shared_term(const Term *t) = 0;
    virtual int get_value_level(const Term *t) = 0;
    virtual const Term *default_array_value(const Type *array_sort) = 0;
};
} // namespace arr

class TManagerModelComputer : public arr::ModelComputer {
public:
    TManagerModelComputer(TheoryManager *manager, size_t array_index)
        : manager_(manager), array_index_(array_index)
    {
    }
    bool ensure_models() override;
    const Term *get_value(const Term *t) override;
    void add_shared_term(const Term *t) override;
    int get_value_level(const Term *t) override;
    const Term *default_array_value(const Type *array_sort) override;

    void set_stale() { stale_ = true; }
    bool is_stale() const { return stale_; }
    // For a value v of an uninterpreted sort that is a class member, not a
    // value: the abstract value of that class, given on first request (see
    // model_computer.cpp); any other v itself.
    const Term *abstract_value(const Term *v);
    // A new model: values of uninterpreted sorts are given afresh.
    void clear_abstract_values() { abstract_values_.clear(); }
    // the theory owning the sort of t (the array solver skipped), or null
    TheorySolver *owner_solver(const Term *t);

private:
    bool is_alien_sort(TheorySolver *s, const Term *t);

    TheoryManager *manager_;
    bool stale_ = false;
    size_t array_index_;
    std::unordered_map<const Type *, const Term *> sort_representatives_;
    // per element sort, the constant that default arrays hold
    std::unordered_map<const Type *, const Term *> default_elements_;
    // equality-solver value of a class -> its abstract value
    std::unordered_map<const Term *, const Term *> abstract_values_;
    uint64_t abstract_counter_ = 0;
};

} // namespace drev
