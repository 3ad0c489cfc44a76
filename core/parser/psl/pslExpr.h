// Grammar values of the PSL parser: a node with a coarse kind, and the
// checked constructors that build nodes while the grammar reduces.  The kind
// is syntactic only; the model's symbols are checked later by the type
// checker.
#pragma once

#include "core/parser/psl/pslNode.h"

class VamorEnv;

enum PslExprKind {
  PSL_KIND_NUMERIC = 0,
  PSL_KIND_BOOLEAN = 1,
  PSL_KIND_WORD = 2,
  PSL_KIND_IDENTIFIER = 3,
  PSL_KIND_NUM_BOOL_WORD = 4,
  PSL_KIND_NUM_BOOL = 5,
  PSL_KIND_BOOL_WORD = 6,
  PSL_KIND_NUM_WORD = 7,
  PSL_KIND_PROPERTY = 8,
  PSL_KIND_FL_PROPERTY = 9,
  PSL_KIND_OBE_PROPERTY = 10,
  PSL_KIND_SEQUENCE = 11,
  PSL_KIND_REPLICATOR = 12,
  PSL_KIND_NONE = 13,
  PSL_KIND_RANGE = 14,
  PSL_KIND_LIST = 15,
  PSL_KIND_NUM_RANGE = 16
};

struct PslExpr {
  int kind;
  PslNode_ptr node;
};

const char* psl_expr_kind_name(int kind);
PslExpr psl_expr_make_empty();
bool psl_expr_is_boolean_like(int kind, PslNode_ptr node);
/* Returns when the kind fits; else reports the type error and ends the
   command. */
void psl_expr_check_type(VamorEnv* env, int kind, PslNode_ptr node, int expected);
void psl_expr_check_equality_operands(VamorEnv* env, int op, PslExpr a, PslExpr b);

PslExpr psl_expr_make_unary_op(VamorEnv* env, PslExpr a, int op, int expected, int result);
PslExpr psl_expr_make_binary_op(VamorEnv* env, PslExpr a, int op, PslExpr b, int expected, int result);
PslExpr psl_expr_make_binary_op_mixed(VamorEnv* env, PslExpr a, int op, PslExpr b, int expected_a,
                                      int expected_b, int result);
PslExpr psl_expr_make_boolean_value(VamorEnv* env, int flag);
PslExpr psl_expr_make_true(VamorEnv* env);
PslExpr psl_expr_make_false(VamorEnv* env);
PslExpr psl_expr_make_boolean_type(VamorEnv* env);
PslExpr psl_expr_make_inf(VamorEnv* env);
PslExpr psl_expr_make_number(VamorEnv* env, int value);
PslExpr psl_expr_make_real(VamorEnv* env, const char* text);
PslExpr psl_expr_make_word_number(VamorEnv* env, const char* text);
PslExpr psl_expr_make_atom(VamorEnv* env, const char* text);
PslExpr psl_expr_make_dotted_id(VamorEnv* env, PslExpr a, PslExpr b);
PslExpr psl_expr_make_array(VamorEnv* env, PslExpr id, PslExpr index);
PslExpr psl_expr_make_context(VamorEnv* env, PslExpr context, PslExpr expr);
PslExpr psl_expr_make_failure(VamorEnv* env, const char* message, int kind);
PslExpr psl_expr_make_cons(VamorEnv* env, PslExpr a, PslExpr b);
PslExpr psl_expr_make_cons_fresh(VamorEnv* env, PslExpr a, PslExpr b);
PslExpr psl_expr_make_range(VamorEnv* env, PslExpr low, PslExpr high);
PslExpr psl_expr_make_ite(VamorEnv* env, PslExpr c, PslExpr a, PslExpr b);
PslExpr psl_expr_make_case(VamorEnv* env, PslExpr c, PslExpr v, PslExpr rest);
PslExpr psl_expr_make_select(VamorEnv* env, PslExpr w, PslExpr h, PslExpr l);
PslExpr psl_expr_make_word_concatenation(VamorEnv* env, PslExpr a, PslExpr b);
PslExpr psl_expr_make_concatenation(VamorEnv* env, PslExpr list);
PslExpr psl_expr_make_repeated_concatenation(VamorEnv* env, PslExpr count, PslExpr list);
PslExpr psl_expr_make_replicator(VamorEnv* env, int op, PslExpr id, PslExpr range, PslExpr values);
PslExpr psl_expr_make_replicated_property(VamorEnv* env, PslExpr replicator, PslExpr property);
PslExpr psl_expr_make_sere(VamorEnv* env, PslExpr a);
PslExpr psl_expr_make_sere_concat(VamorEnv* env, PslExpr a, PslExpr b);
PslExpr psl_expr_make_sere_fusion(VamorEnv* env, PslExpr a, PslExpr b);
PslExpr psl_expr_make_sere_compound(VamorEnv* env, PslExpr a, int op, PslExpr b);
PslExpr psl_expr_make_sere_repeated(VamorEnv* env, int op, PslExpr sere, PslExpr count);
PslExpr psl_expr_make_suffix_implication_strong(VamorEnv* env, PslExpr premise, int op, PslExpr consequence);
PslExpr psl_expr_make_suffix_implication_weak(VamorEnv* env, PslExpr premise, int op, PslExpr consequence);
PslExpr psl_expr_make_within(VamorEnv* env, int op, PslExpr a, PslExpr b, PslExpr r);
PslExpr psl_expr_make_whilenot(VamorEnv* env, int op, PslExpr b, PslExpr r);
PslExpr psl_expr_make_abort(VamorEnv* env, PslExpr a, PslExpr b);
PslExpr psl_expr_make_extended_next(VamorEnv* env, int op, PslExpr property, PslExpr count, PslExpr condition);
PslExpr psl_expr_make_obe_unary(VamorEnv* env, int op, PslExpr a);
PslExpr psl_expr_make_obe_binary(VamorEnv* env, PslExpr a, int op, PslExpr b);
[[noreturn]] void psl_expr_base_num_to_val(VamorEnv* env);

/* The PSL parser (its scanner and grammar). */
extern VamorEnv* psl_parser_env;
extern node_ptr psl_parser_result;
extern node_ptr psl_property_name;
extern int psl_yylineno;
void psl_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int psl_yyerror(const char* msg = nullptr);
void psl_yy_error_hook(const char* msg);
// A copy of a token's text that lives until the current PSL parse ends.
char* psl_keep_text(const char* text);

/* Parses one PSL property from the words (null words skipped), joined with
   blanks and ended with the ";" this function appends: a bare property, or
   the "PSLSPEC" or "grsequence" form; 0 on success, the property in *res. */
int Parser_read_psl_from_string(VamorEnv* env, int argc, const char* const* argv, node_ptr* res);
/* Parses one PSL property making up a whole file; 0 on success, the
   property in *res.  Text left after the property is an error. */
int Parser_read_psl_from_file(VamorEnv* env, const char* filename, node_ptr* res);
