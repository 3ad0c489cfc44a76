/*
 * Builds, compares and prints the types of terms. A simple type has a nonzero id that settles its
 * hash and equality; a compound type has id 0 and is told by its components. TypeUniverse owns the
 * types it makes and returns the existing compound when an equal one is asked for, so its users
 * can compare types by address. It also keeps the subtype relation, in which a type has at most
 * one direct supertype. Removed types wait in pending_ until garbage collection or the destructor
 * deletes them.
 */
#include "smt/terms/types.h"

#include <ostream>

namespace drev {

uint64_t Type::structural_hash() const
{
    if (id != 0) {
        return id;
    }
    uint64_t h = 0;
    for (const Type *c : components) {
        // The running value is mixed in before each component, so <A, B> and <B, A> normally hash
        // differently.
        h ^= (h << 6) + (h >> 2) + c->hash();
    }
    return h;
}

bool Type::equal(const Type *other) const
{
    if (this == other) {
        return true;
    }
    // Simple types are equal only if their ids are, whatever their names; a compound has id 0 and
    // so never equals a simple one.
    if (id != 0 || other->id != 0) {
        return id == other->id;
    }
    // Different hashes are different types: without this, two types whose
    // components share their parts were compared as the trees they unfold to.
    if (hash_ != other->hash_ || components.size() != other->components.size()) {
        return false;
    }
    for (size_t i = 0; i < components.size(); ++i) {
        if (!components[i]->equal(other->components[i])) {
            return false;
        }
    }
    return true;
}

namespace {

/* Appends the text of `t` to `s` until `s` has `limit` characters. */
void append_text(const Type *t, std::string &s, size_t limit)
{
    if (s.size() >= limit) {
        return;
    }
    if (t->id != 0) {
        s += !t->name.empty() ? t->name : "T(" + std::to_string(t->id) + ")";
        return;
    }
    s += "<";
    for (const Type *c : t->components) {
        append_text(c, s, limit);
        if (s.size() >= limit) {
            return;
        }
        s += ", ";
    }
    s += ">";
}

} // namespace

std::string Type::to_string() const { return to_string(std::string::npos); }

std::string Type::to_string(size_t limit) const
{
    // One character past the limit tells a text cut from one that fits.
    std::string s;
    // npos is passed on as it is, since adding one would wrap to 0 and leave the text empty.
    append_text(this, s, limit == std::string::npos ? limit : limit + 1);
    if (s.size() > limit) {
        s.resize(limit);
        s += "...";
    }
    return s;
}

const std::string &Type::get_name() const
{
    if (id == 0) {
        throw TypeUniverse::error("Not a simple type!");
    }
    return name;
}

const Type *Type::get_component(uint64_t i) const
{
    if (id != 0) {
        throw TypeUniverse::error(to_string(kMessageLength) + " is a simple type");
    }
    if (i >= components.size()) {
        throw TypeUniverse::error(to_string(kMessageLength) + " has not enough components");
    }
    return components[i];
}

std::ostream &operator<<(std::ostream &os, const Type *t)
{
    return os << t->to_string();
}

TypeUniverse::TypeUniverse() : application_type_(1, "->", {}) {}

TypeUniverse::~TypeUniverse()
{
    // Removal moves a type from types_ to pending_, so it isn't left in both sets and is deleted
    // once.
    for (const Type *t : types_) {
        delete t;
    }
    for (const Type *t : pending_) {
        delete t;
    }
}

const Type *TypeUniverse::get_simple_type(const std::string &name)
{
    Type *t = new Type(next_id_, name, {});
    try {
        types_.insert(t);
    } catch (...) {
        delete t;
        throw;
    }
    // An id is used up only after the insertion has succeeded.
    ++next_id_;
    return t;
}

const Type *TypeUniverse::get_compound_type(const std::vector<const Type *> &components)
{
    // This temporary is a search key that lets an equal type be found before anything is
    // allocated.
    Type candidate(0, std::string(), components);
    if (!types_.empty()) {
        auto it = types_.find(&candidate);
        if (it != types_.end()) {
            return *it;
        }
    }
    // the head first: a failed insertion below leaves it counted, never a
    // type made with its head left out
    if (!candidate.components.empty()) heads_made_.insert(candidate.components[0]);
    Type *t = new Type(0, std::string(), std::move(candidate.components));
    try {
        types_.insert(t);
    } catch (...) {
        delete t;
        throw;
    }
    return t;
}

void TypeUniverse::add_subtype(const Type *super, const Type *sub)
{
    if (super == &application_type_ || sub == &application_type_) {
        throw error("the special application type can't occur in the subtype relation");
    }
    if (supertypes_.contains(sub)) {
        throw error(sub->to_string(Type::kMessageLength) + " is already a subtype of another type");
    }
    // This refuses a cycle, and a type as its own supertype; is_subtype() could otherwise climb
    // forever.
    if (is_subtype(super, sub)) {
        throw error(super->to_string(Type::kMessageLength) + " is a subtype of " +
                    sub->to_string(Type::kMessageLength));
    }
    supertypes_[sub] = super;
}

bool TypeUniverse::is_subtype(const Type *a, const Type *b) const
{
    if (a == b) {
        return true;
    }
    // With one direct supertype per type, this climbs a single chain. Afterwards a is the topmost
    // type of that chain, and that is what the component test below looks at.
    while (!supertypes_.empty()) {
        auto it = supertypes_.find(a);
        if (it == supertypes_.end()) {
            break;
        }
        a = it->second;
        if (a == b) {
            return true;
        }
    }
    if (a->is_simple() || a->components.empty() || b->is_simple() ||
        a->components.size() != b->components.size()) {
        return false;
    }
    // With Int below Real, the type from Int to Int counts as a subtype of the one from Real to
    // Real: all positions are compared in the same direction.
    for (size_t i = 0; i < a->components.size(); ++i) {
        if (!is_subtype(a->components[i], b->components[i])) {
            return false;
        }
    }
    return true;
}

void TypeUniverse::remove_type(const Type *t)
{
    // The type stays allocated until collect_garbage(), so pointers to it hold until then.
    // Entering it in pending_ first means that a failed insertion leaves the type in types_.
    pending_.insert(t);
    types_.erase(t);
    supertypes_.erase(t);
}

void TypeUniverse::collect_garbage(const TypeSet &keep)
{
    uint64_t largest = 1;
    for (auto it = types_.begin(); it != types_.end();) {
        const Type *t = *it;
        if (keep.contains(t)) {
            if (t->id > largest) {
                largest = t->id;
            }
            ++it;
            continue;
        }
        supertypes_.erase(t);
        pending_.insert(t);
        // erase() answers the predecessor when there is one; it was kept, so
        // looking at it once more is harmless.
        it = types_.erase(it);
    }
    // Pairs whose subtype was dropped are gone already; this removes those whose supertype is
    // about to be deleted, which would leave a dangling pointer.
    for (auto it = supertypes_.begin(); it != supertypes_.end();) {
        if (pending_.contains(it->second)) {
            it = supertypes_.erase(it);
        } else {
            ++it;
        }
    }
    for (const Type *t : pending_) {
        delete t;
    }
    pending_.clear();
    // Ids above the largest one kept are free again. As largest starts at 1, the id of the
    // application type, new ids are never below 2.
    next_id_ = largest + 1;
}

} // namespace drev
