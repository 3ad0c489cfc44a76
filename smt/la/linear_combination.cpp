/*
 * Keeps sparse sums in variable order and rewrites them: terms are found by binary search, and
 * add_term and the substitutions drop coefficients that become zero. Copying, moving and clearing
 * manage the tagged head word, which holds an owned constant or a solved mark, one at a time.
 * solve_for scales a row until the chosen variable has coefficient -1, the form the substitutions
 * expect of the definition they are given. Hashing and comparison read the terms but not the head.
 */
#include "smt/la/linear_combination.h"

#include <algorithm>
#include <sstream>

namespace drev::la {

const Number &LinearCombination::zero()
{
    static const Number z(0);
    return z;
}

LinearCombination::LinearCombination(const LinearCombination &other) : head(other.head), terms(other.terms)
{
    if (other.has_constant()) {
        // The initializer copied the raw head word, so both objects would point at one Number and
        // both destructors would delete it; a constant therefore gets its own allocation.
        head = reinterpret_cast<uint64_t>(new Number(*other.constant())) | 1;
    }
}

LinearCombination &LinearCombination::operator=(const LinearCombination &other)
{
    if (this == &other) return *this;
    terms = other.terms;
    if (has_constant() && other.has_constant()) {
        *const_cast<Number *>(constant()) = *other.constant();
    } else if (has_constant()) {
        // The old constant is freed before its pointer is overwritten. other's head is a mark or 0
        // here, so copying the plain word shares no ownership.
        clear_head();
        head = other.head;
    } else if (other.has_constant()) {
        head = reinterpret_cast<uint64_t>(new Number(*other.constant())) | 1;
    } else {
        head = other.head;
    }
    return *this;
}

LinearCombination &LinearCombination::operator=(LinearCombination &&other) noexcept
{
    if (this != &other) {
        clear_head();
        head = other.head;
        // Ownership of the constant has moved; a head left in other would be freed twice.
        other.head = 0;
        terms = std::move(other.terms);
    }
    return *this;
}

LinearCombination::~LinearCombination() { clear_head(); }

void LinearCombination::clear_head()
{
    if (has_constant()) delete constant();
    head = 0;
}

// Any constant is freed and lost. Variable 5 is stored as 12, and variable 0 as 2, which keeps it
// distinct from the empty head 0.
void LinearCombination::mark_solved(int32_t v)
{
    clear_head();
    head = 2 * static_cast<uint64_t>(static_cast<int64_t>(v) + 1);
}

LinearCombination *LinearCombination::clone() const { return new LinearCombination(*this); }

// k is read again for each term, so it must not refer to one of this combination's own
// coefficients, which would change midway.
LinearCombination &LinearCombination::scale(const Number &k)
{
    for (auto &t : terms) t.coeff *= k;
    if (has_constant()) *const_cast<Number *>(constant()) *= k;
    return *this;
}

void LinearCombination::add_to_constant(const Number &n)
{
    if (!has_constant()) {
        head = reinterpret_cast<uint64_t>(new Number(n)) | 1;
        return;
    }
    Number *c = const_cast<Number *>(constant());
    *c += n;
    if (c->is_zero()) clear_head();
}

bool LinearCombination::is_unit_monomial() const
{
    return terms.size() == 1 && (terms[0].coeff == 1 || terms[0].coeff == -1);
}

size_t LinearCombination::lower_bound(int32_t v) const
{
    auto it = std::lower_bound(terms.begin(), terms.end(), v, [](const Term &t, int32_t x) { return t.var < x; });
    return static_cast<size_t>(it - terms.begin());
}

// The reference points into terms when v occurs, so it holds only until the terms change.
const Number &LinearCombination::coeff_of(int32_t v) const
{
    size_t i = lower_bound(v);
    if (i < terms.size() && terms[i].var == v) return terms[i].coeff;
    return zero();
}

void LinearCombination::add_term(int32_t v, const Number &k)
{
    if (k.is_zero()) return;
    size_t i = lower_bound(v);
    if (i < terms.size() && terms[i].var == v) {
        terms[i].coeff += k;
        if (terms[i].coeff.is_zero()) terms.erase(terms.begin() + static_cast<long>(i));
    } else {
        terms.insert(terms.begin() + static_cast<long>(i), Term{v, k});
    }
}

// Reads the row as sum = 0 and multiplies it by -1/coeff(v). For 2*x1 + 3*x2 and v = 1, m is -1/2
// and the row becomes -1*x1 - 3/2*x2, that is x1 = -3/2*x2. v must occur in the row, since its
// coefficient is inverted.
void LinearCombination::solve_for(int32_t v)
{
    if (solved_var() == v) return;
    Number m = coeff_of(v).reciprocal();
    m.negate();
    for (auto &t : terms) {
        if (t.var == v) {
            t.coeff = -1;
        } else {
            t.coeff *= m;
        }
    }
    mark_solved(v);
}

void LinearCombination::substitute(int32_t v, const LinearCombination &def, std::vector<int32_t> *cancelled,
                                   std::vector<Term> &out)
{
    // v must have a term here: the position found is not checked against v.
    substitute_at(lower_bound(v), def, cancelled, out, nullptr);
}

void LinearCombination::substitute_at(size_t pos, const LinearCombination &def, std::vector<int32_t> *cancelled,
                                      std::vector<Term> &out, std::vector<int32_t> *added)
{
    // With x1 defined by -1*x1 + 4*x2, the row 3*x1 + 2*x2 becomes 14*x2: both x1 terms leave and
    // x2 gets 2 + 3*4. The head is not touched.
    substitute_with(
        pos, def, out, [](size_t) {},
        [added](int32_t w) {
            if (added) added->push_back(w);
        },
        [this, cancelled](size_t i) {
            // The merge replaces terms only after its loop, so index i still names the cancelled
            // variable here.
            if (cancelled) cancelled->push_back(terms[i].var);
        });
}

void LinearCombination::substitute(int32_t v, const LinearCombination &def, std::vector<int32_t> *cancelled)
{
    std::vector<Term> scratch;
    substitute(v, def, cancelled, scratch);
}

// Returns a variable above `after` with coefficient -1. Failing that, and only when `after` is
// below 1, it negates all terms and looks again: 3*x1 + 1*x2 becomes -3*x1 - 1*x2 and gives 2. The
// terms stay negated even when the result is -1.
int32_t LinearCombination::find_unit_var(int32_t after)
{
    for (const auto &t : terms) {
        if (t.var > 0 && t.var > after && t.coeff == -1) return t.var;
    }
    if (after >= 1) return -1;
    int32_t found = -1;
    for (auto &t : terms) {
        t.coeff.negate();
        if (found < 0 && t.var >= 1 && t.coeff == -1) found = t.var;
    }
    return found;
}

std::string number_text(const Number &n)
{
    std::ostringstream os;
    os << n.get_num().get_str();
    mpz_class d = n.get_den();
    if (d != 1) os << "/" << d.get_str();
    return os.str();
}

std::string print_linear_combination(const LinearCombination &lc, bool all_terms)
{
    if (lc.terms.empty() && !lc.has_constant()) return "EMPTY";
    std::string s;
    // solved_var() ignores the tag bit, so with a constant present it would decode pointer bits as
    // a variable.
    const int32_t solved = lc.has_constant() ? -1 : lc.solved_var();
    for (const auto &t : lc.terms) {
        if (!all_terms && solved >= 0 && t.var == solved) continue;
        s += number_text(t.coeff) + "*x" + std::to_string(t.var) + " + ";
    }
    if (lc.has_constant()) s += number_text(*lc.constant()) + " + ";
    // Drops the last " + ". The text can be empty when the solved variable's term was the only one
    // and was skipped.
    if (s.size() >= 3) {
        s.resize(s.size() - 3);
    }
    return s + " = 0";
}

namespace {
// Limbs hold the magnitude only, so large values of opposite sign collide here and are told apart
// by equal_terms.
uint64_t mix_limbs(uint64_t x, const mpz_class &z)
{
    size_t count = mpz_size(z.get_mpz_t());
    for (size_t i = 0; i < count; ++i) {
        x ^= (x >> 2) + (x << 6) + static_cast<uint64_t>(mpz_getlimbn(z.get_mpz_t(), static_cast<mp_size_t>(i)));
    }
    return x;
}

uint64_t coefficient_hash(const Number &n)
{
    // Equal values hash alike whatever form they are held in: a value whose
    // parts fit machine words hashes as the small form does.
    int64_t num = 0, den = 1;
    if (n.small_parts(num, den) || (n.numerator().get_int64(num) && n.denominator().get_int64(den))) {
        uint64_t u = static_cast<uint64_t>(num);
        return ((u << 32) | (u >> 32)) + 2 * static_cast<uint64_t>(den);
    }
    return mix_limbs(mix_limbs(0, n.get_num()), n.get_den());
}
} // namespace

// The mixing depends on term order, which the ascending order of variables makes unique. Rows
// differing only in constant or solved mark hash alike, and equal_terms treats them as equal too.
uint64_t hash_terms(const LinearCombination &lc, bool negated)
{
    uint64_t h = 0;
    for (const auto &t : lc.terms) {
        uint64_t b;
        if (negated) {
            Number m = t.coeff;
            m.negate();
            b = coefficient_hash(m);
        } else {
            b = coefficient_hash(t.coeff);
        }
        h ^= (h << 6) + (h >> 2) + static_cast<uint64_t>(static_cast<int64_t>(t.var)) + b;
    }
    return h;
}

// Comparing index by index relies on both sides being sorted. With `negated`, 2*x1 - 1*x3 matches
// -2*x1 + 1*x3, the same pairing that hash_terms gives one hash.
bool equal_terms(const LinearCombination &a, const LinearCombination &b, bool negated)
{
    if (a.terms.size() != b.terms.size()) return false;
    for (size_t i = 0; i < a.terms.size(); ++i) {
        if (a.terms[i].var != b.terms[i].var) return false;
        if (negated) {
            Number m = b.terms[i].coeff;
            m.negate();
            if (!(a.terms[i].coeff == m)) return false;
        } else if (!(a.terms[i].coeff == b.terms[i].coeff)) {
            return false;
        }
    }
    return true;
}

uint64_t LinearCombinationHash::operator()(const LinearCombination &lc) const { return hash_terms(lc); }

bool LinearCombinationEqual::operator()(const LinearCombination &a, const LinearCombination &b) const
{
    return equal_terms(a, b);
}

} // namespace drev::la
