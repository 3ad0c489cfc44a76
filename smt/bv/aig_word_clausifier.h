// Bit-blasting through the solver's and-inverter graph: every bit of every
// term is an AIG literal, and clauses are produced only for the literals an
// asserted atom, equality or bit copy depends on, by Tseitin conversion or by
// cut-based mapping (aig_cnf.h).
#pragma once

#include <memory>
#include <vector>

#include "smt/aig/aig_manager.h"
#include "smt/bv/aig_cnf.h"
#include "smt/bv/bit_store.h"
#include "smt/bv/word_clausifier.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/exception.h"
#include "smt/utils/hash_table.h"

namespace drev::bv {

// The bits of one term, least significant first.
using BitVector = std::vector<AigLiteral>;

class AigWordClausifier : public WordClausifierInterface {
public:
    class error : public Exception {
    public:
        explicit error(const std::string &msg) : Exception(msg) {}
    };

    AigWordClausifier(TermManager &tm, bool structural_cnf);
    ~AigWordClausifier() override;
    AigWordClausifier(const AigWordClausifier &) = delete;
    AigWordClausifier &operator=(const AigWordClausifier &) = delete;

    void set_logger(Logger *logger) override;
    void set_termination_test(TerminationTest *test) override { termination_ = test; }
    bool is_bit_blasted(const Term *t) override { return find_bits(t) != nullptr; }
    bool get_bit_literals(const Term *t, std::vector<int> &out) override;
    int clausify_atom(const Term *t, ClauseSink &sink) override;
    void retract(const Term *t) override;
    bool encode_equality(int literal, const Term *a, const Term *b, ClauseSink &sink) override;
    void bit_blast(const Term *t, ClauseSink &sink) override;
    bool is_bit_blasting_leaf(const Term *t) override;
    // A pop forgets the literals made inside the scope (the engine disabled
    // their clauses) and the bits of the terms bit-blasted there, so an atom
    // told again after the pop is converted again rather than taken as done.
    void push() override
    {
        scopes_.emplace_back();
        scope_marks_.push_back(store_.trail_size());
    }
    void pop() override;
    // With floating-point support, floating-point and rounding-mode terms
    // get bits, and the conversions into bit-vectors are built over them
    // (see the floating-point hooks).
    void set_fp_enabled(bool on) override;
    bool take_new_fp_variables(std::vector<const Term *> &out) override;
    bool make_bit_copies(const Term *t, std::vector<int> &out, ClauseSink &sink) override;

    // The constant code vector of a rounding-mode code (index 0 first);
    // null literals for a code without a rounding mode.
    BitVector rounding_mode_code(unsigned code) const;

    // For tests and the owning solver's model: the cached bits of a term
    // (null when absent) and the graph they live in.
    const BitVector *find_bits(const Term *t) const;
    AigManager &aig() { return aig_; }
    const AigNodeLiteralMap &literal_map() const { return literal_map_; }
    std::size_t trail_size() const { return store_.trail_size(); }

private:
    using HookFn = void (AigWordClausifier::*)(const Term *);
    // the gates of the floating-point conversion circuit
    struct FpGates;

    void register_hook(SymbolTag tag, HookFn fn) { hooks_.set(tag, fn); }
    HookFn hook_of(SymbolTag tag) const { return hooks_.get(tag); }
    SymbolTag tag_of(const Term *t) const;
    std::uint64_t width_of(const Term *t) const;

    AigLiteral bit_blast_term(const Term *t);
    void dispatch_term(const Term *s, SymbolTag tag);
    void convert(AigLiteral root, ClauseSink &sink, const AigNode *preset_node, int preset_literal, int &out);
    // convert for e, the equality of two words as word_equal builds it; in
    // the cut-based mode an unmapped e over words of leaves takes
    // equality_cut_cnf.
    void convert_equality(AigLiteral e, ClauseSink &sink, const AigNode *preset_node, int preset_literal, int &out);
    CnfContext context(ClauseSink &sink, const AigNode *preset_node, int preset_literal);

    // Bit vectors from the pool.
    BitVector *new_bits(std::size_t width) { return store_.new_bits(width); }
    BitVector *copy_bits(const BitVector &bits);
    void recycle_bits(BitVector *bits) { store_.recycle(bits); }
    void store_bits(const Term *t, BitVector *bits) { store_.store(t, bits); }
    const BitVector &bits_of(const Term *t) const;
    std::string print_bits(const BitVector &bits) const;
    bool log_visible(int level);
    Logger &debug_log(int level);
    // The level-3 line naming the circuit a hook builds, with its term.
    void trace_hook(const char *text, const Term *t);

