// Linear Diophantine equations for the integer layer: decides whether a set
// of linear equations has an integer solution by eliminating, one at a time,
// the variable with the smallest absolute coefficient; a coefficient other
// than ±1 is first reduced by introducing a fresh integer variable.
//
// An equation is a LinearCombination read as "combination = 0". Each input
// equation i carries a tag term 1·x(-i) on the negative variable -i; tags are
// never eliminated, so the tag terms of any derived equation say which input
// equations it combines and with which multipliers. An equation made by a
// split with fresh variable t has id -t.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

#include "smt/la/linear_combination.h"
#include "smt/utils/hash_table.h"
#include "smt/utils/number.h"

namespace drev {
class TerminationTest;
}

namespace drev::laz {

class FreshVarProvider;

class DiophantineSolver {
public:
    struct VarQueueEntry {
        Number coeff;
        int32_t var;
        int32_t eq_id;
    };

    // Incremental mode: equations are solved as they are added and undone
    // with pop. One-shot mode: reset, add_equation..., solve.
    DiophantineSolver(FreshVarProvider *fresh, bool incremental);

    void set_termination_test(TerminationTest *t) { termination_test = t; }
    // False when a conflict is known now.
    bool add_equation(int32_t id, const la::LinearCombination &lc);
    bool solve();
    int32_t pop();
    int32_t top_equation_id() const;
    void reset();

    bool is_fresh_var(int32_t v) const { return v > 0 && fresh_var_set.contains(v); }
    bool is_substituted(int32_t v) const { return substituted_vars.contains(v); }
    bool has_equation(int32_t id) const { return equations.contains(id); }
    // The eliminated variables that are not fresh ones, in increasing order.
    std::vector<int32_t> eliminated_vars() const;
    uint64_t num_equations() const { return equations.size(); }
    bool is_consistent() const { return consistent; }
    // Appends the input equations (and multipliers) that combine into the
    // equation found to have no integer solution.
    void get_conflict_explanation(std::vector<int32_t> &ids, std::vector<Number> *multipliers) const;

    // Adds to out the rewriting of in over the remaining variables, divided
    // by the gcd g of its coefficients (stored in *gcd); eq_ids (and
    // multipliers) name the input equations used. True when any eliminated
    // variable was replaced.
    bool substitute(const la::LinearCombination &in, la::LinearCombination &out, std::vector<int32_t> &eq_ids,
                    Number *gcd, std::vector<Number> *multipliers) const;
    // Snapshot of the definitions, read by get_solution.
    void build_solution_map();
    // Adds to out the value of v over the variables left free; false when v
    // was not eliminated at the last snapshot.
    bool get_solution(int32_t v, la::LinearCombination &out) const;
    void dump(std::ostream &os) const;
    void print() const;

    // The equation of an id (it must exist); for readers of the tableau.
    const la::LinearCombination &equation(int32_t id) const { return equations.find(id)->second; }

private:
    void register_var(int32_t v);
    static bool is_infeasible(const la::LinearCombination &e);
    void enqueue(const la::LinearCombination &e, int32_t id);
    void build_var_queue();
    bool process_queue();
    int32_t split_equation(la::LinearCombination &e, int32_t v, la::LinearCombination &fresh_eq);
    bool eliminate(int32_t v, int32_t id, const la::LinearCombination &def);
    bool apply_substitutions(const la::LinearCombination &in, la::LinearCombination &out) const;
    // The definition of an eliminated variable over the variables left free
    // (and the tags), kept in resolved until the equations change.
    const la::LinearCombination &resolved_definition(int32_t v) const;

    FreshVarProvider *fresh_vars;
    std::vector<int32_t> var_trail;
    HashSet<int32_t> fresh_var_set;
    HashMap<int32_t, la::LinearCombination> equations;
    HashMap<int32_t, int32_t> substituted_vars;
    HashMap<int32_t, int32_t> substituted_eqs;
    std::vector<VarQueueEntry> var_queue;
    bool consistent = true;
    la::LinearCombination conflict_equation;
    bool incremental;
    std::vector<int32_t> equations_stack;
    uint64_t stack_top = 0;
    HashMap<int32_t, la::LinearCombination> solution;
    // Definitions chain through the variables eliminated after them: a
    // rewrite that followed the chain anew for every bound cost most of the
    // time on knapsack equations, whose splits make long chains.
    mutable std::unordered_map<int32_t, la::LinearCombination> resolved;
    TerminationTest *termination_test = nullptr;
};

// L := L + c·D where D holds v with coefficient -1 and c is v's coefficient
// in L; nothing when c is zero.
void substitute_var(la::LinearCombination &l, int32_t v, const la::LinearCombination &d);

// "3*x5 + -2*x7 + 4 = 0"; "EMPTY" for the empty combination.
std::string to_string(const la::LinearCombination &lc);
std::ostream &operator<<(std::ostream &os, const la::LinearCombination &lc);

} // namespace drev::laz
