// Complex matrices over expressions and the eigen-decomposition of the
// coefficient matrix of a linear flow: the eigenvalues are computed
// numerically by LAPACK and turned into exact rationals, then, for each,
// the left eigenvectors are found exactly by Gaussian elimination over
// complex numbers whose parts are expressions simplified by the SMT
// encoder. An eigenvalue that is not exactly an eigenvalue of the matrix
// has no exact eigenvector and is dropped, so every pair kept is exact.
#pragma once

#include <cstdio>
#include <vector>

#include "core/node/node.h"

class VamorEnv;
class DrevEnc;
struct Pair;
struct Olist;

/* (real part, imaginary part) of expressions. */
typedef Pair KorlixComplex;

struct KorlixEigenSystem {
  /* Eigenvalues in the order LAPACK gave them, each with its eigenvectors
     (Pair of two arrays of n expressions: real and imaginary parts). */
  std::vector<std::pair<Pair*, Olist*>> eigenvalues;
  int dimension = 0;
  node_ptr** rows = nullptr;  // borrowed
  VamorEnv* env = nullptr;
  DrevEnc* encoder = nullptr;
};

KorlixEigenSystem* KorlixEigenSystem_create(VamorEnv* env, DrevEnc* encoder, node_ptr** rows, int n);
void KorlixEigenSystem_destroy(KorlixEigenSystem* self);

struct KorlixEigenSystemIter {
  KorlixEigenSystem* system;
  size_t value = 0;
  void* vector = nullptr;  // OlistIter inside the current value's list
};
KorlixEigenSystemIter* KorlixEigenSystem_iter_create(KorlixEigenSystem* self);
bool KorlixEigenSystemIter_is_end(const KorlixEigenSystemIter* iter);
void KorlixEigenSystemIter_next(KorlixEigenSystemIter* iter);
void KorlixEigenSystemIter_get(const KorlixEigenSystemIter* iter, Pair** eigenvalue, Pair** eigenvector);
void KorlixEigenSystemIter_destroy(KorlixEigenSystemIter* iter);

enum { KORLIX_EIGEN_ZERO = 0, KORLIX_EIGEN_REAL = 1, KORLIX_EIGEN_COMPLEX = 2 };
int KorlixEigenSystem_classify(KorlixEigenSystem* self, Pair* eigenvalue, Pair* eigenvector);

void korlix_complex_sub_assign(DrevEnc* encoder, Pair* z, const Pair* w);
void korlix_complex_mult_assign(DrevEnc* encoder, Pair* z, const Pair* w);
/* Row echelon form on the first `pivot_columns` columns of a matrix of
   `row_count` rows of `columns` complex entries (all columns transformed). */
void korlix_complex_row_echelon(DrevEnc* encoder, Pair*** rows, int row_count, int pivot_columns, int columns);
/* A basis of the kernel of the n x n complex matrix: an Olist of arrays of
   n complex values. */
Olist* korlix_complex_kernel(DrevEnc* encoder, Pair*** m, int n);
/* The eigenvectors of A (with transpose: the left eigenvectors) for lambda:
   an Olist of Pair (real parts, imaginary parts). */
Olist* korlix_complex_eigenvectors(DrevEnc* encoder, node_ptr** a, Pair* lambda, int n, bool transpose);

/* Real vectors of expressions. */
node_ptr* korlix_vec_scale(VamorEnv* env, node_ptr* v, node_ptr s, int n);
void korlix_vec_add_assign(VamorEnv* env, node_ptr* v, node_ptr* w, int n);
/* r[i] = sum over j < m of v[j] * M[j][o + i], for i < c. */
node_ptr* korlix_vec_mat_block(VamorEnv* env, node_ptr* v, node_ptr** m, int rows, int c, int o);
node_ptr korlix_vec_dot(VamorEnv* env, node_ptr* v, node_ptr* w, int n);
void korlix_vec_print(VamorEnv* env, FILE* file, const char* title, node_ptr* v, int n);

/* The exact rational of a double that comes out of floating-point
   arithmetic on a small rational matrix: a fraction with a small
   denominator when one lies within rounding distance, else the double's
   own decimal expansion (17 digits). */
node_ptr korlix_exact_real(VamorEnv* env, double x);
