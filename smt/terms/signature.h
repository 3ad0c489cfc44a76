// The name table of one term manager: creates, numbers, owns and finds symbols.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/terms/symbol.h"
#include "smt/terms/types.h"
#include "smt/utils/exception.h"
#include "smt/utils/hash_table.h"

namespace drev {

using SymbolSet = HashSet<const Symbol *>;

class Signature {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };

    using SymbolMap = HashMap<const char *, Symbol *, StringHash, StringEqual>;

    explicit Signature(TypeUniverse *universe) : universe_(universe) {}
    ~Signature();
    Signature(const Signature &) = delete;
    Signature &operator=(const Signature &) = delete;

    // The declared symbol of that name, or null (removed symbols are not found).
    Symbol *find(const char *name) const;
    // The symbol of that name and type, created when needed; a removed symbol
    // of the same name and type is revived with its old id.
    Symbol *declare(const char *name, const Type *type);
    // Takes the declared symbol of that name out of the table; it stays
    // allocated until the next purge.
    void remove(const char *name);
    void purge_retired();
    // Purges, then frees every declared symbol not in `keep`; ids continue
    // after the largest kept one.
    void collect_garbage(const SymbolSet &keep);

    static uint64_t arity_of_type(const Type *type);

    uint64_t size() const { return symbols_.size(); }
    uint64_t next_id() const { return next_id_; }
    SymbolMap::const_iterator begin() const { return symbols_.begin(); }
    SymbolMap::const_iterator end() const { return symbols_.end(); }

private:
    static void free_symbol(Symbol *s);

    TypeUniverse *universe_;
    SymbolMap symbols_;
    uint64_t next_id_ = 1;
    SymbolMap retired_;
    std::vector<Symbol *> superseded_;
};

} // namespace drev
