/*
 * Turns the text of a rewrite rule, "rewrite(pattern, guards...) >> result", into three kinds of
 * expression tree and applies them to terms. Construction tokenizes and parses the text once, tags
 * the pattern's operators and summarises its top-level arguments. Applying the rule then runs a
 * cheap shape test, a match that fills an Env with bindings, the guards in the order written, and
 * finally the construction of the result. The Env is the state these steps share: guards may add
 * integers to it that later guards and the result read, so the order of the steps matters.
 */
#include "smt/simplify/rule_program.h"

#include <cctype>
#include <map>
#include <stdexcept>

#include "smt/simplify/bv_numbers.h"

namespace drev {

namespace {

using Node = RuleProgram::Node;
using NodePtr = std::unique_ptr<Node>;

// ---- parsing ----

struct Parser {
    // Filled by the constructor and then only read; `pos` is the next token, and the parsing
    // methods move it forward without ever backing up.
    std::vector<std::string> toks;
    size_t pos = 0;

    // Splits the whole text up front. `after_operand` remembers whether the last token ended a
    // value, which is what decides how a lone underscore is read.
    explicit Parser(const std::string &s)
    {
        bool after_operand = false;
        size_t i = 0;
        while (i < s.size()) {
            char c = s[i];
            if (c == ' ') {
                ++i;
                continue;
            }
            if (std::isalpha(static_cast<unsigned char>(c))) {
                size_t j = i;
                while (j < s.size() && std::isalnum(static_cast<unsigned char>(s[j]))) {
                    ++j;
                }
                // An underscore followed by a digit belongs to the name, so "x_1" and "x_1_2" are
                // single tokens. Any other underscore ends the name and is handled as a bracket
                // below.
                while (j + 1 < s.size() && s[j] == '_' && std::isdigit(static_cast<unsigned char>(s[j + 1]))) {
                    j += 2;
                    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
                        ++j;
                    }
                }
                toks.push_back(s.substr(i, j - i));
                i = j;
                after_operand = true;
                continue;
            }
            // A minus directly before a digit starts a negative literal whatever precedes it. "x -
            // 1" gives three tokens and is a subtraction, while "x -1" gives just "x" and "-1".
            if (std::isdigit(static_cast<unsigned char>(c)) ||
                (c == '-' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
                size_t j = i + 1;
                while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
                    ++j;
                }
                toks.push_back(s.substr(i, j - i));
                i = j;
                after_operand = true;
                continue;
            }
            // A lone underscore is a bracket: it closes after an operand and opens elsewhere, so
            // "_a + b_" reads as "( a + b )". The flag stays as it is, which lets several brackets
            // of the same direction follow one another.
            if (c == '_') {
                toks.push_back(after_operand ? ")" : "(");
                ++i;
                continue;
            }
            if ((c == '=' || c == '<') && i + 1 < s.size() && s[i + 1] == '=') {
                toks.push_back(s.substr(i, 2));
                i += 2;
                after_operand = false;
                continue;
            }
            if (c == '>' && i + 1 < s.size() && s[i + 1] == '>') {
                toks.push_back(">>");
                i += 2;
                after_operand = false;
                continue;
            }
            toks.push_back(std::string(1, c));
            // A closing parenthesis ends a value just as a name does; after an opening one, a
            // comma or an operator, an underscore has to open a group.
            after_operand = c == ')';
            ++i;
        }
    }

    // Past the last token this yields an empty string, which has precedence 0 and so ends an
    // expression instead of reading out of range.
    const std::string &peek() const
    {
        static const std::string end;
        return pos < toks.size() ? toks[pos] : end;
    }
    void expect(const std::string &t)
    {
        if (peek() != t) {
            throw std::logic_error("rule text: expected " + t + " at " + peek());
        }
        ++pos;
    }

