// The few functions of BuDDy's C interface (Debian libbdd-dev) that the
// oracle tests and the benchmark use.  Declared here because bdd.h switches
// to its C++ class interface when compiled as C++.
#ifndef KORLIX_TESTS_DDPKG_BUDDY_C_H
#define KORLIX_TESTS_DDPKG_BUDDY_C_H

extern "C" {
int bdd_init(int nodesize, int cachesize);
void bdd_done(void);
int bdd_setvarnum(int num);
int bdd_setmaxincrease(int size);
int bdd_setcacheratio(int r);
int bdd_ithvar(int var);
int bdd_nithvar(int var);
int bdd_addref(int r);
int bdd_delref(int r);
int bdd_and(int l, int r);
int bdd_or(int l, int r);
int bdd_xor(int l, int r);
int bdd_imp(int l, int r);
int bdd_biimp(int l, int r);
int bdd_not(int r);
int bdd_ite(int f, int g, int h);
int bdd_exist(int r, int var);
int bdd_appex(int l, int r, int op, int var);
int bdd_makeset(int* v, int n);
double bdd_satcount(int r);
int bdd_nodecount(int r);
struct s_bddPair;
s_bddPair* bdd_newpair(void);
int bdd_setpair(s_bddPair* p, int oldvar, int newvar);
void bdd_freepair(s_bddPair* p);
int bdd_replace(int r, s_bddPair* p);
typedef void (*korlix_buddy_gbc_handler)(int, void*);
korlix_buddy_gbc_handler bdd_gbc_hook(korlix_buddy_gbc_handler);
}

namespace buddy {
constexpr int kTrue = 1, kFalse = 0, kOpAnd = 0;
// A referenced BuDDy node, released on destruction.
class B {
 public:
  B() : r_(kFalse) {}
  explicit B(int r) : r_(bdd_addref(r)) {}
  B(const B& o) : r_(bdd_addref(o.r_)) {}
  B& operator=(const B& o) {
    bdd_addref(o.r_);
    bdd_delref(r_);
    r_ = o.r_;
    return *this;
  }
  ~B() { bdd_delref(r_); }
  int get() const { return r_; }
 private:
  int r_;
};
}  // namespace buddy

#endif
