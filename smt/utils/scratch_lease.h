// A buffer that a function keeps between its calls in a member, so that a
// call made on a hot path reuses the room of the last one instead of growing
// a fresh container from nothing.
#pragma once

#include <utility>

namespace drev {

// The call takes the member's buffer for its length (a nested call of the
// same function finds the member empty and grows a buffer of its own) and
// gives it back with its room on every way out; the next call clears it.
template <class C>
class ScratchLease {
public:
    explicit ScratchLease(C &kept) : kept_(kept)
    {
        buf_.swap(kept_);
        buf_.clear();
    }
    ~ScratchLease() { buf_.swap(kept_); }
    ScratchLease(const ScratchLease &) = delete;
    ScratchLease &operator=(const ScratchLease &) = delete;

    C &operator*() { return buf_; }

private:
    C &kept_;
    C buf_;
};

} // namespace drev
