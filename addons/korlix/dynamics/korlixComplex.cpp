// Complex matrices over expressions and eigen-decomposition.
#include "addons/korlix/dynamics/korlixComplex.h"

#include <gmpxx.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>

#include <lapacke.h>

#include "addons/korlix/dynamics/korlixDynEnv.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixRationals.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/base/BaseEnc.h"
#include "core/utils/Olist.h"
#include "core/utils/Pair.h"

using namespace korlix_dyn;

namespace {

// Decomposes a square matrix of expressions into eigenvalues with exact left eigenvectors, on top
// of its own complex arithmetic. KorlixEigenSystem_create takes approximate eigenvalues from
// LAPACK, turns both parts into fractions with korlix_exact_real and passes the distinct ones to
// korlix_complex_eigenvectors, which shifts the matrix and leaves the solving to the kernel and
// row echelon functions. Complex values are heap-allocated Pairs that the elimination updates in
// place, so a value still needed after an update is copied first. The iterator borrows its pairs
// from the system, which must therefore outlive it.
VamorEnv* env_of(DrevEnc* enc) {
  return SymbTable_get_environment(BaseEnc_get_symb_table(DrevEnc_as_base_enc(enc)));
}

// The results of subtraction, multiplication and inversion pass through here before they are
// stored, so entries are simplified after each elimination step. KorlixEigenSystem_create also
// relies on it when it compares eigenvalue parts as node pointers.
node_ptr norm(DrevEnc* enc, node_ptr e) { return DrevEnc_normalize_expr(enc, e); }

bool is_zero(DrevEnc* enc, node_ptr e) { return kor_lix_utils_sign(enc, env_of(enc), e) == 0; }

node_ptr re(const Pair* z) { return static_cast<node_ptr>(Pair_get_first(z)); }
node_ptr im(const Pair* z) { return static_cast<node_ptr>(Pair_get_second(z)); }

Pair* complex(node_ptr r, node_ptr i) { return Pair_create(r, i); }
// The copy is a new Pair over the same two nodes. Destroying it releases the Pair and leaves the
// nodes usable.
Pair* copy_of(const Pair* z) { return complex(re(z), im(z)); }

node_ptr real_one(VamorEnv* env) { return kor_lix_utils_make_fraction(em_of(env), "1", "1"); }

/* Entry (k, m) := entry (k, m) * (1 / p). */
void divide_by(DrevEnc* enc, Pair* z, const Pair* p) {
  VamorEnv* env = env_of(enc);
  ExprMgr* em = em_of(env);
  // Uses 1/p = conj(p) / |p|^2. For p = 1 + 2i, s is 5 and the inverse is (1/5, -2/5). The pivot p
  // must be non-zero, which the row echelon function tests before it calls.
  node_ptr s = norm(enc, ExprMgr_plus(em, ExprMgr_times(em, re(p), re(p)), ExprMgr_times(em, im(p), im(p))));
  // An integer norm would make the divisions integer divisions.
  if (node_get_type(s) == NUMBER) s = ExprMgr_times(em, s, real_one(env));
  Pair* inv = complex(norm(enc, ExprMgr_divide(em, re(p), s)),
                      norm(enc, ExprMgr_unary_minus(em, ExprMgr_divide(em, im(p), s))));
  korlix_complex_mult_assign(enc, z, inv);
  Pair_destroy(inv);
}

// Reads the array row by row. Eigenvectors that LAPACK stored column by column therefore come out
// with one vector on each printed line.
void print_matrix(VamorEnv* env, const char* title, int rows, int cols, const std::complex<double>* a) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_output(s, "Matrix %s (%d x %d )\n", title, rows, cols);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) StreamMgr_print_output(s, "(%6.2f,%6.2f)", a[i * cols + j].real(), a[i * cols + j].imag());
    StreamMgr_print_output(s, "\n");
  }
}

