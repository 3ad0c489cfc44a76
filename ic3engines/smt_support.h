// What the SMT engines share: one incremental solver over the model's terms
// (formulas under activation variables, literals as assumptions), the
// model's state and next-state substitutions, copies of the model's
// variables at time steps, and the atoms of formulas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ic3engines/options_manager.h"
#include "ic3engines/smt_model_manager.h"
#include "smt/api/environment.h"

namespace drev::ic3 {

// An atom with its sign: the term pointer with bit 0 set for the negation,
// as the solver environment takes assumptions.
using SmtLit = uintptr_t;

inline SmtLit smt_lit(const Term *atom, bool negated = false)
{
    return reinterpret_cast<uintptr_t>(atom) | (negated ? 1u : 0u);
}
inline const Term *lit_atom(SmtLit l) { return reinterpret_cast<const Term *>(l & ~uintptr_t(1)); }
inline bool lit_negated(SmtLit l) { return l & 1; }
inline SmtLit lit_not(SmtLit l) { return l ^ 1; }
// Literals in the order of their atoms' creation numbers, the positive one
// first: cubes sorted this way have the same order in every run, so the
// queries, the literals that generalization drops first and the
// abstraction refinements made along the way do not depend on where the
// terms happen to be allocated.
inline bool smt_lit_less(SmtLit a, SmtLit b)
{
    uint64_t ia = lit_atom(a)->get_id(), ib = lit_atom(b)->get_id();
    return ia != ib ? ia < ib : lit_negated(a) < lit_negated(b);
}

using SmtCube = std::vector<SmtLit>;
// Sorts a cube by smt_lit_less and drops repeated literals.
void sort_cube(SmtCube &c);
// From this many steps on a search counts as long (an abstract path of
// this many cubes, or this many frames): the engines then keep the concrete
// path and the failed pushes' witnesses, drop implied bounds from the
// trace and try the path's last steps alone. Shorter searches are walked
// again at little cost.
constexpr size_t kLongSearch = 16;
// The abstract steps an IC3 search keeps to answer queries without the
// solver (the newest replace the oldest).
constexpr size_t kKeptSteps = 256;

// The cube without the literals comparing a term with a number that the
// cube's tightest bounds on the same term imply (or its value there): the
// same set of states. Valuations of many bounds on one term (a counter's
// x <= 0, x <= 1, ...) shrink to two literals.
SmtCube drop_implied_bounds(TermManager *tm, const SmtCube &c);
// The moduli k, 2 <= k <= max_modulus, of the integer divisions
// floor(t / k) in the formulas (mod and div become such floors),
// ascending, each once.
std::vector<Number> small_moduli(TermManager *tm, const std::vector<const Term *> &formulas, int max_modulus);
// The residue of v modulo k > 0 as the division above writes it:
// v - k * floor(v / k).
const Term *residue_term(TermManager *tm, const Term *v, const Number &k);
// Hands `take` the atoms v mod k = r, modulus by modulus (`moduli`
// ascending), for each integer variable v of `vars` in turn, r from 0 up to
// k - 1, or up to k - 2 without `last_residue` (the last one is then the
// others' joint negation). At most `limit` atoms: the listing ends before
// the first modulus (with `whole_moduli`) or the first variable whose atoms
// would go past it.
void for_each_residue_atom(TermManager *tm, const std::vector<Number> &moduli, const std::vector<const Term *> &vars,
                           bool last_residue, size_t limit, bool whole_moduli,
                           const std::function<void(const Term *)> &take);
// Whether the atom compares a term with a number: t <= c (kind 0), c <= t
// (1) or t = c (2).
bool read_number_bound(TermManager *tm, const Term *atom, const Term *&t, Number &c, int &kind);
// A bound literal on t as an interval end: upper (t <= c, or t < c when
// strict) or lower (t >= c, t > c), or a value t = c, or t != c.
struct BoundLit {
    SmtLit lit;
    const Term *t;
    Number c;
    enum { UPPER, LOWER, VALUE, OTHER } side;
    bool strict;
};
// The tightest ends and the value that bound literals set on one term (in
// the vector the literals stay in).
struct BoundEnds {
    const BoundLit *lo = nullptr, *hi = nullptr, *value = nullptr;
};
// The literals of a cube with, for each term it compares with numbers,
// the tightest bounds (or the value) they set: which atoms the cube
// decides.
class CubeBounds {
public:
    CubeBounds(TermManager *tm, const SmtCube &c);
    CubeBounds(const CubeBounds &) = delete; // the ends point into bounds_
    CubeBounds &operator=(const CubeBounds &) = delete;
    // 1 when the cube implies the atom, 0 when it implies its negation,
    // -1 when it does neither as far as its literals and bounds tell.
    int decides(const Term *atom) const;

private:
    TermManager *tm_;
    HashMap<const Term *, bool> lits_; // atom -> negated
    std::vector<BoundLit> bounds_;
    HashMap<const Term *, BoundEnds> ends_;
};
// A conjunction (a state) or disjunction (a clause) of literal terms.
using TermCube = std::vector<const Term *>;

// Calls f on every variable of t, each once; stops at the first variable
// for which f answers false, and answers whether none did.
template <class F>
bool for_each_var(const TermManager *tm, const Term *t, F &&f)
{
    TermSet seen;
    std::vector<const Term *> stack{t};
    while (!stack.empty()) {
        const Term *u = stack.back();
        stack.pop_back();
        if (!seen.insert(u).second) continue;
        if (u->get_arity() == 0) {
            if (tm->is_variable(u->get_symbol()) && !f(u)) return false;
            continue;
        }
        for (uint64_t i = u->get_arity(); i-- > 0;) stack.push_back(u->get_arg(i));
    }
    return true;
}

// One solver environment sharing the model's term manager. A formula that
// must be retractable is asserted under an activation variable (a fresh
// Boolean variable a, asserted as NOT a OR f) and retired by the unit NOT a.
class SmtQuery {
public:
    // A solver configured by `cfg`, normally engine_config's.
    SmtQuery(TermManager *tm, const Configuration &cfg);
    SmtQuery(const SmtQuery &) = delete;
    SmtQuery &operator=(const SmtQuery &) = delete;

