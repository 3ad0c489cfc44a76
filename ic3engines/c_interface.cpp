// The drev_ic3_* functions. Each one runs its body under a guard that turns
// every exception into the function's error value and keeps the text as the
// handle's last error.
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

#include "ic3engines/encodings.h"
#include "ic3engines/ic3_handle.h"
#include "ic3engines/smt_support.h"
#include "smt/api/c_api_internal.h"
#include "smt/preprocess/constraint_encoder.h"
#include "smt/preprocess/dag_walk.h"
#include "smt/utils/resources.h"

using drev::Term;
using drev::ic3::Prover;
using drev::ic3::Status;

namespace {

// Gives C callers a handle-based way to describe a transition system, choose an engine, check
// properties and read the results back. The setters store terms and options in the handle;
// drev_ic3_init then encodes and preprocesses the model and creates the prover, so the description
// has to be in place before that call. drev_ic3_prove records the status, the property index and
// the time and memory used, and drev_ic3_witness and drev_ic3_get_stats read those records. Terms
// cross the border as bare pointers in a drev_term, while returned arrays and strings are malloc
// blocks that pass to the caller.
const Term *T(drev_term t)
{
    return static_cast<const Term *>(t.impl);
}

// The C struct holds a non-const pointer, hence the cast; nothing here writes through it. A null
// term becomes a null drev_term.
drev_term H(const Term *t)
{
    return drev_term{const_cast<Term *>(t)};
}

// Runs f; a failure sets the last error (a message of its own or the
// exception's text) and answers `bad`.
template <class R, class F>
R guarded(drev_ic3_handle *h, R bad, F &&f) noexcept
{
    // The bodies passed as f use h without testing it, so a null handle has to be answered before
    // f runs. There is then nowhere to keep a message.
    if (!h) return bad;
    try {
        return f();
    } catch (const drev::Exception &e) {
        h->last_error = e.message();
    } catch (const std::bad_alloc &) {
        h->last_error = "out of memory";
    } catch (const std::exception &e) {
        h->last_error = e.what();
    }
    return bad;
}

// Needs a handle that is not null. R is the caller's return type, so one return statement both
// stores the message and gives the error value.
template <class R>
R fail(drev_ic3_handle *h, R bad, const char *text)
{
    h->last_error = text;
    return bad;
}

// The setters of one term: a null term fails with the text.
template <class F>
int take_term(drev_ic3_handle *h, drev_term f, const char *text, F &&store)
{
    // The store callback runs only for a term that is not null, so a refused call leaves the
    // handle's earlier value as it was.
    return guarded(h, -1, [&] {
        if (!T(f)) return fail(h, -1, text);
        store(T(f));
        return 0;
    });
}

// The block comes from malloc so that a C caller can release it with free. The extra byte carries
// the terminating zero; null means that the allocation failed.
char *malloc_copy(const std::string &s)
{
    char *p = static_cast<char *>(std::malloc(s.size() + 1));
    if (p) std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// The variables of the terms, each shared subterm visited once.
void collect_vars(drev::TermManager *tm, const std::vector<const Term *> &roots, drev::TermSet &out)
{
    drev::TermSet seen;
    // An explicit stack keeps the depth of a term from becoming depth of the call stack, which
    // matters for long nested formulas.
    std::vector<const Term *> stack(roots.begin(), roots.end());
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        // Null roots are skipped here, and so is any subterm reached before. Without the seen set
        // a formula with much sharing could take exponential time.
        if (!t || !seen.insert(t).second) continue;
        if (t->get_arity() == 0) {
            if (tm->is_variable(t->get_symbol())) out.insert(t);
            continue;
        }
        for (uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_arg(i));
    }
}

// Tells whether a literal concerns one of the variables: either side of an equality counts, a
// negation is judged by its argument, and any other term must itself be in the set. With x in the
// set, x = 5, 5 = x, x and not x all qualify.
bool is_about(drev::TermManager *tm, const Term *t, const drev::TermSet &vars, bool (*in)(const drev::TermSet &, const Term *))
{
    if (tm->is_equality(t->get_symbol())) return in(vars, t->get_arg(0)) || in(vars, t->get_arg(1));
    if (t->get_symbol() == tm->get_not_symbol()) return in(vars, t->get_arg(0));
    return in(vars, t);
}

bool in_set(const drev::TermSet &s, const Term *t)
{
    return s.find(t) != s.end();
}

// Counterexamples keep only what concerns the caller's own variables; on
// the last step inputs are dropped too (they do not lead anywhere).
void filter_counterexample(drev_ic3_handle *h)
{
    drev::TermSet inputs;
    for (const Term *t : h->model.input_terms) inputs.insert(t);
    for (size_t k = 0; k < h->witness.size(); ++k) {
        std::vector<const Term *> kept;
        for (const Term *t : h->witness[k]) {
            // A trace of n steps has its last state at index n - 1, and this test comes before the
            // visibility test, so an input is dropped there even if the caller declared it. A
            // trace of a single step is its own last step.
            if (k + 1 == h->witness.size() && is_about(h->tm, t, inputs, in_set)) continue;
            if (is_about(h->tm, t, h->visible, in_set)) kept.push_back(t);
        }
        h->witness[k] = std::move(kept);
    }
}

// The engines take no term if-then-else, floor, modular congruence or
// integer/bit-vector conversion: each becomes a fresh variable defined by
// side constraints. Those of init and the properties define state
// variables (a next copy is declared for each): they hold in every state,
// so init and trans assume them and the properties hold where they do.
// Those of trans are conjoined to it and leave their variables free in
// every step.
void prepare_side_constraints(drev_ic3_handle *h)
{
    drev::TermManager *tm = h->tm;
    drev::ConstraintEncoder::Options o;
    o.abstract_ites = true;
    o.term_ite_simplification = true;
    o.ite_minimization = false;
    // One encoder serves init, the properties and trans, so that ite_definitions, read after the
    // last of them, covers the if-then-elses of all three.
    drev::ConstraintEncoder enc(*tm, o, 0);
    std::vector<const Term *> side, part;
    const Term *init = enc.encode_with_side_constraints(h->init, part);
    side.insert(side.end(), part.begin(), part.end());
    std::vector<const Term *> props;
    for (const auto &p : h->properties) {
        part.clear();
        props.push_back(enc.encode_with_side_constraints(p.formula, part));
        side.insert(side.end(), part.begin(), part.end());
    }
    // Trans is encoded without collecting its side constraints into `side`; only the definitions
    // from init and the properties are lifted to state constraints below.
    const Term *trans = enc.encode(h->trans);
    h->ite_definitions = enc.ite_definitions();
    if (!side.empty()) {
        // p is the conjunction of all collected definitions. Starting from true lets the loop
        // treat the first constraint like the others.
        const Term *p = tm->get_true_term();
        for (const Term *c : side) p = tm->make_and(p, c);
        std::vector<std::pair<const Term *, const Term *>> pairs;
        drev::ic3::for_each_var(tm, p, [&](const Term *v) {
            // Any variable of p that has no next copy yet is paired with one, including a variable
            // of the caller's that was not declared as state. For a variable v the copy is named
            // v.next and has the same type.
            if (h->next_map.find(v) == h->next_map.end()) {
                std::string name = std::string(v->get_symbol()->get_name()) + ".next";
                pairs.emplace_back(v, tm->make_constant(tm->make_symbol(name, v->get_type())));
            }
            return true;
        });
        init = tm->make_and(init, p);
        // p speaks of the current state only. A successor state meets it when it takes its own
        // outgoing step, and the last state of a path is covered by the property, which is
        // weakened to (not p) or f just below.
        trans = tm->make_and(trans, p);
        for (const Term *&f : props) f = tm->make_or(tm->make_not(p), f);
        // Registration waits until the walk over p is done, because the walk consults next_map. It
        // goes through the public function to get the same conflict checks; a refusal is thrown
        // on, so that drev_ic3_init fails with that message.
        for (const auto &vn : pairs) {
            if (drev_ic3_add_state_var(h, H(vn.first), H(vn.second)) != 0) throw drev::Exception(h->last_error);
        }
    }
    // From here on the handle holds the encoded formulas, so drev_ic3_get_init, drev_ic3_get_trans
    // and drev_ic3_get_property return these rather than the terms the caller passed.
    h->init = init;
    h->trans = trans;
    for (size_t i = 0; i < props.size(); ++i) h->properties[i].formula = props[i];
}

} // namespace

