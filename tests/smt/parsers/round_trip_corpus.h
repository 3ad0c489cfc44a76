// Scripts covering every operator handler, shared by the round-trip tests
// and the comparison with an outside solver.
#pragma once

namespace drev::test {

// One script and what a test needs to know to run it. The table below fills the fields by
// position, so a new or moved field means changing each entry. The pointers refer to string
// literals, which live as long as the program, so nothing has to be freed and a copy of the struct
// stays valid.
struct CorpusScript {
    // Appears in failure messages to tell which script broke, so it should be unique within the
    // table.
    const char *name;
    // The test of the version 1 printer skips entries where this is false. A single construct
    // without a version 1 form rules out the whole script, which is why constant arrays have an
    // entry apart from the other array operators.
    bool v1;          // expressible in SMT-LIB v1
    // Must declare what it uses, as each script is read into an empty term manager. set-logic may
    // be left out.
    const char *text; // an SMT-LIB v2 script
};

// Scripts are independent: f is a function in one and a floating-point constant in another, which
// works because each is read into its own manager. The tests compare the conjunction of the
// assertions, so a script need not be satisfiable, but it must be well sorted. In the bit-vector
// script, for example, ((_ repeat 2) v) has 2 * 4 = 8 bits, and so has v joined with bits 7 to 4
// of w. As an inline variable the table is one object, however many sources include it.
inline const CorpusScript round_trip_corpus[] = {
    {"core", true,
     "(set-logic QF_UFLIA)\n"
     "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun x () Int)(declare-fun y () Int)\n"
     "(declare-fun f (Int Int) Int)(declare-fun g (Int) Bool)\n"
     "(assert (and p (or q (not p)) (=> p q q) (xor p q p) (not (and p q)) (= p q)))\n"
     "(assert (distinct x y (f x y)))\n"
     "(assert (ite p (g x) (not (g y))))\n"
     "(assert (= (ite q x y) (f x (f y x))))\n"
     "(assert (let ((a (+ x 1)) (b (f y y))) (! (and (g a) (distinct a b)) :named n1)))\n"
     "(assert (or n1 (= p (distinct p q))))\n"
     "(check-sat)\n"},
    {"arithmetic", false,
     "(set-logic QF_NIRA)\n"
     "(declare-fun x () Int)(declare-fun y () Int)(declare-fun r () Real)(declare-fun s () Real)\n"
     "(define-fun half ((a Real)) Real (/ a 2))\n"
     "(assert (<= (+ x (* 2 y) (- 3)) (to_int r) (- 7 x)))\n"
     "(assert (>= (/ r 3) (- r (/ 1 2)) (half s)))\n"
     "(assert (or (is_int r) (< (- x) 5 (* x y))))\n"
     "(assert (> (+ x r) (~ s) (- (/ 4 3))))\n"
     "(assert (= (to_real x) (- r s 1.25)))\n"
     "(check-sat)\n"},
    {"bitvectors", true,
     "(set-logic QF_BV)\n"
     "(declare-fun u () (_ BitVec 8))(declare-fun w () (_ BitVec 8))(declare-fun v () (_ BitVec 4))\n"
     "(assert (= (bvadd u w) (bvsub u (bvmul w #x03)) (bvneg (bvnot u))))\n"
     "(assert (bvult (bvudiv u w) (bvurem u (_ bv7 8))))\n"
     "(assert (bvsle (bvsdiv u w) (bvsrem u w)))\n"
     "(assert (bvsge (bvsmod u w) (bvshl u #b00000001)))\n"
     "(assert (bvugt (bvlshr u w) (bvashr w u)))\n"
     "(assert (bvuge (bvand u w (concat v v)) (bvor u w)))\n"
     "(assert (bvslt (bvxor u w) (bvnand u (bvnor w (bvxnor u w)))))\n"
     "(assert (bvsgt ((_ zero_extend 4) v) ((_ sign_extend 4) v)))\n"
     "(assert (= ((_ extract 3 0) u) ((_ rotate_left 1) v) ((_ rotate_right 3) v)))\n"
     "(assert (= ((_ repeat 2) v) (concat v ((_ extract 7 4) w))))\n"
     "(assert (= (bvcomp u w) (bvredor u) (bvredand w) #b1))\n"
     "(check-sat)\n"},
    {"arrays", true,
     "(declare-fun m () (Array Int Int))(declare-fun b () (Array (_ BitVec 8) (_ BitVec 8)))\n"
     "(declare-fun i () Int)(declare-fun k () (_ BitVec 8))\n"
     "(assert (= (select (store m i 3) (+ i 1)) (select m i)))\n"
     "(assert (distinct (select (store b k #x01) k) (select b (bvadd k #x01))))\n"
     "(assert (= (store b k k) b))\n"
     "(check-sat)\n"},
    {"const-arrays", false,
     "(declare-fun m () (Array Int Int))(declare-fun i () Int)\n"
     "(assert (= m ((as const (Array Int Int)) 5)))\n"
     "(assert (= (select m i) 5))\n"
     "(check-sat)\n"},
    {"floating-point", false,
     "(declare-fun f () (_ FloatingPoint 8 24))(declare-fun g () (_ FloatingPoint 8 24))\n"
     "(declare-fun d () (_ FloatingPoint 11 53))(declare-fun rm () RoundingMode)\n"
     "(declare-fun bv () (_ BitVec 32))\n"
     "(assert (fp.leq (fp.add rm f g) (fp.sub RNE f (fp.mul roundTowardZero f g))))\n"
     "(assert (fp.lt (fp.div RTP f g) (fp.neg f)))\n"
     "(assert (or (fp.eq f g) (fp.gt f g) (fp.geq g f) (fp.isNaN f) (fp.isInfinite g) (fp.isZero f)))\n"
     "(assert (or (fp.isSubnormal g) (fp.isNormal f)))\n"
     "(assert (= (fp.abs f) (fp.min f g) (fp.max g f)))\n"
     "(assert (= g (fp #b0 #b01111111 #b10000000000000000000000)))\n"
     "(assert (fp.lt ((_ to_fp 8 24) RNE 0.5) ((_ to_fp 8 24) RTN d)))\n"
     "(assert (fp.lt ((_ to_fp 8 24) RNE 1.5) ((_ to_fp 8 24) bv)))\n"
     "(assert (not (= ((_ to_fp 8 24) RTZ bv) ((_ to_fp_unsigned 8 24) RNE bv))))\n"
     "(assert (distinct f (_ NaN 8 24) (_ +oo 8 24) (_ -oo 8 24)))\n"
     "(assert (= ((_ fp.to_sbv 32) RTZ f) bv))\n"
     "(assert (= ((_ fp.to_ubv 32) RTP f) (bvadd bv #x00000001)))\n"
     "(check-sat)\n"},
    {"conversions", false,
     "(declare-fun x () Int)(declare-fun u () (_ BitVec 8))\n"
     "(assert (= ((_ to_bv 8) x) u))\n"
     "(assert (<= (ubv_to_int u) (sbv_to_int u) x))\n"
     "(check-sat)\n"},
    // Operators of this dialect that other solvers may not know.
    {"extensions", true,
     "(declare-fun x () Int)(declare-fun p () Bool)(declare-fun q () Bool)\n"
     "(assert ((_ divisible 3) x))\n"
     "(assert (nand p q))\n"
     "(check-sat)\n"},
    {"fp-extensions", false,
     "(declare-fun f () (_ FloatingPoint 8 24))\n"
     "(assert (fp.isSignMinus f))\n"
     "(check-sat)\n"},
};

} // namespace drev::test
