/* The error manager's catalogue of reports: one operation per message the
   framework shows, so that the texts live in one place and every report is
   framed alike. */
#include <cstdarg>
#include <string>

#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/error_mgr_private.h"

namespace {

/* Message through the error stream with %N printed by the formula printer. */
void nprint(ErrorMgr* self, const char* fmt, ...) {
  // The variadic arguments must be node_ptr values, one for each %N in the format. The compiler
  // cannot check this, so a mismatch between format and arguments goes unnoticed at build time.
  va_list args;
  va_start(args, fmt);
  // The printer from error_mgr_wff_printer is what turns a %N argument into text. error_mgr_print
  // gets no such printer from its callers here, so formats holding %N come through this helper
  // instead.
  OStream_nvprintf(StreamMgr_get_error_ostream(self->streams), error_mgr_wff_printer(self),
                   fmt, args);
  va_end(args);
}

// Starts a warning block, which the caller ends with warning_close once its own text is printed.
// joined_text lands on the line right after the banner, and whatever the caller prints next
// continues it, so "The variable: " and a node share one line.
void warning_open(ErrorMgr* self, const char* joined_text) {
  // Flushing first puts output that is still buffered ahead of the banner, so the warning appears
  // after the work that caused it.
  StreamMgr_flush_streams(self->streams);
  error_mgr_print(self, "\n********   WARNING   ********\n%s", joined_text);
}

void warning_close(ErrorMgr* self) { error_mgr_print(self, "******** END WARNING ********\n"); }

/* Family 3: header, text, node, newline, definition stack, exit. */
[[noreturn]] void fatal_with_node(ErrorMgr* self, const char* before, node_ptr n,
                                  const char* after = "") {
  // The report is written in pieces between ErrorMgr_start_error and ErrorMgr_finish_error. The
  // latter does not return: it throws to the innermost armed recovery point or ends the program,
  // so nothing placed after it would run. Callers may rely on this and need no return after a
  // fatal report.
  ErrorMgr_start_error(self);
  // The text goes in as an argument of "%s", not as the format, so a percent sign in it is printed
  // as it stands. That matters for callers such as ErrorMgr_error_definitions_too_deep, whose text
  // is partly supplied from outside.
  error_mgr_print(self, "%s", before);
  error_mgr_print_node(self, n);
  error_mgr_print(self, "%s", after);
  ErrorMgr_finish_error(self);
}

// For reports that name no node. Some callers end their text with a newline and others do not, and
// the text is passed on unchanged.
[[noreturn]] void fatal_text(ErrorMgr* self, const char* text) {
  ErrorMgr_start_error(self);
  error_mgr_print(self, "%s", text);
  ErrorMgr_finish_error(self);
}

/* Family 4: header, text, node, newline, exit (no definition stack). */
[[noreturn]] void fatal_no_stack(ErrorMgr* self, const char* before, node_ptr n) {
  // The report opens like the others but leaves through ErrorMgr_exit directly. Skipping
  // ErrorMgr_finish_error is what keeps the definition stack out of the output; a recovery point
  // still catches the report as usual.
  ErrorMgr_start_error(self);
  error_mgr_print(self, "%s", before);
  error_mgr_print_node(self, n);
  // The first newline ends the line holding the node and the second leaves a blank line. They are
  // written here because this path does not pass through ErrorMgr_finish_error.
  error_mgr_print(self, "\n");
  error_mgr_print(self, "\n");
  ErrorMgr_exit(self, 1);
}

/* "*", "X" or the number of a loopback value of bounded model checking. */
std::string loopback_text(int loopback) {
  // Both special values lie just above the smallest 32-bit int (-2147483648), well away from
  // ordinary loopbacks. Only these two are translated: -1, for example, is printed as "-1" and 3
  // as "3".
  if (loopback == -2147483645) return "*";
  if (loopback == -2147483646) return "X";
  return std::to_string(loopback);
}

// The warnings below take their line from the failure node itself, not from vamor_yylineno,
// because the scanner's counter need not match the expression the node was made for.
int failure_line(ErrorMgr* self, node_ptr failure) {
  return ErrorMgr_failure_get_line(self, failure);
}

}  // namespace

/* Family 1: messages and single warnings. */

