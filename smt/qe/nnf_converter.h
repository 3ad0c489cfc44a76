// Negation normal form: afterwards the only connectives are and and or, and
// not stands only right above atoms. Equivalences are expanded into two
// implications first. Both phases are iterative, with a cache per phase, so
// a shared sub-formula is converted once per polarity.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "smt/terms/term_manager.h"

namespace drev::existelim {

class NnfConverter {
public:
    explicit NnfConverter(TermManager *tm) : manager_(tm) {}
    // The caches are emptied at the start of every call.
    const Term *convert(const Term *formula);

private:
    bool is_connective(const Term *t) const;
    const Term *expand_iffs(const Term *f);
    const Term *push_negations(const Term *f);

    TermManager *manager_;
    // key: term pointer with the polarity in bit 0 (1 = negative)
    std::unordered_map<uintptr_t, const Term *> polar_image_;
    std::unordered_map<const Term *, const Term *> expanded_;
    std::vector<const Term *> stack_;
    std::vector<bool> polarities_;
    std::vector<const Term *> args_;
};

} // namespace drev::existelim