// Counterpart of the allocation in korlix_complex_eigenvectors: the Pair owns two arrays made with
// new[], but not the expression nodes they point to.
void destroy_vector(Pair* v) {
  delete[] static_cast<node_ptr*>(Pair_get_first(v));
  delete[] static_cast<node_ptr*>(Pair_get_second(v));
  Pair_destroy(v);
}

}  // namespace

void korlix_complex_sub_assign(DrevEnc* enc, Pair* z, const Pair* w) {
  ExprMgr* em = em_of(env_of(enc));
  // Both new parts are computed before the Pair is written, so z and w may be the same Pair.
  Pair_set_values(z, norm(enc, ExprMgr_minus(em, re(z), re(w))), norm(enc, ExprMgr_minus(em, im(z), im(w))));
}

void korlix_complex_mult_assign(DrevEnc* enc, Pair* z, const Pair* w) {
  ExprMgr* em = em_of(env_of(enc));
  // The old parts of z are needed in both results. For (1 + 2i)(3 + 4i) the real part is 3 - 8 =
  // -5 and the imaginary part is 4 + 6 = 10.
  node_ptr zr = re(z), zi = im(z);
  Pair_set_values(z, norm(enc, ExprMgr_minus(em, ExprMgr_times(em, zr, re(w)), ExprMgr_times(em, zi, im(w)))),
                  norm(enc, ExprMgr_plus(em, ExprMgr_times(em, zr, im(w)), ExprMgr_times(em, zi, re(w)))));
}

// Row k is the next row to receive a pivot and j the column searched for it; the rows above k are
// finished. Pivots are scaled to 1 and cleared below but not above, so the result is an echelon
// form and not a fully reduced one. Columns from pivot_columns onwards undergo the same row
// operations without ever supplying a pivot.
void korlix_complex_row_echelon(DrevEnc* enc, Pair*** rows, int row_count, int pivot_columns, int columns) {
  int k = 0;
  int j = 0;
  auto entry_zero = [&](int r, int c) { return is_zero(enc, re(rows[r][c])) && is_zero(enc, im(rows[r][c])); };
  while (j < pivot_columns && k < row_count) {
    if (entry_zero(k, j)) {
      int l = k + 1;
      while (l < row_count && entry_zero(l, j)) ++l;
      if (l == row_count) {
        // No row from k down has a pivot in this column, so the column is skipped while row k
        // stays available for the next one.
        ++j;
      } else {
        // Swaps row pointers, not entries, so the caller's array is reordered. It still holds each
        // row exactly once, which the kernel function needs when it frees them.
        std::swap(rows[k], rows[l]);
      }
      // After a swap the same position is tested again and now holds a non-zero entry.
      continue;
    }
    // The division overwrites rows[k][j] at its first step, while the later columns still need the
    // original pivot.
    Pair* p = copy_of(rows[k][j]);
    // Entries of row k to the left of j are already zero, so the division can start at j.
    for (int m = j; m < columns; ++m) divide_by(enc, rows[k][m], p);
    Pair_destroy(p);
    for (int l = k + 1; l < row_count; ++l) {
      if (entry_zero(l, j)) continue;
      // The loop below clears rows[l][j] when e reaches j, so the factor must be saved for the
      // columns after it.
      Pair* f = copy_of(rows[l][j]);
      for (int e = 0; e < columns; ++e) {
        Pair* t = copy_of(rows[k][e]);
        korlix_complex_mult_assign(enc, t, f);
        korlix_complex_sub_assign(enc, rows[l][e], t);
        Pair_destroy(t);
      }
      Pair_destroy(f);
    }
    ++k;
    ++j;
  }
}

