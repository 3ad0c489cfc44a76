// The direct word clausifier's machinery (bit cache, trail, walk and
// dispatch, interface operations), its single-bit gates, and the handlers of
// Boolean terms, constants and variables.
#include "smt/bv/direct_word_clausifier.h"

#include <iostream>

#include "smt/utils/number.h"

namespace drev::bv {

namespace {
// Turns terms into clauses bit by bit. clausify_atom walks a term, and dispatch sends each visited
// term to the handler hooked to its symbol tag, or to a constant or variable handler when there is
// none. A handler reads its arguments' literals from the shared bit store, builds gates that write
// clauses to the sink, and stores its own literals, so arguments must have bits before the term
// that uses them. Literals are signed integers negated by sign; T and F are 1 and -1, so negating
// a constant also gives the right constant.
constexpr int T = 1;
constexpr int F = -1;
} // namespace

WordClausifier::WordClausifier(TermManager &tm) : tm_(tm), logger_(new Logger())
{
    // Tags left out here, ITE and the array operations among them, have no hook, so dispatch gives
    // such terms fresh variables if their type is a bit-vector or Boolean. The two floating-point
    // conversions are hooked later by set_fp_enabled.
    const std::pair<SymbolTag, HookFn> hooks[] = {
        {SymbolTag::BV_NOT, &WordClausifier::bitblast_bv_not},
        {SymbolTag::BV_OR, &WordClausifier::bitblast_bv_or},
        {SymbolTag::BV_AND, &WordClausifier::bitblast_bv_and},
        {SymbolTag::BV_XOR, &WordClausifier::bitblast_bv_xor},
        {SymbolTag::BV_LSHR, &WordClausifier::bitblast_bv_lshr},
        {SymbolTag::BV_ASHR, &WordClausifier::bitblast_bv_ashr},
        {SymbolTag::BV_LSHL, &WordClausifier::bitblast_bv_lshl},
        {SymbolTag::BV_ROL, &WordClausifier::bitblast_bv_rol},
        {SymbolTag::BV_ROR, &WordClausifier::bitblast_bv_ror},
        {SymbolTag::BV_EXTRACT, &WordClausifier::bitblast_bv_extract},
        {SymbolTag::BV_CONCAT, &WordClausifier::bitblast_bv_concat},
        {SymbolTag::BV_ZEXT, &WordClausifier::bitblast_bv_zext},
        {SymbolTag::BV_SEXT, &WordClausifier::bitblast_bv_sext},
        {SymbolTag::BV_NEG, &WordClausifier::bitblast_bv_neg},
        {SymbolTag::BV_ADD, &WordClausifier::bitblast_bv_add},
        {SymbolTag::BV_SUB, &WordClausifier::bitblast_bv_sub},
        {SymbolTag::BV_MUL, &WordClausifier::bitblast_bv_mul},
        {SymbolTag::BV_SDIV, &WordClausifier::bitblast_bv_sdiv},
        {SymbolTag::BV_SREM, &WordClausifier::bitblast_bv_srem},
        {SymbolTag::BV_UDIV, &WordClausifier::bitblast_bv_udiv},
        {SymbolTag::BV_UREM, &WordClausifier::bitblast_bv_urem},
        {SymbolTag::BV_ULT, &WordClausifier::bitblast_bv_ult},
        {SymbolTag::BV_ULE, &WordClausifier::bitblast_bv_ule},
        {SymbolTag::BV_SLT, &WordClausifier::bitblast_bv_slt},
        {SymbolTag::BV_SLE, &WordClausifier::bitblast_bv_sle},
        {SymbolTag::BV_COMP, &WordClausifier::bitblast_bv_comp},
        {SymbolTag::EQ, &WordClausifier::bitblast_eq},
        {SymbolTag::NOT, &WordClausifier::bitblast_not},
        {SymbolTag::AND, &WordClausifier::bitblast_and},
        {SymbolTag::OR, &WordClausifier::bitblast_or},
        {SymbolTag::FALSE, &WordClausifier::bitblast_false},
        {SymbolTag::TRUE, &WordClausifier::bitblast_true},
        {SymbolTag::IFF, &WordClausifier::bitblast_iff},
    };
    for (const auto &h : hooks) {
        hooks_.set(h.first, h.second);
    }
}

WordClausifier::~WordClausifier()
{
    // A logger passed to set_logger belongs to the caller; only the one made in the constructor is
    // deleted here.
    if (owns_logger_) {
        delete logger_;
    }
}

void WordClausifier::set_logger(Logger *logger)
{
    // The first call frees the logger made by the constructor. Clearing the flag below keeps later
    // calls and the destructor from deleting a caller's logger, which must stay alive while this
    // object can still log.
    if (owns_logger_) {
        delete logger_;
    }
    logger_ = logger;
    owns_logger_ = false;
}

SymbolTag WordClausifier::tag_of(const Term *t) const { return tm_.symbol_tag(t->get_symbol()); }

std::uint64_t WordClausifier::width_of(const Term *t) const
{
    // The width starts at 1 so that a Boolean, which has no bit-vector width to report, counts as
    // a single bit.
    std::uint64_t w = 1;
    tm_.is_bv_type(t->get_symbol()->get_result_type(), &w);
    return w;
}

// ---- pool, cache, log -------------------------------------------------------

const WordClausifier::Bits *WordClausifier::find_bits(const Term *t) const { return store_.find(t); }

const WordClausifier::Bits &WordClausifier::bits_of(const Term *t) const
{
    // Throws instead of returning null, so a handler that runs before its argument has bits stops
    // at once. Use find_bits where missing bits are a normal case.
    const Bits *b = find_bits(t);
    if (!b) {
        throw error("no bits for the term " + term_head_to_string(t));
    }
    return *b;
}

std::string WordClausifier::bits_text(const Bits &bits)
{
    std::string s = "[";
    // Testing before decrementing lets the unsigned index stop after 0 and skips the loop for an
    // empty vector, which prints as "[ ]". Index 0 is the least significant bit and so comes last.
    for (std::size_t i = bits.size(); i-- > 0;) {
        s += " " + literal_text(bits[i]);
        if (i != 0) {
            s += ",";
        }
    }
    return s + " ]";
}

bool WordClausifier::log_visible(int level)
{
    // Callers test this before debug_log, which does no check of its own, so that the message text
    // is built only when it will be shown.
    return logger_->is_section_enabled("BV") && level <= logger_->verbosity;
}

Logger &WordClausifier::debug_log(int level)
{
    return logger_->section("BV") << set_level(level) << "BV:Word clausifier - ";
}

void WordClausifier::trace(const char *text, const Term *t)
{
    if (log_visible(3)) {
        debug_log(3) << text << term_head_to_string(t) << endl;
    }
}

void WordClausifier::trace(const char *text)
{
    if (log_visible(3)) {
        debug_log(3) << text << endl;
    }
}

// ---- walk and dispatch ----------------------------------------------------------

int WordClausifier::clausify_atom(const Term *root, ClauseSink &sink)
{
    // The first callback tells the walk which terms have a hook, the second builds a term's bits,
    // and the third only logs. Both lookups go through the current hook table, so switching
    // floating-point support changes how later walks treat the conversions.
    store_.walk(
        root, [&](const Term *t) { return hook_of(tag_of(t)) != nullptr; },
        [&](const Term *t) { dispatch(sink, t, tag_of(t)); },
        [&](const Term *t, bool done) {
            if (log_visible(4)) {
                debug_log(4) << "considering " << term_head_to_string(t) << " s:" << (done ? 1 : 0) << endl;
            }
        });
    // Only bit 0 is returned, which is the whole value of a Boolean atom. For a wider term the
    // caller fetches the full vector with get_bit_literals.
    return bits_of(root)[0];
}

void WordClausifier::dispatch(ClauseSink &sink, const Term *t, SymbolTag tag)
{
    // Tested once per dispatched term, so a long walk can be interrupted between terms; a single
    // large circuit is not interrupted from here.
    if (termination_) {
        termination_->check();
    }
    if (log_visible(3)) {
        debug_log(3) << "calling a hook for " << term_head_to_string(t) << endl;
    }
    if (HookFn hook = hook_of(tag)) {
        (this->*hook)(sink, t);
        return;
    }
    if (log_visible(1)) {
        debug_log(1) << "no hook for " << term_head_to_string(t) << endl;
    }
    const Type *type = t->get_symbol()->get_result_type();
    // The null output asks only whether the symbol is a number; bitblast_constant fetches the
    // value itself.
    const bool numeral = tm_.get_number(t->get_symbol(), nullptr);
    // Rounding modes are tested before numerals, so constants and variables of that type both
    // reach the one handler that tells them apart by their code.
    if (fp_enabled_ && tm_.is_fp_rounding_type(type)) {
        bitblast_fp_rounding_variable(sink, t);
    } else if (numeral) {
        bitblast_constant(sink, t);
    } else if (tm_.is_bv_type(type) || type == tm_.get_bool_type()) {
        // A Boolean leaf below a connective is a one-bit variable, as in the
        // graph-based clausifier.
        bitblast_generic_variable(sink, t);
    } else if (fp_enabled_ && tm_.is_fp_type(type)) {
        bitblast_fp_variable(sink, t);
    } else {
        // Floating-point and rounding-mode terms need the floating-point
        // encoding, which is not attached; a term without bits cannot be
        // encoded, so stop with an error the owning solver sees.
        if (log_visible(1)) {
            debug_log(1) << "Trying to bitblast the unsuported term " << term_head_to_string(t)
                         << " type:" << type->to_string() << " symbol:" << t->get_symbol()->get_name()
                         << " number:" << (numeral ? 1 : 0) << " function:" << (tm_.is_function_type(type) ? 1 : 0)
                         << " bv:" << (tm_.is_bv_type(type) ? 1 : 0)
                         << " bool:" << (type == tm_.get_bool_type() ? 1 : 0) << endl;
        }
        // Pushes out pending standard output before the exception unwinds.
        std::cout.flush();
        throw error("cannot bit-blast the term " + term_head_to_string(t) + " of type " + type->to_string(Type::kMessageLength));
    }
}

// ---- interface operations ----------------------------------------------------------

bool WordClausifier::get_bit_literals(const Term *t, std::vector<int> &out)
{
    // When the term has no bits, out keeps its old contents, so callers must test the result
    // before reading it.
    const Bits *b = find_bits(t);
    if (!b) {
        return false;
    }
    out = *b;
    return true;
}

void WordClausifier::retract(const Term *t) { store_.retract(t); }

void WordClausifier::pop()
{
    // Each mark is the trail size recorded by push. Retracting to the last one drops the bits
    // stored since then, and removing the mark makes the enclosing scope current.
    if (scope_marks_.empty()) {
        throw error("pop without a matching push");
    }
    store_.retract_to(scope_marks_.back());
    scope_marks_.pop_back();
}

const WordClausifier::Bits *WordClausifier::equality_operands(const Term *a, const Term *b, ClauseSink &sink)
{
    if (!find_bits(a)) {
        clausify_atom(a, sink);
    }
    if (!find_bits(b)) {
        clausify_atom(b, sink);
    }
    // Both references are taken only after both terms have been clausified, since bits_of throws
    // for a term without bits.
    const Bits &x = bits_of(a), &y = bits_of(b);
    // One complementary pair settles that the words differ. With x = {4, 7} and y = {4, -7}, index
    // 1 can never agree, so the result is null. Two different constants are caught the same way,
    // because T is -F.
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        if (x[i] == -y[i]) {
            return nullptr;
        }
    }
    return &y;
}

