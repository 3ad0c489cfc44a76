// Time-aware relational abstraction of linear flows.
//
// Soundness. Every quantity the relation compares is exact: eigenvalues and
// eigenvectors are exact rationals (korlixComplex), and the irrational
// constants (the powers of e that delimit the logarithm segments, pi) enter
// as rationals chosen on the safe side, as explained where each is built.
// So the relation holds for every true successor; it is no approximation of
// an approximation.
#include "addons/korlix/dynamics/KorlixRelAbs.h"

#include <gmpxx.h>

#include <cmath>
#include <cstdio>

#include "addons/abstraction/utils/e2e.h"
#include "addons/korlix/dynamics/KorlixDynSys.h"
#include "addons/korlix/dynamics/korlixComplex.h"
#include "addons/korlix/dynamics/korlixDynEnv.h"
#include "addons/korlix/dynamics/korlixDynServices.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixRationals.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/node_env.h"
#include "core/utils/OStream.h"
#include "core/utils/Pair.h"

using namespace korlix_dyn;

namespace {

const char* const SOURCE = "addons/korlix/dynamics/KorlixRelAbs.cpp";

SymbTable* symbols(VamorEnv* env) { return static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE)); }

node_ptr fraction(VamorEnv* env, const mpq_class& q) {
  mpq_class v = q;
  v.canonicalize();
  const std::string num = v.get_num().get_str();
  const std::string den = v.get_den().get_str();
  return kor_lix_utils_make_fraction(em_of(env), num.c_str(), den.c_str());
}

/* A rational not below e^i, with twelve significant decimal digits. exp is
   correct to within an ulp or two; raising the double by a relative 1e-12
   and rounding the digits up puts the rational above e^i, and moves ln of
   it by at most about 2e-12 above i, far inside the margins used below. */
mpq_class exp_above(int i) {
  if (i == 0) return mpq_class(1);
  const double y = std::exp(static_cast<double>(i)) * (1.0 + 1e-12);
  const int shift = 11 - static_cast<int>(std::floor(std::log10(y)));
  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(shift < 0 ? -shift : shift));
  const double scaled = shift >= 0 ? y * scale.get_d() : y / scale.get_d();
  mpq_class v(mpz_class(std::ceil(scaled)));
  v = shift >= 0 ? mpq_class(v / scale) : mpq_class(v * scale);
  v.canonicalize();
  return v;
}

/* pi = 3.141592653589793 + r with 0 < r < 2.4e-16. */
mpq_class pi_approx() {
  mpq_class v(mpz_class("3141592653589793"), mpz_class("1000000000000000"));
  v.canonicalize();
  return v;
}

/* The integer k as the real k/1. */
node_ptr real_int(VamorEnv* env, long k) { return fraction(env, mpq_class(k)); }

/* Integer constants of arithmetic become real constants. */
node_ptr realify(VamorEnv* env, node_ptr e) {
  if (e == nullptr) return e;
  switch (node_get_type(e)) {
    case NUMBER: return real_int(env, NODE_TO_INT(car(e)));
    case PLUS: case MINUS: case TIMES: case DIVIDE: case UMINUS:
      return shared(env, node_get_type(e), realify(env, car(e)), realify(env, cdr(e)));
    default: return e;
  }
}

struct Builder {
  KorlixRelAbs* self;
  VamorEnv* env;
  ExprMgr* em;
  SymbTable* st;
  std::vector<mpq_class> breaks;  // breaks[k] >= e^(k - l), k = 0 .. l + m

  explicit Builder(KorlixRelAbs* s)
      : self(s), env(s->dst_env), em(em_of(s->dst_env)), st(symbols(s->dst_env)) {
    for (int i = -s->log_lower; i <= s->log_upper; ++i) breaks.push_back(exp_above(i));
  }

