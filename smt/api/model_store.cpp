// Model store: construction, evaluation of terms under the model and the
// choice of concrete values. Building the model and the model sequence are in
// model_build.cpp.
#include "smt/api/model_store.h"

#include <algorithm>
#include <cstring>

#include "smt/euf/egraph.h"
#include "smt/preprocess/polarity_checker.h"
#include "smt/simplify/simplifiers.h"
#include "smt/theory/interface_eq.h"

namespace drev {

namespace {

bool is_at_name(const Symbol *s)
{
    return s->get_name()[0] == '@';
}

// Decides equalities between the model's constants of uninterpreted sorts
// (named "@n"), which the standard simplifier cannot decide, and hands every
// other construction to the simplifier installed before it. Lives for one
// evaluation; the previous simplifier is back when it is destroyed.
class ModelTermSimplifier : public TermSimplifier {
public:
    explicit ModelTermSimplifier(TermManager *tm) : tm_(tm), wrapped_(tm->get_simplifier())
    {
        tm_->set_simplifier(this);
    }
    ~ModelTermSimplifier() override { tm_->set_simplifier(wrapped_); }
    ModelTermSimplifier(const ModelTermSimplifier &) = delete;
    ModelTermSimplifier &operator=(const ModelTermSimplifier &) = delete;

    const Term *simplify(const Symbol *s, std::vector<const Term *> &args) override
    {
        // Two values are equal exactly when they are the same term. The
        // wrapped simplifier leaves an equality of two rounding modes
        // standing; evaluated as an atom with no value, it was asserted
        // true and made RTZ and RTP one class of the model, so that
        // (ite (= RTZ RTP) ...) took the wrong branch.
        if (tm_->symbol_tag(s) == SymbolTag::EQ && args.size() == 2 &&
            ((is_at_name(args[0]->get_symbol()) && is_at_name(args[1]->get_symbol())) ||
             (args[0]->get_type() == args[1]->get_type() && is_scalar_value(args[0]) && is_scalar_value(args[1]))))
            return args[0] == args[1] ? tm_->get_true_term() : tm_->get_false_term();
        if (tm_->symbol_tag(s) == SymbolTag::ARRAY_READ && args.size() == 2)
            if (const Term *element = skip_writes(args)) return element;
        return wrapped_ ? wrapped_->simplify(s, args) : nullptr;
    }

private:
    bool is_scalar_value(const Term *t) const
    {
        return !tm_->is_array_type(t->get_type()) && termsimpl::is_value_term(*tm_, t, true);
    }

    // A read of a store chain at a value index: a store at the same value
    // gives the element, one at another value is looked through (values are
    // equal exactly when they are the same term). The read of what is left
    // goes on to the wrapped simplifier (a constant array gives its element).
    const Term *skip_writes(std::vector<const Term *> &args) const
    {
        const Term *i = args[1];
        if (!is_scalar_value(i)) return nullptr;
        const Term *a = args[0];
        while (tm_->is_array_write(a->get_symbol()) && is_scalar_value(a->get_arg(1))) {
            if (a->get_arg(1) == i) return a->get_arg(2);
            a = a->get_arg(0);
        }
        args[0] = a;
        return nullptr;
    }

public:
    const TermSimplifier *wrapped() const { return wrapped_; }

private:
    TermManager *tm_;
    TermSimplifier *wrapped_;
};

// Installs a simplifier and the simplification switch for one scope.
struct SimplifierScope {
    SimplifierScope(TermManager *tm, TermSimplifier *s)
        : tm(tm), old(tm->get_simplifier()), old_enabled(tm->get_simplification_enabled())
    {
        tm->set_simplifier(s);
        tm->set_simplification_enabled(true);
    }
    ~SimplifierScope()
    {
        tm->set_simplifier(old);
        tm->set_simplification_enabled(old_enabled);
    }
    TermManager *tm;
    TermSimplifier *old;
    bool old_enabled;
};

} // namespace

// Chooses which root survives a merge in the private e-graph, so that the
// representatives that evaluation sees are concrete values where the class
// has one, then model constants, then interpreted terms that do not contain
// the other side, then the smaller term.
class ModelStore::RootSelector : public euf::EqRootSelector {
public:
    RootSelector(TermManager *tm, euf::Solver *egraph) : tm_(tm), egraph_(egraph) {}

