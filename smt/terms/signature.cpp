/*
 * Keeps a name table whose keys point into the name buffers owned by the symbols themselves. A
 * removed symbol moves to a retired map, where declaring the same name and type again brings it
 * back with its old id. Symbols that can no longer be revived by name wait in a separate list.
 * Purging frees both groups, and garbage collection purges first, then frees declared symbols
 * outside the keep set and resets the id counter.
 */
#include "smt/terms/signature.h"

#include <cstdlib>
#include <cstring>

#include "smt/utils/memory.h"

namespace drev {

Signature::~Signature()
{
    purge_retired();
    for (auto &entry : symbols_) {
        free_symbol(entry.second);
    }
}

void Signature::free_symbol(Symbol *s)
{
    std::free(const_cast<char *>(s->name));
    delete s;
}

// A compound whose first component has id 1 counts that marker, the arguments and the result, so
// four components mean arity 2.
uint64_t Signature::arity_of_type(const Type *type)
{
    if (type->is_simple()) {
        return 0;
    }
    if (type->get_component(0)->get_id() == 1) {
        return type->num_components() - 2;
    }
    return 0;
}

Symbol *Signature::find(const char *name) const
{
    auto it = symbols_.find(name);
    return it == symbols_.end() ? nullptr : it->second;
}

Symbol *Signature::declare(const char *name, const Type *type)
{
    uint64_t arity = arity_of_type(type);
    auto it = symbols_.find(name);
    if (it != symbols_.end()) {
        Symbol *s = it->second;
        if (s->type == type && s->arity == arity) {
            return s;
        }
        throw error(std::string("A symbol with name `") + name + "' already exists, with type: " +
                    type->to_string(Type::kMessageLength));
    }
    auto rit = retired_.find(name);
    if (rit != retired_.end()) {
        Symbol *s = rit->second;
        if (s->type == type && s->arity == arity) {
            symbols_.emplace(s->name, s);
            retired_.erase(rit);
            return s;
        }
        // The new type takes over the name; the old symbol can't be revived but stays allocated
        // until the purge.
        superseded_.push_back(s);
        retired_.erase(rit);
    }
    char *copy = checked_strdup(name, std::strlen(name));
    Symbol *s = nullptr;
    try {
        s = new Symbol(next_id_, copy, arity, type);
        symbols_.emplace(s->name, s);
    } catch (...) {
        delete s;
        std::free(copy);
        throw;
    }
    ++next_id_;
    return s;
}

void Signature::remove(const char *name)
{
    auto it = symbols_.empty() ? symbols_.end() : symbols_.find(name);
    if (it == symbols_.end()) {
        throw error(std::string("No symbol with name `") + name + "' is present");
    }
    Symbol *s = it->second;
    symbols_.erase(it);
    if (retired_.contains(s->name)) {
        superseded_.push_back(s);
    } else {
        retired_.emplace(s->name, s);
    }
}

void Signature::purge_retired()
{
    for (auto &entry : retired_) {
        free_symbol(entry.second);
    }
    retired_.clear();
    for (Symbol *s : superseded_) {
        free_symbol(s);
    }
    superseded_.clear();
}

void Signature::collect_garbage(const SymbolSet &keep)
{
    purge_retired();
    uint64_t largest = 0;
    for (auto it = symbols_.begin(); it != symbols_.end();) {
        Symbol *s = it->second;
        if (keep.contains(s)) {
            if (s->id > largest) {
                largest = s->id;
            }
            ++it;
            continue;
        }
        // Erase before freeing, because the map key is the symbol's own name buffer.
        it = symbols_.erase(it);
        free_symbol(s);
    }
    // Largest kept id 7 gives 8; nothing kept gives 1.
    next_id_ = largest + 1;
}

} // namespace drev
