// Rewrites of a Horn clause list towards one relation in clauses with at
// most one body atom: local variables defined by equations are substituted
// away (inline_locals), clauses of one shape are merged (collapse),
// relations with a single non-recursive definition are resolved away
// (elim_nonrec, after which the locals it brings in are inlined again),
// bodies of three or more atoms are split into binary steps
// (reduce_clauses), and the relations left become one relation `.{rel}`
// whose arguments hold every relation's arguments and a location in binary
// (combine_relations; an argument that a clause copies from or to another
// relation's argument shares that argument's slot). Every pass keeps the
// clause set's meaning: it has a model exactly when the input has one.
#pragma once

#include <string>
#include <vector>

#include "ic3engines/horn_parser.h"
#include "smt/utils/logger.h"

namespace drev::ic3 {

// Fresh constants `.<prefix>{N}`, N counting over all sorts.
class FreshVariablePool {
public:
    FreshVariablePool(TermManager *tm, std::string prefix, int counter = 1)
        : tm_(tm), prefix_(std::move(prefix)), counter(counter)
    {
    }
    const Term *get(const Type *sort);

private:
    TermManager *tm_;
    std::string prefix_;

public:
    int counter;
};

// Appends the conjuncts of f to out, each once, in the order met (a negated
// disjunction counts as the conjunction of the negated disjuncts); true is
// no conjunct.
void flatten_conjunction(TermManager *tm, const Term *f, std::vector<const Term *> &out);

class HornClauseOptimizer {
public:
    HornClauseOptimizer(Logger &logger, TermManager *tm, bool reduction, bool collapse, bool combination,
                        int level)
        : logger_(logger), tm_(tm), reduction_(reduction), collapse_(collapse), combination_(combination),
          level_(level), resolution_pool_(tm, ".", 0)
    {
    }

    bool optimize(const std::vector<HornClause> &in);
    const std::vector<HornClause> &clauses() const { return clauses_; }

    bool inline_locals(const std::vector<HornClause> &in, std::vector<HornClause> &out);
    bool collapse(const std::vector<HornClause> &in, std::vector<HornClause> &out);
    bool elim_nonrec(const std::vector<HornClause> &in, std::vector<HornClause> &out);
    bool reduce_clauses(const std::vector<HornClause> &in, std::vector<HornClause> &out);
    bool combine_relations(const std::vector<HornClause> &in, std::vector<HornClause> &out);
    void merge_clauses(const HornClause &src, HornClause &dst);
    bool resolve(const HornClause &a, const HornClause &def, HornClause &out);
    const Symbol *make_bin_relation(const Term *p, const Term *q);
    const Term *make_location_cube(const std::vector<const Term *> &bits, size_t number);

private:
    Logger &logger_;
    TermManager *tm_;
    bool reduction_, collapse_, combination_;
    int level_;
    // One pool for every resolution of the optimiser, so that no two
    // resolutions can hand out the same name.
    FreshVariablePool resolution_pool_;
    std::vector<HornClause> clauses_;
};

} // namespace drev::ic3
