/*
 * Rewrites the transition system in the model manager by adding auxiliary state variables. An
 * encoding reads init, trans or a property as terms, conjoins or wraps them, and stores the result
 * back as AIG formulas; a store replaces the old formula whole, so what is still needed from it
 * must be read first. The encodings meet only through the model: encode_initial_reset leaves a
 * reset literal that encode_simple_property looks up, and encode_klive leaves the counter that
 * next_klive_bound compares. The reset, property and label encodings clear the functional flag, so
 * a model that must end up functional gets encode_functional after them.
 */
#include "ic3engines/encodings.h"

#include <algorithm>

#include "ic3engines/smt_support.h"
#include "ic3engines/witness_builders.h"

namespace drev::ic3 {

namespace {

// Only state variables are replaced. An input in f stays the same variable, so the result speaks
// of the next state alone only when f is over state variables.
const Term *to_next(SmtModelManager &m, const Term *f)
{
    return m.term_manager()->substitute(f, m.state_terms, m.next_terms);
}

const Term *init_term(SmtModelManager &m)
{
    return m.to_term(m.get_init());
}

const Term *trans_term(SmtModelManager &m)
{
    return m.to_term(m.get_trans());
}

const Term *prop_term(SmtModelManager &m, size_t i)
{
    return m.to_term(m.properties()[i].formula);
}

// Replaces the whole initial formula; callers that want to add a constraint conjoin it with
// init_term first.
void set_init(SmtModelManager &m, const Term *f)
{
    m.set_init(m.to_aig(f));
}

void set_trans(SmtModelManager &m, const Term *f)
{
    m.set_trans(m.to_aig(f));
}

void set_prop(SmtModelManager &m, size_t i, const Term *f)
{
    m.properties()[i].formula = m.to_aig(f);
}

// A state variable named by the prefix, or by the prefix followed by "_"
// and the first number that gives a name no symbol has yet.
const Term *fresh_state_var(SmtModelManager &m, const std::string &prefix, const Type *type)
{
    const Symbol *s = m.term_manager()->make_fresh_symbol(prefix, type);
    return m.make_var(type, s->get_name(), true);
}

// Unlike fresh_state_var, this takes the name exactly as given, so the caller must make it unique.
// The k-liveness code does so by appending the node id of the property's formula.
const Term *state_var(SmtModelManager &m, const std::string &name, const Type *type)
{
    return m.make_var(type, name, true);
}

void free_vars(TermManager *tm, const Term *f, std::vector<const Term *> &out)
{
    for_each_var(tm, f, [&](const Term *v) {
        out.push_back(v);
        return true;
    });
}

const Term *implies(TermManager *tm, const Term *a, const Term *b)
{
    return tm->make_or(tm->make_not(a), b);
}

} // namespace

// ---- k-liveness and k-zeno ----

void set_kzeno_bound(SmtModelManager &m, int i, const Term *bound)
{
    // The range test comes first because the last operand indexes the properties with i.
    if (i < 0 || static_cast<size_t>(i) >= m.klive_data.size() || m.properties()[i].kind != 1) {
        throw ModelManager::error("bad property index");
    }
    // encode_klive builds the bound into the transition relation, so a change after that would
    // have no effect on the encoding.
    if (m.klive_data[i].initialized) throw ModelManager::error("property already initialized, can't set kzeno bound");
    m.klive_data[i].bound = bound;
}

KLiveData get_klive_data(const SmtModelManager &m, int i)
{
    if (i < 0 || static_cast<size_t>(i) >= m.klive_data.size()) return KLiveData{};
    return m.klive_data[i];
}

// Adds a real counter K that starts at 0 and grows on steps whose signal is true. Without kzeno
// the signal is the negated property; with kzeno it is an event variable e, which may become true
// only after the property was false and time had passed T plus the limit. A property can be
// encoded once, and a kzeno bound has to be set before.
void encode_klive(SmtModelManager &m, int i, bool kzeno, bool fixed)
{
    if (i < 0 || static_cast<size_t>(i) >= m.klive_data.size()) throw ModelManager::error("invalid klive property index");
    KLiveData &d = m.klive_data[i];
    if (kzeno && !d.bound) throw ModelManager::error("no kzeno bound for the property");
    if (d.initialized) throw ModelManager::error("klive data already initialized for property");
    TermManager *tm = m.term_manager();
    const Term *p = prop_term(m, i);
    std::string n = std::to_string(aig_node(m.properties()[i].formula)->id);
    const Term *signal = tm->make_not(p);
    KLiveData out;
    if (kzeno) {
        const Term *time = m.kzeno_time_var;
        const Term *t = state_var(m, ".{kz-T}" + n, time->get_type());
        const Term *s = nullptr, *b = nullptr;
        if (!fixed) {
            s = state_var(m, ".{kz-T-set}" + n, tm->get_bool_type());
            b = state_var(m, ".{kz-B}" + n, t->get_type());
        }
        std::vector<const Term *> vars;
        // The bound may mention only non-Boolean state variables: each one gets a copy that is
        // carried from step to step and tied to it by make_equal, which this code uses for
        // non-Boolean terms only.
        free_vars(tm, d.bound, vars);
        for (const Term *v : vars) {
            if (!m.is_state_term(v)) throw ModelManager::error("non-state var found in kzeno bound");
            if (v->get_type() == tm->get_bool_type()) throw ModelManager::error("Boolean var found in kzeno bound");
        }
        const Term *sync = tm->make_equal(time, t);
        const Term *frozen = tm->make_equal(t, m.next_term(t));
        const Term *bound = d.bound;
        // The copies hold the values the variables had at the last event, so the limit does not
        // move in between. With bound x + 2 and x = 3 at an event, the substituted bound stays 5
        // until the next event, whatever x does.
        if (!vars.empty()) {
            TermManager::TermVector from, to;
            for (const Term *v : vars) {
                const Term *c = state_var(m, ".{kz-" + std::string(v->get_symbol()->get_name()) + "}" + n, v->get_type());
                from.push_back(v);
                to.push_back(c);
                sync = tm->make_and(sync, tm->make_equal(v, c));
                frozen = tm->make_and(frozen, tm->make_equal(c, m.next_term(c)));
            }
            bound = tm->substitute(bound, from, to);
        }
        // With a fixed bound the limit is the bound over the copies. Otherwise it is the variable
        // B, which gets no constraint here, and the extra literal s can force T and the copies to
        // keep their values.
        const Term *limit = b ? b : bound;
        const Term *trans = trans_term(m);
        if (!fixed) trans = tm->make_and(trans, implies(tm, s, frozen));
        // Time must be strictly beyond the limit: with T = 3 and a limit of 5, a step from time 8
        // cannot raise the event, one from time 9 can if the property is false there.
        const Term *go = tm->make_and(tm->make_not(p), tm->make_not(tm->make_leq(time, tm->make_plus(t, limit))));
        const Term *e = m.to_term(m.new_state_var());
        const Term *e1 = m.next_term(e);
        set_init(m, tm->make_and(init_term(m), tm->make_not(e)));
        // A step that does not raise e keeps T and the copies. A step that raises it needs go in
        // the state it leaves, and sets T and the copies to time and the variables of the state it
        // enters.
        trans = tm->make_and(trans, tm->make_and(implies(tm, tm->make_not(e1), frozen),
                                                 implies(tm, e1, tm->make_and(go, to_next(m, sync)))));
        // Must be stored before the counter is added below, since that step reads the transition
        // relation back from the model.
        set_trans(m, trans);
        signal = e;
        out.time_copy = t;
        out.bound_var = b;
        out.bound = bound;
        out.zeno_event = m.to_aig(e);
        out.freeze_lit = m.to_aig(s ? s : frozen);
    }
    const Term *k = state_var(m, ".{kz-K}" + n, tm->get_real_type());
    const Term *k1 = m.next_term(k);
    const Term *zero = tm->make_number(Number(0)), *one = tm->make_number(Number(1));
    set_init(m, tm->make_and(init_term(m), tm->make_equal(k, zero)));
    // K stays when the signal is false and grows by one when it is true.
    const Term *count = tm->make_or(tm->make_and(tm->make_not(signal), tm->make_equal(k1, k)),
                                    tm->make_and(signal, tm->make_equal(k1, tm->make_plus(k, one))));
    set_trans(m, tm->make_and(trans_term(m), count));
    out.counter = k;
    out.initialized = true;
    // The record is replaced as a whole, so after a kzeno encoding its bound is the one over the
    // copies, not the one the caller set.
    d = out;
}

// Needs the counter from encode_klive and does not check the index. As K starts at 0, k = 2 is
// first violated after the third counted step.
const Term *next_klive_bound(SmtModelManager &m, int i, int k)
{
    TermManager *tm = m.term_manager();
    return tm->make_leq(m.klive_data[i].counter, tm->make_number(Number(k)));
}

// ---- reset, simple property, functional ----

void encode_initial_reset(SmtModelManager &m)
{
    TermManager *tm = m.term_manager();
    const Term *r = fresh_state_var(m, ".reset", tm->get_bool_type());
    // Both are read before set_init and set_trans overwrite them; the old init lives on only
    // inside the new transition relation.
    const Term *init = init_term(m), *trans = trans_term(m);
    // The reset state leaves the original variables unconstrained, so no property may fail there.
    for (size_t i = 0; i < m.properties().size(); ++i) set_prop(m, i, tm->make_or(r, prop_term(m, i)));
    set_init(m, r);
    // State 0 has r true; the step out of it clears r and makes the old init hold in state 1, and
    // steps from state 1 on follow the old trans. As r is false after any step, the reset state is
    // never entered again.
    const Term *t = tm->make_and(tm->make_not(m.next_term(r)),
                                 tm->make_and(tm->make_or(tm->make_not(r), to_next(m, init)), tm->make_or(r, trans)));
    set_trans(m, t);
    m.set_functional(false);
    m.set_reset_lit(m.to_aig(r));
    m.add_witness_builder(new InitialResetWitnessBuilder(m.to_aig(r)));
}

void encode_simple_property(SmtModelManager &m, int i)
{
    TermManager *tm = m.term_manager();
    const Term *p = prop_term(m, i);
    const Term *r = m.reset_lit() ? m.to_term(m.reset_lit()) : nullptr;
    // Setting r to false strips the "r or" that the reset encoding put in front. If what remains
    // is already a state variable, as x in "r or x", there is nothing to track and the model stays
    // unchanged.
    if (r) {
        TermMap map;
        map[r] = tm->get_false_term();
        p = tm->substitute_map(p, map, false, true);
    }
    if (m.is_state_term(p)) return;
    const Term *pv = fresh_state_var(m, ".prop" + std::to_string(i), tm->get_bool_type());
    const Term *q = to_next(m, p);
    const Term *track = tm->make_and(tm->make_iff(pv, p), tm->make_iff(m.next_term(pv), q));
    // With a reset, the variable is unconstrained in the initial state and the property is guarded
    // by r there; the first step then sets it through its next-state half. Without one, init
    // itself has to tie it to p.
    if (r) {
        set_prop(m, i, tm->make_or(r, pv));
    } else {
        set_prop(m, i, pv);
        set_init(m, tm->make_and(init_term(m), tm->make_iff(pv, p)));
    }
    set_trans(m, tm->make_and(trans_term(m), track));
    m.set_functional(false);
    m.add_witness_builder(new SimplePropertyWitnessBuilder(m.to_aig(pv), m.to_aig(p)));
}

// The engines' cubes are literals over the predicates, and the solver takes
// atoms only as assumptions: a predicate written as a Boolean combination
// (the equality of a scalar with one of its values, over the scalar's bits)
// gets a state variable L with L <-> p at the initial states and L <-> p,
// L' <-> p' on every step, and L is the predicate in its place. Every
// reachable state has L <-> p, so the rewriting keeps the reachable states
// but for L; the witness builder takes L out of a trace and puts p for it
// in an invariant. A predicate over more than state variables stays as it
// is (the engines take no such predicate).
void encode_predicate_labels(SmtModelManager &m)
{
    TermManager *tm = m.term_manager();
    const Term *init = nullptr, *track = nullptr;
    // The loop variable is a reference, so assigning the label to p at the end replaces the entry
    // in the model's predicate list.
    for (const Term *&p : m.predicates) {
        if (Environment::is_atom_head(tm, p)) continue;
        bool over_state = true;
        for_each_var(tm, p, [&](const Term *v) {
            over_state = over_state && m.is_state_term(v);
            return over_state;
        });
        if (!over_state) continue;
        // Init and trans are fetched at the first label and stored once after the loop. A null
        // init then means that no predicate needed a label, and the model is left alone.
        if (!init) {
            init = init_term(m);
            track = trans_term(m);
        }
        const Term *l = fresh_state_var(m, ".pred", tm->get_bool_type());
        init = tm->make_and(init, tm->make_iff(l, p));
        track = tm->make_and(track, tm->make_and(tm->make_iff(l, p), tm->make_iff(m.next_term(l), to_next(m, p))));
        m.add_witness_builder(new SimplePropertyWitnessBuilder(m.to_aig(l), m.to_aig(p)));
        p = l;
    }
    if (!init) return;
    set_init(m, init);
    set_trans(m, track);
    m.set_functional(false);
}

void encode_functional(SmtModelManager &m)
{
    if (m.is_functional()) return;
    TermManager *tm = m.term_manager();
    const Term *init = init_term(m), *trans = trans_term(m);
    const Term *e = tm->get_true_term();
    std::vector<const Term *> state = m.state_terms, next = m.next_terms;
    // Runs before .reset and .valid are created, so those two get no input; their next values are
    // defined by the transition relation directly.
    for (size_t j = 0; j < state.size(); ++j) {
        const Term *v = state[j];
        const Term *u = m.make_var_copy(v, ".input", false);
        m.add_input_term(u);
        e = tm->make_and(e, v->get_type() == tm->get_bool_type() ? tm->make_iff(next[j], u) : tm->make_equal(next[j], u));
    }
    const Term *j = to_next(m, init);
    const Term *r = fresh_state_var(m, ".reset", tm->get_bool_type());
    const Term *v = fresh_state_var(m, ".valid", tm->get_bool_type());
    set_init(m, tm->make_and(r, tm->make_not(v)));
    // State 0 has r true and v false. The next v is the old init over state 1, and after that v
    // AND trans, so one illegal step turns v false for the rest of the path.
    const Term *valid_next = tm->make_and(tm->make_or(tm->make_not(r), j), tm->make_or(r, tm->make_and(v, trans)));
    set_trans(m, tm->make_and(tm->make_and(tm->make_not(m.next_term(r)), tm->make_iff(m.next_term(v), valid_next)), e));
    m.set_features(m.get_features() | FEATURE_FUNCTIONAL);
    m.set_functional(true);
    // The inputs can drive the state anywhere, so a property counts only on paths where v still
    // holds.
    for (size_t i = 0; i < m.properties().size(); ++i) set_prop(m, i, tm->make_or(tm->make_not(v), prop_term(m, i)));
    m.add_witness_builder(new FunctionalWitnessBuilder(m.to_aig(tm->make_not(v)), m.to_aig(r)));
}

// Walks through AND, OR, NOT and IFF only and never enters an atom, so Boolean terms nested inside
// one are not counted. For (a AND NOT b) OR a the result is 2; the constants true and false add
// nothing.
size_t count_atoms(const SmtModelManager &m, const Term *f)
{
    TermManager *tm = m.term_manager();
    TermSet seen;
    size_t n = 0;
    std::vector<const Term *> stack{f};
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) continue;
        if (t->get_type() != tm->get_bool_type()) continue;
        SymbolTag tag = tm->symbol_tag(t->get_symbol());
        if (tag == SymbolTag::AND || tag == SymbolTag::OR || tag == SymbolTag::NOT || tag == SymbolTag::IFF) {
            for (uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_arg(i));
            continue;
        }
        if (tag != SymbolTag::TRUE && tag != SymbolTag::FALSE) ++n;
    }
    return n;
}

} // namespace drev::ic3
