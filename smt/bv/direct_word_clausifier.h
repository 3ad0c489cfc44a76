// Bit-blasting straight into clauses: every bit of a term is a clausifier
// literal and every operator becomes a small set of clauses handed to the
// sink at once. Constant inputs fold inside the gates; there is no gate
// sharing below the term level (terms share through the bit cache).
#pragma once

#include <vector>

#include "smt/bv/bit_store.h"
#include "smt/bv/word_clausifier.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/exception.h"
#include "smt/utils/hash_table.h"

namespace drev::bv {

class WordClausifier : public WordClausifierInterface {
public:
    using Bits = std::vector<int>;

    class error : public Exception {
    public:
        explicit error(const std::string &msg) : Exception(msg) {}
    };

    explicit WordClausifier(TermManager &tm);
    ~WordClausifier() override;
    WordClausifier(const WordClausifier &) = delete;
    WordClausifier &operator=(const WordClausifier &) = delete;

    void set_logger(Logger *logger) override;
    void set_termination_test(TerminationTest *test) override { termination_ = test; }
    bool is_bit_blasted(const Term *t) override { return find_bits(t) != nullptr; }
    // The term's bits, whatever built them; false when it has none.
    bool get_bit_literals(const Term *t, std::vector<int> &out) override;
    int clausify_atom(const Term *t, ClauseSink &sink) override;
    void retract(const Term *t) override;
    // The bits are engine literals: those made after a push name variables
    // the engine drops at the matching pop, so the pop forgets them.
    void push() override { scope_marks_.push_back(store_.trail_size()); }
    void pop() override;
    bool encode_equality(int literal, const Term *a, const Term *b, ClauseSink &sink) override;
    // two clauses per bit and no gate: literal -> (x_i <-> y_i)
    bool encode_implied_equality(int literal, const Term *a, const Term *b, ClauseSink &sink) override;
    void bit_blast(const Term *t, ClauseSink &sink) override;
    bool is_bit_blasting_leaf(const Term *t) override;
    // With floating-point support, floating-point and rounding-mode terms
    // get bits, and the conversions into bit-vectors are built over them
    // (see the floating-point handlers).
    void set_fp_enabled(bool on) override;
    bool take_new_fp_variables(std::vector<const Term *> &out) override;
    bool make_bit_copies(const Term *t, std::vector<int> &out, ClauseSink &sink) override;

    // The code vector of a rounding-mode code (index 0 first); entries 0 for
    // a code without a rounding mode.
    static Bits rounding_mode_bits(unsigned code);

    const Bits *find_bits(const Term *t) const;
    std::size_t trail_size() const { return store_.trail_size(); }

    // Single-bit gates: fold constants and equal or complementary inputs,
    // otherwise a fresh variable with its defining clauses.
    int bit_or(ClauseSink &sink, int a, int b);
    int bit_xor(ClauseSink &sink, int a, int b);
    int bit_and(ClauseSink &sink, int a, int b);
    int bit_ite(ClauseSink &sink, int c, int t, int e);
    int bit_not(int a);

    // Log text of a literal vector, most significant bit first.
    static std::string bits_text(const Bits &bits);

private:
    using HookFn = void (WordClausifier::*)(ClauseSink &, const Term *);
    // the gates of the floating-point conversion circuit
    struct FpGates;

    HookFn hook_of(SymbolTag tag) const { return hooks_.get(tag); }
    SymbolTag tag_of(const Term *t) const;
    std::uint64_t width_of(const Term *t) const;
    void dispatch(ClauseSink &sink, const Term *t, SymbolTag tag);
    const Bits &bits_of(const Term *t) const;
    // bit-blasts both sides of an equality and gives b's bits; null when
    // a bit of one is the complement of the other's
    const Bits *equality_operands(const Term *a, const Term *b, ClauseSink &sink);

    Bits *new_bits(std::size_t width) { return store_.new_bits(width); }
    void recycle(Bits *bits) { store_.recycle(bits); }
    void store(const Term *t, Bits *bits) { store_.store(t, bits); }

    bool log_visible(int level);
    Logger &debug_log(int level);
    void trace(const char *text, const Term *t);
    void trace(const char *text);

