// Predicate files, the model's PRED and MIRROR declarations and the
// listing of the abstraction manager's predicates and mirrors.
#include "addons/abstraction/absPredicates.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "addons/abstraction/AbstractionMgr.h"
#include "addons/abstraction/absCommon.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/parser/parser.h"
#include "core/utils/StreamMgr.h"

using abstraction::errors;
using abstraction::flat_norm;
using abstraction::normalise;
using abstraction::value;

namespace {

// Moves predicates and mirrors between three places: the model's declarations, a text file and the
// abstraction manager. Both ways in, from a file and from the model, share the helpers below,
// which bring an expression to one normal form and skip what the manager already holds. A scalar
// mirror is broken into its bits, so the written file can name a single bit and reading has to
// recognise that form again. Additions take effect one at a time and are not rolled back, so a
// call that fails midway leaves the earlier items in the manager.
StreamMgr* streams(VamorEnv* env) { return value<StreamMgr>(env, ENV_STREAM_MANAGER); }
MasterPrinter* printer(VamorEnv* env) { return MasterPrinter_get_wff(env); }

// The printer hands back a heap string that belongs to the caller, hence the free after writing.
void write_node(FILE* f, VamorEnv* env, node_ptr n) {
  char* text = MasterPrinter_sprint_node(printer(env), n);
  std::fputs(text, f);
  std::free(text);
}

/* The declarations of a hierarchy or parser list in their written order
   (both cons each new one in front). */
std::vector<node_ptr> in_order(node_ptr list) {
  // Collects front to back, then copies through reverse iterators. A null list gives an empty
  // vector, which callers rely on when there is no hierarchy.
  std::vector<node_ptr> v;
  for (node_ptr l = list; l != nullptr; l = cdr(l)) v.push_back(car(l));
  return std::vector<node_ptr>(v.rbegin(), v.rend());
}

/* A predicate ready for the manager: flattened with DEFINEs expanded,
   normalised and through the predicate normaliser; added unless known. */
void add_predicate(AbstractionMgr* mgr, VamorEnv* env, PredicateNormaliser_ptr pn, node_ptr expr) {
  // Normalising comes before the lookup because the manager is asked about this exact node. Two
  // spellings that normalise to the same node therefore count as one predicate.
  node_ptr p = PredicateNormaliser_normalise_expr(pn, flat_norm(env, expr));
  if (!AbstractionMgr_is_predicate(mgr, p)) AbstractionMgr_add_predicate(mgr, p);
}

/* A flattened, normalised variable as mirrors: itself when Boolean, else
   each of its bits; the known ones are skipped. */
void add_mirror_var(AbstractionMgr* mgr, VamorEnv* env, node_ptr var) {
  SymbTable* st = SymbTable_from_env(env);
  std::vector<node_ptr> mirrors;
  if (SymbType_is_boolean(SymbTable_get_var_type(st, var))) {
    mirrors.push_back(var);
  } else {
    // The list of bits is the caller's to destroy. The node handles are copied into the vector
    // first, so the loop below does not depend on the list.
    NodeList_ptr bits = BoolEnc_get_var_bits(value<BoolEnc>(env, ENV_BOOL_ENCODER), var);
    for (ListIter_ptr i = NodeList_first_iter(bits); !NodeListIter_is_end(i); i = NodeListIter_next(i))
      mirrors.push_back(NodeList_elem_at(bits, i));
    NodeList_destroy(bits);
  }
  for (node_ptr m : mirrors)
    if (!AbstractionMgr_is_mirror(mgr, m)) AbstractionMgr_add_mirror(mgr, m);
}

/* The mirror text of a MIRROR item, flattened (DEFINEs kept). */
node_ptr mirror_expr(VamorEnv* env, node_ptr decl) { return Compile_FlattenExpr(SymbTable_from_env(env), car(decl), nullptr); }

/* A single bit of a scalar variable is written "x.<position>", which the
   parser reads as a name: the bit when x is a scalar variable that has
   one at that position, else null. */
node_ptr bit_mirror(VamorEnv* env, node_ptr decl) {
  node_ptr e = car(decl);
  // Rejects everything but a DOT whose right side is a NUMBER. The null checks come first because
  // node_get_type needs a node.
  if (e == nullptr || node_get_type(e) != DOT || cdr(e) == nullptr || node_get_type(cdr(e)) != NUMBER) return nullptr;
  SymbTable* st = SymbTable_from_env(env);
  node_ptr var = nullptr;
  // A failure to flatten the left side is caught here and means "not a bit". The caller then
  // treats the item as an ordinary variable.
  if (!ErrorMgr_protect(errors(env), [&] { var = normalise(env, Compile_FlattenExpr(st, car(e), nullptr)); }))
    return nullptr;
  // A Boolean variable has no separate bits to select, so it is turned away together with names
  // that are not variables.
  if (!SymbTable_is_symbol_var(st, var) || SymbType_is_boolean(SymbTable_get_var_type(st, var))) return nullptr;
  auto* bool_enc = value<BoolEnc>(env, ENV_BOOL_ENCODER);
  // The position comes straight from the text, so the resulting node is compared with the
  // variable's real bits. For a variable with two bits, "x.7" matches neither and the result is
  // null.
  node_ptr bit = normalise(env, BoolEnc_bit_of_var(bool_enc, var, NODE_TO_INT(car(cdr(e)))));
  NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, var);
  const bool known = NodeList_belongs_to(bits, bit);
  NodeList_destroy(bits);
  return known ? bit : nullptr;
}

}  // namespace