bool WordClausifier::encode_equality(int literal, const Term *a, const Term *b, ClauseSink &sink)
{
    // On false no clause mentions the literal, so the caller has to handle the impossible equality
    // itself. Clauses made while bit-blasting the operands may already be in the sink.
    const Bits *y = equality_operands(a, b, sink);
    if (!y) {
        return false;
    }
    // Target 0 means there is no variable to reuse. The two clauses below make e and the literal
    // equivalent, so differing bits force the literal false and equal bits force it true.
    const int e = word_equal(sink, bits_of(a), *y, 0);
    sink.add_two_literal_clause(e, -literal);
    sink.add_two_literal_clause(-e, literal);
    return true;
}

// An equality the e-graph derives only ever needs to pass from the literal
// to the bits: the literal is implied, never decided, and bits that differ
// make it false through these clauses just as through the gate chain of the
// equivalence. The chain took a variable and five clauses per bit, and each
// implied equality walked it before reaching the bits: byte reads merged by
// congruence on swapped byte sequences made thousands of such equalities.
bool WordClausifier::encode_implied_equality(int literal, const Term *a, const Term *b, ClauseSink &sink)
{
    const Bits *y = equality_operands(a, b, sink);
    if (!y) {
        return false;
    }
    const Bits &x = bits_of(a);
    for (std::size_t i = 0; i < x.size() && i < y->size(); ++i) {
        // Identical literals need no clause. For literal 9, x bit 5 and y bit -7, the clauses are
        // (-9, -5, -7) and (-9, 5, 7): once 9 is true, 5 and -7 must agree. Equal bits do not make
        // the literal true, so this must not replace encode_equality where that direction is
        // needed.
        if (x[i] != (*y)[i]) {
            sink.add_three_literal_clause(-literal, -x[i], (*y)[i]);
            sink.add_three_literal_clause(-literal, x[i], -(*y)[i]);
        }
    }
    return true;
}

