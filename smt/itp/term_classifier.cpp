#include "smt/itp/term_classifier.h"

#include <algorithm>
#include <iostream>

#include "smt/dpll/dpll_solver.h"
#include "smt/itp/atom_classifier.h"
#include "smt/terms/term_manager.h"

namespace drev {
namespace itp {

GroupTermClassifier::GroupTermClassifier(AtomClassifier *c) : atom_classifier_(c)
{
    reset();
}

void GroupTermClassifier::reset()
{
    a_symbols_.clear();
    a_terms_.clear();
    b_symbols_.clear();
    b_terms_.clear();
    summaries_.clear();
    recorded_.clear();
    const Term *t = tm()->get_true_term();
    add_a_formula(t);
    add_b_formula(t);
}

const TermManager *GroupTermClassifier::tm() const
{
    return atom_classifier_->dpll()->term_manager();
}

// Each distinct subterm of t once, by the explicit stack: visit(u) answers
// DESCEND to go on below u, SKIP to leave its arguments, STOP to end the walk.
template <class Visit>
void GroupTermClassifier::walk(const Term *t, Visit visit)
{
    stack_.clear();
    visited_.clear();
    stack_.push_back(t);
    while (!stack_.empty()) {
        const Term *u = stack_.back();
        stack_.pop_back();
        if (!visited_.insert(u)) continue;
        const Step step = visit(u);
        if (step == STOP) return;
        if (step == SKIP) continue;
        for (uint64_t i = 0; i < u->get_arity(); ++i) stack_.push_back(u->get_arg(i));
    }
}

// Every subterm joins the term set and, but for term-level if-then-elses
// (one opaque part: neither their symbol nor their arguments), its symbol
// joins the symbol set.
void GroupTermClassifier::record_formula(const Term *t, bool b)
{
    summaries_.clear();
    SymbolSet &symbols = b ? b_symbols_ : a_symbols_;
    TermSet &terms = b ? b_terms_ : a_terms_;
    recorded_.push_back({t, b});
    auto known = parts_.find(t);
    if (known == parts_.end()) {
        std::vector<const Term *> parts;
        walk(t, [&](const Term *u) {
            parts.push_back(u);
            return tm()->is_term_ite(u->get_symbol()) ? SKIP : DESCEND;
        });
        known = parts_.emplace(t, std::move(parts)).first;
    }
    for (const Term *u : known->second) {
        terms.insert(u);
        if (!tm()->is_term_ite(u->get_symbol())) symbols.insert(u->get_symbol());
    }
}

void GroupTermClassifier::add_a_formula(const Term *t)
{
    record_formula(t, false);
    const int v = atom_classifier_->dpll()->var_of_term(t);
    if (v != -1) atom_classifier_->add_a_atom(v);
}

void GroupTermClassifier::add_b_formula(const Term *t)
{
    record_formula(t, true);
    const int v = atom_classifier_->dpll()->var_of_term(t);
    if (v != -1) atom_classifier_->add_b_atom(v);
}

void GroupTermClassifier::add_atom(int var, std::vector<const Term *> *mixed)
{
    const Term *e = atom_classifier_->dpll()->term_of_var(var);
    if (!e) return;
    // An atom of an A and a B group is recorded on both sides: the theory
    // interpolators then place it as each Boolean system does (B first, so
    // in McMillan's system B; with the sides exchanged in the inverse
    // system, A). Recorded on B alone it would be B's in the inverse system
    // too, where the Boolean level counts it for A, and the interpolant of a
    // lemma holding it would be wrong.
    const bool a_atom = atom_classifier_->is_a_atom(var), b_atom = atom_classifier_->is_b_atom(var);
    if (b_atom) record_formula(e, true);
    if (a_atom) record_formula(e, false);
    if (a_atom || b_atom) return;
    // an atom of no group (made during the search) goes by its symbols
    const bool a = atom_classifier_->in_a_symbols(e), b = atom_classifier_->in_b_symbols(e);
    if (b) {
        record_formula(e, true);
        return;
    }
    if (a) {
        record_formula(e, false);
        return;
    }
    if (!mixed) return;
    walk(e, [&](const Term *u) {
        mixed->push_back(u);
        return tm()->is_term_ite(u->get_symbol()) ? SKIP : DESCEND;
    });
}

void GroupTermClassifier::add_clause(const Clause *c, bool split)
{
    std::vector<const Term *> mixed;
    for (uint32_t i = 0; i < c->size(); ++i) {
        const int v = dpll::var((*c)[i]);
        if (!atom_classifier_->is_label(v)) add_atom(v, &mixed);
    }
    // Subterms of mixed atoms that both sides' symbols cover, oldest first,
    // unless a recorded atom holds them already: usable on either side.
    std::sort(mixed.begin(), mixed.end(), [](const Term *x, const Term *y) { return x->get_id() < y->get_id(); });
    for (const Term *u : mixed) {
        const Symbol *s = u->get_symbol();
        if (tm()->is_term_ite(s)) {
            if (a_terms_.contains(u) || b_terms_.contains(u)) continue;
        } else if (a_symbols_.contains(s) || b_symbols_.contains(s)) {
            continue;
        }
        if (atom_classifier_->in_a_symbols(u) && atom_classifier_->in_b_symbols(u)) {
            record_formula(u, false);
            record_formula(u, true);
        }
    }
    if (!split) return;
    for (uint32_t i = 0; i < c->size(); ++i) {
        const dpll::Lit l = (*c)[i];
        const int v = dpll::var(l);
        if (atom_classifier_->is_label(v) || dpll::sign(l)) continue;
        const Term *e = atom_classifier_->dpll()->term_of_var(v);
        if (e && tm()->is_equality(e->get_symbol())) split_equality_atom(v);
    }
}

bool GroupTermClassifier::split_equality_atom(int var)
{
    if (atom_classifier_->is_a_atom(var) || atom_classifier_->is_b_atom(var)) return false;
    const Term *e = atom_classifier_->dpll()->term_of_var(var);
    if (atom_classifier_->in_a_symbols(e) || atom_classifier_->in_b_symbols(e)) return false;
    const Term *l = e->get_arg(0), *r = e->get_arg(1);
    if (atom_classifier_->in_a_symbols(l)) {
        record_formula(l, false);
        record_formula(r, true);
    } else {
        record_formula(r, false);
        record_formula(l, true);
    }
    return true;
}

// The parts of a term are its term-level if-then-elses (as wholes) and the
// symbols of its other subterms, interpreted ones only when strict. A part
// recorded nowhere makes the term unknown.
//
// The interpolators ask for the class of every end of every equality step,
// terms nested in one another: a walk over the whole term for each question
// made the classification a tenth of the time of interpolating a refutation
// of equality lemmas. A term's parts are its own and those of its arguments,
// so its summary (every part on A, every part on B, some part on neither
// side) follows from theirs; each summary is kept until the next recording
// changes the sets.
Partition GroupTermClassifier::classify(const Term *t, bool strict)
{
    enum : uint8_t { ON_A = 1, ON_B = 2, NOWHERE = 4 };
    auto key = [strict](const Term *u) { return u->get_id() * 2 + (strict ? 1 : 0); };
    auto part = [](bool a, bool b) { return uint8_t(a || b ? (a ? ON_A : 0) | (b ? ON_B : 0) : NOWHERE); };
    if (!summaries_.contains(key(t))) {
        stack_.assign(1, t);
        while (!stack_.empty()) {
            const Term *u = stack_.back();
            if (summaries_.contains(key(u))) {
                stack_.pop_back();
                continue;
            }
            const Symbol *s = u->get_symbol();
            const bool ite = tm()->is_term_ite(s);
            uint8_t sum = ite ? part(a_terms_.contains(u), b_terms_.contains(u))
                          : strict || !tm()->is_interpreted(s) ? part(a_symbols_.contains(s), b_symbols_.contains(s))
                                                               : uint8_t(ON_A | ON_B);
            // below an if-then-else, or once some part is nowhere, the
            // arguments change nothing
            if (!ite && !(sum & NOWHERE)) {
                bool ready = true;
                for (uint64_t i = 0; i < u->get_arity(); ++i)
                    if (!summaries_.contains(key(u->get_arg(i)))) {
                        stack_.push_back(u->get_arg(i));
                        ready = false;
                    }
                if (!ready) continue;
                for (uint64_t i = 0; i < u->get_arity(); ++i) {
                    const uint8_t arg = *summaries_.get(key(u->get_arg(i)));
                    sum = uint8_t(((sum & arg) & (ON_A | ON_B)) | ((sum | arg) & NOWHERE));
                }
            }
            stack_.pop_back();
            summaries_.set(key(u), sum);
        }
    }
    const uint8_t sum = *summaries_.get(key(t));
    if (sum & NOWHERE) return UNKNOWN;
    const bool in_a = sum & ON_A, in_b = sum & ON_B;
    return in_a && in_b ? AB_COMMON : in_a ? A_LOCAL : in_b ? B_LOCAL : AB_MIXED;
}

Partition GroupTermClassifier::classify_recorded(const Term *t)
{
    const bool a = a_terms_.contains(t), b = b_terms_.contains(t);
    return a && b ? AB_COMMON : a ? A_LOCAL : b ? B_LOCAL : UNKNOWN;
}

Partition GroupTermClassifier::classify_by_symbol_sets(const Symbol *s) const
{
    const bool a = a_symbols_.contains(s), b = b_symbols_.contains(s);
    return a && b ? AB_COMMON : a ? A_LOCAL : b ? B_LOCAL : UNKNOWN;
}

std::unique_ptr<TermClassifier> GroupTermClassifier::swapped_copy()
{
    auto copy = std::make_unique<GroupTermClassifier>(atom_classifier_);
    copy->a_symbols_ = b_symbols_;
    copy->a_terms_ = b_terms_;
    copy->b_symbols_ = a_symbols_;
    copy->b_terms_ = a_terms_;
    return copy;
}

void GroupTermClassifier::dump(std::ostream &os) const
{
    auto side = [&](const char *name, const SymbolSet &symbols, const TermSet &terms) {
        os << "SYMBOLS OF " << name << ":\n";
        for (const Symbol *s : symbols) os << "  " << s->get_name() << "\n";
        os << "TERMS OF " << name << ":\n";
        for (const Term *t : terms) os << "  <" << t->get_id() << ">  " << term_to_string(t) << "\n";
    };
    os << "BEGIN TCLASSIFIER DUMP\n";
    side("A", a_symbols_, a_terms_);
    os << "\n";
    side("B", b_symbols_, b_terms_);
    os << "END TCLASSIFIER DUMP" << std::endl;
}

void GroupTermClassifier::dump() const
{
    dump(std::cout);
}

} // namespace itp
} // namespace drev