  node_ptr zero() { return ExprMgr_number(em, 0); }
  node_ptr norm(node_ptr e) { return DrevEnc_normalize_expr(self->encoder, e); }
  node_ptr plus(node_ptr a, node_ptr b) { return ExprMgr_plus(em, a, b); }
  node_ptr minus(node_ptr a, node_ptr b) { return ExprMgr_minus(em, a, b); }
  node_ptr times(node_ptr a, node_ptr b) { return ExprMgr_times(em, a, b); }
  node_ptr divide(node_ptr a, node_ptr b) { return ExprMgr_divide(em, a, b); }
  node_ptr neg(node_ptr a) { return ExprMgr_unary_minus(em, a); }
  node_ptr lt(node_ptr a, node_ptr b) { return ExprMgr_lt(em, a, b); }
  node_ptr le(node_ptr a, node_ptr b) { return ExprMgr_le(em, a, b, st); }
  node_ptr eq(node_ptr a, node_ptr b) { return ExprMgr_equal(em, a, b, st); }
  node_ptr conj(node_ptr a, node_ptr b) { return ExprMgr_and(em, a, b); }
  node_ptr disj(node_ptr a, node_ptr b) { return ExprMgr_or(em, a, b); }
  node_ptr ite(node_ptr c, node_ptr t, node_ptr e) { return ExprMgr_ite(em, c, t, e, st); }
  node_ptr next(node_ptr a) { return ExprMgr_next(em, a, st); }
  node_ptr q(const mpq_class& v) { return fraction(env, v); }
  /* A real whose integer value may come out as an integer NUMBER. */
  node_ptr as_real(node_ptr e) { return node_get_type(e) == NUMBER ? realify(env, e) : e; }

  node_ptr define(node_ptr body, const char* prefix) {
    auto found = self->defines.find(body);
    if (found != self->defines.end()) return found->second;
    node_ptr name = nullptr;
    for (int k = 0;; ++k) {
      char text[64];
      std::snprintf(text, sizeof text, "%s%d", prefix, k);
      name = shared(env, DOT, nullptr, node_env_find_atom(env, text));
      if (!SymbTable_is_symbol_declared(st, name)) break;
    }
    SymbLayer_declare_define(self->layer, name, nullptr, body);
    self->defines.emplace(body, name);
    self->define_order.push_back(name);
    return name;
  }

  /* With -l > m the range [E(-l), E(m)] is empty: everything is out of it. */
  node_ptr low_end() { return q(exp_above(-self->log_lower)); }
  node_ptr high_end() { return q(exp_above(self->log_upper)); }

  node_ptr out_of_range(node_ptr a, node_ptr b) { return disj(lt(a, low_end()), lt(high_end(), b)); }

  /* A lower bound of ln(x) for x in [E(-l), E(m)], the E the rationals
     above e^i. On [E(i), E(i+1)] the chord through (E(i), i) and
     (E(i+1), i + 1) lies below ln: ln is concave and ln E(i) >= i at both
     ends. With no segment (-l >= m) the range holds at most the point
     E(m), where ln >= m. */
  node_ptr ln_lb(node_ptr x) {
    const int l = self->log_lower, m = self->log_upper;
    node_ptr body;
    if (-l >= m) {
      body = real_int(env, m);
    } else {
      auto chord = [&](int i) {
        const mpq_class& lo = breaks[i + l];
        const mpq_class& hi = breaks[i + l + 1];
        const mpq_class slope = 1 / (hi - lo);
        return plus(times(q(slope), x), q(mpq_class(i) - lo * slope));
      };
      body = chord(-l);
      for (int i = -l + 1; i <= m - 1; ++i) {
        node_ptr in = conj(lt(q(breaks[i + l]), x), le(x, q(breaks[i + l + 1])));
        body = ite(in, chord(i), body);
      }
    }
    return define(body, "__RA_log_ln_lb_");
  }

  /* ln x - chord is at most ln(e - 1) - (e - 2)/(e - 1) = 0.1233027 on a
     segment from e^i to e^(i+1); the rational ends move it by about 1e-12.
     0.12331 is above both. */
  node_ptr ln_ub(node_ptr x) {
    node_ptr lb = ln_lb(x);
    return define(plus(lb, q(mpq_class(12331, 100000))), "__RA_log_ln_ub_");
  }

