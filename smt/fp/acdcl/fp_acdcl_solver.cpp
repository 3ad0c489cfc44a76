#include "smt/fp/acdcl/fp_acdcl_solver.h"

#include "smt/fp/acdcl/fp_model_eval.h"

#include "smt/fp/acdcl/fp_interval_interpolator.h"
#include "smt/fp/acdcl/fp_proof_builder.h"
#include "smt/theory/itp_services.h"

#include <algorithm>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <unordered_set>

namespace drev::fp {

namespace {

// The predicates of floating point the interval rules decide.
bool is_fp_predicate(SymbolTag tag)
{
    switch (tag) {
    case SymbolTag::FP_EQ:
    case SymbolTag::FP_LT:
    case SymbolTag::FP_LE:
    case SymbolTag::FP_ISNAN:
    case SymbolTag::FP_ISINF:
    case SymbolTag::FP_ISZERO:
    case SymbolTag::FP_ISSUBNORMAL:
        return true;
    default:
        return false;
    }
}

bool is_rounding_constant(const TermManager &tm, const Term *t, unsigned *code = nullptr)
{
    const int c = tm.fprounding_code(t->get_symbol());
    if (c < 0) return false;
    if (code) *code = unsigned(c);
    return true;
}

const Term *rounding_constant(TermManager &tm, unsigned code) { return tm.make_fprounding(code); }

bool is_rounding_literal(const TermManager &tm, TLit l)
{
    const Term *a = tlit_atom(l);
    return tm.symbol_tag(a->get_symbol()) == SymbolTag::EQ && tm.is_fp_rounding_type(a->get_arg(0)->get_type());
}

// A declared floating-point constant: the variables a model gives values.
bool is_fp_leaf(const TermManager &tm, const Term *t)
{
    return t->get_arity() == 0 && !tm.is_interpreted(t->get_symbol()) && tm.is_fp_type(t->get_type());
}

int literal_rank(const TermManager &tm, TLit l)
{
    const bool neg = tlit_negated(l);
    switch (tm.symbol_tag(tlit_atom(l)->get_symbol())) {
    case SymbolTag::EQ:
        return neg ? 1000 : 1;
    case SymbolTag::FP_EQ:
        return neg ? 1000 : 2;
    case SymbolTag::FP_ISNAN:
        return neg ? 3 : 4;
    case SymbolTag::FP_ISINF:
    case SymbolTag::FP_ISZERO:
    case SymbolTag::FP_ISSUBNORMAL:
        return neg ? 6 : 5;
    case SymbolTag::FP_LT:
    case SymbolTag::FP_LE:
        return neg ? 11 : 10;
    default:
        return 1000;
    }
}

// Evaluation of the supported terms under a model, with the software IEEE
// arithmetic; iterative, for long chains of operations.
class ModelEvaluator {
public:
    ModelEvaluator(const TermManager &tm, const std::unordered_map<const Term *, IEEEFloat, TermIdHash> &model,
                   const std::unordered_map<const Term *, unsigned, TermIdHash> &modes)
        : tm_(tm), model_(model), modes_(modes)
    {
    }

    // -1 undefined (a rounding mode or a variable without a value)
    int literal_value(TLit l)
    {
        const Term *a = tlit_atom(l);
        const SymbolTag tag = tm_.symbol_tag(a->get_symbol());
        bool v;
        if (tag == SymbolTag::EQ && tm_.is_fp_rounding_type(a->get_arg(0)->get_type())) {
            unsigned p, q;
            if (!mode(a->get_arg(0), p) || !mode(a->get_arg(1), q)) return -1;
            v = p == q;
        } else {
            const IEEEFloat *x = value(a->get_arg(0));
            const IEEEFloat *y = a->get_arity() > 1 ? value(a->get_arg(1)) : x;
            if (!x || !y) return -1;
            switch (tag) {
            case SymbolTag::EQ:
                v = same_value(*x, *y);
                break;
            case SymbolTag::FP_EQ:
                v = x->compare(*y) == 0;
                break;
            case SymbolTag::FP_LT:
                v = *x < *y;
                break;
            case SymbolTag::FP_LE:
                v = *x <= *y;
                break;
            case SymbolTag::FP_ISNAN:
                v = x->is_nan();
                break;
            case SymbolTag::FP_ISINF:
                v = x->is_inf();
                break;
            case SymbolTag::FP_ISZERO:
                v = x->is_zero();
                break;
            case SymbolTag::FP_ISSUBNORMAL:
                v = x->is_subnormal();
                break;
            default:
                return -1;
            }
        }
        return v != tlit_negated(l) ? 1 : 0;
    }

private:
    bool mode(const Term *r, unsigned &out)
    {
        if (is_rounding_constant(tm_, r, &out)) return true;
        auto it = modes_.find(r);
        if (it == modes_.end()) return false;
        out = it->second;
        return true;
    }

    const IEEEFloat *value(const Term *root)
    {
        std::vector<std::pair<const Term *, bool>> todo{{root, false}};
        while (!todo.empty()) {
            auto [t, ready] = todo.back();
            todo.pop_back();
            if (memo_.count(t)) continue;
            const SymbolTag tag = tm_.symbol_tag(t->get_symbol());
            const bool op = tag == SymbolTag::FP_NEG || tag == SymbolTag::FP_ADD || tag == SymbolTag::FP_SUB ||
                            tag == SymbolTag::FP_MUL || tag == SymbolTag::FP_DIV || tag == SymbolTag::FP_CAST;
            if (!op) {
                auto it = model_.find(t);
                if (it != model_.end()) {
                    memo_.emplace(t, it->second);
                    continue;
                }
                uint64_t e, m;
                Number bits;
                if (t->get_arity() == 0 && tm_.get_number(t->get_symbol(), &bits) && tm_.is_fp_type(t->get_type(), &e, &m)) {
                    memo_.emplace(t, IEEEFloat::from_bits(bits, e, m));
                    continue;
                }
                return nullptr;
            }
            const size_t first = tag == SymbolTag::FP_NEG ? 0 : 1;
            if (!ready) {
                todo.push_back({t, true});
                for (size_t i = first; i < t->get_arity(); ++i) todo.push_back({t->get_arg(i), false});
                continue;
            }
            std::vector<const IEEEFloat *> args;
            for (size_t i = first; i < t->get_arity(); ++i) {
                auto it = memo_.find(t->get_arg(i));
                if (it == memo_.end()) return nullptr;
                args.push_back(&it->second);
            }
            IEEEFloat v = *args[0];
            if (tag == SymbolTag::FP_NEG) {
                v.negate();
            } else {
                unsigned rm;
                if (!mode(t->get_arg(0), rm)) return nullptr;
                v.set_rounding_mode(rm);
                if (tag == SymbolTag::FP_ADD) v.add(*args[1]);
                if (tag == SymbolTag::FP_SUB) v.sub(*args[1]);
                if (tag == SymbolTag::FP_MUL) v.mul(*args[1]);
                if (tag == SymbolTag::FP_DIV) v.div(*args[1]);
                if (tag == SymbolTag::FP_CAST) {
                    uint64_t e, m;
                    tm_.is_fp_type(t->get_type(), &e, &m);
                    v.convert(e, m);
                }
                v.set_rounding_mode(0);
            }
            memo_.emplace(t, v);
        }
        auto it = memo_.find(root);
        return it == memo_.end() ? nullptr : &it->second;
    }

