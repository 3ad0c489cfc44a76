/* OptsHandler: the store of named, typed options of one environment
   ("+,_opts_handler").

   Every option has a default and a current value (both texts), a public
   flag, a check function that decides which texts it accepts, a get
   function that turns its text into what a caller wants (a number, a code,
   a text) and a stack of triggers told of every set, reset and read; a set
   or reset trigger may refuse the change.  Options made by the `set`
   command for unknown names are user options (shell variables).

   The number -9999 (OPTS_VALUE_ERROR) means "no value": the getters return
   it for an unregistered option, get functions for a text they cannot
   convert.  Texts returned by the value getters belong to the handler
   (valid until the option changes); the *_copy getters and
   OptsHandler_get_enum_option_values return allocations (malloc) that the
   caller frees.  Iteration over the options (Opts_Gen_*, copy_into,
   listings) follows the order of registration. */
#ifndef CORE_OPT_OPTS_HANDLER_H
#define CORE_OPT_OPTS_HANDLER_H

#include <cstdint>
#include <cstdio>

#include "core/utils/NodeServices.h"

class VamorEnv;
class OptsHandler;
struct OptionValue;

#define OPTS_VALUE_ERROR (reinterpret_cast<void*>(static_cast<intptr_t>(-9999)))
enum { OPTS_VALUE_ERROR_INT = -9999 };

enum OptionKind {
  GENERIC_OPTION = 0,
  USER_OPTION = 1,
  INTEGER_OPTION = 2,
  ENUM_OPTION = 3,
  BOOL_OPTION = 4
};

enum Trigger_Action { ACTION_SET = 0, ACTION_RESET = 1, ACTION_GET = 2 };

/* check(handler, text, argument): may the text become the value?
   get(handler, text, argument): the value of the text (a number, a code or
   a reference to a text), one machine word.
   The argument is the admissible-value list when the option has one, the
   extra argument of its registration otherwise. */
typedef bool (*Opts_CheckFnType)(OptsHandler* opts, const char* value, void* arg);
typedef void* (*Opts_ReturnFnType)(OptsHandler* opts, const char* value, void* arg);
typedef bool (*Opts_TriggerFnType)(OptsHandler* opts, const char* name, const char* value,
                                   Trigger_Action action, void* arg);

/* One admissible value of an enumerative option. */
struct Opts_EnumRec {
  const char* v;
  int e;
};

struct OptionValue {
  OptionValue* next;
  char* text;
  int code;
};

OptsHandler* OptsHandler_create();
void OptsHandler_destroy(OptsHandler* self);

bool OptsHandler_register_option(OptsHandler* self, const char* name, const char* def,
                                 Opts_CheckFnType check, Opts_ReturnFnType get,
                                 bool is_public, OptionKind kind, void* arg);
bool OptsHandler_register_generic_option(OptsHandler* self, const char* name, const char* def,
                                         bool is_public);
bool OptsHandler_register_user_option(OptsHandler* self, const char* name, const char* def);
bool OptsHandler_register_int_option(OptsHandler* self, const char* name, int def,
                                     bool is_public);
bool OptsHandler_register_enum_option(OptsHandler* self, const char* name, const char* def,
                                      const Opts_EnumRec* values, int num_values,
                                      bool is_public);
bool OptsHandler_register_bool_option(OptsHandler* self, const char* name, bool def,
                                      bool is_public);
bool OptsHandler_unregister_option(OptsHandler* self, const char* name);

bool OptsHandler_is_option_registered(OptsHandler* self, const char* name);
bool OptsHandler_is_option_not_registered(OptsHandler* self, const char* name);
bool OptsHandler_is_generic_option(OptsHandler* self, const char* name);
bool OptsHandler_is_user_option(OptsHandler* self, const char* name);
bool OptsHandler_is_int_option(OptsHandler* self, const char* name);
bool OptsHandler_is_enum_option(OptsHandler* self, const char* name);
bool OptsHandler_is_bool_option(OptsHandler* self, const char* name);
bool OptsHandler_is_option_public(OptsHandler* self, const char* name);

/* A new array (malloc) of new copies of the admissible texts, in list order. */
void OptsHandler_get_enum_option_values(OptsHandler* self, const char* name, char*** values,
                                        int* num_values);
/* A cons list of the ATOM nodes of the admissible texts (each put in front). */
node_ptr OptsHandler_get_enum_option_values_as_node(OptsHandler* self, VamorEnv* env,
                                                    const char* name, int* num_values);

bool OptsHandler_set_option_value(OptsHandler* self, const char* name, const char* value);
bool OptsHandler_set_enum_option_value(OptsHandler* self, const char* name, const char* value);
bool OptsHandler_set_int_option_value(OptsHandler* self, const char* name, int value);
bool OptsHandler_set_bool_option_value(OptsHandler* self, const char* name, bool value);
bool OptsHandler_reset_option_value(OptsHandler* self, const char* name);

void* OptsHandler_get_option_value(OptsHandler* self, const char* name);
char* OptsHandler_get_string_option_value(OptsHandler* self, const char* name);
int OptsHandler_get_int_option_value(OptsHandler* self, const char* name);
int OptsHandler_get_enum_option_value(OptsHandler* self, const char* name);
bool OptsHandler_get_bool_option_value(OptsHandler* self, const char* name);
void* OptsHandler_get_option_default_value(OptsHandler* self, const char* name);
char* OptsHandler_get_string_option_default_value(OptsHandler* self, const char* name);
int OptsHandler_get_int_option_default_value(OptsHandler* self, const char* name);
int OptsHandler_get_enum_option_default_value(OptsHandler* self, const char* name);
bool OptsHandler_get_bool_option_default_value(OptsHandler* self, const char* name);
char* OptsHandler_get_option_value_copy(OptsHandler* self, const char* name);
char* OptsHandler_get_option_default_value_copy(OptsHandler* self, const char* name);

bool OptsHandler_add_option_trigger(OptsHandler* self, const char* name,
                                    Opts_TriggerFnType trigger, void* arg);
bool OptsHandler_remove_option_trigger(OptsHandler* self, const char* name,
                                       Opts_TriggerFnType trigger);

/* The single iteration of a handler: name and current text (may be null). */
void Opts_Gen_init(OptsHandler* self);
bool Opts_Gen_next(OptsHandler* self, char** name, char** value);
void Opts_Gen_free(OptsHandler* self);

/* Gives `dest` the options and values of `src` (see the implementation). */
void OptsHandler_copy_into(OptsHandler* src, OptsHandler* dest);
/* The listing of `set` without arguments, names ordered without regard to
   case. */
void OptsHandler_print_all_options(OptsHandler* self, FILE* file, bool print_private);
void OptsHandler_generate_test(OptsHandler* self, FILE* file, bool gen_unset);

/* Built-in check and get functions. */
bool opts_handler_check_generic_value(OptsHandler* opts, const char* value, void* arg);
void* opts_handler_get_generic_value(OptsHandler* opts, const char* value, void* arg);
bool opts_handler_check_int_value(OptsHandler* opts, const char* value, void* arg);
void* opts_handler_get_int_value(OptsHandler* opts, const char* value, void* arg);
bool opts_handler_check_enum_value(OptsHandler* opts, const char* value, void* arg);
void* opts_handler_get_enum_code(OptsHandler* opts, const char* value, void* arg);

/* Admissible-value records. */
OptionValue* ovl_rec_alloc(const char* text, int code, OptionValue* next);
OptionValue* ovl_rec_list_copy(const OptionValue* list);

#endif
