// Theory-lemma dumps: each conflict, explanation and lemma as an SMT-LIB 2
// benchmark of the conjunction the theories found unsatisfiable. Names carry
// the process id and a per-process manager number, and files are created
// exclusively, so that managers and processes never overwrite each other.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <sstream>

#include "smt/parsers/term_printer.h"
#include "smt/theory/theory_manager.h"

namespace drev {

namespace {
std::atomic<unsigned> manager_serial{0};
} // namespace

void TheoryManager::init_dump_prefix()
{
    dump_prefix_ = "tlemma_" + std::to_string(long(getpid())) + "_" + std::to_string(++manager_serial) + "_";
}

std::string TheoryManager::next_dump_name() const
{
    if (!config_.owner->debug.dump_theory_lemmas) return "";
    return dump_prefix_ + std::to_string(dump_counter_) + ".smt2";
}

void TheoryManager::dump_lemma(TLit implied, const std::vector<TLit> &lits, bool negate)
{
    const Term *f = tm_->get_true_term();
    if (implied != tlit_Undef) {
        const Term *a = tlit_atom(implied);
        f = tlit_negated(implied) ? a : tm_->make_not(a);
    }
    for (TLit l : lits) {
        bool neg = tlit_negated(l) != negate;
        const Term *a = tlit_atom(l);
        f = tm_->make_and(f, neg ? tm_->make_not(a) : a);
    }
    std::string name = next_dump_name();
    ++dump_counter_;
    std::ostringstream text;
    SmtLib2TermPrinter printer(tm_, nullptr, "", "", false, nullptr);
    printer.print_formula(text, f);
    text << "(check-sat)\n";
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string s = text.str();
    size_t done = 0;
    while (done < s.size()) {
        ssize_t w = ::write(fd, s.data() + done, s.size() - done);
        if (w <= 0) break;
        done += size_t(w);
    }
    ::close(fd);
}

} // namespace drev