    // Word circuits.
    Bits &word_and(ClauseSink &sink, Bits &out, const Bits &a, const Bits &b);
    int word_equal(ClauseSink &sink, const Bits &x, const Bits &y, int target);
    Bits *word_ult_target(ClauseSink &sink, const Bits &x, const Bits &y, int target);
    Bits *word_ule(ClauseSink &sink, const Bits &x, const Bits &y, int target);
    Bits *shift_left_barrel(ClauseSink &sink, const Bits &x, const Bits &s);
    Bits *shift_right_barrel(ClauseSink &sink, const Bits &x, const Bits &s, bool arithmetic);
    Bits *word_shift_right(ClauseSink &sink, const Term *t, bool arithmetic);
    Bits *word_add(ClauseSink &sink, const Bits &x, const Bits &y);
    Bits *word_neg(ClauseSink &sink, const Bits &x);
    Bits *word_mul_const(ClauseSink &sink, const Term *t);
    Bits *word_mul_generic(ClauseSink &sink, const Term *t);
    void word_udiv_urem(ClauseSink &sink, const Bits &a, const Bits &d, Bits &q, Bits &r);
    void word_sdiv_srem(ClauseSink &sink, const Bits &a, const Bits &d, Bits &q, Bits &r);

    // Handlers.
    void bitblast_true(ClauseSink &sink, const Term *t);
    void bitblast_false(ClauseSink &sink, const Term *t);
    void bitblast_and(ClauseSink &sink, const Term *t);
    void bitblast_or(ClauseSink &sink, const Term *t);
    void bitblast_not(ClauseSink &sink, const Term *t);
    void bitblast_iff(ClauseSink &sink, const Term *t);
    void bitblast_constant(ClauseSink &sink, const Term *t);
    void bitblast_generic_variable(ClauseSink &sink, const Term *t);
    void bitblast_word_variable(ClauseSink &sink, const Term *t);
    void bitblast_fp_variable(ClauseSink &sink, const Term *t);
    void bitblast_fp_rounding_variable(ClauseSink &sink, const Term *t);
    void bitblast_fp_as_ieeebv(ClauseSink &sink, const Term *t);
    void bitblast_fp_to_bv(ClauseSink &sink, const Term *t);
    void bitblast_eq(ClauseSink &sink, const Term *t);
    void bitblast_bv_comp(ClauseSink &sink, const Term *t);
    void bitblast_equality(ClauseSink &sink, const Term *t, bool share);
    void bitblast_bv_not(ClauseSink &sink, const Term *t);
    void bitblast_bv_and(ClauseSink &sink, const Term *t);
    void bitblast_bv_or(ClauseSink &sink, const Term *t);
    void bitblast_bv_xor(ClauseSink &sink, const Term *t);
    void bitblast_bv_ult(ClauseSink &sink, const Term *t);
    void bitblast_bv_ule(ClauseSink &sink, const Term *t);
    void bitblast_bv_slt(ClauseSink &sink, const Term *t);
    void bitblast_bv_sle(ClauseSink &sink, const Term *t);
    void bitblast_unsigned_compare(ClauseSink &sink, const Term *t, bool or_equal);
    void bitblast_signed_compare(ClauseSink &sink, const Term *t, bool or_equal);
    void bitblast_bv_lshl(ClauseSink &sink, const Term *t);
    void bitblast_bv_lshr(ClauseSink &sink, const Term *t);
    void bitblast_bv_ashr(ClauseSink &sink, const Term *t);
    void bitblast_bv_rol(ClauseSink &sink, const Term *t);
    void bitblast_bv_ror(ClauseSink &sink, const Term *t);
    void bitblast_rotation(const Term *t, bool left);
    void bitblast_bv_concat(ClauseSink &sink, const Term *t);
    void bitblast_bv_extract(ClauseSink &sink, const Term *t);
    void bitblast_bv_zext(ClauseSink &sink, const Term *t);
    void bitblast_bv_sext(ClauseSink &sink, const Term *t);
    void bitblast_bv_neg(ClauseSink &sink, const Term *t);
    void bitblast_bv_add(ClauseSink &sink, const Term *t);
    void bitblast_bv_sub(ClauseSink &sink, const Term *t);
    void bitblast_bv_mul(ClauseSink &sink, const Term *t);
    void bitblast_bv_udiv(ClauseSink &sink, const Term *t);
    void bitblast_bv_urem(ClauseSink &sink, const Term *t);
    void bitblast_bv_sdiv(ClauseSink &sink, const Term *t);
    void bitblast_bv_srem(ClauseSink &sink, const Term *t);
    void bitblast_division(ClauseSink &sink, const Term *t, const char *text, bool is_signed, bool keep_quotient);

    TermManager &tm_;
    Logger *logger_;
    bool owns_logger_ = true;
    TerminationTest *termination_ = nullptr;
    BitStore<int> store_;
    std::vector<std::size_t> scope_marks_;
    HookTable<HookFn> hooks_;
    bool fp_enabled_ = false;
    std::vector<const Term *> pending_fp_;
};

} // namespace drev::bv