    // Higher numbers bind tighter. 0 marks a token that is no binary operator, such as a comma,
    // ")" or ">>", and that is how an expression finds its end. "=" is lowest, so "k = i + 1"
    // assigns the whole sum.
    static int precedence(const std::string &op)
    {
        if (op == "=") return 1;
        if (op == "&") return 2;
        if (op == "==" || op == "<" || op == ">" || op == "<=") return 3;
        if (op == "+" || op == "-") return 4;
        return 0;
    }

    // Parses one operand: a bracketed expression, a negation, a literal, a variable or an
    // application. Brackets leave no node of their own, and "~" takes just the operand after it,
    // so "~a == b" negates a alone.
    NodePtr primary()
    {
        auto n = std::make_unique<Node>();
        std::string t = peek();
        if (t == "(") {
            ++pos;
            NodePtr e = expr(1);
            expect(")");
            return e;
        }
        if (t == "~") {
            ++pos;
            n->kind = Node::NOT;
            n->args.push_back(primary());
            return n;
        }
        ++pos;
        if (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-') {
            n->kind = Node::NUM;
            n->value = std::stol(t);
            return n;
        }
        n->name = t;
        // The parenthesis after a name is all that separates an application from a variable. An
        // underscore cannot open an argument list, because after a name it reads as a closing
        // bracket.
        if (peek() == "(") {
            ++pos;
            n->kind = Node::APP;
            while (peek() != ")") {
                n->args.push_back(expr(1));
                if (peek() == ",") {
                    ++pos;
                }
            }
            ++pos;
        } else {
            n->kind = Node::VAR;
        }
        return n;
    }

