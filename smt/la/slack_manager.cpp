#include "smt/la/slack_manager.h"

#include <algorithm>
#include <utility>

#include "smt/terms/term_manager.h"

namespace drev::la {

SlackManager::~SlackManager()
{
    for (auto &[s, d] : definition_of_slack) delete d;
}

void SlackManager::trim_variables(int32_t n)
{
    if (variables.empty() || variables.back() < n) return;
    auto from = std::lower_bound(variables.begin(), variables.end(), n);
    for (auto it = from; it != variables.end(); ++it) {
        if (*it >= 0) noted[static_cast<size_t>(*it)] = 0;
    }
    variables.erase(from, variables.end());
}

void SlackManager::note_variable(int32_t v)
{
    if (v >= 0) {
        const size_t i = static_cast<size_t>(v);
        if (i < noted.size() && noted[i]) return;
        if (i >= noted.size()) noted.resize(std::max(i + 1, 2 * noted.size()), 0);
        noted[i] = 1;
    }
    // variables come mostly in increasing order: a new largest one is appended
    if (variables.empty() || variables.back() < v) {
        variables.push_back(v);
        return;
    }
    auto it = std::lower_bound(variables.begin(), variables.end(), v);
    if (it == variables.end() || *it != v) variables.insert(it, v);
}

std::vector<int32_t> SlackManager::slacks() const
{
    std::vector<int32_t> out;
    for (const auto &[s, d] : definition_of_slack) out.push_back(s);
    std::sort(out.begin(), out.end());
    return out;
}

bool SlackManager::is_int_constraint(const Constraint &c) const
{
    const TermManager *tm = mapper->get_term_manager();
    if (!c.atom || c.atom->get_arity() < 2) return false;
    return c.atom->get_arg(0)->get_type() == tm->get_int_type() && c.atom->get_arg(1)->get_type() == tm->get_int_type();
}

int32_t SlackManager::slack_for(int32_t id, const Constraint &c)
{
    auto it = slack_of_constraint.find(id);
    if (it != slack_of_constraint.end()) return it->second;
    for (const auto &t : c.lc.terms) note_variable(t.var);
    // With proofs an integer equality or disequality keeps a slack of its own
    // sign: the splitting of integer proofs at mixed equalities does not
    // take the equation solver's proofs of a bound on the variable itself.
    // Over the rationals x = c bounds x as without proofs: the equalities x =
    // c of a MIPLIB relaxation, a slack each, made its search under proofs
    // ten times slower.
    const bool special = proof_mode && (c.kind == 2 || c.kind == 3) && is_int_constraint(c);
    if (!special && c.lc.is_unit_monomial()) return 0;
    const uint64_t hash = hash_terms(c.lc);
    auto dit = slack_of_definition.find({&c.lc, hash, false});
    if (dit != slack_of_definition.end()) return dit->second;
    if (!special) {
        // most constraints of a difference problem find the slack of their
        // pair made for the other order
        auto nit = slack_of_definition.find({&c.lc, hash_terms(c.lc, true), true});
        if (nit != slack_of_definition.end()) return -nit->second;
    }
    LinearCombination *clone = c.lc.clone();
    clone->clear_head();
    const int32_t s = mapper->next_var++;
    // A live slack holds its id: releasing an older one must not free it.
    mapper->pin(s);
    definition_of_slack[s] = clone;
    slack_of_definition.emplace(DefinitionKey{clone, hash, false}, s);
    row_of_slack[s] = next_row_id--;
    slack_of_constraint[id] = s;
    return s;
}

bool SlackManager::add_constraint(Solver &core, int32_t id, const Constraint &c, bool integer)
{
    if (core.has_constraint(id)) return false;
    int32_t g = slack_for(id, c);
    // the row of a slack shared by several constraints is told once
    if (g > 0 && !core.has_equation(row_of(g))) {
        // the definition and the slack's own term, in one block
        const LinearCombination &d = definition_of(g);
        LinearCombination row;
        row.terms.reserve(d.terms.size() + 1);
        row.terms.assign(d.terms.begin(), d.terms.end());
        row.add_term(g, Number(-1));
        row.mark_solved(g);
        core.tell_equation(row_of(g), std::move(row));
    }
    Number b = c.bound;
    int32_t k = c.kind;
    if (g < 0) {
        b.negate();
        k = LinearTermMapper::mirror_kind(k);
        g = -g;
    } else if (g == 0) {
        bool mirror = false;
        for (const auto &t : c.lc.terms) {
            if (t.coeff.is_zero()) continue;
            g = t.var;
            if (t.coeff.sign() < 0) {
                b.negate();
                mirror = true;
            }
        }
        if (mirror) k = LinearTermMapper::mirror_kind(k);
    }
    switch (k) {
    case 0:
        if (integer) {
            core.tell_upper_bound(id, g, DeltaValue::make(b - Number(1), 0));
        } else {
            core.tell_upper_bound(id, g, DeltaValue::make(b, -1));
        }
        break;
    case 1:
        core.tell_upper_bound(id, g, DeltaValue::make(b, 0));
        break;
    case 2:
        core.tell_equality(id, g, DeltaValue::make(b, 0));
        break;
    case 3:
        core.tell_disequality(id, g, DeltaValue::make(b, 0));
        break;
    case 4:
        core.tell_lower_bound(id, g, DeltaValue::make(b, 0));
        break;
    case 5:
        if (integer) {
            core.tell_lower_bound(id, g, DeltaValue::make(b + Number(1), 0));
        } else {
            core.tell_lower_bound(id, g, DeltaValue::make(b, 1));
        }
        break;
    default:
        break;
    }
    return true;
}

void SlackManager::release(Solver *core, int32_t id)
{
    auto it = slack_of_constraint.find(id);
    if (it != slack_of_constraint.end()) {
        const int32_t s = it->second;
        const int32_t r = row_of_slack.find(s)->second;
        if (core) core->remove_row(r, s);
        ++next_row_id;
        row_of_slack.erase(s);
        slack_of_constraint.erase(it);
        const int32_t top = mapper->next_var;
        mapper->unpin(s);
        const int32_t floor = mapper->release_vars_from(s);
        if (core) {
            for (int32_t j = top - 1; j >= floor; --j) core->interface_vars.erase(j);
        }
        trim_variables(floor);
        LinearCombination *d = definition_of_slack[s];
        slack_of_definition.erase({d, hash_terms(*d), false});
        definition_of_slack.erase(s);
        delete d;
    }
    if (core && core->has_constraint(id)) core->retract_constraint(id);
}

} // namespace drev::la
