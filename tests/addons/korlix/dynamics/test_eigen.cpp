// Eigen-decomposition of flow matrices: LAPACK's convention checked
// numerically, and every eigenpair the eigensystem keeps checked exactly as
// a left eigenpair (v A = lambda v over complex rationals).
#include <lapacke.h>

#include <complex>

#include "addons/korlix/dynamics/korlixComplex.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixRationals.h"
#include "core/utils/Olist.h"
#include "core/utils/Pair.h"
#include "dyn_fixture.h"

namespace {

// Builds small rational matrices as node constants, has the eigensystem decompose them, and reads
// the kept pairs back as rationals, so the eigenpair checks compare exactly, with no tolerance.
// Only the direct LAPACK test works in doubles. In a CQ the first part is real and the second
// imaginary. The fixture owns the row arrays until TearDown, so they outlive each eigensystem,
// which the tests destroy themselves.
typedef std::pair<mpq_class, mpq_class> CQ;  // exact complex rational

class EigenTest : public DynTest {
 protected:
  void TearDown() override {
    for (auto* r : rows) delete[] r;
    DynTest::TearDown();
  }
  /* The matrix of rational entries as real constants. */
  node_ptr** matrix(const std::vector<std::vector<mpq_class>>& m) {
    for (const auto& row : m) {
      auto* r = new node_ptr[row.size()];
      for (size_t j = 0; j < row.size(); ++j) {
        mpq_class v = row[j];
        r[j] = kor_lix_utils_make_fraction(korlix_dyn::em_of(env), v.get_num().get_str().c_str(),
                                           v.get_den().get_str().c_str());
      }
      rows.push_back(r);
    }
    // Points at the rows just added: with 2 rows held and 3 more pushed, it returns data() + 2.
    // The pointer goes into the vector's own storage, so a later call may reallocate it away; use
    // the result before building another matrix.
    return rows.data() + rows.size() - m.size();
  }
  // The valuation is empty, so e must be a constant expression.
  mpq_class q(node_ptr e) { return value(e, Valuation()); }
  node_ptr real(long k) {
    return kor_lix_utils_make_fraction(korlix_dyn::em_of(env), std::to_string(k).c_str(), "1");
  }