    void select(euf::ENode **first, euf::ENode **second) override
    {
        if ((*second)->id < (*first)->id) std::swap(*first, *second);
        euf::ENode *a = *first, *b = *second;
        if (a->kind != euf::ENodeKind::Term || !a->term || !b->term) {
            if (a->size < b->size) std::swap(*first, *second);
            return;
        }
        if (prefer(b->term, a->term)) std::swap(*first, *second);
    }

    bool prefer(const Term *t1, const Term *t2)
    {
        int8_t m12 = -1, m21 = -1; // t1 in t2, t2 in t1 (-1 not computed)
        auto in12 = [&] { return occurs_in(t1, t2, m12); };
        auto in21 = [&] { return occurs_in(t2, t1, m21); };
        const Symbol *s1 = t1->get_symbol(), *s2 = t2->get_symbol();
        if (s1 == s2 && tm_->is_equality(s1)) {
            if (t1->get_arg(0) != t2->get_arg(0)) return prefer(t1->get_arg(0), t2->get_arg(0));
            return prefer(t1->get_arg(1), t2->get_arg(1));
        }
        // an array value may hold abstract ("@") elements and indices
        bool v1 = termsimpl::is_value_term(*tm_, t1, tm_->is_array_type(t1->get_type())),
             v2 = termsimpl::is_value_term(*tm_, t2, tm_->is_array_type(t2->get_type()));
        if (v1 != v2) return v1;
        if (v1 && v2) return t1->get_id() < t2->get_id();
        bool a1 = is_at_name(s1), a2 = is_at_name(s2);
        if (a1 != a2) return a1;
        if (a1 && a2) return s1->get_id() < s2->get_id();
        bool i1 = is_interpreted(s1), i2 = is_interpreted(s2);
        if (i1 != i2) {
            if (i1 && !in21()) return true;
            if (i2 && !in12()) return false;
        }
        bool e1 = tm_->is_term_ite(s1), e2 = tm_->is_term_ite(s2);
        if (e1 != e2) {
            if (!e1 && !in21()) return true;
            if (!e2 && !in12()) return false;
        }
        if (in12()) return true;
        if (in21()) return false;
        uint64_t z1 = term_size(t1), z2 = term_size(t2);
        if (z1 != z2) return z1 < z2;
        while (t1->get_symbol() == t2->get_symbol()) {
            if (t1->get_arity() == 0) return false;
            uint64_t i = 0;
            while (i < t1->get_arity() && t1->get_arg(i) == t2->get_arg(i)) ++i;
            if (i == t1->get_arity()) return false;
            const Term *n1 = t1->get_arg(i), *n2 = t2->get_arg(i);
            t1 = n1;
            t2 = n2;
        }
        s1 = t1->get_symbol();
        s2 = t2->get_symbol();
        bool n1 = tm_->get_number(s1, nullptr), n2 = tm_->get_number(s2, nullptr);
        if (n1 != n2) return n1;
        if (!n1) {
            a1 = is_at_name(s1);
            a2 = is_at_name(s2);
            if (a1 != a2) return a1;
            if (!a1) {
                i1 = is_interpreted(s1);
                i2 = is_interpreted(s2);
                if (i1 != i2) return i1;
            }
        }
        return s1->get_id() < s2->get_id();
    }

private:
    bool is_interpreted(const Symbol *s) const
    {
        SymbolTag tag = tm_->symbol_tag(s);
        if (tag == SymbolTag::ITE || tag == SymbolTag::ARRAY_READ || tag == SymbolTag::ARRAY_WRITE) return false;
        if (tag == SymbolTag::UNKNOWN) return tm_->get_number(s, nullptr);
        return true;
    }

    // Whether a occurs in b, looking through the representatives. The search
    // cannot stop at terms older than a, as it could over plain subterms: a
    // representative met on the way may be younger than the term whose
    // argument it stands for (a read at an index variable whose class took
    // the read at the index's value, made later). Pruned there, a class that
    // holds a term over itself went unseen, became its own argument's
    // representative, and evaluation pushed it for ever.
    bool occurs_in(const Term *a, const Term *b, int8_t &memo)
    {
        if (memo >= 0) return memo == 1;
        bool result = false;
        if (a == tm_->get_true_term() || a == tm_->get_false_term()) {
            result = a == b;
        } else {
            visited_.clear();
            stack_.assign(1, b);
            while (!stack_.empty() && !result) {
                const Term *t = stack_.back();
                stack_.pop_back();
                if (t == a) {
                    result = true;
                } else if (visited_.insert(t).second) {
                    for (uint64_t i = 0; i < t->get_arity(); ++i) {
                        const Term *x = t->get_arg(i);
                        stack_.push_back(egraph_->has_node(x) ? egraph_->find_representative(x) : x);
                    }
                }
            }
            stack_.clear();
        }
        memo = result ? 1 : 0;
        return result;
    }

