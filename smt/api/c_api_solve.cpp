// C interface: the solving cycle (assertions, backtrack points, checks,
// models and model iterators, interpolation groups), all-SAT,
// diversification, cores, asserted formulas, engine clauses and the term
// visitor.
#include "smt/api/c_api_internal.h"

using namespace drev;
using namespace drev::capi;

namespace {

constexpr drev_term no_term{nullptr};

// Status 1 becomes satisfiable and 0 unsatisfiable; every other value, such as -1, becomes
// unknown, so an unexpected status is not reported as a verdict.
int result_of(int status)
{
    return status == 1 ? DREV_SAT : status == 0 ? DREV_UNSAT : DREV_UNKNOWN;
}

ModelIteratorRecord *it_rec(drev_model_iterator it)
{
    return static_cast<ModelIteratorRecord *>(it.impl);
}

class CModelFoundHook : public ModelFoundHook {
public:
    CModelFoundHook(Environment *env, drev_diversification_callback cb, void *data) : env_(env), cb_(cb), data_(data)
    {
    }
    bool model_found(ModelIterator begin, ModelIterator end) override
    {
        // The record lives on this stack frame, so the handle is good only until the callback
        // returns. The callback must neither keep it nor pass it to drev_destroy_model_iterator,
        // which would delete memory that new did not allocate.
        ModelIteratorRecord record{env_, env_->model_generation(), begin, end};
        return cb_(drev_model_iterator{&record}, data_) != 0;
    }

private:
    Environment *env_;
    drev_diversification_callback cb_;
    void *data_;
};

// Turns the engine's literals into terms before calling the C callback. The callback sees the
// buffer of terms_, which the next model overwrites, so terms to be kept must be copied out of the
// array.
class CAllSatModelFoundHook : public AllSatModelFoundHook {
public:
    CAllSatModelFoundHook(Environment *env, drev_all_sat_model_callback cb, void *data) : env_(env), cb_(cb), data_(data)
    {
    }
    bool model_found(const std::vector<uintptr_t> &model) override
    {
        terms_.clear();
        terms_.reserve(model.size());
        TermManager *m = env_->get_term_manager();
        for (uintptr_t lit : model) {
            // The lowest bit of a literal is the negation flag and the rest is the term's address:
            // 0x1001 means the negation of the term at 0x1000. This needs terms to lie at even
            // addresses.
            const Term *t = reinterpret_cast<const Term *>(lit & ~uintptr_t(1));
            terms_.push_back(mk((lit & 1) ? m->make_not(t) : t));
        }
        return cb_(terms_.data(), int(terms_.size()), data_) != 0;
    }

private:
    Environment *env_;
    drev_all_sat_model_callback cb_;
    void *data_;
    std::vector<drev_term> terms_;
};

// Adapts a C callback to the extractor interface. The callback gets the flattened clauses, a
// selection buffer, and a size that is the clause count on entry and the number of chosen entries
// on return.
class CBooleanUnsatCoreExtractor : public BooleanUnsatCoreExtractor {
public:
    CBooleanUnsatCoreExtractor(drev_core_extractor_callback cb, void *data) : cb_(cb), data_(data) {}
    bool extract(const std::vector<std::vector<int>> &clauses, const std::vector<int> &selection,
                 std::vector<int> &out) override
    {
        // Clauses are laid end to end, each closed by 0: {1, -2} and {3} become 1 -2 0 3 0. The
        // array has no end mark of its own, so the callback must go by the clause count.
        std::vector<int> flat;
        for (const auto &c : clauses) {
            flat.insert(flat.end(), c.begin(), c.end());
            flat.push_back(0);
        }
        out = selection;
        size_t size = clauses.size();
        if (out.size() < size) out.resize(size, -1);
        std::vector<int> selected(out);
        int rc = cb_(flat.data(), selected.data(), &size, data_);
        // A size beyond the buffer is refused before assign, which would otherwise read past the
        // end of selected. After a false return, out still holds the input selection, padded with
        // -1 up to the clause count if it was shorter.
        if (rc != 0 || size > selected.size()) return false;
        out.assign(selected.begin(), selected.begin() + long(size));
        return true;
    }

private:
    drev_core_extractor_callback cb_;
    void *data_;
};

// Clears the extractor on every way out, so the environment never keeps a
// pointer to an adaptor that is gone.
struct ExtractorScope {
    Environment *env;
    ~ExtractorScope()
    {
        // A destructor is noexcept by default, so an exception leaving it would terminate the
        // program; it is swallowed here.
        try {
            env->set_unsat_core_extractor(nullptr);
        } catch (...) {
        }
    }
};

} // namespace