void ErrorMgr_warning_processes_deprecated(ErrorMgr* self) {
  error_mgr_print(self, "WARNING *** Processes are still supported, but deprecated.      ***\n");
  error_mgr_print(self, "WARNING *** In the future processes may be no longer supported. ***\n\n");
}

// Despite its name this report is not fatal: it prints two lines and returns, so the caller has to
// abandon the command itself.
void ErrorMgr_error_multiple_property_options(ErrorMgr* self) {
  error_mgr_print(self,
                  "Error: It is not possible to specify multiple properties to be checked \n");
  error_mgr_print(self, "      using \"-p <formula>\" and/or \"-n <property_idx>\" options\n\n");
}

// Prints and returns, leaving the caller to handle the failure. A null text selects the "empty
// string" message; a non-null string of length zero takes the first branch and is shown as a pair
// of quotes with nothing between them.
void ErrorMgr_error_not_an_integer(ErrorMgr* self, const char* text) {
  if (text != nullptr) {
    error_mgr_print(self, "Error: string \"%s\" is not valid. An integer was expected.\n", text);
  } else {
    error_mgr_print(self, "Error: you have given an empty string when integer was expected.\n");
  }
}

void ErrorMgr_warning_array_out_of_bounds(ErrorMgr* self, node_ptr failure) {
  error_mgr_print(self,
                  "Warning: at line %d expression might result in array subscripting out of "
                  "bounds.\n\n",
                  failure_line(self, failure));
}

void ErrorMgr_warning_division_by_zero(ErrorMgr* self, node_ptr failure) {
  error_mgr_print(self, "Warning: at line %d expression might contain a division by zero.\n\n",
                  failure_line(self, failure));
}

void ErrorMgr_warning_case_not_exhaustive(ErrorMgr* self, node_ptr failure) {
  error_mgr_print(self,
                  "Warning: at line %d CASE expression might contain not exhaustive "
                  "conditions.\nUse the BDD-based engine to check all CASEs as current version "
                  "cannot check\nexhaustivity of boolean CASEs by using Bounded Model "
                  "Checking.\n\n",
                  failure_line(self, failure));
}

void ErrorMgr_warning_failure_node(ErrorMgr* self, node_ptr failure) {
  error_mgr_print(self, "WARNING: line: %d: %s\n", failure_line(self, failure),
                  ErrorMgr_failure_get_message(self, failure));
}

// The non-fatal twin of ErrorMgr_error_cannot_assign_value: same sentence, but control returns to
// the caller. The sentence needs nprint because both the value and the variable are nodes.
void ErrorMgr_warning_cannot_assign_value(ErrorMgr* self, node_ptr value, node_ptr var) {
  error_mgr_print(self, "Warning: ");
  nprint(self, "cannot assign value %N to variable %N", value, var);
  error_mgr_print(self, "\n");
}

// Only reports the pair and returns; the compatibility test belongs to the caller. With length 5
// and loopback -2147483645 the line reads "Error: length=5 and loopback=* are not compatible."
void ErrorMgr_error_bmc_length_loopback(ErrorMgr* self, int length, int loopback) {
  // The string returned by loopback_text is a temporary that lives until the end of this full
  // statement, so its c_str() stays valid during the call. Saving the pointer in a variable first
  // would leave it dangling.
  error_mgr_print(self, "Error: length=%d and loopback=%s are not compatible.\n", length,
                  loopback_text(loopback).c_str());
}

/* Family 2: warning blocks. */

static void warning_block(ErrorMgr* self, const char* body) {
  // Shared by the warnings whose whole body is a fixed text. Warnings that mix in nodes or numbers
  // call warning_open and warning_close themselves, with their own printing in between.
  warning_open(self, "");
  error_mgr_print(self, "%s", body);
  warning_close(self);
}

void ErrorMgr_warning_fsm_init_and_fairness_empty(ErrorMgr* self) {
  warning_block(self,
                "The intersection of initial set of states and the set of fair states"
                " of the finite state machine is empty.\nThis might make results of model "
                "checking not trustable.\n");
}

void ErrorMgr_warning_fsm_fairness_empty(ErrorMgr* self) {
  warning_block(self,
                "Fair states set of the finite state machine is empty.\nThis might make "
                "results of model checking not trustable.\n");
}

