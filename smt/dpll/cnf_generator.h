// Tseitin conversion of Boolean formulas into clauses of the DPLL engine.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/term_structure_walker.h"
#include "smt/terms/term.h"

namespace drev {

class TermManager;

class CNFGenerator {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };
    virtual ~CNFGenerator() = default;
    virtual void convert(const Term *formula) = 0;
    virtual void push() = 0;
    virtual void pop() = 0;
    virtual void set_termination_test(TerminationTest *t) { termination_ = t; }

protected:
    TerminationTest *termination_ = nullptr;
};

// Turns atoms into DPLL literals and hands finished clauses to the engine.
class DpllClauseSink {
public:
    DpllClauseSink(TermManager *tm, DpllSolver *solver, bool standalone)
        : tm_(tm), solver_(solver), standalone_(standalone) {}
    void clear_clause() { clause_.clear(); }
    int declare_atom(const Term *t);
    void add_literal(const Term *t, bool negated);
    // Replaces t by the atom under its not-applications, flipping negated
    // once for each.
    void strip_negations(const Term *&t, bool &negated) const;
    // The stored record, or null; with the standalone flag a clause the
    // engine dropped still yields a record, which the caller then owns
    // (last_record_owned() tells which).
    Clause *add_clause();
    bool last_record_owned() const { return last_owned_; }
    const DpllSolver &solver() const { return *solver_; }
    const std::vector<dpll::Lit> &clause() const { return clause_; }
    // The polarity of a Boolean atom in the asserted formulas (0 unknown, 1
    // only negative, 2 only positive, 3 both), read for new atoms when the
    // engine's initial phase mode is 2; the preprocessing side installs it
    // from its polarity checker. Empty: no polarity information.
    using PolaritySource = std::function<int(const Term *)>;
    void set_polarity_source(PolaritySource p) { polarity_ = std::move(p); }

private:
    TermManager *tm_;
    DpllSolver *solver_;
    PolaritySource polarity_;
    std::vector<dpll::Lit> clause_;
    bool standalone_;
    bool last_owned_ = false;
};

template <class Sink>
class TseitinCNFGenerator : public CNFGenerator {
public:
    TseitinCNFGenerator(TermManager *tm, Sink *sink);
    void convert(const Term *formula) override;
    void push() override;
    void pop() override;

private:
    enum Kind { Atom, And, Or, Not, Iff, Const };
    Kind kind(const Term *t) const;
    int occurrences(const Term *t) const { return counts_.get(t); }
    bool is_direct_clause(const Term *c);
    bool flatten_clause(const Term *c, bool neg, std::vector<std::pair<const Term *, bool>> &lits) const;
    void encode_clauses(const Term *c, bool neg);
    void encode_definitions(const Term *c);
    void collect_operands(const Term *t);
    void define(const Term *t);
    void mark(TermBits &bits, std::vector<const Term *> &trail, const Term *t);
    void emit(std::initializer_list<std::pair<const Term *, bool>> lits);
    void emit_lits(const std::vector<std::pair<const Term *, bool>> &lits);

    TermManager *tm_;
    Sink *sink_;
    TermStructureWalker walker_;
    TermStructureWalker::CountTable counts_;
    TermStructureWalker::ShapeTable shapes_;
    TermBits defined_, clause_encoded_;
    std::vector<const Term *> work_, operands_;
    std::vector<const Term *> defined_trail_, encoded_trail_, formula_trail_;
};

extern template class TseitinCNFGenerator<DpllClauseSink>;

} // namespace drev
