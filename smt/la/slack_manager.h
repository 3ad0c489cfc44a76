// Puts arithmetic constraints into the form of the simplex core: a bound on a
// single variable, or a bound on a slack variable that a defining row ties to
// the constraint's combination. Equal combinations (also up to sign) share a
// slack. Work is undone in reverse order of creation.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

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
    int32_t row_of(int32_t s) const { return row_of_slack.at(s); }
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
    std::unordered_map<int32_t, int32_t> row_of_slack;
    std::unordered_map<int32_t, int32_t> slack_of_constraint;
    std::unordered_map<int32_t, LinearCombination *> definition_of_slack;
    std::unordered_map<const LinearCombination *, int32_t, LinearCombinationHash, LinearCombinationEqual>
        slack_of_definition;
    int32_t next_row_id = -1;
    bool proof_mode = false;
    std::vector<int32_t> variables;

private:
    void note_variable(int32_t v);
    LinearCombination mirror_buf;
};

} // namespace drev::la
