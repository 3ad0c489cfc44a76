// The add-ons core: starts and stops, in one fixed order, every add-on
// package of the model checker for one environment, and checks that a state
// machine uses only the logic classes an engine supports.
#pragma once

class SexpFsm;
class VamorEnv;

/* Logic classes of the variables of a machine, one bit each. Bit 8 of an
   accepted set means integers or reals, but not both in one machine. */
enum AddonsCoreLogicClass {
  ADDONS_CORE_LOGIC_NONE = 0,
  ADDONS_CORE_LOGIC_BOOL = 1,
  ADDONS_CORE_LOGIC_LIA = 2,
  ADDONS_CORE_LOGIC_LRA = 4,
  ADDONS_CORE_LOGIC_LIA_OR_LRA = 8,
  ADDONS_CORE_LOGIC_BV = 16,
  ADDONS_CORE_LOGIC_UF = 32,
  ADDONS_CORE_LOGIC_AR = 64,
};

void AddonsCore_init(VamorEnv* env);
void AddonsCore_quit(VamorEnv* env);

/* The name of a class value (empty for values between that name none), or
   null above 64. */
const char* AddonsCore_logic_class_name(int logic_class);
/* 0 when every variable type of the machine's symbol table is in the
   accepted set; else the class of the first type that is not. */
int AddonsCore_fsm_unexpected_logic_class(VamorEnv* env, SexpFsm* fsm, int accepted);
/* 0 when accepted; else 1 after saying which class was found. */
int AddonsCore_check_fsm_logic_classes(VamorEnv* env, SexpFsm* fsm, int accepted);
