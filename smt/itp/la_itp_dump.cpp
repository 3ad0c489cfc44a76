// Debugging aids of the arithmetic interpolator, called by hand only: the
// verification conditions of one interpolant as SMT-LIB v1 benchmarks in the
// current directory, and the text of a proof and of a list of partial
// interpolants.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unordered_set>

#include "smt/itp/la_interpolator.h"
#include "smt/parsers/term_printer.h"
#include "smt/terms/term_manager.h"

namespace drev::la {

namespace {

// The pattern must hold exactly one integer conversion, as it is the format string:
// "la_a.%03d.smt" with number 7 gives la_a.007.smt. A name of 64 characters or more would be cut
// by snprintf. An existing file of that name is overwritten.
void write_benchmark(TermManager *tm, const char *pattern, int32_t number, const Term *formula)
{
    char name[64];
    std::snprintf(name, sizeof name, pattern, number);
    std::ofstream out(name, std::ios::trunc);
    // A file that cannot be opened is skipped silently, so the remaining benchmarks of the same
    // dump are still attempted.
    if (!out) return;
    SmtLib1TermPrinter printer(tm, nullptr, "QF_LRA", "");
    printer.print_formula(out, formula);
}

} // namespace

// Rebuilds the two sides of the conflict from the proof's leaves and side constraints, as the pair
// (A, B). Both start as true, so a side that contributes nothing stays true.
std::pair<const Term *, const Term *> Interpolator::partition_formulas(proof::Proof *proof)
{
    const Term *a = mgr->get_true_term(), *b = mgr->get_true_term();
    auto add = [&](TLit lit, const Term *t) {
        // B is tested first, so an atom that counts for both sides lands in B only, the same
        // choice the interpolation rules make. An atom of neither side is left out.
        const itp::Partition c = atom_class(tlit_atom(lit));
        if (itp::TermClassifier::in_b(c))
            b = mgr->make_and(b, t);
        else if (itp::TermClassifier::in_a(c))
            a = mgr->make_and(a, t);
    };
    // Premises may be shared between steps. Each step is expanded once; without this set a proof
    // of stacked diamonds would be walked once per path, which grows exponentially.
    std::unordered_set<const proof::Proof *> seen;
    work_stack.clear();
    work_stack.push_back(proof);
    while (!work_stack.empty()) {
        proof::Proof *s = work_stack.back();
        work_stack.pop_back();
        if (!s || !seen.insert(s).second) continue;
        if (auto *h = dynamic_cast<LaHyp *>(s)) {
            TLit l = constraint_literal(static_cast<int32_t>(h->constraint_id));
            // A constraint without a literal has no atom to classify, so it appears in neither
            // formula.
            if (l != tlit_Undef) add(l, literal_term(l));
        } else if (auto *c = dynamic_cast<LaComb *>(s)) {
            work_stack.push_back(c->premise1);
            work_stack.push_back(c->premise2);
        } else if (auto *i = dynamic_cast<LaCombImp *>(s)) {
            work_stack.push_back(i->derivation);
            TLit l = constraint_literal(i->implied_id);
            // The derivation yields the implied constraint, so it is the negation that contradicts
            // the collected hypotheses.
            if (l != tlit_Undef) add(l, mgr->make_not(literal_term(l)));
        } else if (auto *t = dynamic_cast<laz::LaZTighteningProof *>(s)) {
            for (int32_t id : t->constraints) {
                TLit l = constraint_literal(id);
                if (l != tlit_Undef) add(l, literal_term(l));
            }
        } else if (dynamic_cast<LaFakeHyp *>(s)) {
        } else if (auto *n = dynamic_cast<LaNeq *>(s)) {
            work_stack.push_back(n->first);
            work_stack.push_back(n->second);
            TLit l = constraint_literal(n->constraint_id);
            // The atom itself is negated here, not the literal's term, so the polarity of the
            // literal plays no part.
            if (l != tlit_Undef) add(l, mgr->make_not(tlit_atom(l)));
        } else if (auto *e = dynamic_cast<LaEqSplitLemma *>(s)) {
            const itp::Partition c = atom_class(e->equality);
            if (itp::TermClassifier::in_b(c))
                b = mgr->get_false_term();
            else if (itp::TermClassifier::in_a(c))
                a = mgr->get_false_term();
        }
    }
    return {a, b};
}

// A implies the interpolant exactly when "A and not itp" is unsatisfiable, and B contradicts it
// exactly when "B and itp" is. Both of the first two files should therefore be reported unsat by a
// solver; the other three hold the parts for inspection.
void Interpolator::dump_itp_check(proof::Proof *proof, const Term *itp)
{
    auto [a, b] = partition_formulas(proof);
    // One number is taken for all five files, so those of one call can be matched by their suffix.
    const int32_t n = dump_counter++;
    write_benchmark(mgr, "la_a_imp_itp.%03d.smt", n, mgr->make_and(a, mgr->make_not(itp)));
    write_benchmark(mgr, "la_b_and_itp.%03d.smt", n, mgr->make_and(b, itp));
    write_benchmark(mgr, "la_a.%03d.smt", n, a);
    write_benchmark(mgr, "la_b.%03d.smt", n, b);
    write_benchmark(mgr, "la_itp.%03d.smt", n, itp);
}

void Interpolator::print_proof(proof::Proof *proof)
{
    print_proof_rec(proof, 0, std::cout);
    std::cout << std::endl;
}

// Recursion goes as deep as the proof, and a shared premise is printed again under each parent, so
// this suits small proofs only.
void Interpolator::print_proof_rec(proof::Proof *p, int32_t indent, std::ostream &out)
{
    out << std::string(static_cast<size_t>(indent), ' ');
    auto comb_text = [&](int32_t id, int32_t dir) {
        // The pool size tells whether the call below added a combination. Only one that was added
        // and sits last is released, after its text is taken; one that was there before stays, as
        // others may hold it.
        const size_t before = comb_pool.size();
        LinearCombination *c = constraint_comb(id, dir);
        std::string s = print_linear_combination(*c, true);
        if (comb_pool.size() > before && comb_pool.back() == c) {
            delete c;
            comb_pool.pop_back();
        }
        return s;
    };
    if (auto *h = dynamic_cast<LaHyp *>(p)) {
        const int32_t id = static_cast<int32_t>(h->constraint_id);
        out << "(LAHYP: " << id << " " << h->sign << " -> " << comb_text(id, h->sign) << ")";
    } else if (auto *c = dynamic_cast<LaComb *>(p)) {
        // A null coefficient stands for 1.
        out << "(LACOMB: " << (c->coefficient1 ? *c->coefficient1 : Number(1)) << " "
            << (c->coefficient2 ? *c->coefficient2 : Number(1)) << "\n";
        print_proof_rec(c->premise1, indent + 1, out);
        out << "\n";
        print_proof_rec(c->premise2, indent + 1, out);
        out << ")";
    } else if (auto *t = dynamic_cast<laz::LaZTighteningProof *>(p)) {
        // The last constraint id serves as the heading, or 0 for an empty list. Coefficients 2, 1
        // over constraints 5, 7 print as "(LATIGHTHYP: 7 2*5 1*7 )".
        out << "(LATIGHTHYP: " << (t->constraints.empty() ? 0 : t->constraints.back()) << " ";
        for (size_t i = 0; i < t->coefficients.size() && i < t->constraints.size(); ++i)
            out << t->coefficients[i] << "*" << t->constraints[i] << " ";
        out << ")";
    } else if (auto *i = dynamic_cast<LaCombImp *>(p)) {
        out << "(LACOMBIMP: " << i->implied_id << " " << i->sign << " -> " << comb_text(i->implied_id, i->sign)
            << "\n";
        print_proof_rec(i->derivation, indent + 1, out);
        out << ")";
    } else if (auto *n = dynamic_cast<LaNeq *>(p)) {
        out << "(LANEQ: " << n->constraint_id << "\n";
        print_proof_rec(n->first, indent + 1, out);
        out << "\n";
        print_proof_rec(n->second, indent + 1, out);
        out << ")";
    } else if (auto *f = dynamic_cast<LaFakeHyp *>(p)) {
        out << "(LAFAKEHYP: " << f->constraint_id << " " << f->tag << " "
            << print_linear_combination(*f->combination, true) << ")";
    } else {
        // Other kinds of step, and a null premise, end up here with just their address.
        out << "(UNKNOWN: " << static_cast<const void *>(p) << ")";
    }
    out.flush();
}

// Entries follow one another without a separator, and an empty list gives an empty string.
std::string Interpolator::partials_to_string(const std::vector<ItpEntry> &list)
{
    std::ostringstream out;
    for (const ItpEntry &e : list) {
        out << "{ " << number_text(e.coeff) << ", "
            << (e.comb ? print_linear_combination(*e.comb, true) : std::string("EMPTY")) << " }";
    }
    return out.str();
}

} // namespace drev::la