void ErrorMgr_warning_fsm_states_empty(ErrorMgr* self) {
  warning_block(self,
                "The states set of the finite state machine is empty.\nThis might make "
                "results of model checking not trustable.\n");
}

void ErrorMgr_warning_fsm_init_empty(ErrorMgr* self) {
  warning_block(self,
                "The initial states set of the finite state machine is empty.\nThis might "
                "make results of model checking not trustable.\n");
}

void ErrorMgr_warning_ag_only_without_reachables(ErrorMgr* self) {
  warning_block(self,
                "AG-only requires the calculation of reachable states to be effective.\n"
                "Since reeachable states have not been computed, the standard algorithm\n"
                "will be used instead. \n");
}

// The index is only quoted in the text. Adding the property to the database is not done here, so
// the caller must pass the index the property will really get.
void ErrorMgr_warning_psl_not_supported_feature(ErrorMgr* self, node_ptr prop, int index) {
  warning_open(self, "The following PSL property:\n");
  error_mgr_print_node(self, prop);
  error_mgr_print(self, "\nrequires features that are not yet available.\n");
  error_mgr_print(self, "The property will be inserted in the properties database at index %d,\n",
                  index);
  error_mgr_print(self, "but the user will be not allowed to perform any model checking on it.\n");
  error_mgr_print(self,
                  "Furthermore, no type nor definitions checking will be performed\non this "
                  "property.\n");
  warning_close(self);
}

void ErrorMgr_warning_var_not_in_order_file(ErrorMgr* self, node_ptr var) {
  warning_open(self, "The variable: ");
  error_mgr_print_node(self, var);
  error_mgr_print(self, "\nhas not been specified in the ordering file.\n");
  error_mgr_print(self, "It has been positioned at the end of the ordering.\n");
  warning_close(self);
}

// Covers one or several variables in a single block, choosing singular or plural wording by the
// length of the list. One variable gives "has not been specified", two give "have not been
// specified". An empty list counts as singular, since only a length above 1 is plural.
void ErrorMgr_warning_vars_not_in_order_file(ErrorMgr* self, NodeList* vars) {
  NodeServices* services = NodeServices_require();
  const bool plural = services->nodelist_length(vars) > 1;
  warning_open(self, plural ? "The variables: " : "The variable: ");
  FILE* file = error_mgr_file(self);
  // The list printer writes to a FILE rather than to an OStream, so the file behind the error
  // output is fetched first. When there is none, the names are left out and the rest of the block
  // is still printed.
  if (file != nullptr) services->nodelist_print_nodes(vars, error_mgr_wff_printer(self), file);
  if (plural) {
    error_mgr_print(self, "\nhave not been specified in the ordering file.\n");
    error_mgr_print(self, "They have been positioned at the end of the ordering.\n");
  } else {
    error_mgr_print(self, "\nhas not been specified in the ordering file.\n");
    error_mgr_print(self, "It has been positioned at the end of the ordering.\n");
  }
  warning_close(self);
}

void ErrorMgr_warning_order_var_not_declared(ErrorMgr* self, node_ptr var) {
  warning_open(self, "The variable: ");
  error_mgr_print_node(self, var);
  error_mgr_print(self, "\nhas not been declared in the source file,\n");
  error_mgr_print(self, "but it appear in the input ordering file.\n");
  error_mgr_print(self, "Ignoring it.\n");
  warning_close(self);
}

// The property is printed through the function installed with ErrorMgr_set_prop_printers, so this
// module does not depend on the property package. Until one is installed the block appears without
// the property's text.
void ErrorMgr_warning_non_ag_only_spec(ErrorMgr* self, Prop* prop) {
  warning_open(self, "The ");
  if (error_mgr_spec_print_fun != nullptr) {
    error_mgr_spec_print_fun(self->environment(), StreamMgr_get_error_ostream(self->streams),
                             prop);
  }
  error_mgr_print(self, "\nis not an AG-only formula: Skipped\n");
  warning_close(self);
}

// This warning consists of the opening banner and one line, and warning_close is not called. It
// returns, so reading of the list can go on.
void ErrorMgr_warning_id_twice_in_idlist_file(ErrorMgr* self, node_ptr id) {
  StreamMgr_flush_streams(self->streams);
  error_mgr_print(self, "\n********   WARNING   ********\n");
  nprint(self, "ID appears twice in id list file :%N\n", id);
}