// Example: for M = [[1, 2], [2, 4]] the rows start as (1, 2 | 1, 0) and (2, 4 | 0, 1). Subtracting
// twice the first from the second gives (0, 0 | -2, 1), and (-2, 1) is indeed mapped to zero by M.
// The matrix m is left unchanged. The caller owns the list, the arrays in it and their Pairs.
Olist* korlix_complex_kernel(DrevEnc* enc, Pair*** m, int n) {
  VamorEnv* env = env_of(enc);
  node_ptr zero = norm(enc, kor_lix_utils_real_zero(env));
  node_ptr one = norm(enc, real_one(env));
  // Row i: column i of M, then row i of the identity. A row combination
  // that clears the first half is a combination of the columns of M that is
  // zero: its coefficients, in the second half, lie in the kernel.
  std::vector<Pair**> rows(n);
  for (int i = 0; i < n; ++i) {
    rows[i] = new Pair*[2 * n];
    for (int j = 0; j < n; ++j) rows[i][j] = copy_of(m[j][i]);
    for (int j = 0; j < n; ++j) rows[i][n + j] = complex(i == j ? one : zero, zero);
  }
  korlix_complex_row_echelon(enc, rows.data(), n, n, 2 * n);
  Olist* basis = Olist_create();
  for (int i = 0; i < n; ++i) {
    bool first_zero = true;
    for (int j = 0; j < n && first_zero; ++j) first_zero = is_zero(enc, re(rows[i][j])) && is_zero(enc, im(rows[i][j]));
    bool second_zero = true;
    for (int j = n; j < 2 * n && second_zero; ++j)
      second_zero = is_zero(enc, re(rows[i][j])) && is_zero(enc, im(rows[i][j]));
    if (first_zero && !second_zero) {
      auto* v = new Pair*[n];
      // The basis vector gets its own Pairs because the row they come from is destroyed just
      // below.
      for (int j = 0; j < n; ++j) v[j] = copy_of(rows[i][n + j]);
      Olist_append(basis, v);
    }
    for (int j = 0; j < 2 * n; ++j) Pair_destroy(rows[i][j]);
    delete[] rows[i];
  }
  return basis;
}

// Solves (A - lambda) v = 0, or with transpose the same for A^T, whose column solutions are the
// row vectors v with v A = lambda v. An empty list means that lambda is not an eigenvalue. The
// returned Pairs hold arrays of n nodes which the caller must free, as destroy_vector does.
Olist* korlix_complex_eigenvectors(DrevEnc* enc, node_ptr** a, Pair* lambda, int n, bool transpose) {
  VamorEnv* env = env_of(enc);
  node_ptr zero = norm(enc, kor_lix_utils_real_zero(env));
  std::vector<Pair**> m(n);
  for (int i = 0; i < n; ++i) {
    m[i] = new Pair*[n];
    for (int j = 0; j < n; ++j) {
      m[i][j] = complex(norm(enc, transpose ? a[j][i] : a[i][j]), zero);
      if (i == j) korlix_complex_sub_assign(enc, m[i][j], lambda);
    }
  }
  Olist* kernel = korlix_complex_kernel(enc, m.data(), n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) Pair_destroy(m[i][j]);
    delete[] m[i];
  }
  Olist* vectors = Olist_create();
  for (OlistIter it = Olist_first_iter(kernel); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    auto* v = static_cast<Pair**>(OlistIter_element(it));
    auto* r = new node_ptr[n];
    auto* i = new node_ptr[n];
    for (int j = 0; j < n; ++j) {
      // The nodes are taken out before their Pair is destroyed; the two new arrays go on using
      // them.
      r[j] = re(v[j]);
      i[j] = im(v[j]);
      Pair_destroy(v[j]);
    }
    delete[] v;
    Olist_append(vectors, Pair_create(r, i));
  }
  Olist_destroy(kernel);
  return vectors;
}

