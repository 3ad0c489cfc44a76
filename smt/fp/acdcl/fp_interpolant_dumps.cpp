// Debugging aids of the interval-proof interpolator: the two check queries
// of an interpolant, and the interpolation query of a proof as an API
// trace. Nothing calls them while solving.
#include <atomic>
#include <fstream>

#include "smt/api/api_tracer.h"
#include "smt/fp/acdcl/fp_interval_interpolator.h"
#include "smt/parsers/term_printer.h"

namespace drev::fp {

namespace {

// the number of the next pair of check queries, over the whole process
std::atomic<unsigned> next_check_query{0};

const Term *literal_formula(TermManager &tm, TLit l) { return tlit_negated(l) ? tm.make_not(tlit_atom(l)) : tlit_atom(l); }

} // namespace

// Gathers the hypothesis leaves of a proof and the rounding literals it assumed. The walk keeps
// its own stack, so a deep proof does not deepen the call stack, and it expands a shared subproof
// once, so a hypothesis node is reported once however many steps use it. Pass both vectors in
// empty: hyps is appended to, but one branch overwrites rounding.
void FpIntervalInterpolator::collect_hypotheses(const proof::Proof *p, std::vector<const FpIntervalHyp *> &hyps,
                                                std::vector<TLit> &rounding)
{
    const FpIntervalProof *root = dynamic_cast<const FpIntervalProof *>(p);
    if (const auto *s = dynamic_cast<const FpIntervalSymbolicRounding *>(p)) {
        for (const Term *eq : s->rounding_atoms) rounding.push_back(make_tlit(eq, false));
        root = s->interval_proof;
    } else if (const auto *r = dynamic_cast<const FpRoundingEqProof *>(p)) {
        // A proof of this kind has no interval part to walk: its literals are the whole result and
        // hyps stays as it was.
        rounding = r->literals;
        return;
    }
    std::unordered_map<const FpIntervalProof *, bool> seen;
    work_stack_.assign(1, root);
    while (!work_stack_.empty()) {
        const FpIntervalProof *n = work_stack_.back();
        work_stack_.pop_back();
        // The root is null when the proof is of none of the kinds tested above; it is dropped here
        // and no hypothesis is found.
        if (!n || !seen.emplace(n, true).second) continue;
        if (const auto *h = dynamic_cast<const FpIntervalHyp *>(n)) {
            hyps.push_back(h);
        } else if (const auto *res = dynamic_cast<const FpIntervalRes *>(n)) {
            work_stack_.push_back(res->first);
            for (const FpResolutionStep &st : res->steps) work_stack_.push_back(st.antecedent);
        }
    }
}

// Writes two queries that should both be unsatisfiable for a correct interpolant I: A and not I
// (so A implies I), and B and I. The returned number is shared by the two names, as in
// a_impl_itp_0.smt2 and b_and__itp_0.smt2. Throws when a hypothesis or rounding literal has no
// side, or a file cannot be opened.
unsigned FpIntervalInterpolator::dump_check_queries(const proof::Proof *p, const Term *interpolant,
                                                    const std::string &directory)
{
    std::vector<const FpIntervalHyp *> hyps;
    std::vector<TLit> rounding;
    collect_hypotheses(p, hyps, rounding);
    const Term *fa = tm_.get_true_term(), *fb = tm_.get_true_term();
    for (const FpIntervalHyp *h : hyps) {
        const int c = node_color(h);
        if (c == A)
            fa = tm_.make_and(fa, literal_formula(tm_, h->literal));
        else if (c == B)
            fb = tm_.make_and(fb, literal_formula(tm_, h->literal));
        else
            throw error("bad status hyp");
    }
    // the rounding modes the proof assumed, on the sides that assert them
    for (TLit l : rounding) {
        // Without a classifier the result is -1, which the next test rejects: a proof with
        // rounding literals needs one, a proof without them does not.
        const int32_t c = classifier_ ? classifier_->classify_recorded(tlit_atom(l)) : -1;
        if (c != itp::A_LOCAL && c != itp::B_LOCAL && c != itp::AB_COMMON) throw error("bad status hyp");
        // Each test excludes the opposite side, so a common literal joins both conjunctions.
        if (c != itp::B_LOCAL) fa = tm_.make_and(fa, literal_formula(tm_, l));
        if (c != itp::A_LOCAL) fb = tm_.make_and(fb, literal_formula(tm_, l));
    }
    // Taken after all literals have found a side, so a throw above uses up no number. The atomic
    // increment keeps concurrent dumps from sharing one.
    const unsigned n = next_check_query++;
    const std::string prefix = directory.empty() ? "" : directory + "/";
    auto write = [&](const std::string &name, const Term *f) {
        std::ofstream out(prefix + name + std::to_string(n) + ".smt2");
        if (!out) throw error("cannot write the check query " + prefix + name + std::to_string(n) + ".smt2");
        SmtLib2TermPrinter printer(&tm_, nullptr, "", "", false, nullptr);
        printer.print_formula(out, f);
        out << "(check-sat)\n";
    };
    write("a_impl_itp_", tm_.make_and(fa, tm_.make_not(interpolant)));
    write("b_and__itp_", tm_.make_and(fb, interpolant));
    return n;
}

// Places the hypotheses by the classifier, not by node_color as the check queries do, so a
// hypothesis common to both sides is asserted in both groups.
void FpIntervalInterpolator::dump_query_trace(const proof::Proof *p, const std::string &file_name,
                                              const TracerFactory &make_tracer)
{
    std::vector<const FpIntervalHyp *> hyps;
    std::vector<TLit> literals;
    collect_hypotheses(p, hyps, literals);
    for (const FpIntervalHyp *h : hyps) literals.push_back(h->literal);
    std::vector<const Term *> a, b;
    for (TLit l : literals) {
        const int32_t c = classifier_ ? classifier_->classify_recorded(tlit_atom(l)) : -1;
        if (c != itp::A_LOCAL && c != itp::B_LOCAL && c != itp::AB_COMMON) throw error("bad status hyp");
        if (c != itp::B_LOCAL) a.push_back(literal_formula(tm_, l));
        if (c != itp::A_LOCAL) b.push_back(literal_formula(tm_, l));
    }
    // Opening truncates an existing file, so it waits until the classification can no longer
    // throw. The stream is declared before the tracer that is built on it, and so is destroyed
    // after it.
    std::ofstream out(file_name);
    if (!out) throw error("cannot write the query trace " + file_name);
    std::unique_ptr<ApiTracer> tracer = make_tracer(out);
    tracer->trace_create_itp_group();
    // Group 1 takes the A side and group 2 the B side; the final request for {1} relies on this
    // numbering.
    tracer->trace_set_itp_group(1);
    for (const Term *f : a) tracer->trace_assert_formula(f);
    tracer->trace_create_itp_group();
    tracer->trace_set_itp_group(2);
    for (const Term *f : b) tracer->trace_assert_formula(f);
    tracer->trace_solve();
    tracer->trace_get_interpolant({1});
}

} // namespace drev::fp