  /* Every (eigenvalue, eigenvector) pair, exact. */
  std::vector<std::pair<CQ, std::vector<CQ>>> pairs(KorlixEigenSystem* e, int n) {
    std::vector<std::pair<CQ, std::vector<CQ>>> out;
    KorlixEigenSystemIter* it = KorlixEigenSystem_iter_create(e);
    for (; !KorlixEigenSystemIter_is_end(it); KorlixEigenSystemIter_next(it)) {
      Pair* l = nullptr;
      Pair* v = nullptr;
      KorlixEigenSystemIter_get(it, &l, &v);
      std::vector<CQ> vec;
      for (int j = 0; j < n; ++j)
        vec.emplace_back(q(static_cast<node_ptr*>(Pair_get_first(v))[j]), q(static_cast<node_ptr*>(Pair_get_second(v))[j]));
      out.emplace_back(CQ(q(static_cast<node_ptr>(Pair_get_first(l))), q(static_cast<node_ptr>(Pair_get_second(l)))),
                       vec);
    }
    KorlixEigenSystemIter_destroy(it);
    return out;
  }
  /* v A = lambda v exactly, v not zero. */
  void expect_left_eigenpair(const std::vector<std::vector<mpq_class>>& a, const CQ& lambda, const std::vector<CQ>& v) {
    const size_t n = a.size();
    bool nonzero = false;
    // The zero vector would satisfy the equation for any lambda, so it is ruled out first.
    for (const auto& c : v) nonzero = nonzero || c.first != 0 || c.second != 0;
    EXPECT_TRUE(nonzero);
    for (size_t j = 0; j < n; ++j) {
      mpq_class re = 0, im = 0;
      for (size_t i = 0; i < n; ++i) {
        // A is real, so the two parts of v never mix on this side. For {{0, 1}, {-1, 0}}, lambda =
        // i and v = (1, -i), column 0 gives re = 0 and im = (-1)(-1) = 1, which matches i * 1.
        re += v[i].first * a[i][j];
        im += v[i].second * a[i][j];
      }
      EXPECT_EQ(re, lambda.first * v[j].first - lambda.second * v[j].second) << "column " << j;
      EXPECT_EQ(im, lambda.first * v[j].second + lambda.second * v[j].first) << "column " << j;
    }
  }
  std::vector<node_ptr*> rows;
};

// The order matters: the exact test indexes its expected eigenvalues by position here and picks
// the expected class by it too. The last matrix has eigenvalues (1 +- sqrt 5) / 2.
const std::vector<std::vector<std::vector<mpq_class>>> kMatrices = {
    {{0, 1}, {0, 0}}, {{-1, 0}, {0, -2}}, {{0, 1}, {-1, 0}}, {{1, 1}, {1, 0}}};

/* The eigensystem fills its array row by row and hands it to LAPACK as
   column-major: LAPACK decomposes the transpose, whose right eigenvectors
   are the left eigenvectors of A. */
TEST_F(EigenTest, LapackSolvesTheTransposeOfTheRowMajorArray) {
  for (const auto& a : kMatrices) {
    const int n = 2;
    std::vector<std::complex<double>> arr, values(n), left(n * n), right(n * n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) arr.push_back(a[i][j].get_d());
    auto lc = [](std::vector<std::complex<double>>& v) { return reinterpret_cast<lapack_complex_double*>(v.data()); };
    // Only right eigenvectors are requested. The call overwrites arr, so the residual below is
    // computed from a. For {{0, 1}, {0, 0}} arr holds 0, 1, 0, 0, which read by columns is {{0,
    // 0}, {1, 0}}.
    ASSERT_EQ(LAPACKE_zgeev(LAPACK_COL_MAJOR, 'N', 'V', n, lc(arr), n, lc(values), lc(left), n, lc(right), n), 0);
    for (int k = 0; k < n; ++k) {
      // v^T A = lambda v^T, v the k-th column of the result.
      for (int j = 0; j < n; ++j) {
        std::complex<double> s = 0;
        for (int i = 0; i < n; ++i) s += right[k * n + i] * a[i][j].get_d();
        EXPECT_LT(std::abs(s - values[k] * right[k * n + j]), 1e-9);
      }
    }
  }
}

TEST_F(EigenTest, TheFourMatricesGiveExactLeftEigenpairs) {
  struct Expect {
    std::vector<CQ> eigenvalues;  // those kept, in any order
  } expected[] = {
      {{CQ(0, 0)}},
      {{CQ(-1, 0), CQ(-2, 0)}},
      {{CQ(0, 1), CQ(0, -1)}},
      {{}},  // irrational eigenvalues: no exact eigenvector
  };
  for (size_t m = 0; m < kMatrices.size(); ++m) {
    SCOPED_TRACE(m);
    KorlixEigenSystem* e = KorlixEigenSystem_create(env, encoder(), matrix(kMatrices[m]), 2);
    auto found = pairs(e, 2);
    std::vector<CQ> values;
    for (auto& [l, v] : found) {
      // An eigenvalue can come with several vectors, so it is counted once. Equal counts of
      // distinct values, with each expected one found, then make the two sets equal.
      if (std::find(values.begin(), values.end(), l) == values.end()) values.push_back(l);
      expect_left_eigenpair(kMatrices[m], l, v);
    }
    EXPECT_EQ(values.size(), expected[m].eigenvalues.size());
    for (const CQ& l : expected[m].eigenvalues) EXPECT_NE(std::find(values.begin(), values.end(), l), values.end());
    // Nilpotent: the one eigenvalue has the second unit vector (up to scale).
    if (m == 0) {
      // Must stop the test on failure, since found[0] is read next. From v A = 0, column 1 gives
      // v[0] = 0.
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].second[0], CQ(0, 0));
    }
    // Classes: zero, real, complex.
    KorlixEigenSystemIter* it = KorlixEigenSystem_iter_create(e);
    for (; !KorlixEigenSystemIter_is_end(it); KorlixEigenSystemIter_next(it)) {
      Pair* l = nullptr;
      Pair* v = nullptr;
      KorlixEigenSystemIter_get(it, &l, &v);
      // The last matrix keeps no pair, so the complex case is reached only for m == 2.
      EXPECT_EQ(KorlixEigenSystem_classify(e, l, v), m == 0 ? KORLIX_EIGEN_ZERO : m == 1 ? KORLIX_EIGEN_REAL
                                                                                       : KORLIX_EIGEN_COMPLEX);
    }
    KorlixEigenSystemIter_destroy(it);
    KorlixEigenSystem_destroy(e);
  }
}

