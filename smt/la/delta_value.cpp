#include "smt/la/delta_value.h"

#include <cstdlib>
#include <new>
#include <ostream>
#include <vector>

#include "smt/la/linear_combination.h"

namespace drev::la {

namespace {

// Fixed-size storage objects handed out from chunks; a free object keeps the
// free-list link in its first word. Last freed is first reused.
struct Pool {
    uint64_t per_chunk = 16384;
    float growth = 1.0f;
    uint64_t max_per_chunk = 0;
    void *chunks = nullptr;
    void *free_list = nullptr;
    uint64_t chunk_count = 0;

    void grow()
    {
        const size_t obj = sizeof(DeltaValue::Rep);
        void *chunk = std::malloc(sizeof(void *) + per_chunk * obj);
        if (!chunk) throw std::bad_alloc();
        *static_cast<void **>(chunk) = chunks;
        chunks = chunk;
        ++chunk_count;
        char *base = static_cast<char *>(chunk) + sizeof(void *);
        // Thread so that the first object of the chunk is handed out first.
        for (uint64_t i = per_chunk; i-- > 0;) {
            void *o = base + i * obj;
            *static_cast<void **>(o) = free_list;
            free_list = o;
        }
        per_chunk = static_cast<uint64_t>(static_cast<float>(per_chunk) * growth);
        if (max_per_chunk != 0 && max_per_chunk < per_chunk) per_chunk = max_per_chunk;
    }

    void *take()
    {
        if (!free_list) grow();
        void *o = free_list;
        free_list = *static_cast<void **>(o);
        return o;
    }

    void give(void *o)
    {
        *static_cast<void **>(o) = free_list;
        free_list = o;
    }

    ~Pool()
    {
        while (chunks) {
            void *next = *static_cast<void **>(chunks);
            std::free(chunks);
            chunks = next;
        }
    }
};

// Constant-initialised, so it is there before any static handle is made and
// goes after all of them; reached without the guard of a local static (the
// pool and the shared zero were a fifteenth of the instructions of a search on
// arrays over integers, most of them in those guards).
constinit Pool the_pool;

Pool &pool() { return the_pool; }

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
    void *o = pool().take();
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

uint64_t DeltaValue::pool_chunk_size() { return pool().per_chunk; }
uint64_t DeltaValue::pool_chunks() { return pool().chunk_count; }

void DeltaValue::release()
{
    Rep *r = rep();
    if (r == shared_zero()) return;
    if (--r->count == 0) {
        r->~Rep();
        pool().give(r);
    }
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

int DeltaValue::compare(const DeltaValue &a, const DeltaValue &b, bool with_infinities)
{
    if (with_infinities && a.is_infinite() != b.is_infinite()) {
        if (a.is_infinite()) return a.real().is_zero() ? -1 : 1;
        return b.real().is_zero() ? 1 : -1;
    }
    if (a.word_ == b.word_) return 0;
    int c = a.real().compare(b.real());
    if (c != 0) return c < 0 ? -1 : 1;
    c = a.delta().compare(b.delta());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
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
    Rep *r = rep();
    if (r == shared_zero() || r->count >= 2) {
        *this = make(real(), delta());
        r = rep();
    }
    Number p = d.real();
    p *= a;
    r->real += p;
    if (!d.delta().is_zero()) {
        p = d.delta();
        p *= a;
        r->delta += p;
    }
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