    const TermManager &tm_;
    const std::unordered_map<const Term *, IEEEFloat, TermIdHash> &model_;
    const std::unordered_map<const Term *, unsigned, TermIdHash> &modes_;
    std::unordered_map<const Term *, IEEEFloat, TermIdHash> memo_;
};


// A floating-point numeral of either zero.
bool is_fp_zero(const TermManager &tm, const Term *t)
{
    uint64_t e, m;
    Number bits;
    return t->get_arity() == 0 && tm.get_number(t->get_symbol(), &bits) && tm.is_fp_type(t->get_type(), &e, &m) &&
           IEEEFloat::from_bits(bits, e, m).is_zero();
}

// The order literals as a graph: x < y an edge x -> y that is strict, x <= y
// one that is not, fp.eq and the equality of two floating-point terms an edge
// each way; "not x <= y" is y < x and "not x < y" is y <= x where neither
// operand is a NaN (by a literal: a comparison it takes part in, or "not
// fp.isNaN"), those literals joining the edge. A negation of a term reverses
// the order (-x <= -y is y <= x). Each edge holds of the real values of its
// operands (an equal term of a number is that number), so a cycle through a
// strict edge is x < x, and terms on one cycle without a strict edge have
// one real value (or are NaNs alike, where every edge is an equality). The
// interval rules would find that out one representable value a step (x < y
// and y < x move the bounds toward each other by one value per propagation,
// 2^32 steps in single precision).
class OrderGraph {
public:
    // A node is a term with its fp.neg applications taken off, bit 0 set
    // for an odd number of them: -x <= -y is y <= x, so every edge u -> v
    // comes with its mirror -v -> -u.
    // A sum with a zero (x + 0, 0 + x, x - 0, either zero, any rounding) is
    // its other operand's node, 0 - x that of -x: the sum has x's real
    // value (-x's) and is a NaN exactly when x is one. Without this,
    // x < y < x + 0 is refuted only by the interval rules, one value a step.
    using Node = uintptr_t;

    OrderGraph(const TermManager &tm, const std::vector<TLit> &literals) : tm_(tm)
    {
        for (TLit l : literals) {
            const Term *a = tlit_atom(l);
            Node x = 0, y = 0;
            const SymbolTag tag = comparison(l, x, y);
            if (tlit_negated(l)) {
                if (tm.symbol_tag(a->get_symbol()) == SymbolTag::FP_ISNAN) number_.emplace(base(node_of(a->get_arg(0))), l);
                continue;
            }
            if (tag == SymbolTag::FP_LT || tag == SymbolTag::FP_LE || tag == SymbolTag::FP_EQ) {
                number_.emplace(base(x), l);
                number_.emplace(base(y), l);
            }
            switch (tag) {
            case SymbolTag::FP_LT:
                add(x, y, {y, l}, true);
                break;
            case SymbolTag::FP_LE:
                add(x, y, {y, l}, false);
                break;
            case SymbolTag::FP_EQ:
            case SymbolTag::EQ:
                add(x, y, {y, l}, false);
                add(y, x, {x, l}, false);
                break;
            default:
                break;
            }
        }
        for (TLit l : literals) {
            Node x = 0, y = 0;
            const SymbolTag tag = comparison(l, x, y);
            if (!tlit_negated(l) || (tag != SymbolTag::FP_LT && tag != SymbolTag::FP_LE)) continue;
            auto nx = number_.find(base(x)), ny = number_.find(base(y));
            if (nx == number_.end() || ny == number_.end()) continue;
            add(y, x, Edge{x, l, ny->second, nx->second}, tag == SymbolTag::FP_LE);
        }
    }

    Node node_of(const Term *t) const
    {
        bool negated = false;
        for (;;) {
            const SymbolTag tag = tm_.symbol_tag(t->get_symbol());
            if (tag == SymbolTag::FP_NEG) {
                t = t->get_arg(0);
                negated = !negated;
            } else if ((tag == SymbolTag::FP_ADD || tag == SymbolTag::FP_SUB) && is_fp_zero(tm_, t->get_arg(2))) {
                t = t->get_arg(1);
            } else if (tag == SymbolTag::FP_ADD && is_fp_zero(tm_, t->get_arg(1))) {
                t = t->get_arg(2);
            } else if (tag == SymbolTag::FP_SUB && is_fp_zero(tm_, t->get_arg(1))) {
                t = t->get_arg(2);
                negated = !negated;
            } else {
                break;
            }
        }
        return reinterpret_cast<Node>(t) | Node(negated);
    }

    // The literals of a cycle through a strict edge, or none.
    std::vector<TLit> strict_cycle() const
    {
        for (const auto &[from, e] : strict_) {
            std::vector<TLit> cycle;
            if (!path(e.to, from, cycle)) continue;
            take(e, cycle);
            return normalised(std::move(cycle));
        }
        return {};
    }

