// Models of the arithmetic adaptor, its hooks for theory combination, the
// evaluation of non-linear terms and the statistics.
#include <algorithm>
#include <functional>
#include <unordered_set>

#include "smt/la/la_solver_interface.h"
#include "smt/terms/term_manager.h"

namespace drev {

void LaSolverInterface::build_model()
{
    if (deferred) return;
    simplex->refresh_values();
    std::vector<Number> &numerals = simplex->interface_numerals;
    numerals.clear();
    Number n;
    for (const Term *t : interface_terms)
        if (tm_->get_number(t->get_symbol(), &n)) numerals.push_back(n);
    std::sort(numerals.begin(), numerals.end());
    // The sums keyed by their values (model_value_key): the combination asks
    // about no pair of them valued apart, so the model keeps them apart.
    std::vector<la::LinearCombination> sums;
    for (const Term *t : interface_terms) {
        la::LinearCombination lc;
        if (keyed_sum_form(t, lc)) sums.push_back(std::move(lc));
    }
    // The equalities between alien terms that a complete check asserts for
    // its own duration only hold in the model as well: its moves over the
    // rationals (the disequalities' bounds, the infinitesimal) must keep
    // them. (The integer layer builds its model from its own search, whose
    // values asserting them here would move off the integers.)
    DelayedAsserted held(*this);
    if (!int_solver) held.assert_all();
    if (int_solver) {
        int_solver->build_model(model_diseqs, sums);
    } else {
        simplex->build_model(model_diseqs, sums);
    }
    model_diseqs.clear();
}

// The linear form of a sum or product without a variable of its own whose
// leaves all have one: the combination keys it by its value like a
// variable's. The form's constant is its numeral part.
bool LaSolverInterface::keyed_sum_form(const Term *t, la::LinearCombination &lc)
{
    if (!is_arith_type(t->get_type()) || is_numeral(t) || mapper.var_of_term(t, true) != 0) return false;
    Number k;
    if (!add_leaf_form(t, Number(1), lc, k)) return false;
    if (!k.is_zero()) lc.add_to_constant(k);
    return true;
}

const Term *LaSolverInterface::get_model_value(const Term *t)
{
    if (deferred || !is_arith_type(t->get_type())) return nullptr;
    Number n;
    return value_of(t, n) ? tm_->make_number(n) : nullptr;
}

// A term with a variable of its own takes that variable's value (0 when the
// engine has none). A sum or a product has no variable: an interface term
// such as the index 2x of a read is one, and the equality solver may pick it
// as the value of its whole class (x = 2x once x = 0). It is evaluated over
// its leaves, so that the class gets a number and not a term over itself.
bool LaSolverInterface::value_of(const Term *t, Number &out)
{
    if (tm_->get_number(t->get_symbol(), &out)) return true;
    if (const int32_t v = mapper.var_of_term(t, true)) {
        simplex->refresh_values();
        const bool have = int_solver ? int_solver->get_value(v, out) : simplex->get_model_value(v, out);
        if (!have) out = Number(0);
        return true;
    }
    const SymbolTag tag = tm_->symbol_tag(t->get_symbol());
    if ((tag != SymbolTag::PLUS && tag != SymbolTag::TIMES) || t->get_arity() == 0) return false;
    Number acc(tag == SymbolTag::PLUS ? 0 : 1), a;
    for (uint64_t i = 0; i < t->get_arity(); ++i) {
        if (!value_of(t->get_arg(i), a)) return false;
        acc = tag == SymbolTag::PLUS ? acc + a : acc * a;
    }
    out = acc;
    return true;
}

// The value of a variable as the combination compares it: 0 when the engine
// has none, as value_of hands it out. A variable that no constraint holds
// (an index only the arrays see, made after the simplex sized its values)
// has none: keyed as valueless, it was asked about with no partner, so two
// indices the arrays held apart both took 0 in the model ("Invalid model").
la::DeltaValue LaSolverInterface::delta_value_of(int32_t var)
{
    la::DeltaValue val;
    if (!(int_solver ? int_solver->get_delta_value(var, val) : simplex->get_value(var, val))) return la::DeltaValue();
    return val;
}

// The value of lc's terms plus k in the model the checks left.
la::DeltaValue LaSolverInterface::form_value(const la::LinearCombination &lc, const Number &k)
{
    Number r = k, d;
    for (const auto &t : lc.terms) {
        const la::DeltaValue val = delta_value_of(t.var);
        r += t.coeff * val.real();
        d += t.coeff * val.delta();
    }
    return la::DeltaValue::make(r, d);
}

void LaSolverInterface::build_abstract_model()
{
    model_diseqs.clear();
    if (deferred) return;
    simplex->refresh_values();
    // The equalities of alien terms held back to complete checks are not
    // asserted now: the values that check left meet them, but separation on
    // the simplex sees only the asserted bounds and moved a term apart from
    // the variable a held equality binds it to. The combination then
    // settled its questions on those values, the next complete check put
    // the pair back together, and the model gave f two values at one
    // argument ("Invalid model"). Asserting them again around the separation
    // kept that pair, but gave wrong models elsewhere (pinned, z3 refused
    // them). With any held back the simplex's values stay unseparated: the
    // combination asks about the pairs that share a value, at the cost of
    // more equalities. The internal search's model (the integer layer's)
    // was found with them asserted and is separated on its own problem,
    // which holds them. `delayed` holds a -1 for each decision level too:
    // its being empty meant level 0 only, and nothing was separated above it.
    const bool outer = std::all_of(delayed.begin(), delayed.end(), [](int32_t d) { return d == -1; });
    if (int_solver) {
        int_solver->build_abstract_model(interface_terms, outer);
    } else if (outer && !simplex->interface_vars.empty()) {
        simplex->separate_interface_values(tm_, &mapper);
    }
}

bool LaSolverInterface::model_values_differ(const Term *t1, const Term *t2)
{
    if (deferred) return false;
    const int32_t v1 = mapper.var_of_term(t1, true), v2 = mapper.var_of_term(t2, true);
    if (v1 == 0 || v2 == 0) return false;
    simplex->refresh_values();
    return !(delta_value_of(v1) == delta_value_of(v2));
}

bool LaSolverInterface::model_values_equal(const Term *t1, const Term *t2)
{
    if (deferred) return false;
    const int32_t v1 = mapper.var_of_term(t1, true), v2 = mapper.var_of_term(t2, true);
    // other theories read the values also between complete checks, which
    // the difference graph may have left behind the bounds
    simplex->refresh_values();
    if (v1 != 0 && v2 != 0) return delta_value_of(v1) == delta_value_of(v2);
    if (!is_arith_type(t1->get_type())) return false;
    // t1 - t2 as lc + k; a side with a leaf unknown here may take any value
    la::LinearCombination lc;
    Number k;
    if (!add_leaf_form(t1, Number(1), lc, k) || !add_leaf_form(t2, Number(-1), lc, k)) return true;
    const la::DeltaValue diff = form_value(lc, k);
    if (diff.real().is_zero() && diff.delta().is_zero()) return true;
    // the promise: lc differs from -k in the model
    lc.add_to_constant(-k);
    model_diseqs.push_back(std::move(lc));
    return false;
}

const LaSolverInterface::LeafForm &LaSolverInterface::leaf_form(const Term *t)
{
    if (leaf_forms_epoch != tm_->get_gc_epoch()) {
        leaf_forms.clear();
        leaf_forms_epoch = tm_->get_gc_epoch();
    }
    auto [it, fresh] = leaf_forms.try_emplace(t);
    if (!fresh) return it->second;
    LeafForm &form = it->second;
    std::vector<std::pair<const Term *, Number>> work{{t, Number(1)}};
    while (!work.empty()) {
        auto [u, k] = std::move(work.back());
        work.pop_back();
        const SymbolTag tag = tm_->symbol_tag(u->get_symbol());
        Number n;
        if (tm_->get_number(u->get_symbol(), &n)) {
            form.constant += k * n;
        } else if (tag == SymbolTag::PLUS) {
            for (uint64_t i = 0; i < u->get_arity(); ++i) work.push_back({u->get_arg(i), k});
        } else if (const int factor = numeral_factor(u, n); factor >= 0) {
            work.push_back({u->get_arg(uint64_t(1 - factor)), n * k});
        } else {
            // a variable, an alien term or a non-linear product
            form.leaves.push_back({u, k});
        }
    }
    return form;
}

// Which argument (0 or 1) of a product of two is the numeral, its value in
// n; -1 when u is no such product.
int LaSolverInterface::numeral_factor(const Term *u, Number &n) const
{
    if (tm_->symbol_tag(u->get_symbol()) != SymbolTag::TIMES || u->get_arity() != 2) return -1;
    for (int i = 0; i < 2; ++i)
        if (tm_->get_number(u->get_arg(uint64_t(i))->get_symbol(), &n)) return i;
    return -1;
}

bool LaSolverInterface::add_leaf_form(const Term *t, const Number &k, la::LinearCombination &lc, Number &constant)
{
    const LeafForm &form = leaf_form(t);
    for (const auto &[leaf, c] : form.leaves) {
        const int32_t v = mapper.var_of_term(leaf, true);
        if (v == 0) return false;
        lc.add_term(v, k * c);
    }
    constant += k * form.constant;
    return true;
}

// The value of a term as model_values_equal compares it: a variable's, or
// a sum's over the values of its leaves. A sum with a leaf unknown here may
// take any value and is asked about with every partner. Keying the sums
// spares the square of their number in questions at every complete check
// (a few hundred offsets x + i of one variable made most of the run), and
// the model keeps the sums of different keys apart (build_model), as it
// keeps the variables.
TheorySolver::ValueKey LaSolverInterface::model_value_key(const Term *t)
{
    if (deferred) return {ValueKey::NEVER, 0};
    auto key = [](const Number &real, const Number &delta) {
        return ValueKey{ValueKey::KEY, real.hash() * 0x9E3779B97F4A7C15ull ^ delta.hash()};
    };
    // A numeral is its own value: keyed, it is asked about only with the
    // terms valued alike, not with every partner (the numerals of a script
    // with many tags made most of the questions, each an equality term
    // built and linearised).
    Number n;
    if (tm_->get_number(t->get_symbol(), &n)) return is_arith_type(t->get_type()) ? key(n, Number(0)) : ValueKey{ValueKey::NEVER, 0};
    const int32_t v = mapper.var_of_term(t, true);
    if (v == 0) {
        if (!is_arith_type(t->get_type())) return {ValueKey::NEVER, 0};
        la::LinearCombination lc;
        if (!keyed_sum_form(t, lc)) return {ValueKey::ASK, 0};
        simplex->refresh_values();
        const la::DeltaValue val = form_value(lc, lc.constant() ? *lc.constant() : Number(0));
        return key(val.real(), val.delta());
    }
    simplex->refresh_values();
    const la::DeltaValue val = delta_value_of(v);
    return key(val.real(), val.delta());
}

bool LaSolverInterface::is_alien_term(const Term *t)
{
    const Symbol *s = t->get_symbol();
    if (s == tm_->get_rat_leq_symbol() || s == tm_->get_int_leq_symbol()) return false;
    // An arithmetic equality is handled here whatever its sides are: the
    // adaptor maps it and splits it, so its sides become terms of this solver
    // and must be shared with the solver that owns them.
    if (tm_->is_equality(s) && t->get_arity() == 2) {
        if (is_arith_type(t->get_arg(0)->get_type())) return false;
        return is_alien_term(t->get_arg(0)) || is_alien_term(t->get_arg(1));
    }
    if (!is_arith_type(t->get_type())) return true;
    if (tm_->is_term_ite(s) || tm_->is_variable(s)) return false;
    if (tm_->is_interpreted(s)) return tm_->is_array_read(s);
    return true;
}

// The arithmetic leaves of a sum or product: the arguments that are neither
// numerals nor sums or products themselves.
void LaSolverInterface::for_each_leaf(const Term *t, const std::function<void(const Term *)> &f) const
{
    for (uint64_t i = 0; i < t->get_arity(); ++i) {
        const Term *a = t->get_arg(i);
        if (!is_arith_type(a->get_type()) || is_numeral(a)) continue;
        const SymbolTag tag = tm_->symbol_tag(a->get_symbol());
        if (tag == SymbolTag::PLUS || tag == SymbolTag::TIMES)
            for_each_leaf(a, f);
        else
            f(a);
    }
}

void LaSolverInterface::add_interface_term(const Term *t)
{
    if (!is_arith_type(t->get_type())) return;
    const SymbolTag tag = tm_->symbol_tag(t->get_symbol());
    const bool numeral = is_numeral(t);
    if (tag != SymbolTag::PLUS && tag != SymbolTag::TIMES && !numeral) {
        const int32_t v = mapper.var_of_term(t, false);
        // The variable is held for as long as the term is an interface term.
        if (interface_terms.insert(t).second) mapper.pin(v);
        simplex->interface_vars.insert(v);
    } else if (interface_terms.insert(t).second) {
        // A sum or product has no variable of its own. Its leaves get one,
        // held as long as the term is an interface term: a sum that only the
        // arrays see (an index x + y) otherwise had no value, and the array
        // took its entry at an index the model never matched.
        for_each_leaf(t, [&](const Term *leaf) { mapper.pin(mapper.var_of_term(leaf, false)); });
    }
    if (deferred && !numeral) {
        deferred = false;
        flush_pending_assertions();
    }
}

void LaSolverInterface::remove_interface_term(const Term *t)
{
    if (!interface_terms.erase(t)) return;
    const SymbolTag tag = tm_->symbol_tag(t->get_symbol());
    if (tag == SymbolTag::PLUS || tag == SymbolTag::TIMES) {
        for_each_leaf(t, [&](const Term *leaf) {
            const int32_t v = mapper.var_of_term(leaf, true);
            if (v != 0) mapper.unpin(v);
        });
        return;
    }
    const int32_t v = mapper.var_of_term(t, true);
    if (v != 0) mapper.unpin(v);
}

bool LaSolverInterface::wants_interface_eq(const Term *a, const Term *b)
{
    if (!is_arith_type(a->get_type())) return false;
    auto unary_uf = [&](const Term *t) {
        return t->get_arity() == 1 && tm_->is_uninterpreted_function(t->get_symbol());
    };
    return (is_numeral(a) && unary_uf(b)) || (is_numeral(b) && unary_uf(a));
}

bool LaSolverInterface::may_want_interface_eq(const Term *t)
{
    return is_arith_type(t->get_type()) &&
           (is_numeral(t) || (t->get_arity() == 1 && tm_->is_uninterpreted_function(t->get_symbol())));
}

bool LaSolverInterface::eval_nonlinear()
{
    build_model();
    // Values of the subterms that have a variable of their own (the product
    // itself excepted), then each product evaluated exactly over them.
    std::unordered_map<const Term *, Number> values;
    for (int32_t v : mapper.nonlinear_vars) {
        const Term *t = mapper.term_of_var(v);
        if (!t) continue;
        std::unordered_set<const Term *> seen;
        std::vector<const Term *> stack(t->args_begin(), t->args_end());
        while (!stack.empty()) {
            const Term *x = stack.back();
            stack.pop_back();
            if (!seen.insert(x).second) continue;
            if (mapper.var_of_term(x, true) != 0 && !values.count(x)) {
                Number n;
                if (const Term *val = get_model_value(x)) tm_->get_number(val->get_symbol(), &n);
                values[x] = n;
            }
            stack.insert(stack.end(), x->args_begin(), x->args_end());
        }
    }
    std::function<bool(const Term *, Number &)> eval = [&](const Term *t, Number &out) {
        if (tm_->get_number(t->get_symbol(), &out)) return true;
        auto it = values.find(t);
        if (it != values.end()) {
            out = it->second;
            return true;
        }
        const Symbol *s = t->get_symbol();
        const bool plus = s == tm_->get_rat_plus_symbol() || s == tm_->get_int_plus_symbol();
        const bool times = s == tm_->get_rat_times_symbol() || s == tm_->get_int_times_symbol();
        if (!plus && !times) return false;
        Number a, b;
        if (!eval(t->get_arg(0), a) || !eval(t->get_arg(1), b)) return false;
        out = plus ? a + b : a * b;
        return true;
    };
    for (int32_t v : mapper.nonlinear_vars) {
        const Term *t = mapper.term_of_var(v);
        if (!t) continue;
        const Term *expected = get_model_value(t);
        Number want, got, a, b;
        if (expected) tm_->get_number(expected->get_symbol(), &want);
        // The product from its factors, never from its own value: a product
        // nested in another one (x * x inside (3x - y) * (x * x)) has its
        // value among the subterms' values, and read back it vouched for
        // itself (x * x = -1 passed).
        const bool known = t->get_arity() == 2 && eval(t->get_arg(0), a) && eval(t->get_arg(1), b);
        if (known) got = a * b;
        if (!known || !(got == want)) {
            log(2, "LA") << "eval_nonlinear: evaluation of " << tm_->term_to_string(t) << " gives "
                         << (known ? got.to_str() : std::string("no value")) << ", but expected is "
                         << want.to_str() << LogEndl{};
            return false;
        }
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> LaSolverInterface::get_statistics()
{
    std::vector<std::pair<std::string, std::string>> out;
    out.push_back({"num equalities split", std::to_string(num_split)});
    out.push_back({"num bounds carried across equalities", std::to_string(num_carried)});
    std::map<std::string, std::string> s;
    simplex->get_statistics(s);
    for (const char *k : {"num tableau rows", "num tableau variables", "avg tableau row length",
                          "max tableau row length", "num pivot operations", "num rows set aside",
                          "difference graph dropped after cells"}) {
        auto it = s.find(k);
        if (it != s.end()) out.push_back(*it);
    }
    if (int_solver) int_solver->get_statistics(out);
    return out;
}

} // namespace drev
