// Values a + b*delta for a symbolic positive infinitesimal delta, and the two
// infinities. A handle is one word referring to pooled, reference-counted
// storage, so bounds and assignments are shared instead of copied.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "smt/utils/number.h"

namespace drev::la {

class DeltaValue {
public:
    struct Rep {
        Number real;
        Number delta;
        int32_t count;
        // Takes a storage object from the pool: 0 + 0*delta, count 1.
        static Rep *allocate();
        ~Rep() = default;
    };

    // The shared zero (never counted).
    DeltaValue() : word_(reinterpret_cast<uintptr_t>(shared_zero())) {}
    DeltaValue(const DeltaValue &o) : word_(o.word_) { retain(); }
    DeltaValue(DeltaValue &&o) noexcept : word_(o.word_) { o.word_ = reinterpret_cast<uintptr_t>(shared_zero()); }
    DeltaValue &operator=(const DeltaValue &o)
    {
        if (word_ != o.word_) {
            o.retain();
            release();
            word_ = o.word_;
        }
        return *this;
    }
    DeltaValue &operator=(DeltaValue &&o) noexcept
    {
        if (this != &o) {
            release();
            word_ = o.word_;
            o.word_ = reinterpret_cast<uintptr_t>(shared_zero());
        }
        return *this;
    }
    ~DeltaValue() { release(); }

    static DeltaValue make(const Number &a, int32_t b);
    static DeltaValue make(const Number &a, const Number &b);
    static const DeltaValue &minus_infinity();
    static const DeltaValue &plus_infinity();
    static const DeltaValue &zero();

    bool is_infinite() const { return (word_ & 1) != 0; }
    bool is_shared_zero() const { return rep() == shared_zero(); }
    const Number &real() const { return rep()->real; }
    const Number &delta() const { return rep()->delta; }
    uintptr_t word() const { return word_; }
    Rep *rep() const { return reinterpret_cast<Rep *>(word_ & ~uintptr_t(1)); }

    // -1, 0, 1. With infinities, -INF lies below and +INF above every finite value.
    // Inline: the simplex and the bound checks compare a value with a bound
    // (often an infinite one) for nearly every literal.
    static int compare(const DeltaValue &a, const DeltaValue &b, bool with_infinities = true)
    {
        if (a.word_ == b.word_) return 0;
        if (with_infinities && a.is_infinite() != b.is_infinite()) {
            if (a.is_infinite()) return a.real().is_zero() ? -1 : 1;
            return b.real().is_zero() ? 1 : -1;
        }
        const int c = a.real().compare(b.real());
        return c != 0 ? c : a.delta().compare(b.delta());
    }
    std::string to_string() const;

    // An infinite operand passes through unchanged (its sign is not adjusted).
    DeltaValue operator-(const DeltaValue &b) const;
    DeltaValue operator+(const DeltaValue &b) const;
    DeltaValue operator*(const Number &n) const;
    DeltaValue &operator+=(const DeltaValue &p);
    // *this += d * a in one step (the same rules for infinities).
    DeltaValue &add_product(const DeltaValue &d, const Number &a);

    bool operator<(const DeltaValue &b) const { return compare(*this, b) < 0; }
    bool operator>(const DeltaValue &b) const { return compare(*this, b) > 0; }
    bool operator<=(const DeltaValue &b) const { return compare(*this, b) <= 0; }
    bool operator>=(const DeltaValue &b) const { return compare(*this, b) >= 0; }
    bool operator==(const DeltaValue &b) const { return compare(*this, b) == 0; }
    bool operator!=(const DeltaValue &b) const { return compare(*this, b) != 0; }

    // Pool figures, for tests: objects per chunk and chunks made so far.
    static uint64_t pool_chunk_size();
    static uint64_t pool_chunks();

    // Builds a tagged handle from two machine integers (the infinities are made
    // this way); the caller owns one reference.
    static DeltaValue make_static(int32_t a, int32_t b, bool tag);

private:
    explicit DeltaValue(uintptr_t w) : word_(w) {}
    // The shared zero's representation: set at the first use, which static
    // initialisation makes before any solver runs.
    static Rep *shared_zero()
    {
        Rep *z = shared_zero_;
        return z ? z : make_shared_zero();
    }
    static Rep *make_shared_zero();
    static Rep *shared_zero_;
    void retain() const
    {
        Rep *r = rep();
        if (r != shared_zero()) ++r->count;
    }
    // Inline: handles are dropped on every bound popped and every value
    // replaced; the storage goes back to the pool out of line.
    void release()
    {
        Rep *r = rep();
        if (r != shared_zero() && --r->count == 0) destroy(r);
    }
    static void destroy(Rep *r);

    uintptr_t word_;
};

std::ostream &operator<<(std::ostream &os, const DeltaValue &v);

} // namespace drev::la
