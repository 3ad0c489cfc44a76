// Constrained Horn clauses read from SMT-LIB v2 scripts under the logic
// HORN. Until the script sets that logic the reader is the plain SMT-LIB
// interpreter; afterwards every asserted formula becomes one clause, its
// quantified variables fresh constants `.x{N}`, and quantifiers stand for
// themselves as applications of `.{forall}_S` predicates until the clause's
// leading ones are stripped.
#pragma once

#include <string>
#include <vector>

#include "smt/parsers/smtlib2_parser.h"

namespace drev::ic3 {

// For all values of its variables: body atoms and constraint imply the head
// (false when there is none). Every atom argument is a distinct variable.
struct HornClause {
    const Term *constraint = nullptr;
    const Term *head = nullptr;
    std::vector<const Term *> body;
    TermSet locals;
    // The line of the assertion the clause was read from; a clause derived
    // from others takes the line of the one it rewrites.
    int line = 0;

    std::string to_string(TermManager *tm, bool with_constraint) const;
};

// A term in SMT-LIB text, in full.
std::string term_text(TermManager *tm, const Term *t);

// A relation: an uninterpreted function symbol of Boolean result applied at
// a Boolean position, other than a quantifier predicate; of arity 0 a
// Boolean constant that the script declares (no clause variable).
bool is_relation_atom(const TermManager *tm, const Term *t, const HashSet<const Symbol *> &quantifiers,
                      const TermSet &clause_vars);

class Smt2HornParser : public SmtLib2Parser {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };

    // Relations and quantifier predicates take Bool arguments: the term
    // manager is set to allow them.
    explicit Smt2HornParser(TermManager *tm, bool record_named = true) : SmtLib2Parser(tm, record_named)
    {
        tm->set_refuse_bool_arguments(false);
    }

    void set_logic(const std::string &name) override;
    // A name is declared once: a second declaration (a state variable, a
    // relation) would silently stand for the first.
    void declare_fun(const std::string &name, const Type *sort) override;
    void assert_term(const Term *t) override;
    const Term *make_bound_variable(const Type *sort) override;
    const Term *make_forall(const TermList &vars, const Term *body) override;
    const Term *make_exists(const TermList &vars, const Term *body) override;
    // Integer division and remainder by a constant (as CHC problems write
    // them), through floor, which the constraint encoder defines later.
    const Term *make_applied_term(const std::string &name, const Type *sort, const TermList &args) override;

    bool horn_mode() const { return horn_; }
    const std::vector<HornClause> &clauses() const { return clauses_; }
    const HashSet<const Symbol *> &quantifier_symbols() const { return quantifiers_; }

    void make_horn_clause(const Term *t, HornClause &c);
    const Symbol *get_quantifier_symbol(const Type *sort);

private:
    bool is_quantifier_symbol(const Symbol *s) const { return quantifiers_.contains(s); }
    bool is_relation(const Term *t) const { return is_relation_atom(manager_, t, quantifiers_, clause_vars_); }
    const Term *make_equality(const Term *v, const Term *a);
    const Term *negation(const Term *t);
    const Term *conjunction(const Term *a, const Term *b);
    const Term *strip_quantifiers(const Term *t, TermSet &bound);

    bool horn_ = false;
    unsigned counter_ = 1;
    TermSet clause_vars_;
    std::vector<HornClause> clauses_;
    HashSet<const Symbol *> quantifiers_;
    HashMap<const Type *, const Symbol *> quantifier_of_sort_;
};

} // namespace drev::ic3
