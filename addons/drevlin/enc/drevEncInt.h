// What the files of the SMT encoder share: the managers of the encoder's
// environment, error reporting, and the internal operations of encoding,
// decoding and declaring.
#pragma once

#include <string>

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/cinit/opt.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/WordNumber.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/wff/ExprMgr.h"

/* Times of the untimed encoding: the current state (taken at step 0) and
   its next state (taken at step 1). */
enum { DREV_ENC_UNTIMED_NEXT = -1, DREV_ENC_UNTIMED_CURRENT = -2 };

inline VamorEnv* drev_enc_env(const DrevEnc* self) { return self->environment(); }
inline NodeMgr* drev_enc_nodes(const DrevEnc* self) {
  return static_cast<NodeMgr*>(VamorEnv_get_value(drev_enc_env(self), ENV_NODE_MGR));
}
inline ExprMgr* drev_enc_exprs(const DrevEnc* self) {
  return static_cast<ExprMgr*>(VamorEnv_get_value(drev_enc_env(self), ENV_EXPR_MANAGER));
}
inline OptsHandler* drev_enc_opts(const DrevEnc* self) {
  return static_cast<OptsHandler*>(VamorEnv_get_value(drev_enc_env(self), ENV_OPTS_HANDLER));
}
inline Logger* drev_enc_logger(const DrevEnc* self) {
  return static_cast<Logger*>(VamorEnv_get_value(drev_enc_env(self), ENV_LOGGER));
}
inline StreamMgr* drev_enc_streams(const DrevEnc* self) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(drev_enc_env(self), ENV_STREAM_MANAGER));
}
inline ErrorMgr* drev_enc_errors(const DrevEnc* self) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(drev_enc_env(self), ENV_ERROR_MANAGER));
}
inline MasterPrinter* drev_enc_printer(const DrevEnc* self) {
  return static_cast<MasterPrinter*>(VamorEnv_get_value(drev_enc_env(self), ENV_WFF_PRINTER));
}
inline WordNumberMgr* drev_enc_words(const DrevEnc* self) {
  return static_cast<WordNumberMgr*>(VamorEnv_get_value(drev_enc_env(self), ENV_WORD_NUMBER_MGR));
}
inline SymbTable_ptr drev_enc_st(const DrevEnc* self) { return self->symbTable; }
inline bool drev_enc_verbose_ge(const DrevEnc* self, int level) {
  return opt_verbose_level_ge(drev_enc_opts(self), level);
}

/* The shared NUMBER node of an integer. */
node_ptr drev_enc_number(const DrevEnc* self, int value);
/* The printed text of a node (the wff printer). */
std::string drev_enc_sprint(const DrevEnc* self, node_ptr n);
/* The text of a term (drev_term_repr), "<null>" for the error term. */
std::string drev_enc_term_text(drev_term t);

/* A user error: the message through the error manager, so the command
   stops with status 1 and the shell goes on. */
[[noreturn]] void drev_enc_error(const DrevEnc* self, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
/* The same, the text followed by the printed expression. */
[[noreturn]] void drev_enc_error_with_node(const DrevEnc* self, const char* text, node_ptr expr);
/* An internal inconsistency of the caller (the framework's internal-error
   report, which also returns to the innermost recovery point). */
[[noreturn]] void drev_enc_internal_error(const DrevEnc* self, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));

/* Declarations and types. */
void drev_enc_declare_var_at_time(DrevEnc_ptr self, node_ptr var, int t);
drev_type drev_enc_symb_type_to_drev_type(const DrevEnc* self, SymbType_ptr type);
drev_type drev_enc_type_node_to_drev_type(const DrevEnc* self, node_ptr type);
/* The framework type node of a solver type (for decoded constant arrays). */
node_ptr drev_enc_drev_type_to_type_node(const DrevEnc* self, drev_type type);
/* The name of variable v at step t. */
std::string drev_enc_get_var_name_at_time(const DrevEnc* self, node_ptr var, int t);
/* Appends the variables to encodable_vars, each once. */
void drev_enc_add_encodable_vars(DrevEnc_ptr self, NodeList_ptr vars);
/* The state, frozen and input variables of a layer. */
NodeList_ptr drev_enc_layer_vars(const DrevEnc* self, SymbLayer* layer);

/* The encoding worker at time t with arithmetic flag a. */
drev_term drev_enc_expr_to_term_recur(DrevEnc_ptr self, node_ptr expr, int t, bool a);
/* Commits a determinisation layer that gained variables during the
   encoding of a top-level expression. */
void drev_enc_commit_det_layer(DrevEnc_ptr self);
/* The expression with the arguments of every function application
   normalised (used when the symbol table has function symbols). */
node_ptr drev_enc_normalize(DrevEnc_ptr self, node_ptr expr);
/* The decoding worker: signed flag s, defines flag d (times 0 and 1 as the
   variable and its next). */
node_ptr drev_enc_term_to_expr_recur(DrevEnc_ptr self, drev_term term, bool s, bool d);

/* Releases the encoder's caches (deinitialisation). */
void drev_enc_free_memos(DrevEnc_ptr self);
void drev_enc_init_memos(DrevEnc_ptr self);

/* The expression memo: a hash map on (expression node, time, flag) rather
   than an association keyed by a hash-consed CONS(ATTIME(e, NUMBER t),
   NUMBER flag): every lookup of the encoder would otherwise make up to four
   shared nodes only to find its key, and on an unrolled model those lookups
   dominate the cost of encoding. Only looked up, never walked, so no output
   depends on its order. */
#include <unordered_map>
struct DrevEncExprKey {
  node_ptr e;
  int t;
  bool a;
  bool operator==(const DrevEncExprKey& o) const { return e == o.e && t == o.t && a == o.a; }
};
struct DrevEncExprKeyHash {
  size_t operator()(const DrevEncExprKey& k) const {
    uint64_t x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(k.e)) ^
                 (static_cast<uint64_t>(static_cast<uint32_t>(k.t)) << 1 | (k.a ? 1u : 0u)) * 0x9e3779b97f4a7c15ULL;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<size_t>(x);
  }
};
struct DrevEncExprMemo {
  std::unordered_map<DrevEncExprKey, void*, DrevEncExprKeyHash> map;
};
