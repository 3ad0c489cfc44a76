// The encoder package: creates on request and destroys at quit the global
// encoders of an environment (Boolean under "+9_bool_enc", BE under
// "+;_be_enc"), and names the codes of the variable-order options.
#ifndef CORE_ENC_ENC_H
#define CORE_ENC_ENC_H

class VamorEnv;
class BddEnc;
struct StreamMgr;

enum VarsOrdType {
  VARS_ORD_INPUTS_BEFORE = 0,
  VARS_ORD_INPUTS_AFTER = 1,
  VARS_ORD_TOPOLOGICAL = 2,
  VARS_ORD_INPUTS_BEFORE_BI = 3,
  VARS_ORD_INPUTS_AFTER_BI = 4,
  VARS_ORD_TOPOLOGICAL_BI = 5,
  VARS_ORD_UNKNOWN = 6,
};
enum BddSohEnum { BDD_STATIC_ORDER_HEURISTICS_NONE = 0, BDD_STATIC_ORDER_HEURISTICS_BASIC = 1, BDD_STATIC_ORDER_HEURISTICS_ERROR = 2 };

void Enc_init(VamorEnv* env);
void Enc_init_bool_encoding(VamorEnv* env);
void Enc_init_be_encoding(VamorEnv* env);
/* Needs the Boolean encoder and the dd package of the environment. */
void Enc_init_bdd_encoding(VamorEnv* env, const char* order_file);
void Enc_quit_encodings(VamorEnv* env);
/* The same, when the dd package of the environment is ended right after
   (Dd_package_quit) with no BDD made in between: the BDD encoder then gives
   nothing back to the manager one by one. */
void Enc_quit_encodings_with_dd_package(VamorEnv* env);
/* Empties the BDD encoder's memo of evaluated expressions; 0. */
int Enc_clean_evaluation_cache(VamorEnv* env, BddEnc* enc);

const char* Enc_vars_ord_to_string(int code);
int Enc_vars_ord_from_string(const char* name, StreamMgr* streams);
const char* Enc_vars_ord_value_list();
const char* Enc_bdd_static_order_heuristics_to_string(int code);
int Enc_bdd_static_order_heuristics_from_string(const char* name);
const char* Enc_bdd_static_order_heuristics_value_list();

#endif
