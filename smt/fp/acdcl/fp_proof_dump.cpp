/*
 * Writes the lemmas of an interval proof, negated, one per SMT-LIB 2 file ending in a check-sat,
 * so an unsat answer from a solver confirms the lemma.
 */
#include <fstream>

#include "smt/fp/acdcl/fp_interval_proof.h"
#include "smt/parsers/term_printer.h"

namespace drev::fp {

size_t dump_lemmas(TermManager &tm, const FpIntervalProof *p, const std::string &directory)
{
    size_t written = 0;
    const std::vector<const FpIntervalLemma *> lemmas = collect_lemmas(p);
    for (size_t i = 0; i < lemmas.size(); ++i) {
        const Term *negated = tm.make_not(lemma_formula(tm, *lemmas[i]));
        std::ofstream out(directory + "/iclemma_" + std::to_string(i) + ".smt2");
        // A file that cannot be opened is skipped and not counted, which leaves a gap in the
        // numbering.
        if (!out) continue;
        out << ";; lemma: " << static_cast<const void *>(lemmas[i]) << "\n";
        SmtLib2TermPrinter printer(&tm, nullptr, "", "", false, nullptr);
        printer.print_formula(out, negated);
        out << "(check-sat)\n";
        ++written;
    }
    return written;
}

} // namespace drev::fp