  /* ln b - ln a >= d's lower bound, and <= its upper bound. */
  /* The bounds are made in a fixed order, which fixes the DEFINE numbers. */
  node_ptr log_lb(node_ptr d, node_ptr a, node_ptr b) {
    ln_lb(a);
    node_ptr ua = ln_ub(a);
    node_ptr lb = ln_lb(b);
    return define(le(minus(lb, ua), d), "__RA_log_diff_lb_");
  }
  node_ptr log_ub(node_ptr d, node_ptr a, node_ptr b) {
    ln_lb(b);
    node_ptr ub = ln_ub(b);
    node_ptr la = ln_lb(a);
    return define(le(d, minus(ub, la)), "__RA_log_diff_ub_");
  }

  /* d = ln b - ln a, for 0 < a <= b. */
  node_ptr log_diff(node_ptr d, node_ptr a, node_ptr b) {
    if (self->log_lower == 0 && self->log_upper == 0) return ExprMgr_true(em);
    node_ptr lb = log_lb(d, a, b);
    node_ptr ub = log_ub(d, a, b);
    return define(disj(out_of_range(a, b), conj(lb, ub)), "__RA_log_diff_");
  }

  /* b = a e^(lambda delta) with lambda > 0: a and b have the same sign and
     |b| >= |a|. */
  node_ptr real(node_ptr lambda, node_ptr a, node_ptr b) {
    node_ptr d = times(lambda, self->delta);
    return disj(disj(conj(eq(a, zero()), eq(b, zero())),
                     conj(conj(lt(zero(), a), le(a, b)), log_diff(d, a, b))),
                conj(conj(le(b, a), lt(a, zero())), log_diff(d, neg(a), neg(b))));
  }

  node_ptr sector(node_ptr x, node_ptr y) {
    node_ptr nx = neg(x), ny = neg(y);
    node_ptr r = real_int(env, 0);
    r = ite(conj(le(x, y), lt(zero(), x)), real_int(env, 1), r);
    r = ite(conj(lt(nx, y), le(zero(), nx)), real_int(env, 2), r);
    r = ite(conj(le(y, nx), lt(zero(), y)), real_int(env, 3), r);
    r = ite(conj(lt(ny, nx), le(zero(), ny)), real_int(env, 4), r);
    r = ite(conj(le(nx, ny), lt(zero(), nx)), real_int(env, 5), r);
    r = ite(conj(lt(x, ny), le(zero(), x)), real_int(env, 6), r);
    r = ite(conj(le(ny, x), lt(zero(), ny)), real_int(env, 7), r);
    return r;
  }

  node_ptr abs(node_ptr e) { return ite(lt(e, zero()), neg(e), e); }
  node_ptr max(node_ptr a, node_ptr b) { return ite(lt(a, b), b, a); }

  /* Bounds of the amplitude sqrt(p^2 + q^2): max(|p|, |q|) is below it, and
     max + c min with c = 0.41422 >= sqrt(2) - 1 above it: for |p| >= |q|,
     (|p| + c|q|)^2 - p^2 - q^2 = |q| (2c|p| + c^2|q| - |q|) >= |q|^2 (2c +
     c^2 - 1) >= 0. Written with the maximum M and the sum S as
     (1 - c) M + c S. */
  node_ptr amplitude_lb(node_ptr p, node_ptr qq) { return max(abs(p), abs(qq)); }
  node_ptr amplitude_ub(node_ptr p, node_ptr qq) {
    node_ptr m = max(abs(p), abs(qq));
    return plus(times(q(mpq_class(58578, 100000)), m), times(q(mpq_class(41422, 100000)), plus(abs(p), abs(qq))));
  }
};

/* Left eigenvector pieces of a real or complex eigenvalue. */
struct Work {
  int n = 0;
  std::vector<node_ptr> x, b;
  std::vector<std::vector<node_ptr>> a;
  std::vector<node_ptr*> rows;
};

node_ptr dot(Builder& g, const node_ptr* v, const node_ptr* w, int count) {
  return korlix_vec_dot(g.env, const_cast<node_ptr*>(v), const_cast<node_ptr*>(w), count);
}

}  // namespace

