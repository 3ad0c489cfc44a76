// CNF records.
#include "core/be/cnf.h"

#include <cstdlib>
#include <unordered_set>

// Holds the result of one conversion: the record starts with empty lists and zero numbers, and the
// converter then fills the lists through the getters, which hand out the live lists and not
// copies. Clauses are int arrays ended by 0, a rule that both the duplicate removal and the
// statistics rely on to find the end.
struct Be_Cnf {
  be_ptr problem;
  Slist* vars;
  Slist* clauses;
  int maxVar;
  int literal;
};

Be_Cnf* Be_Cnf_create(be_ptr f) { return new Be_Cnf{f, Slist_create(), Slist_create(), 0, 0}; }

void Be_Cnf_destroy(Be_Cnf* cnf) {
  // Clause arrays are released with std::free, so they must come from malloc or its relatives. The
  // variable list owns no elements, and the source formula is left alone.
  Slist_destroy_and_free_elements(cnf->clauses, std::free);
  Slist_destroy(cnf->vars);
  delete cnf;
}

be_ptr Be_Cnf_get_source_problem(const Be_Cnf* cnf) { return cnf->problem; }
Slist* Be_Cnf_get_vars_list(const Be_Cnf* cnf) { return cnf->vars; }
Slist* Be_Cnf_get_clauses_list(const Be_Cnf* cnf) { return cnf->clauses; }
int Be_Cnf_get_max_var_index(const Be_Cnf* cnf) { return cnf->maxVar; }
int Be_Cnf_get_formula_literal(const Be_Cnf* cnf) { return cnf->literal; }
void Be_Cnf_set_max_var_index(Be_Cnf* cnf, int index) { cnf->maxVar = index; }
void Be_Cnf_set_formula_literal(Be_Cnf* cnf, int literal) { cnf->literal = literal; }
int Be_Cnf_get_clauses_num(const Be_Cnf* cnf) { return Slist_get_size(cnf->clauses); }
int Be_Cnf_get_vars_num(const Be_Cnf* cnf) { return Slist_get_size(cnf->vars); }

void Be_Cnf_remove_duplicate_literals(Be_Cnf* cnf) {
  std::unordered_set<int> seen;
  for (SlistIter it = Slist_first_iter(cnf->clauses); !SlistIter_is_end(it); it = SlistIter_next(it)) {
    int* c = static_cast<int*>(SlistIter_element(it));
    int w = 0;
    // Compacts in place: w never passes r, so no unread literal is overwritten. The first
    // occurrence stays and order is kept, so 3 -2 3 0 becomes 3 -2 0. A literal and its negation
    // count as different, and both remain.
    for (int r = 0; c[r] != 0; ++r)
      if (seen.insert(c[r]).second) c[w++] = c[r];
    c[w] = 0;
    seen.clear();
  }
}

void Be_Cnf_print_stats(const Be_Cnf* cnf, FILE* out, const char* prefix) {
  long total = 0;
  int longest = 0;
  const int n = Be_Cnf_get_clauses_num(cnf);
  for (SlistIter it = Slist_first_iter(cnf->clauses); !SlistIter_is_end(it); it = SlistIter_next(it)) {
    const int* c = static_cast<const int*>(SlistIter_element(it));
    int len = 0;
    while (c[len] != 0) ++len;
    // The closing 0 is not counted. Clauses of 3, 2 and 2 literals give a total of 7, an average
    // of 2.33 and a longest of 3.
    total += len;
    if (len > longest) longest = len;
  }
  /* a record without clauses has an average of 0 */
  const float average = n > 0 ? static_cast<float>(total) / static_cast<float>(n) : 0.0f;
  std::fprintf(out,
               "%s Clause number: %i\n%s Var number: %i\n%s Max var index: %i\n%s Average clause size: %.2f\n%s Max "
               "clause size: %i\n",
               prefix, n, prefix, Be_Cnf_get_vars_num(cnf), prefix, cnf->maxVar, prefix, static_cast<double>(average),
               prefix, longest);
}
