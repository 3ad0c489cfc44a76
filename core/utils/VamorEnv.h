/* VamorEnv: the environment of one model-checking context.

   It owns no managers: it is the registry through which every package finds
   the managers, tables and settings of its context.  A key that begins with
   "+" is a fast key: its second character (from '!' on) selects one of the
   fixed slots and the rest of the key is never read; every other key is an
   ordinary key, interned in the environment's private string manager and
   looked up by identity.  Flags are a separate table from values, whatever
   the key looks like.  Stored values are not owned, except the owned hashes
   made by VamorEnv_get_owned_hash, which VamorEnv_destroy frees. */
#ifndef CORE_UTILS_VAMOR_ENV_H
#define CORE_UTILS_VAMOR_ENV_H

#include <vector>

#include "core/utils/assoc.h"

struct OAHash;
struct UStringMgr;

/* Fast keys of the framework's managers (one slot each). */
#define ENV_LOGGER "+!_logger"
#define ENV_STREAM_MANAGER "+\"_stream_mgr"
#define ENV_STRING_MGR "+#_ustring_manager"
#define ENV_WORD_NUMBER_MGR "+$_word_number_mgr"
#define ENV_NODE_MGR "+%_node_manager"
#define ENV_ERROR_MANAGER "+&_error_manager"
#define ENV_EXPR_MANAGER "+'_expr_manager"
#define ENV_WFF_PRINTER "+(_wff_printer"
#define ENV_IWFF_PRINTER "+)_iwff_printer"
#define ENV_SEXP_PRINTER "+*_sexp_printer"
#define ENV_NODE_NORMALIZER "++_normalizer"
#define ENV_OPTS_HANDLER "+,_opts_handler"
#define ENV_SYMB_TABLE "+-_symb_table"
#define ENV_FLAT_HIERARCHY "+._flat_hierarchy"
#define ENV_PROP_DB "+/_prop_db"
#define ENV_HRC_HIERARCHY "+0_hrc_hierarchy"
#define ENV_FSM_BUILDER "+1_fsm_builder"
#define ENV_DD_MGR "+2_dd_manager"
#define ENV_DD_VARS_HANDLER "+3_dd_vars_hand"
#define ENV_TRACE_MGR "+4_trace_mgr"
#define ENV_SEXP_FSM "+5_sexp_fsm"
#define ENV_BOOL_FSM "+6_bool_fsm"
#define ENV_BDD_FSM "+7_bdd_fsm"
#define ENV_BE_FSM "+8_be_fsm"
#define ENV_BOOL_ENCODER "+9_bool_enc"
#define ENV_BDD_ENCODER "+:_bdd_enc"
#define ENV_BE_ENCODER "+;_be_enc"
#define ENV_DREV_ENC "+<_drev_enc"
#define ENV_FLATTENER "+=_flattener"
#define ENV_DEPENDENCY "+>_dependency"
#define ENV_MASTER_LOGIC_RECOGNIZER "+?_master_logic_recognizer"

enum { VAMOR_ENV_FAST_SLOTS = 223, VAMOR_ENV_FIRST_SLOT_CHAR = 33 };

class VamorEnv {
 public:
  struct OwnedEntry {
    int kind;      /* 0: an assoc_t freed with the environment */
    void* pointer;
  };

  OAHash* values = nullptr;      /* interned key -> value; made on first use */
  hash_ptr flags = nullptr;      /* interned key -> 2 (true) / 1 (false) */
  UStringMgr* keys = nullptr;    /* private interning of key texts */
  void* slots[VAMOR_ENV_FAST_SLOTS] = {};
  std::vector<OwnedEntry>* owned = nullptr; /* made on the first owned hash */
};

VamorEnv* VamorEnv_create();
void VamorEnv_destroy(VamorEnv* env);

void* VamorEnv_get_value(const VamorEnv* env, const char* key);
bool VamorEnv_has_value(const VamorEnv* env, const char* key);
void VamorEnv_set_value(VamorEnv* env, const char* key, void* value);
/* The value previously stored (null when none); the new one is stored. */
void* VamorEnv_set_or_replace_value(VamorEnv* env, const char* key, void* value);
/* The value stored (null when none); afterwards nothing is stored. */
void* VamorEnv_remove_value(VamorEnv* env, const char* key);

void VamorEnv_set_flag(VamorEnv* env, const char* key, bool value);
bool VamorEnv_get_flag(const VamorEnv* env, const char* key);
bool VamorEnv_has_flag(const VamorEnv* env, const char* key);
/* True when the flag was set to true; afterwards it is unset. */
bool VamorEnv_remove_flag(VamorEnv* env, const char* key);

/* The pointer-keyed assoc_t stored under the key, made (and registered to
   be freed with the environment) on first use.  The caller must neither
   destroy nor remove it. */
hash_ptr VamorEnv_get_owned_hash(VamorEnv* env, const char* key);

/* Internal: adds an owned entry of any kind (kind 0 is the only valid one;
   other kinds make VamorEnv_destroy fail as a broken invariant). */
void vamor_env_add_owned(VamorEnv* env, int kind, void* pointer);

#endif
