// The encoders of term-level constructs other than the term ITE: each
// appends the constraints that tie one occurrence to its meaning in linear
// arithmetic, equality, Boolean connectives and bit-vector extraction.
#pragma once

#include <cstdint>
#include <sstream>
#include <vector>

#include "smt/preprocess/constraint_encoder.h"

namespace drev {

class TimesIteEncoder : public ConstraintEncoder::enc_fun {
public:
    SymbolTag get_tag() const override { return SymbolTag::TIMES; }
    bool encode(TermManager &tm, const Term *t, std::vector<const Term *> &out) override;
};

class FloorEncoder : public ConstraintEncoder::enc_fun {
public:
    SymbolTag get_tag() const override { return SymbolTag::FLOOR; }
    bool encode(TermManager &tm, const Term *t, std::vector<const Term *> &out) override;
};

// The meaning of the congruence t: a = b (mod m) over two integers x and y:
// holds(), a = b + m*x, when t holds; fails(), a = y + b + m*x, and the
// remainder's range, range_low() 1 <= y and range_high() y <= m - 1, when
// it does not. Every encoding of a congruence ties it by these formulas;
// each is made when asked for, so that an encoder makes its terms in the
// order it states them.
class IntModCongrDefinition {
public:
    IntModCongrDefinition(TermManager &tm, const Term *t, const Term *x, const Term *y);
    const Term *holds() const;
    const Term *fails() const;
    const Term *range_low() const;
    const Term *range_high() const;

private:
    TermManager &tm_;
    Number m_;
    const Term *a_, *s_, *y_;
};

// With `reuse_constants`, an occurrence met again (in another formula) gets
// the fresh constants it got the first time, so one encoding of it serves
// every formula; the constraints are appended again, the same terms.
class IntModCongrEncoder : public ConstraintEncoder::enc_fun {
public:
    explicit IntModCongrEncoder(bool reuse_constants = false) : reuse_constants_(reuse_constants) {}
    SymbolTag get_tag() const override { return SymbolTag::INT_MOD_CONGR; }
    bool encode(TermManager &tm, const Term *t, std::vector<const Term *> &out) override;

private:
    std::ostringstream names_;
    bool reuse_constants_;
    HashMap<const Term *, std::pair<const Term *, const Term *>> constants_;
};

class IntFromBvEncoder : public ConstraintEncoder::enc_fun {
public:
    explicit IntFromBvEncoder(SymbolTag tag) : tag_(tag) {}
    SymbolTag get_tag() const override { return tag_; }
    bool encode(TermManager &tm, const Term *t, std::vector<const Term *> &out) override;

private:
    SymbolTag tag_;
};

// Reuses the fresh constant of an occurrence met before as the congruence
// encoder does.
class IntToBvEncoder : public ConstraintEncoder::enc_fun {
public:
    explicit IntToBvEncoder(bool reuse_constants = false) : reuse_constants_(reuse_constants) {}
    SymbolTag get_tag() const override { return SymbolTag::INT_TO_BV; }
    bool encode(TermManager &tm, const Term *t, std::vector<const Term *> &out) override;

private:
    std::ostringstream names_;
    bool reuse_constants_;
    HashMap<const Term *, const Term *> constants_;
};

// An integer term equal to the unsigned value of the w-bit term `bv`; the
// definitions of the ITEs it creates go to `out`.
const Term *bv_unsigned_value(TermManager &tm, const Term *bv, uint64_t w, std::vector<const Term *> &out);

} // namespace drev
