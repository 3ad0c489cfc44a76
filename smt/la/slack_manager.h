// Puts arithmetic constraints into the form of the simplex core: a bound on a
// single variable, or a bound on a slack variable that a defining row ties to
// the constraint's combination. Equal combinations (also up to sign) share a
// slack. Work is undone in reverse order of creation.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "smt/la/id_table.h"
#include "smt/la/linear_combination.h"
#include "smt/la/simplex.h"
#include "smt/la/term_mapper.h"

namespace drev::la {

class SlackManager {
public:
    explicit SlackManager(LinearTermMapper *mapper) : mapper(mapper) {}
    ~SlackManager();
    SlackManager(const SlackManager &) = delete;
    SlackManager &operator=(const SlackManager &) = delete;

    void set_proof_mode(bool on) { proof_mode = on; }
    const std::vector<int32_t> &get_variables() const { return variables; }
    void trim_variables(int32_t n);
    bool is_slack(int32_t v) const { return definition_of_slack.count(v) != 0; }
    const LinearCombination &definition_of(int32_t s) const { return *definition_of_slack.at(s); }
    int32_t row_of(int32_t s) const { return row_of_slack.find(s)->second; }
    std::vector<int32_t> slacks() const;
    bool is_int_constraint(const Constraint &c) const;
    int32_t slack_for(int32_t id, const Constraint &c);
    bool add_constraint(Solver &core, int32_t id, const Constraint &c, bool integer);
    bool add_constraint(Solver &core, int32_t id, const Constraint &c)
    {
        return add_constraint(core, id, c, is_int_constraint(c));
    }
    void release(Solver *core, int32_t id);

    LinearTermMapper *mapper;
    // by slack and by constraint id: read for every constraint told, and
    // both kinds of id are handed out densely
    IdTable<int32_t> row_of_slack;
    IdTable<int32_t> slack_of_constraint;
    std::unordered_map<int32_t, LinearCombination *> definition_of_slack;
    // A definition with its hash, computed once for the lookup and the
    // insertion; a negated key stands for the opposite combination, which is
    // looked up without being made.
    struct DefinitionKey {
        const LinearCombination *lc;
        uint64_t hash;
        bool negated;
    };
    struct DefinitionKeyHash {
        size_t operator()(const DefinitionKey &k) const { return k.hash; }
    };
    struct DefinitionKeyEqual {
        bool operator()(const DefinitionKey &a, const DefinitionKey &b) const
        {
            return equal_terms(*a.lc, *b.lc, a.negated != b.negated);
        }
    };
    std::unordered_map<DefinitionKey, int32_t, DefinitionKeyHash, DefinitionKeyEqual> slack_of_definition;
    int32_t next_row_id = -1;
    bool proof_mode = false;
    std::vector<int32_t> variables;

private:
    void note_variable(int32_t v);
    // By variable id, whether `variables` holds it: most constraints name
    // variables already noted, and a search of the sorted list per term
    // cost more than the rest of a lookup.
    std::vector<uint8_t> noted;
};

} // namespace drev::la