KorlixRelAbs::KorlixRelAbs(VamorEnv* src, VamorEnv* dst, SymbLayer* layer_, node_ptr delta_, int l, int m, int n,
                           DrevEnc* encoder_, bool owns)
    : KorlixTranslateFlowBase(src, dst, delta_),
      log_lower(l),
      log_upper(m),
      cycles(n),
      encoder(encoder_),
      owns_encoder(owns),
      layer(layer_) {
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(src, ENV_OPTS_HANDLER));
  if (opts != nullptr && OptsHandler_is_option_registered(opts, "KORLIX_RELABS_DBG")) {
    char* value = OptsHandler_get_string_option_value(opts, "KORLIX_RELABS_DBG");
    if (value != nullptr) {
      debug_file = value;
      has_debug_file = true;
    }
  }
}

KorlixRelAbs::~KorlixRelAbs() {
  if (owns_encoder) kor_lix_utils_destroy_drev_enc(encoder);
}

KorlixTranslateFlowBase* KorlixRelAbs_create(VamorEnv* src_env, VamorEnv* dst_env, SymbLayer* layer, node_ptr delta,
                                            int l, int m, int n) {
  DrevEnc* enc = kor_lix_utils_create_drev_enc(symbols(dst_env), false, false, false, nullptr);
  return new KorlixRelAbs(src_env, dst_env, layer, delta, l, m, n, enc, true);
}

KorlixTranslateFlowBase* KorlixRelAbs_create_with_encoder(VamorEnv* src_env, VamorEnv* dst_env, SymbLayer* layer,
                                                         node_ptr delta, int l, int m, int n, DrevEnc* encoder) {
  return new KorlixRelAbs(src_env, dst_env, layer, delta, l, m, n, encoder, false);
}