/* Eigenvalues LAPACK reports to full precision are kept exact: a
   six-digit decimal rendering would lose 1234567 and -1/3, and with them
   the eigenvectors. */
TEST_F(EigenTest, EigenvaluesKeepEveryDigit) {
  // Lower triangular, so the eigenvalues are the diagonal entries. The 1 in the last row keeps the
  // vector for 5/2 from being a unit vector: it is a multiple of (-2, 0, 2469129), as column 0
  // gives -2469134 + 2469129 = -5 = 5/2 * -2.
  std::vector<std::vector<mpq_class>> a = {{1234567, 0, 0}, {0, Q(-1, 3), 0}, {1, 0, Q(5, 2)}};
  KorlixEigenSystem* e = KorlixEigenSystem_create(env, encoder(), matrix(a), 3);
  auto found = pairs(e, 3);
  std::vector<CQ> values;
  for (auto& [l, v] : found) {
    values.push_back(l);
    expect_left_eigenpair(a, l, v);
  }
  EXPECT_EQ(values.size(), 3u);
  for (const CQ& l : {CQ(1234567, 0), CQ(Q(-1, 3), 0), CQ(Q(5, 2), 0)})
    EXPECT_NE(std::find(values.begin(), values.end(), l), values.end()) << l.first.get_str();
  KorlixEigenSystem_destroy(e);
}

TEST_F(EigenTest, AnEmptyMatrixHasAnEmptyEigensystem) {
  // With order 0 there is no row to read, hence the null matrix.
  KorlixEigenSystem* e = KorlixEigenSystem_create(env, encoder(), nullptr, 0);
  KorlixEigenSystemIter* it = KorlixEigenSystem_iter_create(e);
  EXPECT_TRUE(KorlixEigenSystemIter_is_end(it));
  KorlixEigenSystemIter_destroy(it);
  KorlixEigenSystem_destroy(e);
}

TEST_F(EigenTest, VectorOperations) {
  auto m = matrix({{1, 2, 3}, {4, 5, 6}});
  node_ptr v[] = {real(1), real(-1)};
  // The products are 2 - 5 and 3 - 6, both -3.
  node_ptr* r = korlix_vec_mat_block(env, v, m, 2, 2, 1);  // columns 1 and 2
  EXPECT_EQ(q(r[0]), -3);
  EXPECT_EQ(q(r[1]), -3);
  // Gives a separate array (-6, -6); its dot product with (1, -1) is 0. Adding r in place then
  // makes each entry -9, and both arrays are the caller's to delete.
  node_ptr* s = korlix_vec_scale(env, r, real(2), 2);
  EXPECT_EQ(q(korlix_vec_dot(env, s, v, 2)), 0);
  korlix_vec_add_assign(env, s, r, 2);
  EXPECT_EQ(q(s[0]), -9);
  delete[] r;
  delete[] s;
}

}  // namespace

namespace {

TEST_F(EigenTest, VerboseLevelsShowTheMatrixAndTheEigensystem) {
  OptsHandler_set_int_option_value(opts, "verbose_level", 4);
  KorlixEigenSystem* e = KorlixEigenSystem_create(env, encoder(), matrix({{-1, 0}, {0, -2}}), 2);
  // The text is printed during creation, so the level can drop again before the streams are read.
  // The LAPACK matrices arrive on the output stream, the eigensystem on the error stream.
  OptsHandler_set_int_option_value(opts, "verbose_level", 0);
  const std::string o = out.take(), r = err.take();
  EXPECT_TRUE(contains(o, "Matrix LAPACK: Computing eigenvectors of matrix (2 x 2 )\n( -1.00,  0.00)(  0.00,  0.00)\n"))
      << o;
  EXPECT_TRUE(contains(o, "Matrix LAPACK Eigenvalues (1 x 2 )\n")) << o;
  EXPECT_TRUE(contains(r, "Eigensystem: \nEigenvalue: (")) << r;
  KorlixEigenSystem_destroy(e);
}

}  // namespace
