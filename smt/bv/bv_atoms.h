// Which terms the bit-vector solvers take as atoms and which they own.
#pragma once

#include <unordered_map>

#include "smt/bv/word_clausifier.h"
#include "smt/terms/term_manager.h"

namespace drev::bv {

// An equality between bit-vectors or a bit-vector comparison.
inline bool is_bv_atom(const TermManager &tm, const Term *t)
{
    switch (tm.symbol_tag(t->get_symbol())) {
    case SymbolTag::EQ:
        return t->get_arity() == 2 && tm.is_bv_type(t->get_arg(0)->get_symbol()->get_result_type());
    case SymbolTag::BV_ULT:
    case SymbolTag::BV_SLT:
    case SymbolTag::BV_ULE:
    case SymbolTag::BV_SLE:
        return true;
    default:
        return false;
    }
}

// A term is the bit-vector solvers' own when it is a bit-vector operator
// application, a conversion into bit-vectors, an equality over their own
// terms, or a bit-vector variable, term-level if-then-else or numeral.
inline bool is_alien_bv_term(const TermManager &tm, const Term *t)
{
    const SymbolTag tag = tm.symbol_tag(t->get_symbol());
    if (tag >= SymbolTag::BV_CONCAT && tag <= SymbolTag::BV_SEXT) {
        return false;
    }
    if (tag == SymbolTag::FP_TO_BV || tag == SymbolTag::FP_AS_IEEEBV || tag == SymbolTag::INT_TO_BV) {
        return false;
    }
    if (tag == SymbolTag::EQ) {
        return is_alien_bv_term(tm, t->get_arg(0)) || is_alien_bv_term(tm, t->get_arg(1));
    }
    if (!tm.is_bv_type(t->get_symbol()->get_result_type())) {
        return true;
    }
    return !(tm.is_variable(t->get_symbol()) || tm.is_term_ite(t->get_symbol()) ||
             tm.get_number(t->get_symbol(), nullptr));
}

// Whether bit-vector terms are shared with other theories. The flag is
// raised by the first interface term; interface equalities cost nothing until
// some term is shared. It is lowered once the atom that was current when it
// was raised (the marker) is retracted and no shared bit-vector term is left:
// the equalities over a shared term must be handled for as long as it is
// shared, whatever happened to the marker. Raised with no atom current, it
// stays for the solver's lifetime.
struct InterfaceTermMarker {
    bool seen = false;
    const Term *marker = nullptr;
    const Term *current = nullptr;
    // the marker was retracted: lower the flag when nothing is shared
    bool marker_gone = false;
    // the shared bit-vector terms, each with the number of times it was
    // added and not yet removed
    std::unordered_map<const Term *, uint32_t> live;

    // Bit-blasts a shared bit-vector term and raises the flag.
    void add(const TermManager &tm, WordClausifierInterface &clausifier, ClauseSink &sink, const Term *t)
    {
        if (!tm.is_bv_type(t->get_symbol()->get_result_type())) {
            return;
        }
        clausifier.bit_blast(t, sink);
        ++live[t];
        if (!seen) {
            seen = true;
            marker = current;
            marker_gone = false;
        }
    }
    // A term no longer shared (a term never added is ignored).
    void removed(const Term *t)
    {
        auto it = live.find(t);
        if (it != live.end() && --it->second == 0) {
            live.erase(it);
        }
        lower_if_unshared();
    }
    void retracted(const Term *atom)
    {
        current = nullptr;
        if (seen && atom == marker) {
            marker = nullptr;
            marker_gone = true;
        }
        lower_if_unshared();
    }

private:
    void lower_if_unshared()
    {
        if (marker_gone && live.empty()) {
            seen = false;
            marker_gone = false;
        }
    }
};

} // namespace drev::bv