// Returns to the caller, whereas ErrorMgr_error_var_twice_in_order_file gives the same message as
// a fatal report. Which one to call decides whether a duplicate is tolerated.
void ErrorMgr_warning_var_twice_in_order_file(ErrorMgr* self, node_ptr var) {
  StreamMgr_flush_streams(self->streams);
  error_mgr_print(self, "\n********   WARNING   ********\n");
  nprint(self, "variable appears twice in order file:%N", var);
}

/* Family 3: fatal reports. */

void ErrorMgr_error_invalid_numeric_value(ErrorMgr* self, int value, const char* reason) {
  ErrorMgr_start_error(self);
  error_mgr_print(self, "Error: invalid numeric value: %d\n", value);
  // The reason is optional. With null, the report holds only the line with the number; otherwise
  // the reason gets a line of its own, and its newline is added here, so callers should not supply
  // one.
  if (reason != nullptr) {
    error_mgr_print(self, "%s", reason);
    error_mgr_print(self, "\n");
  }
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_nested_forall(ErrorMgr* self) {
  fatal_text(self, "Nested forall contains an ID that is already used by an outer forall.\n");
}

void ErrorMgr_error_number_expected(ErrorMgr* self) {
  fatal_text(self, "A number was expected but not found.\n");
}

void ErrorMgr_error_unsupported_feature(ErrorMgr* self, const char* msg) {
  ErrorMgr_start_error(self);
  error_mgr_print(self, "Error: unsupported feature.\n");
  error_mgr_print(self, "The requested feature has not been implemented yet:\n ");
  error_mgr_print(self, "%s", msg);
  error_mgr_print(self, "\n");
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_psl_not_supported(ErrorMgr* self) {
  fatal_text(self,
             "The specified PSL property requires features that are not implemented yet.\n");
}

void ErrorMgr_error_psl_next_index(ErrorMgr* self) {
  // This line is printed before fatal_text starts the framed report, so it appears ahead of the
  // header and not inside the report.
  error_mgr_print(self, "expr in next*[expr] must be a constant positive integer number.\n");
  fatal_text(self,
             "The specified PSL property requires features that are not implemented yet.\n");
}

void ErrorMgr_error_type_system_violation(ErrorMgr* self) {
  // Clears the scanner's line counter before the report begins, as a type violation is not tied to
  // the line the scanner last reached. The old value is not put back, even when a recovery point
  // resumes the program.
  vamor_yylineno = 0;
  fatal_text(self, "Type System Violation detected\n");
}

void ErrorMgr_error_second_player_next_var(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self,
                  "Prohibited use of a (next-state) variable of the second player in the "
                  "expressions of the first player : ",
                  n);
}

void ErrorMgr_error_second_player_var(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self,
                  "Prohibited use of a variable of the second player in the expressions of "
                  "the first player : ",
                  n);
}

void ErrorMgr_error_init_input_vars(ErrorMgr* self, node_ptr expr) {
  fatal_with_node(self, "INIT expression contains input variables:\n", expr);
}

void ErrorMgr_error_invar_input_vars(ErrorMgr* self, node_ptr expr) {
  fatal_with_node(self, "INVAR expression contains input variables:\n", expr);
}

void ErrorMgr_error_next_input_vars(ErrorMgr* self, node_ptr expr) {
  fatal_with_node(self, "\"next\" expression contains input variables:\n", expr);
}

// The node is printed in the middle of the sentence, so the text before it ends with a space and
// the text after it starts with one. The other reports that pass a third text are built the same
// way.
void ErrorMgr_error_assign_input_vars(ErrorMgr* self, node_ptr assign) {
  fatal_with_node(self, "Assignment of ", assign,
                  " contains input variables, which is not allowed.");
}

// A Prop is not a node, so fatal_with_node cannot print it and the framing is written out here.
// The installed printer is used when there is one; without it the report is still made, and still
// fatal, but does not show the property.
void ErrorMgr_error_property_input_vars(ErrorMgr* self, Prop* prop) {
  ErrorMgr_start_error(self);
  error_mgr_print(self, "Property contains input variables:\n");
  if (error_mgr_prop_print_fun != nullptr) {
    error_mgr_prop_print_fun(self->environment(), StreamMgr_get_error_ostream(self->streams),
                             prop);
  }
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_game_input_var(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "The game difinition contains an input variable: ", n);
}

