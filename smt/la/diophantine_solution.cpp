// Reading the Diophantine tableau: value expressions of eliminated variables
// for models, and the text form used by the dump and the integer layer's log.
#include <iostream>
#include <sstream>

#include "smt/la/diophantine.h"

namespace drev::laz {

using la::LinearCombination;

void DiophantineSolver::build_solution_map()
{
    solution.clear();
    for (const auto &[v, id] : substituted_vars) solution[v] = equations.find(id)->second;
}

bool DiophantineSolver::get_solution(int32_t v, LinearCombination &out) const
{
    auto it = solution.find(v);
    if (it == solution.end()) return false;
    // The definition reads 0 = -v + value: adding v leaves the value.
    LinearCombination t = it->second;
    t.add_term(v, Number(1));
    for (;;) {
        int32_t w = 0;
        const LinearCombination *def = nullptr;
        for (const auto &term : t.terms) {
            if (term.coeff.is_zero()) continue;
            auto d = solution.find(term.var);
            if (d != solution.end()) {
                w = term.var;
                def = &d->second;
                break;
            }
        }
        if (!def) break;
        substitute_var(t, w, *def);
    }
    for (const auto &term : t.terms) {
        if (term.var >= 0 && !term.coeff.is_zero()) out.add_term(term.var, term.coeff);
    }
    if (const Number *k = t.constant()) out.add_to_constant(*k);
    return true;
}

// The combinations of the tableau never carry a solved-variable mark, so
// every term is written.
std::string to_string(const LinearCombination &lc) { return la::print_linear_combination(lc, true); }

std::ostream &operator<<(std::ostream &os, const LinearCombination &lc) { return os << to_string(lc); }

void DiophantineSolver::dump(std::ostream &os) const
{
    os << "BEGIN DIOPHANTINE TABLEAU\n" << "equations:\n";
    for (const auto &[id, e] : equations) os << id << " : " << to_string(e) << "\n";
    os << "\nsubstituted_vars:\n";
    for (const auto &[v, id] : substituted_vars) os << v << " : " << id << "\n";
    os << "\nsubstituted_eqs:\n";
    for (const auto &[id, v] : substituted_eqs) os << id << " : " << v << "\n";
    os << "\nvar_queue:\n";
    for (const auto &e : var_queue) {
        os << "var: " << e.var << ", coeff: " << la::number_text(e.coeff) << ", eq_id: " << e.eq_id << "\n";
    }
    os << "\nequations_stack:\n";
    for (int32_t id : equations_stack) os << id << "\n";
    os << "END DIOPHANTINE TABLEAU" << std::endl;
}

void DiophantineSolver::print() const { dump(std::cout); }

} // namespace drev::laz