void WordClausifier::bit_blast(const Term *t, ClauseSink &sink)
{
    if (!find_bits(t)) {
        clausify_atom(t, sink);
    }
}

bool WordClausifier::is_bit_blasting_leaf(const Term *t)
{
    // Symbols without arguments are leaves whatever their tag, constants included.
    if (t->get_arity() == 0) {
        return true;
    }
    switch (tag_of(t)) {
    case SymbolTag::ITE:
    case SymbolTag::ARRAY_READ:
    case SymbolTag::ARRAY_WRITE:
        return true;
    case SymbolTag::UNKNOWN:
        // Other symbols with an unknown tag are not reported as leaves.
        return tm_.is_uninterpreted_function(t->get_symbol());
    default:
        return false;
    }
}

void WordClausifier::set_fp_enabled(bool on)
{
    if (on == fp_enabled_) {
        return;
    }
    fp_enabled_ = on;
    // A null hook sends the conversion back to the fallback path in dispatch. Bits already stored
    // are not rebuilt by the switch.
    hooks_.set(SymbolTag::FP_TO_BV, on ? &WordClausifier::bitblast_fp_to_bv : nullptr);
    hooks_.set(SymbolTag::FP_AS_IEEEBV, on ? &WordClausifier::bitblast_fp_as_ieeebv : nullptr);
}

