// Ad-hoc value calculators: after a satisfiable check, for a free-coding
// step whose fresh variable got a value that its definition does not have
// yet, the calculator of the definition's operator chooses values for the
// free inputs of the definition so that it takes that value.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "smt/terms/symbol.h"
#include "smt/terms/term.h"
#include "smt/utils/exception.h"

namespace drev {

class FreeCoder;
class Logger;
class TermManager;

namespace adhoccalculator {

// What a calculator needs of the model under construction. The model store
// implements it; tests implement it over a plain assignment.
class CalculatorModel {
public:
    virtual ~CalculatorModel() = default;
    // The term evaluated in the model as far as it goes.
    virtual const Term *get_normalized(const Term *t) = 0;
    // A concrete value: a numeral, true or false, an uninterpreted-sort value.
    virtual bool is_model_value(const Term *t) = 0;
    // Gives every still undefined part of `t` a value; `counter` numbers the
    // values invented along the way.
    virtual void concretize(const Term *t, uint64_t &counter) = 0;
    // Asserts a literal into the model; raises "Invalid model" when it
    // contradicts what the model holds.
    virtual void assert_literal(const Term *lit) = 0;
    // Records the value of a Boolean term in the model's value map.
    virtual void set_bool_value(const Term *t, const Term *value) = 0;
    // Log writer of model construction (section "MODELSTORE").
    virtual Logger &log(int level) = 0;
};

class AdHocCalculator {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };

    AdHocCalculator(TermManager *tm, CalculatorModel *model, FreeCoder *fc) : tm_(tm), model_(model), fc_(fc) {}
    virtual ~AdHocCalculator() = default;
    // Chooses values for the free arguments of `definition` so that it
    // evaluates to `value`; raises error when it cannot.
    virtual void compute(const Term *definition, const Term *value) = 0;

protected:
    // Replaces `a` by its model value and answers false, or leaves a free
    // input alone and answers true.
    bool resolve_argument(const Term *&a);
    void assign_value(const Term *a, const Term *x);

    TermManager *tm_;
    CalculatorModel *model_;
    FreeCoder *fc_;
};

// One calculator per operator that the free-input tests may accept, keyed by
// the operator's tag.
std::vector<std::pair<SymbolTag, std::unique_ptr<AdHocCalculator>>> make_calculators(TermManager *tm,
                                                                                      CalculatorModel *model,
                                                                                      FreeCoder *fc);

} // namespace adhoccalculator
} // namespace drev
