#include "smt/parsers/term_printer.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "smt/parsers/smtlib_term_parser.h"
#include "smt/utils/ieee_float.h"

namespace drev {

namespace {

// Sets a printer switch for one call and puts its value back however the
// call ends.
class SwitchFor {
public:
    SwitchFor(bool &flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
    ~SwitchFor() { flag_ = saved_; }
    SwitchFor(const SwitchFor &) = delete;
    SwitchFor &operator=(const SwitchFor &) = delete;

private:
    bool &flag_;
    const bool saved_;
};

enum class Visit { STOP, SKIP, DESCEND };

// Visits every distinct subterm of `root` once, with an explicit stack: a term
// gets `pre` when first met and `post` once all its arguments are done.
// Arguments are pushed in order, so the last one is completed first.
template <class Pre, class Post>
void walk_dag(const Term *root, Pre pre, Post post)
{
    TermBits seen;
    TermBits done;
    std::vector<const Term *> stack{root};
    while (!stack.empty()) {
        const Term *t = stack.back();
        if (test_bit(done, t->id)) {
            stack.pop_back();
            continue;
        }
        if (!test_bit(seen, t->id)) {
            set_bit(seen, t->id);
            Visit v = pre(t);
            if (v == Visit::STOP) {
                return;
            }
            bool pushed = false;
            if (v == Visit::DESCEND) {
                for (uint64_t i = 0; i < t->get_arity(); ++i) {
                    const Term *a = t->get_arg(i);
                    if (!test_bit(done, a->id)) {
                        stack.push_back(a);
                        pushed = true;
                    }
                }
            }
            if (pushed) {
                continue;
            }
        }
        post(t);
        set_bit(done, t->id);
        stack.pop_back();
    }
}

} // namespace

bool SmtLibTermPrinter::SortOrder::operator()(const Type *a, const Type *b) const
{
    if (a->is_simple() != b->is_simple()) {
        return a->is_simple();
    }
    if (a->is_simple()) {
        return a->id < b->id;
    }
    if (a->num_components() != b->num_components()) {
        return a->num_components() < b->num_components();
    }
    for (uint64_t i = 0; i < a->num_components(); ++i) {
        const Type *x = a->components[i];
        const Type *y = b->components[i];
        if (x != y) {
            return (*this)(x, y);
        }
    }
    return false;
}

struct SmtLibTermPrinter::Declarations {
    std::set<const Type *, SortOrder> sorts;
    std::set<const Symbol *, SymbolOrder> symbols;
};

SmtLibTermPrinter::SmtLibTermPrinter(bool smtlib1, TermManager *manager, const PrinterConfig *options,
                                     const std::string &logic, const std::string &status)
    : TermPrinter(manager, options), smtlib1(smtlib1), logic(logic), status(status)
{
    TermManager *m = manager;
    sort_names[m->get_real_type()] = "Real";
    sort_names[m->get_int_type()] = "Int";
    if (!smtlib1) {
        sort_names[m->get_bool_type()] = "Bool";
        sort_names[m->get_fp_rounding_type()] = "RoundingMode";
    }
    symbol_names[m->get_true_symbol()] = "true";
    symbol_names[m->get_false_symbol()] = "false";
    symbol_names[m->get_and_symbol()] = "and";
    symbol_names[m->get_or_symbol()] = "or";
    symbol_names[m->get_not_symbol()] = "not";
    symbol_names[m->get_iff_symbol()] = smtlib1 ? "iff" : "=";
    symbol_names[m->get_rat_plus_symbol()] = "+";
    symbol_names[m->get_int_plus_symbol()] = "+";
    symbol_names[m->get_rat_times_symbol()] = "*";
    symbol_names[m->get_int_times_symbol()] = "*";
    symbol_names[m->get_rat_leq_symbol()] = "<=";
    symbol_names[m->get_int_leq_symbol()] = "<=";
    symbol_names[m->get_floor_symbol()] = "to_int";
    if (!smtlib1) {
        symbol_names[m->get_fprounding_even_symbol()] = "RNE";
        symbol_names[m->get_fprounding_zero_symbol()] = "RTZ";
        symbol_names[m->get_fprounding_plus_inf_symbol()] = "RTP";
        symbol_names[m->get_fprounding_minus_inf_symbol()] = "RTN";
        symbol_names[m->get_fprounding_away_symbol()] = "RNA";
    }
    tag_names[SymbolTag::EQ] = "=";
    tag_names[SymbolTag::ITE] = "ite";
    tag_names[SymbolTag::BV_CONCAT] = "concat";
    static const char *const bv_names[] = {"bvnot",  "bvand",  "bvor",   "bvxor",  "bvult", "bvslt", "bvule",
                                           "bvsle",  "bvcomp", "bvneg",  "bvadd",  "bvsub", "bvmul", "bvudiv",
                                           "bvsdiv", "bvurem", "bvsrem", "bvshl", "bvlshr", "bvashr"};
    for (int i = 0; i < 20; ++i) {
        tag_names[static_cast<SymbolTag>(static_cast<int>(SymbolTag::BV_NOT) + i)] = bv_names[i];
    }
    tag_names[SymbolTag::ARRAY_READ] = "select";
    tag_names[SymbolTag::DISTINCT] = "distinct";
    tag_names[SymbolTag::ARRAY_WRITE] = "store";
    if (!smtlib1) {
        tag_names[SymbolTag::FP_EQ] = "fp.eq";
        tag_names[SymbolTag::FP_LT] = "fp.lt";
        tag_names[SymbolTag::FP_LE] = "fp.leq";
        tag_names[SymbolTag::FP_NEG] = "fp.neg";
        tag_names[SymbolTag::FP_ADD] = "fp.add";
        tag_names[SymbolTag::FP_SUB] = "fp.sub";
        tag_names[SymbolTag::FP_MUL] = "fp.mul";
        tag_names[SymbolTag::FP_DIV] = "fp.div";
        tag_names[SymbolTag::FP_SQRT] = "fp.sqrt";
        tag_names[SymbolTag::FP_REM] = "fp.rem";
        tag_names[SymbolTag::FP_FMA] = "fp.fma";
        tag_names[SymbolTag::FP_TO_REAL] = "fp.to_real";
        tag_names[SymbolTag::FP_AS_IEEEBV] = "FP_AS_IEEEBV";
        tag_names[SymbolTag::FP_ISNAN] = "fp.isNaN";
        tag_names[SymbolTag::FP_ISINF] = "fp.isInfinite";
        tag_names[SymbolTag::FP_ISZERO] = "fp.isZero";
        tag_names[SymbolTag::FP_ISSUBNORMAL] = "fp.isSubnormal";
        tag_names[SymbolTag::INT_FROM_SBV] = "sbv_to_int";
        tag_names[SymbolTag::INT_FROM_UBV] = "ubv_to_int";
    }
    set_logic(logic);
}

SmtLibTermPrinter::~SmtLibTermPrinter() {}

// The arithmetic of a logic is the last part of its name: LRA, NRA and RDL
// have no integers (LIRA and NIRA have both), IDL and RDL only differences.
void SmtLibTermPrinter::set_logic(const std::string &name)
{
    logic = name;
    auto says = [&](const char *part) { return name.find(part) != std::string::npos; };
    integers_absent = says("LRA") || says("NRA") || says("RDL");
    differences_only = says("IDL") || says("RDL");
}

// ---------------------------------------------------------------------------
// Atoms: sorts, symbols, numbers

std::string SmtLibTermPrinter::print_sort(const Type *sort)
{
    auto it = sort_names.find(sort);
    if (it != sort_names.end()) {
        return it->second;
    }
    TermManager *m = manager_;
    if (smtlib1 && sort == m->get_bool_type()) {
        throw error("SMT-LIB v1 format doesn't have an explicit Bool type");
    }
    std::string text;
    const Type *index = nullptr;
    const Type *element = nullptr;
    uint64_t w = 0;
    uint64_t e = 0;
    uint64_t mw = 0;
    TermManager::TypeVector args;
    const Type *result = nullptr;
    if (!smtlib1) {
        if (m->is_array_type(sort, &index, &element)) {
            text = "(Array " + print_sort(index) + " " + print_sort(element) + ")";
        } else if (m->is_bv_type(sort, &w)) {
            text = "(_ BitVec " + std::to_string(w) + ")";
        } else if (m->is_fp_type(sort, &e, &mw)) {
            text = "(_ FloatingPoint " + std::to_string(e) + " " + std::to_string(mw + 1) + ")";
        } else {
            // a sort no declaration printed (a model's sorts, say): its own name
            text = sort->to_string();
        }
    } else if (m->is_function_type(sort, &args, &result)) {
        for (const Type *a : args) {
            text += print_sort(a) + " ";
        }
        if (result != m->get_bool_type()) {
            text += print_sort(result);
        }
    } else if (m->is_array_type(sort, &index, &element)) {
        uint64_t iw = 0;
        uint64_t ew = 0;
        if (index == m->get_int_type() && element == m->get_int_type()) {
            text = "Array";
        } else if (!m->is_bv_type(index, &iw)) {
            throw error("unsupported index type for Array: " + index->to_string(Type::kMessageLength));
        } else if (!m->is_bv_type(element, &ew)) {
            throw error("unsupported element type for Array: " + element->to_string(Type::kMessageLength));
        } else {
            text = "Array[" + std::to_string(iw) + ":" + std::to_string(ew) + "]";
        }
    } else if (m->is_bv_type(sort, &w)) {
        text = "BitVec[" + std::to_string(w) + "]";
    } else if (m->is_fp_type(sort) || m->is_fp_rounding_type(sort)) {
        throw error("type " + sort->to_string(Type::kMessageLength) + " unsupported in SMT-LIB v1");
    }
    sort_names[sort] = text;
    return text;
}

// A sort declared again gets a new name; the texts of the compound sorts
// built on its old name are made again when next needed.
void SmtLibTermPrinter::rename_sort(const Type *sort, const std::string &name)
{
    std::vector<const Type *> stale;
    for (const auto &entry : sort_names) {
        if (manager_->is_array_type(entry.first) || manager_->is_function_type(entry.first)) {
            stale.push_back(entry.first);
        }
    }
    for (const Type *t : stale) {
        sort_names.erase(t);
    }
    sort_names[sort] = name;
}

void SmtLibTermPrinter::reject_symbol(const Symbol *s) const
{
    throw error(std::string("can't print interpreted symbol ") + s->name + "in SMT-LIB format");
}

std::string SmtLibTermPrinter::print_symbol_name(const Symbol *s)
{
    auto it = symbol_names.find(s);
    if (it != symbol_names.end()) {
        return it->second;
    }
    TermManager *m = manager_;
    if (m->is_equality(s)) {
        return symbol_names[s] = "=";
    }
    if (m->is_term_ite(s)) {
        return symbol_names[s] = "ite";
    }
    if (!m->is_interpreted(s)) {
        return quote_name(s->name);
    }
    auto tag_it = tag_names.find(m->symbol_tag(s));
    if (tag_it != tag_names.end()) {
        return tag_it->second;
    }
    Number value;
    std::string text = m->get_number(s, &value) ? numeral_text(s, value) : indexed_symbol_text(s);
    symbol_names[s] = text;
    return text;
}

// A symbol this printer declares is written under its own name, quoted
// where needed, unless it is one of the reader's own values (the choice of
// fp.max between two zeros, the value at a divisor of zero: names that
// begin with a point, which SMT-LIB reserves for solvers, so that a reader
// may refuse to see them declared, as ours and cvc5 do) or another symbol
// was declared under that name already (a substitute taken before the
// script declared the name). It is then written under the name without its
// leading points, with "_" appended until no symbol has the name and none
// was declared under it. A term printed without declarations keeps the
// reader's names, which a reader of the same script makes again.
std::string SmtLibTermPrinter::declared_symbol_name(const Symbol *s)
{
    auto it = symbol_names.find(s);
    if (it != symbol_names.end()) {
        return it->second;
    }
    std::string text = quote_name(s->name);
    const bool reserved = !smtlib1 && is_reader_own_name(s->name);
    if (reserved || written_names.contains(text)) {
        std::string base = s->name;
        base.erase(0, base.find_first_not_of('.'));
        if (base.empty()) {
            base = "_";
        }
        while (manager_->get_signature()->find(base.c_str()) || written_names.contains(quote_name(base))) {
            base += "_";
        }
        text = quote_name(base);
    }
    written_names.insert(text);
    symbol_names[s] = text;
    return text;
}

std::string SmtLibTermPrinter::indexed_symbol_text(const Symbol *s)
{
    TermManager *m = manager_;
    const bool v1 = smtlib1;
    uint64_t a = 0;
    uint64_t b = 0;
    uint64_t e = 0;
    uint64_t mw = 0;
    auto fp_target = [&](const char *op) {
        return std::string("(_ ") + op + " " + std::to_string(e) + " " + std::to_string(mw + 1) + ")";
    };
    auto v2_or_v1 = [&](const char *op, uint64_t n) {
        return v1 ? std::string(op) + "[" + std::to_string(n) + "]"
                  : std::string("(_ ") + op + " " + std::to_string(n) + ")";
    };
    switch (m->symbol_tag(s)) {
    case SymbolTag::ARRAY_CONST: {
        const Type *index = nullptr;
        const Type *element = nullptr;
        m->is_array_const(s, &index, &element);
        if (!v1) {
            return "(as const " + print_sort(s->get_result_type()) + ")";
        }
        uint64_t iw = 0;
        uint64_t ew = 0;
        if (index == m->get_int_type() && element == m->get_int_type()) {
            return "const";
        }
        if (m->is_bv_type(index, &iw) && m->is_bv_type(element, &ew)) {
            return "const[" + std::to_string(iw) + ":" + std::to_string(ew) + "]";
        }
        break;
    }
    case SymbolTag::BV_ROL:
        m->is_bv_rol(s, &a);
        return v2_or_v1("rotate_left", a);
    case SymbolTag::BV_ROR:
        m->is_bv_ror(s, &a);
        return v2_or_v1("rotate_right", a);
    case SymbolTag::INT_MOD_CONGR: {
        Number n;
        m->is_int_mod_congr(s, &n);
        return v1 ? "divisible[" + n.to_str() + "]" : "(_ divisible " + n.to_str() + ")";
    }
    case SymbolTag::BV_EXTRACT:
        m->is_bv_extract(s, &a, &b);
        return v1 ? "extract[" + std::to_string(a) + ":" + std::to_string(b) + "]"
                  : "(_ extract " + std::to_string(a) + " " + std::to_string(b) + ")";
    case SymbolTag::BV_ZEXT:
        m->is_bv_zext(s, &a);
        return v2_or_v1("zero_extend", a);
    case SymbolTag::BV_SEXT:
        m->is_bv_sext(s, &a);
        return v2_or_v1("sign_extend", a);
    case SymbolTag::FP_CAST:
        if (!v1) {
            m->is_fp_cast(s, nullptr, nullptr, &e, &mw);
            return fp_target("to_fp");
        }
        break;
    case SymbolTag::FP_FROM_SBV:
        if (!v1) {
            m->is_fp_from_sbv(s, nullptr, &e, &mw);
            return fp_target("to_fp");
        }
        break;
    case SymbolTag::FP_FROM_REAL:
        if (!v1) {
            m->is_fp_from_real(s, &e, &mw);
            return fp_target("to_fp");
        }
        break;
    case SymbolTag::FP_FROM_IEEEBV:
        if (!v1) {
            m->is_fp_from_ieeebv(s, &e, &mw);
            return fp_target("to_fp");
        }
        break;
    case SymbolTag::FP_FROM_UBV:
        if (!v1) {
            m->is_fp_from_ubv(s, nullptr, &e, &mw);
            return fp_target("to_fp_unsigned");
        }
        break;
    case SymbolTag::FP_TO_BV:
        if (!v1) {
            if (m->is_fp_to_ubv(s, nullptr, nullptr, &a)) return "(_ fp.to_ubv " + std::to_string(a) + ")";
            m->is_fp_to_bv(s, nullptr, nullptr, &a);
            return "(_ fp.to_sbv " + std::to_string(a) + ")";
        }
        break;
    case SymbolTag::INT_TO_BV:
        if (!v1) {
            m->is_int_to_bv(s, &a);
            return "(_ to_bv " + std::to_string(a) + ")";
        }
        break;
    default:
        break;
    }
    reject_symbol(s);
}

std::string SmtLibTermPrinter::numeral_text(const Symbol *s, const Number &v)
{
    TermManager *m = manager_;
    const Type *sort = s->get_result_type();
    uint64_t w = 0;
    uint64_t e = 0;
    uint64_t mw = 0;
    if (m->is_bv_type(sort, &w)) {
        if (smtlib1) {
            return "bv" + number_text(v) + "[" + std::to_string(w) + "]";
        }
        int format = options_ ? options_->bv_number_format : 0;
        if (format == 1 || (format == 2 && w % 4 != 0)) {
            return bv_binary_text(v, w);
        }
        if (format == 2) {
            return bv_hex_text(v, w);
        }
        return "(_ bv" + number_text(v) + " " + std::to_string(w) + ")";
    }
    if (m->is_fp_type(sort, &e, &mw)) {
        if (smtlib1) {
            reject_symbol(s);
        }
        const std::string widths = std::to_string(e) + " " + std::to_string(mw + 1);
        IEEEFloat f = IEEEFloat::from_bits(v, e, mw);
        if (f.is_inf()) {
            return (f.is_negative() ? "(_ -oo " : "(_ +oo ") + widths + ")";
        }
        if (f.is_nan()) {
            return "(_ NaN " + widths + ")";
        }
        int format = options_ ? options_->fp_number_format : 0;
        if (format == 0) {
            return "((_ to_fp " + widths + ") (_ bv" + number_text(v) + " " + std::to_string(e + mw + 1) + "))";
        }
        if (format == 2) {
            bool negative = f.is_negative();
            f.set_sign(false);
            std::string magnitude = f.to_decimal_string();
            if (negative) {
                magnitude = "(- " + magnitude + ")";
            }
            return "((_ to_fp " + widths + ") RTZ " + magnitude + ")";
        }
        Number exponent;
        Number::shift_right(v, mw, exponent);
        return std::string("(fp ") + (v.test_bit(e + mw) ? "#b1" : "#b0") + " " + bv_binary_text(exponent, e) + " " +
               bv_binary_text(v, mw) + ")";
    }
    return number_text(v);
}

std::string SmtLibTermPrinter::number_text(const Number &n, bool as_real) const
{
    std::string text;
    const bool negative = n.sign() < 0;
    if (negative) {
        text = smtlib1 ? "(~ " : "(- ";
    }
    Number a = n.abs();
    const char *point = as_real ? ".0" : "";
    if (a.is_integer()) {
        text += a.to_str() + point;
    } else {
        text += "(/ " + a.numerator().to_str() + point + " " + a.denominator().to_str() + point + ")";
    }
    if (negative) {
        text += ")";
    }
    return text;
}

std::string SmtLibTermPrinter::value_text(const Term *v, const Type *sort)
{
    TermManager *m = manager_;
    Number value;
    const Type *index = nullptr;
    const Type *element = nullptr;
    if (!sort) {
        // no sort to write the value as: the term as it is
    } else if (v->get_arity() == 0 && sort == m->get_real_type() && m->get_number(v->get_symbol(), &value)) {
        return number_text(value, true);
    } else if (m->is_array_type(sort, &index, &element) && v->get_type() == sort) {
        switch (m->symbol_tag(v->get_symbol())) {
        case SymbolTag::ARRAY_CONST:
            return "(" + print_symbol_name(v->get_symbol()) + " " + value_text(v->get_arg(0), element) + ")";
        case SymbolTag::ARRAY_WRITE:
            return "(store " + value_text(v->get_arg(0), sort) + " " + value_text(v->get_arg(1), index) + " " +
                   value_text(v->get_arg(2), element) + ")";
        default:
            break;
        }
    }
    std::ostringstream out;
    print_term(out, v);
    return out.str();
}

std::string SmtLibTermPrinter::bv_binary_text(const Number &value, size_t width) const
{
    std::string text = "#b";
    text.reserve(width + 2);
    for (size_t i = width; i > 0; --i) {
        text += value.test_bit(i - 1) ? '1' : '0';
    }
    return text;
}

std::string SmtLibTermPrinter::bv_hex_text(const Number &value, size_t width) const
{
    mpz_class big = value.get_num();
    std::string digits = big.get_str(16);
    size_t wanted = width / 4;
    if (digits.size() < wanted) {
        digits.insert(0, wanted - digits.size(), '0');
    }
    return "#x" + digits;
}

std::string SmtLibTermPrinter::quote_name(const std::string &name) const
{
    auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string out;
    if (!smtlib1) {
        if (name.empty()) {
            return out;
        }
        if (name == "||") {
            return name; // the empty symbol as the reader names it
        }
        static const std::string extra = "!$%&*+-./<=>?@^_~";
        // the reserved words of the standard, which a reader takes for
        // themselves unless they are quoted
        static const std::set<std::string> reserved = {
            "!", "_", "as", "BINARY", "DECIMAL", "exists", "forall", "HEXADECIMAL", "let", "match", "NUMERAL",
            "par", "STRING", "assert", "check-sat", "check-sat-assuming", "declare-const", "declare-datatype",
            "declare-datatypes", "declare-fun", "declare-sort", "define-const", "define-fun", "define-fun-rec",
            "define-funs-rec", "define-sort", "echo", "exit", "get-assertions", "get-assignment", "get-info",
            "get-model", "get-option", "get-proof", "get-unsat-assumptions", "get-unsat-core", "get-value", "pop",
            "push", "reset", "reset-assertions", "set-info", "set-logic", "set-option"};
        bool quote = is_digit(name[0]) || reserved.count(name) != 0;
        for (char c : name) {
            if (!is_letter(c) && !is_digit(c) && extra.find(c) == std::string::npos) {
                quote = true;
            }
        }
        if (!quote) {
            return name;
        }
        out = "|";
        for (char c : name) {
            if (c == '|') {
                out += '\\';
            }
            out += c;
        }
        out += "|";
        return out;
    }
    if (!name.empty() && !is_letter(name[0]) && name[0] != '_') {
        out = "_";
    }
    for (char c : name) {
        if (is_letter(c) || is_digit(c) || c == '_' || c == '.') {
            out += c;
        } else {
            out += "_h" + std::to_string(static_cast<int>(static_cast<unsigned char>(c))) + "_";
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Drivers

void SmtLibTermPrinter::collect_declarations(const Term *t, Declarations &decls)
{
    walk_dag(
        t, [](const Term *) { return Visit::DESCEND; },
        [&](const Term *u) {
            decls.symbols.insert(u->symbol);
            const Type *sort = u->symbol->get_result_type();
            decls.sorts.insert(sort);
            // Sorts that appear only inside an array sort must be declared too.
            const Type *index = nullptr;
            const Type *element = nullptr;
            while (manager_->is_array_type(sort, &index, &element)) {
                if (!manager_->is_array_type(index)) {
                    decls.sorts.insert(index);
                }
                decls.sorts.insert(element);
                sort = element;
            }
        });
}

void SmtLibTermPrinter::print_declarations(std::ostream &out, const Declarations &decls)
{
    for (const Type *s : decls.sorts) {
        print_sort_declaration(out, s);
    }
    for (const Symbol *f : decls.symbols) {
        print_function_declaration(out, f);
    }
}

void SmtLibTermPrinter::make_unique_name(std::string &name) const
{
    while (manager_->get_signature()->find(name.c_str())) {
        name += "_";
    }
}

// Whether d is the disequality of two terms, (not (= a b)) (or, between
// formulas, (not (iff a b)), which SMT-LIB v1 cannot write as distinct).
bool SmtLibTermPrinter::disequality_operands(const Term *d, const Term *&a, const Term *&b) const
{
    if (manager_->symbol_tag(d->get_symbol()) != SymbolTag::NOT) {
        return false;
    }
    const Term *e = d->get_arg(0);
    const SymbolTag tag = manager_->symbol_tag(e->get_symbol());
    if ((tag != SymbolTag::EQ && (tag != SymbolTag::IFF || smtlib1)) || e->get_arity() != 2) {
        return false;
    }
    a = e->get_arg(0);
    b = e->get_arg(1);
    return true;
}

// The operands of the distinct whose expansion by the reader the m `pairs`
// are: the disequalities of every pair i < j of three or more terms, in the
// order i, then j (first to last), each the very term the reader makes of
// the pair. Empty when they are not one.
std::vector<const Term *> SmtLibTermPrinter::distinct_operands(const Term *const *pairs, size_t m) const
{
    size_t n = 3;
    while (n * (n - 1) / 2 < m) {
        ++n;
    }
    const Term *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    if (m < 3 || n * (n - 1) / 2 != m || !disequality_operands(pairs[0], a, b) ||
        !disequality_operands(pairs[1], c, d)) {
        return {};
    }
    // The first n - 1 pairs share the first operand.
    const Term *first = a == c || a == d ? a : b;
    std::vector<const Term *> ops{first};
    for (size_t k = 0; k + 1 < n; ++k) {
        if (!disequality_operands(pairs[k], a, b) || (a != first && b != first)) {
            return {};
        }
        ops.push_back(a == first ? b : a);
    }
    const bool formulas = manager_->symbol_tag(pairs[0]->get_arg(0)->get_symbol()) == SymbolTag::IFF;
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j, ++k) {
            if (!disequality_operands(pairs[k], a, b) || !((a == ops[i] && b == ops[j]) || (a == ops[j] && b == ops[i]))) {
                return {};
            }
            const Term *same = formulas ? manager_->make_iff(ops[i], ops[j]) : manager_->make_equal(ops[i], ops[j]);
            if (manager_->make_not(same) != pairs[k]) {
                return {};
            }
        }
    }
    return ops;
}

// The distinct expansions in the chain of conjunctions of disequalities
// that t tops (its first conjunct innermost): the whole chain, or else the
// longest link below the top that is one (the rest of the conjuncts follow
// it), recorded in `found` by the link that tops it. Each chain is looked
// at once, from its top, its links marked in `examined`.
void SmtLibTermPrinter::find_distinct(const Term *t, TermBits &examined, DistinctOperands &found) const
{
    std::vector<const Term *> links; // top first
    std::vector<const Term *> pairs; // last first
    const Term *a = nullptr, *b = nullptr;
    const Term *link = t;
    for (; manager_->symbol_tag(link->get_symbol()) == SymbolTag::AND && link->get_arity() == 2 &&
           !test_bit(examined, link->id) && disequality_operands(link->get_arg(1), a, b);
         link = link->get_arg(0)) {
        set_bit(examined, link->id);
        links.push_back(link);
        pairs.push_back(link->get_arg(1));
    }
    if (!disequality_operands(link, a, b)) {
        return; // a chain over something else, or one already looked at
    }
    pairs.push_back(link);
    std::reverse(pairs.begin(), pairs.end());
    // Longest first: link k (from the top) holds the first m - k pairs.
    for (size_t k = 0; k < links.size(); ++k) {
        const size_t m = pairs.size() - k;
        size_t n = 3;
        while (n * (n - 1) / 2 < m) {
            ++n;
        }
        if (n * (n - 1) / 2 != m) {
            continue;
        }
        std::vector<const Term *> ops = distinct_operands(pairs.data(), m);
        if (!ops.empty()) {
            found[links[k]] = std::move(ops);
            return;
        }
    }
}

bool SmtLibTermPrinter::difference_operands(const Term *t, const Term *&a, const Term *&b) const
{
    if (manager_->symbol_tag(t->get_symbol()) != SymbolTag::PLUS || t->get_arity() != 2) {
        return false;
    }
    for (uint64_t i = 0; i < 2; ++i) {
        const Term *p = t->get_arg(1 - i);
        Number k;
        if (manager_->symbol_tag(p->get_symbol()) == SymbolTag::TIMES && p->get_arity() == 2 &&
            manager_->get_number(p->get_arg(0)->get_symbol(), &k) && k == Number(-1)) {
            a = t->get_arg(i);
            b = p->get_arg(1);
            return true;
        }
    }
    return false;
}

std::string SmtLibTermPrinter::print_definitions(std::ostream &out, const Term *root, Definitions &defs)
{
    std::vector<std::string> texts;
    std::string name;
    TermBits examined;
    DistinctOperands distincts;
    // t written as `text`, whose operands are defined already: its own
    // definition, or the text itself where t gets no name.
    auto define_whole = [&](const Term *t, const std::string &text) {
        std::string own;
        definition_name(t, own);
        if (own.empty()) {
            defs[t] = text;
            return;
        }
        defs[t] = own;
        open_definition(out, own, t);
        out << text;
        close_definition(out, t);
    };
    // A distinct the reader expanded is printed as distinct: its expansion
    // is quadratic in its operands, and it reads back as the same term.
    auto print_distinct = [&](const Term *t) {
        find_distinct(t, examined, distincts);
        auto found = distincts.find(t);
        if (found == distincts.end()) {
            return false;
        }
        const std::vector<const Term *> ops = found->second;
        std::string text = "(distinct";
        for (const Term *a : ops) {
            text += " " + print_definitions(out, a, defs);
        }
        define_whole(t, text + ")");
        return true;
    };
    // In a difference logic a - b is written as such, the product (-1) * b
    // that the sum holds never on its own: a solver of the logic refuses a
    // product, also one a definition names. Read back it is the same sum
    // (its summands in this order).
    auto print_difference = [&](const Term *t) {
        const Term *a = nullptr;
        const Term *b = nullptr;
        if (!difference_operands(t, a, b)) {
            return false;
        }
        const std::string first = print_definitions(out, a, defs);
        define_whole(t, "(- " + first + " " + print_definitions(out, b, defs) + ")");
        return true;
    };
    walk_dag(
        root,
        [&](const Term *t) {
            if (defs.contains(t) || (manager_->symbol_tag(t->get_symbol()) == SymbolTag::AND && print_distinct(t)) ||
                (differences_only && print_difference(t))) {
                return Visit::SKIP;
            }
            return Visit::DESCEND;
        },
        [&](const Term *t) {
            if (defs.contains(t)) {
                return;
            }
            texts.clear();
            for (uint64_t i = 0; i < t->get_arity(); ++i) {
                texts.push_back(defs.find(t->get_arg(i))->second);
            }
            name.clear();
            definition_name(t, name);
            if (!name.empty()) {
                defs[t] = name;
                open_definition(out, name, t);
                print_application(out, t, texts);
                close_definition(out, t);
            } else {
                inline_stream_.str("");
                inline_stream_.clear();
                print_application(inline_stream_, t, texts);
                defs[t] = inline_stream_.str();
            }
        });
    return defs.find(root)->second;
}

void SmtLibTermPrinter::print_formula(std::ostream &out, const Term *formula)
{
    Declarations decls;
    collect_declarations(formula, decls);
    print_header(out);
    print_declarations(out, decls);
    open_assertion(out);
    Definitions defs;
    std::string text = print_definitions(out, formula, defs);
    extra_hook(out);
    print_top_term(out, text, formula);
    print_footer(out);
}

void SmtLibTermPrinter::print_formulas(std::ostream &out, const std::vector<const Term *> &formulas,
                                       bool assert_each)
{
    if (assert_each && smtlib1 && formulas.size() > 1) {
        throw error("an SMT-LIB v1 benchmark has a single formula: can't assert each of " +
                    std::to_string(formulas.size()) + " formulas");
    }
    Declarations decls;
    for (const Term *f : formulas) {
        collect_declarations(f, decls);
    }
    print_header(out);
    print_declarations(out, decls);
    if (assert_each && !formulas.empty()) {
        assert_each_formula(out, formulas);
        return;
    }
    open_assertion(out);
    Definitions defs;
    std::string name;
    for (const Term *f : formulas) {
        std::string text = print_definitions(out, f, defs);
        name.clear();
        definition_name(f, name);
        // A formula without a definition name (a plain constant) is already
        // complete as its text: nothing to define.
        if (name.empty() || text == name) {
            continue;
        }
        open_definition(out, name, f);
        out << text;
        close_definition(out, f);
        defs[f] = name;
    }
    print_top_term(out, "true", manager_->get_true_term());
    extra_hook(out);
    print_footer(out);
}

// One complete assertion per formula. Definitions that are commands serve
// every later assertion; let bindings close with the assertion that opened
// them, so the next assertion binds what it uses afresh.
void SmtLibTermPrinter::assert_each_formula(std::ostream &out, const std::vector<const Term *> &formulas)
{
    Definitions defs;
    for (size_t i = 0; i < formulas.size(); ++i) {
        open_assertion(out);
        const std::string text = print_definitions(out, formulas[i], defs);
        print_top_term(out, text, formulas[i]);
        if (i + 1 == formulas.size()) {
            extra_hook(out);
        }
        if (open_bindings > 0) {
            defs.clear();
        }
        print_footer(out);
    }
}

void SmtLibTermPrinter::print_body(std::ostream &out, const Term *t, bool newline)
{
    body_only = true;
    newline_after_binding = newline;
    try {
        print_formula(out, t);
    } catch (...) {
        newline_after_binding = true;
        body_only = false;
        throw;
    }
    newline_after_binding = true;
    body_only = false;
}

void SmtLibTermPrinter::print_term(std::ostream &out, const Term *t) { run_print_term(out, t); }

void SmtLibTermPrinter::print_term_on_one_line(std::ostream &out, const Term *t)
{
    SwitchFor one_line(newline_after_binding, false);
    print_term(out, t);
}

void SmtLibTermPrinter::run_print_term(std::ostream &out, const Term *root)
{
    // How many parents each term has, a distinct the reader expanded
    // counting as one term over its operands (it is printed as distinct:
    // its expansion is quadratic in them). Tops are met before the links
    // below them, as find_distinct needs.
    HashMap<const Term *, uint64_t> counts;
    DistinctOperands distincts;
    TermBits examined, seen;
    std::vector<const Term *> todo{root}, order;
    // the terms with a parent of another symbol (the root has one outside)
    TermBits foreign;
    set_bit(seen, root->id);
    set_bit(foreign, root->id);
    auto parent_of = [&](const Term *p, const Term *a, bool as_distinct) {
        ++counts[a];
        if (as_distinct || a->symbol != p->symbol) set_bit(foreign, a->id);
        if (!test_bit(seen, a->id)) {
            set_bit(seen, a->id);
            todo.push_back(a);
        }
    };
    while (!todo.empty()) {
        const Term *t = todo.back();
        todo.pop_back();
        counts[t];
        order.push_back(t);
        if (manager_->symbol_tag(t->get_symbol()) == SymbolTag::AND) find_distinct(t, examined, distincts);
        if (auto d = distincts.find(t); d != distincts.end()) {
            for (const Term *a : d->second) parent_of(t, a, true);
            continue;
        }
        for (uint64_t i = 0; i < t->get_arity(); ++i) parent_of(t, t->get_arg(i), false);
    }
    struct Restore {
        const DistinctOperands *&held;
        ~Restore() { held = nullptr; }
    } restore{plain_distincts_};
    plain_distincts_ = &distincts;
    if (flatten_chains) {
        // A link of a chain whose every parent is a chain of its symbol is
        // written out inside each of them, unnamed: the n-ary applications
        // the chains stand for then need no name for the parts they have
        // in common (the and-inverter graph shares sub-conjunctions between
        // conjunctions, the sums of bounds share partial sums). Its
        // operands are then met once in each parent's text: a term's
        // count becomes the number of places its text is written, taken
        // parents before children (a term's arguments are older than the
        // term) and stopping at 2, all that naming asks.
        auto chain = [&](const Term *t) {
            return t->symbol == manager_->get_and_symbol() || t->symbol == manager_->get_or_symbol() ||
                   manager_->symbol_tag(t->symbol) == SymbolTag::PLUS;
        };
        std::sort(order.begin(), order.end(), [](const Term *a, const Term *b) { return a->id > b->id; });
        // A sum is no conjunction: a summand met twice counts twice, so the
        // walk of a sum cannot skip a link it met before. A link of sums is
        // therefore written out in its parents only where no shared link of
        // sums lies below it, which keeps the walks of sums trees.
        TermBits nests;
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            const Term *t = *it;
            if (manager_->symbol_tag(t->symbol) != SymbolTag::PLUS) continue;
            for (uint64_t i = 0; i < t->get_arity(); ++i) {
                const Term *a = t->get_arg(i);
                if (a->symbol == t->symbol && (counts[a] > 1 || test_bit(nests, a->id))) set_bit(nests, t->id);
            }
        }
        auto inlined = [&](const Term *t) {
            return chain(t) && !test_bit(foreign, t->id) && !distincts.count(t) && !test_bit(nests, t->id);
        };
        HashMap<const Term *, uint64_t> places;
        places[root] = 1;
        auto add = [&](const Term *a, uint64_t n) {
            uint64_t &k = places[a];
            k = std::min<uint64_t>(2, k + n);
        };
        for (const Term *t : order) {
            const uint64_t n = inlined(t) ? places[t] : 1;
            if (auto d = distincts.find(t); d != distincts.end()) {
                for (const Term *a : d->second) add(a, n);
                continue;
            }
            for (uint64_t i = 0; i < t->get_arity(); ++i) add(t->get_arg(i), n);
        }
        for (auto &kv : counts) kv.second = inlined(kv.first) ? 1 : places[kv.first];
    }
    std::vector<const Term *> shared;
    for (const auto &kv : counts) {
        if (kv.second > 1 && kv.first->get_arity() > 0) {
            shared.push_back(kv.first);
        }
    }
    std::sort(shared.begin(), shared.end(), [](const Term *a, const Term *b) { return a->id < b->id; });
    HashMap<const Term *, std::string> names;
    int opened = 0;
    for (const Term *t : shared) {
        std::string name;
        definition_name(t, name);
        std::string text = plain_text(t, names);
        names[t] = name;
        open_definition(out, name, t);
        ++opened;
        out << text;
        close_definition(out, t);
    }
    out << plain_text(root, names);
    for (int i = 0; i < opened; ++i) {
        out << ")";
    }
    open_bindings -= opened;
}

bool SmtLibTermPrinter::is_integer_quotient(const Term *t, const Term **dividend) const
{
    if (t->symbol != manager_->get_floor_symbol() || t->get_arity() != 1) return false;
    const Term *product = t->get_arg(0);
    if (product->get_arity() != 2 || (product->symbol != manager_->get_rat_times_symbol() &&
                                      product->symbol != manager_->get_int_times_symbol()))
        return false;
    Number q;
    if (!manager_->get_number(product->get_arg(0)->symbol, &q) || q.sign() <= 0 || !q.reciprocal().is_integer() ||
        product->get_arg(1)->get_type() != manager_->get_int_type())
        return false;
    *dividend = product->get_arg(1);
    return true;
}

// A bound sum <= c with summands of negative coefficient, written with those
// on the right-hand side and the constant on the side where it is positive:
// x - y <= -3 as x + 3 <= y. False when t is no such bound.
bool SmtLibTermPrinter::balanced_bound(const Term *t, const HashMap<const Term *, std::string> &shared,
                                       std::string &out)
{
    const Term *sum = t->get_arg(0);
    Number c;
    if (!manager_->get_number(t->get_arg(1)->symbol, &c) || manager_->symbol_tag(sum->symbol) != SymbolTag::PLUS ||
        shared.find(sum) != shared.end())
        return false;
    const bool real = sum->get_type() == manager_->get_real_type();
    auto text_of = [&](const Term *u) {
        auto it = shared.find(u);
        return it != shared.end() ? it->second : plain_text(u, shared);
    };
    std::vector<std::string> sides[2]; // [0] left, [1] right
    std::vector<const Term *> todo{sum};
    while (!todo.empty()) {
        const Term *u = todo.back();
        todo.pop_back();
        if (u == sum || (manager_->symbol_tag(u->symbol) == SymbolTag::PLUS && shared.find(u) == shared.end())) {
            for (uint64_t i = u->get_arity(); i > 0; --i) todo.push_back(u->get_arg(i - 1));
            continue;
        }
        Number k(1);
        const Term *x = u;
        if (u->get_arity() == 0 && manager_->get_number(u->symbol, &k)) return false;
        if (manager_->symbol_tag(u->symbol) == SymbolTag::TIMES && u->get_arity() == 2 &&
            shared.find(u) == shared.end() && manager_->get_number(u->get_arg(0)->symbol, &k))
            x = u->get_arg(1);
        const Number a = k.abs();
        sides[k.sign() < 0].push_back(a == Number(1) ? text_of(x) : "(* " + number_text(a, real) + " " + text_of(x) + ")");
    }
    if (sides[1].empty()) return false;
    if (!c.is_zero()) sides[c.sign() > 0].push_back(number_text(c.abs(), real));
    auto side = [&](const std::vector<std::string> &v) {
        if (v.empty()) return number_text(Number(0), real);
        if (v.size() == 1) return v[0];
        std::string s = "(+";
        for (const std::string &x : v) s += " " + x;
        return s + ")";
    };
    out = "(" + print_symbol_name(t->symbol) + " " + side(sides[0]) + " " + side(sides[1]) + ")";
    return true;
}

std::string SmtLibTermPrinter::plain_text(const Term *t, const HashMap<const Term *, std::string> &shared)
{
    if (t->get_arity() == 0) {
        return print_symbol_name(t->symbol);
    }
    auto arg_text = [&](const Term *a) {
        auto it = shared.find(a);
        return it != shared.end() ? it->second : plain_text(a, shared);
    };
    if (plain_distincts_) {
        if (auto d = plain_distincts_->find(t); d != plain_distincts_->end()) {
            std::string text = "(distinct";
            for (const Term *a : d->second) text += " " + arg_text(a);
            return text + ")";
        }
    }
    if (const Term *dividend = nullptr; !smtlib1 && is_integer_quotient(t, &dividend)) {
        // the floor of an integer over a positive integer, as arithmetic
        // interpolants give it: the integer division, which needs no reals
        Number q;
        manager_->get_number(t->get_arg(0)->get_arg(0)->symbol, &q);
        return "(div " + arg_text(dividend) + " " + q.reciprocal().to_str() + ")";
    }
    if (flatten_chains && manager_->symbol_tag(t->symbol) == SymbolTag::LEQ && t->get_arity() == 2) {
        std::string moved;
        if (balanced_bound(t, shared, moved)) return moved;
    }
    if (flatten_chains && manager_->symbol_tag(t->symbol) == SymbolTag::NOT) {
        // the negation of a bound that is written nowhere else, as the
        // strict bound the other way: one application where it took two
        const Term *b = t->get_arg(0);
        if (manager_->symbol_tag(b->symbol) == SymbolTag::LEQ && b->get_arity() == 2 && shared.find(b) == shared.end())
            return "(< " + arg_text(b->get_arg(1)) + " " + arg_text(b->get_arg(0)) + ")";
    }
    std::string text = "(" + print_symbol_name(t->symbol);
    if (flatten_chains && (t->symbol == manager_->get_and_symbol() || t->symbol == manager_->get_or_symbol() ||
                           manager_->symbol_tag(t->symbol) == SymbolTag::PLUS)) {
        // A chain of binary conjunctions (disjunctions), as the and-inverter
        // graph gives them back, is written as one: its inner links that no
        // binding names are left out, operands in order. So is a chain of
        // binary sums, as the arithmetic interpolants are built.
        // an operand met twice in a conjunction (disjunction) is written
        // once, and a link met twice is walked once: the links shared
        // between links nest, and walking every path through them took
        // time exponential in their depth
        const bool idempotent = manager_->symbol_tag(t->symbol) != SymbolTag::PLUS;
        std::unordered_set<const Term *> written, walked;
        std::vector<const Term *> todo{t};
        while (!todo.empty()) {
            const Term *u = todo.back();
            todo.pop_back();
            if (u != t && (u->symbol != t->symbol || shared.find(u) != shared.end())) {
                if (!idempotent || written.insert(u).second) text += " " + arg_text(u);
                continue;
            }
            if (idempotent && !walked.insert(u).second) continue;
            for (uint64_t i = u->get_arity(); i > 0; --i) todo.push_back(u->get_arg(i - 1));
        }
        if (idempotent && written.size() == 1) return arg_text(*written.begin());
        return text + ")";
    }
    if (manager_->symbol_tag(t->symbol) == SymbolTag::INT_MOD_CONGR) {
        // Divisibility takes one argument: the difference of the two sides,
        // or the left side alone when the right one is 0.
        if (t->get_arg(1) == manager_->make_number(Number(0))) {
            return text + " " + arg_text(t->get_arg(0)) + ")";
        }
        return text + " (- " + arg_text(t->get_arg(0)) + " " + arg_text(t->get_arg(1)) + "))";
    }
    for (uint64_t i = 0; i < t->get_arity(); ++i) {
        text += " " + arg_text(t->get_arg(i));
    }
    return text + ")";
}

std::string SmtLibTermPrinter::definition_sort(const Term *t)
{
    return integers_absent && t->get_type() == manager_->get_int_type() ? "Real" : print_sort(t->get_type());
}

void SmtLibTermPrinter::print_application(std::ostream &out, const Term *t, const std::vector<std::string> &args)
{
    const Symbol *s = t->symbol;
    std::string name = print_symbol_name(s);
    if (t->get_arity() == 0) {
        out << name;
        return;
    }
    // A congruence a = b modulo N is written as the divisibility of a - b;
    // when b is the numeral 0 (as the readers build it) as that of a alone,
    // so that reading it back gives the same term.
    const bool congruence = manager_->symbol_tag(s) == SymbolTag::INT_MOD_CONGR &&
                            t->get_arg(1) != manager_->make_number(Number(0));
    const uint64_t arity = congruence || manager_->symbol_tag(s) != SymbolTag::INT_MOD_CONGR ? t->get_arity() : 1;
    out << "(" << name;
    if (congruence) {
        out << " (-";
    }
    TermManager::TypeVector arg_sorts;
    const bool coerce = !smtlib1 && manager_->is_function_type(s->type, &arg_sorts);
    for (uint64_t i = 0; i < arity; ++i) {
        Number value;
        if (coerce && i < arg_sorts.size() && arg_sorts[i] == manager_->get_real_type() &&
            t->get_arg(i)->get_type() == manager_->get_int_type() &&
            manager_->get_number(t->get_arg(i)->symbol, &value)) {
            // An integer numeral in a real position is written as a real
            // numeral: to_real would need the Int sort, which a logic such as
            // QF_LRA does not have, so the script would not read back.
            const std::string digits = value.abs().to_str() + ".0";
            out << " " << (value.sign() < 0 ? "(- " + digits + ")" : digits);
        } else if (coerce && !integers_absent && i < arg_sorts.size() &&
                   arg_sorts[i] == manager_->get_real_type() && t->get_arg(i)->get_type() == manager_->get_int_type()) {
            out << " (to_real " << args[i] << ")";
        } else {
            out << " " << args[i];
        }
    }
    if (congruence) {
        out << ")";
    }
    out << ")";
}

// ---------------------------------------------------------------------------
// SMT-LIB v2

SmtLib2TermPrinter::SmtLib2TermPrinter(TermManager *manager, const PrinterConfig *options, const std::string &logic,
                                       const std::string &status, bool use_define_fun,
                                       const Annotations *annotations)
    : SmtLibTermPrinter(false, manager, options, logic, status), use_define_fun(use_define_fun),
      annotations(annotations)
{
}

SmtLib2TermPrinter::~SmtLib2TermPrinter() {}
SmtLib2TermPrinterNoDefines::~SmtLib2TermPrinterNoDefines() {}

void SmtLib2TermPrinter::print_assertion(std::ostream &out, const Term *t, const std::string &attributes)
{
    body_only = true;
    assertion_mode = true;
    std::string saved = assertion_attributes;
    assertion_attributes = attributes;
    auto restore = [&]() {
        assertion_attributes = saved;
        assertion_mode = false;
        body_only = false;
    };
    try {
        if (!use_define_fun) {
            definitions.clear();
        }
        open_assertion(out);
        std::string text = print_definitions(out, t, definitions);
        print_top_term(out, text, t);
        print_footer(out);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void SmtLib2TermPrinter::print_term(std::ostream &out, const Term *t)
{
    SwitchFor body(body_only, true);
    run_print_term(out, t);
}

void SmtLib2TermPrinter::print_sort_declaration(std::ostream &out, const Type *sort)
{
    if (body_only || manager_->is_builtin_sort(sort)) {
        return;
    }
    std::string name = "U" + std::to_string(next_sort_index++);
    out << "(declare-sort " << name << " 0)\n";
    rename_sort(sort, name);
}

void SmtLib2TermPrinter::print_function_declaration(std::ostream &out, const Symbol *f)
{
    if (body_only || is_interpreted(f)) {
        return;
    }
    std::string text = "(declare-fun " + declared_symbol_name(f);
    TermManager::TypeVector args;
    const Type *result = nullptr;
    if (manager_->is_function_type(f->type, &args, &result)) {
        text += " (";
        for (size_t i = 0; i < args.size(); ++i) {
            text += (i ? " " : "") + print_sort(args[i]);
        }
        text += ") " + print_sort(result);
    } else {
        text += " () " + print_sort(f->type);
    }
    out << text << ")\n";
}

void SmtLib2TermPrinter::definition_name(const Term *t, std::string &name)
{
    if (t->get_arity() > 0 || (annotations && annotations->contains(t))) {
        name = ".def_" + std::to_string(t->id);
        make_unique_name(name);
    } else {
        name.clear();
    }
}

void SmtLib2TermPrinter::print_application(std::ostream &out, const Term *t, const std::vector<std::string> &args)
{
    if (!annotations || !annotations->contains(t)) {
        SmtLibTermPrinter::print_application(out, t, args);
        return;
    }
    auto it = annotations->find(t);
    out << "(! ";
    SmtLibTermPrinter::print_application(out, t, args);
    for (const auto &kv : it->second) {
        out << " :" << kv.first << " " << kv.second;
    }
    out << ")";
}

void SmtLib2TermPrinter::write_assert_open(std::ostream &out) const
{
    out << (assertion_attributes.empty() ? "(assert " : "(assert (! ");
}

void SmtLib2TermPrinter::open_assertion(std::ostream &out)
{
    if (use_define_fun || (body_only && !assertion_mode)) {
        return;
    }
    write_assert_open(out);
}

void SmtLib2TermPrinter::open_definition(std::ostream &out, const std::string &name, const Term *t)
{
    if (commands()) {
        out << "(define-fun " << name << " () " << definition_sort(t) << " ";
    } else {
        out << "(let ((" << name << " ";
        ++open_bindings;
    }
}

void SmtLib2TermPrinter::close_definition(std::ostream &out, const Term *)
{
    if (commands()) {
        out << ")\n";
    } else {
        out << "))" << (newline_after_binding ? "\n" : " ");
    }
}

void SmtLib2TermPrinter::print_header(std::ostream &out)
{
    open_bindings = 0;
    if (body_only) {
        return;
    }
    if (!logic.empty()) {
        out << "(set-logic " << logic << ")\n";
    }
    if (!status.empty()) {
        out << "(set-info :status " << status << ")\n";
    }
    out << "(set-info :source |printed by Drevlin|)\n";
}

void SmtLib2TermPrinter::print_footer(std::ostream &out)
{
    for (int i = 0; i < open_bindings; ++i) {
        out << ")";
    }
    if (script_mode()) {
        if (!assertion_attributes.empty()) {
            out << " " << assertion_attributes << ")";
        }
        out << ")";
    }
    out << "\n";
    open_bindings = 0;
}

void SmtLib2TermPrinter::print_top_term(std::ostream &out, const std::string &text, const Term *)
{
    if (commands()) {
        write_assert_open(out);
    }
    out << text;
}

// ---------------------------------------------------------------------------
// SMT-LIB v1

SmtLib1TermPrinter::~SmtLib1TermPrinter() {}

void SmtLib1TermPrinter::print_sort_declaration(std::ostream &out, const Type *sort)
{
    if (body_only || manager_->is_builtin_sort(sort)) {
        return;
    }
    std::string name = "U" + std::to_string(next_sort_index++);
    out << ":extrasorts (" << name << ")\n";
    rename_sort(sort, name);
}

void SmtLib1TermPrinter::print_function_declaration(std::ostream &out, const Symbol *f)
{
    if (body_only || is_interpreted(f)) {
        return;
    }
    const Type *bool_type = manager_->get_bool_type();
    std::string text = f->get_result_type() == bool_type ? ":extrapreds ((" : ":extrafuns ((";
    text += print_symbol_name(f);
    if (f->type != bool_type) {
        text += " " + print_sort(f->type);
    }
    out << text << "))\n";
}

void SmtLib1TermPrinter::definition_name(const Term *t, std::string &name)
{
    if (t->get_arity() == 0) {
        name.clear();
        return;
    }
    name = (t->get_type() == manager_->get_bool_type() ? "$def_" : "?def_") + std::to_string(t->id);
    make_unique_name(name);
}

void SmtLib1TermPrinter::open_assertion(std::ostream &out)
{
    if (!body_only) {
        out << "\n:formula\n";
    }
}

void SmtLib1TermPrinter::open_definition(std::ostream &out, const std::string &name, const Term *t)
{
    out << (t->get_type() == manager_->get_bool_type() ? "(flet (" : "(let (") << name << " ";
    ++open_bindings;
}

void SmtLib1TermPrinter::close_definition(std::ostream &out, const Term *)
{
    out << ")" << (newline_after_binding ? "\n" : " ");
}

void SmtLib1TermPrinter::print_header(std::ostream &out)
{
    open_bindings = 0;
    if (body_only) {
        return;
    }
    out << "(benchmark unnamed\n";
    if (!status.empty()) {
        out << ":status " << status << "\n";
    }
    if (!logic.empty()) {
        out << ":logic " << logic << "\n";
    }
    out << ":source { printed by Drevlin }\n";
}

void SmtLib1TermPrinter::print_footer(std::ostream &out)
{
    for (int i = 0; i < open_bindings; ++i) {
        out << ")";
    }
    if (!body_only) {
        out << "\n)\n";
    }
    open_bindings = 0;
}

void SmtLib1TermPrinter::print_top_term(std::ostream &out, const std::string &text, const Term *)
{
    if (newline_after_binding) {
        out << "\n" << text << "\n";
    } else {
        out << text;
    }
}

} // namespace drev
