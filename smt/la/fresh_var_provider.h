// Fresh integer variables for the integer layer's equation solving: ids in the
// term mapper's variable space, with no term behind them, handed back when
// the work that needed them is undone so that ids are reused.
#pragma once

#include <cstdint>
#include <vector>

namespace drev::la {
class LinearTermMapper;
}

namespace drev::laz {

class FreshVarProvider {
public:
    virtual ~FreshVarProvider() = default;
    virtual int32_t new_var() = 0;
    virtual void release_var(int32_t id) = 0;
};

// Takes ids from the term mapper's variable counter. Released ids are reused
// last-released first, so a user that gives its ids back in reverse order of
// creation gets the same ids, in the same order, next time.
//
// An id in use or waiting for reuse is pinned in the mapper: retracting atoms
// winds the mapper's counter back, and without the pin a fresh variable that
// a live definition still mentions, or one about to be reused, would be
// handed to a new term as well.
class TermMapperFreshVarProvider : public FreshVarProvider {
public:
    explicit TermMapperFreshVarProvider(la::LinearTermMapper *m) : mapper(m) {}
    int32_t new_var() override;
    void release_var(int32_t id) override;

    la::LinearTermMapper *mapper;
    std::vector<int32_t> free_ids;
};

} // namespace drev::laz