namespace {

/* The complex pair alpha +- beta i with left eigenvector u + w i. With v
   that vector, P = v.x_blk + (v C / lambda).x_c + (v.b_blk + (v C /
   lambda).b_c) / lambda satisfies der(P) = lambda P (C: the columns of the
   constant-rate variables in the block's rows), so P' = P e^(lambda delta):
   its amplitude is multiplied by e^(alpha delta) and its angle turns by
   beta delta. p and q are its real and imaginary parts. */
node_ptr complex_relation(KorlixRelAbs* self, Builder& g, Work& w, int a, node_ptr alpha, node_ptr beta,
                          node_ptr* u, node_ptr* wv) {
  VamorEnv* env = g.env;
  const int n = w.n, c = n - a;
  std::vector<node_ptr> im(wv, wv + a);
  // Of a conjugate pair, the member with a positive imaginary part turns
  // counter-clockwise, the direction in which the sectors grow: the
  // conjugate of the other member is that one (P becomes its conjugate).
  if (kor_lix_utils_sign(self->encoder, env, beta) < 0) {
    beta = g.norm(g.neg(beta));
    for (auto& e : im) e = g.norm(g.neg(e));
  }
  node_ptr s = g.as_real(g.norm(g.plus(g.times(alpha, alpha), g.times(beta, beta))));
  node_ptr as = g.divide(alpha, s), bs = g.divide(beta, s);
  std::vector<node_ptr> U(a), W(a);
  for (int i = 0; i < a; ++i) {
    U[i] = g.norm(g.plus(g.times(as, u[i]), g.times(bs, im[i])));
    W[i] = g.norm(g.minus(g.times(as, im[i]), g.times(bs, u[i])));
  }
  node_ptr* dU = korlix_vec_mat_block(env, U.data(), w.rows.data(), a, c, a);
  node_ptr* dW = korlix_vec_mat_block(env, W.data(), w.rows.data(), a, c, a);
  node_ptr T = g.plus(dot(g, u, w.b.data(), a), dot(g, dU, w.b.data() + a, c));
  node_ptr V = g.plus(dot(g, im.data(), w.b.data(), a), dot(g, dW, w.b.data() + a, c));
  node_ptr p_expr = g.norm(g.plus(g.plus(dot(g, u, w.x.data(), a), dot(g, dU, w.x.data() + a, c)),
                                  g.divide(g.plus(g.times(T, alpha), g.times(V, beta)), s)));
  node_ptr q_expr = g.norm(g.plus(g.plus(dot(g, im.data(), w.x.data(), a), dot(g, dW, w.x.data() + a, c)),
                                  g.divide(g.minus(g.times(V, alpha), g.times(T, beta)), s)));
  delete[] dU;
  delete[] dW;
  node_ptr p = g.define(p_expr, "__RA_px_");
  node_ptr q = g.define(q_expr, "__RA_qx_");
  node_ptr p1 = g.next(p), q1 = g.next(q);
  const bool verbose = verbose_level(env) >= 1;
  StreamMgr* out = streams_of(env);
  if (verbose) StreamMgr_nprint_output(out, wff_of(env), "p(x) = %N\nq(x) = %N\n", p, q);
  node_ptr qlb = g.define(g.amplitude_lb(p, q), "__RA_qlb_");
  node_ptr qub = g.define(g.amplitude_ub(p, q), "__RA_qub_");
  node_ptr qlb1 = g.define(g.amplitude_lb(p1, q1), "__RA_qlb_next_");
  node_ptr qub1 = g.define(g.amplitude_ub(p1, q1), "__RA_qub_next_");
  node_ptr x;
  if (kor_lix_utils_sign(self->encoder, env, alpha) != 0) {
    // Qlb' <= r' = r e^(alpha delta) and Qub >= r: ln Qlb' - ln Qub <= alpha
    // delta; symmetrically ln Qub' - ln Qlb >= alpha delta.
    node_ptr d = g.times(alpha, self->delta);
    x = g.conj(g.disj(g.disj(g.out_of_range(qlb1, qlb1), g.out_of_range(qub, qub)), g.log_lb(d, qub, qlb1)),
               g.disj(g.disj(g.out_of_range(qub1, qub1), g.out_of_range(qlb, qlb)), g.log_ub(d, qlb, qub1)));
  } else {
    // The amplitude stays: Qlb' <= r' = r <= Qub, and Qlb <= r = r' <= Qub'.
    x = g.conj(g.le(qlb1, qub), g.le(qlb, qub1));
  }
  node_ptr amplitude = g.define(x, "__RA_amplitude_");
  if (verbose) StreamMgr_nprint_output(out, wff_of(env), "Amplitude abstraction: %N\n", amplitude);

  // Phase: the angle turns by B = beta delta >= 0; with (p, q) in octant h
  // before and h' after, B lies in the window of i full turns plus
  // (h' - h -+ 1) octants (plus a turn when h' < h). pi enters as a rational
  // below it by less than 2.4e-16, so every bound c pi is within |c| 2.4e-16
  // of its rational; the windows are widened by more than that.
  node_ptr B = g.times(beta, self->delta);
  const mpq_class pi = pi_approx();
  const mpq_class eps = mpq_class(2L * self->cycles + 3) / mpq_class(mpz_class("1000000000000"));
  node_ptr k = g.q(pi / 4);
  node_ptr h = g.sector(p, q), h1 = g.sector(p1, q1);
  node_ptr O = g.le(h, h1);
  node_ptr diff = g.minus(h1, h);
  auto window = [&](int i, int lo, int hi) {
    node_ptr base = g.q(2 * i * pi);
    node_ptr lower = g.minus(g.plus(base, g.times(g.plus(diff, real_int(env, lo)), k)), g.q(eps));
    node_ptr upper = g.plus(g.plus(base, g.times(g.plus(diff, real_int(env, hi)), k)), g.q(eps));
    return g.conj(g.le(lower, B), g.le(B, upper));
  };
  node_ptr phi = g.disj(g.conj(g.eq(p, g.zero()), g.eq(q, g.zero())),  // the origin has no angle
                        g.lt(g.minus(g.q(2 * self->cycles * pi), g.q(eps)), B));
  for (int i = 0; i <= self->cycles; ++i)
    phi = g.disj(phi, g.disj(g.conj(O, window(i, -1, 1)), g.conj(ExprMgr_not(g.em, O), window(i, 7, 9))));
  if (verbose) StreamMgr_nprint_output(out, wff_of(env), "Phase abstraction: %N\n", phi);
  return g.conj(amplitude, phi);
}

}  // namespace

