#include "smt/la/delta_value.h"

#include <cstdlib>
#include <new>
#include <ostream>
#include <vector>

#include "smt/la/linear_combination.h"
#include "smt/utils/memory.h"

namespace drev::la {

namespace {

// The storage objects come from chunks of 16384 (last freed is first reused);
// a chunk's objects are handed out front to back as they are asked for, so
// that a process that does no arithmetic touches none of it. The pool is
// constant-initialised, so it is there before any static handle is made and
// goes after all of them, and it is reached without the guard of a local
// static (the pool and the shared zero were a fifteenth of the instructions
// of a search on arrays over integers, most of them in those guards).
constinit NodePool the_pool(sizeof(DeltaValue::Rep), 16384, 1.0f, 0);

NodePool &pool() { return the_pool; }

struct Statics {
    DeltaValue::Rep zero{Number(0), Number(0), 2};
    DeltaValue minus_inf;
    DeltaValue plus_inf;
    Statics()
        : minus_inf(DeltaValue::make_static(0, 0, true)), plus_inf(DeltaValue::make_static(1, 0, true))
    {
    }
};

Statics &statics()
{
    static Statics s;
    return s;
}

// Set-up before any solver runs.
[[maybe_unused]] const bool statics_ready = (statics(), true);

} // namespace

DeltaValue::Rep *DeltaValue::Rep::allocate()
{
    void *o = pool().allocate();
    return new (o) Rep{Number(0), Number(0), 1};
}

DeltaValue::Rep *DeltaValue::shared_zero_ = nullptr;

DeltaValue::Rep *DeltaValue::make_shared_zero() { return shared_zero_ = &statics().zero; }

const DeltaValue &DeltaValue::minus_infinity() { return statics().minus_inf; }
const DeltaValue &DeltaValue::plus_infinity() { return statics().plus_inf; }
const DeltaValue &DeltaValue::zero()
{
    static const DeltaValue z;
    return z;
}

uint64_t DeltaValue::pool_chunk_size() { return pool().next_chunk_size(); }
uint64_t DeltaValue::pool_chunks() { return pool().chunk_count(); }

void DeltaValue::destroy(Rep *r)
{
    r->~Rep();
    pool().deallocate(r);
}

DeltaValue DeltaValue::make(const Number &a, int32_t b)
{
    Rep *r = Rep::allocate();
    r->real = a;
    r->delta = b;
    return DeltaValue(reinterpret_cast<uintptr_t>(r));
}

DeltaValue DeltaValue::make(const Number &a, const Number &b)
{
    Rep *r = Rep::allocate();
    r->real = a;
    r->delta = b;
    return DeltaValue(reinterpret_cast<uintptr_t>(r));
}

DeltaValue DeltaValue::make_static(int32_t a, int32_t b, bool tag)
{
    Rep *r = Rep::allocate();
    r->real = a;
    r->delta = b;
    return DeltaValue(reinterpret_cast<uintptr_t>(r) | (tag ? 1 : 0));
}

std::string DeltaValue::to_string() const
{
    if (is_infinite()) {
        if (word_ == plus_infinity().word_) return "+INF";
        const Rep *p = plus_infinity().rep();
        return (real() == p->real && delta() == p->delta) ? "+INF" : "-INF";
    }
    return "<" + number_text(real()) + "," + number_text(delta()) + ">";
}

std::ostream &operator<<(std::ostream &os, const DeltaValue &v) { return os << v.to_string(); }

DeltaValue DeltaValue::operator-(const DeltaValue &b) const
{
    if (is_infinite()) return *this;
    if (b.is_infinite()) return b;
    return make(real() - b.real(), delta() - b.delta());
}

DeltaValue DeltaValue::operator+(const DeltaValue &b) const
{
    if (is_infinite()) return *this;
    if (b.is_infinite()) return b;
    return make(real() + b.real(), delta() + b.delta());
}

DeltaValue DeltaValue::operator*(const Number &n) const
{
    if (is_infinite()) return *this;
    // Most values carry no delta part: skip its product.
    return delta().is_zero() ? make(real() * n, 0) : make(real() * n, delta() * n);
}

DeltaValue &DeltaValue::add_product(const DeltaValue &d, const Number &a)
{
    if (is_infinite()) return *this;
    if (d.is_infinite()) {
        *this = d;
        return *this;
    }
    // a zero adds nothing (bounds of 0 are common), and needs no copy of a
    // shared value
    if (d.real().is_zero() && d.delta().is_zero()) return *this;
    Rep *r = rep();
    if (r == shared_zero() || r->count >= 2) {
        *this = make(real(), delta());
        r = rep();
    }
    r->real.add_product(d.real(), a);
    if (!d.delta().is_zero()) r->delta.add_product(d.delta(), a);
    return *this;
}

DeltaValue &DeltaValue::operator+=(const DeltaValue &p)
{
    if (is_infinite()) return *this;
    if (p.is_infinite()) {
        *this = p;
        return *this;
    }
    Rep *r = rep();
    if (r != shared_zero() && r->count < 2) {
        r->real += p.real();
        r->delta += p.delta();
        return *this;
    }
    *this = make(real() + p.real(), delta() + p.delta());
    return *this;
}

} // namespace drev::la
