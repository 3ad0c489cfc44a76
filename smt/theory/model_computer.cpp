// Model values across theories for the array theory.
#include "smt/theory/model_computer.h"

#include "smt/theory/theory_manager.h"

namespace drev {

namespace {
// Switches a solver of the manager off for a scope, restoring its flag on
// every way out.
class SolverOff {
public:
    SolverOff(TheoryManager *m, int i) : m_(m), i_(i), was_(m->is_enabled(i)) { m_->set_enabled(i_, false); }
    ~SolverOff() { m_->set_enabled(i_, was_); }
    SolverOff(const SolverOff &) = delete;
    SolverOff &operator=(const SolverOff &) = delete;

private:
    TheoryManager *m_;
    int i_;
    bool was_;
};
} // namespace

bool TManagerModelComputer::is_alien_sort(TheorySolver *s, const Term *t)
{
    TermManager *tm = manager_->term_manager();
    const Type *sort = t->get_symbol()->get_result_type();
    auto it = sort_representatives_.find(sort);
    if (it == sort_representatives_.end()) {
        const Symbol *sym = tm->make_fresh_symbol(".tp2const", sort);
        it = sort_representatives_.emplace(sort, tm->make_constant(sym)).first;
    }
    return s->is_alien_term(it->second);
}

TheorySolver *TManagerModelComputer::owner_solver(const Term *t)
{
    for (int i = 0; i < TheoryManager::NUM_SOLVERS; ++i) {
        TheorySolver *s = manager_->solver(i);
        if (!manager_->is_enabled(i) || s->is_euf_like() || is_alien_sort(s, t)) continue;
        return s;
    }
    return manager_->is_enabled(TheoryManager::EUF) ? manager_->solver(TheoryManager::EUF) : nullptr;
}

bool TManagerModelComputer::ensure_models()
{
    if (!stale_) return false;
    SolverOff off(manager_, int(array_index_));
    manager_->build_models();
    stale_ = false;
    return true;
}

// The equality solver values a term of an uninterpreted sort by a member of
// its class, often a read or a term over arrays. An array value built from
// such elements would refer to arrays again (a read of the array itself,
// say), and the model could not evaluate it to a constant. Each such class
// gets a constant of its own instead, an abstract value like those of the
// model ("@" names are values, two different ones are different); the
// manager answers it for every member of the class, so the array values and
// the model agree whichever is asked first.
const Term *TManagerModelComputer::abstract_value(const Term *v)
{
    if (!v || manager_->term_manager()->is_builtin_sort(v->get_type()) || v->get_symbol()->get_name()[0] == '@')
        return v;
    auto it = abstract_values_.find(v);
    if (it != abstract_values_.end()) return it->second;
    TermManager *tm = manager_->term_manager();
    const Symbol *s = tm->make_fresh_symbol("@v" + std::to_string(abstract_counter_++), v->get_type());
    const Term *c = tm->make_constant(s);
    abstract_values_.emplace(v, c);
    return c;
}

const Term *TManagerModelComputer::get_value(const Term *t)
{
    SolverOff off(manager_, int(array_index_));
    if (manager_->term_manager()->is_array_read(t->get_symbol())) {
        TheorySolver *s = owner_solver(t);
        return s ? abstract_value(s->get_model_value(t)) : nullptr;
    }
    return abstract_value(manager_->get_model_value(t));
}

int TManagerModelComputer::get_value_level(const Term *t)
{
    if (!manager_->term_manager()->is_array_read(t->get_symbol())) return -1;
    TheorySolver *s = owner_solver(t);
    return s ? s->get_value_level(t) : -1;
}

void TManagerModelComputer::add_shared_term(const Term *t)
{
    std::vector<const Term *> fresh;
    for (int i = 0; i < TheoryManager::NUM_SOLVERS; ++i) {
        TheorySolver *s = manager_->solver(i);
        if (!manager_->is_enabled(i) || s->is_euf_like() || is_alien_sort(s, t)) continue;
        manager_->add_shared_term_bit(t, i, fresh);
    }
    if (!fresh.empty()) manager_->add_interface_candidates(fresh);
}

const Term *TManagerModelComputer::default_array_value(const Type *array_sort)
{
    TermManager *tm = manager_->term_manager();
    const Type *index = nullptr, *element = nullptr;
    tm->is_array_type(array_sort, &index, &element);
    const Term *v;
    uint64_t w, e, m;
    if (element == tm->get_int_type() || element == tm->get_real_type()) {
        v = tm->make_number(Number(0L));
    } else if (tm->is_bv_type(element, &w)) {
        v = tm->make_bv_number(Number(0L), w);
    } else if (tm->is_fp_type(element, &e, &m)) {
        v = tm->make_fp_number(Number(0L), e, m);
    } else if (tm->is_fp_rounding_type(element)) {
        v = tm->make_fprounding_even();
    } else if (tm->is_array_type(element)) {
        v = default_array_value(element);
    } else {
        // a fresh constant per sort: a user constant of the same name must
        // not become the default element
        auto it = default_elements_.find(element);
        if (it == default_elements_.end()) {
            std::string text;
            const Symbol *s = tm->make_fresh_symbol("._arr_zero_" + tm->type_name_for_symbol(element, text), element);
            it = default_elements_.emplace(element, tm->make_constant(s)).first;
        }
        // elements of an uninterpreted sort: an abstract value, so that the
        // array is a value of the model
        v = tm->is_builtin_sort(element) ? it->second : abstract_value(it->second);
    }
    return tm->make_array_const(array_sort, v);
}

} // namespace drev
