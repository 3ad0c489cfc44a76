// The structural engine's object and the operations its two files share:
// the engine (supports, caches, the SMT encoder, the BDD leaves it holds),
// the constraint stack a projection works on, and the passes.
#pragma once

#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <vector>

#include "addons/qe/qeOptions.h"
#include "core/dd/dd.h"
#include "core/node/Set.h"
#include "core/node/node.h"

class BddEnc;
class DrevEnc;
class ExprMgr;
class SymbTable;
class VamorEnv;

/* Variables ordered by creation number: nothing depends on addresses. */
struct StructuralById {
  bool operator()(node_ptr a, node_ptr b) const;
};
using StructuralVars = std::set<node_ptr, StructuralById>;
using StructuralSupport = std::shared_ptr<const StructuralVars>;

class StructuralAbstraction {
 public:
  StructuralAbstraction(BddEnc* bdd_enc, std::vector<std::string> layer_names, bool untimed, StructuralOptions opts);
  /* With a pivot: `pivot_name` names the pivot variable and, read as a
     variable-ordering text, the sampling variables; `pivot_values` (may be
     null) lists comma-separated values tried for the pivot first. */
  StructuralAbstraction(BddEnc* bdd_enc, std::vector<std::string> layer_names, const char* pivot_name,
                        const char* pivot_values, bool untimed, StructuralOptions opts);
  ~StructuralAbstraction();
  StructuralAbstraction(const StructuralAbstraction&) = delete;
  StructuralAbstraction& operator=(const StructuralAbstraction&) = delete;

  bool untimed;
  StructuralOptions opts;
  BddEnc* bdd_enc;
  std::vector<std::string> layer_names;
  DrevEnc* enc = nullptr;  // owned
  VamorEnv* env;
  SymbTable* st;
  ExprMgr* exprs;
  NodeMgr_ptr nodes;
  DdManager* dd;
  std::unordered_map<node_ptr, StructuralSupport> support_memo;
  std::unordered_map<node_ptr, node_ptr> cache;  // existential problem -> result
  int hits = 0;
  int context_depth = 0;  // open D'Agostino or conjunct contexts in the solver
  std::unordered_set<node_ptr> reduce_memo;
  std::vector<bdd_handle> leaf_bdds;  // one reference for each BDD leaf made
  node_ptr pivot = nullptr;             // the pivot variable, or none
  std::vector<node_ptr> sampling_vars;  // empty without a pivot
  std::vector<node_ptr> pivot_eqs;      // pivot = value, one per listed value
  int sampling_depth = 0;               // open variable samplings

  /* ------------------------------------------------------------ supports */
  bool is_layer_var(node_ptr e) const;
  const StructuralVars& support(node_ptr e);
  static bool meets(const StructuralVars& a, const StructuralVars& b);

  /* ---------------------------------------------------------- BDD leaves */
  node_ptr make_leaf(bdd_handle owned);
  bool is_leaf(node_ptr e) const;
  bdd_handle leaf_bdd(node_ptr e) const;
  bool holds_leaf(node_ptr e) const;
  node_ptr make_and(node_ptr a, node_ptr b);
  node_ptr make_or(node_ptr a, node_ptr b);
  node_ptr make_not(node_ptr a);
  bool is_true(node_ptr a) const;
  bool is_false(node_ptr a) const;
  node_ptr bdd_leaves_to_expr(node_ptr a);
  bdd_handle expr_to_bdd(node_ptr f);
  /* With BDD leaves made expressions when leaves are being generated. */
  node_ptr converted(node_ptr f) { return opts.genbdds ? bdd_leaves_to_expr(f) : f; }

  /* ---------------------------------------------------------- projection */
  class Stack;
  node_ptr project(Stack& stack, const StructuralVars& keep, const StructuralVars& quantified);
  node_ptr eliminate_problem(const StructuralVars& quantified, node_ptr body);
  void partition_clusters(const StructuralVars& quantified, std::vector<node_ptr>& out, node_ptr formula);
  bool asserts_in_solver() const;
  /* A cluster holding the pivot, eliminated once per pivot assignment (the
     listed values, then the solver's models) as the disjunction of the
     projections of the clusters it falls into with the pivot fixed. */
  node_ptr pivot_eliminate(Stack& stack, node_ptr cluster, const StructuralVars& quantified);
  /* An existential split on the values of the sampling variables: the
     listed pivot values, then the solver's models. */
  node_ptr sample(Stack& stack, node_ptr vars, node_ptr body);
  bool samples(const StructuralVars& quantified, node_ptr body);
  /* One line per cluster (free part first): x or . for each quantified
     layer variable, then for each other one . or the number of clusters
     holding it, then the cluster. */
  void print_clusters(const StructuralVars& quantified, const std::vector<node_ptr>& clusters);
  int verbose_level() const;
  /* "<file>/<function>/<line>: <text>", then the formula and a newline
     when there is one, on the output stream. */
  void report(const char* function, int line, const char* text, node_ptr formula) const;

  /* ---------------------------------------------------------- the passes */
  node_ptr eliminate_quantifiers(node_ptr formula);  // the high-level pipeline
  node_ptr low_level_eliminate(node_ptr formula);    // scope reduction, then elimination
  node_ptr push_next(node_ptr f, bool in_next);
  node_ptr normalize_predicates(node_ptr f);
  node_ptr simplify(node_ptr f);
  node_ptr inline_definitions(node_ptr f);  // the expression inliner inside each existential
  node_ptr nnf(node_ptr f);
  node_ptr reduce(node_ptr f);
  node_ptr low_level_elim(node_ptr f);
  node_ptr substitute(node_ptr f, std::unordered_map<node_ptr, node_ptr>& memo);
  node_ptr rebuild(node_ptr f, node_ptr left, node_ptr right);
  /* Unit propagation inside an existential over `q`: the units found are
     recorded with their values, their own occurrence kept and every other
     operand wrapped for substitution. */
  node_ptr wrap(node_ptr e);
  node_ptr claim_unit(node_ptr e, node_ptr value, const StructuralVars& q,
                      std::unordered_map<node_ptr, node_ptr>& units);
  node_ptr mark_units(node_ptr e, bool positive, const StructuralVars& q,
                      std::unordered_map<node_ptr, node_ptr>& units);
  node_ptr apply_marks(node_ptr e, std::unordered_map<node_ptr, node_ptr>& units);

  StructuralSupport empty_;
};

/* The constraints a projection works on, in levels; with the SMT core's
   model enumeration they are asserted in the engine's solver too. */
class StructuralAbstraction::Stack {
 public:
  Stack(StructuralAbstraction& engine, bool assert_in_solver) : e_(engine), in_solver_(assert_in_solver) {}
  void assert_expr(node_ptr f);
  void push_level();
  void pop_level();
  void clear();
  node_ptr conjunction() const;

 private:
  StructuralAbstraction& e_;
  bool in_solver_;
  std::vector<node_ptr> constraints_;
  std::vector<size_t> levels_;
};

/* Atomic nodes of the passes: identifiers, timed and next variables,
   constants, FAILURE, BDD leaves. */
bool structural_is_atomic(node_ptr e);
bool structural_is_quantifier_free(node_ptr e);
/* The node types with two operands whose right one is a bound. */
bool structural_is_bounded_temporal(int type);