    // Literals by which a and b have one real value or are both NaNs (a
    // path each way), and whether they make both numbers (an edge that is
    // no equality, or a literal that makes one of them a number); false
    // when the graph does not say so.
    bool same_value(const Term *a, const Term *b, std::vector<TLit> &out, bool &numbers) const
    {
        const Node x = node_of(a), y = node_of(b);
        out.clear();
        if (!path(x, y, out) || !path(y, x, out)) return false;
        numbers = false;
        for (TLit l : out)
            if (tm_.symbol_tag(tlit_atom(l)->get_symbol()) != SymbolTag::EQ) numbers = true;
        for (Node n : {base(x), base(y)})
            if (!numbers && number_.count(n)) {
                out.push_back(number_.at(n));
                numbers = true;
            }
        out = normalised(std::move(out));
        return true;
    }

private:
    struct Edge {
        Node to;
        TLit literal;
        // for an edge of a negated comparison: the literals that keep its
        // operands from being NaNs
        TLit from_number = tlit_Undef, to_number = tlit_Undef;
    };

    static Node base(Node n) { return n & ~Node(1); }

    static std::vector<TLit> normalised(std::vector<TLit> v)
    {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    }

    static void take(const Edge &f, std::vector<TLit> &out)
    {
        out.push_back(f.literal);
        for (TLit n : {f.from_number, f.to_number})
            if (n != tlit_Undef) out.push_back(n);
    }

    SymbolTag comparison(TLit l, Node &x, Node &y) const
    {
        const Term *a = tlit_atom(l);
        if (a->get_arity() != 2 || !tm_.is_fp_type(a->get_arg(0)->get_type())) return SymbolTag::UNKNOWN;
        x = node_of(a->get_arg(0)), y = node_of(a->get_arg(1));
        return tm_.symbol_tag(a->get_symbol());
    }

    void add(Node x, Node y, const Edge &e, bool is_strict)
    {
        out_[x].push_back(e);
        Edge m = e;
        m.to = x ^ 1;
        std::swap(m.from_number, m.to_number);
        out_[y ^ 1].push_back(m);
        if (is_strict) {
            strict_.push_back({x, e});
            strict_.push_back({y ^ 1, m});
        }
    }

    // The literals of a path from start to goal (breadth first), appended;
    // false when there is none.
    bool path(Node start, Node goal, std::vector<TLit> &out) const
    {
        if (start == goal) return true;
        std::unordered_map<Node, Edge> came;
        std::vector<Node> todo{start};
        came.emplace(start, Edge{0, tlit_Undef});
        for (size_t k = 0; k < todo.size() && !came.count(goal); ++k) {
            auto it = out_.find(todo[k]);
            if (it == out_.end()) continue;
            for (const Edge &f : it->second)
                if (came.emplace(f.to, Edge{todo[k], f.literal, f.from_number, f.to_number}).second)
                    todo.push_back(f.to);
        }
        if (!came.count(goal)) return false;
        for (Node t = goal; t != start; t = came.at(t).to) take(came.at(t), out);
        return true;
    }