void ErrorMgr_error_invalid_enum_value(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "Invalid enumerative value: ", n);
}

void ErrorMgr_error_count_not_boolean(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "Expected boolean expressions in count operator: ", n);
}

void ErrorMgr_error_invalid_int_cast(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "Invalid integer cast (Expected word, boolean or integer expression): ",
                  n);
}

// The two limits differ because an unsigned word of 31 bits reaches 2147483647, the largest 32-bit
// signed int, while 32 unsigned bits would reach 4294967295. The width test itself is made by the
// caller.
void ErrorMgr_error_invalid_word_to_int_cast(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self,
                  "Invalid word to int cast. (Max word width is 32 for signed words, 31 for "
                  "unsigned words): ",
                  n);
}

void ErrorMgr_error_invalid_bool_cast(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "Invalid boolean cast (Expected word1, boolean or integer expression): ",
                  n);
}

void ErrorMgr_error_invalid_subrange(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "Invalid subrange: ", n);
}

void ErrorMgr_error_too_many_vars(ErrorMgr* self) { fatal_text(self, "too many variables"); }

void ErrorMgr_error_recursively_defined(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "recursively defined: ", n);
}

void ErrorMgr_error_definitions_too_deep(ErrorMgr* self, node_ptr name, const char* message) {
  // The joined text is held in a local string so that the pointer passed on stays valid for the
  // whole report. When the report resumes at a recovery point, unwinding this frame releases it.
  // The message must not be null, since it is used to build a std::string.
  const std::string before = std::string(message) + ": ";
  fatal_with_node(self, before.c_str(), name);
}

void ErrorMgr_error_lhs_not_variable(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "A variable is expected in left-hand-side of assignment:\n", n);
}

void ErrorMgr_error_assign_frozen_var(ErrorMgr* self, node_ptr lhs) {
  NodeServices* services = NodeServices_require();
  // For a left-hand side of the form next(x) the report names x itself. Other forms are printed
  // whole, as the caller passed them.
  node_ptr var = services->node_type(lhs) == UTILS_NODE_NEXT ? services->node_left(lhs) : lhs;
  fatal_with_node(self, "illegal assignment to frozen variable \"", var,
                  "\". Assignment of an initial value only is allowed.");
}

// Picks the wording by the form of the left-hand side. For an input variable x, an initial
// assignment is reported as "initial value", next(x) as "next value", and a plain x simply as
// "value"; in the first two cases the operator is stripped so that only x is quoted.
void ErrorMgr_error_assign_input_var(ErrorMgr* self, node_ptr lhs) {
  NodeServices* services = NodeServices_require();
  const int type = services->node_type(lhs);
  // No else is needed after these branches: fatal_with_node never returns, so just one of the
  // three reports is made.
  if (type == UTILS_NODE_SMALLINIT) {
    fatal_with_node(self, "illegal assignment of initial value to input variable \"",
                    services->node_left(lhs), "\"");
  }
  if (type == UTILS_NODE_NEXT) {
    fatal_with_node(self, "illegal assignment of next value to input variable \"",
                    services->node_left(lhs), "\"");
  }
  fatal_with_node(self, "illegal assignment of value to input variable \"", lhs, "\"");
}

void ErrorMgr_error_assigned_more_than_once(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "variable is assigned more than once: ", n);
}

void ErrorMgr_error_redefining_input_var(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "redefining or assigning input variable \"", n, "\"");
}

void ErrorMgr_error_redefining_operational_symbol(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "operational symbol \"", n, "\" is redefined by a user");
}

void ErrorMgr_error_multiple_declaration(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "multiple declaration of identifier: ", n);
}

void ErrorMgr_error_multiple_declaration_param(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "multiple declaration of identifier (previously declared as parameter): ",
                  n);
}

void ErrorMgr_error_undefined(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "\"", n, "\" undefined");
}

void ErrorMgr_error_ambiguous(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "\"", n, "\" ambiguous");
}