bool WordClausifier::take_new_fp_variables(std::vector<const Term *> &out)
{
    if (pending_fp_.empty()) {
        return false;
    }
    // The swap hands over the whole list and leaves the old contents of out as the pending list,
    // so out must be empty on entry or its terms will be reported again.
    out.swap(pending_fp_);
    return true;
}

bool WordClausifier::make_bit_copies(const Term *t, std::vector<int> &out, ClauseSink &sink)
{
    const Bits &b = bits_of(t);
    out.assign(b.size(), 0);
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Every position gets its own variable, even where the bit is a constant or repeats
        // another one. For bits {1, 7} and new variables 20 and 21, the clauses tie 20 to true and
        // 21 to 7. The term must already have bits, or bits_of throws.
        const int a = sink.new_variable();
        out[i] = a;
        sink.add_two_literal_clause(-a, b[i]);
        sink.add_two_literal_clause(a, -b[i]);
    }
    return true;
}

// ---- gates --------------------------------------------------------------------------------

int WordClausifier::bit_or(ClauseSink &sink, int a, int b)
{
    trace("bit_or ");
    // The constant tests leave only real variables for the fresh gate. For a = 3, b = 5 and r = 9
    // the clauses are (-3, 9), (-5, 9) and (3, 5, -9): either input forces r, and r needs at least
    // one input.
    if (a == T || b == T) return T;
    if (a == F) return b;
    if (b == F) return a;
    if (b == a) return a;
    if (b == -a) return T;
    const int r = sink.new_variable();
    sink.add_two_literal_clause(-a, r);
    sink.add_two_literal_clause(-b, r);
    sink.add_three_literal_clause(a, b, -r);
    return r;
}