    const TermManager &tm_;
    std::unordered_map<Node, std::vector<Edge>> out_;
    std::vector<std::pair<Node, Edge>> strict_;
    // a literal that makes the term (without its negations) no NaN
    std::unordered_map<Node, TLit> number_;
};

// Negated equalities between terms of one real value (same_value):
// "not (= a b)" holds of the two zeros only (two numbers of one real value
// are one bit pattern unless they are zeros, and NaNs are equal), "not
// (fp.eq a b)" of NaNs only. With a literal that makes a or b no zero, or
// with a and b numbers, the literals of the conflict, or none.
std::vector<TLit> value_conflict(const TermManager &tm, const OrderGraph &graph, const std::vector<TLit> &literals)
{
    std::unordered_map<const Term *, TLit, TermIdHash> nonzero; // "not fp.isZero t"
    for (TLit l : literals) {
        const Term *a = tlit_atom(l);
        if (tm.symbol_tag(a->get_symbol()) == SymbolTag::FP_ISZERO && tlit_negated(l)) nonzero.emplace(a->get_arg(0), l);
    }
    std::vector<TLit> out;
    bool numbers = false;
    for (TLit l : literals) {
        const Term *a = tlit_atom(l);
        const SymbolTag tag = tm.symbol_tag(a->get_symbol());
        if (!tlit_negated(l) || (tag != SymbolTag::EQ && tag != SymbolTag::FP_EQ) ||
            !tm.is_fp_type(a->get_arg(0)->get_type()) || a->get_arg(0) == a->get_arg(1))
            continue;
        if (tag == SymbolTag::EQ) {
            TLit z = tlit_Undef;
            for (const Term *t : {a->get_arg(0), a->get_arg(1)})
                if (auto it = nonzero.find(t); it != nonzero.end()) z = it->second;
            if (z == tlit_Undef || !graph.same_value(a->get_arg(0), a->get_arg(1), out, numbers)) continue;
            out.push_back(z);
        } else if (!graph.same_value(a->get_arg(0), a->get_arg(1), out, numbers) || !numbers) {
            continue;
        }
        out.push_back(l);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    return {};
}

// The literal of a Boolean term, its negations taken off.
TLit literal_of(const TermManager &tm, const Term *t, bool negated)
{
    while (t->get_symbol() == tm.get_not_symbol()) {
        t = t->get_arg(0);
        negated = !negated;
    }
    return make_tlit(t, negated);
}

} // namespace

// ---- case splits ----

namespace {

// Literals the interval search refutes or satisfies only one value a step
// unless a case is known, and the clause that makes the main search choose
// the case:
//  - not (a <= b) (and not (a < b)) where a or b may be a NaN: the order is
//    total on numbers, so a <= b, b < a, or one is a NaN (for not (a < b):
//    a < b, b <= a or a NaN). With both operands numbers the order cycles
//    (not a <= b with not b <= a) are then found as such.
//  - not (= a b) where the order literals give a and b one real value (fp.eq
//    a b, or a <= b <= a): those literals, a = b or fp.isZero a; the case
//    without a zero is then refuted by value_conflict.
//  - not (fp.eq a b) where only equalities give a and b one value: those
//    literals, fp.eq a b or fp.isNaN a.
// Each literal is split once (until the main search drops its clause).
void case_splits(TermManager &tm, const OrderGraph &graph, const std::vector<TLit> &literals,
                 std::unordered_set<TLit> &made, std::vector<std::pair<TLit, std::vector<TLit>>> &out)
{
    std::unordered_map<const Term *, bool, TermIdHash> number, nan_known, zero_known;
    for (TLit l : literals) {
        const Term *a = tlit_atom(l);
        const SymbolTag tag = tm.symbol_tag(a->get_symbol());
        const bool neg = tlit_negated(l);
        if (!neg && (tag == SymbolTag::FP_LT || tag == SymbolTag::FP_LE || tag == SymbolTag::FP_EQ))
            number[a->get_arg(0)] = number[a->get_arg(1)] = true;
        if (tag == SymbolTag::FP_ISNAN) {
            nan_known[a->get_arg(0)] = true;
            if (neg) number[a->get_arg(0)] = true;
        }
        if (tag == SymbolTag::FP_ISZERO) zero_known[a->get_arg(0)] = true;
    }
    auto make = [&](const Symbol *s, const Term *x, const Term *y) {
        TermManager::TermVector args{x};
        if (y) args.push_back(y);
        return literal_of(tm, tm.make_term(s, args), false);
    };
    std::vector<TLit> same;
    bool numbers = false;
    for (TLit l : literals) {
        if (!tlit_negated(l) || made.count(l)) continue;
        const Term *a = tlit_atom(l);
        const SymbolTag tag = tm.symbol_tag(a->get_symbol());
        if (a->get_arity() != 2) continue;
        const Term *x = a->get_arg(0), *y = a->get_arg(1);
        uint64_t e, m;
        if (x == y || !tm.is_fp_type(x->get_type(), &e, &m)) continue;
        std::vector<TLit> clause;
        if (tag == SymbolTag::FP_LE || tag == SymbolTag::FP_LT) {
            if ((number.count(x) && number.count(y)) || (nan_known.count(x) && !number.count(x)) ||
                (nan_known.count(y) && !number.count(y)))
                continue;
            const Symbol *other = tag == SymbolTag::FP_LE ? tm.make_fp_lt_symbol(e, m) : tm.make_fp_le_symbol(e, m);
            clause = {make_tlit(a, false), make(other, y, x), make(tm.make_fp_isnan_symbol(e, m), x, nullptr),
                      make(tm.make_fp_isnan_symbol(e, m), y, nullptr)};
        } else if (tag == SymbolTag::EQ) {
            if (zero_known.count(x) || zero_known.count(y) || !graph.same_value(x, y, same, numbers)) continue;
            for (TLit p : same) clause.push_back(p ^ 1);
            clause.push_back(make_tlit(a, false));
            clause.push_back(make(tm.make_fp_iszero_symbol(e, m), x, nullptr));
        } else if (tag == SymbolTag::FP_EQ) {
            if (nan_known.count(x) || nan_known.count(y) || !graph.same_value(x, y, same, numbers) || numbers) continue;
            for (TLit p : same) clause.push_back(p ^ 1);
            clause.push_back(make_tlit(a, false));
            clause.push_back(make(tm.make_fp_isnan_symbol(e, m), x, nullptr));
        } else {
            continue;
        }
        made.insert(l);
        out.push_back({l, std::move(clause)});
    }
}

} // namespace

bool FpAcdclSolver::has_lemma() { return !pending_splits_.empty(); }

TheoryLemmaInfo FpAcdclSolver::get_next_lemma(std::vector<TLit> &clause)
{
    TheoryLemmaInfo info;
    info.handle = uint64_t(pending_splits_.back().first);
    info.flags = 1;
    clause = std::move(pending_splits_.back().second);
    pending_splits_.pop_back();
    ++case_splits_;
    return info;
}

void FpAcdclSolver::retract_lemma(uint64_t handle) { split_made_.erase(TLit(handle)); }

// ---- supported terms ----

bool fp_acdcl_supported_head(const TermManager &tm, const Term *t)
{
    {
        const Type *ty = t->get_type();
        const bool fp = tm.is_fp_type(ty) || tm.is_fp_rounding_type(ty);
        bool fp_args = false;
        for (const Term *const *a = t->args_begin(); a != t->args_end(); ++a)
            if (tm.is_fp_type((*a)->get_type()) || tm.is_fp_rounding_type((*a)->get_type())) fp_args = true;
        if (fp || fp_args) {
            bool ok;
            if (t->get_arity() == 0) {
                ok = !tm.is_interpreted(t->get_symbol()) || is_numeral(tm, t) || is_rounding_constant(tm, t);
            } else {
                const SymbolTag tag = tm.symbol_tag(t->get_symbol());
                switch (tag) {
                case SymbolTag::FP_NEG:
                case SymbolTag::FP_ADD:
                case SymbolTag::FP_SUB:
                case SymbolTag::FP_MUL:
                case SymbolTag::FP_DIV:
                case SymbolTag::EQ:
                    ok = true;
                    break;
                case SymbolTag::FP_CAST:
                    ok = tm.is_fp_type(t->get_arg(1)->get_type());
                    break;
                default:
                    ok = is_fp_predicate(tag);
                }
            }
            if (!ok) return false;
        }
    }
    return true;
}

const Term *fp_acdcl_unsupported_subterm(const TermManager &tm, const Term *root)
{
    const Term *bad = nullptr;
    walk_terms(root, [&](const Term *t) {
        if (!bad && !fp_acdcl_supported_head(tm, t)) bad = t;
        return !bad;
    });
    return bad;
}

// ---- decision order ----

void FpDefinitionIndex::collect_fp_variables(const Term *root, std::vector<const Term *> &out) const
{
    walk_terms(root, [&](const Term *t) {
        if (!is_atomic_term(tm_, t) || !tm_.is_fp_type(t->get_type())) return true;
        if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
        return false;
    });
}

void FpDefinitionIndex::register_atom(const Term *atom)
{
    std::vector<const Term *> vars;
    const SymbolTag tag = tm_.symbol_tag(atom->get_symbol());
    const bool eq = (tag == SymbolTag::EQ && !tm_.is_fp_rounding_type(atom->get_arg(0)->get_type())) ||
                    tag == SymbolTag::FP_EQ;
    if (eq) {
        const Term *a0 = atom->get_arg(0), *a1 = atom->get_arg(1);
        const bool at0 = is_atomic_term(tm_, a0), at1 = is_atomic_term(tm_, a1);
        if (at0 != at1) {
            const Term *x = at0 ? a0 : a1, *t = at0 ? a1 : a0;
            collect_fp_variables(t, vars);
            auto &defs = definitions_[x];
            if (std::find(vars.begin(), vars.end(), x) == vars.end() &&
                std::none_of(defs.begin(), defs.end(), [&](const auto &d) { return d.first == atom; }))
                defs.push_back({atom, vars});
            vars.push_back(x);
        } else {
            collect_fp_variables(atom, vars);
        }
    } else {
        collect_fp_variables(atom, vars);
    }
    for (const Term *v : vars)
        if (known_.emplace(v, true).second) fp_variables_.push_back(v);
}

bool FpDefinitionIndex::depends_on(const Term *x, const Term *y) const
{
    auto it = definitions_.find(x);
    if (it == definitions_.end()) return false;
    for (const auto &[atom, vars] : it->second) {
        if (!active_literals.count(reinterpret_cast<TLit>(atom))) continue;
        if (std::find(vars.begin(), vars.end(), y) != vars.end()) return true;
    }
    return false;
}

void FpDefinitionIndex::compute_decision_order()
{
    decision_order = fp_variables_;
    auto defined = [&](const Term *v) { return definitions_.count(v) > 0; };
    std::stable_partition(decision_order.begin(), decision_order.end(), [&](const Term *v) { return !defined(v); });
    first_defined = size_t(std::find_if(decision_order.begin(), decision_order.end(), defined) - decision_order.begin());
    auto by_id = [](const Term *a, const Term *b) { return a->get_id() < b->get_id(); };
    std::sort(decision_order.begin(), decision_order.begin() + long(first_defined), by_id);
    // Defined variables: each after the variables its active definitions
    // use (a topological order, lowest creation number first among the
    // ready ones; a cycle is broken at its lowest creation number).
    std::vector<const Term *> rest(decision_order.begin() + long(first_defined), decision_order.end());
    std::sort(rest.begin(), rest.end(), by_id);
    std::unordered_map<const Term *, size_t, TermIdHash> position;
    for (size_t k = 0; k < rest.size(); ++k) position[rest[k]] = k;
    std::vector<size_t> waiting(rest.size(), 0);
    std::vector<std::vector<size_t>> users(rest.size());
    for (size_t k = 0; k < rest.size(); ++k) {
        std::unordered_set<size_t> uses;
        for (const auto &[atom, vars] : definitions_[rest[k]]) {
            if (!active_literals.count(reinterpret_cast<TLit>(atom))) continue;
            for (const Term *v : vars) {
                auto it = position.find(v);
                if (it != position.end() && it->second != k && uses.insert(it->second).second) {
                    users[it->second].push_back(k);
                    ++waiting[k];
                }
            }
        }
    }
    std::set<size_t> ready;
    std::vector<bool> done(rest.size(), false);
    for (size_t k = 0; k < rest.size(); ++k)
        if (waiting[k] == 0) ready.insert(k);
    std::vector<const Term *> placed;
    size_t next_unplaced = 0;
    while (placed.size() < rest.size()) {
        size_t k;
        if (!ready.empty()) {
            k = *ready.begin();
            ready.erase(ready.begin());
        } else {
            while (done[next_unplaced]) ++next_unplaced;
            k = next_unplaced;
        }
        if (done[k]) continue;
        done[k] = true;
        placed.push_back(rest[k]);
        for (size_t u : users[k])
            if (!done[u] && --waiting[u] == 0) ready.insert(u);
    }
    std::copy(placed.begin(), placed.end(), decision_order.begin() + long(first_defined));
}

// ---- the solver ----

struct FpAcdclSolver::RoundingClasses {
    std::unordered_map<const Term *, const Term *, TermIdHash> parent;
    const Term *find(const Term *t)
    {
        auto it = parent.find(t);
        if (it == parent.end()) return parent[t] = t;
        while (it->second != t) {
            t = it->second;
            it = parent.find(t);
        }
        return t;
    }
    void unite(const Term *a, const Term *b)
    {
        a = find(a);
        b = find(b);
        if (a != b) parent[a] = b;
    }
    std::vector<TLit> literals;
    std::unordered_map<const Term *, unsigned, TermIdHash> known; // term -> mode of its class
    std::unordered_map<const Term *, unsigned, TermIdHash> chosen; // free terms -> a mode for the model
    std::unordered_map<const Term *, unsigned, TermIdHash> allowed; // free terms -> the constants they may take
    // pairs of classes without a constant that a disequality keeps apart
    std::vector<std::pair<const Term *, const Term *>> apart;
    bool colored = true; // `chosen` respects the constants and `apart`

