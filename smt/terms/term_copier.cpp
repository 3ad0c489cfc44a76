// Copying terms, symbols and types from another term manager: structural and
// by name, rebuilding every application through the destination's make_term.
#include "smt/terms/term_manager.h"
#include "smt/terms/term_walker.h"

namespace drev {

// Rebuilds terms of one manager inside another, arguments first: finish relies on the copies of a
// term's arguments being recorded already. Terms, symbols and types each have their own memo, so a
// shared subterm is built once per copier. The copier keeps only pointers to both managers and to
// the preset map, which must all outlive it.
class TermCopier : public TermDagVisitor {
public:
    TermCopier(TermManager *destination, const TermManager *source, const TermMap *preset)
        : destination_(destination), destination_universe_(destination->get_universe()), source_(source),
          source_universe_(source->get_universe()), preset_(preset)
    {
        // Seeding the memo ties the built-in types of the two managers together. The application
        // type belongs here too, so that a function type copied component by component starts with
        // the destination's own marker.
        type_copies_[source->bool_type_] = destination->bool_type_;
        type_copies_[source->real_type_] = destination->real_type_;
        type_copies_[source->int_type_] = destination->int_type_;
        type_copies_[source->fprounding_type_] = destination->fprounding_type_;
        type_copies_[source_universe_->get_application_type()] = destination_universe_->get_application_type();
    }

    // Needs t to have been recorded by enter or finish, since the entry is taken to exist.
    const Term *copy_of(const Term *t) const { return term_copies_.find(t)->second; }

    // A term with a preset entry takes the caller's replacement as its copy, whatever its
    // structure, and the return value tells the walker so.
    bool enter(const Term *u) override
    {
        auto it = preset_->find(u);
        if (it == preset_->end()) {
            return false;
        }
        term_copies_[u] = it->second;
        return true;
    }

    void finish(const Term *u) override
    {
        // Keeps the replacement recorded by enter; a rebuild here would overwrite it and would
        // need copies of arguments that may not have been visited.
        if (preset_->contains(u)) {
            return;
        }
        const Symbol *s = copy_symbol(u->symbol);
        copy_args_.clear();
        for (uint64_t i = 0; i < u->symbol->arity; ++i) {
            copy_args_.push_back(copy_of(u->get_arg(i)));
        }
        // Going through make_term applies the destination's type check and simplifier when they
        // are enabled, so the copy may have another root symbol than u.
        term_copies_[u] = destination_->make_term(s, copy_args_);
    }

    const Symbol *copy_symbol(const Symbol *s);
    const Type *copy_type(const Type *t);

private:
    const Symbol *copy_family_symbol(const Symbol *s, SymbolTag tag);