int WordClausifier::bit_xor(ClauseSink &sink, int a, int b)
{
    trace("bit xor ");
    // A false input passes the other one through and a true input flips it, so neither costs a
    // variable. The four clauses below each rule out one input pair with the wrong output; (-a,
    // -b, -r), for instance, forbids r when both inputs are true.
    if (a == F) return b;
    if (a == T) return -b;
    if (b == F) return a;
    if (b == T) return -a;
    if (b == a) return F;
    if (b == -a) return T;
    const int r = sink.new_variable();
    sink.add_three_literal_clause(-a, -b, -r);
    sink.add_three_literal_clause(a, b, -r);
    sink.add_three_literal_clause(-a, b, r);
    sink.add_three_literal_clause(a, -b, r);
    return r;
}

int WordClausifier::bit_and(ClauseSink &sink, int a, int b)
{
    trace("bit_and ");
    // The equal and complementary tests also settle every pair of two constants: T with F is a
    // complementary pair and gives F.
    if (b == a) return a;
    if (b == -a) return F;
    if (a == F || b == F) return F;
    if (a == T) return b;
    if (b == T) return a;
    const int r = sink.new_variable();
    sink.add_three_literal_clause(-a, -b, r);
    sink.add_two_literal_clause(a, -r);
    sink.add_two_literal_clause(b, -r);
    return r;
}

int WordClausifier::bit_ite(ClauseSink &sink, int c, int t, int e)
{
    trace("bit ite ");
    if (c == F) return e;
    if (c == T) return t;
    if (e == t) return t;
    // Constant branches of opposite value make the result the condition or its negation. If only
    // one branch is constant, the full gate with four clauses is still built.
    if (t == T && e == F) return c;
    if (t == F && e == T) return -c;
    const int r = sink.new_variable();
    sink.add_three_literal_clause(-c, -t, r);
    sink.add_three_literal_clause(-c, t, -r);
    sink.add_three_literal_clause(c, -e, r);
    sink.add_three_literal_clause(c, e, -r);
    return r;
}

int WordClausifier::bit_not(int a)
{
    trace("bit_not ");
    return -a;
}

// ---- Boolean terms, constants, variables -----------------------------------------------

void WordClausifier::bitblast_true(ClauseSink &, const Term *t)
{
    trace("bool true ", t);
    Bits *r = new_bits(1);
    (*r)[0] = T;
    store(t, r);
}

void WordClausifier::bitblast_false(ClauseSink &, const Term *t)
{
    trace("bool false ", t);
    Bits *r = new_bits(1);
    (*r)[0] = F;
    store(t, r);
}

void WordClausifier::bitblast_and(ClauseSink &sink, const Term *t)
{
    trace("bool and  ", t);
    // Reads arguments 0 and 1 only, so the term has to be binary; bitblast_or has the same
    // precondition.
    Bits *r = new_bits(1);
    (*r)[0] = bit_and(sink, bits_of(t->get_arg(0))[0], bits_of(t->get_arg(1))[0]);
    store(t, r);
}

