// Translation of the Boolean structure of solver terms (AND, OR, NOT, IFF)
// into AIG literals and back. Every other term is an atom: it becomes an
// input of the graph, numbered from 1 in the order atoms are first met, and
// keeps its index for the converter's life. Translating there and back
// (simplify) puts the Boolean skeleton into the graph's simplified form.
#pragma once

#include <cstdint>
#include <string>

#include "smt/aig/aig_manager.h"
#include "smt/terms/term.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/hash_table.h"

namespace drev {

class TermAigConverter {
public:
    // With a null manager the converter makes and owns one.
    TermAigConverter(TermManager &tm, AigManager *aig = nullptr);
    ~TermAigConverter();
    TermAigConverter(const TermAigConverter &) = delete;
    TermAigConverter &operator=(const TermAigConverter &) = delete;

    AigManager &aig() { return *aig_; }

    AigLiteral atom_literal(const Term *t);
    // The atom stored for an input index; null for an index never assigned.
    const Term *atom_of_index(std::int32_t index) const;

    AigLiteral to_aig(const Term *t);
    // The term of a literal whose inputs were all made by atom_literal;
    // throws drev::Exception on an input this converter never assigned.
    const Term *to_term(AigLiteral l);
    const Term *simplify(const Term *t) { return to_term(to_aig(t)); }

    std::string to_string(AigLiteral l) const;
    // An input index no atom will get: for inputs that stand for no term.
    std::int32_t take_fresh_index() { return next_index_++; }

private:
    TermManager &tm_;
    HashMap<std::int32_t, const Term *> index_to_atom_;
    HashMap<const Term *, std::int32_t> atom_to_index_;
    AigManager *aig_;
    std::int32_t next_index_ = 1;
    bool owns_manager_;
};

} // namespace drev