    TermManager *destination_;
    TypeUniverse *destination_universe_;
    const TermManager *source_;
    const TypeUniverse *source_universe_;
    const TermMap *preset_;
    TermMap term_copies_;
    HashMap<const Type *, const Type *, PointerHash, PointerEqual> type_copies_;
    HashMap<const Symbol *, const Symbol *> symbol_copies_;
    TermManager::TermVector copy_args_;
};

// Copies a type by its structure and remembers the result. Parametrised types go through the
// destination's constructors, simple ones are looked up by name, and other compounds, function
// types among them, are rebuilt from copied components.
const Type *TermCopier::copy_type(const Type *t)
{
    auto it = type_copies_.find(t);
    if (it != type_copies_.end()) {
        return it->second;
    }
    uint64_t w, e, m;
    const Type *index, *element;
    const Type *copy;
    if (source_->is_bv_type(t, &w)) {
        copy = destination_->make_bv_type(w);
    } else if (source_->is_array_type(t, &index, &element)) {
        const Type *ce = copy_type(element);
        const Type *ci = copy_type(index);
        copy = destination_->make_array_type(ci, ce);
    } else if (source_->is_fp_type(t, &e, &m)) {
        copy = destination_->make_fp_type(e, m);
    } else if (t->is_simple()) {
        copy = destination_->get_simple_type(t->name);
    } else {
        // A local vector, because copy_type calls itself while the components are being collected.
        std::vector<const Type *> parts;
        for (const Type *c : t->components) {
            parts.push_back(copy_type(c));
        }
        copy = destination_universe_->get_compound_type(parts);
    }
    type_copies_[t] = copy;
    return copy;
}

// Rebuilds a parametrised built-in by reading the parameters off the source symbol and passing
// them to the destination's factory. A factory such as make_equal_symbol also records the symbol
// and its tag in the destination, which a plain declaration by name would not do. The tag already
// fixes the kind of symbol, so the answers of the recognisers are mostly ignored. Null means that
// no family holds the symbol.
const Symbol *TermCopier::copy_family_symbol(const Symbol *s, SymbolTag tag)
{
    TermManager *d = destination_;
    const TermManager *src = source_;
    uint64_t a = 0, b = 0, c = 0, k = 0;
    const Type *index = nullptr, *element = nullptr;
    switch (tag) {
    case SymbolTag::EQ:
        // Component 0 is the application marker, so component 1 is the type being compared.
        return d->make_equal_symbol(copy_type(s->type->components[1]));
    case SymbolTag::ITE:
        src->is_term_ite(s, &index);
        return d->make_term_ite_symbol(copy_type(index));
    case SymbolTag::INT_MOD_CONGR: {
        Number n;
        src->is_int_mod_congr(s, &n);
        return d->make_int_modular_congruence_symbol(n);
    }
    case SymbolTag::BV_CONCAT:
        src->is_bv_concat(s, &a, &b);
        return d->make_bv_concat_symbol(a, b);
    case SymbolTag::BV_EXTRACT:
        src->is_bv_extract(s, &a, &b, &c);
        return d->make_bv_extract_symbol(a, b, c);
    case SymbolTag::BV_ROL:
        src->is_bv_rol(s, &a, &b);
        return d->make_bv_rotate_left_symbol(a, b);
    case SymbolTag::BV_ROR:
        src->is_bv_ror(s, &a, &b);
        return d->make_bv_rotate_right_symbol(a, b);
    case SymbolTag::BV_ZEXT:
        src->is_bv_zext(s, &a, &b);
        return d->make_bv_zero_extend_symbol(a, b);
    case SymbolTag::BV_SEXT:
        src->is_bv_sext(s, &a, &b);
        return d->make_bv_sign_extend_symbol(a, b);
    case SymbolTag::ARRAY_READ:
        src->is_array_read(s, &index, &element);
        return d->make_array_read_symbol(copy_type(index), copy_type(element));
    case SymbolTag::ARRAY_WRITE:
        src->is_array_write(s, &index, &element);
        return d->make_array_write_symbol(copy_type(index), copy_type(element));
    case SymbolTag::ARRAY_CONST:
        src->is_array_const(s, &index, &element);
        return d->make_array_const_symbol(copy_type(index), copy_type(element));
    case SymbolTag::FP_CAST:
        src->is_fp_cast(s, &a, &b, &c, &k);
        return d->make_fp_cast_symbol(a, b, c, k);
    case SymbolTag::FP_TO_BV:
        // Two families share this tag, so here the recogniser's answer is what chooses the
        // factory.
        if (src->is_fp_to_ubv(s, &a, &b, &c)) return d->make_fp_to_ubv_symbol(a, b, c);
        src->is_fp_to_bv(s, &a, &b, &c);
        return d->make_fp_to_bv_symbol(a, b, c);
    case SymbolTag::FP_FROM_UBV:
        src->is_fp_from_ubv(s, &a, &b, &c);
        return d->make_fp_from_ubv_symbol(a, b, c);
    case SymbolTag::FP_FROM_SBV:
        src->is_fp_from_sbv(s, &a, &b, &c);
        return d->make_fp_from_sbv_symbol(a, b, c);
    case SymbolTag::FP_AS_IEEEBV:
        src->is_fp_as_ieeebv(s, &a, &b);
        return d->make_fp_as_ieeebv_symbol(a, b);
    case SymbolTag::FP_FROM_IEEEBV:
        src->is_fp_from_ieeebv(s, &a, &b);
        return d->make_fp_from_ieeebv_symbol(a, b);
    case SymbolTag::INT_FROM_UBV:
        src->is_int_from_ubv(s, &a);
        return d->make_int_fromubv_symbol(a);
    case SymbolTag::INT_FROM_SBV:
        src->is_int_from_sbv(s, &a);
        return d->make_int_fromsbv_symbol(a);
    case SymbolTag::INT_TO_BV:
        src->is_int_to_bv(s, &a);
        return d->make_int_to_bv_symbol(a);
    case SymbolTag::DISTINCT:
        // The number of arguments is part of the symbol's identity, so it is passed along with the
        // sort.
        return d->make_distinct_symbol(copy_type(s->type->get_components()[1]), s->get_arity());
    default:
        break;
    }
    // These tags are contiguous in the enumeration, and the distance from BV_NOT is the index of
    // the family: BV_AND gives 1. Reordering the tags would pick the wrong family. The key map
    // yields the width.
    if (tag >= SymbolTag::BV_NOT && tag <= SymbolTag::BV_ASHR) {
        uint64_t w = src->bv_width_families_[static_cast<int>(tag) - static_cast<int>(SymbolTag::BV_NOT)]
                         .keys.find(s)
                         ->second;
        return d->make_bv_width_family_symbol(tag, w);
    }
    // The (e, m) families: find the operator whose key map holds the symbol.
    for (int op = 0; op < TermManager::NUM_FP_OPS; ++op) {
        auto it = src->fp_families_[op].keys.find(s);
        if (it != src->fp_families_[op].keys.end()) {
            return d->make_fp_family_symbol(static_cast<TermManager::FpOp>(op), it->second[0], it->second[1]);
        }
    }
    return nullptr;
}

// Tries four routes in turn: a symbol already declared under that name in the destination, a
// family factory, a numeral constructor, and finally a plain declaration with a copied type.
const Symbol *TermCopier::copy_symbol(const Symbol *s)
{
    auto it = symbol_copies_.find(s);
    if (it != symbol_copies_.end()) {
        return it->second;
    }
    const Symbol *copy = destination_->get_signature()->find(s->name);
    if (!copy) {
        SymbolTag tag = source_->symbol_tag(s);
        // Fixed built-ins with tags below EQ, such as conjunction or addition, are declared by
        // each manager's constructor, so the lookup by name has already found them.
        if (tag >= SymbolTag::EQ) {
            copy = copy_family_symbol(s, tag);
        }
        Number value;
        // A numeral must have its value registered, so it is made by the constructor for its type.
        // make_symbol would refuse its name anyway, for example 3/4 or 5_8.
        if (!copy && source_->get_number(s, &value)) {
            const Type *rt = s->get_result_type();
            uint64_t w, e, m;
            if (source_->is_bv_type(rt, &w)) {
                copy = destination_->make_bv_number(value, w)->symbol;
            } else if (source_->is_fp_type(rt, &e, &m)) {
                copy = destination_->make_fp_number(value, e, m)->symbol;
            } else {
                copy = destination_->make_number(value)->symbol;
            }
        }
        if (!copy) {
            copy = destination_->make_symbol(s->name, copy_type(s->type));
        }
    }
    symbol_copies_[s] = copy;
    return copy;
}

// An empty preset means that no term is replaced and everything is copied by structure.
const Term *TermManager::copy_term_from(const TermManager *source, const Term *t)
{
    TermMap preset;
    return copy_term_from_cached(source, t, &preset);
}

// The preset maps terms of the source to terms of this manager and is only read. The memo lasts
// for this one call; later calls meet the same copies again only through the destination's own
// tables.
const Term *TermManager::copy_term_from_cached(const TermManager *source, const Term *t, const TermMap *preset)
{
    TermCopier copier(this, source, preset);
    TermDagWalker walker(copier);
    walker.walk(t, false);
    return copier.copy_of(t);
}

void TermManager::copy_terms_from(const TermManager *source, const TermVector &terms, TermVector &out,
                                  bool use_shared_marks)
{
    if (terms.empty()) {
        return;
    }
    TermMap preset;
    // One copier and one walker serve the whole list, so a subterm shared by two of the terms is
    // copied once. Results are appended to out in the order of the input, and what out held before
    // stays.
    TermCopier copier(this, source, &preset);
    TermDagWalker walker(copier, use_shared_marks ? &term_marks_ : nullptr);
    for (const Term *t : terms) {
        walker.walk(t, true);
        out.push_back(copier.copy_of(t));
    }
}

void TermManager::copy_symbols_from(const TermManager *source, const std::vector<const Symbol *> &symbols,
                                    std::vector<const Symbol *> &out)
{
    // No terms are walked here; the copier is used just for its symbol and type memos, and results
    // are appended in input order.
    TermMap preset;
    TermCopier copier(this, source, &preset);
    for (const Symbol *s : symbols) {
        out.push_back(copier.copy_symbol(s));
    }
}

void TermManager::copy_types_from(const TermManager *source, const TypeVector &types, TypeVector &out)
{
    TermMap preset;
    TermCopier copier(this, source, &preset);
    for (const Type *t : types) {
        out.push_back(copier.copy_type(t));
    }
}

} // namespace drev