    // Nodes of t as a tree, memoised for the selector's life.
    uint64_t term_size(const Term *t)
    {
        auto it = sizes_.find(t);
        if (it != sizes_.end()) return it->second;
        stack_.assign(1, t);
        while (!stack_.empty()) {
            const Term *u = stack_.back();
            if (sizes_.count(u)) {
                stack_.pop_back();
                continue;
            }
            bool ready = true;
            uint64_t sum = 1;
            for (uint64_t i = 0; i < u->get_arity(); ++i) {
                auto a = sizes_.find(u->get_arg(i));
                if (a == sizes_.end()) {
                    stack_.push_back(u->get_arg(i));
                    ready = false;
                } else {
                    sum += a->second;
                }
            }
            if (ready) {
                sizes_[u] = sum;
                stack_.pop_back();
            }
        }
        return sizes_[t];
    }

    TermManager *tm_;
    euf::Solver *egraph_;
    std::vector<const Term *> stack_;
    std::unordered_map<const Term *, uint64_t> sizes_;
    std::unordered_set<const Term *> visited_;
};

ModelStore::ModelStore(TermManager *tm, RewriteStepList *steps, FreeCoder *free_coder, DpllSolver *dpll,
                       TheoryManager *theories, PolarityChecker *polarity)
    : tm_(tm), steps_(steps), free_coder_(free_coder), dpll_(dpll), theories_(theories), polarity_(polarity),
      logger_(new Logger()), simplifier_(*tm)
{
    egraph_ = std::make_unique<euf::Solver>(tm);
    egraph_->set_implied_mode(0);
    root_selector_ = std::make_unique<RootSelector>(tm, egraph_.get());
    egraph_->set_root_selector(root_selector_.get());
    for (auto &entry : adhoccalculator::make_calculators(tm, this, free_coder))
        register_calculator(entry.first, std::move(entry.second));
}

ModelStore::~ModelStore()
{
    calculators_.clear();
    if (owns_logger_) delete logger_;
    egraph_.reset();
    root_selector_.reset();
}

void ModelStore::set_logger(Logger *l)
{
    if (owns_logger_) delete logger_;
    logger_ = l;
    owns_logger_ = false;
}

void ModelStore::register_calculator(SymbolTag tag, std::unique_ptr<adhoccalculator::AdHocCalculator> calc)
{
    uint32_t key = uint32_t(tag);
    if (calculators_.count(key))
        throw Exception("AdHoc calculations for " + to_string(tag) + " already registered");
    calculators_[key] = std::move(calc);
}

Logger &ModelStore::log(int level)
{
    logger_->section("MODELSTORE") << set_level(level);
    if (logger_->is_visible()) *logger_ << "MODELSTORE - ";
    return *logger_;
}

void ModelStore::check_usable() const
{
    if (!failure_.empty()) throw error(failure_);
}

bool ModelStore::is_model_value(const Term *t)
{
    return termsimpl::is_value_term(*tm_, t, true);
}

bool ModelStore::is_bool_constant(const Term *t) const
{
    return t->get_type() == tm_->get_bool_type() && tm_->is_variable(t->get_symbol());
}

bool ModelStore::is_propositional_head(const Term *t) const
{
    switch (tm_->symbol_tag(t->get_symbol())) {
    case SymbolTag::TRUE:
    case SymbolTag::FALSE:
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF:
        return true;
    default:
        return false;
    }
}

const Term *ModelStore::class_form(const Term *x)
{
    if (is_propositional_head(x) || is_bool_constant(x)) return x;
    if (!egraph_->has_node(x)) {
        // a new node can join classes by congruence
        egraph_->add_term(x);
        if (!normalizing_) forget_normal_forms();
    }
    return egraph_->find_representative(x);
}

const Term *ModelStore::interface_eq(const Term *a, const Term *b)
{
    return make_interface_equality(tm_, a, b);
}

void ModelStore::assert_literal(const Term *t, bool positive)
{
    if (!normalizing_) forget_normal_forms();
    if (t == tm_->get_true_term() || t == tm_->get_false_term()) {
        if ((t == tm_->get_true_term()) != positive) throw error("Invalid model");
        return;
    }
    if (!egraph_->has_node(t)) egraph_->add_term(t);
    egraph_->assert_atom(t, positive);
    if (!egraph_->is_consistent()) throw error("Invalid model");
}

void ModelStore::assert_literal(const Term *lit)
{
    bool positive = true;
    while (tm_->symbol_tag(lit->get_symbol()) == SymbolTag::NOT) {
        lit = lit->get_arg(0);
        positive = !positive;
    }
    assert_literal(lit, positive);
}

void ModelStore::set_bool_value(const Term *t, const Term *value)
{
    set_value(t, value);
}

void ModelStore::concretize(const Term *t, uint64_t &counter)
{
    int64_t k = int64_t(counter);
    concretize(t, &k);
    counter = uint64_t(k);
}

// The normal forms found stay in eval_cache_ from one call to the next: the
// class closure and the fresh values normalise every class, and each store of
// a chain reaches the chain below it, so normalising from scratch each time
// was quadratic in the chain's length. The forms depend on the e-graph, on
// the values of the Boolean constants and on the simplifier in force; every
// change to these made outside a normalisation clears them
// (forget_normal_forms). The equalities that a normalisation asserts itself
// (a term with its rebuilt form) agree with the forms found, as they always
// did within one call.
const Term *ModelStore::get_normalized(const Term *t)
{
    ModelTermSimplifier wrapper(tm_);
    const std::pair<const TermSimplifier *, bool> under{wrapper.wrapped(), tm_->get_simplification_enabled()};
    if (under != normal_forms_under_) {
        forget_normal_forms();
        normal_forms_under_ = under;
    }
    if (eval_cache_.empty()) {
        eval_cache_[tm_->get_true_term()] = tm_->get_true_term();
        eval_cache_[tm_->get_false_term()] = tm_->get_false_term();
    }
    eval_stack_.clear();
    struct Normalizing {
        bool &flag;
        explicit Normalizing(bool &f) : flag(f) { flag = true; }
        ~Normalizing() { flag = false; }
    } normalizing(normalizing_);
    log(4) << "get normalized: " << t->get_id() << endl;
    const Term *s = class_form(t);
    eval_stack_.push_back(s);
    while (!eval_stack_.empty()) {
        const Term *u = eval_stack_.back();
        if (eval_cache_.contains(u)) {
            eval_stack_.pop_back();
            continue;
        }
        eval_args_.clear();
        bool ready = true;
        for (uint64_t i = 0; i < u->get_arity(); ++i) {
            const Term *a = class_form(u->get_arg(i));
            auto it = eval_cache_.find(a);
            if (it != eval_cache_.end()) {
                eval_args_.push_back(it->second);
            } else {
                eval_stack_.push_back(a);
                ready = false;
            }
        }
        if (!ready) continue;
        log(4) << "normalizing: " << u->get_id() << endl;
        eval_stack_.pop_back();
        const Term *r;
        if (is_bool_constant(u)) {
            auto it = value_map_.find(u);
            r = it != value_map_.end() ? it->second : u;
        } else {
            std::vector<const Term *> args(eval_args_);
            r = class_form(tm_->make_term(u->get_symbol(), args));
            if (r != u && r->get_type() != tm_->get_bool_type()) assert_literal(interface_eq(u, r), true);
        }
        eval_cache_[u] = r;
    }
    return eval_cache_.find(s)->second;
}

void ModelStore::forget_normal_forms()
{
    eval_cache_.clear();
}

// A Boolean constant's value is its normal form: a new one clears the forms
// found with the old one.
void ModelStore::set_value(const Term *t, const Term *v)
{
    auto [it, fresh] = value_map_.emplace(t, v);
    if (!fresh && it->second == v) return;
    it->second = v;
    if (is_bool_constant(t)) forget_normal_forms();
}

const Term *ModelStore::get_value(const Term *t)
{
    check_usable();
    SimplifierScope scope(tm_, &simplifier_);
    auto it = value_map_.find(t);
    if (it != value_map_.end()) return it->second;
    const Term *v = get_normalized(t);
    const Term *answer = v;
    if (!is_model_value(v)) {
        const Term *w = concretize(v, nullptr);
        if (!is_model_value(w)) {
            const Term *d = default_value(w);
            const Term *e = interface_eq(d, w);
            if (e != tm_->get_true_term()) assert_literal(e, true);
            answer = d;
        } else {
            answer = w;
        }
    }
    set_value(t, answer);
    return answer;
}

const Term *ModelStore::default_by_sort(const Term *t)
{
    const Type *s = t->get_type();
    if (s == tm_->get_bool_type()) return tm_->get_false_term();
    if (tm_->is_fp_rounding_type(s)) return tm_->make_fprounding_even();
    return make_value(0, s);
}

const Term *ModelStore::concretize(const Term *t, int64_t *counter)
{
    int64_t k = counter ? *counter : 0;
    std::vector<const Term *> collected;
    std::vector<uint8_t> marks;
    collect(t, 0, true, collected, marks);
    for (const Term *u : collected) {
        if (egraph_->has_node(u)) {
            const Term *v = get_normalized(egraph_->find_representative(u));
            if (!is_model_value(v)) {
                k = assign_concrete_value(v, counter ? k : 0, counter != nullptr);
                if (counter) *counter = k;
            }
        } else {
            const Term *v = get_normalized(u);
            if (is_model_value(v)) {
                set_value(u, v);
            } else if (!value_map_.contains(v)) {
                const Term *d = default_by_sort(u);
                set_value(u, d);
                set_value(v, d);
            }
        }
    }
    const Term *v = get_normalized(egraph_->has_node(t) ? egraph_->find_representative(t) : t);
    if (is_model_value(v)) {
        set_value(t, v);
        return v;
    }
    const Term *d = default_by_sort(t);
    set_value(t, d);
    set_value(v, d);
    return d;
}

// The constant "@n" of sort S for the smallest usable n >= from.
const Term *ModelStore::model_constant(const Type *sort, int64_t from, bool fresh, int64_t *chosen)
{
    for (int64_t n = from;; ++n) {
        std::string name = "@" + std::to_string(n);
        const Symbol *s = tm_->get_signature()->find(name.c_str());
        if (s && s->get_result_type() != sort) continue;
        if (!s) s = tm_->make_symbol(name, sort);
        const Term *c = tm_->make_constant(s);
        if (fresh && egraph_->has_node(c)) continue;
        if (chosen) *chosen = n;
        return c;
    }
}

int64_t ModelStore::assign_concrete_value(const Term *t, int64_t k, bool fresh)
{
    const Type *s = t->get_type();
    if (s == tm_->get_bool_type()) {
        if (t != tm_->get_true_term() && t != tm_->get_false_term()) assert_literal(t, true);
        return k;
    }
    const Term *v = nullptr;
    if (tm_->is_array_type(s)) {
        v = array_value(t, k, false);
    } else if (tm_->is_fp_rounding_type(s)) {
        // a rounding-mode constant, so that floating-point operations under
        // it fold to values (an abstract constant left the definitions of
        // variables that the preprocessor eliminated unevaluated, and they
        // took an arbitrary value)
        const Term *modes[] = {tm_->make_fprounding_even(), tm_->make_fprounding_zero(), tm_->make_fprounding_plus_inf(),
                               tm_->make_fprounding_minus_inf(), tm_->make_fprounding_away()};
        v = modes[0];
        for (const Term *c : modes)
            if (!fresh || !egraph_->has_node(c)) {
                v = c;
                break;
            }
    } else if (s != tm_->get_int_type() && s != tm_->get_real_type() && !tm_->is_bv_type(s) &&
               !tm_->is_fp_type(s)) {
        int64_t n = k;
        v = model_constant(s, k, fresh, &n);
        k = n;
    } else {
        if (tm_->get_number(t->get_symbol(), nullptr)) return k;
        Number card;
        if (!fresh) {
            // any value will do, but one of the sort: the counter can pass
            // the size of a small bit-vector sort (2 in a 1-bit sort)
            const bool finite = tm_->get_type_cardinality(s, &card);
            v = make_value(finite && !(Number(k) < card) ? Number(0) : Number(k), s);
        } else if (!tm_->get_type_cardinality(s, &card)) {
            int64_t n = k;
            while (egraph_->has_node(make_value(n, s))) ++n;
            v = make_value(n, s);
            k = n;
        } else {
            Number n(k);
            int64_t skipped = 0;
            while (n < card && egraph_->has_node(make_value(n, s))) {
                n += 1;
                ++skipped;
            }
            if (n < card) {
                v = make_value(n, s);
            } else {
                for (Number m(0); m < card; m += 1) {
                    const Term *c = make_value(m, s);
                    if (!egraph_->has_node(c) || !contradicts(t, c)) {
                        v = c;
                        break;
                    }
                }
                if (!v) throw Exception("Impossible to assign a concrete model value to " + term_head_to_string(t));
            }
            k += skipped;
        }
    }
    assert_literal(interface_eq(t, v), true);
    return k;
}

// The value of the array class of t: the reads of the class stored over a
// constant array. Classes get here when no solver valued them (arrays of
// assertions that preprocessing decided, which the search never saw). Their
// reads already hold values, and the store chain keeps them: a bare
// constant array shared by every such class joined classes whose reads at
// one index held different elements, or that an uninterpreted function over
// arrays told apart, and the model broke congruence ("Invalid model"). The
// constant array's element is one shared by these classes while that holds
// nothing apart; otherwise (and always when `own` is set) an element no
// class holds yet, which sets the class apart from the others. A small
// element sort (1-bit, arrays over such sorts) runs out of such
// elements: a store of another element at an index no entry uses sets the
// class apart then. Values are compared in their normal forms: a store chain
// in another order, or over another constant array, may denote an array
// that a class holds already.
const Term *ModelStore::array_value(const Term *t, int64_t &k, bool own)
{
    const Type *s = t->get_type();
    const Term *array = class_form(t);
    std::vector<const Term *> reps, members;
    // the reads of the class, each with the indices of the stores it reads
    // through: a read of a store chain over the class at an index none of
    // the stores writes is a read of the class there. Such reads are valued
    // before the class when the search never saw them (a variable that
    // preprocessing defined as a read of a store over this array), and a
    // value that left them out broke their definitions.
    struct Read {
        const Term *read;
        std::vector<const Term *> through;
    };
    std::vector<Read> reads;
    // the values that classes hold, by normal form
    TermMap held;
    auto in_class = [&](const Term *b) {
        return egraph_->has_node(b) && egraph_->find_representative(b) == array;
    };
    egraph_->get_classes(reps);
    for (const Term *r : reps) {
        members.clear();
        egraph_->get_class_members(r, members);
        for (const Term *m : members) {
            if (tm_->is_array_read(m->get_symbol())) {
                std::vector<const Term *> through;
                const Term *b = m->get_arg(0);
                for (; !in_class(b) && tm_->is_array_write(b->get_symbol()); b = b->get_arg(0))
                    through.push_back(b->get_arg(1));
                if (in_class(b)) reads.push_back({m, std::move(through)});
            }
            if (m->get_type() == s && is_model_value(m)) held.emplace(array_normal_form(m), m);
        }
    }
    std::sort(reads.begin(), reads.end(),
              [](const Read &a, const Read &b) { return a.read->get_id() < b.read->get_id(); });
    // a value for u, chosen now where it has none (an index or element that
    // is itself an array). The classes u's normal form is built of are
    // valued first, so that an index such as 2 * x takes its value from x's:
    // a fresh value given to 2 * x itself was one that no value of x gives
    // (2 * x = 1 beside x = 6), and the read stood in the array at an index
    // the model never reads it at.
    // An index that an ITE gives whose condition stays open (it compares
    // arrays that have no value yet, this one among them) waits, with its
    // read: once the condition is decided the read takes the array's element
    // at its branch's value, where a fresh index of its own contradicted the
    // branch. Null then.
    auto value_of = [&](const Term *u, bool wait_for_ite) -> const Term * {
        const Term *x = get_normalized(u);
        if (is_model_value(x)) return x;
        std::unordered_set<const Term *> entered;
        k = value_arguments_first(x, k, entered);
        x = get_normalized(u);
        if (is_model_value(x)) return x;
        if (wait_for_ite && tm_->is_term_ite(x->get_symbol())) return nullptr;
        k = assign_concrete_value(x, k, true);
        return get_normalized(u);
    };
    std::vector<std::pair<const Term *, const Term *>> entries;
    for (const auto &[r, through] : reads) {
        const Term *i = value_of(r->get_arg(1), true);
        if (!i) continue;
        // a store at the read's index gives the read its element, and says
        // nothing of this array there
        bool written = false;
        for (const Term *j : through) {
            const Term *jv = value_of(j, true);
            if (!jv || array_normal_form(jv) == array_normal_form(i)) {
                written = true;
                break;
            }
        }
        if (written) continue;
        const Term *x = value_of(r, false);
        if (std::none_of(entries.begin(), entries.end(), [i](const auto &e) { return e.first == i; }))
            entries.emplace_back(i, x);
    }
    // the constant array over the element w, the entries stored over it
    auto over = [&](const Term *w) {
        const Term *v = tm_->make_array_const(s, w);
        for (const auto &[i, x] : entries) v = tm_->make_array_write(v, i, x);
        return array_normal_form(v);
    };
    // the array over the value of the element constant e; e of its own takes
    // an element no class holds (an array element one of its own in turn)
    auto chain = [&](const Term *e, bool own) {
        const Term *w = get_normalized(e);
        if (!is_model_value(w)) {
            if (own && tm_->is_array_type(e->get_type())) assert_literal(interface_eq(e, array_value(e, k, true)), true);
            else k = assign_concrete_value(e, k, own);
            w = get_normalized(e);
        }
        return over(w);
    };
    // the term to give t for the array c: c, or the value of the class that
    // holds c already; none when t cannot take it. An array element of its
    // own must not be another class's value either: the arrays over it would
    // be equal.
    auto fits = [&](const Term *c) -> const Term * {
        c = array_normal_form(c);
        auto it = held.find(c);
        if (it != held.end()) c = it->second;
        if (own && egraph_->has_node(c) && egraph_->has_node(t) &&
            egraph_->find_representative(c) != egraph_->find_representative(t))
            return nullptr;
        return contradicts(t, c) ? nullptr : c;
    };
    if (!own)
        if (const Term *x = fits(chain(array_element_constant(s, ""), false))) return x;
    const Term *v = chain(array_element_constant(s, "." + std::to_string(t->get_id())), true);
    if (const Term *x = fits(v)) return x;
    // A small element sort (1-bit, arrays over such sorts) has run out of
    // elements no class holds: the array over another element, or with
    // another element than its own at an index no entry uses, sets t apart;
    // an index no class holds first (a small index sort runs out of those
    // too). A store at an index no entry uses is a new array unless a class
    // holds it: past as many indices as classes hold values, one is new.
    const Type *index = nullptr, *element = nullptr;
    tm_->is_array_type(s, &index, &element);
    const std::vector<const Term *> elements = sort_values(element, 4);
    const int64_t enough = int64_t(held.size() + entries.size()) + 2;
    for (const Term *w : elements) {
        const Term *base = over(w);
        if (const Term *x = fits(base)) return x;
        for (bool any : {false, true}) {
            for (int64_t n = 0; n < enough; ++n) {
                const Term *i = nth_value(index, n);
                if (!i) break;
                if ((!any && egraph_->has_node(i)) ||
                    std::any_of(entries.begin(), entries.end(), [i](const auto &e) { return e.first == i; }))
                    continue;
                for (const Term *o : elements)
                    if (o != w)
                        if (const Term *x = fits(tm_->make_array_write(base, i, o))) return x;
                if (!any) break;
            }
        }
    }
    return v;
}

// The normal form of the array value v (stores over a constant array): one
// store per index, the outermost one, none of the default element, in the
// order of the indices, elements and indices that are arrays in their own
// normal form. Two values denote one array exactly when their normal forms
// are the same term. Over a bit-vector index sort that the stores
// cover half of at least, the default is the element most indices hold (the
// first term on a tie), as stores over two constant arrays may denote one
// array there.
const Term *ModelStore::array_normal_form(const Term *v)
{
    const Type *index = nullptr;
    if (!tm_->is_array_type(v->get_type(), &index) || !is_model_value(v)) return v;
    auto known = array_normal_forms_.find(v);
    if (known != array_normal_forms_.end()) return known->second;
    std::vector<std::pair<const Term *, const Term *>> entries;
    const Term *a = v;
    for (; tm_->is_array_write(a->get_symbol()); a = a->get_arg(0)) {
        const Term *i = array_normal_form(a->get_arg(1));
        if (std::none_of(entries.begin(), entries.end(), [i](const auto &e) { return e.first == i; }))
            entries.emplace_back(i, array_normal_form(a->get_arg(2)));
    }
    const Term *d = array_normal_form(a->get_arg(0));
    Number card;
    if (!entries.empty() && tm_->is_bv_type(index) &&
        tm_->get_type_cardinality(index, &card) && !(Number(int64_t(2 * entries.size())) < card)) {
        std::vector<std::pair<const Term *, const Term *>> all;
        std::unordered_map<const Term *, size_t> count;
        for (int64_t n = 0; const Term *i = nth_value(index, n); ++n) {
            auto it = std::find_if(entries.begin(), entries.end(), [i](const auto &e) { return e.first == i; });
            all.emplace_back(i, it != entries.end() ? it->second : d);
            ++count[all.back().second];
        }
        size_t most = 0;
        for (const auto &[x, c] : count)
            if (c > most || (c == most && x->get_id() < d->get_id())) {
                d = x;
                most = c;
            }
        entries = std::move(all);
    }
    std::erase_if(entries, [d](const auto &e) { return e.second == d; });
    std::sort(entries.begin(), entries.end(),
              [](const auto &x, const auto &y) { return x.first->get_id() < y.first->get_id(); });
    const Term *r = tm_->make_array_const(v->get_type(), d);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) r = tm_->make_array_write(r, it->first, it->second);
    array_normal_forms_.emplace(v, r);
    return r;
}

