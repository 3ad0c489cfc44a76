// Term manager: garbage collection.
#include "smt/terms/term_manager.h"
#include "smt/terms/term_walker.h"

namespace drev {

namespace {

// Removes every entry whose symbol (read by `sym`) is not live; a Number or
// string held by an entry is released with it.
template <class Table, class Get>
void prune(Table &table, Get get, const SymbolSet &live)
{
    for (auto it = table.begin(); it != table.end();) {
        if (live.contains(get(*it))) {
            ++it;
        } else {
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns and
            // must not increment it as well.
            it = table.erase(it);
        }
    }
}

// The same sweep for tables whose entries live or die with a type instead of a symbol.
template <class Table, class Get>
void prune_types(Table &table, Get get, const TypeSet &live)
{
    for (auto it = table.begin(); it != table.end();) {
        if (live.contains(get(*it))) {
            ++it;
        } else {
            it = table.erase(it);
        }
    }
}

const auto by_key = [](const auto &entry) { return entry.first; };
const auto by_value = [](const auto &entry) { return entry.second; };
const auto by_self = [](const auto &entry) { return entry; };

// A family holds two tables: keys has the symbol as its key, symbols has it as its mapped value.
// Both are filtered by the same live set, so a dead symbol leaves neither direction behind.
template <class Fam>
void prune_family(Fam &fam, const SymbolSet &live)
{
    prune(fam.keys, by_key, live);
    prune(fam.symbols, by_value, live);
}

} // namespace

// Types are collected only on the first insertion of a symbol. This relies on one rule: a symbol
// in live_symbols has already had its type collected, so nothing else may insert into that set
// directly.
void TermManager::mark_symbol(const Symbol *s, SymbolSet &live_symbols, TypeSet &live_types) const
{
    if (live_symbols.insert(s).second) {
        collect_types(s->type, live_types);
    }
}

// Marks every term reachable from the roots as live, with its symbol and
// the types of the symbol.
class TermManager::LiveMarker : public TermDagVisitor {
public:
    LiveMarker(const TermManager &tm, TermBits &live, SymbolSet &symbols, TypeSet &types)
        : tm_(tm), live_(live), symbols_(symbols), types_(types)
    {
    }

    bool enter(const Term *t) override
    {
        // Terms are recorded by id as bits, while symbols and types are recorded by pointer in
        // sets.
        set_bit(live_, t->id);
        tm_.mark_symbol(t->symbol, symbols_, types_);
        return false;
    }
    void finish(const Term *) override {}

private:
    const TermManager &tm_;
    TermBits &live_;
    SymbolSet &symbols_;
    TypeSet &types_;
};

// Drops the entries of the manager's lookup tables that refer to dead symbols or types. It frees
// no term, symbol or type itself, and it needs both live sets complete before it runs.
void TermManager::prune_tables(const SymbolSet &live_symbols, const TypeSet &live_types)
{
    prune_types(width_types_, by_value, live_types);
    prune_types(type_widths_, by_key, live_types);
    prune_types(fp_width_types_, by_value, live_types);
    prune_types(type_fp_widths_, by_key, live_types);
    prune_types(sorts_by_name_, by_value, live_types);
    prune(symbol_tags_, by_key, live_symbols);
    // This index is derived from symbol_tags_, so it is rebuilt from the surviving entries instead
    // of being filtered. The rebuild has to follow the pruning of symbol_tags_, or dead symbols
    // would be indexed again.
    tag_by_id_.clear();
    for (const auto &e : symbol_tags_) {
        index_tag(e.first, e.second);
    }
    prune(equality_symbol_of_type_, by_value, live_symbols);
    prune(ite_symbols_, by_self, live_symbols);
    prune(ite_symbol_of_type_, by_value, live_symbols);
    prune(distinct_symbols_, by_value, live_symbols);
    // The cache refers to Numbers of numeral_values_: empty it first.
    numeral_terms_.clear();
    prune(numeral_values_, by_key, live_symbols);
    prune(congruence_symbols_, by_value, live_symbols);
    prune(congruence_moduli_, by_key, live_symbols);
    prune_family(bv_concat_, live_symbols);
    prune_family(bv_extract_, live_symbols);
    for (auto &fam : bv_width_families_) {
        prune_family(fam, live_symbols);
    }
    for (auto &fam : bv_indexed_families_) {
        prune_family(fam, live_symbols);
    }
    for (auto &fam : array_families_) {
        // These families are plain maps with the symbol as value, so one pass is enough.
        prune(fam, by_value, live_symbols);
    }
    for (auto &fam : fp_families_) {
        prune_family(fam, live_symbols);
    }
    for (auto &fam : fp_conv_families_) {
        prune_family(fam, live_symbols);
    }
    for (auto &fam : int_conv_families_) {
        prune_family(fam, live_symbols);
    }
}

// Mark and sweep: first everything reachable from the built-ins, the roots and the kept symbols
// and types is marked, then the rest is dropped. A caller must pass whatever it still needs, since
// pointers held elsewhere are not looked at.
void TermManager::collect_garbage(const TermVector &roots, const std::vector<const Symbol *> &kept_symbols,
                                  const TypeVector &kept_types)
{
    TermBits live;
    SymbolSet live_symbols;
    TypeSet live_types;

    // The manager's own members point to these types, so they stay live even when no root uses
    // them.
    for (const Type *t : {bool_type_, real_type_, int_type_, array_ctor_, bitvec_ctor_, fprounding_type_, fp_ctor_,
                          universe_->get_application_type()}) {
        collect_types(t, live_types);
    }
    // Built-in symbols are kept for the same reason, and marking them also keeps their types.
    for (const Symbol *s :
         {true_symbol_, false_symbol_, and_symbol_, or_symbol_, not_symbol_, iff_symbol_, rat_eq_symbol_,
          rat_leq_symbol_, rat_plus_symbol_, rat_times_symbol_, int_eq_symbol_, int_leq_symbol_, int_plus_symbol_,
          int_times_symbol_, floor_symbol_, fprounding_even_, fprounding_zero_, fprounding_plus_inf_,
          fprounding_minus_inf_, fprounding_away_}) {
        mark_symbol(s, live_symbols, live_types);
    }
    // The two constant terms are marked directly, without the walker.
    for (const Term *t : {true_term_, false_term_}) {
        set_bit(live, t->id);
        mark_symbol(t->symbol, live_symbols, live_types);
    }
    {
        // One walk state for all roots: terms finished for an earlier root
        // are not walked again.
        LiveMarker marker(*this, live, live_symbols, live_types);
        TermDagWalker walker(marker);
        for (const Term *root : roots) {
            walker.walk(root, false);
        }
    }
    // A kept symbol keeps its types but no term: a term built from it goes unless a root reaches
    // it.
    for (const Symbol *s : kept_symbols) {
        mark_symbol(s, live_symbols, live_types);
    }
    for (const Type *t : kept_types) {
        collect_types(t, live_types);
    }

    // The lookup tables are pruned first, while the pointers in them still refer to existing
    // objects. After that the order follows the references: terms point to symbols and symbols
    // point to types, so users are collected before what they use.
    prune_tables(live_symbols, live_types);
    term_table_->collect_garbage(live);
    signature_->collect_garbage(live_symbols);
    universe_->collect_garbage(live_types);
    // Advances once per collection, even when nothing was dropped.
    ++gc_epoch_;
}

} // namespace drev
