/*
 * Turns each formula asserted under the logic HORN into a constraint, body atoms and at most one
 * head atom; before that logic is set, most calls go straight to the base parser. While a formula
 * is being read, bound variables become fresh constants and quantifiers become marker applications
 * that only the conversion removes. The conversion splits the formula by polarity, then gives
 * every atom distinct variables as arguments. The sets of clause variables and quantifier symbols
 * are shared state: they decide what counts as a relation, so both must be filled before a formula
 * is converted.
 */
#include "ic3engines/horn_parser.h"

#include <algorithm>
#include <sstream>

#include "ic3engines/smt_support.h"
#include "smt/parsers/term_printer.h"

namespace drev::ic3 {


bool is_relation_atom(const TermManager *tm, const Term *t, const HashSet<const Symbol *> &quantifiers,
                      const TermSet &clause_vars)
{
    const Symbol *s = t->get_symbol();
    // A quantifier marker is itself a Boolean symbol with arguments, so without the second test a
    // nested forall would pass for a relation.
    if (s->get_result_type() != tm->get_bool_type() || quantifiers.contains(s)) return false;
    if (s->get_arity() > 0) return tm->is_uninterpreted_function(s);
    // A Boolean constant of the script is a nullary predicate: the clauses
    // ask for some truth value of it under which they all hold, which a
    // constant that keeps whatever value it starts with would not give.
    return tm->is_variable(s) && !clause_vars.contains(t);
}

std::string term_text(TermManager *tm, const Term *t)
{
    SmtLib2TermPrinterNoDefines p(tm, nullptr, "");
    std::ostringstream out;
    p.print_term(out, t);
    return out.str();
}

// A missing head prints as false and an empty body prints nothing, so a bodiless query without its
// constraint is just " => false".
std::string HornClause::to_string(TermManager *tm, bool with_constraint) const
{
    std::string s = with_constraint ? term_text(tm, constraint) : "";
    if (!body.empty()) {
        s += " AND [";
        for (size_t i = 0; i < body.size(); ++i) s += (i ? " " : "") + term_text(tm, body[i]);
        s += "]";
    }
    return s + " => " + (head ? term_text(tm, head) : std::string("false"));
}

void Smt2HornParser::set_logic(const std::string &name)
{
    // The base call runs first because the test below reads the base parser's logic_. Nothing here
    // clears horn_ once it is set.
    SmtLib2Parser::set_logic(name);
    if (logic_ == "HORN") horn_ = true;
}

void Smt2HornParser::declare_fun(const std::string &name, const Type *sort)
{
    // Checked whether or not the logic is HORN, and before the base class sees the name.
    if (manager_->get_signature()->find(name.c_str())) raise_error("symbol `" + name + "' already declared");
    SmtLib2Parser::declare_fun(name, sort);
}

void Smt2HornParser::assert_term(const Term *t)
{
    if (!horn_) {
        SmtLib2Parser::assert_term(t);
        return;
    }
    clauses_.emplace_back();
    make_horn_clause(t, clauses_.back());
    // make_horn_clause resets the other fields but not the line, so it is set here.
    clauses_.back().line = current_line();
}

// Also called by make_horn_clause to name atom arguments. The counter runs over all clauses, so no
// two share a variable. Recording the constant in clause_vars_ keeps a quantified Boolean from
// being taken for a nullary predicate.
const Term *Smt2HornParser::make_bound_variable(const Type *sort)
{
    if (!horn_) return SmtLib2Parser::make_bound_variable(sort);
    const Symbol *s = manager_->make_symbol(".x{" + std::to_string(counter_++) + "}", sort);
    const Term *v = manager_->make_constant(s);
    clause_vars_.insert(v);
    return v;
}

// One symbol per sort, taking the variable and the Boolean body. It must be entered in
// quantifiers_, since strip_quantifiers and the relation test recognise a quantifier only through
// that set.
const Symbol *Smt2HornParser::get_quantifier_symbol(const Type *sort)
{
    auto it = quantifier_of_sort_.find(sort);
    if (it != quantifier_of_sort_.end()) return it->second;
    const Type *bt = manager_->get_bool_type();
    const Symbol *s = manager_->make_symbol(".{forall}_" + sort->to_string(), manager_->make_function_type({sort, bt}, bt));
    quantifier_of_sort_[sort] = s;
    quantifiers_.insert(s);
    return s;
}

const Term *Smt2HornParser::make_forall(const TermList &vars, const Term *body)
{
    if (!horn_) return SmtLib2Parser::make_forall(vars, body);
    // Runs from the last variable to the first, so that the first ends up outermost: forall x y. B
    // becomes F(x, F(y, B)).
    for (size_t i = vars.size(); i-- > 0;) {
        TermManager::TermVector args{vars[i], body};
        body = manager_->make_term(get_quantifier_symbol(vars[i]->get_type()), args);
    }
    return body;
}

const Term *Smt2HornParser::make_exists(const TermList &vars, const Term *body)
{
    if (!horn_) return SmtLib2Parser::make_exists(vars, body);
    // An asserted exists thus begins with a negation, where strip_quantifiers stops; the forall
    // below it ends in the quantifier error of make_horn_clause.
    return manager_->make_not(make_forall(vars, manager_->make_not(body)));
}

// With x = k q + r and 0 <= r < |k|: q = floor(x / k) for k > 0 and
// q = -floor(x / -k) for k < 0. Atoms over the remainder then keep their
// meaning as atoms (the IC3 engines with predicates use them as such).
const Term *Smt2HornParser::make_applied_term(const std::string &name, const Type *sort, const TermList &args)
{
    if (!horn_ || (name != "mod" && name != "div") || args.size() != 2) {
        return SmtLib2Parser::make_applied_term(name, sort, args);
    }
    TermManager *tm = manager_;
    Number k;
    const Type *it = tm->get_int_type();
    if (args[0]->get_type() != it || args[1]->get_type() != it) raise_error(name + " takes integer arguments");
    if (args[1]->get_arity() != 0 || !tm->get_number(args[1]->get_symbol(), &k)) {
        raise_error(name + " by a non-constant divisor is not supported");
    }
    // Must come before the reciprocal below, which zero does not have.
    if (k.is_zero()) raise_error(name + " by zero is not supported");
    // For x = -7, k = 2: q = floor(-7/2) = -4 and the remainder is -7 + (-2)(-4) = 1. For x = 7, k
    // = -2: a = 2, floor(7/2) = 3, q = -3 and the remainder is 7 + 2(-3) = 1.
    Number a = k < Number(0) ? -k : k;
    const Term *q = tm->make_floor(tm->make_times(tm->make_number(a.reciprocal()), args[0]));
    if (k < Number(0)) q = tm->make_times(tm->make_number(Number(-1)), q);
    if (name == "div") return q;
    return tm->make_plus(args[0], tm->make_times(tm->make_number(-k), q));
}

// The constraint is built without double negations and without a leading
// true, so that its conjuncts are the equations and bounds of the clause
// as written (the optimiser's inlining looks for equations among them).
const Term *Smt2HornParser::negation(const Term *t)
{
    return t->get_symbol() == manager_->get_not_symbol() ? t->get_arg(0) : manager_->make_not(t);
}

const Term *Smt2HornParser::conjunction(const Term *a, const Term *b)
{
    return a == manager_->get_true_term() ? b : manager_->make_and(a, b);
}

const Term *Smt2HornParser::make_equality(const Term *v, const Term *a)
{
    if (v->get_type() == manager_->get_bool_type()) return manager_->make_iff(v, a);
    return manager_->make_equal(v, a);
}

// Removes only the unbroken chain of quantifiers at the top and collects their variables in bound;
// one below any other operator stays in the term.
const Term *Smt2HornParser::strip_quantifiers(const Term *t, TermSet &bound)
{
    while (t->get_arity() == 2 && is_quantifier_symbol(t->get_symbol())) {
        bound.insert(t->get_arg(0));
        t = t->get_arg(1);
    }
    return t;
}

// For "not P(x), or not x > 0, or Q(x + 1)" the walk puts P(x) in the body, x > 0 in the
// constraint and Q(x + 1) in the head. The head then becomes Q(v) for a fresh v, with v = x + 1
// added to the constraint.
void Smt2HornParser::make_horn_clause(const Term *t, HornClause &c)
{
    TermManager *tm = manager_;
    if (t->get_type() != tm->get_bool_type()) raise_error("make_horn_clause: term is not of Bool type");
    TermSet bound;
    const Term *m = strip_quantifiers(t, bound);
    TermSet occurring;
    for_each_var(tm, m, [&](const Term *v) { return occurring.insert(v), true; });
    c.constraint = tm->get_true_term();
    c.head = nullptr;
    c.body.clear();
    // Polarity 0: the formula is read as a disjunction (head position);
    // polarity 1: as a conjunction (body position).
    std::vector<std::pair<const Term *, int>> stack;
    if (m->get_symbol() == tm->get_not_symbol()) {
        stack.emplace_back(m->get_arg(0), 1);
    } else {
        stack.emplace_back(m, 0);
    }
    std::vector<const Term *> parts;
    while (!stack.empty()) {
        auto [e, p] = stack.back();
        stack.pop_back();
        const Symbol *s = e->get_symbol();
        // Only these pairings split. A conjunction in head position stays whole, so a relation
        // inside it is refused by the check at the end.
        if ((p == 1 && s == tm->get_and_symbol()) || (p == 0 && s == tm->get_or_symbol())) {
            stack.emplace_back(e->get_arg(0), p);
            stack.emplace_back(e->get_arg(1), p);
        } else if (s == tm->get_not_symbol()) {
            stack.emplace_back(e->get_arg(0), 1 - p);
        } else if (is_relation(e)) {
            if (p == 0) {
                // Two atoms in head position would make a disjunctive conclusion, which a clause
                // with one head cannot hold.
                if (c.head) raise_error("make_horn_clause: clause is not horn");
                c.head = e;
            } else {
                parts.push_back(e);
            }
        } else {
            // Interpreted parts are stored as disjuncts of the clause; the loop below negates them
            // again to get the conjuncts of the constraint.
            parts.push_back(p == 0 ? e : negation(e));
        }
    }
    for (const Term *x : parts) {
        if (is_relation(x)) {
            c.body.push_back(x);
        } else {
            c.constraint = conjunction(c.constraint, negation(x));
        }
    }
    // Locals start as the quantified variables that occur in the formula; fix_atom then removes
    // those that serve as an atom's argument.
    c.locals.clear();
    for (const Term *v : bound)
        if (occurring.contains(v)) c.locals.insert(v);
    TermSet used;
    // Keeps an argument only if it is a clause variable not yet used by any atom of this clause;
    // anything else moves to an equation over a fresh variable. P(x, x) becomes P(x, v) with v =
    // x, and in P(x + 1) the x stays local unless another atom takes it directly.
    auto fix_atom = [&](const Term *atom) {
        TermManager::TermVector args;
        bool changed = false;
        for (uint64_t i = 0; i < atom->get_arity(); ++i) {
            const Term *a = atom->get_arg(i);
            if (clause_vars_.contains(a) && used.insert(a).second) {
                c.locals.erase(a);
                args.push_back(a);
                continue;
            }
            const Term *v = make_bound_variable(a->get_type());
            c.constraint = conjunction(c.constraint, make_equality(v, a));
            args.push_back(v);
            used.insert(v);
            changed = true;
        }
        return changed ? tm->make_term(atom->get_symbol(), args) : atom;
    };
    // The used set spans body and head, so a variable passed unchanged from body to head is kept
    // in the body and renamed in the head.
    for (const Term *&a : c.body) a = fix_atom(a);
    if (c.head) c.head = fix_atom(c.head);
    // Groups atoms of the same relation, whatever order the script wrote them in.
    std::stable_sort(c.body.begin(), c.body.end(), [](const Term *a, const Term *b) {
        if (a->get_symbol()->get_id() != b->get_symbol()->get_id()) {
            return a->get_symbol()->get_id() < b->get_symbol()->get_id();
        }
        return a->get_id() < b->get_id();
    });
    // A relation atom below an interpreted operator (an equivalence, an
    // ite, an equality of Booleans) is neither assumed nor concluded: the
    // constraint would read it as a free function.
    bool quantified = false;
    const Term *relation = nullptr;
    TermSet seen;
    // Nested atom arguments are covered too, because fix_atom has moved them into the constraint:
    // P(b) with a declared Boolean constant b is refused here. The walk goes on after finding a
    // relation, so a quantifier anywhere is reported first.
    std::vector<const Term *> walk{c.constraint};
    while (!walk.empty() && !quantified) {
        const Term *u = walk.back();
        walk.pop_back();
        if (!seen.insert(u).second) continue;
        if (is_quantifier_symbol(u->get_symbol())) quantified = true;
        if (!relation && is_relation(u)) relation = u;
        for (uint64_t i = 0; i < u->get_arity(); ++i) walk.push_back(u->get_arg(i));
    }
    if (quantified) throw error("quantifiers found in the constraint part of a clause");
    if (relation) {
        raise_error(std::string("make_horn_clause: relation `") + relation->get_symbol()->get_name() +
                    "' used inside a term");
    }
}

} // namespace drev::ic3
