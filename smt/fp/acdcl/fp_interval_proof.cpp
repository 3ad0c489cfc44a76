/*
 * Converts bounds to and from the literals of interval proofs, prints proofs, and rebuilds the
 * clause a proof derives so that it can be compared with the expected one. A bound literal pairs a
 * variable with a word holding a numeral's address and, in bit 0, the negation; without a variable
 * the word is a theory literal. derive_clause resolves from the leaves upwards and check_proof
 * judges its result. Both depend on normalize_clause giving equal sets of literals one form.
 */
#include "smt/fp/acdcl/fp_interval_proof.h"

#include <algorithm>
#include <iostream>
#include <unordered_map>

namespace drev::fp {

// ---- literals ----

IEEEFloat order_next(const IEEEFloat &v)
{
    IEEEFloat n = v;
    // NaN is the least value, so -infinity follows it. +infinity has no successor and wraps round
    // to NaN, which element_literal has to make up for.
    if (v.is_nan()) {
        n.set_inf(true);
    } else if (v.is_inf() && !v.is_negative()) {
        n.set_nan();
    } else {
        n.step(true);
    }
    return n;
}

// Brings lower and upper bounds to the one form x >= c, with negation in bit 0. So x <= NaN, which
// says that x is NaN, gets c = -infinity and the flag set: not (x >= -infinity).
FpIntervalLit element_literal(TermManager &tm, const FpBoundElement &e, bool negated)
{
    const bool lower = e.is_lower();
    const IEEEFloat c = lower ? e.value : order_next(e.value);
    const Term *num = tm.make_fp_number(c.get_bits(), c.get_e(), c.get_m());
    // x <= v is not (x >= next(v)); x <= +infinity, which always holds, is
    // x >= NaN, which always holds too
    bool flag = lower ? negated : !negated;
    // Here c has wrapped to NaN. Without this line x <= +infinity would turn into not (x >= NaN),
    // which never holds.
    if (!lower && e.value.is_inf() && !e.value.is_negative()) flag = negated;
    return {e.term(), reinterpret_cast<uintptr_t>(num) | (flag ? 1 : 0)};
}

namespace {

IEEEFloat numeral_value(const TermManager &tm, const Term *num)
{
    Number bits(0L);
    tm.get_number(num->get_symbol(), &bits);
    uint64_t e = 0, m = 0;
    tm.is_fp_type(num->get_type(), &e, &m);
    return IEEEFloat::from_bits(bits, e, m);
}

} // namespace

uintptr_t FpIntervalLit::to_term(TermManager &tm) const
{
    if (!var) return atom;
    const Term *num = atom_term();
    const IEEEFloat c = numeral_value(tm, num);
    const uint64_t e = c.get_e(), m = c.get_m();
    auto numeral = [&](const IEEEFloat &y) { return tm.make_fp_number(y.get_bits(), e, m); };
    const Term *f;
    if (c.is_nan()) {
        f = tm.get_true_term();
    } else if (!c.is_zero()) {
        // The floating-point comparison is false when var is NaN, which agrees with NaN lying
        // below every other value.
        f = tm.make_fp_le(num, var);
    } else {
        // The comparison takes the two zeros as equal, while the order puts -0 below +0. For c =
        // -0 it is exact; for c = +0 it would also accept x = -0, which the added disequality
        // excludes.
        const Term *le = tm.make_fp_le(numeral(fp_zero(e, m, false)), var);
        f = c.is_negative() ? le : tm.make_and(le, tm.make_not(tm.make_equal(var, numeral(fp_zero(e, m, true)))));
    }
    return reinterpret_cast<uintptr_t>(f) | (atom & 1);
}

const Term *FpIntervalLit::to_formula(TermManager &tm) const
{
    const uintptr_t w = to_term(tm);
    const Term *t = reinterpret_cast<const Term *>(w & ~uintptr_t(1));
    return (w & 1) ? tm.make_not(t) : t;
}

std::string FpIntervalLit::terms_text() const
{
    if (var) return "[" + term_to_string(var) + (negated() ? " < " : " >= ") + term_to_string(atom_term()) + "]";
    if (atom == 0) return "tlit_Undef";
    return (negated() ? "~" : "") + term_to_string(atom_term());
}

std::string FpIntervalLit::ids_text() const
{
    if (var)
        return std::string(negated() ? "~" : "") + "[" + std::to_string(var->get_id()) +
               " >= " + std::to_string(atom_term()->get_id()) + "]";
    if (atom == 0) return "tlit_Undef";
    return (negated() ? "~" : "") + std::to_string(atom_term()->get_id());
}

// Negated literals come first, then theory literals before bounds, then lower creation numbers.
// Bounds on one variable go by the id of their numeral, not by its value. Using ids keeps the
// order independent of where terms were allocated.
bool literal_less(const FpIntervalLit &a, const FpIntervalLit &b)
{
    if (a.negated() != b.negated()) return a.negated();
    if (a.var == b.var) {
        const uint64_t ia = a.atom_term() ? a.atom_term()->get_id() : 0;
        const uint64_t ib = b.atom_term() ? b.atom_term()->get_id() : 0;
        return ia < ib;
    }
    if (!a.var) return true;
    if (!b.var) return false;
    return a.var->get_id() < b.var->get_id();
}

// The key depends on the order of the literals: theory literals with words 8 and 16 give 538, but
// 16 and 8 give 1052. Distinct clauses can share a key, so equal keys do not prove equal clauses.
uint64_t clause_key(const std::vector<FpIntervalLit> &lits)
{
    uint64_t h = 0;
    for (const FpIntervalLit &l : lits) {
        const uint64_t w = uint64_t(l.atom);
        const uint64_t k = l.var ? uint64_t(l.var->get_id()) << 32 : 0;
        h ^= (h << 6) + (h >> 2) + w + k;
    }
    return h;
}

// ---- nodes ----

FpIntervalRes::~FpIntervalRes()
{
    // There is one release per use: an antecedent named by two steps is released twice, so the
    // node must hold a reference for each.
    proof::Proof::release(first);
    for (const FpResolutionStep &s : steps) proof::Proof::release(s.antecedent);
}

namespace {

std::string text_of(const FpIntervalLit &l, bool with_terms) { return with_terms ? l.terms_text() : l.ids_text(); }

} // namespace

void FpIntervalHyp::print(std::ostream &os, int indent, bool with_terms) const
{
    os << std::string(size_t(std::max(indent, 0)), ' ') << "(HYP " << text_of(theory_literal(literal), with_terms)
       << ")";
}

void FpIntervalLemma::print(std::ostream &os, int indent, bool with_terms) const
{
    os << std::string(size_t(std::max(indent, 0)), ' ') << "(LEMMA";
    if (!literals.empty() && literals.front().is_bound()) os << "-BOUNDS";
    for (const FpIntervalLit &l : literals) os << " " << text_of(l, with_terms);
    os << ")";
}

void FpIntervalRes::print(std::ostream &os, int indent, bool with_terms) const
{
    // iterative: chains nest as deep as the search ran conflicts
    struct Frame {
        const FpIntervalProof *node;
        int indent;
        size_t next; // 0: not opened; k: step k-1 printed
    };
    std::vector<Frame> stack{{this, indent, 0}};
    while (!stack.empty()) {
        Frame &f = stack.back();
        const auto *res = dynamic_cast<const FpIntervalRes *>(f.node);
        if (!res) {
            // A node shared by several resolutions is printed at each use, so the text can be far
            // longer than the number of nodes suggests.
            if (f.node) f.node->print(os, f.indent, with_terms);
            stack.pop_back();
            continue;
        }
        if (f.next == 0) {
            os << std::string(size_t(std::max(f.indent, 0)), ' ') << "(RES\n";
            // next is advanced before the push, because the push can move the frames and leave f
            // dangling. With two steps next runs 0, 1, 2, 3: the opening and first, step 0, step
            // 1, the closing bracket.
            f.next = 1;
            stack.push_back({res->first, f.indent + 1, 0});
            continue;
        }
        if (f.next <= res->steps.size()) {
            const FpResolutionStep &s = res->steps[f.next - 1];
            os << " " << text_of(s.pivot, with_terms) << "\n";
            ++f.next;
            stack.push_back({s.antecedent, f.indent + 1, 0});
            continue;
        }
        os << ")";
        stack.pop_back();
    }
}

// ---- diagnostics ----

void print_proof(const FpIntervalProof *p, bool with_terms)
{
    if (p) p->print(std::cout, 0, with_terms);
    std::cout << "\n" << std::flush;
}

void dump_proof(const FpIntervalProof *p)
{
    std::cout << "BEGIN PROOF\n";
    if (p) p->print(std::cout, 0, false);
    std::cout << "\nEND PROOF\n" << std::flush;
}

void print_clause(std::ostream &os, const std::vector<FpIntervalLit> &clause)
{
    for (const FpIntervalLit &l : clause) os << l.ids_text() << " ";
    os << "\n" << std::flush;
}

void normalize_clause(std::vector<FpIntervalLit> &clause)
{
    std::sort(clause.begin(), clause.end(), literal_less);
    clause.erase(std::unique(clause.begin(), clause.end()), clause.end());
}

// Computes the clause of each node after those of its antecedents and keeps it in derived, so a
// shared node is resolved once. On failure out is left empty and the reason goes to error, if
// given.
bool derive_clause(const FpIntervalProof *root, std::vector<FpIntervalLit> &out, std::string *error)
{
    out.clear();
    auto fail = [&](const std::string &why) {
        if (error) *error = why;
        return false;
    };
    if (!root) return fail("no proof");
    std::unordered_map<const FpIntervalProof *, std::vector<FpIntervalLit>> derived;
    std::vector<const FpIntervalProof *> stack{root};
    while (!stack.empty()) {
        const FpIntervalProof *n = stack.back();
        if (derived.count(n)) {
            stack.pop_back();
            continue;
        }
        if (const auto *h = dynamic_cast<const FpIntervalHyp *>(n)) {
            derived[n] = {theory_literal(h->literal)};
            stack.pop_back();
            continue;
        }
        if (const auto *l = dynamic_cast<const FpIntervalLemma *>(n)) {
            // A lemma's clause is taken as it stands; whether it holds in the theory is not
            // tested.
            std::vector<FpIntervalLit> c = l->literals;
            normalize_clause(c);
            derived[n] = std::move(c);
            stack.pop_back();
            continue;
        }
        const auto *r = dynamic_cast<const FpIntervalRes *>(n);
        if (!r) return fail("a node that is not an interval hypothesis, lemma or resolution");
        bool ready = true;
        // Answers false just for a null antecedent. One not derived yet is pushed and clears
        // ready, so n is tried again after it.
        auto need = [&](const FpIntervalProof *c) {
            if (!c) return false;
            if (!derived.count(c)) {
                stack.push_back(c);
                ready = false;
            }
            return true;
        };
        if (!need(r->first)) return fail("a resolution without a first antecedent");
        for (const FpResolutionStep &s : r->steps)
            if (!need(s.antecedent)) return fail("a resolution step without an antecedent");
        if (!ready) continue;
        stack.pop_back();
        std::vector<FpIntervalLit> c = derived.at(r->first);
        // For pivot p the running clause must hold ~p and the antecedent p: {~p, q} and {p, r}
        // give {q, r}. The opposite sign on either side fails, as the result would still mention
        // the pivot.
        for (const FpResolutionStep &s : r->steps) {
            const std::vector<FpIntervalLit> &d = derived.at(s.antecedent);
            std::vector<FpIntervalLit> next;
            bool had = false;
            for (const FpIntervalLit &x : c) {
                if (x == ~s.pivot) {
                    had = true;
                    continue;
                }
                if (x == s.pivot) return fail("pivot " + s.pivot.ids_text() + " occurs positively in the clause");
                next.push_back(x);
            }
            if (!had) return fail("the clause lacks the negated pivot " + s.pivot.ids_text());
            if (d.empty()) return fail("an antecedent proves the empty clause");
            had = false;
            for (const FpIntervalLit &x : d) {
                if (x == s.pivot) {
                    had = true;
                    continue;
                }
                if (x == ~s.pivot) return fail("the antecedent holds the negated pivot " + s.pivot.ids_text());
                next.push_back(x);
            }
            if (!had) return fail("the antecedent lacks the pivot " + s.pivot.ids_text());
            normalize_clause(next);
            c.swap(next);
        }
        normalize_clause(c);
        derived[n] = std::move(c);
    }
    out = derived.at(root);
    return true;
}

bool check_proof(const FpIntervalProof *p, std::vector<FpIntervalLit> *expected, std::ostream &os)
{
    std::vector<FpIntervalLit> got;
    std::string why;
    const bool ok = derive_clause(p, got, &why);
    // expected is normalised in place, so the caller's vector may be reordered and lose
    // duplicates. When it is null, the proof must derive the empty clause.
    if (expected) normalize_clause(*expected);
    if (ok && (expected ? got == *expected : got.empty())) return true;
    os << "ERROR, expected: ";
    if (expected)
        print_clause(os, *expected);
    else
        os << "<empty>";
    os << ", GOT: ";
    if (ok)
        print_clause(os, got);
    else
        os << "(" << why << ")\n";
    os << "\n" << std::flush;
    return false;
}

bool check_proof(const FpIntervalProof *p, std::vector<FpIntervalLit> *expected)
{
    return check_proof(p, expected, std::cout);
}

std::vector<const FpIntervalLemma *> collect_lemmas(const FpIntervalProof *p)
{
    std::vector<const FpIntervalLemma *> out;
    std::unordered_map<const FpIntervalProof *, bool> seen;
    std::vector<const FpIntervalProof *> stack{p};
    while (!stack.empty()) {
        const FpIntervalProof *n = stack.back();
        stack.pop_back();
        if (!n || !seen.emplace(n, true).second) continue;
        if (const auto *l = dynamic_cast<const FpIntervalLemma *>(n)) out.push_back(l);
        if (const auto *r = dynamic_cast<const FpIntervalRes *>(n)) {
            // pushed so that first is visited first
            for (auto it = r->steps.rbegin(); it != r->steps.rend(); ++it) stack.push_back(it->antecedent);
            stack.push_back(r->first);
        }
        // The wrapper is entered so that the lemmas of the interval proof under it are found as
        // well.
        if (const auto *s = dynamic_cast<const FpIntervalSymbolicRounding *>(n)) stack.push_back(s->interval_proof);
    }
    return out;
}

const Term *lemma_formula(TermManager &tm, const FpIntervalLemma &lemma)
{
    // false is the neutral start of the disjunction, so a lemma without literals gives false.
    const Term *f = tm.get_false_term();
    for (const FpIntervalLit &l : lemma.literals) f = tm.make_or(f, l.to_formula(tm));
    return f;
}

} // namespace drev::fp