void WordClausifier::bitblast_or(ClauseSink &sink, const Term *t)
{
    trace("bool or ", t);
    Bits *r = new_bits(1);
    (*r)[0] = bit_or(sink, bits_of(t->get_arg(0))[0], bits_of(t->get_arg(1))[0]);
    store(t, r);
}

void WordClausifier::bitblast_not(ClauseSink &, const Term *t)
{
    trace("bool not ", t);
    Bits *r = new_bits(1);
    (*r)[0] = -bits_of(t->get_arg(0))[0];
    // Negation flips the sign of the argument's literal and needs neither a variable nor a clause.
    store(t, r);
}

void WordClausifier::bitblast_iff(ClauseSink &sink, const Term *t)
{
    // Equivalence is the negated exclusive or, so two identical arguments fold to F inside bit_xor
    // and are stored as T.
    Bits *r = new_bits(1);
    (*r)[0] = -bit_xor(sink, bits_of(t->get_arg(0))[0], bits_of(t->get_arg(1))[0]);
    store(t, r);
}

void WordClausifier::bitblast_constant(ClauseSink &, const Term *t)
{
    trace("word_constant ", t);
    Number v;
    tm_.get_number(t->get_symbol(), &v);
    std::uint64_t n = 0, e = 0, m = 0;
    const Type *type = t->get_symbol()->get_result_type();
    // A floating-point numeral takes the exponent width plus the significand width plus a sign
    // bit: e = 8 and m = 23 give 32 bits.
    if (!tm_.is_bv_type(type, &n) && tm_.is_fp_type(type, &e, &m)) {
        n = e + m + 1;
    }
    Bits *r = new_bits(n);
    // Bit i of the value goes to index i, least significant first, as in every stored vector. Only
    // constant literals are used, so later gates can fold them.
    for (std::uint64_t i = 0; i < n; ++i) {
        (*r)[i] = v.test_bit(i) ? T : F;
    }
    if (log_visible(3)) {
        debug_log(3) << "Constant " << term_head_to_string(t) << ": " << bits_text(*r) << endl;
    }
    store(t, r);
}

void WordClausifier::bitblast_generic_variable(ClauseSink &sink, const Term *t)
{
    trace("generic variable ", t);
    bitblast_word_variable(sink, t);
}

void WordClausifier::bitblast_word_variable(ClauseSink &sink, const Term *t)
{
    trace("word_variable ", t);
    Bits *r = new_bits(width_of(t));
    for (auto &bit : *r) {
        bit = sink.new_variable();
    }
    store(t, r);
}

void WordClausifier::bitblast_eq(ClauseSink &sink, const Term *t) { bitblast_equality(sink, t, true); }

void WordClausifier::bitblast_bv_comp(ClauseSink &sink, const Term *t) { bitblast_equality(sink, t, false); }

void WordClausifier::bitblast_equality(ClauseSink &sink, const Term *t, bool share)
{
    trace("word equal B..", t);
    const Bits &x = bits_of(t->get_arg(0)), &y = bits_of(t->get_arg(1));
    int a = 0;
    // When the sink already has a variable for this equality, passing it as the target lets
    // word_equal define that variable directly. Zero stands for no variable, so a failed lookup
    // resets a.
    if (share && !sink.get_term_variable(t, a)) {
        a = 0;
    }
    int e = word_equal(sink, x, y, a);
    // The comparison may still return another literal, such as a constant. With e = T, the clause
    // (-e, a) forces a true. Storing a afterwards keeps the term's bit the same as the variable
    // the sink knows it by.
    if (a != 0 && a != e) {
        sink.add_two_literal_clause(-e, a);
        sink.add_two_literal_clause(-a, e);
        e = a;
    }
    Bits *r = new_bits(1);
    (*r)[0] = e;
    store(t, r);
}

} // namespace drev::bv
