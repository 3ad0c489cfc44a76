// Symmetry of a system of alike processes, for implicit abstraction.
//
// The caller names groups of processes that it takes to be interchangeable
// ("p1,p2,p3;q1,q2": the state variables and inputs of process p1 are those
// whose names start with "p1." or hold ".p1."; a group of more than seven
// is used in parts, see kPartSize). Each pair of neighbours
// (a, b) of a group gives a candidate automorphism: the variables of a and
// b swapped, and, where the processes are told apart by number (the digits
// ending their names), the values a and b of each shared scalar held in
// bits (a lock holding the number of its owner) swapped with them. The
// valuations of the bits of a scalar's values may follow the groups, after
// a '|': "lock.id=0:0,1:1,2:2,3:4;..." (without them a value is taken for
// the number its bits write in binary). A candidate is used
// only once the solver has proved it one: init and the property are mapped
// onto themselves, and every step has an image step (the shared Boolean
// inputs, such as the events of a shared process, chosen freely). A
// permutation of the states of finite order that maps the steps into the
// steps maps them onto them, so one direction of each check is enough.
//
// The group the proved swaps generate permutes the reachable states. With
// the predicates closed under it (each image of a predicate is a predicate
// too), the abstract transition relation is mapped onto itself; frames
// closed under it then stay so when the image of each blocked cube is
// blocked at the cube's level as well, without a query: a cube blocked
// relative to a frame closed under an automorphism has its images blocked
// relative to the frame.
//
// Images of predicates over the bits of a permuted scalar are read off the
// predicate's truth table over the bits, so that they stay among a finite
// set of terms; a predicate mixing such bits with other variables has no
// image kept, and the symmetry is then given up for the rest of the proof
// (what it added stays valid).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "ic3engines/ic3_types.h"
#include "ic3engines/smt_model_manager.h"
#include "ic3engines/smt_support.h"

namespace drev::ic3 {

class OptionsManager;

class IpaSymmetry {
public:
    IpaSymmetry(SmtSystem &sys, OptionsManager &options) : sys_(sys), options_(options) {}

    // Reads the groups of `spec` and keeps the candidate swaps the solver
    // proves automorphisms of the system with property `prop`.
    void setup(const std::string &spec, const Term *prop);
    bool active() const { return active_; }
    size_t num_generators() const { return gens_.size(); }
    // The generators the candidates gave, proved or not (statistics).
    size_t num_candidates() const { return candidates_; }
    bool given_up() const { return given_up_; }

    // Appends to `preds` the images under the generators, again and again,
    // of its predicates that `known` does not hold; gives the symmetry up
    // when one has no image.
    void close(std::vector<const Term *> &preds, const TermSet &known);
    // The image of predicate p under generator g, a negation where the
    // image is the negation of a predicate; null when it has none.
    const Term *image(const Term *p, size_t g);
    // The predicate whose model literal has the node of a positive literal,
    // with that literal (which may be negated); null for none.
    using PredicateOf = std::function<const Term *(AigLiteral, AigLiteral &)>;
    // The images of a cube of predicate literals under the group the
    // generators make, the cube itself left out; false, with the symmetry
    // given up, when a literal has no image among the predicates or the
    // orbit is too large. The symmetry given up, what it added stays
    // valid: the images were blocked while the frames were closed.
    // The images of a cube blocked at a level at which it, and so its
    // orbit, was blocked before are none.
    bool cube_orbit(const Cube &c, int level, SmtModelManager &m, const PredicateOf &pred_of,
                    std::vector<Cube> &out);
    // Whether propagation's pass `pass` over `level` asked of a cube of the
    // orbit of c already (which it then counts as asked of).
    bool image_asked(const Cube &c, int level, std::uint64_t pass);
    void give_up() { active_ = false; given_up_ = true; }

    std::uint64_t num_images = 0; // cube images handed out

private:
    struct BitGroup {
        std::vector<const Term *> bits, next_bits; // bit k: the k-th of the value
        std::map<long, std::uint32_t> valuations; // value -> valuation of the bits, if given
    };
    struct Generator {
        TermMap map; // state, next-state and input variables to their images
        // The permuted scalars of the generator and the value permutation
        // of each (over all 2^bits valuations).
        std::vector<std::pair<size_t, std::vector<std::uint32_t>>> perms;
        std::vector<const Term *> free_inputs; // Boolean inputs chosen freely
        TermMap memo;
    };
    bool verify(Generator &g, const Term *prop);
    const Term *minterm(const BitGroup &bg, std::uint32_t v, bool next) const;
    // The truth table of f over the bits of group b, as a string of 0/1;
    // empty when f does not evaluate to a constant.
    std::string truth_table(const Term *f, size_t b);
    const Term *table_term(const std::string &tt, size_t b);

    SmtSystem &sys_;
    OptionsManager &options_;
    std::vector<BitGroup> groups_;
    HashMap<const Term *, size_t> bit_group_; // bit -> its group
    std::vector<HashMap<std::string, const Term *>> tables_; // per group: truth table -> term
    std::vector<Generator> gens_;
    std::vector<HashMap<AigLiteral, AigLiteral>> lit_images_; // per generator; 0: none
    static constexpr size_t kMaxOrbit = 50000;
    struct CubeHash {
        size_t operator()(const Cube &c) const
        {
            size_t h = c.size();
            for (AigLiteral l : c) h = h * 1000003u ^ static_cast<size_t>(l);
            return h;
        }
    };
    struct Blocked {
        int level = 0; // the highest the orbit was blocked at
        std::uint64_t orbit = 0;
    };
    std::unordered_map<Cube, Blocked, CubeHash> blocked_; // the cubes of the orbits made
    struct Orbit {
        std::uint64_t pass = 0;
        int level = 0;
    };
    HashMap<std::uint64_t, Orbit> orbits_asked_; // orbit -> the propagation pass and level that last asked
    std::uint64_t num_orbits_ = 0;
    size_t candidates_ = 0;
    bool active_ = false, given_up_ = false;
};

} // namespace drev::ic3