    // Precedence climbing: takes operators of at least `min_prec` and folds them into `lhs`.
    // Passing p + 1 for the right side makes equal operators group to the left, so "a - b - c"
    // becomes (a - b) - c.
    NodePtr expr(int min_prec)
    {
        NodePtr lhs = primary();
        for (;;) {
            int p = precedence(peek());
            if (p == 0 || p < min_prec) {
                return lhs;
            }
            auto n = std::make_unique<Node>();
            n->kind = Node::BIN;
            n->name = peek();
            ++pos;
            n->args.push_back(std::move(lhs));
            n->args.push_back(expr(p + 1));
            lhs = std::move(n);
        }
    }
};

// ---- matching and evaluation ----

struct Binding {
    // Null for a name bound just to an integer; the builder uses that to tell a term to be reused
    // from a number that still needs a width.
    const Term *term = nullptr;
    bool is_int = false;
    Number value; // an index, or the exponent bound by pow2
};

// The bindings of one application of a rule, without heap allocation.
class Env {
public:
    const Binding *get(const std::string &name) const
    {
        for (size_t i = 0; i < size_; ++i) {
            if (*names_[i] == name) {
                return &bindings_[i];
            }
        }
        return nullptr;
    }
    // Returns the existing binding of a name or opens an empty one, so a caller that must not
    // overwrite has to call `get` first. The 17th distinct name throws.
    Binding &slot(const std::string &name)
    {
        if (const Binding *b = get(name)) {
            return const_cast<Binding &>(*b);
        }
        if (size_ == capacity) {
            throw std::logic_error("rule text: too many variables");
        }
        // Stores the address of the name, not a copy: the string has to outlive the Env. The names
        // come from the rule's nodes, which the RuleProgram owns.
        names_[size_] = &name;
        return bindings_[size_++];
    }

private:
    static constexpr size_t capacity = 16;
    const std::string *names_[capacity] = {};
    Binding bindings_[capacity];
    size_t size_ = 0;
};

// The operators a pattern can recognise. The result side does not use this table but compares
// names in `build`, so a new operator that should work on both sides needs an entry in both
// places.
const std::map<std::string, SymbolTag> &op_tags()
{
    static const std::map<std::string, SymbolTag> m = {
        {"bvneg", SymbolTag::BV_NEG},   {"bvnot", SymbolTag::BV_NOT},     {"bvadd", SymbolTag::BV_ADD},
        {"bvsub", SymbolTag::BV_SUB},   {"bvmul", SymbolTag::BV_MUL},     {"bvudiv", SymbolTag::BV_UDIV},
        {"bvsdiv", SymbolTag::BV_SDIV}, {"bvurem", SymbolTag::BV_UREM},   {"bvsrem", SymbolTag::BV_SREM},
        {"bvand", SymbolTag::BV_AND},   {"bvor", SymbolTag::BV_OR},       {"bvxor", SymbolTag::BV_XOR},
        {"bvlshl", SymbolTag::BV_LSHL}, {"bvlshr", SymbolTag::BV_LSHR},   {"bvashr", SymbolTag::BV_ASHR},
        {"bvrol", SymbolTag::BV_ROL},   {"bvror", SymbolTag::BV_ROR},     {"bvult", SymbolTag::BV_ULT},
        {"bvule", SymbolTag::BV_ULE},   {"bvslt", SymbolTag::BV_SLT},     {"bvsle", SymbolTag::BV_SLE},
        {"extract", SymbolTag::BV_EXTRACT}, {"concat", SymbolTag::BV_CONCAT}, {"zext", SymbolTag::BV_ZEXT},
        {"sext", SymbolTag::BV_SEXT},   {"ite", SymbolTag::ITE}};
    return m;
}

// Number of leading index parameters of an operator.
size_t num_params(const std::string &op)
{
    if (op == "extract") return 2;
    if (op == "zext" || op == "sext" || op == "bvrol" || op == "bvror") return 1;
    return 0;
}

// Callers read 0 as "no bit-vector width known".
uint64_t width_of(const TermManager &tm, const Term *t)
{
    uint64_t w = 0;
    tm.is_bv_type(t->get_type(), &w);
    return w;
}

// The index parameters carried by a symbol.
std::vector<uint64_t> read_params(const TermManager &tm, const Term *t, SymbolTag tag)
{
    // Each case hands on as many values as `num_params` counts for that operator; `match` indexes
    // the vector by that count, so the two must change together.
    uint64_t a = 0, b = 0, c = 0;
    const Symbol *s = t->get_symbol();
    switch (tag) {
    case SymbolTag::BV_EXTRACT: tm.is_bv_extract(s, &a, &b, &c); return {a, b};
    case SymbolTag::BV_ZEXT: tm.is_bv_zext(s, &a, &b); return {a};
    case SymbolTag::BV_SEXT: tm.is_bv_sext(s, &a, &b); return {a};
    case SymbolTag::BV_ROL: tm.is_bv_rol(s, &a, &b); return {a};
    case SymbolTag::BV_ROR: tm.is_bv_ror(s, &a, &b); return {a};
    default: return {};
    }
}

bool literal_matches(const TermManager &tm, const Term *t, long v)
{
    Number x;
    if (!tm.get_number(t->get_symbol(), &x)) {
        return false;
    }
    // -1 in a rule means all ones at the width of the term: for an 8-bit term it matches 255.
    // Other literals are compared by plain value.
    if (v == -1) {
        return x == bv_all_ones(width_of(tm, t));
    }
    return x == v;
}

// Walks pattern and term together and records what the variables stand for. A failed match leaves
// the bindings made so far in `env`, so the caller must discard it. Pattern operators need their
// tags from `resolve_tags` first, since an application with an UNKNOWN tag matches nothing.
bool match(const TermManager &tm, const Node &p, const Term *t, Env &env)
{
    switch (p.kind) {
    case Node::VAR: {
        // A repeated variable must meet the very same term object again: bvsub(x, x) matches when
        // both arguments are one pointer, and no structural comparison is made.
        if (const Binding *b = env.get(p.name)) {
            return b->term == t;
        }
        env.slot(p.name).term = t;
        return true;
    }
    case Node::NUM:
        return literal_matches(tm, t, p.value);
    case Node::BIN: {
        if (p.name != "==" || !tm.is_equality(t->get_symbol())) {
            return false;
        }
        return match(tm, *p.args[0], t->get_arg(0), env) && match(tm, *p.args[1], t->get_arg(1), env);
    }
    case Node::APP: {
        if (p.tag == SymbolTag::UNKNOWN || tm.symbol_tag(t->get_symbol()) != p.tag) {
            return false;
        }
        size_t np = p.params;
        // A pattern lists the index parameters before the term arguments, while the term's arity
        // counts just the latter. extract(i, j, x) thus has 3 arguments against 2 + 1.
        if (p.args.size() != np + t->get_arity()) {
            return false;
        }
        std::vector<uint64_t> params = read_params(tm, t, p.tag);
        for (size_t i = 0; i < np; ++i) {
            const Node &q = *p.args[i];
            // Indices are bound as integers, under the name written in the pattern, so guards can
            // calculate with them.
            Binding &b = env.slot(q.name);
            b.is_int = true;
            b.value = Number(params[i]);
        }
        for (size_t i = 0; i < t->get_arity(); ++i) {
            if (!match(tm, *p.args[np + i], t->get_arg(i), env)) {
                return false;
            }
        }
        return true;
    }
    case Node::NOT:
        return false;
    }
    return false;
}

// The shape test of `match` without the bindings: operators, arities,
// literals and equalities as the pattern has them, variables taken as
// matching anything. A term failing it fails `match`, so `apply` turns most
// terms away before it sets up the bindings (every creation of an equality
// tries all the equality rules).
bool fits(const TermManager &tm, const Node &p, const Term *t)
{
    switch (p.kind) {
    case Node::VAR: return true;
    // The arity test comes first so that a term with arguments is rejected without a number
    // look-up.
    case Node::NUM: return t->get_arity() == 0 && literal_matches(tm, t, p.value);
    case Node::BIN:
        return p.tag == SymbolTag::EQ && tm.is_equality(t->get_symbol()) && fits(tm, *p.args[0], t->get_arg(0)) &&
               fits(tm, *p.args[1], t->get_arg(1));
    case Node::APP:
        // the arity first: it needs no look-up of the symbol's tag
        if (p.tag == SymbolTag::UNKNOWN || p.args.size() != p.params + t->get_arity() ||
            tm.symbol_tag(t->get_symbol()) != p.tag) {
            return false;
        }
        for (size_t i = 0; i < t->get_arity(); ++i) {
            if (!fits(tm, *p.args[p.params + i], t->get_arg(i))) {
                return false;
            }
        }
        return true;
    case Node::NOT: return false;
    }
    return false;
}

// Gives the applications of a pattern their operator tags and parameter
// counts.
void resolve_tags(Node &p)
{
    // Runs on the pattern alone; guards and results are interpreted by name. A name missing from
    // the table keeps the tag its node was created with.
    if (p.kind == Node::APP) {
        auto it = op_tags().find(p.name);
        if (it != op_tags().end()) {
            p.tag = it->second;
        }
        p.params = num_params(p.name);
    } else if (p.kind == Node::BIN && p.name == "==") {
        p.tag = SymbolTag::EQ;
    }
    for (auto &a : p.args) {
        resolve_tags(*a);
    }
}

// Evaluates an integer expression of a guard or a binding; false when a
// term in it is not a numeral. `width` is the width of a -1 literal.
bool eval(const TermManager &tm, const Node &n, const Env &env, uint64_t width, Number &out)
{
    switch (n.kind) {
    case Node::NUM:
        // -1 becomes the all-ones value of the width the caller found, for example 255 for width
        // 8, so it can be compared with a numeral's unsigned value.
        out = n.value == -1 ? bv_all_ones(width) : Number(n.value);
        return true;
    case Node::VAR: {
        const Binding *b = env.get(n.name);
        if (!b) {
            return false;
        }
        // An integer binding takes precedence over a term binding of the same name; without one,
        // the variable has a value just when its term is a numeral.
        if (b->is_int) {
            out = b->value;
            return true;
        }
        return tm.get_number(b->term->get_symbol(), &out);
    }
    case Node::APP:
        // size(x) is the width of the term bound to x, and it needs no numeral, so it works for
        // arbitrary bit-vector terms.
        if (n.name == "size") {
            const Binding *b = env.get(n.args[0]->name);
            if (!b || !b->term) {
                return false;
            }
            out = Number(width_of(tm, b->term));
            return true;
        }
        return false;
    case Node::BIN: {
        Number a, b;
        if (!eval(tm, *n.args[0], env, width, a) || !eval(tm, *n.args[1], env, width, b)) {
            return false;
        }
        // Everything but "+" is calculated as a subtraction, so integer expressions must be
        // limited to these two operators. The result is an exact integer with no wrap-around at
        // the bit width.
        out = n.name == "+" ? a + b : a - b;
        return true;
    }
    case Node::NOT:
        return false;
    }
    return false;
}

// The width of a term variable in an expression (for a -1 beside it).
uint64_t term_width_in(const TermManager &tm, const Node &n, const Env &env)
{
    // Looks at a plain variable and not inside sums, so "x == -1" finds the width of x but "x + 1
    // == -1" finds none.
    if (n.kind == Node::VAR) {
        const Binding *b = env.get(n.name);
        if (b && b->term) {
            return width_of(tm, b->term);
        }
    }
    return 0;
}

const Term *bound_term(const Env &env, const Node &n)
{
    const Binding *b = env.get(n.name);
    return b ? b->term : nullptr;
}

// Decides one guard and may add bindings on the way. A guard that cannot be evaluated or has an
// unknown name counts as false, which makes its negation true; keep this in mind when writing "~"
// before a comparison on terms that may not be numerals.
bool guard_holds(const TermManager &tm, const Node &g, Env &env)
{
    if (g.kind == Node::NOT) {
        return !guard_holds(tm, *g.args[0], env);
    }
    if (g.kind == Node::APP) {
        if (g.name == "identity") {
            return bound_term(env, *g.args[0]) == bound_term(env, *g.args[1]);
        }
        if (g.name == "const") {
            const Term *t = bound_term(env, *g.args[0]);
            return t && tm.get_number(t->get_symbol(), nullptr);
        }
        if (g.name == "prec") {
            const Term *a = bound_term(env, *g.args[0]), *b = bound_term(env, *g.args[1]);
            // The comparison is strict, which keeps swapping rules from looping: if x has id 7 and
            // y has id 3, prec(y, x) holds and allows the swap, but on the swapped term it
            // compares 7 < 3 and fails.
            return a && b && a->get_id() < b->get_id();
        }
        if (g.name == "varvalue") {
            const Term *t = bound_term(env, *g.args[0]);
            // Holds exactly when the term is the numeral 0.
            return t && literal_matches(tm, t, 0);
        }
        if (g.name == "pow2") {
            const Term *t = bound_term(env, *g.args[0]);
            Number v;
            // Zero and negative values leave here, so the bit count below sees positive integers
            // alone.
            if (!t || !tm.get_number(t->get_symbol(), &v) || v.sign() <= 0) {
                return false;
            }
            mpz_class z = v.get_num();
            if (mpz_popcount(z.get_mpz_t()) != 1) {
                return false;
            }
            Binding &b = env.slot(g.args[1]->name);
            b.is_int = true;
            // With a single bit set, the index of the lowest set bit is the exponent: 8 is binary
            // 1000, so the second argument is bound to 3.
            b.value = Number(static_cast<uint64_t>(mpz_scan1(z.get_mpz_t(), 0)));
            return true;
        }
        if (g.name == "fits") {
            Number w, sum;
            if (!eval(tm, *g.args[0], env, 0, w) || !eval(tm, *g.args[1], env, 0, sum)) {
                return false;
            }
            std::int64_t wi = 0;
            w.get_int64(wi);
            // The first argument is a number of bits and the second the value: with 4 bits, 15
            // passes and 16 does not.
            return sum < Number::pow2(static_cast<unsigned long>(wi));
        }
        return false;
    }
    if (g.kind == Node::BIN) {
        if (g.name == "=") {
            Number v;
            // Evaluated before the slot is opened, so a failure adds no binding. The right side
            // can use just names that the pattern or an earlier guard has bound.
            if (!eval(tm, *g.args[1], env, 0, v)) {
                return false;
            }
            Binding &b = env.slot(g.args[0]->name);
            b.is_int = true;
            b.value = v;
            return true;
        }
        // A -1 literal needs the width of the term beside it; the left side is asked first, then
        // the right.
        uint64_t w = term_width_in(tm, *g.args[0], env);
        if (w == 0) {
            w = term_width_in(tm, *g.args[1], env);
        }
        Number a, b;
        if (!eval(tm, *g.args[0], env, w, a) || !eval(tm, *g.args[1], env, w, b)) {
            return false;
        }
        if (g.name == "==") return a == b;
        if (g.name == ">") return b < a;
        if (g.name == "<") return a < b;
        if (g.name == "<=") return a <= b;
    }
    return false;
}

// ---- building ----

struct Built {
    const Term *term = nullptr;
    uint64_t index = 0;
};

// Tells the leaves that become numerals but have no width of their own. A name that also has a
// term does not count, since that term brings its width along.
bool is_numeral_leaf(const Node &n, const Env &env)
{
    if (n.kind == Node::NUM) {
        return true;
    }
    if (n.kind == Node::VAR) {
        const Binding *b = env.get(n.name);
        return b && b->is_int && !b->term;
    }
    return false;
}

// Reads an index of a result operator. Sums are not evaluated here, so a computed index must first
// be bound by a guard such as "k = i + j" and then used as k. A name without a binding gives 0.
uint64_t index_value(const Node &n, const Env &env)
{
    if (n.kind == Node::NUM) {
        return static_cast<uint64_t>(n.value);
    }
    if (n.name.size() > 2 && n.name[0] == 'n' && n.name[1] == '_') {
        return 0;
    }
    const Binding *b = env.get(n.name);
    std::int64_t v = 0;
    if (b) {
        b->value.get_int64(v);
    }
    return static_cast<uint64_t>(v);
}

const Term *build(TermManager &tm, const Node &n, const Env &env, uint64_t width);

// Builds the term arguments of a result node: other arguments from the last
// to the first, then numerals with the width of a sibling.
std::vector<const Term *> build_args(TermManager &tm, const Node &n, size_t first, const Env &env, uint64_t width)
{
    size_t k = n.args.size() - first;
    std::vector<const Term *> out(k, nullptr);
    uint64_t sibling = 0;
    // Going backwards, `sibling` ends up as the width of the last non-numeral argument that has
    // one. For ite(c, x, 0) that is x, so the 0 gets the width of x. The slots left null mark the
    // numerals for the second pass.
    for (size_t i = k; i-- > 0;) {
        const Node &a = *n.args[first + i];
        if (!is_numeral_leaf(a, env)) {
            out[i] = build(tm, a, env, width);
            if (sibling == 0) {
                sibling = width_of(tm, out[i]);
            }
        }
    }
    // With no sibling to go by, numerals take the width handed down from the term being rewritten.
    if (sibling == 0) {
        sibling = width;
    }
    for (size_t i = 0; i < k; ++i) {
        if (!out[i]) {
            out[i] = build(tm, *n.args[first + i], env, sibling);
        }
    }
    return out;
}

const Term *build(TermManager &tm, const Node &n, const Env &env, uint64_t width)
{
    switch (n.kind) {
    case Node::NUM:
        // make_bv_number gets the unsigned form: -1 at width 8 is passed as 255.
        return tm.make_bv_number(bv_unsigned(Number(n.value), width), width);
    case Node::VAR: {
        // These two names are reserved in results: they are tested before the bindings, so a
        // pattern variable called "true" could not be used here.
        if (n.name == "true") return tm.get_true_term();
        if (n.name == "false") return tm.get_false_term();
        const Binding *b = env.get(n.name);
        if (!b) {
            throw std::logic_error("rule text: unbound " + n.name);
        }
        // A bound term is reused as it is, and `width` plays no part; just a pure integer, such as
        // one bound by pow2 or "=", is made into a numeral of that width.
        if (b->term) {
            return b->term;
        }
        return tm.make_bv_number(b->value, width);
    }
    case Node::NOT: {
        const Term *x = build(tm, *n.args[0], env, width);
        return tm.make_not(x);
    }
    case Node::BIN: {
        std::vector<const Term *> a = build_args(tm, n, 0, env, width);
        if (n.name == "&") {
            return tm.make_and(a[0], a[1]);
        }
        // Binary operators other than "&" become an equality. Arithmetic on integers therefore
        // belongs in a guard, not in the result.
        return tm.make_equal(a[0], a[1]);
    }
    case Node::APP: {
        // The leading arguments are plain indices and become no terms; the rest are built first
        // and then passed to the maker by position, without a check of their number.
        size_t np = num_params(n.name);
        std::vector<uint64_t> idx;
        for (size_t i = 0; i < np; ++i) {
            idx.push_back(index_value(*n.args[i], env));
        }
        std::vector<const Term *> a = build_args(tm, n, np, env, width);
        const std::string &op = n.name;
        if (op == "bvneg") return tm.make_bv_neg(a[0]);
        if (op == "bvnot") return tm.make_bv_not(a[0]);
        if (op == "bvadd") return tm.make_bv_add(a[0], a[1]);
        if (op == "bvsub") return tm.make_bv_sub(a[0], a[1]);
        if (op == "bvmul") return tm.make_bv_mul(a[0], a[1]);
        if (op == "bvudiv") return tm.make_bv_udiv(a[0], a[1]);
        if (op == "bvsdiv") return tm.make_bv_sdiv(a[0], a[1]);
        if (op == "bvurem") return tm.make_bv_urem(a[0], a[1]);
        if (op == "bvsrem") return tm.make_bv_srem(a[0], a[1]);
        if (op == "bvand") return tm.make_bv_and(a[0], a[1]);
        if (op == "bvor") return tm.make_bv_or(a[0], a[1]);
        if (op == "bvxor") return tm.make_bv_xor(a[0], a[1]);
        if (op == "bvlshl") return tm.make_bv_lshl(a[0], a[1]);
        if (op == "bvlshr") return tm.make_bv_lshr(a[0], a[1]);
        if (op == "bvashr") return tm.make_bv_ashr(a[0], a[1]);
        if (op == "bvult") return tm.make_bv_ult(a[0], a[1]);
        if (op == "bvslt") return tm.make_bv_slt(a[0], a[1]);
        if (op == "bvule") return tm.make_bv_ule(a[0], a[1]);
        if (op == "bvsle") return tm.make_bv_sle(a[0], a[1]);
        if (op == "concat") return tm.make_bv_concat(a[0], a[1]);
        if (op == "extract") return tm.make_bv_extract(idx[0], idx[1], a[0]);
        if (op == "zext") return tm.make_bv_zero_extend(idx[0], a[0]);
        if (op == "sext") return tm.make_bv_sign_extend(idx[0], a[0]);
        if (op == "bvrol") return tm.make_bv_rotate_left(idx[0], a[0]);
        if (op == "bvror") return tm.make_bv_rotate_right(idx[0], a[0]);
        if (op == "ite") return tm.make_term_ite(a[0], a[1], a[2]);
        // Reached when a rule is applied and its guards have held, not when its text is parsed, so
        // a misspelt result operator shows up late.
        throw std::logic_error("rule text: unknown operator " + op);
    }
    }
    return nullptr;
}

// Condenses what a pattern argument demands of a term's argument into a kind and a number: ANY for
// a variable, LEAF for a literal, CLASS for a given operator, and NONE where no term could fit.
RuleProgram::ArgNeed need_of(const Node &q)
{
    using Need = RuleProgram::ArgNeed;
    switch (q.kind) {
    case Node::VAR: return {Need::ANY, 0};
    case Node::NUM: return {Need::LEAF, 0};
    case Node::BIN:
        // an equality has two arguments; other operators never fit
        if (q.tag == SymbolTag::EQ) return {Need::CLASS, static_cast<uint32_t>(SymbolTag::EQ) << 1};
        return {Need::NONE, 0};
    case Node::APP:
        if (q.tag == SymbolTag::UNKNOWN) return {Need::NONE, 0};
        // The tag sits above bit 0, and bit 0 is set when the operator takes no term arguments.
        // For a tag of value 5 the number is 10 with term arguments and 11 without.
        return {Need::CLASS, static_cast<uint32_t>(q.tag) << 1 | uint32_t(q.args.size() == q.params)};
    case Node::NOT: return {Need::NONE, 0};
    }
    return {Need::NONE, 0};
}

} // namespace