// The n-th value of a numeric sort, null past the sort's last value or for
// another sort.
const Term *ModelStore::nth_value(const Type *s, int64_t n)
{
    if (s != tm_->get_int_type() && s != tm_->get_real_type() && !tm_->is_bv_type(s) && !tm_->is_fp_type(s))
        return nullptr;
    Number card;
    if (tm_->get_type_cardinality(s, &card) && !(Number(n) < card)) return nullptr;
    return make_value(n, s);
}

// Up to n different values of the sort s, in normal form: those of
// nth_value; for an array sort the constant arrays over the element's
// values, then a store of another of them over the first at each index in
// turn.
std::vector<const Term *> ModelStore::sort_values(const Type *s, size_t n)
{
    std::vector<const Term *> out;
    const Type *index = nullptr, *element = nullptr;
    if (!tm_->is_array_type(s, &index, &element)) {
        for (int64_t i = 0; out.size() < n; ++i) {
            const Term *v = nth_value(s, i);
            if (!v) break;
            out.push_back(v);
        }
        return out;
    }
    const std::vector<const Term *> elements = sort_values(element, n);
    for (const Term *e : elements) out.push_back(tm_->make_array_const(s, e));
    for (int64_t i = 0; out.size() < n && elements.size() > 1; ++i) {
        const Term *at = nth_value(index, i);
        if (!at) break;
        for (size_t j = 1; j < elements.size() && out.size() < n; ++j) {
            const Term *c = array_normal_form(tm_->make_array_write(out[0], at, elements[j]));
            if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
        }
    }
    out.resize(std::min(out.size(), n));
    return out;
}