// Opening with "w" empties an existing file at once, so a later write failure does not bring the
// old contents back. With no predicates and no mirrors the file still gets its PREDICATES heading,
// which reading requires.
int Abstraction_write_predicates(VamorEnv* env, const char* file_name) {
  AbstractionMgr* mgr = Abstraction_get_mgr(env);
  FILE* f = std::fopen(file_name, "w");
  if (f == nullptr) {
    StreamMgr_print_error(streams(env), "Error: cannot open \"%s\" for writing: %s\n", file_name, std::strerror(errno));
    return 1;
  }
  std::fputs("PREDICATES\n", f);
  for (auto [list, keyword] : {std::pair{AbstractionMgr_get_predicates(mgr), "PRED "},
                               std::pair{AbstractionMgr_get_mirrors(mgr), "MIRROR "}}) {
    for (ListIter_ptr i = NodeList_first_iter(list); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
      std::fputs(keyword, f);
      write_node(f, env, NodeList_elem_at(list, i));
      std::fputs(";\n", f);
    }
  }
  // The error flag has to be read before fclose, after which the stream may no longer be used.
  const bool failed = std::ferror(f) != 0;
  // fclose stands first in the condition so that the stream is closed even when an earlier write
  // failed. Its own result matters too, since buffered text may reach the disk only at this point.
  if (std::fclose(f) != 0 || failed) {
    StreamMgr_print_error(streams(env), "Error: cannot write \"%s\"\n", file_name);
    return 1;
  }
  return 0;
}

int Abstraction_read_predicates(VamorEnv* env, const char* file_name) {
  AbstractionMgr* mgr = Abstraction_get_mgr(env);
  node_ptr parsed = nullptr;
  // a file that cannot be opened is reported through the error manager:
  // it fails this operation, as a syntax error does
  int status = 1;
  if (!ErrorMgr_protect(errors(env), [&] { status = Parser_read_command_from_file(env, file_name, &parsed); }) ||
      status != 0)
    return 1;
  if (parsed == nullptr || node_get_type(parsed) != PREDS_LIST) {
    StreamMgr_print_error(streams(env), "Error: \"%s\" holds no PREDICATES section\n", file_name);
    return 2;
  }
  PredicateNormaliser_ptr pn = PredicateNormaliser_create(SymbTable_from_env(env));
  // Destroys the normaliser on every way out of the function, including the early return for a bad
  // mirror.
  struct Release {
    PredicateNormaliser_ptr p;
    ~Release() { PredicateNormaliser_destroy(p); }
  } release{pn};
  for (node_ptr item : in_order(car(parsed))) {
    if (node_get_type(item) == PRED) {
      // The expression sits in the right half of the pair under the PRED node.
      add_predicate(mgr, env, pn, cdr(car(item)));
    } else if (node_ptr bit = bit_mirror(env, item)) {
      if (!AbstractionMgr_is_mirror(mgr, bit)) AbstractionMgr_add_mirror(mgr, bit);
    } else {
      // Reached when the item is not a known bit. A name such as "x.7" with no such bit also
      // arrives here and is then tested as a variable.
      node_ptr var = normalise(env, mirror_expr(env, item));
      SymbTable* st = SymbTable_from_env(env);
      if (!SymbTable_is_symbol_var(st, var)) {
        StreamMgr_nprint_error(streams(env), printer(env), "Error: mirror %N is not a variable\n", var);
        return 1;
      }
      add_mirror_var(mgr, env, var);
    }
  }
  return 0;
}

