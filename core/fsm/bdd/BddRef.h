// An owned BDD reference released at scope exit, so that the algorithms
// over BDDs give every reference back on every way out (errors of the DD
// layer unwind through them).
#ifndef CORE_FSM_BDD_BDD_REF_H
#define CORE_FSM_BDD_BDD_REF_H

#include <utility>

#include "core/dd/dd.h"

class BddRef {
 public:
  BddRef() = default;
  /* Takes the reference `b` (may be null). */
  BddRef(DdManager* dd, bdd_handle b) : dd_(dd), b_(b) {}
  BddRef(const BddRef& o) : dd_(o.dd_), b_(o.b_ != nullptr ? bdd_dup(o.dd_, o.b_) : nullptr) {}
  BddRef(BddRef&& o) noexcept : dd_(o.dd_), b_(std::exchange(o.b_, nullptr)) {}
  BddRef& operator=(BddRef o) {
    std::swap(dd_, o.dd_);
    std::swap(b_, o.b_);
    return *this;
  }
  ~BddRef() {
    if (b_ != nullptr) bdd_free(dd_, b_);
  }
  /* A new reference of a borrowed handle. */
  static BddRef dup(DdManager* dd, bdd_handle b) { return BddRef(dd, b != nullptr ? bdd_dup(dd, b) : nullptr); }

  bdd_handle get() const { return b_; }
  /* Gives the reference to the caller. */
  bdd_handle release() { return std::exchange(b_, nullptr); }
  DdManager* dd() const { return dd_; }
  bool is_false() const { return bdd_is_false(dd_, b_); }
  bool is_true() const { return bdd_is_true(dd_, b_); }
  bool operator==(const BddRef& o) const { return b_ == o.b_; }
  bool operator!=(const BddRef& o) const { return b_ != o.b_; }

  BddRef operator&(const BddRef& o) const { return BddRef(dd_, bdd_and(dd_, b_, o.b_)); }
  BddRef operator&(bdd_handle o) const { return BddRef(dd_, bdd_and(dd_, b_, o)); }
  BddRef operator|(const BddRef& o) const { return BddRef(dd_, bdd_or(dd_, b_, o.b_)); }
  BddRef operator|(bdd_handle o) const { return BddRef(dd_, bdd_or(dd_, b_, o)); }
  BddRef operator!() const { return BddRef(dd_, bdd_not(dd_, b_)); }
  /* this AND NOT o */
  BddRef minus(const BddRef& o) const { return *this & !o; }
  BddRef& operator&=(const BddRef& o) { return *this = *this & o; }
  BddRef& operator|=(const BddRef& o) { return *this = *this | o; }
  BddRef exists(bdd_handle cube) const { return BddRef(dd_, bdd_forsome(dd_, b_, cube)); }
  bool leq(const BddRef& o) const { return bdd_is_included(dd_, b_, o.b_); }

 private:
  DdManager* dd_ = nullptr;
  bdd_handle b_ = nullptr;
};

#endif