    // Modes for the free terms: each class takes `preferred`, else the
    // first of the five constants, that its constants allow and that no
    // class it is kept apart from has taken. False when a class is left
    // without one: the five modes do not suffice.
    bool color(unsigned preferred)
    {
        chosen.clear();
        std::unordered_map<const Term *, unsigned, TermIdHash> class_mode;
        std::vector<const Term *> free_terms;
        for (const auto &[t, a] : allowed) free_terms.push_back(t);
        // by creation number, so that the choice does not depend on the
        // table's order
        std::sort(free_terms.begin(), free_terms.end(),
                  [](const Term *x, const Term *y) { return x->get_id() < y->get_id(); });
        for (const Term *t : free_terms) {
            const Term *c = find(t);
            auto it = class_mode.find(c);
            if (it == class_mode.end()) {
                unsigned taken = ~allowed[t] & 0x1Fu;
                for (const auto &[a, b] : apart) {
                    const Term *other = a == c ? b : b == c ? a : nullptr;
                    auto o = other ? class_mode.find(other) : class_mode.end();
                    if (o != class_mode.end()) taken |= 1u << o->second;
                }
                const unsigned order[] = {preferred, 0, 1, 2, 3, 4};
                unsigned m = 5;
                for (unsigned k : order)
                    if (k < 5 && !(taken & (1u << k))) {
                        m = k;
                        break;
                    }
                if (m == 5) return false;
                it = class_mode.emplace(c, m).first;
            }
            chosen[t] = it->second;
        }
        return true;
    }
};

bool fp_proofs_wanted(const FpConfig &cfg, bool asked)
{
    if (asked) return true;
    const TheoryConfig *theory = cfg.owner.get();
    const Configuration *top = theory ? theory->owner.get() : nullptr;
    return top && (top->proof_generation || top->interpolation);
}

FpAcdclSolver::FpAcdclSolver(const FpConfig &cfg, bool proof_generation, TermManager *tm)
    : TheorySolver(tm), cfg_(cfg), proof_generation_(fp_proofs_wanted(cfg, proof_generation)), index_(*tm)
{
    set_theory_eq_gate(&takes_no_theory_eqs);
}

FpAcdclSolver::~FpAcdclSolver() { proof::Proof::release(conflict_proof_); }

void FpAcdclSolver::set_conflict_proof(proof::Proof *p)
{
    proof::Proof::release(conflict_proof_);
    conflict_proof_ = p;
}

const Term *FpAcdclSolver::get_interpolant(itp::TermClassifier *partition, proof::Proof *p)
{
    if (!interpolator_) interpolator_ = std::make_unique<FpIntervalInterpolator>(*tm_, cfg_.interpolation_mode);
    return interpolator_->get_interpolant(partition, p);
}

proof::Proof *FpAcdclSolver::get_conflict_proof()
{
    // a reference for the caller; the solver keeps its own, for a check
    // that answers again from the cached status
    if (conflict_proof_) conflict_proof_->retain();
    return conflict_proof_;
}

ProofNode *FpAcdclSolver::export_proof(ProofManager *pm, proof::Proof *root)
{
    // shared lemmas stay shared
    auto leaf = [&](const FpIntervalLit &l) { return pm->make_term_leaf(l.to_formula(*tm_)); };
    return export_proof_children_first(pm, root, [&](proof::Proof *p, auto &&sub, auto &&pending) -> ProofNode * {
        std::vector<ProofNode *> children;
        auto child = [&](proof::Proof *q) { children.push_back(sub(q)); };
        const char *name = nullptr;
        if (auto *h = dynamic_cast<FpIntervalHyp *>(p)) {
            name = "fp-hyp";
            children.push_back(leaf(theory_literal(h->literal)));
        } else if (auto *l = dynamic_cast<FpIntervalLemma *>(p)) {
            name = "fp-icp-lemma";
            for (const FpIntervalLit &x : l->literals) children.push_back(leaf(x));
        } else if (auto *r = dynamic_cast<FpIntervalRes *>(p)) {
            name = "fp-acdcl-res";
            child(r->first);
            for (const FpResolutionStep &st : r->steps) {
                children.push_back(leaf(st.pivot));
                child(st.antecedent);
            }
        } else if (auto *s = dynamic_cast<FpIntervalSymbolicRounding *>(p)) {
            name = "fp-rounding-proof";
            child(s->interval_proof);
            for (const Term *a : s->rounding_atoms) children.push_back(pm->make_term_leaf(a));
        } else if (dynamic_cast<FpRoundingEqProof *>(p)) {
            name = "fp-rounding-eqproof";
        } else {
            return nullptr;
        }
        return pending() ? nullptr : pm->make_node_from_vector(name, children);
    });
}

std::pair<bool, bool> FpAcdclSolver::tell_atom(const Term *atom)
{
    const SymbolTag tag = tm_->symbol_tag(atom->get_symbol());
    bool accepted = is_fp_predicate(tag);
    if (tag == SymbolTag::EQ) {
        const Type *t = atom->get_arg(0)->get_type();
        accepted = tm_->is_fp_type(t) || tm_->is_fp_rounding_type(t);
    }
    if (!accepted) return {false, false};
    if (const Term *bad = fp_acdcl_unsupported_subterm(*tm_, atom))
        throw error("floating-point term not supported by the interval solver (" +
                    std::string(bad->get_symbol()->get_name()) + ")");
    index_.register_atom(atom);
    return {true, true};
}

void FpAcdclSolver::new_decision_level()
{
    trail_.push_back(tlit_Undef);
    ++levels_;
}

void FpAcdclSolver::backtrack(unsigned level)
{
    while (levels_ > level && !trail_.empty()) {
        const TLit l = trail_.back();
        trail_.pop_back();
        if (l == tlit_Undef) {
            --levels_;
        } else {
            status_ = 2;
            conflict_.clear();
        }
    }
}

bool FpAcdclSolver::assume_literal(TLit l)
{
    trail_.push_back(l);
    status_ = 2;
    return true;
}

bool FpAcdclSolver::decide_rounding(RoundingClasses &rc)
{
    for (TLit l : trail_)
        if (l != tlit_Undef && is_rounding_literal(*tm_, l)) rc.literals.push_back(l);
    // the rounding-mode variables of the operations, each its own class
    // unless an equality joins it to others
    for (TLit l : trail_)
        if (l != tlit_Undef) walk_terms(tlit_atom(l), [&](const Term *t) {
                if (tm_->is_fp_rounding_type(t->get_type()) && !is_rounding_constant(*tm_, t)) rc.find(t);
                return true;
            });
    // (an equality of two constants, RNA = RNE, names no free term but is
    // still decided below)
    if (rc.parent.empty() && rc.literals.empty()) return true;
    for (TLit l : rc.literals)
        if (!tlit_negated(l)) rc.unite(tlit_atom(l)->get_arg(0), tlit_atom(l)->get_arg(1));
    std::unordered_map<const Term *, unsigned, TermIdHash> class_mode;
    bool ok = true;
    for (TLit l : rc.literals)
        for (size_t i = 0; i < 2; ++i) {
            const Term *t = tlit_atom(l)->get_arg(i);
            unsigned c;
            if (!is_rounding_constant(*tm_, t, &c)) continue;
            auto [it, fresh] = class_mode.emplace(rc.find(t), c);
            if (!fresh && it->second != c) ok = false; // two constants in one class
        }
    for (TLit l : rc.literals) {
        if (!tlit_negated(l)) continue;
        const Term *a = rc.find(tlit_atom(l)->get_arg(0)), *b = rc.find(tlit_atom(l)->get_arg(1));
        if (a == b) ok = false;
        // Two classes without a constant: the search over intervals
        // rounds them in every mode, so its inconsistencies stand without
        // the disequality; a model must give the two different modes.
        else if (!class_mode.count(a) && !class_mode.count(b))
            rc.apart.push_back({a, b});
    }
    if (!ok) return false;
    // modes of the classes with a constant; a mode for the model of the
    // others, avoiding the constants their disequalities exclude
    std::unordered_map<const Term *, unsigned, TermIdHash> excluded; // class -> bit set
    for (TLit l : rc.literals) {
        if (!tlit_negated(l)) continue;
        const Term *a = rc.find(tlit_atom(l)->get_arg(0)), *b = rc.find(tlit_atom(l)->get_arg(1));
        if (class_mode.count(a)) excluded[b] |= 1u << class_mode[a];
        if (class_mode.count(b)) excluded[a] |= 1u << class_mode[b];
    }
    for (const auto &[t, p] : rc.parent) {
        if (is_rounding_constant(*tm_, t)) continue;
        const Term *c = rc.find(t);
        auto it = class_mode.find(c);
        if (it != class_mode.end()) {
            rc.known[t] = it->second;
            continue;
        }
        rc.allowed[t] = ~excluded[c] & 0x1Fu;
    }
    rc.colored = rc.color(0);
    return true;
}

int FpAcdclSolver::run_search(const std::vector<TLit> &literals,
                              const std::unordered_map<const Term *, unsigned, TermIdHash> &modes, bool)
{
    FpBoundPool pool(*tm_);
    FpValueDomain domain(pool);
    FpConstraintPropagator propagator(pool, cfg_.acdcl_single_propagation_limit);
    propagator.set_statistics(propagation_stats_);
    const int generalization = cfg_.acdcl_conflict_generalization;
    FpConflictGeneralizer generalizer(logger_, pool, generalization == 2 || generalization == 3, false,
                                      generalization != 3, cfg_.acdcl_single_generalization_limit,
                                      !cfg_.acdcl_generalization_fair);
    generalizer.set_statistics(&generalization_stats_);
    for (const auto &[t, m] : modes) {
        propagator.set_rounding_mode(t, m);
        generalizer.set_rounding_mode(t, m);
    }
    FpDecisionHeuristic heuristic(domain, index_.decision_order, index_.first_defined);
    // A proof needs the analysis of every conflict: with proofs on, the
    // learnt clauses are those of the analysis even where none is asked for
    // (a smaller conflict, equally sound).
    FpIntervalProofBuilder builder(*tm_, pool);
    FpAcdclSearch search(logger_, domain, propagator, generalizer, heuristic,
                         cfg_.acdcl_conflict_generalization == 0 && !proof_generation_, termination_);
    if (proof_generation_) search.set_proof_builder(&builder);
    FpBoundChainCollector chains(domain);
    search.set_chain_collector(&chains);
    generalizer.set_chain_collector(&chains);
    std::vector<std::pair<int, size_t>> order;
    for (size_t i = 0; i < literals.size(); ++i) order.push_back({literal_rank(*tm_, literals[i]), i});
    std::stable_sort(order.begin(), order.end());
    for (const auto &[rank, i] : order) {
        auto *c = new FpTLitConstraint(literals[i]);
        auto *d = new FpDependency;
        d->leaf = true;
        d->constraint = c;
        search.add_constraint(c, d);
    }
    const bool sat = search.search();
    search_stats_ = search.counters();
    model_.clear();
    if (sat) {
        for (const auto &[t, d] : domain.map())
            if (is_fp_leaf(*tm_, t) && d.initialised()) model_.emplace(t, d.lower());
        for (const Term *v : index_.decision_order)
            if (is_fp_leaf(*tm_, v) && !model_.count(v)) {
                uint64_t e, m;
                fp_format(*tm_, v, e, m);
                model_.emplace(v, fp_zero(e, m, false));
            }
        return verify_model(literals, modes) ? 1 : -1;
    }
    conflict_.clear();
    if (proof_generation_) {
        FpIntervalProof *p = builder.get_final_proof();
        if (p) p->retain();
        set_conflict_proof(p);
    }
    std::vector<const FpConstraint *> behind;
    if (!search.final_dependency()) {
        for (const FpConstraint *c : search.store())
            if (search.dependency_of(c) && search.dependency_of(c)->leaf) behind.push_back(c);
    } else {
        std::vector<FpDependency *> todo{search.final_dependency()};
        std::unordered_set<FpDependency *> seen;
        while (!todo.empty()) {
            FpDependency *d = todo.back();
            todo.pop_back();
            if (!d || !seen.insert(d).second) continue;
            if (d->leaf) behind.push_back(d->constraint);
            for (FpDependency *p : d->parents) todo.push_back(p);
        }
    }
    std::unordered_set<TLit> added;
    for (const FpConstraint *c : behind) {
        const TLit l = static_cast<const FpTLitConstraint *>(c)->literal;
        if (added.insert(l).second) conflict_.push_back(l);
    }
    return 0;
}

bool FpAcdclSolver::verify_model(const std::vector<TLit> &literals,
                                 const std::unordered_map<const Term *, unsigned, TermIdHash> &modes)
{
    ModelEvaluator ev(*tm_, model_, modes);
    for (TLit l : literals)
        if (ev.literal_value(l) != 1) return false;
    return true;
}

bool FpAcdclSolver::check(bool partial)
{
    if (partial) return true;
    if (status_ != 2) return status_ == 0;
    ++checks_;
    RoundingClasses rc;
    conflict_.clear();
    set_conflict_proof(nullptr);
    if (!decide_rounding(rc)) {
        conflict_ = rc.literals;
        if (proof_generation_) set_conflict_proof(new FpRoundingEqProof(rc.literals));
        return false;
    }
    std::vector<TLit> literals;
    index_.active_literals.clear();
    for (TLit l : trail_)
        if (l != tlit_Undef && !is_rounding_literal(*tm_, l)) {
            literals.push_back(l);
            index_.active_literals[l] = true;
        }
    const OrderGraph graph(*tm_, literals);
    std::vector<TLit> cycle = graph.strict_cycle();
    if (cycle.empty()) cycle = value_conflict(*tm_, graph, literals);
    if (!cycle.empty()) {
        // the clause "not l1 or ... or not ln", valid by itself, resolved
        // with the literals
        if (proof_generation_) {
            std::vector<FpIntervalLit> clause;
            for (TLit l : cycle) clause.push_back(~theory_literal(l));
            normalize_clause(clause);
            auto *res = new FpIntervalRes(new FpIntervalLemma(std::move(clause)));
            for (TLit l : cycle) res->steps.push_back({theory_literal(l), new FpIntervalHyp(l)});
            set_conflict_proof(res);
        }
        conflict_ = std::move(cycle);
        ++order_cycles_;
        status_ = 1;
        return false;
    }
    // the cases of the literals the search would settle one value a step
    // go to the main search first (they are clauses without proofs, so not
    // where proofs are recorded)
    if (!proof_generation_) {
        case_splits(*tm_, graph, literals, split_made_, pending_splits_);
        if (!pending_splits_.empty()) return true;
    }
    index_.compute_decision_order();
    int r = run_search(literals, rc.known, false);
    // a model whose free modes cannot be told apart is no model
    if (r == 1 && !rc.colored) r = -1;
    if (r == -1 && !rc.allowed.empty()) {
        // the free rounding modes left the answer open: fix them, each
        // class to each of the five modes in turn where the disequalities
        // allow it, and search again; a model found then is a model, an
        // inconsistency proves nothing (the modes were choices)
        for (unsigned mode = 0; mode < 5 && r != 1; ++mode) {
            if (!rc.color(mode)) continue;
            std::unordered_map<const Term *, unsigned, TermIdHash> modes = rc.known;
            for (const auto &[t, m] : rc.chosen) modes[t] = m;
            r = run_search(literals, modes, true);
            if (r == 0) r = -1;
        }
    }
    if (r == -1) {
        conflict_.clear();
        throw error("floating point: the interval solver could not decide the rounding of a model");
    }
    if (r == 1) {
        rounding_model_ = rc.known;
        for (const auto &[t, m] : rc.chosen) rounding_model_[t] = m;
        status_ = 0;
        return true;
    }
    // an inconsistency under known rounding modes rests on the literals that
    // gave them
    if (!rc.known.empty()) {
        std::vector<const Term *> atoms;
        for (TLit l : rc.literals)
            if (!tlit_negated(l)) {
                conflict_.push_back(l);
                atoms.push_back(tlit_atom(l));
            }
        // the interval proof holds under the modes these equalities give
        if (conflict_proof_ && !atoms.empty())
            conflict_proof_ =
                new FpIntervalSymbolicRounding(static_cast<FpIntervalProof *>(conflict_proof_), std::move(atoms));
    }
    status_ = 1;
    return false;
}

const Term *FpAcdclSolver::get_model_value(const Term *t)
{
    auto it = model_.find(t);
    if (it != model_.end())
        return tm_->make_fp_number(it->second.get_bits(), it->second.get_e(), it->second.get_m());
    if (tm_->is_fp_rounding_type(t->get_type())) {
        unsigned c;
        if (is_rounding_constant(*tm_, t, &c)) return t;
        auto r = rounding_model_.find(t);
        if (r != rounding_model_.end()) return rounding_constant(*tm_, r->second);
        return nullptr;
    }
    // An operation: from the values of its operands. What the simplifier
    // does not fold to a value is no value.
    std::unordered_map<const Term *, const Term *, TermIdHash> modes;
    for (const auto &[u, code] : rounding_model_)
        if (const Term *c = rounding_constant(*tm_, code)) modes[u] = c;
    const Term *v = evaluate_in_model(*tm_, model_, t, &modes);
    if (!v) return nullptr;
    if (v == tm_->get_true_term() || v == tm_->get_false_term() || tm_->get_number(v->get_symbol(), nullptr) ||
        is_rounding_constant(*tm_, v))
        return v;
    return nullptr;
}

bool FpAcdclSolver::model_values_equal(const Term *a, const Term *b)
{
    const Term *va = get_model_value(a), *vb = get_model_value(b);
    return va && va == vb;
}

bool FpAcdclSolver::is_alien_term(const Term *t)
{
    const Type *ty = t->get_type();
    if (tm_->is_fp_type(ty) || tm_->is_fp_rounding_type(ty)) return false;
    return !is_fp_predicate(tm_->symbol_tag(t->get_symbol()));
}

std::vector<std::pair<std::string, std::string>> FpAcdclSolver::get_statistics()
{
    auto text = [](uint64_t v) { return std::to_string(v); };
    auto seconds = [](double v) {
        std::ostringstream os;
        os << std::fixed << std::setprecision(3) << v;
        return os.str();
    };
    return {{"acdcl decisions", text(search_stats_.decisions)},
            {"acdcl conflicts", text(search_stats_.conflicts)},
            {"acdcl propagations", text(search_stats_.propagations)},
            {"acdcl learnts", text(search_stats_.learnts)},
            {"acdcl restarts", text(search_stats_.restarts)},
            {"order cycle conflicts", text(order_cycles_)},
            {"case split lemmas", text(case_splits_)},
            {"interval propagation calls", text(propagation_stats_[0])},
            {"interval propagation attempts", text(propagation_stats_[1])},
            {"interval propagations", text(propagation_stats_[2])},
            {"conflict generalization calls", text(generalization_stats_.calls)},
            {"conflict search generalization attempts", text(generalization_stats_.attempts)},
            {"conflict search generalizations", text(generalization_stats_.generalizations)},
            {"conflict syntactic generalizations", text(generalization_stats_.syntactic)},
            {"conflict generalization time", seconds(generalization_stats_.time)}};
}

} // namespace drev::fp
