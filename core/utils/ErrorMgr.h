/* ErrorMgr: the environment's error reporter and its stack of recovery
   points ("+&_error_manager").

   Recovery points are C++ exceptions.  Code that protects some work arms a
   point, runs the work and, when a report inside it resumes there, treats
   the work as failed:

     bool ok = ErrorMgr_protect(errmgr, [&] { run_the_command(); });
     // ok == false: a fatal report (or ErrorMgr_long_jmp) resumed here

   or, by hand:

     {
       ErrorMgrRecoveryPoint point(errmgr);
       try {
         work();
       } catch (const ErrorMgrRecovery& r) {
         if (!point.is_target(r)) throw;   // aimed at an outer point
         status = 1;
       }
     }   // the point is dropped on every way out

   Every fatal report ends in ErrorMgr_exit: with a point armed, the
   innermost point of that manager is dropped and an ErrorMgrRecovery aimed
   at it is thrown (the frames in between are unwound, so RAII releases what
   they hold); with none armed the program exits with the status.  The
   exception type does not derive from std::exception, so that generic
   handlers do not swallow it by accident.

   Internal errors of the program itself ("reached invalid code") never
   resume: they end the program with status 4 (core/utils/utils.h). */
#ifndef CORE_UTILS_ERROR_MGR_H
#define CORE_UTILS_ERROR_MGR_H

#include <cstddef>
#include <cstdio>
#include <utility>

#include "core/utils/NodeServices.h"
#include "core/utils/object.h"

struct Stack;
struct StreamMgr;
struct UStringMgr;
struct OStream;
class OptsHandler;
class Prop;

/* The scanner's line counter of the model language.  The model scanner
   defines it; core/utils only holds a weak default (0) so that programs
   without the parser link. */
extern int vamor_yylineno;

/* Failure kinds of failure nodes. */
enum FailureKind {
  FAILURE_DIV_BY_ZERO = 0,
  FAILURE_CASE_NOT_EXHAUSTIVE = 1,
  FAILURE_ARRAY_OUT_OF_BOUNDS = 2,
  FAILURE_UNSPECIFIED = 3
};

enum { ERROR_MGR_MAX_RECOVERY_POINTS = 20 };

class ErrorMgr;

/* Thrown to resume at a recovery point: `target` is the manager and `depth`
   the index of the point (the manager's depth after dropping it).  `value`
   is 2, the value a resumed point sees; `status` the exit status the report
   would have had without a recovery point. */
struct ErrorMgrRecovery {
  ErrorMgr* target;
  int depth;
  int value;
  int status;
};

class ErrorMgr : public EnvObject {
 public:
  explicit ErrorMgr(VamorEnv* env);
  ~ErrorMgr() override;

  int depth = 0;
  Stack* io_atoms = nullptr;       /* definitions being expanded, innermost on top */
  OptsHandler* options = nullptr;
  StreamMgr* streams = nullptr;
  UStringMgr* strings = nullptr;
  node_ptr current_node = nullptr;
};

/* Arms a recovery point for the lifetime of the object; the destructor drops
   it when it is still armed (normal end, or an exception aimed elsewhere). */
class ErrorMgrRecoveryPoint {
 public:
  explicit ErrorMgrRecoveryPoint(ErrorMgr* mgr);
  ~ErrorMgrRecoveryPoint();
  ErrorMgrRecoveryPoint(const ErrorMgrRecoveryPoint&) = delete;
  ErrorMgrRecoveryPoint& operator=(const ErrorMgrRecoveryPoint&) = delete;

  /* True when `r` resumes at this point. */
  bool is_target(const ErrorMgrRecovery& r) const {
    return r.target == mgr_ && r.depth == index_;
  }

 private:
  ErrorMgr* mgr_;
  int index_;
};

/* Runs `work` under a new recovery point of `mgr`: true when it ended
   normally, false when a report resumed at the point. */
template <class F>
bool ErrorMgr_protect(ErrorMgr* mgr, F&& work) {
  ErrorMgrRecoveryPoint point(mgr);
  try {
    std::forward<F>(work)();
  } catch (const ErrorMgrRecovery& r) {
    if (!point.is_target(r)) throw;
    return false;
  }
  return true;
}

/* Life cycle. */
ErrorMgr* ErrorMgr_create(VamorEnv* env);
void ErrorMgr_destroy(ErrorMgr* self);
void ErrorMgr_Pkg_init(VamorEnv* env);
void ErrorMgr_Pkg_quit(VamorEnv* env);
StreamMgr* ErrorMgr_get_stream_manager(const ErrorMgr* self);
UStringMgr* ErrorMgr_get_string_manager(const ErrorMgr* self);
OptsHandler* ErrorMgr_get_options(const ErrorMgr* self);
node_ptr ErrorMgr_get_current_node(const ErrorMgr* self);
void ErrorMgr_set_current_node(ErrorMgr* self, node_ptr node);

