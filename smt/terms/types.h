// Types (sorts) and the type universe that creates, interns, relates and
// frees all types of one term manager.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "smt/utils/exception.h"
#include "smt/utils/hash_table.h"

namespace drev {

// A simple type has a non-zero id (1 is the special application type, simple
// types count from 2); a compound type has id 0 and its components: first
// the constructor type, then the parameters. Types are interned, so they are
// compared by pointer everywhere outside the universe.
class Type {
public:
    Type(uint64_t id, std::string name, std::vector<const Type *> components)
        : id(id), name(std::move(name)), components(std::move(components)), hash_(structural_hash())
    {
    }

    uint64_t get_id() const { return id; }
    bool is_simple() const { return id != 0; }
    uint64_t num_components() const { return components.size(); }
    const std::vector<const Type *> &get_components() const { return components; }

    // Structural hash, made once from the components' own: walking the
    // components again on every call took time exponential in the depth of
    // a type whose components share their parts (a sort defined twice over
    // itself, 2^k leaves for k definitions).
    uint64_t hash() const { return hash_; }
    bool equal(const Type *other) const;
    std::string to_string() const;
    // The same cut at `limit` characters (then "..." follows), for messages:
    // the text of a type whose components share their parts is exponentially
    // longer than the type.
    std::string to_string(size_t limit) const;
    static constexpr size_t kMessageLength = 2000;
    // The name of a simple type; raises TypeUniverse::error for a compound type.
    const std::string &get_name() const;
    // Component `i` of a compound type; raises TypeUniverse::error otherwise.
    const Type *get_component(uint64_t i) const;

    uint64_t id;
    std::string name;
    std::vector<const Type *> components;

private:
    uint64_t structural_hash() const;

    uint64_t hash_;
};

std::ostream &operator<<(std::ostream &os, const Type *t);

// Hash and equality of interned types (structural).
struct TypeStructHash {
    uint64_t operator()(const Type *t) const { return t->hash(); }
};
struct TypeStructEqual {
    bool operator()(const Type *a, const Type *b) const { return a->equal(b); }
};

// Tables keyed by the pointer itself. Iterating them never decides anything
// that is printed or numbered.
struct PointerHash {
    uint64_t operator()(const void *p) const { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }
};
struct PointerEqual {
    bool operator()(const void *a, const void *b) const { return a == b; }
};

using TypeSet = HashSet<const Type *, PointerHash, PointerEqual>;

class TypeUniverse {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };

    TypeUniverse();
    ~TypeUniverse();
    TypeUniverse(const TypeUniverse &) = delete;
    TypeUniverse &operator=(const TypeUniverse &) = delete;

    const Type *get_application_type() const { return &application_type_; }
    // Always a new type, also for a name already used.
    const Type *get_simple_type(const std::string &name);
    // The interned compound type with exactly these components.
    const Type *get_compound_type(const std::vector<const Type *> &components);
    // Whether a compound type whose first component is `head` was ever made
    // here (one removed or collected since still counts), so that a walk
    // looking for terms of such types can be skipped while none can exist.
    bool made_compound_of(const Type *head) const { return heads_made_.contains(head); }
    // Declares `sub` a direct subtype of `super`.
    void add_subtype(const Type *super, const Type *sub);
    // True when a is b or a (structural) subtype of b.
    bool is_subtype(const Type *a, const Type *b) const;
    // Takes the type out of the universe; it stays allocated until the next
    // collection.
    void remove_type(const Type *t);
    // Frees every type not in `keep`; simple ids continue after the largest kept one.
    void collect_garbage(const TypeSet &keep);

    uint64_t size() const { return types_.size(); }
    uint64_t next_id() const { return next_id_; }

private:
    void free_type(const Type *t);

    HashSet<const Type *, TypeStructHash, TypeStructEqual> types_;
    HashMap<const Type *, const Type *, PointerHash, PointerEqual> supertypes_;
    uint64_t next_id_ = 2;
    Type application_type_;
    TypeSet pending_;
    TypeSet heads_made_;
};

} // namespace drev
