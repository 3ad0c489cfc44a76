// Model store: building the model from the DPLL engine's assignment, the
// theories' values and the rewrite steps of preprocessing replayed
// backwards, and the model sequence that model iterators walk.
#include <algorithm>

#include "smt/api/model_store.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/euf/egraph.h"
#include "smt/preprocess/polarity_checker.h"
#include "smt/preprocess/rewrite_step.h"
#include "smt/theory/interface_eq.h"
#include "smt/theory/theory_manager.h"

namespace drev {

namespace {

enum CollectMode { ANY = 0, BOOLEAN = 1, NON_BOOLEAN = 2, UNINTERPRETED = 3 };

bool by_id(const Term *a, const Term *b)
{
    return a->get_id() < b->get_id();
}

} // namespace

// Appends to `out` the candidate terms of `root` that pass the mode's test:
// applications of declared constants and functions, and (except in mode
// UNINTERPRETED) term ITEs and array reads and writes. `marks` holds two bits
// per term id (entered, finished), so that a collector examines every distinct
// term once however many roots it walks.
void ModelStore::collect(const Term *root, int mode, bool post_order, std::vector<const Term *> &out,
                         std::vector<uint8_t> &marks)
{
    auto passes = [&](const Term *t) {
        const Symbol *s = t->get_symbol();
        SymbolTag tag = tm_->symbol_tag(s);
        bool candidate = false;
        if (tag == SymbolTag::UNKNOWN)
            candidate = tm_->is_variable(s) || tm_->is_uninterpreted_function(s);
        else if (mode != UNINTERPRETED)
            // A conversion of floating point into bit-vectors too: where the
            // standard leaves its result open, the search chose one, which
            // the values of its arguments do not give back.
            candidate = tag == SymbolTag::ITE || tag == SymbolTag::ARRAY_READ || tag == SymbolTag::ARRAY_WRITE ||
                        tag == SymbolTag::FP_TO_BV;
        if (!candidate) return false;
        bool is_bool = t->get_type() == tm_->get_bool_type();
        if (mode == BOOLEAN) return is_bool;
        if (mode == NON_BOOLEAN) return !is_bool;
        return true;
    };
    auto mark = [&](const Term *t) -> uint8_t & {
        if (t->get_id() >= marks.size()) marks.resize(t->get_id() + 1, 0);
        return marks[t->get_id()];
    };
    std::vector<const Term *> stack{root};
    while (!stack.empty()) {
        const Term *t = stack.back();
        uint8_t &m = mark(t);
        if (m & 2) {
            stack.pop_back();
            continue;
        }
        if (!(m & 1)) {
            m |= 1;
            if (!post_order && passes(t)) out.push_back(t);
            for (uint64_t i = t->get_arity(); i-- > 0;)
                if (!(mark(t->get_arg(i)) & 1)) stack.push_back(t->get_arg(i));
            continue;
        }
        mark(t) |= 2;
        stack.pop_back();
        if (post_order && passes(t)) out.push_back(t);
    }
}

void ModelStore::collect_terms()
{
    model_terms_.clear();
    std::vector<uint8_t> marks;
    for (const Term *f : assertions_) collect(f, theories_ ? UNINTERPRETED : BOOLEAN, false, model_terms_, marks);
    std::vector<uint8_t> theory_marks;
    std::vector<bool> assumed(size_t(dpll_->num_vars()), false);
    for (int v : assumed_vars_)
        if (v >= 0 && v < dpll_->num_vars()) assumed[size_t(v)] = true;
    for (int v = 0; v < dpll_->num_vars(); ++v) {
        const Term *t = dpll_->term_of_var(v);
        if (!(dpll_->get_var_flag(v) || assumed[size_t(v)]) || !t || t->get_type() != tm_->get_bool_type() ||
            is_propositional_head(t))
            continue;
        atom_vars_.push_back(v);
        if (theories_) collect(t, NON_BOOLEAN, false, theory_terms_, theory_marks);
    }
}

void ModelStore::build()
{
    check_usable();
    if (built_) return;
    built_ = true;
    try {
        do_build();
    } catch (const Exception &e) {
        failure_ = e.message();
        throw;
    }
}

void ModelStore::do_build()
{
    value_map_.clear();
    forget_normal_forms();
    collect_terms();
    const Term *tt = tm_->get_true_term(), *ff = tm_->get_false_term();

    // truth values of the atoms
    for (int v : atom_vars_) {
        dpll::lbool x = dpll_->var_value(v);
        if (dpll::is_undef(x)) continue;
        const Term *t = dpll_->term_of_var(v);
        bool value = x == dpll::l_True;
        const Term *b = value ? tt : ff;
        bool constant = tm_->is_variable(t->get_symbol());
        if (constant) set_value(t, b);
        // the messages print whole terms: made only for a log that shows them
        if (Logger &lg = log(4); lg.is_visible()) lg << "DPLL MODEL: " << tm_->term_to_string(t) << " " << term_head_to_string(b) << endl;
        if (!theories_) continue;
        if (!constant && polarity_) {
            int32_t p = polarity_->get_polarity(t);
            if ((p == 2 && !value) || (p == 1 && value)) continue;
        }
        assert_literal(t, value);
    }

    // values of the theory solvers
    if (theories_) {
        for (const Term *t : theory_terms_) {
            const Term *r = theories_->get_model_value(t);
            if (!r || r == t) {
                if (!egraph_->has_node(t)) {
                    if (Logger &lg = log(4); lg.is_visible()) lg << "Unassigned: " << tm_->term_to_string(t) << endl;
                    egraph_->add_term(t);
                    forget_normal_forms();
                }
                continue;
            }
            const Term *e = interface_eq(t, r);
            if (Logger &lg = log(4); lg.is_visible()) lg << "THEORY MODEL: " << tm_->term_to_string(e) << endl;
            assert_literal(e, true);
        }
    }

    // class closure: evaluation records the equality of every non-Boolean
    // term with its rebuilt form
    std::vector<const Term *> reps;
    egraph_->get_classes(reps);
    std::sort(reps.begin(), reps.end(), by_id);
    for (const Term *r : reps) get_normalized(r);

    int64_t k = 0;
    if (steps_) {
        struct Triple {
            const Term *var, *definition;
            bool inverts;
        };
        std::vector<Triple> triples;
        for (RewriteStep *s : *steps_)
            if (s->is_active()) triples.push_back({s->get_var(), s->get_definition(), s->inverts_definition()});
        for (size_t i = triples.size(); i-- > 0;) {
            const Triple &tr = triples[i];
            bool is_bool = tr.var->get_type() == tm_->get_bool_type();
            if (!theories_ && !is_bool) continue;
            if (!tr.inverts) {
                if (Logger &lg = log(4); lg.is_visible()) lg << "Working reversing top: " << term_head_to_string(tr.var) << " <== "
                       << term_head_to_string(tr.definition) << endl;
                const Term *v = get_normalized(tr.definition);
                if (is_bool_constant(tr.var)) {
                    if (!is_model_value(v)) v = concretize(v, &k);
                    set_value(tr.var, v);
                } else if (is_bool) {
                    if (!theories_) continue;
                    if (Logger &lg = log(4); lg.is_visible()) lg << "REWRITE: " << tm_->term_to_string(tr.var) << " --> " << term_head_to_string(v)
                           << endl;
                    if (!egraph_->has_node(tr.var)) {
                        egraph_->add_term(tr.var);
                        forget_normal_forms();
                    }
                    if (v == tt) assert_literal(tr.var, true);
                    else if (v == ff) assert_literal(tr.var, false);
                } else {
                    if (!is_model_value(v)) v = concretize(v, &k);
                    const Term *e = interface_eq(tr.var, v);
                    if (Logger &lg = log(4); lg.is_visible()) lg << "REWRITE: " << tm_->term_to_string(e) << endl;
                    assert_literal(e, true);
                }
            } else {
                const Term *c = get_normalized(tr.var);
                if (!is_model_value(c)) {
                    int64_t own = 0;
                    concretize(tr.var, &own);
                    c = get_normalized(tr.var);
                }
                const Term *r = get_normalized(tr.definition);
                if (r != c) {
                    auto it = calculators_.find(uint32_t(tm_->symbol_tag(tr.definition->get_symbol())));
                    if (it == calculators_.end())
                        throw error("no value calculator for " + term_head_to_string(tr.definition));
                    it->second->compute(tr.definition, c);
                }
            }
        }
    }

    // the terms of the assertions
    std::sort(model_terms_.begin(), model_terms_.end(), by_id);
    for (const Term *t : model_terms_) {
        const Term *v = get_normalized(t);
        if (is_propositional_head(t) || is_bool_constant(t)) {
            if (tm_->is_variable(t->get_symbol()) && !value_map_.contains(t) && !is_model_value(v))
                set_value(t, concretize(v, &k));
        } else if (!egraph_->has_node(t)) {
            egraph_->add_term(t);
            forget_normal_forms();
        }
    }

    // fresh values for the classes that have none
    reps.clear();
    egraph_->get_classes(reps);
    std::sort(reps.begin(), reps.end(), by_id);
    // Arrays last: an array's value is a store chain over its index and
    // element values, which must be concrete before the chain is; an array
    // taken first would get an arbitrary constant array instead.
    std::stable_partition(reps.begin(), reps.end(), [&](const Term *c) { return !tm_->is_array_type(c->get_type()); });
    std::unordered_set<const Term *> entered;
    for (const Term *c : reps) {
        if (is_model_value(get_normalized(c))) continue;
        k = value_arguments_first(c, k, entered);
        const Term *v = get_normalized(c);
        if (!is_model_value(v)) k = assign_concrete_value(v, k, true);
    }
}

// Values the classes that the normal form of the class c is built of, inner
// ones first, so that c's value comes from theirs where it can. A read or a
// term ITE whose index or condition has no value yet has none either; a fresh
// value given to it then disagreed with the value that the array or the
// branch gave it once the index or condition was valued ("Invalid model").
// Boolean terms are walked through, not valued (the loop over the classes
// does that), except Boolean constants, which are no classes and take the
// value they get when asked for. Arrays are walked through too but not
// valued, as they are valued after their indices and elements: a read of an
// array ITE has no value before the ITE's condition has one (a walk that
// stopped at the array gave the read a fresh element, and the branch the
// condition then chose held another one there). `entered` holds the classes
// walked already, by representative.
int64_t ModelStore::value_arguments_first(const Term *c, int64_t k, std::unordered_set<const Term *> &entered)
{
    std::vector<std::pair<const Term *, bool>> stack{{c, false}};
    while (!stack.empty()) {
        auto [t, expanded] = stack.back();
        // A class is entered when it is expanded, not when it is pushed: a
        // class pushed below another (an ITE's branch beside its condition,
        // whose own term ITE reads the same class) was otherwise passed over
        // inside that other one, and the inner ITE took a fresh value before
        // its condition had one, which its branches then disagreed with.
        if (!expanded && !entered.insert(class_form(t)).second && t != c) {
            stack.pop_back();
            continue;
        }
        const Term *v = get_normalized(t);
        if (expanded || is_model_value(v)) {
            stack.pop_back();
            if (expanded && t != c && !is_model_value(v) && t->get_type() != tm_->get_bool_type() &&
                !tm_->is_array_type(t->get_type()))
                k = assign_concrete_value(v, k, true);
            // a Boolean constant takes the value it would get when asked
            // for, so that the ITE it decides has a value from its branches
            else if (expanded && t != c && is_bool_constant(t) && !value_map_.contains(t))
                set_value(t, tm_->get_false_term());
            continue;
        }
        stack.back().second = true;
        for (uint64_t i = v->get_arity(); i-- > 0;)
            if (!entered.contains(class_form(v->get_arg(i)))) stack.emplace_back(v->get_arg(i), false);
    }
    return k;
}

void ModelStore::prepare_sequence()
{
    if (!sequence_.empty()) return;
    for (const Term *t : model_terms_) {
        std::vector<const Term *> args;
        for (uint64_t i = 0; i < t->get_arity(); ++i) args.push_back(get_value(t->get_arg(i)));
        sequence_.push_back(t->get_arity() == 0 ? t : tm_->make_term(t->get_symbol(), args));
    }
    std::sort(sequence_.begin(), sequence_.end(), [](const Term *a, const Term *b) {
        if (a->get_symbol()->get_id() != b->get_symbol()->get_id())
            return a->get_symbol()->get_id() < b->get_symbol()->get_id();
        return a->get_id() < b->get_id();
    });
    sequence_.erase(std::unique(sequence_.begin(), sequence_.end()), sequence_.end());
}

ModelIterator ModelStore::begin()
{
    check_usable();
    prepare_sequence();
    return ModelIterator(this, 0);
}

ModelIterator ModelStore::end()
{
    check_usable();
    prepare_sequence();
    return ModelIterator(this, sequence_.size());
}

std::pair<const Term *, const Term *> ModelIterator::fetch()
{
    const Term *t = store_->sequence_at(pos_);
    return {t, store_->get_value(t)};
}

} // namespace drev
