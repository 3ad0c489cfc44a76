/*
 * Builds the term-level view of a transition system beside the literal-level one, and moves
 * formulas between the current and the next state. Preprocessing converts the formulas first, then
 * picks one of two modes from the atoms met: propositional models go through the base class,
 * others keep their variables in term sets and maps. Later queries branch on that mode. Literal
 * lookups use the registered pairs first, and outside the propositional mode fall back to
 * substituting one parallel vector of variables for the other. That substitution pairs entries by
 * index, so whatever adds a state variable must extend both vectors at the same position.
 */
#include "ic3engines/smt_model_manager.h"

#include <algorithm>

namespace drev::ic3 {

namespace {

// Orders by term id, not by address, so the sorted vectors do not depend on memory layout or on
// the iteration order of the sets they are filled from.
bool id_less(const Term *a, const Term *b)
{
    return a->get_id() < b->get_id();
}

} // namespace

SmtModelManager::SmtModelManager(TermManager *tm) : ModelManager(tm) {}

SmtModelManager::~SmtModelManager() = default;

bool SmtModelManager::is_term_ite_free(const Term *t)
{
    return visit_term_dag(t, [&](const Term *s) { return !tm_->is_term_ite(s->get_symbol()); });
}

// Collects the theory bits of every sub-term in one walk. An integer-valued f(x) over an integer x
// gives FEATURE_LA | FEATURE_UF, 2 | 4 = 6. FEATURE_BOOL is not set here, so a purely Boolean term
// without function applications yields 0.
unsigned SmtModelManager::term_features(const Term *t)
{
    unsigned f = 0;
    visit_term_dag(t, [&](const Term *s) {
        const Type *ty = s->get_type();
        if (tm_->is_bv_type(ty)) {
            f |= FEATURE_BV;
        } else if (tm_->is_array_type(ty)) {
            f |= FEATURE_ARRAYS;
        } else if (ty == tm_->get_int_type() || ty == tm_->get_real_type()) {
            f |= FEATURE_LA;
        }
        // Tested apart from the type chain, because an application has a result type as well and
        // must be able to set both bits.
        if (s->get_arity() > 0 && tm_->is_uninterpreted_function(s->get_symbol())) f |= FEATURE_UF;
        return true;
    });
    return f;
}

void SmtModelManager::preprocess(const StateVarMap &state_vars, const Term *init, const Term *trans,
                                 const PropertyList &props)
{
    boolean_model_ = true;
    functional_ = false;
    features_ = FEATURE_BOOL;
    if (!is_term_ite_free(init)) throw error("init contains Term-ITEs");
    if (!is_term_ite_free(trans)) throw error("trans contains Term-ITEs");
    // The conversions have to come before the atom scan below: they are what makes the converter
    // meet the atoms that the scan classifies.
    AigLiteral init_lit = to_aig(init), trans_lit = to_aig(trans);
    std::vector<Property> local;
    for (const auto &p : props) {
        if (!is_term_ite_free(p.first)) throw error("property contains Term-ITEs");
        local.emplace_back(to_aig(p.first), p.second);
    }
    // Propositional when every atom the converter has met is a variable.
    bool propositional = true;
    // Atom indices start at 1 and the first null ends the scan. A single atom such as x < y, which
    // has arguments, is enough to rule out the propositional mode.
    for (std::int32_t i = 1;; ++i) {
        const Term *a = conv_.atom_of_index(i);
        if (!a) break;
        if (a->get_arity() != 0 || !tm_->is_variable(a->get_symbol())) {
            propositional = false;
            break;
        }
    }
    state_terms.clear();
    next_terms.clear();
    input_terms.clear();
    term_next_map_.clear();
    term_cur_map_.clear();
    state_term_set_.clear();
    next_term_set_.clear();
    input_term_set_.clear();
    if (propositional) {
        ModelManager::preprocess(state_vars, init, trans, props);
        // Mirrors the base's literals as terms, so that the term queries work in this mode too.
        for (AigLiteral v : state_vars_) {
            const Term *c = to_term(v), *n = to_term(ModelManager::get_next(v));
            state_terms.push_back(c);
            term_next_map_[c] = n;
            term_cur_map_[n] = c;
            state_term_set_.insert(c);
            next_term_set_.insert(n);
        }
        // next_terms[i] is the next of state_terms[i]: filled after the sort.
        std::sort(state_terms.begin(), state_terms.end(), id_less);
        for (const Term *c : state_terms) next_terms.push_back(term_next_map_[c]);
        for (AigLiteral v : inputs_) {
            const Term *t = to_term(v);
            input_terms.push_back(t);
            input_term_set_.insert(t);
        }
        std::sort(input_terms.begin(), input_terms.end(), id_less);
        return;
    }
    boolean_model_ = false;
    features_ = 0;
    init_ = init_lit;
    trans_ = trans_lit;
    properties_ = std::move(local);
    klive_data.assign(properties_.size(), KLiveData());

    std::vector<const Term *> vars;
    collect_vars(trans, vars);
    for (const auto &e : state_vars) {
        state_term_set_.insert(e.first);
        next_term_set_.insert(e.second);
    }
    // Inputs are not declared: a variable of trans counts as one when it is neither a current nor
    // a next state variable.
    for (const Term *v : vars) {
        if (!is_state_term(v) && !is_next_term(v)) input_term_set_.insert(v);
    }
    vars.clear();
    collect_vars(init, vars);
    for (const auto &p : props) collect_vars(p.first, vars);
    // The order of the tests decides the message. An undeclared variable that also occurs in trans
    // was classed as an input above and gets the first error; one that occurs only in init or a
    // property reaches the last.
    for (const Term *v : vars) {
        if (is_input_term(v)) throw error("init and properties can't contain inputs");
        if (is_next_term(v)) throw error("init and properties can't contain nexts");
        if (!is_state_term(v)) throw error("unknown variable in init or properties");
    }
    for (const Term *t : state_term_set_) state_terms.push_back(t);
    for (const Term *t : input_term_set_) input_terms.push_back(t);
    std::sort(state_terms.begin(), state_terms.end(), id_less);
    std::sort(input_terms.begin(), input_terms.end(), id_less);
    for (const Term *c : state_terms) {
        // The lookup cannot miss, since state_term_set_ was emptied and then filled from the keys
        // of this same map.
        const Term *n = state_vars.find(c)->second;
        next_terms.push_back(n);
        term_next_map_[c] = n;
        term_cur_map_[n] = c;
    }
    // In this mode the literal maps start without entries for the declared variables; get_next
    // fills next_map_ on demand by substitution.
    state_vars_.clear();
    inputs_.clear();
    next_map_.clear();
    features_ = term_features(to_term(init_)) | term_features(to_term(trans_));
    if (!properties_.empty()) features_ |= term_features(to_term(properties_[0].formula));
}

const Term *SmtModelManager::make_var(const Type *type, const std::string &name, bool with_next)
{
    // Counts next copies too, since the recursive call below passes through here. Starting from 1,
    // two successive new_state_var calls therefore make ".{sv}1" and ".{sv}3".
    ++var_count_;
    const Term *v = tm_->make_constant(tm_->make_symbol(name, type));
    if (with_next) {
        const Term *n = make_var(type, name + ".next", false);
        state_term_set_.insert(v);
        next_term_set_.insert(n);
        // A new term has the largest id: both land at the end.
        auto pos = std::lower_bound(state_terms.begin(), state_terms.end(), v, id_less) - state_terms.begin();
        state_terms.insert(state_terms.begin() + pos, v);
        next_terms.insert(next_terms.begin() + std::min<std::ptrdiff_t>(pos, next_terms.size()), n);
        term_next_map_[v] = n;
        term_cur_map_[n] = v;
    }
    return v;
}

const Term *SmtModelManager::make_var_copy(const Term *var, const std::string &suffix, bool with_next)
{
    return make_var(var->get_type(), std::string(var->get_symbol()->get_name()) + suffix, with_next);
}

AigLiteral SmtModelManager::new_state_var()
{
    std::string name = ".{sv}" + std::to_string(var_count_);
    const Term *v = make_var(tm_->get_bool_type(), name, true);
    AigLiteral l = to_aig(v), n = to_aig(term_next_map_.find(v)->second);
    // Registers the pair in both directions, so get_next and get_cur answer from the maps. In the
    // propositional mode that is the only way they can, having no substitution to fall back on.
    state_vars_.push_back(l);
    next_map_[l] = n;
    cur_map_[n] = l;
    return l;
}

const Term *SmtModelManager::next_term(const Term *t) const
{
    auto it = term_next_map_.find(t);
    return it == term_next_map_.end() ? nullptr : it->second;
}

const Term *SmtModelManager::cur_term(const Term *t) const
{
    auto it = term_cur_map_.find(t);
    return it == term_cur_map_.end() ? nullptr : it->second;
}

// Outside the propositional mode a whole atom counts: x < y qualifies when x and y are both state
// variables. The casts are needed because is_state_formula fills its cache.
bool SmtModelManager::is_state_var(AigLiteral l) const
{
    if (next_map_.find(l) != next_map_.end()) return true;
    if (boolean_model_) return false;
    const Term *t = const_cast<SmtModelManager *>(this)->to_term(l);
    return t && const_cast<SmtModelManager *>(this)->is_state_formula(t, false);
}

// The map is keyed by positive literals: the sign is taken off for the lookup and put back on the
// result, so with x mapped to x', NOT x gives NOT x'. A result of 0 means there is no next
// literal, and is returned without the sign being applied.
AigLiteral SmtModelManager::get_next(AigLiteral l)
{
    bool neg = aig_is_negated(l);
    AigLiteral p = aig_positive(l);
    auto it = next_map_.find(p);
    AigLiteral r = 0;
    if (it != next_map_.end()) {
        r = it->second;
    } else if (!boolean_model_) {
        const Term *t = to_term(p);
        if (!t) return 0;
        // Replaces state_terms[i] by next_terms[i], turning x < y into x' < y'. This relies on the
        // two vectors staying aligned. The result is cached for later calls.
        r = to_aig(tm_->substitute(t, state_terms, next_terms));
        next_map_[p] = r;
    } else {
        return 0;
    }
    return neg ? aig_not(r) : r;
}

AigLiteral SmtModelManager::get_cur(AigLiteral l)
{
    auto it = cur_map_.find(l);
    if (it != cur_map_.end()) return it->second;
    if (boolean_model_) return 0;
    const Term *t = to_term(l);
    if (!t) return 0;
    AigLiteral r = to_aig(tm_->substitute(t, next_terms, state_terms));
    cur_map_[l] = r;
    return r;
}

bool SmtModelManager::is_state_formula(const Term *t, bool admit_inputs)
{
    // One cache per value of admit_inputs, because the same term can be accepted with inputs and
    // refused without them.
    auto &cache = state_formula_cache_[admit_inputs ? 1 : 0];
    auto it = cache.find(t);
    if (it != cache.end()) return it->second;
    bool r;
    if (boolean_model_) {
        AigLiteral l = to_aig(t);
        r = ModelManager::is_state_var(l) || (admit_inputs && is_input(l));
    } else {
        r = visit_term_dag(t, [&](const Term *s) {
            // Only variables can disqualify a term. Numerals and applied symbols pass, so a
            // formula without variables is accepted.
            if (s->get_arity() != 0 || !tm_->is_variable(s->get_symbol())) return true;
            return is_state_term(s) || (admit_inputs && is_input_term(s));
        });
    }
    cache[t] = r;
    return r;
}

bool SmtModelManager::is_input_formula(const Term *t)
{
    if (is_input_term(t)) return true;
    if (boolean_model_) return is_input(to_aig(t));
    return visit_term_dag(t, [&](const Term *s) {
        if (s->get_arity() != 0 || !tm_->is_variable(s->get_symbol())) return true;
        return is_input_term(s);
    });
}

AigLiteral SmtModelManager::aig_implies(AigLiteral a, AigLiteral b)
{
    return aig_not(aig_.make_and(a, aig_not(b)));
}

void SmtModelManager::add_input_term(const Term *t)
{
    // The set guards the vector against duplicates, and inserting at the lower bound keeps the
    // ascending id order.
    if (input_term_set_.insert(t).second) {
        input_terms.insert(std::lower_bound(input_terms.begin(), input_terms.end(), t, id_less), t);
    }
}

// Rewrites bottom-up with an explicit stack, so deep terms do not exhaust the call stack. For x <
// 5 the root is pushed back as expanded below its arguments, x becomes x', 5 stays itself, and the
// root is then rebuilt as x' < 5. The memo handles shared sub-terms once and is kept between calls
// on the same rewriter.
const Term *SmtModelManager::NextStateRewriter::rewrite(const Term *root)
{
    TermManager *tm = m_.term_manager();
    std::vector<std::pair<const Term *, bool>> stack{{root, false}};
    while (!stack.empty()) {
        auto [t, expanded] = stack.back();
        stack.pop_back();
        if (memo_.find(t) != memo_.end()) continue;
        if (const Term *n = m_.next_term(t)) {
            memo_[t] = n;
            continue;
        }
        // The term map is keyed by term, so a Boolean term absent from it may still convert to a
        // literal that the base holds as a state variable.
        if (m_.is_boolean() && t->get_type() == tm->get_bool_type()) {
            AigLiteral l = m_.to_aig(t);
            if (m_.ModelManager::is_state_var(l)) {
                memo_[t] = m_.to_term(m_.get_next(l));
                continue;
            }
        }
        if (t->get_arity() == 0) {
            memo_[t] = t;
            continue;
        }
        if (!expanded) {
            stack.push_back({t, true});
            for (uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back({t->get_arg(i), false});
            continue;
        }
        TermManager::TermVector args;
        // Every argument is already in the memo, as the arguments were pushed above the expanded
        // entry and popped before it.
        for (uint64_t i = 0; i < t->get_arity(); ++i) args.push_back(memo_.find(t->get_arg(i))->second);
        memo_[t] = tm->make_term(t->get_symbol(), args);
    }
    return memo_.find(root)->second;
}

} // namespace drev::ic3