    void add(const Term *f);
    const Term *new_act();
    const Term *add_guarded(const Term *f);
    void add_guarded(const Term *act, const Term *f);
    void retire(const Term *act);
    // A formula for a few queries only, under a fresh activation variable
    // that the caller assumes: it goes into a backtrack level of its own
    // that is dropped, with every other such formula, once `limit` of them
    // have piled up (the formulas asserted meanwhile are asserted again
    // below it). Retired activation variables would stay in the solver for
    // good, and every model it builds walks all its formulas.
    const Term *add_scratch(const Term *f, unsigned limit = 200);
    // 1 satisfiable, 0 unsatisfiable, -1 undecided (a search that spent
    // its decision budget, 0 for none, ends so).
    int solve(const std::vector<SmtLit> &assumptions, uint64_t decision_budget = 0);
    // The value in the last model (a numeral or true/false), null when the
    // model has none.
    const Term *value(const Term *t);
    bool is_true(const Term *t);
    // The value of a Boolean atom, read from the search's assignment where
    // it can be: cheaper than value() when only atoms are asked for.
    const Term *atom_value(const Term *t);
    // The value of a variable, read from the search's assignment or the
    // theories' model where it can be: asking for a few variables then
    // builds no model.
    const Term *variable_value(const Term *v);
    // The assumptions of the last unsatisfiable answer that took part.
    std::vector<SmtLit> failed();
    Environment &env() { return *env_; }
    unsigned num_calls() const { return calls_; }

private:
    void assert_kept(const Term *f);