void ErrorMgr_error_not_suitable_constants(ErrorMgr* self, const char* op, node_ptr first,
                                           node_ptr second) {
  // Framed by hand because the text holds an operator name and two nodes, which fatal_with_node
  // cannot take. For operator "+" it reads "not suitable constants for operator '+' : ", then the
  // two operands joined by " and ".
  ErrorMgr_start_error(self);
  error_mgr_print(self, "not suitable constants for operator '%s' : ", op);
  error_mgr_print_node(self, first);
  error_mgr_print(self, " and ");
  error_mgr_print_node(self, second);
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_not_suitable_constant(ErrorMgr* self, const char* op, node_ptr n) {
  ErrorMgr_start_error(self);
  error_mgr_print(self, "not suitable constant for operator '%s' : ", op);
  error_mgr_print_node(self, n);
  ErrorMgr_finish_error(self);
}

// Fatal report whose format contains one or two %N. Both nodes are passed on each time; with a
// single %N the format consumes only the first, so the null default of b is never printed. A
// format with two %N must be given both nodes.
[[noreturn]] static void fatal_nformat(ErrorMgr* self, const char* fmt, node_ptr a, node_ptr b = nullptr) {
  ErrorMgr_start_error(self);
  nprint(self, fmt, a, b);
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_not_in_order_file(ErrorMgr* self, node_ptr n) {
  fatal_nformat(self, "not in order file: %N", n);
}

void ErrorMgr_error_var_twice_in_order_file(ErrorMgr* self, node_ptr n) {
  fatal_nformat(self, "variable appears twice in order file:%N", n);
}

void ErrorMgr_error_unknown_var_in_order_file(ErrorMgr* self, node_ptr n) {
  fatal_nformat(self, "unknown variable in order file :%N", n);
}

// Reports two conflicting assignments together. second_line is written into the text, whereas
// first_line is handed over only through the global line counter.
void ErrorMgr_error_assigned_twice(ErrorMgr* self, node_ptr first, node_ptr second,
                                   int first_line, int second_line) {
  // Has to be set before ErrorMgr_start_error, so that the report is opened with the line of the
  // first assignment as the current one. The counter keeps this value afterwards, also when the
  // report is recovered from.
  vamor_yylineno = first_line;
  ErrorMgr_start_error(self);
  error_mgr_print(self, "assigned ");
  error_mgr_print_node(self, first);
  error_mgr_print(self, ", line %d: assigned ", second_line);
  error_mgr_print_node(self, second);
  ErrorMgr_finish_error(self);
}

// General form for callers with their own wording: the message takes the first line after "Error:
// " and the node follows on the next. As the message is an argument of the format, percent signs
// in it are harmless.
void ErrorMgr_error_msg_with_node(ErrorMgr* self, const char* msg, node_ptr n) {
  ErrorMgr_start_error(self);
  error_mgr_print(self, "Error: %s\n", msg);
  error_mgr_print_node(self, n);
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_array_width_not_constant(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "at least one of the width of the Array variable ", n,
                  " is not a constant");
}

void ErrorMgr_error_word_array_width_not_constant(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "at least one of the width of the Word Array variable ", n,
                  " is not a constant");
}

void ErrorMgr_error_word_width_not_constant(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "the width of a word variable ", n, " is not a constant");
}

// The bounds are printed as given and not compared here. For low 5 and high 2 the text is "empty
// range type 5..2 for " followed by the node.
void ErrorMgr_error_empty_range(ErrorMgr* self, node_ptr n, int low, int high) {
  ErrorMgr_start_error(self);
  error_mgr_print(self, "empty range type %d..%d for ", low, high);
  error_mgr_print_node(self, n);
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_multiply_assigned(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "multiply assigned: ", n);
}

void ErrorMgr_error_cannot_assign_value(ErrorMgr* self, node_ptr value, node_ptr var) {
  fatal_nformat(self, "cannot assign value %N to variable %N", value, var);
}

void ErrorMgr_error_type_value(ErrorMgr* self, node_ptr n) {
  fatal_nformat(self, "type error: value = %N", n);
}

void ErrorMgr_error_division_by_non_constant(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "Division by non constant expression: ", n);
}

void ErrorMgr_error_division_by_zero(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "Division by zero: ", n);
}

void ErrorMgr_error_index_not_array(ErrorMgr* self) {
  fatal_text(self, "left hand side of index sub-scripting is not an array");
}

