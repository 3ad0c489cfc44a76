// Constraint encoding: term-level constructs that no theory solver handles
// (term if-then-else, floor, integer congruences, products with an ITE
// factor over numerals, integer/bit-vector conversions) get definitional
// side constraints in the remaining language, conjoined to the formula.
// Before the walk, term-ITE minimisation and simplification run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "smt/terms/symbol.h"
#include "smt/terms/term.h"
#include "smt/terms/term_walker.h"
#include "smt/utils/exception.h"
#include "smt/utils/hash_table.h"
#include "smt/utils/number.h"

namespace drev {

class TermManager;
class TerminationTest;
class TermIteEncoder;

class ConstraintEncoder : private TermDagVisitor {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };

    // One encoder per construct.
    class enc_fun {
    public:
        virtual ~enc_fun() = default;
        virtual SymbolTag get_tag() const = 0;
        // Appends the definitional constraints of the occurrence `t`.
        virtual bool encode(TermManager &tm, const Term *t, std::vector<const Term *> &out) = 0;
    };

    struct Options {
        bool abstract_ites = false;
        bool term_ite_simplification = false;
        bool ite_minimization = false;
        // An occurrence met again (in a later formula) keeps the fresh
        // constants of its first encoding (congruences, integer to
        // bit-vector conversions); its constraints come again all the same.
        // Off, each formula gets constants of its own (an interpolating
        // caller keeps the constants of its partitions apart).
        bool reuse_constants = false;
    };

    ConstraintEncoder(TermManager &tm, Options options, int32_t call_limit);
    ~ConstraintEncoder() override;
    ConstraintEncoder(const ConstraintEncoder &) = delete;
    ConstraintEncoder &operator=(const ConstraintEncoder &) = delete;

    void set_termination_test(TerminationTest *test);
    // Receives each equality that defines a term if-then-else by its branches.
    void set_ite_definition_sink(std::function<void(const Term *)> sink);
    // The encoded formula with its side constraints conjoined.
    const Term *encode(const Term *f);
    // The encoded formula alone; `out` receives the side constraints.
    const Term *encode_with_side_constraints(const Term *f, std::vector<const Term *> &out);
    // Each constant that stands for a term if-then-else (abstract_ites),
    // with that term as the encoder was given it.
    const TermMap &ite_definitions() const { return ite_definitions_; }

private:
    bool enter(const Term *t) override;
    void finish(const Term *) override {}
    const Term *abstract_term_ites(const Term *root, TermMap &cache);
    const Term *ite_constant(const Term *t);

    TermManager &tm_;
    TerminationTest *termination_test_ = nullptr;
    std::vector<const Term *> side_constraints_;
    HashMap<uint32_t, enc_fun *> encoders_;
    TermIteEncoder *ite_encoder_ = nullptr;
    bool abstract_ites_;
    TermMap ite_definitions_;
};

} // namespace drev