    TermManager *tm_;
    std::unique_ptr<Environment> env_;
    // Inside the scratch level: its formulas, and the lasting ones asserted
    // since it was opened.
    bool scratch_ = false;
    unsigned scratch_count_ = 0;
    std::vector<const Term *> kept_;
    unsigned calls_ = 0;
};

// The model of a satisfiable query, as the cube readers ask for it.
class SmtModelAccess {
public:
    virtual ~SmtModelAccess() = default;
    // True or false for a Boolean atom; null when it has no value.
    virtual const Term *atom_value(const Term *t) = 0;
    virtual const Term *variable_value(const Term *v) = 0;
    // The value of any term (a numeral or true/false); null when none.
    virtual const Term *value(const Term *t) = 0;
    // The environment the model lives in; null when there is none.
    virtual Environment *environment() = 0;
};

// The last model of a query.
class SmtQueryModel : public SmtModelAccess {
public:
    explicit SmtQueryModel(SmtQuery &q) : q_(q) {}
    const Term *atom_value(const Term *t) override { return q_.atom_value(t); }
    const Term *variable_value(const Term *v) override { return q_.variable_value(v); }
    const Term *value(const Term *t) override { return q_.value(t); }
    Environment *environment() override { return &q_.env(); }

private:
    SmtQuery &q_;
};

class SmtSystem;

// The configuration of an engine solver of the given kind: the options'
// solver configuration of that kind for the model's features, that is the
// kind's defaults under the user's "drevlin" and kind settings, with what
// the kind cannot do without. Models are generated whatever the settings:
// the engines read cubes, projections and counterexamples off them.
Configuration engine_config(OptionsManager &options, SolverKind kind, SmtSystem &sys);

// The model seen as a transition system over terms: state variables, their
// next-state copies and the inputs, with the substitutions between them.
class SmtSystem {
public:
    explicit SmtSystem(SmtModelManager &model);
    // Takes the model's variables again (after an encoding added some).
    void reload(SmtModelManager &model);

    TermManager *tm() const { return tm_; }
    const std::vector<const Term *> &state() const { return state_; }
    const std::vector<const Term *> &next() const { return next_; }
    const std::vector<const Term *> &inputs() const { return inputs_; }
    // The model's formulas as terms. Init and the transition formula are
    // asked for at every predecessor, projection and concrete path, and a
    // term is rebuilt from the whole circuit at each call: each is kept
    // with the literal it was built from until the model's literal changes
    // (an encoding that adds a constraint).
    const Term *init() const { return init_.get(*model_, model_->get_init()); }
    const Term *trans() const { return trans_.get(*model_, model_->get_trans()); }
    const Term *property(int i) const { return model_->to_term(model_->properties()[i].formula); }
    int property_kind(int i) const { return model_->properties()[i].kind; }
    // A cube or clause of terms as model literals.
    Cube to_model(const TermCube &c) const;
    // The next-state version of a current-state term, and back.
    const Term *to_next(const Term *t);
    const Term *to_cur(const Term *t);
    bool is_state_var(const Term *t) const { return state_set_.contains(t); }
    bool is_next_var(const Term *t) const { return next_set_.contains(t); }
    // Whether the model's formulas need the equality solver: they hold
    // uninterpreted functions, integer parts, bit-vectors or arrays.
    bool needs_euf();
    // The model's feature mask (SmtModelManager::get_features).
    unsigned features() const { return model_->get_features(); }
    // Whether every variable of t is a state variable.
    bool over_state(const Term *t) const;
    const Term *lit_term(SmtLit l) const;
    const Term *cube_term(const SmtCube &c) const;
    const Term *clause_term(const SmtCube &c) const;
    // The Boolean atoms of f (no connective, no constant), each once, in the
    // order of a left-to-right walk.
    void atoms(const Term *f, std::vector<const Term *> &out, TermSet &seen) const;
    // The literal (v = value), or v / NOT v for a Boolean variable.
    const Term *value_literal(const Term *v, const Term *value) const;
    bool is_bool(const Term *v) const { return v->get_type() == tm_->get_bool_type(); }

private:
    const Term *substituted(const Term *t, const std::vector<const Term *> &from, const std::vector<const Term *> &to,
                            TermMap &cache);

    // A model formula as a term, with the literal it was built from.
    struct KeptTerm {
        const Term *get(SmtModelManager &model, AigLiteral l) const
        {
            if (!term || l != lit) {
                lit = l;
                term = model.to_term(l);
            }
            return term;
        }
        mutable AigLiteral lit = 0;
        mutable const Term *term = nullptr;
    };

    SmtModelManager *model_;
    TermManager *tm_;
    KeptTerm init_, trans_;
    std::vector<const Term *> state_, next_, inputs_;
    TermSet state_set_, next_set_;
    TermMap to_next_cache_, to_cur_cache_;
    int needs_euf_ = -1; // unknown
};

// Copies of the model's variables at time steps 0, 1, ...: a variable v at
// step k is a fresh variable of its sort named v.at<k>; a next-state
// variable at step k is its state variable at step k + 1. Any other
// variable (an input, an abstract companion) has copies of its own, and a
// companion registered as the next-state version of another one moves one
// step on like a next-state variable. Copies are made on first request.
class TermUnroller {
public:
    explicit TermUnroller(SmtSystem &sys) : sys_(sys) {}
    virtual ~TermUnroller() {}
    TermUnroller(const TermUnroller &) = delete;
    TermUnroller &operator=(const TermUnroller &) = delete;