/* Recovery points (see above; ErrorMgrRecoveryPoint arms and drops them). */
int ErrorMgr_get_depth(const ErrorMgr* self);
void ErrorMgr_new_long_jmp(ErrorMgr* self);
void ErrorMgr_cancel_long_jmp(ErrorMgr* self);
void ErrorMgr_reset_long_jmp(ErrorMgr* self);
/* With a point armed: drops it and resumes there (throws); else returns. */
void ErrorMgr_long_jmp(ErrorMgr* self);
/* With a point armed: as ErrorMgr_long_jmp; else prints "%s: exit(%d)\n"
   (program name, status) when "verbose_level" > 0, flushes both streams
   and exits with the status. */
[[noreturn]] void ErrorMgr_exit(ErrorMgr* self, int status);
/* Resumes at the innermost point armed in any error manager of the process,
   or exits with the status when there is none (for code that has no
   environment at hand, such as OStream_create_file). */
[[noreturn]] void ErrorMgr_recover_innermost(int status);

/* Report framing. */
void ErrorMgr_start_error(ErrorMgr* self);
[[noreturn]] void ErrorMgr_finish_error(ErrorMgr* self);
[[noreturn]] void ErrorMgr_report_error(ErrorMgr* self, const char* fmt, ...);
[[noreturn]] void ErrorMgr_report_error_with_node(ErrorMgr* self, node_ptr node,
                                                  const char* fmt, ...);
[[noreturn]] void ErrorMgr_internal_error(ErrorMgr* self, const char* fmt, ...);
void ErrorMgr_warning_msg(ErrorMgr* self, const char* fmt, ...);
void ErrorMgr_print_message(ErrorMgr* self, const char* fmt, ...);

/* The bug-report text printed by ErrorMgr_internal_error comes from the
   core data of the program; its owner installs the getter here. */
typedef const char* (*ErrorMgrBugReportFun)();
void ErrorMgr_set_bug_report_message_fun(ErrorMgrBugReportFun fun);

/* Property printers used by the reports about properties; the property
   package installs them (Prop_print with format code 0, and print_spec with
   the method of "prop_print_method"). */
typedef void (*ErrorMgrPropPrintFun)(VamorEnv* env, OStream* stream, Prop* prop);
void ErrorMgr_set_prop_printers(ErrorMgrPropPrintFun prop_print,
                                ErrorMgrPropPrintFun spec_print);

/* Definition stack. */
void ErrorMgr_io_atom_push(ErrorMgr* self, node_ptr node);
node_ptr ErrorMgr_io_atom_pop(ErrorMgr* self);
node_ptr ErrorMgr_io_atom_head(ErrorMgr* self);
bool ErrorMgr_io_atom_is_empty(const ErrorMgr* self);
void ErrorMgr_print_io_atom_stack(ErrorMgr* self);

/* Failure nodes. */
node_ptr ErrorMgr_failure_make(ErrorMgr* self, const char* msg, FailureKind kind, int line);
FailureKind ErrorMgr_failure_get_kind(ErrorMgr* self, node_ptr failure);
const char* ErrorMgr_failure_get_message(ErrorMgr* self, node_ptr failure);
int ErrorMgr_failure_get_line(ErrorMgr* self, node_ptr failure);

/* Allocation failure. */
void Utils_set_out_of_memory_handler();
[[noreturn]] void utils_out_of_memory_handler(size_t size);

/* The catalogue of reports.  Messages and warnings return; fatal reports
   resume at the innermost recovery point or end the program (status 1). */
void ErrorMgr_warning_processes_deprecated(ErrorMgr* self);
void ErrorMgr_error_multiple_property_options(ErrorMgr* self);
void ErrorMgr_error_not_an_integer(ErrorMgr* self, const char* text);
void ErrorMgr_warning_array_out_of_bounds(ErrorMgr* self, node_ptr failure);
void ErrorMgr_warning_division_by_zero(ErrorMgr* self, node_ptr failure);
void ErrorMgr_warning_case_not_exhaustive(ErrorMgr* self, node_ptr failure);
void ErrorMgr_warning_failure_node(ErrorMgr* self, node_ptr failure);
void ErrorMgr_warning_cannot_assign_value(ErrorMgr* self, node_ptr value, node_ptr var);
void ErrorMgr_error_bmc_length_loopback(ErrorMgr* self, int length, int loopback);

void ErrorMgr_warning_fsm_init_and_fairness_empty(ErrorMgr* self);
void ErrorMgr_warning_fsm_fairness_empty(ErrorMgr* self);
void ErrorMgr_warning_fsm_states_empty(ErrorMgr* self);
void ErrorMgr_warning_fsm_init_empty(ErrorMgr* self);
void ErrorMgr_warning_ag_only_without_reachables(ErrorMgr* self);
void ErrorMgr_warning_psl_not_supported_feature(ErrorMgr* self, node_ptr prop, int index);
void ErrorMgr_warning_var_not_in_order_file(ErrorMgr* self, node_ptr var);
void ErrorMgr_warning_vars_not_in_order_file(ErrorMgr* self, NodeList* vars);
void ErrorMgr_warning_order_var_not_declared(ErrorMgr* self, node_ptr var);
void ErrorMgr_warning_non_ag_only_spec(ErrorMgr* self, Prop* prop);
void ErrorMgr_warning_id_twice_in_idlist_file(ErrorMgr* self, node_ptr id);
void ErrorMgr_warning_var_twice_in_order_file(ErrorMgr* self, node_ptr var);

