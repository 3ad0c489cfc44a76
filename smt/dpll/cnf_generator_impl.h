// The Tseitin generator's member definitions, for the translation units that
// instantiate it over a clause sink (the plain DPLL sink here, the
// classifying sinks of interpolation and unsat cores in smt/itp).
#pragma once

#include "smt/dpll/cnf_generator.h"
#include "smt/dpll/preprocessor.h"
#include "smt/terms/term_manager.h"

namespace drev {

// ---------------------------------------------------------------- generator

template <class Sink>
TseitinCNFGenerator<Sink>::TseitinCNFGenerator(TermManager *tm, Sink *sink) : tm_(tm), sink_(sink), walker_(tm)
{
}

template <class Sink>
typename TseitinCNFGenerator<Sink>::Kind TseitinCNFGenerator<Sink>::kind(const Term *t) const
{
    // Constants are recognised by term identity, the connectives by symbol. Anything else counts
    // as an atom, so the encoder never looks inside it.
    const Symbol *s = t->get_symbol();
    if (s == tm_->get_and_symbol()) return And;
    if (s == tm_->get_or_symbol()) return Or;
    if (s == tm_->get_not_symbol()) return Not;
    if (s == tm_->get_iff_symbol()) return Iff;
    if (t == tm_->get_true_term() || t == tm_->get_false_term()) return Const;
    return Atom;
}

template <class Sink>
void TseitinCNFGenerator<Sink>::mark(TermBits &bits, std::vector<const Term *> &trail, const Term *t)
{
    set_bit(bits, t->get_id());
    // A non-empty formula_trail_ means that a scope is open, because push puts a null marker on
    // it. Marks set outside any scope are not recorded and so survive every pop.
    if (!formula_trail_.empty()) trail.push_back(t);
}

// Written as clauses without definitional variables when its shape says so.
// Every shape the walker accepts is one flatten_clause can open (the walker
// admits no constants and opens the same connectives), so the clause writer
// needs no second look here.
template <class Sink>
bool TseitinCNFGenerator<Sink>::is_direct_clause(const Term *c)
{
    walker_.encode_structure(c, shapes_);
    return shapes_[c];
}

// The literals of a disjunction: or-applications under even and
// and-applications under odd negation are opened; false when another
// connective is met.
template <class Sink>
bool TseitinCNFGenerator<Sink>::flatten_clause(const Term *c, bool neg,
                                               std::vector<std::pair<const Term *, bool>> &lits) const
{
    // The explicit stack keeps deep nesting off the call stack. The second argument is popped
    // first, so or(a, or(b, c)) yields c, b, a, and not(and(a, b)) yields ~b, ~a.
    std::vector<std::pair<const Term *, bool>> stack{{c, neg}};
    while (!stack.empty()) {
        auto [t, n] = stack.back();
        stack.pop_back();
        Kind k = kind(t);
        if ((k == Or && !n) || (k == And && n)) {
            stack.push_back({t->get_arg(0), n});
            stack.push_back({t->get_arg(1), n});
        } else if (k == Not) {
            stack.push_back({t->get_arg(0), !n});
        } else if (k == Atom || k == Const) {
            lits.push_back({t, n});
        } else {
            return false;
        }
    }
    return true;
}

// Emits one clause; constants are folded: a true literal drops the clause,
// a false one drops the literal.
template <class Sink>
void TseitinCNFGenerator<Sink>::emit_lits(const std::vector<std::pair<const Term *, bool>> &lits)
{
    sink_->clear_clause();
    for (auto [t, n] : lits) {
        while (kind(t) == Not) {
            t = t->get_arg(0);
            n = !n;
        }
        if (kind(t) == Const) {
            // The literal is true when exactly one of "t is the true term" and "n is set" holds:
            // true unnegated or false negated. For false with n unset the test is false != false,
            // so the literal is merely skipped.
            if ((t == tm_->get_true_term()) != n) {
                sink_->clear_clause();
                return;
            }
            continue;
        }
        sink_->add_literal(t, n);
    }
    // If every literal was folded away, the empty clause is submitted, which is how an asserted
    // false reaches the sink.
    sink_->add_clause();
}

template <class Sink>
void TseitinCNFGenerator<Sink>::emit(std::initializer_list<std::pair<const Term *, bool>> lits)
{
    emit_lits(std::vector<std::pair<const Term *, bool>>(lits));
}

template <class Sink>
void TseitinCNFGenerator<Sink>::encode_clauses(const Term *c, bool neg)
{
    // The mark belongs to c including its outer negation, so a term and its negation are encoded
    // independently, while a repeat of the same term adds nothing.
    if (test_bit(clause_encoded_, c->get_id())) return;
    mark(clause_encoded_, encoded_trail_, c);
    const Term *g = neg ? c->get_arg(0) : c;
    if (kind(g) == Iff) {
        const Term *x = g->get_arg(0), *y = g->get_arg(1);
        // An equivalence needs two clauses: {~x, y} and {~y, x} when asserted, {x, y} and {~y, ~x}
        // when negated.
        if (!neg) {
            emit({{x, true}, {y, false}});
            emit({{y, true}, {x, false}});
        } else {
            emit({{x, false}, {y, false}});
            emit({{y, true}, {x, true}});
        }
        return;
    }
    std::vector<std::pair<const Term *, bool>> lits;
    flatten_clause(g, neg, lits);
    emit_lits(lits);
}

template <class Sink>
void TseitinCNFGenerator<Sink>::collect_operands(const Term *t)
{
    operands_.clear();
    std::vector<const Term *> stack{t};
    const Symbol *s = t->get_symbol();
    while (!stack.empty()) {
        const Term *p = stack.back();
        stack.pop_back();
        // A nested application of the same connective is opened only if it occurs at most once and
        // has no definition yet; otherwise it stays an operand with its own literal. For and(a,
        // and(b, c)) with an unshared inner term the operands are c, b, a and the inner term needs
        // no variable. The root t is opened whatever its count.
        if (p == t || (p->get_symbol() == s && !test_bit(defined_, p->get_id()) && occurrences(p) <= 1)) {
            stack.push_back(p->get_arg(0));
            stack.push_back(p->get_arg(1));
        } else {
            operands_.push_back(p);
        }
    }
}

template <class Sink>
void TseitinCNFGenerator<Sink>::define(const Term *t)
{
    // Expects t on top of work_ with its operands already defined, as encode_definitions arranges.
    work_.pop_back();
    Kind k = kind(t);
    if (k == And || k == Or) {
        collect_operands(t);
        bool is_and = k == And;
        for (const Term *x : operands_) {
            // and: {~T, X}; or: {T, ~X}
            emit({{t, is_and}, {x, !is_and}});
        }
        // and: {T, ~X1, ..., ~Xk}; or: {~T, X1, ..., Xk}
        std::vector<std::pair<const Term *, bool>> lits{{t, !is_and}};
        for (const Term *x : operands_) lits.push_back({x, is_and});
        emit_lits(lits);
    } else if (k == Iff) {
        // Each clause rules out one wrong combination of values. With t and a true, {~t, ~a, b}
        // forces b; with t false and a true, {t, ~a, ~b} forces b false.
        const Term *a = t->get_arg(0), *b = t->get_arg(1);
        emit({{t, true}, {a, true}, {b, false}});
        emit({{t, true}, {a, false}, {b, true}});
        emit({{t, false}, {a, true}, {b, true}});
        emit({{t, false}, {a, false}, {b, false}});
    }
    // A negation arrives here without having emitted anything: its literal is that of its argument
    // with the sign flipped, so marking it is enough.
    mark(defined_, defined_trail_, t);
    if (termination_) termination_->check();
}

template <class Sink>
void TseitinCNFGenerator<Sink>::encode_definitions(const Term *c)
{
    work_.clear();
    work_.push_back(c);
    while (!work_.empty()) {
        // The term stays on the stack until its operands are defined and is then visited again. A
        // term reached along two paths may be stacked twice; the second copy is dropped by the
        // test below.
        const Term *t = work_.back();
        if (test_bit(defined_, t->get_id())) {
            work_.pop_back();
            continue;
        }
        Kind k = kind(t);
        if (k == Atom || k == Const) {
            // constants are folded into the clauses that mention them
            mark(defined_, defined_trail_, t);
            work_.pop_back();
            continue;
        }
        bool pushed = false;
        // These must be the operands that define will collect. A shared term takes the other
        // branch and has its direct arguments defined first; their marks then stop
        // collect_operands from opening them, so the two views agree.
        if ((k == And || k == Or) && occurrences(t) <= 1) {
            collect_operands(t);
            std::vector<const Term *> ops = operands_;
            for (const Term *x : ops)
                if (!test_bit(defined_, x->get_id())) {
                    work_.push_back(x);
                    pushed = true;
                }
        } else {
            for (uint64_t i = 0; i < t->get_arity(); ++i) {
                const Term *x = t->get_arg(i);
                if (!test_bit(defined_, x->get_id())) {
                    work_.push_back(x);
                    pushed = true;
                }
            }
        }
        if (!pushed) define(t);
    }
    // The definitions only tie variables to subterms; this unit clause asserts the formula itself.
    // It is emitted even when c was defined earlier.
    emit({{c, false}});
}

template <class Sink>
void TseitinCNFGenerator<Sink>::convert(const Term *f)
{
    if (!formula_trail_.empty()) formula_trail_.push_back(f);
    // Counting has to come first, since the occurrence counts decide below which conjunctions are
    // split and which operands are merged.
    walker_.walk(f, counts_, true);
    std::vector<const Term *> stack{f};
    while (!stack.empty()) {
        const Term *c = stack.back();
        stack.pop_back();
        // Conjuncts of an unshared top-level conjunction are asserted one by one, without a
        // variable for the conjunction.
        if (kind(c) == And && occurrences(c) <= 1) {
            stack.push_back(c->get_arg(0));
            stack.push_back(c->get_arg(1));
            continue;
        }
        if (is_direct_clause(c))
            encode_clauses(c, kind(c) == Not);
        else
            encode_definitions(c);
    }
}

template <class Sink>
void TseitinCNFGenerator<Sink>::push()
{
    // The null marker separates scopes on each trail, and all three must be pushed together
    // because pop unwinds each to its latest marker.
    defined_trail_.push_back(nullptr);
    encoded_trail_.push_back(nullptr);
    formula_trail_.push_back(nullptr);
}

template <class Sink>
void TseitinCNFGenerator<Sink>::pop()
{
    auto undo = [](std::vector<const Term *> &trail, TermBits &bits) {
        while (!trail.empty()) {
            const Term *t = trail.back();
            trail.pop_back();
            if (!t) break;
            clear_bit(bits, t->get_id());
        }
    };
    // Clearing the marks makes a later convert emit these clauses again instead of relying on
    // those of the closed scope.
    undo(defined_trail_, defined_);
    undo(encoded_trail_, clause_encoded_);
    while (!formula_trail_.empty()) {
        const Term *f = formula_trail_.back();
        formula_trail_.pop_back();
        if (!f) break;
        // Repeats the walk of convert with the flag reversed, for each formula of the scope,
        // latest first. With no scope open the trails are empty and pop does nothing.
        walker_.walk(f, counts_, false);
    }
}

} // namespace drev