    const Term *at_time(const Term *t, unsigned k);
    // The copy of a variable at step k when it exists, null otherwise.
    const Term *find_at_time(const Term *v, unsigned k) const;
    const Term *timed_var(const Term *v, unsigned k);
    // The variable a timed copy copies; null for any other term.
    const Term *origin_of(const Term *copy) const;
    // A formula over timed copies mapped back to the variables; null when
    // it holds a variable that is no timed copy.
    const Term *untime(const Term *t);

protected:
    // Registers `next` as the variable that `cur` takes one step later.
    void add_next_pair(const Term *cur, const Term *next) { extra_next_[next] = cur; }

private:
    SmtSystem &sys_;
    TermMap extra_next_;
    TermMap origin_;
    std::vector<TermMap> copies_; // per step: variable -> copy
    std::vector<TermMap> memo_;   // per step: term -> its copy
};

// A concrete state: the values of the model's state variables, with the
// truth values of the atoms asked about there remembered.
struct ConcreteState {
    TermMap values; // variable -> value; grows into a memo of substituted terms
    HashMap<const Term *, int> atom_values; // 1 true, 0 false, -1 no constant value
    // The value of an atom over the state variables: 1, 0, or -1 when it
    // has no constant value in the state.
    int value(TermManager *tm, const Term *atom);
    // Whether every literal of c is true in the state.
    bool holds(TermManager *tm, const SmtCube &c);
    // Whether some literal of c is false in the state.
    bool misses(TermManager *tm, const SmtCube &c);
};

// One state of a path, read from the last model of q: the value literal of
// each state variable that u has a copy of at step k (with `every_state`,
// of every state variable: a copy is made for the others) and, with
// `inputs`, of each input that has one. The path is what the user is handed
// as the counterexample: false when the model gives an integer variable a
// value that is no integer, a step that no integer value makes (see
// concrete_path).
bool read_path_step(SmtSystem &sys, SmtQuery &q, TermUnroller &u, unsigned k, bool inputs, bool every_state,
                    TermCube &step);

// The concrete path along the cubes: an initial state in the first, one
// step of `trans` from each cube into the next, the last state violating
// `prop`; one state per cube (the values of the state variables and of the
// inputs that have a copy at its step). False when there is none.
bool concrete_path(SmtSystem &sys, OptionsManager &options, const std::vector<const SmtCube *> &cubes,
                   const Term *trans, const Term *prop, std::vector<TermCube> &out);

// The time bound of a k-zeno encoding along one k-liveness proof: the
// bound variable is tied to n times the model's bound term while a frozen
// state variable, the bound's literal, holds. The multiplier n starts at 1
// and is raised as the increment frequency says.
class KZenoBound {
public:
    // At the start of a proof.
    void reset();
    // At a k-liveness extension, with `passed` the run that passed k:
    // whether the bound is raised now. Then `install` must follow.
    bool raise(OptionsManager &options, const SmtModelManager &model, int prop_index,
               const std::vector<TermCube> &passed);
    // Installs the raised bound: a new bound literal, which the model's
    // initial states switch the former one off for (`off`, null for none,
    // is the former one's negation, for the engine's solvers). Answers the
    // constraint of every transition: the bound literal keeps its value,
    // and where it holds the bound variable is n times the bound term now
    // and in the next state. `e` receives the equality of the bound.
    const Term *install(SmtModelManager &model, SmtSystem &sys, int prop_index, const Term **off, const Term **e);
    // The current bound literal; null before the first raise.
    const Term *lit() const { return lit_; }
    const Number &multiplier() const { return multiplier_; }

private:
    // The multiple of the bound term that covers the time the run reached
    // (the time in its last state over the bound term's value there), or
    // 0 when the run does not tell.
    Number covering_multiple(const SmtModelManager &model, int prop_index, const std::vector<TermCube> &run) const;

    bool first_ = true;
    int extensions_ = 0;
    Number multiplier_;
    const Term *lit_ = nullptr;
};

// Measures CPU time into one accumulator for the lifetime of the object.
struct CpuSpan {
    double &acc;
    double start;
    explicit CpuSpan(double &a);
    ~CpuSpan();
};

} // namespace drev::ic3