extern "C" {

drev_ic3_handle *drev_ic3_create(drev_env env)
{
    if (!env.impl) return nullptr;
    try {
        auto *h = new drev_ic3_handle(drev::capi::tmgr(env));
        h->logger.enable_section("IC3");
        h->logger.out = &std::cerr;
        return h;
    } catch (...) {
        // No handle exists yet that could keep a message, so every failure to create one is
        // reported as null alone.
        return nullptr;
    }
}

void drev_ic3_destroy(drev_ic3_handle *h)
{
    if (!h) return;
    // The prover was created over the handle's logger, model and options, so it goes first, while
    // these still exist.
    h->prover.reset();
    delete h;
}

const char *drev_ic3_last_error_message(drev_ic3_handle *h)
{
    // The pointer leads into the handle's own string: the caller must not free it, and a later
    // failure may change or move the text. Successful calls do not clear it, so it is meaningful
    // only after an error value.
    return h ? h->last_error.c_str() : nullptr;
}

int drev_ic3_set_verbosity(drev_ic3_handle *h, int level)
{
    if (!h || level < 0) return -1;
    // Callers' levels map to the logger's: 0 stays 0, 1 becomes 3, and 2 or more becomes 4.
    h->logger.verbosity = level == 0 ? 0 : level == 1 ? 3 : 4;
    return 0;
}

int drev_ic3_add_state_var(drev_ic3_handle *h, drev_term state, drev_term next)
{
    return guarded(h, -1, [&] {
        const Term *s = T(state), *n = T(next);
        if (!s || !n) return fail(h, -1, "Invalid state var arguments");
        // The four tests refuse a term that already has a role. With the pair (x, x1) registered,
        // (x, y) stops at the first, (y, x1) at the second, (y, x) at the third and (x1, y) at the
        // fourth.
        if (h->next_map.find(s) != h->next_map.end()) return fail(h, -1, "State variable already present");
        if (h->state_map.find(n) != h->state_map.end()) return fail(h, -1, "State variable already present");
        if (h->next_map.find(n) != h->next_map.end()) {
            return fail(h, -1, "Next-state variable conflicting with existing state variable");
        }
        if (h->state_map.find(s) != h->state_map.end()) {
            return fail(h, -1, "State variable conflicting with existing next-state variable");
        }
        // next_map and state_map are kept as inverses of each other, and state_vars keeps the
        // order of registration, which is the index order of drev_ic3_get_state_var.
        h->next_map[s] = n;
        h->state_map[n] = s;
        h->state_vars.push_back(s);
        return 0;
    });
}

int drev_ic3_set_init(drev_ic3_handle *h, drev_term f)
{
    return take_term(h, f, "Invalid init formula", [&](const Term *t) {
        h->init = t;
        h->invariant_facts.clear(); // they held for the model read
    });
}

int drev_ic3_set_trans(drev_ic3_handle *h, drev_term f)
{
    return take_term(h, f, "Invalid trans formula", [&](const Term *t) {
        h->trans = t;
        h->invariant_facts.clear();
    });
}

int drev_ic3_add_property(drev_ic3_handle *h, drev_term f, int kind)
{
    return guarded(h, -1, [&] {
        if (kind == 0) return fail(h, -1, "Invalid property kind");
        if (!T(f)) return fail(h, -1, "Invalid property formula");
        // The kind is stored in another numbering than the caller's: 2 is kept as 1 and any other
        // nonzero value as 0. drev_ic3_get_property_kind maps it back. The returned index is the
        // one drev_ic3_prove expects.
        h->properties.push_back(drev::ic3::TermProperty{T(f), kind == 2 ? 1 : 0});
        return static_cast<int>(h->properties.size()) - 1;
    });
}

int drev_ic3_add_invar_property(drev_ic3_handle *h, drev_term f)
{
    return drev_ic3_add_property(h, f, 1);
}

int drev_ic3_add_predicate(drev_ic3_handle *h, drev_term f)
{
    return take_term(h, f, "Invalid predicate formula", [&](const Term *t) { h->predicates.push_back(t); });
}

int drev_ic3_add_param(drev_ic3_handle *h, drev_term f)
{
    return take_term(h, f, "Invalid param formula", [&](const Term *t) { h->params.push_back(t); });
}

int drev_ic3_set_kzeno_time_var(drev_ic3_handle *h, drev_term v)
{
    return take_term(h, v, "Invalid kzeno time var", [&](const Term *t) { h->kzeno_time_var = t; });
}

int drev_ic3_add_kzeno_bound(drev_ic3_handle *h, int prop_index, drev_term bound)
{
    return guarded(h, -1, [&] {
        if (!T(bound)) return fail(h, -1, "Invalid kzeno bound");
        // The property index is checked only in drev_ic3_init, so a bound may be added before its
        // property.
        h->kzeno_bounds.emplace_back(T(bound), prop_index);
        return 0;
    });
}

int drev_ic3_set_option(drev_ic3_handle *h, const char *name, const char *value)
{
    return guarded(h, -1, [&] {
        std::string n = name ? name : "", v = value ? value : "";
        // The name is split at its first dot: "ctigar.use_lifting" sets use_lifting in section
        // ctigar, and a name without a dot goes to the section with the empty name.
        size_t dot = n.find('.');
        if (dot == std::string::npos) {
            h->options.set_option("", n, v);
        } else {
            h->options.set_option(n.substr(0, dot), n.substr(dot + 1), v);
        }
        return 0;
    });
}

int drev_ic3_read_config(drev_ic3_handle *h, const char *text)
{
    return guarded(h, -1, [&] {
        std::istringstream in(text ? text : "");
        if (!h->options.read_config(in)) return fail(h, -1, "Error reading configuration");
        return 0;
    });
}

char *drev_ic3_options_help(drev_ic3_handle *h)
{
    return guarded(h, static_cast<char *>(nullptr), [&] {
        std::ostringstream out;
        h->options.print_help(out, true, true);
        return malloc_copy(out.str());
    });
}

int drev_ic3_set_search_bound_callback(drev_ic3_handle *h, void (*fn)(int, void *), void *data)
{
    return guarded(h, -1, [&] {
        // The handle owns the callback object because the prover receives a plain pointer to it.
        // drev_ic3_init hands over the one added last, so it has to be set before that call.
        h->callbacks.push_back(std::make_unique<drev::ic3::CSearchBoundCallback>(fn, data));
        return 0;
    });
}

int drev_ic3_init(drev_ic3_handle *h, int mode)
{
    return guarded(h, -1, [&] {
        if (h->initialised) return fail(h, -1, "Already initialized");
        if (!h->init) return fail(h, -1, "Missing init formula");
        if (!h->trans) return fail(h, -1, "Missing trans formula");
        std::vector<const Term *> roots{h->init, h->trans};
        for (const auto &p : h->properties) roots.push_back(p.formula);
        h->visible.clear();
        // The caller's variables are collected before the side constraints bring in fresh ones. In
        // the other order the fresh variables would count as visible and turn up in
        // counterexamples.
        collect_vars(h->tm, roots, h->visible);
        prepare_side_constraints(h);
        drev::ic3::ModelManager::StateVarMap pairs;
        // This runs after the side constraints so that the state variables they added are paired
        // too.
        for (const Term *s : h->state_vars) {
            const Term *n = h->next_map[s];
            if (s->get_type() != n->get_type()) {
                throw drev::Exception(std::string("state var and next-state var of different type: ") +
                                      s->get_symbol()->get_name());
            }
            pairs[s] = n;
        }
        drev::ic3::ModelManager::PropertyList props;
        for (const auto &p : h->properties) props.emplace_back(p.formula, p.kind);
        h->model.preprocess(pairs, h->init, h->trans, props);
        if (mode < 0 || mode > 5) return fail(h, -1, "Unknown operating mode");
        h->model.params = h->params;
        // Only these modes take the predicates. Their labels are encoded on the preprocessed
        // model, so this has to follow preprocess.
        if (mode == 1 || mode == 3 || mode == 5) {
            h->model.predicates = h->predicates;
            drev::ic3::encode_predicate_labels(h->model);
        }
        // Bounds have an effect only together with a time variable. All of them are checked before
        // the first is set; the kind compared here is the stored one, so 1 means a property added
        // with kind 2.
        if (h->kzeno_time_var) {
            if (h->next_map.find(h->kzeno_time_var) == h->next_map.end()) {
                return fail(h, -1, "time var should be a state variable");
            }
            for (const auto &b : h->kzeno_bounds) {
                if (b.second < 0 || b.second >= static_cast<int32_t>(h->properties.size()) ||
                    h->properties[b.second].kind != 1) {
                    return fail(h, -1, "bad property index");
                }
            }
            h->model.kzeno_time_var = h->kzeno_time_var;
            for (const auto &b : h->kzeno_bounds) drev::ic3::set_kzeno_bound(h->model, b.second, b.first);
        }
        h->prover.reset(drev::ic3::create_prover(h->logger, h->model, h->options, mode));
        if (!h->prover) return fail(h, -1, "Error initializing IC3 solver");
        if (!h->callbacks.empty()) h->prover->set_search_bound_callback(h->callbacks.back().get());
        // Set only once the prover exists and has its callback. It blocks a second initialisation
        // and opens the state variable getters.
        h->initialised = true;
        return 0;
    });
}

// Answers 0 when the property holds and 1 when it is violated. Negative values are errors: -2 a
// bad index, -3 no prover, -4 an undecided run, -1 a null handle or a general failure, otherwise
// the engine's own code. A bad index returns before the stored result is touched, so the previous
// property's witness stays available.
int drev_ic3_prove(drev_ic3_handle *h, int i)
{
    if (!h) return -1;
    if (i < 0 || i >= static_cast<int>(h->properties.size())) return fail(h, -2, "Invalid property index");
    if (!h->prover) return fail(h, -3, "IC3 solver not initialized");
    // The guard helper is not used because it returns one fixed error value, whereas an engine
    // error carries its own code that has to reach the caller.
    try {
        double t0 = drev::get_cpu_time();
        int64_t m0 = drev::get_resident_memory();
        drev::ic3::lbool a;
        // The measurements are stored by a destructor so that they are also taken when prove
        // throws. The inner block ends them before the answer is interpreted.
        struct Measure {
            drev_ic3_handle *h;
            double t0;
            int64_t m0;
            ~Measure()
            {
                h->last_time = drev::get_cpu_time() - t0;
                int64_t m1 = drev::get_resident_memory();
                // Memory that shrank during the run counts as 0: with 300 before and 250 after,
                // the difference of -50 would become a huge number once unsigned.
                h->last_memory = m1 > m0 ? static_cast<uint64_t>(m1 - m0) : 0;
            }
        };
        {
            Measure m{h, t0, m0};
            a = h->prover->prove(i);
        }
        if (drev::ic3::lb_is_undef(a)) {
            // An index of -1 marks that there is no result, which makes drev_ic3_witness refuse.
            // The error paths below reset it as well, since status may still hold the answer of an
            // earlier run.
            h->last_property = -1;
            h->status = Status::UNKNOWN;
            return fail(h, -4, "selected algorithm returned unknown");
        }
        h->status = drev::ic3::lb_is_true(a) ? Status::HOLDS : Status::VIOLATED;
        h->last_property = i;
        return drev::ic3::lb_is_true(a) ? 0 : 1;
    } catch (const Prover::error &e) {
        h->last_error = e.message();
        h->last_property = -1;
        return e.code();
    } catch (const drev::Exception &e) {
        h->last_error = e.message();
    } catch (const std::bad_alloc &) {
        h->last_error = "out of memory";
    } catch (const std::exception &e) {
        h->last_error = e.what();
    }
    h->last_property = -1;
    return -1;
}

// Returns the invariant of a property that holds, or the trace of one that is violated, for the
// latest successful drev_ic3_prove. The array is the caller's to free; its entries are pointers to
// terms, not copies.
drev_term *drev_ic3_witness(drev_ic3_handle *h)
{
    if (!h) return nullptr;
    h->witness.clear();
    if (h->status == Status::UNKNOWN || h->last_property < 0 || !h->prover) {
        return fail(h, static_cast<drev_term *>(nullptr), "status of IC3 solver is undef");
    }
    drev_term *r = guarded(h, static_cast<drev_term *>(nullptr), [&]() -> drev_term * {
        drev::ic3::CubeVector lits;
        if (h->status == Status::HOLDS) {
            if (!h->prover->get_witness(lits)) return fail(h, static_cast<drev_term *>(nullptr), "error retrieving witness");
        } else {
            if (!h->prover->get_counterexample(lits)) {
                return fail(h, static_cast<drev_term *>(nullptr), "error computing counterexample trace");
            }
        }
        // The encodings' builders map the witness back to the model's own
        // variables.
        h->model.set_property_result(h->last_property, h->status == Status::HOLDS, lits);
        for (const auto &step : lits) {
            h->witness.emplace_back();
            for (drev::AigLiteral l : step) {
                const Term *t = h->model.to_term(l);
                // Every literal needs a term, for leaving one out silently would change the
                // meaning of a clause or a step.
                if (!t) throw drev::Exception("witness literal without a term");
                h->witness.back().push_back(t);
            }
        }
        if (h->status != Status::HOLDS) {
            filter_counterexample(h);
        } else {
            // The constant of a term if-then-else of init or a property is a
            // state variable that every state gives the value of its term:
            // the invariant with the term in its place holds and is
            // inductive on the model as written.
            drev::TermMap cache;
            // The definitions are put back in place through one cache, so subterms shared between
            // clauses are rewritten once.
            for (auto &clause : h->witness)
                for (const Term *&t : clause)
                    t = drev::substitute_post_order(*h->tm, t, h->ite_definitions, cache, nullptr);
            // Each known fact joins the invariant as a clause with a single literal.
            for (const Term *f : h->invariant_facts) h->witness.push_back({f});
        }
        // Each step takes its terms plus a closing null, and two more nulls end the array. Steps
        // of 2 and 1 terms need 2 + 3 + 2 = 7 entries: t t 0 t 0 0 0.
        size_t n = 2;
        for (const auto &step : h->witness) n += step.size() + 1;
        auto *out = static_cast<drev_term *>(std::malloc(n * sizeof(drev_term)));
        if (!out) throw std::bad_alloc();
        size_t k = 0;
        for (const auto &step : h->witness) {
            for (const Term *t : step) out[k++] = H(t);
            out[k++] = drev_term{nullptr};
        }
        out[k++] = drev_term{nullptr};
        out[k++] = drev_term{nullptr};
        return out;
    });
    // After a failed retrieval the result counts as gone, and further calls fail until a property
    // is proved again.
    if (!r) h->last_property = -1;
    return r;
}

// Returns name and value strings in turn, ended by a null pointer. The array and each string are
// separate malloc blocks, so the caller frees the strings first and then the array.
char **drev_ic3_get_stats(drev_ic3_handle *h)
{
    return guarded(h, static_cast<char **>(nullptr), [&]() -> char ** {
        if (!h->prover) return fail(h, static_cast<char **>(nullptr), "status of IC3 solver is undef");
        drev::ic3::Stats s = h->prover->get_stats();
        drev::ic3::add_stat(s, "total_time", h->last_time);
        // The shift divides by 2^20 and rounds down, so 5,242,880 gives 5 and anything below
        // 1,048,576 gives 0.
        s.emplace_back("mem_used_mb", std::to_string(h->last_memory >> 20));
        // Two pointers per entry and one for the end: 3 statistics need 7.
        auto **out = static_cast<char **>(std::malloc((2 * s.size() + 1) * sizeof(char *)));
        if (!out) throw std::bad_alloc();
        size_t k = 0;
        for (const auto &p : s) {
            out[k++] = malloc_copy(p.first);
            out[k++] = malloc_copy(p.second);
        }
        out[k] = nullptr;
        return out;
    });
}

int drev_ic3_num_properties(drev_ic3_handle *h)
{
    return h ? static_cast<int>(h->properties.size()) : -1;
}

drev_term drev_ic3_get_property(drev_ic3_handle *h, int i)
{
    if (!h) return drev_term{nullptr};
    if (i < 0 || i >= static_cast<int>(h->properties.size())) {
        return fail(h, drev_term{nullptr}, "Invalid index for invar property");
    }
    return H(h->properties[i].formula);
}

int drev_ic3_get_property_kind(drev_ic3_handle *h, int i)
{
    // 0 can serve as the error value because a valid property reports 1 or 2.
    if (!h) return 0;
    if (i < 0 || i >= static_cast<int>(h->properties.size())) return fail(h, 0, "Invalid index for invar property");
    return h->properties[i].kind == 1 ? 2 : 1;
}

int drev_ic3_num_params(drev_ic3_handle *h)
{
    return h ? static_cast<int>(h->params.size()) : -1;
}

drev_term drev_ic3_get_param(drev_ic3_handle *h, int i)
{
    if (!h) return drev_term{nullptr};
    if (i < 0 || i >= static_cast<int>(h->params.size())) return fail(h, drev_term{nullptr}, "Invalid index for param");
    return H(h->params[i]);
}

int drev_ic3_num_predicates(drev_ic3_handle *h)
{
    return h ? static_cast<int>(h->predicates.size()) : -1;
}

// Returns the predicate as the caller added it, whether or not the chosen mode uses it.
drev_term drev_ic3_get_predicate(drev_ic3_handle *h, int i)
{
    if (!h) return drev_term{nullptr};
    if (i < 0 || i >= static_cast<int>(h->predicates.size())) {
        return fail(h, drev_term{nullptr}, "Invalid index for predicate");
    }
    return H(h->predicates[i]);
}

drev_term drev_ic3_get_init(drev_ic3_handle *h)
{
    if (!h) return drev_term{nullptr};
    if (!h->init) return fail(h, drev_term{nullptr}, "init formula not set");
    return H(h->init);
}

drev_term drev_ic3_get_trans(drev_ic3_handle *h)
{
    if (!h) return drev_term{nullptr};
    if (!h->trans) return fail(h, drev_term{nullptr}, "trans formula not set");
    return H(h->trans);
}

int drev_ic3_num_state_vars(drev_ic3_handle *h)
{
    if (!h) return -1;
    // The count is withheld until initialisation because the side constraints may still add state
    // variables.
    if (!h->initialised) return fail(h, -1, "IC3 solver not initialized");
    return static_cast<int>(h->state_vars.size());
}

int drev_ic3_get_state_var(drev_ic3_handle *h, int i, drev_term *state, drev_term *next)
{
    if (!h) return -1;
    if (!h->initialised) return fail(h, -1, "IC3 solver not initialized");
    if (i < 0 || i >= static_cast<int>(h->state_vars.size())) return fail(h, -1, "Invalid index for state var");
    // Variables added by initialisation come after the caller's own, whose indices therefore stay
    // as registered.
    const Term *s = h->state_vars[i];
    // Either output pointer may be null when the caller wants only the other half of the pair.
    if (state) *state = H(s);
    if (next) *next = H(h->next_map[s]);
    return 0;
}

} // extern "C"
