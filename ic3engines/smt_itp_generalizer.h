// Generalization of a blocked cube by interpolation: for a cube c blocked
// at level k, c' is inconsistent with F(k-1) AND trans; an interpolant of
// A = c' and B = F(k-1) AND trans is implied by c', still inconsistent with
// B, and speaks only of next-state variables. When it is a conjunction of
// literals, those literals moved to the current state are a cube that holds
// every state of c and is still blocked at k.
#pragma once

#include <memory>
#include <vector>

#include "ic3engines/smt_support.h"

namespace drev::ic3 {

class SmtItpCubeGeneralizer {
public:
    SmtItpCubeGeneralizer(SmtSystem &sys, const Term *trans, const Configuration &cfg);
    ~SmtItpCubeGeneralizer();
    SmtItpCubeGeneralizer(const SmtItpCubeGeneralizer &) = delete;
    SmtItpCubeGeneralizer &operator=(const SmtItpCubeGeneralizer &) = delete;

    // One query: begin_frame, then add_init or add_frame_clause for every
    // lemma of F(k-1), then generalize, then end_frame.
    void begin_frame();
    void add_init(const Term *init);
    void add_frame_clause(const Term *clause);
    void end_frame();
    // The cube read off the interpolant into out; false when the query is
    // not refuted, there is no interpolant, or it is not a conjunction of
    // literals.
    bool generalize(const SmtCube &c, SmtCube &out);
    // The conjuncts of I as literals over the current state.
    bool itp_to_cube(const Term *itp, SmtCube &out);
    // Whether the environment could not interpolate the last query.
    bool unavailable() const { return unavailable_; }
    // A formula every later query holds beside the transition relation (a
    // constraint on the states the frames speak of).
    void add_constraint(const Term *f);

private:
    SmtSystem &sys_;
    const Term *trans_;
    // The configuration of the queries' solver.
    Configuration cfg_;
    // Made by the first query; the transition relation at its base level.
    std::unique_ptr<SmtQuery> q_;
    int frame_group_ = -1;
    int cube_group_ = -1;
    // A query's level is open (begin_frame without its end_frame yet).
    bool open_ = false;
    bool unavailable_ = false;
    unsigned failures_ = 0;
    // Those given before the first query: they join it at its base level.
    std::vector<const Term *> constraints_;
};

} // namespace drev::ic3