node_ptr KorlixRelAbs::discretize_sys(KorlixDynSys* sys) {
  Builder g(this);
  VamorEnv* env = dst_env;
  const int verbose = verbose_level(env);
  StreamMgr* out = streams_of(env);
  MasterPrinter* printer = wff_of(env);
  OStream* debug = has_debug_file ? OStream_create_file(debug_file.c_str(), false) : nullptr;

  KorlixDynSys_ensure_matrix(sys);
  KorlixDynSys_normalize_matrix(sys);
  if (verbose >= 1) KorlixDynSys_print(sys, wff_of(src_env), StreamMgr_get_error_stream(streams_of(src_env)));

  Work w;
  w.n = KorlixDynSys_get_dimension(sys);
  const int n = w.n;
  for (int i = 0; i < n; ++i) {
    w.x.push_back(e2e_port_expr(src_env, env, sys->matrix_vars[i]));
    w.b.push_back(realify(env, e2e_port_expr(src_env, env, sys->offsets[i])));
    std::vector<node_ptr> row;
    for (int j = 0; j < n; ++j) row.push_back(realify(env, e2e_port_expr(src_env, env, sys->matrix[i][j])));
    w.a.push_back(row);
  }
  for (auto& row : w.a) w.rows.push_back(row.data());

  int a = n;
  for (int i = 0; i < n; ++i) {
    bool zero_row = true;
    for (int j = 0; j < n && zero_row; ++j) zero_row = kor_lix_utils_sign(encoder, env, w.a[i][j]) == 0;
    if (zero_row) a = i;
  }

  KorlixEigenSystem* eigen = KorlixEigenSystem_create(env, encoder, w.rows.data(), a);
  node_ptr G = ExprMgr_true(g.em);
  std::vector<std::pair<node_ptr, node_ptr>> processed;
  KorlixEigenSystemIter* it = KorlixEigenSystem_iter_create(eigen);
  for (; !KorlixEigenSystemIter_is_end(it); KorlixEigenSystemIter_next(it)) {
    Pair* lambda = nullptr;
    Pair* v = nullptr;
    KorlixEigenSystemIter_get(it, &lambda, &v);
    auto lre = static_cast<node_ptr>(Pair_get_first(lambda));
    auto lim = static_cast<node_ptr>(Pair_get_second(lambda));
    auto* u = static_cast<node_ptr*>(Pair_get_first(v));
    auto* wi = static_cast<node_ptr*>(Pair_get_second(v));
    if (verbose >= 1) {
      StreamMgr_nprint_output(out, printer, "Processing eigenvalue (%N, %N)\n", lre, lim);
      korlix_vec_print(env, StreamMgr_get_output_stream(out), "Eigenvector (Real part)", u, a);
      korlix_vec_print(env, StreamMgr_get_output_stream(out), "Img part", wi, a);
    }
    const int kind = KorlixEigenSystem_classify(eigen, lambda, v);
    if (verbose >= 1)
      StreamMgr_print_output(out, kind == KORLIX_EIGEN_REAL      ? "The eigenvalue is real\n"
                                  : kind == KORLIX_EIGEN_COMPLEX ? "The eigenvalue is complex\n"
                                                                 : "The eigenvalue is zero\n");
    const int c = n - a;
    node_ptr* uC = korlix_vec_mat_block(env, u, w.rows.data(), a, c, a);
    if (kind == KORLIX_EIGEN_REAL) {
      // der(u.x_blk) = L u.x_blk + (u C).x_c + u.b_blk, and x_c moves at the
      // rates b_c: p below satisfies der(p) = L p, so p' = p e^(L delta).
      node_ptr L = lre;
      node_ptr inv = g.divide(realify(env, ExprMgr_number(g.em, 1)), L);
      for (int j = 0; j < c; ++j) uC[j] = g.times(uC[j], inv);
      node_ptr raw = g.plus(g.plus(dot(g, u, w.x.data(), a), dot(g, uC, w.x.data() + a, c)),
                            g.times(g.plus(dot(g, u, w.b.data(), a), dot(g, uC, w.b.data() + a, c)), inv));
      node_ptr normal = g.norm(raw);
      node_ptr p = g.define(normal, "__RA_px_");
      if (verbose >= 1) {
        StreamMgr_nprint_output(out, printer, "p(x) = %N\n", normal);
        StreamMgr_nprint_output(out, printer, "Define for p(x) := %N\n", p);
      }
      node_ptr p1 = g.next(p);
      node_ptr R;
      const int sign = kor_lix_utils_sign(encoder, env, L);
      if (sign > 0) {
        if (verbose >= 1) StreamMgr_print_output(out, "lambda > 0\n");
        R = g.real(L, p, p1);
      } else if (sign < 0) {
        // p' = p e^(L delta) = p / e^(-L delta): p is p' grown at the rate
        // -L > 0, so the relation of a positive eigenvalue applies to
        // (p', p) with the rate -L.
        if (verbose >= 1) StreamMgr_print_output(out, "lambda < 0\n");
        R = g.real(g.norm(g.neg(L)), p1, p);
      } else {
        if (verbose >= 1) StreamMgr_print_output(out, "lambda = 0\n");
        R = g.eq(p, p1);
      }
      if (verbose >= 1) StreamMgr_nprint_output(out, printer, "Real eigen abs := %N\n", R);
      G = g.conj(G, R);
      if (debug != nullptr)
        OStream_nprintf(debug, printer, "--EV\n%N\n--p(x)\n%N\n--abs\n%N\n", L, raw,
                        Compile_FlattenExprExpandDefines(g.st, R, nullptr));
    } else if (kind == KORLIX_EIGEN_COMPLEX) {
      node_ptr conj_im = g.norm(g.neg(lim));
      bool skip = false;
      for (auto& [r, i] : processed) skip = skip || (r == lre && i == conj_im);
      if (skip) {
        if (verbose >= 1) StreamMgr_print_output(out, "Skipped complex conjugate eigenvalue\n");
      } else {
        G = g.conj(G, complex_relation(this, g, w, a, lre, lim, u, wi));
        processed.emplace_back(lre, lim);
      }
    } else if (kind == KORLIX_EIGEN_ZERO) {
      // u A_blk = 0: der(u.x_blk) = (u C).x_c + u.b_blk, a constant when
      // u C = 0.
      node_ptr R = ExprMgr_true(g.em);
      bool some = false, flat_c = true;
      for (int i = 0; i < a; ++i) some = some || kor_lix_utils_sign(encoder, env, u[i]) != 0;
      for (int j = 0; j < c; ++j) flat_c = flat_c && kor_lix_utils_sign(encoder, env, uC[j]) == 0;
      if (some && flat_c) {
        node_ptr O = g.norm(dot(g, u, w.x.data(), a));
        node_ptr V = g.norm(dot(g, u, w.b.data(), a));
        R = g.eq(g.minus(g.next(O), O), g.times(V, delta));
      }
      if (verbose >= 1) StreamMgr_nprint_output(out, printer, "Zero eigen abs := %N\n", R);
      G = g.conj(G, R);
    } else {
      UTILS_UNREACHABLE_IN(SOURCE, "kor_lix_rel_abs_discretize_sys");
    }
    delete[] uC;
  }
  KorlixEigenSystemIter_destroy(it);
  for (int i = a; i < n; ++i)
    G = g.conj(G, g.eq(g.minus(g.next(w.x[i]), w.x[i]), g.times(w.b[i], delta)));
  if (verbose >= 1) {
    StreamMgr_print_output(out, "Rel abs defines\n");
    for (node_ptr name : define_order)
      StreamMgr_nprint_output(out, printer, "%N := %N\n", name, SymbTable_get_define_body(g.st, name));
  }
  if (debug != nullptr) {
    OStream_flush(debug);
    OStream_destroy(debug);
  }
  KorlixEigenSystem_destroy(eigen);
  return g.conj(G, KorlixTranslateFlowBase_zero_delta_frame(this, sys));
}