// Parses the rule and throws std::logic_error where an expected token is missing. Guards keep
// their written order because later ones may depend on integers bound by earlier ones. The tags
// must be resolved before the summary at the end, which reads them.
RuleProgram::RuleProgram(const std::string &text)
{
    Parser p(text);
    p.expect("rewrite");
    p.expect("(");
    pattern_ = p.expr(1);
    resolve_tags(*pattern_);
    p.expect(",");
    while (p.peek() != ")") {
        guards_.push_back(p.expr(1));
        if (p.peek() == ",") {
            ++p.pos;
        }
    }
    p.expect(")");
    p.expect(">>");
    result_ = p.expr(1);
    // the first level of the pattern, as `fits` reads it
    const Node &root = *pattern_;
    size_t first = 0;
    if (root.kind == Node::APP && root.tag != SymbolTag::UNKNOWN) {
        first = root.params;
    } else if (root.kind != Node::BIN || root.tag != SymbolTag::EQ) {
        // A root that is a variable, a literal or an unknown operator has no first level to
        // summarise, so `arity_` and `needs_` keep their initial values.
        return;
    }
    // Index parameters are left out of the count: extract(i, j, concat(x, y)) has arity 1 and a
    // single need, that of the concat.
    arity_ = root.args.size() - first;
    for (size_t i = first; i < root.args.size(); ++i) {
        needs_.push_back(need_of(*root.args[i]));
    }
}

// Tries the rule at the root of `t` and not in its subterms. `out` is written on success alone,
// and a failed attempt creates no terms, since the tests see the manager as const. For bvmul(x, c)
// with guard pow2(c, n) and result bvlshl(x, n), a c of 8 binds n to 3 and yields x shifted left
// by the numeral 3 at the width of x.
bool RuleProgram::apply(TermManager &tm, const Term *t, const Term *&out) const
{
    if (!fits(tm, *pattern_, t)) {
        return false;
    }
    Env env;
    if (!match(tm, *pattern_, t, env)) {
        return false;
    }
    for (const auto &g : guards_) {
        if (!guard_holds(tm, *g, env)) {
            return false;
        }
    }
    // The width of the rewritten term is the fallback for numerals that have no sibling, such as a
    // result that is just 0.
    out = build(tm, *result_, env, width_of(tm, t));
    return true;
}

} // namespace drev