    AigLiteral make_ite(AigLiteral c, AigLiteral t, AigLiteral e);
    AigLiteral iff(AigLiteral a, AigLiteral b) { return aig_iff(aig_, a, b); }

    // Variables and constants.
    void word_variable(const Term *s);
    void generic_variable(const Term *s);
    void word_constant(const Term *s);
    void fp_variable(const Term *s);
    void fp_rounding_variable(const Term *s);

    // Arithmetic circuits.
    void full_adder(AigLiteral a, AigLiteral b, AigLiteral c, AigLiteral &sum, AigLiteral &carry);
    BitVector *word_add(const BitVector &a, const BitVector &b);
    BitVector *word_neg(const BitVector &x);
    BitVector *word_mul_generic(const Term *t);
    BitVector *word_mul_by_const(const Term *t);
    void word_udiv(const BitVector &a, const BitVector &b, BitVector &q, BitVector &r);
    void word_sdiv(const BitVector &a, const BitVector &b, BitVector &q, BitVector &r);

    // Bitwise, shift and comparison circuits.
    BitVector &word_and(const BitVector &a, const BitVector &b, BitVector &o);
    BitVector *word_equal(const BitVector &a, const BitVector &b);
    BitVector *word_ule(const BitVector &a, const BitVector &b);
    BitVector *word_ult(const BitVector &a, const BitVector &b);
    BitVector *word_compare(const BitVector &a, const BitVector &b, bool or_equal);
    BitVector *word_shl_var(const BitVector &x, const BitVector &s);
    BitVector *word_shr_var(const BitVector &x, const BitVector &s, bool arithmetic);
    BitVector *word_shift_right(const Term *t, bool arithmetic);
    BitVector *word_rotate(const Term *t, bool left);
    BitVector *word_signed_compare(const Term *t, bool or_equal);
    BitVector *word_bitwise(const Term *t, int op);

    // Hooks.
    void hook_not(const Term *t);
    void hook_and(const Term *t);
    void hook_or(const Term *t);
    void hook_iff(const Term *t);
    void hook_bv_comp(const Term *t);
    void hook_bv_concat(const Term *t);
    void hook_bv_extract(const Term *t);
    void hook_bv_not(const Term *t);
    void hook_bv_and(const Term *t);
    void hook_bv_or(const Term *t);
    void hook_bv_xor(const Term *t);
    void hook_bv_ult(const Term *t);
    void hook_bv_slt(const Term *t);
    void hook_bv_ule(const Term *t);
    void hook_bv_sle(const Term *t);
    void hook_bv_neg(const Term *t);
    void hook_bv_add(const Term *t);
    void hook_bv_sub(const Term *t);
    void hook_bv_mul(const Term *t);
    void hook_bv_udiv(const Term *t);
    void hook_bv_sdiv(const Term *t);
    void hook_bv_urem(const Term *t);
    void hook_bv_srem(const Term *t);
    void hook_division(const Term *t, const char *text, bool is_signed, bool keep_quotient);
    void hook_bv_lshl(const Term *t);
    void hook_bv_lshr(const Term *t);
    void hook_bv_ashr(const Term *t);
    void hook_bv_rol(const Term *t);
    void hook_bv_ror(const Term *t);
    void hook_bv_zext(const Term *t);
    void hook_bv_sext(const Term *t);
    void hook_fp_as_ieeebv(const Term *t);
    void hook_fp_to_bv(const Term *t);

    AigManager aig_;
    bool structural_cnf_;
    std::int32_t next_input_index_ = 2;
    TermManager &tm_;
    Logger *logger_;
    bool owns_logger_ = true;
    TerminationTest *termination_ = nullptr;
    BitStore<AigLiteral> store_;
    AigNodeLiteralMap literal_map_;
    CnfScratch cnf_scratch_;
    std::vector<std::vector<const AigNode *>> scopes_;
    // the bit trail's length at each open push
    std::vector<std::size_t> scope_marks_;
    HookTable<HookFn> hooks_;
    bool fp_enabled_ = false;
    std::vector<const Term *> new_fp_variables_;
};

} // namespace drev::bv
