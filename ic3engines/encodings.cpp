#include "ic3engines/encodings.h"

#include <algorithm>

#include "ic3engines/smt_support.h"
#include "ic3engines/witness_builders.h"

namespace drev::ic3 {

// ---- the model manager's side of the encodings ----

const Term *SmtModelManager::make_var(const std::string &name, const Type *type)
{
    const Term *s = tm_->make_constant(tm_->make_fresh_symbol(name, type));
    const Term *n = tm_->make_constant(tm_->make_fresh_symbol(std::string(s->get_symbol()->get_name()) + ".next", type));
    state_.push_back(s);
    next_.push_back(n);
    return s;
}

void SmtModelManager::add_input(const Term *v)
{
    if (input_set_.insert(v).second) inputs_.push_back(v);
}

const Term *SmtModelManager::next_of(const Term *state_var) const
{
    for (size_t i = 0; i < state_.size(); ++i)
        if (state_[i] == state_var) return next_[i];
    return nullptr;
}

bool SmtModelManager::is_state_var(const Term *t) const
{
    return std::find(state_.begin(), state_.end(), t) != state_.end();
}

namespace {

const Term *to_next(SmtModelManager &m, const Term *f)
{
    return m.term_manager()->substitute(f, m.state_vars(), m.next_vars());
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
    if (i < 0 || static_cast<size_t>(i) >= m.klive_data.size() || m.properties()[i].kind != 1) {
        throw Exception("bad property index");
    }
    if (m.klive_data[i].initialized) throw Exception("property already initialized, can't set kzeno bound");
    m.klive_data[i].bound = bound;
}

KLiveData get_klive_data(const SmtModelManager &m, int i)
{
    if (i < 0 || static_cast<size_t>(i) >= m.klive_data.size()) return KLiveData{};
    return m.klive_data[i];
}

void encode_klive(SmtModelManager &m, int i, bool kzeno, bool fixed)
{
    if (i < 0 || static_cast<size_t>(i) >= m.klive_data.size()) throw Exception("invalid klive property index");
    KLiveData &d = m.klive_data[i];
    if (kzeno && !d.bound) throw Exception("no kzeno bound for the property");
    if (d.initialized) throw Exception("klive data already initialized for property");
    TermManager *tm = m.term_manager();
    const Term *p = m.properties()[i].formula;
    std::string n = std::to_string(p->get_id());
    const Term *signal = tm->make_not(p);
    KLiveData out;
    if (kzeno) {
        const Term *time = m.kzeno_time_var;
        const Term *t = m.make_var(".{kz-T}" + n, time->get_type());
        const Term *s = nullptr, *b = nullptr;
        if (!fixed) {
            s = m.make_var(".{kz-T-set}" + n, tm->get_bool_type());
            b = m.make_var(".{kz-B}" + n, t->get_type());
        }
        std::vector<const Term *> vars;
        free_vars(tm, d.bound, vars);
        for (const Term *v : vars) {
            if (!m.is_state_var(v)) throw Exception("non-state var found in kzeno bound");
            if (v->get_type() == tm->get_bool_type()) throw Exception("Boolean var found in kzeno bound");
        }
        const Term *sync = tm->make_equal(time, t);
        const Term *frozen = tm->make_equal(t, m.next_of(t));
        const Term *bound = d.bound;
        if (!vars.empty()) {
            TermManager::TermVector from, to;
            for (const Term *v : vars) {
                const Term *c = m.make_var(".{kz-" + std::string(v->get_symbol()->get_name()) + "}" + n, v->get_type());
                from.push_back(v);
                to.push_back(c);
                sync = tm->make_and(sync, tm->make_equal(v, c));
                frozen = tm->make_and(frozen, tm->make_equal(c, m.next_of(c)));
            }
            bound = tm->substitute(bound, from, to);
        }
        const Term *limit = b ? b : bound;
        const Term *trans = m.trans();
        if (!fixed) trans = tm->make_and(trans, implies(tm, s, frozen));
        const Term *go = tm->make_and(tm->make_not(p), tm->make_not(tm->make_leq(time, tm->make_plus(t, limit))));
        const Term *e = m.make_var(".{kz-E}" + n, tm->get_bool_type());
        const Term *e1 = m.next_of(e);
        m.set_init(tm->make_and(m.init(), tm->make_not(e)));
        trans = tm->make_and(trans, tm->make_and(implies(tm, tm->make_not(e1), frozen),
                                                 implies(tm, e1, tm->make_and(go, to_next(m, sync)))));
        m.set_trans(trans);
        signal = e;
        out.time_copy = t;
        out.bound_var = b;
        out.bound = bound;
        out.zeno_event = e;
        out.freeze_lit = s ? s : frozen;
    }
    const Term *k = m.make_var(".{kz-K}" + n, tm->get_real_type());
    const Term *k1 = m.next_of(k);
    const Term *zero = tm->make_number(Number(0)), *one = tm->make_number(Number(1));
    m.set_init(tm->make_and(m.init(), tm->make_equal(k, zero)));
    // K stays when the signal is false and grows by one when it is true.
    const Term *count = tm->make_or(tm->make_and(tm->make_not(signal), tm->make_equal(k1, k)),
                                    tm->make_and(signal, tm->make_equal(k1, tm->make_plus(k, one))));
    m.set_trans(tm->make_and(m.trans(), count));
    out.counter = k;
    out.initialized = true;
    d = out;
}

const Term *next_klive_bound(SmtModelManager &m, int i, int k)
{
    TermManager *tm = m.term_manager();
    return tm->make_leq(m.klive_data[i].counter, tm->make_number(Number(k)));
}

// ---- reset, simple property, functional ----

void encode_initial_reset(SmtModelManager &m)
{
    TermManager *tm = m.term_manager();
    const Term *r = m.make_var(".reset", tm->get_bool_type());
    const Term *init = m.init(), *trans = m.trans();
    for (size_t i = 0; i < m.properties().size(); ++i) m.set_property(i, tm->make_or(r, m.properties()[i].formula));
    m.set_init(r);
    const Term *t = tm->make_and(tm->make_not(m.next_of(r)),
                                 tm->make_and(tm->make_or(tm->make_not(r), to_next(m, init)), tm->make_or(r, trans)));
    m.set_trans(t);
    m.functional = false;
    m.reset_var = r;
    m.witness_builders.push_back(std::make_shared<InitialResetWitnessBuilder>(r));
}

void encode_simple_property(SmtModelManager &m, int i)
{
    TermManager *tm = m.term_manager();
    const Term *p = m.properties()[i].formula;
    const Term *r = m.reset_var;
    if (r) {
        TermMap map;
        map[r] = tm->get_false_term();
        p = tm->substitute_map(p, map, false, true);
    }
    if (m.is_state_var(p)) return;
    const Term *pv = m.make_var(".prop" + std::to_string(i), tm->get_bool_type());
    const Term *q = to_next(m, p);
    const Term *track = tm->make_and(tm->make_iff(pv, p), tm->make_iff(m.next_of(pv), q));
    if (r) {
        m.set_property(i, tm->make_or(r, pv));
    } else {
        m.set_property(i, pv);
        m.set_init(tm->make_and(m.init(), tm->make_iff(pv, p)));
    }
    m.set_trans(tm->make_and(m.trans(), track));
    m.functional = false;
    m.witness_builders.push_back(std::make_shared<SimplePropertyWitnessBuilder>(pv));
}

void encode_functional(SmtModelManager &m)
{
    if (m.functional) return;
    TermManager *tm = m.term_manager();
    const Term *init = m.init(), *trans = m.trans();
    const Term *e = tm->get_true_term();
    std::vector<const Term *> state = m.state_vars(), next = m.next_vars();
    for (size_t j = 0; j < state.size(); ++j) {
        const Term *v = state[j];
        const Term *u = tm->make_constant(
            tm->make_fresh_symbol(std::string(v->get_symbol()->get_name()) + ".input", v->get_type()));
        m.add_input(u);
        e = tm->make_and(e, v->get_type() == tm->get_bool_type() ? tm->make_iff(next[j], u) : tm->make_equal(next[j], u));
    }
    const Term *j = to_next(m, init);
    const Term *r = m.make_var(".reset", tm->get_bool_type());
    const Term *v = m.make_var(".valid", tm->get_bool_type());
    m.set_init(tm->make_and(r, tm->make_not(v)));
    const Term *valid_next = tm->make_and(tm->make_or(tm->make_not(r), j), tm->make_or(r, tm->make_and(v, trans)));
    m.set_trans(tm->make_and(tm->make_and(tm->make_not(m.next_of(r)), tm->make_iff(m.next_of(v), valid_next)), e));
    m.functional = true;
    for (size_t i = 0; i < m.properties().size(); ++i) {
        m.set_property(i, tm->make_or(tm->make_not(v), m.properties()[i].formula));
    }
    m.witness_builders.push_back(std::make_shared<FunctionalWitnessBuilder>(tm->make_not(v), r));
}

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
