#include "smt/proof/literal_set.h"

#include <algorithm>

namespace drev {
namespace proof {

LiteralSet::LiteralSet(const LiteralSet &other) : block_(other.block_)
{
    if (block_) ++block_->shares;
}

LiteralSet &LiteralSet::operator=(const LiteralSet &other)
{
    if (block_ == other.block_) return *this;
    drop();
    block_ = other.block_;
    if (block_) ++block_->shares;
    return *this;
}

void LiteralSet::drop()
{
    if (block_ && --block_->shares == 0) delete block_;
    block_ = nullptr;
}

std::pair<size_t, bool> LiteralSet::find(Lit l) const
{
    if (!block_) return {0, false};
    const std::vector<Lit> &v = block_->lits;
    auto it = std::lower_bound(v.begin(), v.end(), l, less);
    return {size_t(it - v.begin()), it != v.end() && *it == l};
}

bool LiteralSet::detach()
{
    if (!block_) {
        block_ = new Block;
        return true;
    }
    if (block_->shares < 2) return false;
    auto *copy = new Block;
    copy->lits = block_->lits;
    --block_->shares;
    block_ = copy;
    return true;
}

void LiteralSet::insert(Lit l)
{
    auto [pos, present] = find(l);
    if (present) return;
    detach();
    block_->lits.insert(block_->lits.begin() + std::ptrdiff_t(pos), l);
}

void LiteralSet::erase(Lit l)
{
    auto [pos, present] = find(l);
    if (!present) return;
    detach();
    block_->lits.erase(block_->lits.begin() + std::ptrdiff_t(pos));
}

void LiteralSet::merge(const LiteralSet &other)
{
    if (empty()) {
        *this = other;
        return;
    }
    if (other.empty() || other.block_ == block_) return;
    detach();
    std::vector<Lit> u;
    u.reserve(block_->lits.size() + other.block_->lits.size());
    std::set_union(block_->lits.begin(), block_->lits.end(), other.block_->lits.begin(), other.block_->lits.end(),
                   std::back_inserter(u), less);
    block_->lits.swap(u);
}

void LiteralSet::intersect(const LiteralSet &other, Lit l)
{
    detach();
    std::vector<Lit> &v = block_->lits;
    const Lit *o = other.begin(), *oe = other.end();
    size_t out = 0;
    for (Lit x : v) {
        while (o != oe && less(*o, x)) ++o;
        if (x == l || (o != oe && *o == x)) v[out++] = x;
    }
    v.resize(out);
}

void LiteralSet::clear()
{
    if (empty()) return;
    detach();
    block_->lits.clear();
}

bool LiteralSet::operator==(const LiteralSet &other) const
{
    if (block_ == other.block_) return true;
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}

} // namespace proof
} // namespace drev