node_ptr korlix_exact_real(VamorEnv* env, double x) {
  if (std::fabs(x) < 1e-15) return kor_lix_utils_real_zero(env);
  // LAPACK's eigenvalues of a small rational matrix are rounded rationals
  // (or irrational): the simplest fraction within rounding distance, found
  // among the continued-fraction convergents, is the candidate; the exact
  // elimination decides whether it is an eigenvalue.
  const double tolerance = 1e-7 * std::fmax(1.0, std::fabs(x));
  double rest = std::fabs(x);
  // p1/q1 is the current convergent and p0/q0 the one before it; each new term a gives a * p1 + p0
  // over a * q1 + q0. For x = -2.5 the start is 2/1, the remainder 0.5 gives a = 2, and the next
  // convergent is (2 * 2 + 1) / (2 * 1 + 0) = 5/2. The sign is put back at the end.
  long double p0 = 1, q0 = 0, p1 = std::floor(rest), q1 = 1;
  double frac = rest - std::floor(rest);
  for (int step = 0; step < 40 && std::fabs(std::fabs(x) - static_cast<double>(p1 / q1)) > tolerance; ++step) {
    // A remainder of zero means that the expansion has ended; going on would divide by zero.
    if (frac < 1e-300) break;
    rest = 1.0 / frac;
    const long double a = std::floor(rest);
    frac = rest - std::floor(rest);
    const long double p2 = a * p1 + p0, q2 = a * q1 + q0;
    p0 = p1;
    q0 = q1;
    p1 = p2;
    q1 = q2;
    if (q1 > 1e6) break;
  }
  mpq_class value;
  // The loop can also stop on the denominator limit or the step count, so closeness is tested
  // again. Below these bounds numerator and denominator are integers that a double holds exactly.
  if (q1 <= 1e6 && p1 < 1e15 && std::fabs(std::fabs(x) - static_cast<double>(p1 / q1)) <= tolerance) {
    value = mpq_class(mpz_class(static_cast<double>(p1)), mpz_class(static_cast<double>(q1)));
  } else {
    value = mpq_class(std::fabs(x));  // exactly the double
  }
  value.canonicalize();
  if (x < 0) value = -value;
  const std::string num = value.get_num().get_str();
  const std::string den = value.get_den().get_str();
  return kor_lix_utils_make_fraction(em_of(env), num.c_str(), den.c_str());
}