[[noreturn]] void ErrorMgr_error_invalid_numeric_value(ErrorMgr* self, int value, const char* reason);
[[noreturn]] void ErrorMgr_error_nested_forall(ErrorMgr* self);
[[noreturn]] void ErrorMgr_error_number_expected(ErrorMgr* self);
[[noreturn]] void ErrorMgr_error_unsupported_feature(ErrorMgr* self, const char* msg);
[[noreturn]] void ErrorMgr_error_psl_not_supported(ErrorMgr* self);
[[noreturn]] void ErrorMgr_error_psl_next_index(ErrorMgr* self);
[[noreturn]] void ErrorMgr_error_type_system_violation(ErrorMgr* self);
[[noreturn]] void ErrorMgr_error_second_player_next_var(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_second_player_var(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_init_input_vars(ErrorMgr* self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_invar_input_vars(ErrorMgr* self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_next_input_vars(ErrorMgr* self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_assign_input_vars(ErrorMgr* self, node_ptr assign);
[[noreturn]] void ErrorMgr_error_property_input_vars(ErrorMgr* self, Prop* prop);
[[noreturn]] void ErrorMgr_error_game_input_var(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_invalid_enum_value(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_count_not_boolean(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_invalid_int_cast(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_invalid_word_to_int_cast(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_invalid_bool_cast(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_invalid_subrange(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_too_many_vars(ErrorMgr* self);
[[noreturn]] void ErrorMgr_error_recursively_defined(ErrorMgr* self, node_ptr n);
/* "<message>: <name>", for a definition below which the nesting is too deep. */
[[noreturn]] void ErrorMgr_error_definitions_too_deep(ErrorMgr* self, node_ptr name, const char* message);
[[noreturn]] void ErrorMgr_error_lhs_not_variable(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_assign_frozen_var(ErrorMgr* self, node_ptr lhs);
[[noreturn]] void ErrorMgr_error_assign_input_var(ErrorMgr* self, node_ptr lhs);
[[noreturn]] void ErrorMgr_error_assigned_more_than_once(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_redefining_input_var(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_redefining_operational_symbol(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_multiple_declaration(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_multiple_declaration_param(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_undefined(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_ambiguous(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_not_suitable_constants(ErrorMgr* self, const char* op,
                                                        node_ptr first, node_ptr second);
[[noreturn]] void ErrorMgr_error_not_suitable_constant(ErrorMgr* self, const char* op,
                                                       node_ptr n);
[[noreturn]] void ErrorMgr_error_not_in_order_file(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_var_twice_in_order_file(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_unknown_var_in_order_file(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_assigned_twice(ErrorMgr* self, node_ptr first, node_ptr second,
                                                int first_line, int second_line);
[[noreturn]] void ErrorMgr_error_msg_with_node(ErrorMgr* self, const char* msg, node_ptr n);
[[noreturn]] void ErrorMgr_error_array_width_not_constant(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_word_array_width_not_constant(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_word_width_not_constant(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_empty_range(ErrorMgr* self, node_ptr n, int low, int high);
[[noreturn]] void ErrorMgr_error_multiply_assigned(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_cannot_assign_value(ErrorMgr* self, node_ptr value, node_ptr var);
[[noreturn]] void ErrorMgr_error_type_value(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_division_by_non_constant(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_division_by_zero(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_index_not_array(ErrorMgr* self);
[[noreturn]] void ErrorMgr_error_array_index_out_of_range(ErrorMgr* self, int value, int low,
                                                          int high);
[[noreturn]] void ErrorMgr_error_failure_node(ErrorMgr* self, node_ptr failure);
[[noreturn]] void ErrorMgr_error_multiple_substitution(ErrorMgr* self, node_ptr n);

[[noreturn]] void ErrorMgr_error_sizeof_non_word(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_extend_non_constant(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_resize_non_constant(ErrorMgr* self, node_ptr n);
[[noreturn]] void ErrorMgr_error_toint_non_constant(ErrorMgr* self, node_ptr n);

/* Returns normally only when `continue_flag` is true. */
void ErrorMgr_error_preprocessor_file_missing(ErrorMgr* self, const char* path,
                                              bool continue_flag);
[[noreturn]] void ErrorMgr_error_file_exists(ErrorMgr* self, const char* path);
[[noreturn]] void ErrorMgr_error_file_not_found(ErrorMgr* self, const char* path);
[[noreturn]] void ErrorMgr_error_unknown_preprocessor(ErrorMgr* self, const char* name);
[[noreturn]] void ErrorMgr_error_out_of_memory(ErrorMgr* self, size_t size);

#endif