extern "C" {

int drev_assert_formula(drev_env e, drev_term f)
{
    return guarded(e, -1, [&](EnvRecord &r) {
        r.environment->assert_formula(T(f));
        return 0;
    });
}

int drev_push_backtrack_point(drev_env e)
{
    return guarded(e, -1, [&](EnvRecord &r) {
        r.environment->push_backtrack_point();
        return 0;
    });
}

int drev_pop_backtrack_point(drev_env e)
{
    return guarded(e, -1, [&](EnvRecord &r) {
        r.environment->pop_backtrack_point();
        return 0;
    });
}

int drev_num_backtrack_points(drev_env e)
{
    return rec(e) ? int(env(e)->num_backtrack_points()) : -1;
}

drev_result drev_solve(drev_env e)
{
    return guarded(e, DREV_UNKNOWN, [&](EnvRecord &r) { return result_of(r.environment->solve()); });
}

drev_result drev_solve_with_assumptions(drev_env e, drev_term *assumptions, size_t n)
{
    return guarded(e, DREV_UNKNOWN, [&](EnvRecord &r) {
        std::vector<uintptr_t> lits;
        const Symbol *not_symbol = r.tm()->get_not_symbol();
        for (size_t i = 0; i < n; ++i) {
            const Term *t = T(assumptions[i]);
            // The negation of a is passed as the address of a with the lowest bit set, any other
            // term as its plain address. Only the outermost negation is peeled off.
            // drev_get_unsat_assumptions decodes the same form.
            if (t->get_symbol() == not_symbol)
                lits.push_back(reinterpret_cast<uintptr_t>(t->get_arg(0)) | 1);
            else
                lits.push_back(reinterpret_cast<uintptr_t>(t));
        }
        return result_of(r.environment->solve_with_assumptions(lits));
    });
}

int drev_add_preferred_for_branching(drev_env e, drev_term t)
{
    return guarded(e, -1, [&](EnvRecord &r) {
        r.environment->add_preferred_for_branching(T(t));
        return 0;
    });
}

int drev_clear_preferred_for_branching(drev_env e)
{
    return guarded(e, -1, [&](EnvRecord &r) {
        r.environment->clear_preferred_for_branching();
        return 0;
    });
}

drev_term drev_get_model_value(drev_env e, drev_term t)
{
    return guarded(e, no_term, [&](EnvRecord &r) { return mk(r.environment->get_model_value(T(t))); });
}

// Allocates a record that the caller must release with drev_destroy_model_iterator. The model
// generation is stored next to the range, and the iterator calls ask valid() before they touch
// that range.
drev_model_iterator drev_create_model_iterator(drev_env e)
{
    return guarded(e, drev_model_iterator{nullptr}, [&](EnvRecord &r) {
        ModelIterator b = r.environment->model_begin();
        ModelIterator end = r.environment->model_end();
        auto *it = new ModelIteratorRecord{r.environment, r.environment->model_generation(), b, end};
        return drev_model_iterator{it};
    });
}

int drev_model_iterator_has_next(drev_model_iterator it)
{
    ModelIteratorRecord *r = it_rec(it);
    return r && r->valid() && r->begin != r->end ? 1 : 0;
}

// Returns 0 after handing out one pair, and -1 for a null handle, a record that is no longer
// valid, the end of the range or an exception. With no environment argument to guard, it catches
// exceptions itself. Either output pointer may be null.
int drev_model_iterator_next(drev_model_iterator it, drev_term *t, drev_term *v)
{
    ModelIteratorRecord *r = it_rec(it);
    if (!r || !r->valid() || r->begin == r->end) return -1;
    try {
        auto [term, value] = r->begin.fetch();
        if (t) *t = mk(term);
        if (v) *v = mk(value);
        // Advancing comes after the fetch, so if fetch throws, the iterator stays on the same
        // entry.
        ++r->begin;
        return 0;
    } catch (...) {
    }
    return -1;
}

void drev_destroy_model_iterator(drev_model_iterator it)
{
    delete it_rec(it);
}

int drev_create_itp_group(drev_env e)
{
    return guarded(e, -1, [&](EnvRecord &r) { return r.environment->create_itp_group(); });
}

int drev_set_itp_group(drev_env e, int group)
{
    return guarded(e, -1, [&](EnvRecord &r) {
        r.environment->set_itp_group(group);
        return 0;
    });
}

// The hook is a local that the engine borrows for the length of the all_sat call; the engine's own
// result is returned unchanged.
int drev_all_sat(drev_env e, drev_term *important, size_t n, drev_all_sat_model_callback cb, void *user_data)
{
    return guarded(e, -1, [&](EnvRecord &r) {
        CAllSatModelFoundHook hook(r.environment, cb, user_data);
        std::vector<const Term *> terms;
        for (size_t i = 0; i < n; ++i) terms.push_back(T(important[i]));
        return r.environment->all_sat(&hook, terms);
    });
}

int drev_diversify(drev_env e, drev_term *diversifiers, size_t n, drev_diversification_callback cb,
                   void *user_data)
{
    return guarded(e, -1, [&](EnvRecord &r) {
        CModelFoundHook hook(r.environment, cb, user_data);
        std::vector<const Term *> terms;
        for (size_t i = 0; i < n; ++i) terms.push_back(T(diversifiers[i]));
        return r.environment->diversify(&hook, terms);
    });
}

drev_term drev_get_interpolant(drev_env e, int *groups, size_t n)
{
    return guarded(e, no_term, [&](EnvRecord &r) {
        std::vector<int> a;
        for (size_t i = 0; i < n; ++i) a.push_back(groups[i]);
        return mk(r.environment->get_interpolant(a));
    });
}

drev_term *drev_get_unsat_assumptions(drev_env e, size_t *n)
{
    return guarded<drev_term *>(e, nullptr, [&](EnvRecord &r) {
        Environment::LiteralIterator end = r.environment->unsat_assumptions_end();
        std::vector<const Term *> terms;
        for (auto it = r.environment->unsat_assumptions_begin(); it != end; ++it) {
            uintptr_t lit = *it;
            const Term *t = reinterpret_cast<const Term *>(lit & ~uintptr_t(1));
            terms.push_back((lit & 1) ? r.tm()->make_not(t) : t);
        }
        // The count is written after the terms are collected, so a call that fails earlier leaves
        // *n as it was.
        if (n) *n = terms.size();
        return term_array(terms);
    });
}

drev_term *drev_get_unsat_core(drev_env e, size_t *n)
{
    return guarded<drev_term *>(e, nullptr, [&](EnvRecord &r) {
        std::vector<const Term *> core = r.environment->get_unsat_core();
        if (n) *n = core.size();
        return term_array(core);
    });
}

drev_term *drev_get_unsat_core_with_extractor(drev_env e, size_t *n, drev_core_extractor_callback cb,
                                              void *user_data)
{
    return guarded<drev_term *>(e, nullptr, [&](EnvRecord &r) {
        CBooleanUnsatCoreExtractor extractor(cb, user_data);
        r.environment->set_unsat_core_extractor(&extractor);
        // Declared after extractor and so destroyed before it: the environment drops its pointer
        // while the adaptor still exists, also when get_unsat_core throws.
        ExtractorScope scope{r.environment};
        std::vector<const Term *> core = r.environment->get_unsat_core();
        if (n) *n = core.size();
        return term_array(core);
    });
}

drev_term *drev_get_asserted_formulas(drev_env e, size_t *n)
{
    return guarded<drev_term *>(e, nullptr, [&](EnvRecord &r) {
        std::vector<const Term *> formulas;
        r.environment->get_asserted_formulas(formulas);
        if (n) *n = formulas.size();
        return term_array(formulas);
    });
}

drev_term *drev_get_dpll_clauses(drev_env e, size_t *n)
{
    return guarded<drev_term *>(e, nullptr, [&](EnvRecord &r) {
        std::vector<const Term *> clauses;
        for (auto it = r.environment->clauses_begin(); it != r.environment->clauses_end(); ++it)
            clauses.push_back(*it);
        if (n) *n = clauses.size();
        return term_array(clauses);
    });
}

// Walks the term graph depth first with an explicit stack, so deep terms do not exhaust the call
// stack. The callback gets 1 on entering a term and 0 on leaving it, once each even for a shared
// term. On entry, a result of 0 descends and 1 skips the children; on leaving, both go on. Any
// other result stops the walk, which still returns 0.
int drev_visit_term(drev_env e, drev_term t, drev_visit_term_callback cb, void *user_data)
{
    return guarded(e, -1, [&](EnvRecord &) {
        // two bits per term id: 2i finished, 2i + 1 entered
        std::vector<bool> bits;
        auto test = [&](uint64_t i) { return i < bits.size() && bits[i]; };
        auto set = [&](uint64_t i) {
            if (i >= bits.size()) bits.resize(std::max<size_t>(bits.size() * 2, i + 2), false);
            bits[i] = true;
        };
        std::vector<const Term *> stack{T(t)};
        auto status = [](int rc) { return rc == 0 || rc == 1 ? rc : 2; };
        while (!stack.empty()) {
            const Term *u = stack.back();
            uint64_t id = u->get_id();
            // A term with several parents can be on the stack more than once; copies met after it
            // is finished are dropped here. For f(a, a) the second a is popped without a callback.
            if (test(2 * id)) {
                stack.pop_back();
                continue;
            }
            bool finish = test(2 * id + 1);
            if (!finish) {
                int rc = status(cb(e, mk(u), 1, user_data));
                set(2 * id + 1);
                if (rc == 2) return 0;
                if (rc == 0) {
                    size_t before = stack.size();
                    // Arguments are pushed in order and taken from the top, so the last one is
                    // visited first.
                    for (uint64_t i = 0; i < u->get_arity(); ++i)
                        if (!test(2 * u->get_arg(i)->get_id())) stack.push_back(u->get_arg(i));
                    // If something was pushed, u stays on the stack and is met again, with its
                    // entered bit set, once its children are done. A leaf, or a term whose
                    // children are all finished, goes straight on to the leaving call.
                    if (stack.size() > before) continue;
                }
                finish = true;
            }
            // the children are done (or skipped): the post-order call
            stack.pop_back();
            int rc = status(cb(e, mk(u), 0, user_data));
            set(2 * id);
            if (rc == 2) return 0;
        }
        return 0;
    });
}

} // extern "C"