KorlixEigenSystem* KorlixEigenSystem_create(VamorEnv* env, DrevEnc* enc, node_ptr** rows, int n) {
  auto* self = new KorlixEigenSystem;
  self->dimension = n;
  self->rows = rows;
  self->env = env;
  self->encoder = enc;
  // Nothing to decompose: LAPACK refuses an order of 0.
  if (n <= 0) return self;
  std::vector<std::complex<double>> a(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[i * n + j] = kor_lix_utils_node_to_double(env, enc, rows[i][j]);
  const int verbose = verbose_level(env);
  if (verbose >= 4) print_matrix(env, "LAPACK: Computing eigenvectors of matrix", n, n, a.data());
  std::vector<std::complex<double>> values(n), left(static_cast<size_t>(n) * n), right(static_cast<size_t>(n) * n);
  // Filled row by row and read column by column: LAPACK works on A^T, whose
  // right eigenvectors are the left eigenvectors of A.
  std::vector<std::complex<double>> work = a;
  // std::complex<double> has the layout of LAPACK's complex double.
  auto lc = [](std::vector<std::complex<double>>& v) { return reinterpret_cast<lapack_complex_double*>(v.data()); };
  // zgeev overwrites its input, so it gets the copy and a stays intact for the error printout.
  // Only the right vectors are requested, and they serve the verbose output alone; the exact
  // vectors are computed separately below.
  const lapack_int info = LAPACKE_zgeev(LAPACK_COL_MAJOR, 'N', 'V', n, lc(work), n, lc(values), lc(left), n,
                                        lc(right), n);
  if (info != 0) {
    StreamMgr_print_error(streams_of(env), "Matrix %s (%d x %d )\n",
                          "LAPACK: Error computing the eigenstructure of the matrix", n, n);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j)
        StreamMgr_print_error(streams_of(env), "(%6.2f,%6.2f)", a[i * n + j].real(), a[i * n + j].imag());
      StreamMgr_print_error(streams_of(env), "\n");
    }
    ErrorMgr_internal_error(err_of(env), "Cannot compute the eigensystem.\n");
  }
  if (verbose >= 4) {
    print_matrix(env, "LAPACK Eigenvalues", 1, n, values.data());
    print_matrix(env, "LAPAC Eigenvectors", n, n, right.data());
  }
  // LAPACK's values are only candidates. A candidate enters the relational
  // abstraction only with a non-zero exact solution v of v (A - lambda) = 0,
  // which exists exactly when the candidate is an eigenvalue: a rounded or
  // wrongly guessed candidate loses an eigenpair (the abstraction gets
  // coarser), it never yields a false one. Rounding to a few decimal digits
  // would lose every eigenvalue that needs more of them.
  for (int k = 0; k < n; ++k) {
    node_ptr r = norm(enc, korlix_exact_real(env, values[k].real()));
    node_ptr i = norm(enc, korlix_exact_real(env, values[k].imag()));
    bool seen = false;
    // A repeated eigenvalue must be entered once, since its kernel already yields all its
    // independent vectors. The matrix [[2, 0], [0, 2]] gives 2 twice from LAPACK, but one entry
    // with two vectors.
    for (auto& [value, list] : self->eigenvalues) seen = seen || (re(value) == r && im(value) == i);
    if (seen) continue;
    Pair* value = Pair_create(r, i);
    Pair_freeze(value);
    self->eigenvalues.emplace_back(value, nullptr);
  }
  std::vector<std::pair<Pair*, Olist*>> kept;
  for (auto& [value, list] : self->eigenvalues) {
    Olist* vectors = korlix_complex_eigenvectors(enc, rows, value, n, true);
    if (Olist_is_empty(vectors)) {
      Olist_destroy(vectors);
      Pair_destroy(value);
      continue;
    }
    kept.emplace_back(value, vectors);
  }
  // By now each old Pair has either moved to kept or been destroyed, so replacing the vector
  // neither leaks nor leaves a dangling entry.
  self->eigenvalues = kept;
  if (verbose >= 1) {
    StreamMgr* s = streams_of(env);
    MasterPrinter* p = wff_of(env);
    StreamMgr_print_error(s, "Eigensystem: \n");
    for (auto& [value, list] : self->eigenvalues) {
      for (OlistIter it = Olist_first_iter(list); !OlistIter_is_end(it); it = OlistIter_next(it)) {
        auto* v = static_cast<Pair*>(OlistIter_element(it));
        StreamMgr_nprint_error(s, p, "Eigenvalue: (%N,%N i)\n", re(value), im(value));
        for (int j = 0; j < n; ++j)
          StreamMgr_nprint_error(s, p, j == 0 ? "[(%N,%N i)" : ",  (%N,%N i)", static_cast<node_ptr*>(Pair_get_first(v))[j],
                                 static_cast<node_ptr*>(Pair_get_second(v))[j]);
        StreamMgr_print_error(s, "]\n");
      }
    }
  }
  return self;
}

// Frees the eigenvalues, their lists and the vectors in them. The matrix rows are borrowed and
// stay with the caller.
void KorlixEigenSystem_destroy(KorlixEigenSystem* self) {
  for (auto& [value, list] : self->eigenvalues) {
    for (OlistIter it = Olist_first_iter(list); !OlistIter_is_end(it); it = OlistIter_next(it))
      destroy_vector(static_cast<Pair*>(OlistIter_element(it)));
    Olist_destroy(list);
    Pair_destroy(value);
  }
  delete self;
}

namespace {
void settle(KorlixEigenSystemIter* iter) {
  auto& values = iter->system->eigenvalues;
  while (iter->value < values.size()) {
    if (iter->vector == nullptr) iter->vector = Olist_first_iter(values[iter->value].second);
    if (!OlistIter_is_end(static_cast<OlistIter>(iter->vector))) return;
    ++iter->value;
    iter->vector = nullptr;
  }
}
}  // namespace