// The caller has already found the index to be out of range. Value 7 with bounds 0 and 3 gives
// "array index has value 7 which is outside of allowed range [0, 3]"; the brackets present both
// bounds as allowed values.
void ErrorMgr_error_array_index_out_of_range(ErrorMgr* self, int value, int low, int high) {
  ErrorMgr_start_error(self);
  error_mgr_print(self, "array index has value %d which is outside of allowed range [%d, %d]\n",
                  value, low, high);
  ErrorMgr_finish_error(self);
}

// Fatal counterpart of ErrorMgr_warning_failure_node: the failure's stored message becomes the
// text of the report.
void ErrorMgr_error_failure_node(ErrorMgr* self, node_ptr failure) {
  NodeServices* services = NodeServices_get();
  // The line counter is moved to the failure's own line only when the node services are present
  // and the node really is a failure node. Otherwise the counter keeps its current value. This
  // happens before the report is started so that the report is opened with the right line.
  if (services != nullptr && failure != nullptr &&
      services->node_type(failure) == UTILS_NODE_FAILURE) {
    vamor_yylineno = ErrorMgr_failure_get_line(self, failure);
  }
  ErrorMgr_start_error(self);
  error_mgr_print(self, "%s\n", ErrorMgr_failure_get_message(self, failure));
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_multiple_substitution(ErrorMgr* self, node_ptr n) {
  fatal_with_node(self, "Multiple substitution for ", n);
}

/* Family 4: fatal reports without the definition stack. */

void ErrorMgr_error_sizeof_non_word(ErrorMgr* self, node_ptr n) {
  fatal_no_stack(self, "sizeof operator applied to a non-word operand: ", n);
}

void ErrorMgr_error_extend_non_constant(ErrorMgr* self, node_ptr n) {
  fatal_no_stack(self, "extend expression with non constant size specifier: ", n);
}

void ErrorMgr_error_resize_non_constant(ErrorMgr* self, node_ptr n) {
  fatal_no_stack(self, "resize expression with non constant size specifier: ", n);
}

void ErrorMgr_error_toint_non_constant(ErrorMgr* self, node_ptr n) {
  fatal_no_stack(self, "toint expression with non constant argument: ", n);
}

/* Family 5: fatal reports without a header. */

void ErrorMgr_error_preprocessor_file_missing(ErrorMgr* self, const char* path,
                                              bool continue_flag) {
  // The message is printed in both modes; continue_flag decides only what follows. With true the
  // function returns and the caller carries on without the file, with false it ends like the other
  // fatal reports, with status 1.
  error_mgr_print(self, "Preprocessor file %s does not exist.\n", path);
  if (!continue_flag) ErrorMgr_exit(self, 1);
}

// The reports about files and preprocessors concern the command and not a place in the model, so
// they call neither ErrorMgr_start_error nor ErrorMgr_finish_error. ErrorMgr_exit still honours an
// armed recovery point.
void ErrorMgr_error_file_exists(ErrorMgr* self, const char* path) {
  error_mgr_print(self, "Error: will not overwrite file '%s'.\n", path);
  ErrorMgr_exit(self, 1);
}

void ErrorMgr_error_file_not_found(ErrorMgr* self, const char* path) {
  error_mgr_print(self, "Error: file '%s' not found.\n", path);
  ErrorMgr_exit(self, 1);
}

void ErrorMgr_error_unknown_preprocessor(ErrorMgr* self, const char* name) {
  error_mgr_print(self, "Unknown preprocessor: %s\n", name);
  ErrorMgr_exit(self, 1);
}

// An armed recovery point applies here too: the program then resumes there instead of ending, and
// the memory held by the unwound frames is released on the way.
void ErrorMgr_error_out_of_memory(ErrorMgr* self, size_t size) {
  StreamMgr_flush_streams(self->streams);
  error_mgr_print(self, "\n##################################################\n");
  // The cast makes the argument match %lu, which requires an unsigned long; size_t is a different
  // type on some platforms, and variadic arguments are not converted to fit the format.
  error_mgr_print(self, "### Out of memory allocating %lu bytes\n",
                  static_cast<unsigned long>(size));
  error_mgr_print(self, "##################################################\n");
  ErrorMgr_exit(self, 1);
}