// The constant named after the array sort s (and the suffix) that stands for
// the element of a constant array of s in the model.
const Term *ModelStore::array_element_constant(const Type *s, const std::string &suffix)
{
    const Type *element = nullptr;
    tm_->is_array_type(s, nullptr, &element);
    std::string text;
    const std::string name = "..model-arr-const-elem." + tm_->type_name_for_symbol(s, text) + suffix;
    const Symbol *sym = tm_->get_signature()->find(name.c_str());
    if (!sym) sym = tm_->make_symbol(name, element);
    return tm_->make_constant(sym);
}

const Term *ModelStore::default_value(const Term *t)
{
    const Type *s = t->get_type();
    if (s == tm_->get_bool_type()) return tm_->get_true_term();
    if (s == tm_->get_int_type() || s == tm_->get_real_type() || tm_->is_bv_type(s) || tm_->is_fp_type(s))
        return make_value(0, s);
    auto it = default_values_.find(s);
    if (it != default_values_.end()) return it->second;
    const Term *c = model_constant(s, 0, false, nullptr);
    default_values_[s] = c;
    return c;
}

const Term *ModelStore::make_value(int64_t n, const Type *sort)
{
    return make_value(Number(n), sort);
}

const Term *ModelStore::make_value(const Number &n, const Type *sort)
{
    uint64_t w = 0, e = 0, m = 0;
    if (tm_->is_bv_type(sort, &w)) return tm_->make_bv_number(n, w);
    if (tm_->is_fp_type(sort, &e, &m)) return tm_->make_fp_number(n, e, m);
    return tm_->make_number(n);
}

bool ModelStore::contradicts(const Term *a, const Term *b)
{
    forget_normal_forms();
    const Term *e = interface_eq(a, b);
    if (e == tm_->get_true_term()) return false;
    if (e == tm_->get_false_term()) return true;
    egraph_->push_level();
    if (!egraph_->has_node(e)) egraph_->add_term(e);
    egraph_->assert_atom(e, true);
    bool bad = !egraph_->is_consistent();
    egraph_->backtrack(1);
    return bad;
}

} // namespace drev