KorlixEigenSystemIter* KorlixEigenSystem_iter_create(KorlixEigenSystem* self) {
  auto* iter = new KorlixEigenSystemIter{self, 0, nullptr};
  settle(iter);
  return iter;
}
bool KorlixEigenSystemIter_is_end(const KorlixEigenSystemIter* iter) {
  return iter->value >= iter->system->eigenvalues.size();
}
void KorlixEigenSystemIter_next(KorlixEigenSystemIter* iter) {
  iter->vector = OlistIter_next(static_cast<OlistIter>(iter->vector));
  settle(iter);
}
// Valid only while KorlixEigenSystemIter_is_end is false. Both results stay owned by the system
// and must not be destroyed by the caller.
void KorlixEigenSystemIter_get(const KorlixEigenSystemIter* iter, Pair** eigenvalue, Pair** eigenvector) {
  *eigenvalue = iter->system->eigenvalues[iter->value].first;
  *eigenvector = static_cast<Pair*>(OlistIter_element(static_cast<OlistIter>(iter->vector)));
}
void KorlixEigenSystemIter_destroy(KorlixEigenSystemIter* iter) { delete iter; }

// The order of the tests matters: an eigenvalue of 0 is reported as zero before its vector is
// looked at, and a real non-zero eigenvalue still counts as complex when some component of its
// vector has an imaginary part.
int KorlixEigenSystem_classify(KorlixEigenSystem* self, Pair* eigenvalue, Pair* eigenvector) {
  DrevEnc* enc = self->encoder;
  if (!is_zero(enc, im(eigenvalue))) return KORLIX_EIGEN_COMPLEX;
  if (is_zero(enc, re(eigenvalue))) return KORLIX_EIGEN_ZERO;
  auto* imag = static_cast<node_ptr*>(Pair_get_second(eigenvector));
  for (int j = 0; j < self->dimension; ++j)
    if (!is_zero(enc, imag[j])) return KORLIX_EIGEN_COMPLEX;
  return KORLIX_EIGEN_REAL;
}

// Allocates at least one element even for n = 0, so the caller can release the result with
// delete[] in the same way for each size.
node_ptr* korlix_vec_scale(VamorEnv* env, node_ptr* v, node_ptr s, int n) {
  auto* r = new node_ptr[n > 0 ? n : 1];
  for (int i = 0; i < n; ++i) r[i] = ExprMgr_times(em_of(env), s, v[i]);
  return r;
}

void korlix_vec_add_assign(VamorEnv* env, node_ptr* v, node_ptr* w, int n) {
  for (int i = 0; i < n; ++i) v[i] = ExprMgr_plus(em_of(env), v[i], w[i]);
}

// Multiplies v by the block of c columns that starts at column o. With rows = 2, c = 1 and o = 2
// the single result is v[0] * m[0][2] + v[1] * m[1][2], added to a leading real zero. The caller
// frees the array.
node_ptr* korlix_vec_mat_block(VamorEnv* env, node_ptr* v, node_ptr** m, int rows, int c, int o) {
  ExprMgr* em = em_of(env);
  auto* r = new node_ptr[c > 0 ? c : 1];
  for (int i = 0; i < c; ++i) {
    r[i] = kor_lix_utils_real_zero(env);
    for (int j = 0; j < rows; ++j) r[i] = ExprMgr_plus(em, r[i], ExprMgr_times(em, v[j], m[j][o + i]));
  }
  return r;
}

node_ptr korlix_vec_dot(VamorEnv* env, node_ptr* v, node_ptr* w, int n) {
  ExprMgr* em = em_of(env);
  node_ptr r = kor_lix_utils_real_zero(env);
  for (int i = 0; i < n; ++i) r = ExprMgr_plus(em, r, ExprMgr_times(em, v[i], w[i]));
  return r;
}

void korlix_vec_print(VamorEnv* env, FILE* file, const char* title, node_ptr* v, int n) {
  std::fprintf(file, "%s\n", title);
  for (int i = 0; i < n; ++i) {
    if (i > 0) std::fprintf(file, ", ");
    MasterPrinter_print_node(wff_of(env), file, v[i]);
    std::fprintf(file, " ");
  }
  std::fprintf(file, "\n");
}
