// The default substitution rules of top-level propagation. Each looks at one
// top-level conjunct and answers a variable and the term it must equal.
#include <string>

#include "smt/preprocess/toplevel_propagator.h"
#include "smt/terms/term_manager.h"

namespace drev::tpsubst {

namespace {

bool is_var(TermManager &tm, const Term *t) { return tm.is_variable(t->get_symbol()); }

// Every rule here passes its variable through this test, which is how protect() keeps a term from
// being eliminated.
bool eligible(ToplevelPropagator &tp, TermManager &tm, const Term *t) { return is_var(tm, t) && !tp.is_frozen(t); }

bool is_numeral(TermManager &tm, const Term *t) { return tm.get_number(t->get_symbol(), nullptr); }

// Picks the side of a binary conjunct to define: the first argument when it
// is a variable (the second gets a second chance then), else the second.
// With `int_real`, an integer variable is never defined by a real term.
bool orient(ToplevelPropagator &tp, TermManager &tm, const Term *conjunct, bool int_real, const Term *&var,
            const Term *&term)
{
    const Term *a = conjunct->get_arg(0);
    const Term *b = conjunct->get_arg(1);
    const Term *x = b, *t = a;
    bool second_chance = false;
    if (is_var(tm, a)) {
        x = a;
        t = b;
        second_chance = true;
    }
    // After the swap the second try is switched off, as it would bring back the very pairing that
    // was just turned away.
    if (int_real && x->get_type() == tm.get_int_type() && t->get_type() == tm.get_real_type()) {
        std::swap(x, t);
        second_chance = false;
    }
    // While the propagator collects candidates, occurs() answers false without looking. A
    // definition such as x = f(x) then passes here, and order_candidates erases it as a cycle.
    // Called at other times, occurs() does the full check.
    if (eligible(tp, tm, x) && !tp.occurs(x, t)) {
        var = x;
        term = t;
        return true;
    }
    if (second_chance && eligible(tp, tm, t) && !tp.occurs(t, x)) {
        var = t;
        term = x;
        return true;
    }
    return false;
}

bool is_bv_equality(TermManager &tm, const Term *t, uint64_t *w = nullptr)
{
    // The symbol is tested first, so the argument is read only when t is an equality. Looking at
    // one side is enough, since both sides of an equality have the same kind of type.
    return tm.is_equality(t->get_symbol()) && tm.is_bv_type(t->get_arg(0)->get_type(), w);
}

class EqSubst : public ToplevelPropagator::subst_check_fun {
public:
    // Overrides the call operator itself, so match is not used for this rule. The arity test must
    // come before orient, which reads two arguments.
    bool operator()(ToplevelPropagator &tp, TermManager &tm, const Term *c, const Term *&var,
                    const Term *&value) override
    {
        const Term *t = nullptr;
        if (c->get_arity() != 2 || !orient(tp, tm, c, true, var, t)) {
            return false;
        }
        // During collection this map still holds the substitutions of the previous iteration, and
        // is empty in the first one; propagate clears it only after the candidates are ordered.
        value = tp.apply_iteration_substitutions(t);
        return true;
    }
    std::string name() const override { return "EqSubst"; }
};

// Switches the term manager's creation-time simplification off while a
// solved form is built, so that it keeps exactly the intended shape.
class SimplificationOff {
public:
    explicit SimplificationOff(TermManager &tm) : tm_(tm), saved_(tm.get_simplification_enabled())
    {
        tm.set_simplification_enabled(false);
    }
    // Puts back the saved setting instead of plain true, so a guard created while simplification
    // is already off leaves it off.
    ~SimplificationOff() { tm_.set_simplification_enabled(saved_); }

private:
    TermManager &tm_;
    bool saved_;
};

// lhs = rhs over Int or Real, solved for a summand of lhs with coefficient
// +1 or -1 (no division needed, so integer equations stay integral).
class RatPolyEqSubst : public ToplevelPropagator::subst_check_fun {
public:
    // Two walks over the nested sums of lhs: the first picks a summand m that is x or -1*x, the
    // second gathers all the others into `rest`. x + 3*y = 5 gives x := -1*(3*y) + 5, and -1*x +
    // 3*y = 5 gives x := 3*y + -1*5.
    bool match(ToplevelPropagator &tp, TermManager &tm, const Term *c, const Term *&var, const Term *&value) override
    {
        const Term *lhs = c->get_arg(0);
        const Term *rhs = c->get_arg(1);
        if (lhs->get_type() != tm.get_real_type() && lhs->get_type() != tm.get_int_type()) {
            return false;
        }
        SimplificationOff guard(tm);
        const Term *x = nullptr, *m = nullptr;
        bool minus = false;
        stack_.assign(1, lhs);
        // The last summand is popped first, so x + y = 5 is solved for y. The search ends at the
        // first eligible variable; if that one fails the occurs check below, no other summand is
        // tried.
        while (!stack_.empty() && x == nullptr) {
            const Term *t = stack_.back();
            stack_.pop_back();
            if (is_times(tm, t) && is_minus_one(tm, t->get_arg(0)) && eligible(tp, tm, t->get_arg(1))) {
                x = t->get_arg(1);
                m = t;
                minus = true;
            } else if (eligible(tp, tm, t)) {
                x = m = t;
            } else if (is_plus(tm, t)) {
                stack_.insert(stack_.end(), t->args_begin(), t->args_end());
            }
        }
        if (x == nullptr) {
            return false;
        }
        const Term *minus_one = tm.make_number(Number(-1));
        const Term *rest = nullptr;
        stack_.assign(1, lhs);
        while (!stack_.empty()) {
            const Term *q = stack_.back();
            stack_.pop_back();
            if (is_plus(tm, q)) {
                stack_.insert(stack_.end(), q->args_begin(), q->args_end());
                continue;
            }
            if (q == m) {
                continue;
            }
            // With coefficient +1 the other summands cross to the right and change sign. With -1
            // the equation is in effect multiplied by -1, so they keep their sign and rhs is
            // negated instead.
            const Term *q2 = minus ? q : tm.make_times(minus_one, q);
            rest = rest ? tm.make_plus(q2, rest) : q2;
        }
        const Term *v = minus ? tm.make_times(minus_one, rhs) : rhs;
        // `rest` stays null when lhs is nothing but m; the value is then rhs, or its negation,
        // alone.
        if (rest) {
            v = tm.make_plus(rest, v);
        }
        if (tp.occurs(x, v)) {
            return false;
        }
        var = x;
        value = v;
        // An integer variable is refused a real value only here, after var and value are written.
        // The propagator ignores both when a rule answers false.
        return !(x->get_type() == tm.get_int_type() && v->get_type() == tm.get_real_type());
    }
    // The propagator sets its first-iteration flag anew in each propagate call, so this rule gets
    // one pass per formula, not one per object.
    bool first_iteration_only() const override { return true; }
    std::string name() const override { return "RatPolyEqSubst"; }

private:
    static bool is_times(TermManager &tm, const Term *t)
    {
        return t->get_symbol() == tm.get_rat_times_symbol() || t->get_symbol() == tm.get_int_times_symbol();
    }
    static bool is_plus(TermManager &tm, const Term *t)
    {
        return t->get_symbol() == tm.get_rat_plus_symbol() || t->get_symbol() == tm.get_int_plus_symbol();
    }
    static bool is_minus_one(TermManager &tm, const Term *t)
    {
        Number n;
        return tm.get_number(t->get_symbol(), &n) && n == Number(-1);
    }
    std::vector<const Term *> stack_;
};

class IffSubst : public ToplevelPropagator::subst_check_fun {
public:
    bool match(ToplevelPropagator &tp, TermManager &tm, const Term *c, const Term *&var, const Term *&value) override
    {
        const Term *t = nullptr;
        if (!orient(tp, tm, c, false, var, t)) {
            return false;
        }
        value = tp.apply_iteration_substitutions(t);
        return true;
    }
    std::string name() const override { return "IffSubst"; }
};

class NotIffSubst : public ToplevelPropagator::subst_check_fun {
public:
    bool match(ToplevelPropagator &tp, TermManager &tm, const Term *c, const Term *&var, const Term *&value) override
    {
        const Term *a = c->get_arg(0);
        const Term *t = nullptr;
        // Other negated conjuncts arrive here too. The symbol test keeps orient from reading two
        // arguments of a term that may not have them, and answering false lets the next NOT rule
        // try.
        if (a->get_symbol() != tm.get_iff_symbol() || !orient(tp, tm, a, false, var, t)) {
            return false;
        }
        // not (p <=> q) means that p is the opposite of q, hence p := not q.
        value = tm.make_not(tp.apply_iteration_substitutions(t));
        return true;
    }
    std::string name() const override { return "NotIffSubst"; }
};

class BoolConstSubst : public ToplevelPropagator::subst_check_fun {
public:
    bool match(ToplevelPropagator &tp, TermManager &tm, const Term *c, const Term *&var, const Term *&value) override
    {
        if (!eligible(tp, tm, c)) {
            return false;
        }
        var = c;
        value = tm.get_true_term();
        return true;
    }
    std::string name() const override { return "BoolConstSubst"; }
};

class NegBoolConstSubst : public ToplevelPropagator::subst_check_fun {
public:
    bool match(ToplevelPropagator &tp, TermManager &tm, const Term *c, const Term *&var, const Term *&value) override
    {
        if (!eligible(tp, tm, c->get_arg(0))) {
            return false;
        }
        var = c->get_arg(0);
        value = tm.get_false_term();
        return true;
    }
    std::string name() const override { return "NegBoolConstSubst"; }
};

// ext(x) = c with x a variable of width w: x := c[w-1:0]. The high bits of c
// are not looked at: after the substitution the conjunct folds to false
// when they do not fit the extension.
class BVExtEqSubst : public ToplevelPropagator::subst_check_fun {
public:
    explicit BVExtEqSubst(bool sign) : sign_(sign) {}
    bool match(ToplevelPropagator &tp, TermManager &tm, const Term *c, const Term *&var, const Term *&value) override
    {
        if (!is_bv_equality(tm, c)) {
            return false;
        }
        const Term *e = c->get_arg(1), *k = c->get_arg(0);
        // The extension may stand on either side. After a swap e is tested again below, because
        // neither side need be one.
        if (!is_ext(tm, e)) {
            std::swap(e, k);
        }
        if (!is_ext(tm, e) || !eligible(tp, tm, e->get_arg(0)) || !is_numeral(tm, k)) {
            return false;
        }
        uint64_t w = 0;
        tm.is_bv_type(e->get_arg(0)->get_type(), &w);
        var = e->get_arg(0);
        // For a 4-bit x, zext(x) = 0x13 over 8 bits gives x := 0x3. The conjunct then reads 0x03 =
        // 0x13, which is false, so the dropped high bits are still checked.
        value = tm.make_bv_extract(w - 1, 0, k);
        return true;
    }
    std::string name() const override { return sign_ ? "BVSextEqSubst" : "BVZextEqSubst"; }

private:
    bool is_ext(TermManager &tm, const Term *t) const
    {
        return sign_ ? tm.is_bv_sext(t->get_symbol()) : tm.is_bv_zext(t->get_symbol());
    }
    bool sign_;
};

// x[msb:lsb] = c: x := hi ++ c ++ lo with fresh constants for the bits the
// conjunct does not fix.
class BVSelectEqSubst : public ToplevelPropagator::subst_check_fun {
public:
    bool match(ToplevelPropagator &tp, TermManager &tm, const Term *c, const Term *&var, const Term *&value) override
    {
        if (!is_bv_equality(tm, c)) {
            return false;
        }
        const Term *e = c->get_arg(1), *k = c->get_arg(0);
        if (!tm.is_bv_extract(e->get_symbol())) {
            std::swap(e, k);
        }
        uint64_t msb = 0, lsb = 0, w = 0;
        // The extract test fills msb, lsb and w, and comes first so that the argument of e is read
        // only when e really is an extract.
        if (!tm.is_bv_extract(e->get_symbol(), &msb, &lsb, &w) || !eligible(tp, tm, e->get_arg(0)) ||
            !is_numeral(tm, k)) {
            return false;
        }
        const Term *v = k;
        // With w = 8, x[5:2] = c becomes a 2-bit piece for bits 7 to 6, the 4 bits of c, and a
        // 2-bit piece for bits 1 to 0, again 8 bits in all. An extract that reaches the top or
        // bottom bit needs no piece there, and without the tests hi - lo + 1 would not be a valid
        // width.
        if (msb + 1 < w) {
            v = tm.make_bv_concat(piece(tp, tm, e, w - 1, msb + 1), v);
        }
        if (lsb > 0) {
            v = tm.make_bv_concat(v, piece(tp, tm, e, lsb - 1, 0));
        }
        var = e->get_arg(0);
        value = v;
        return true;
    }
    std::string name() const override { return "BVSelectEqSubst"; }

private:
    static const Term *piece(ToplevelPropagator &tp, TermManager &tm, const Term *e, uint64_t hi, uint64_t lo)
    {
        // The name is built from the id of the extract and the bit range, so meeting the same
        // conjunct again finds the same symbol instead of making another unknown.
        std::string name = ".ruw" + std::to_string(e->id) + "_" + std::to_string(hi) + "_" + std::to_string(lo);
        const Symbol *s = tm.get_signature()->find(name.c_str());
        if (s == nullptr) {
            s = tm.make_symbol(name, tm.make_bv_type(hi - lo + 1));
        }
        const Term *t = tm.make_constant(s);
        // propagate gathers the variables of the formula before its loop, so a constant made here
        // would be missed. Adding it makes it a known variable at the end of the call, recorded on
        // the level trail for pop().
        tp.add_formula_variable(t);
        return t;
    }
};

// not (x = n) over one bit: x := the other bit.
class BVDiseqOneSubst : public ToplevelPropagator::subst_check_fun {
public:
    bool match(ToplevelPropagator &tp, TermManager &tm, const Term *c, const Term *&var, const Term *&value) override
    {
        const Term *eq = c->get_arg(0);
        uint64_t w = 0;
        // Only at width 1 does a disequality leave a single value; with 2 bits three would remain
        // and nothing could be substituted.
        if (!is_bv_equality(tm, eq, &w) || w != 1) {
            return false;
        }
        const Term *x = eq->get_arg(1), *n = eq->get_arg(0);
        if (!is_numeral(tm, n)) {
            std::swap(x, n);
        }
        Number value_of_n;
        if (!tm.get_number(n->get_symbol(), &value_of_n) || !eligible(tp, tm, x)) {
            return false;
        }
        var = x;
        // not (x = 0) gives x := 1, and not (x = 1) gives x := 0.
        value = tm.make_bv_number(Number(value_of_n.is_zero() ? 1 : 0), 1);
        return true;
    }
    std::string name() const override { return "BVDiseqOneSubst"; }
};

} // namespace

void make_default_rules(ToplevelPropagator &tp)
{
    // Rules of one tag are tried in the order added, and the first that matches ends the search
    // for that conjunct. A plain x = t is thus taken by EqSubst before the linear solver or the
    // bit-vector rules see it. The propagator keeps each object in a unique_ptr, so every call
    // needs a fresh one.
    tp.add_rule(SymbolTag::EQ, new EqSubst());
    tp.add_rule(SymbolTag::EQ, new RatPolyEqSubst());
    tp.add_rule(SymbolTag::IFF, new IffSubst());
    tp.add_rule(SymbolTag::NOT, new NotIffSubst());
    tp.add_rule(SymbolTag::UNKNOWN, new BoolConstSubst());
    tp.add_rule(SymbolTag::NOT, new NegBoolConstSubst());
    tp.add_rule(SymbolTag::EQ, new BVExtEqSubst(false));
    tp.add_rule(SymbolTag::EQ, new BVExtEqSubst(true));
    tp.add_rule(SymbolTag::EQ, new BVSelectEqSubst());
    tp.add_rule(SymbolTag::NOT, new BVDiseqOneSubst());
}

} // namespace drev::tpsubst