// Two printers are needed: the abstract variable is a node of the abstract environment, the
// predicate one of the concrete environment. The name is therefore turned into text first and
// passed as a plain string.
int Abstraction_print_predicates(VamorEnv* env) {
  AbstractionMgr* mgr = Abstraction_get_mgr(env);
  StreamMgr* s = streams(env);
  VamorEnv* abs = AbstractionMgr_get_abstract_env(mgr);
  NodeList_ptr preds = AbstractionMgr_get_predicates(mgr);
  StreamMgr_print_output(s, "Predicates:\n");
  if (NodeList_get_length(preds) == 0) StreamMgr_print_output(s, "  ---\n");
  for (ListIter_ptr i = NodeList_first_iter(preds); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
    node_ptr p = NodeList_elem_at(preds, i);
    char* name = MasterPrinter_sprint_node(printer(abs), AbstractionMgr_get_abstract_var(mgr, p));
    StreamMgr_nprint_output(s, printer(env), "  %s <=> %N\n", name, p);
    std::free(name);
  }
  NodeList_ptr mirrors = AbstractionMgr_get_mirrors(mgr);
  StreamMgr_print_output(s, "Mirrors:\n");
  if (NodeList_get_length(mirrors) == 0) StreamMgr_print_output(s, "  ---\n");
  for (ListIter_ptr i = NodeList_first_iter(mirrors); !NodeListIter_is_end(i); i = NodeListIter_next(i))
    StreamMgr_nprint_output(s, printer(env), "  %N \n", NodeList_elem_at(mirrors, i));
  return 0;
}

int Abstraction_add_model_predicates(VamorEnv* env, bool all, int pred_index, int mirror_index) {
  AbstractionMgr* mgr = Abstraction_get_mgr(env);
  SymbTable* st = SymbTable_from_env(env);
  auto* fh = value<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  StreamMgr* s = streams(env);
  // With all unset and a negative index this whole block is skipped, including the index check at
  // its end.
  if (all || pred_index >= 0) {
    PredicateNormaliser_ptr pn = PredicateNormaliser_create(st);
    struct Release {
      PredicateNormaliser_ptr p;
      ~Release() { PredicateNormaliser_destroy(p); }
    } release{pn};
    TypeChecker_ptr tc = SymbTable_get_type_checker(st);
    int position = 0;
    // A missing hierarchy counts as one without declarations, so asking for index 0 then ends in
    // the invalid index message.
    for (node_ptr decl : in_order(fh == nullptr ? nullptr : FlatHierarchy_get_preds(fh))) {
      if (all || position == pred_index) {
        node_ptr expr = cdr(car(decl));
        SymbType* type = nullptr;
        // The expression is checked before it is flattened and added. Errors raised by either call
        // are caught and turned into the return code 1.
        const bool ok = ErrorMgr_protect(errors(env), [&] {
          Compile_check_next(st, expr, nullptr, false);
          type = TypeChecker_get_expression_type(tc, expr, nullptr);
        });
        if (!ok) return 1;
        if (!SymbType_is_boolean(type)) {
          // An error type fails as well, but without the "non boolean" message, which would not
          // describe the problem.
          if (!SymbType_is_error(type))
            StreamMgr_nprint_error(s, printer(env), "Error: found non boolean predicate\n%N\n", expr);
          return 1;
        }
        add_predicate(mgr, env, pn, expr);
      }
      ++position;
    }
    // By now position equals the number of declarations. With two of them, indices 0 and 1 pass
    // and 2 is refused; a negative index never triggers this.
    if (pred_index >= position) {
      StreamMgr_print_error(s, "Invalid predicate index.\n");
      return 1;
    }
  }
  // Predicates are already in the manager at this point, so a bad mirror further down does not
  // undo them.
  if (!all && mirror_index < 0) return 0;
  int position = 0;
  for (node_ptr decl : in_order(fh == nullptr ? nullptr : FlatHierarchy_get_mirrors(fh))) {
    if (all || position == mirror_index) {
      node_ptr var = mirror_expr(env, decl);
      if (!SymbTable_is_symbol_var(st, var)) {
        StreamMgr_nprint_error(s, printer(env), "Error: mirror %N is not a variable\n", var);
        return 1;
      }
      // Mirrors are stored as Boolean variables or bits, and an infinite domain has no finite set
      // of bits. The test must come before add_mirror_var, which asks the encoder for them.
      if (SymbType_is_infinite_precision(SymbTable_get_var_type(st, var))) {
        StreamMgr_nprint_error(s, printer(env),
                               "Error: mirror %N has infinite precision domain, which is not supported yet\n", var);
        return 1;
      }
      add_mirror_var(mgr, env, normalise(env, var));
    }
    ++position;
  }
  if (mirror_index >= position) {
    StreamMgr_print_error(s, "Invalid mirror index.\n");
    return 1;
  }
  return 0;
}
