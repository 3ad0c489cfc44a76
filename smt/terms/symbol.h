// Operator tags of built-in symbols, and the symbol record itself.
#pragma once

#include <cstdint>
#include <string>

#include "smt/terms/types.h"

namespace drev {

enum class SymbolTag : uint32_t {
    UNKNOWN = 0,
    TRUE,
    FALSE,
    AND,
    OR,
    NOT,
    IFF,
    PLUS,
    TIMES,
    FLOOR,
    LEQ,
    EQ,
    ITE,
    INT_MOD_CONGR,
    BV_CONCAT,
    BV_EXTRACT,
    BV_NOT,
    BV_AND,
    BV_OR,
    BV_XOR,
    BV_ULT,
    BV_SLT,
    BV_ULE,
    BV_SLE,
    BV_COMP,
    BV_NEG,
    BV_ADD,
    BV_SUB,
    BV_MUL,
    BV_UDIV,
    BV_SDIV,
    BV_UREM,
    BV_SREM,
    BV_LSHL,
    BV_LSHR,
    BV_ASHR,
    BV_ROL,
    BV_ROR,
    BV_ZEXT,
    BV_SEXT,
    ARRAY_READ,
    ARRAY_WRITE,
    ARRAY_CONST,
    FP_EQ,
    FP_LT,
    FP_LE,
    FP_NEG,
    FP_ADD,
    FP_SUB,
    FP_MUL,
    FP_DIV,
    FP_CAST,
    FP_FROM_SBV,
    FP_FROM_UBV,
    FP_TO_BV,
    FP_AS_IEEEBV,
    FP_ISNAN,
    FP_ISINF,
    FP_ISZERO,
    FP_ISSUBNORMAL,
    FP_FROM_IEEEBV,
    FP_SQRT,
    FP_FMA,
    FP_REM,
    FP_TO_REAL,
    FP_FROM_REAL,
    INT_FROM_UBV,
    INT_FROM_SBV,
    INT_TO_BV,
    DISTINCT,
};

// "SymbolTag::AND" and so on; the empty string for a value outside the enumeration.
std::string to_string(SymbolTag tag);

// A declared or built-in symbol. Created and owned by the Signature, which
// also owns the name (shared with its name table).
class Symbol {
public:
    Symbol(uint64_t id, const char *name, uint64_t arity, const Type *type)
        : id(id), name(name), arity(arity), type(type)
    {
    }

    uint64_t get_id() const { return id; }
    const char *get_name() const { return name; }
    uint64_t get_arity() const { return arity; }
    const Type *get_type() const { return type; }
    // The type of the symbol's applications: the type itself for a constant,
    // the last component of the function type otherwise. Inline: the
    // linearizer and the atom registration ask it of every term they visit.
    const Type *get_result_type() const
    {
        if (arity == 0) return type;
        const std::vector<const Type *> &parts = type->get_components();
        if (!type->is_simple() && !parts.empty()) return parts.back();
        return type->get_component(parts.size() - 1); // raises the type error
    }

    // The id must stay the first field: hash tables keyed by id read it.
    uint64_t id;
    const char *name;
    uint64_t arity;
    const Type *type;
};

} // namespace drev
