/*
 * Turns an operator tag into printable text by using its numeric value as an index into a name
 * table. The table must therefore follow the order of the enumeration, and a value past its end
 * gives an empty string.
 */
#include "smt/terms/symbol.h"

#include "smt/terms/types.h"

namespace drev {

namespace {

const char *const tag_names[] = {
    "UNKNOWN",        "TRUE",         "FALSE",          "AND",          "OR",
    "NOT",            "IFF",          "PLUS",           "TIMES",        "FLOOR",
    "LEQ",            "EQ",           "ITE",            "INT_MOD_CONGR", "BV_CONCAT",
    "BV_EXTRACT",     "BV_NOT",       "BV_AND",         "BV_OR",        "BV_XOR",
    "BV_ULT",         "BV_SLT",       "BV_ULE",         "BV_SLE",       "BV_COMP",
    "BV_NEG",         "BV_ADD",       "BV_SUB",         "BV_MUL",       "BV_UDIV",
    "BV_SDIV",        "BV_UREM",      "BV_SREM",        "BV_LSHL",      "BV_LSHR",
    "BV_ASHR",        "BV_ROL",       "BV_ROR",         "BV_ZEXT",      "BV_SEXT",
    "ARRAY_READ",     "ARRAY_WRITE",  "ARRAY_CONST",    "FP_EQ",        "FP_LT",
    "FP_LE",          "FP_NEG",       "FP_ADD",         "FP_SUB",       "FP_MUL",
    "FP_DIV",         "FP_CAST",      "FP_FROM_SBV",    "FP_FROM_UBV",  "FP_TO_BV",
    "FP_AS_IEEEBV",   "FP_ISNAN",     "FP_ISINF",       "FP_ISZERO",    "FP_ISSUBNORMAL",
    "FP_FROM_IEEEBV", "FP_SQRT",      "FP_FMA",         "FP_REM",       "FP_TO_REAL",   "FP_FROM_REAL", "INT_FROM_UBV",
    "INT_FROM_SBV",   "INT_TO_BV",    "DISTINCT",
};

constexpr uint32_t kTags = sizeof(tag_names) / sizeof(tag_names[0]);
// Stops the build when a tag is added without a name or the reverse, provided DISTINCT stays the
// last tag. It compares only the count, so two swapped names would go unnoticed.
static_assert(kTags == static_cast<uint32_t>(SymbolTag::DISTINCT) + 1);

} // namespace

std::string to_string(SymbolTag tag)
{
    auto v = static_cast<uint32_t>(tag);
    if (v >= kTags) {
        return std::string();
    }
    return std::string("SymbolTag::") + tag_names[v];
}

} // namespace drev
