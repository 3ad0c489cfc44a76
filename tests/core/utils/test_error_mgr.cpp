/*
 * Checks what ErrorMgr writes when something fails and where control goes afterwards. A failing
 * call runs inside ErrorMgr_protect, which arms a recovery point, runs the body, and returns true
 * if the body finished or false if a report, an exit or a long jump cut it short. The text lands
 * in the fixture's captured err file, and take() returns what has arrived since the previous take,
 * so comparisons cover exact blanks and newlines. The depth counter, vamor_yylineno and the
 * input_file option carry over from step to step within a test, so the order of steps matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "env_fixture.h"

using ErrorMgrTest = EnvFixture;

TEST_F(ErrorMgrTest, ReportInsideRecoveryPointReturnsThereWithDepthRestored) {
  EXPECT_EQ(ErrorMgr_get_depth(errmgr), 0);
  bool reached_after_report = false;
  const bool ok = ErrorMgr_protect(errmgr, [&] {
    EXPECT_EQ(ErrorMgr_get_depth(errmgr), 1);
    // Reporting does not return to its caller: control goes back to the ErrorMgr_protect call,
    // which then yields false. The assignment after it exists only to prove that.
    ErrorMgr_report_error(errmgr, "bad thing %d", 7);
    reached_after_report = true;
  });
  EXPECT_FALSE(ok);
  EXPECT_FALSE(reached_after_report);
  EXPECT_EQ(ErrorMgr_get_depth(errmgr), 0);
  EXPECT_EQ(err.take(), "\nfile stdin: bad thing 7\n");

  // A body that runs to its end yields true, and its point is disarmed as well, so depth is 0
  // again without any jump. This also shows that the manager can be used again after a failure.
  EXPECT_TRUE(ErrorMgr_protect(errmgr, [] {}));
  EXPECT_EQ(ErrorMgr_get_depth(errmgr), 0);
}

TEST_F(ErrorMgrTest, NestedPointsResumeInnermostFirst) {
  int inner_failures = 0;
  const bool outer = ErrorMgr_protect(errmgr, [&] {
    const bool inner = ErrorMgr_protect(errmgr, [&] {
      EXPECT_EQ(ErrorMgr_get_depth(errmgr), 2);
      // Depth is 2 here, so the jump ends the inner protect call only. The outer body carries on
      // after it with depth 1, which is why inner_failures can still be counted.
      ErrorMgr_long_jmp(errmgr);
    });
    if (!inner) ++inner_failures;
    EXPECT_EQ(ErrorMgr_get_depth(errmgr), 1);
    // While a point is armed, ErrorMgr_exit does not end the process: it resumes at the outer
    // point, and the status 3 is not used as an exit code.
    ErrorMgr_exit(errmgr, 3);
  });
  EXPECT_EQ(inner_failures, 1);
  EXPECT_FALSE(outer);
  EXPECT_EQ(ErrorMgr_get_depth(errmgr), 0);
  // With no point armed a long jump does nothing.
  ErrorMgr_long_jmp(errmgr);
  EXPECT_EQ(ErrorMgr_get_depth(errmgr), 0);
}

TEST_F(ErrorMgrTest, PointOfAnotherManagerIsNotCaughtByMistake) {
  VamorEnv* child = VamorEnv_create();
  VamorEnv_set_value(child, ENV_STREAM_MANAGER, streams);
  // The child manager has its own environment and its own depth, but shares the fixture's stream
  // manager. The two managers' points can therefore be armed at the same time.
  ErrorMgr* child_mgr = ErrorMgr_create(child);
  bool outer_caught = false;
  const bool outer = ErrorMgr_protect(errmgr, [&] {
    // The nearest armed point belongs to child_mgr, but the jump names errmgr. Control has to pass
    // through the child's protect call without being caught there, or ADD_FAILURE below would run.
    // The child's depth must still drop back to 0 on the way out, which the last checks confirm.
    const bool inner = ErrorMgr_protect(child_mgr, [&] { ErrorMgr_long_jmp(errmgr); });
    (void)inner;
    ADD_FAILURE() << "the jump aims at the outer manager's point";
  });
  outer_caught = !outer;
  EXPECT_TRUE(outer_caught);
  EXPECT_EQ(ErrorMgr_get_depth(errmgr), 0);
  EXPECT_EQ(ErrorMgr_get_depth(child_mgr), 0);
  ErrorMgr_destroy(child_mgr);
  VamorEnv_destroy(child);
}

TEST_F(ErrorMgrTest, HeaderNamesFileAndLine) {
  struct Case {
    const char* input_file;
    int line;
    const char* expected;
  };
  const Case cases[] = {
      {"a.smv", 12, "\nfile a.smv: line 12: msg\n"},
      {nullptr, 12, "\nfile stdin: line 12: msg\n"},
      {"a.smv", 0, "\nfile a.smv: msg\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    OptsHandler_set_option_value(opts, "input_file", c.input_file);
    // The reported line is taken from this global and not from an argument, so each row has to set
    // it before the report is made.
    vamor_yylineno = c.line;
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ErrorMgr_report_error(errmgr, "msg"); }));
    EXPECT_EQ(err.take(), c.expected);
  }
}

TEST_F(ErrorMgrTest, ResultsPrintedBeforeTheReportComeFirst) {
  StreamMgr_set_output_stream(streams, err.file());  // one file for both streams
  StreamMgr_print_output(streams, "result");
  // The report begins with its own newline, which ends the unfinished "result" line. The expected
  // text therefore has one newline between the two and no blank line.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ErrorMgr_report_error(errmgr, "x"); }));
  // The output side lets go of the shared file before it gets its own file back. The file stays
  // usable on the error side, and err.take() reads it below.
  StreamMgr_detach_output_stream(streams);
  StreamMgr_set_output_stream(streams, out.file());
  EXPECT_EQ(err.take(), "result\nfile stdin: x\n");
}

TEST_F(ErrorMgrTest, DefinitionStackIsPrintedInnermostFirstAndEmptied) {
  ErrorMgr_io_atom_push(errmgr, nodes.atom("outer", 3));
  ErrorMgr_io_atom_push(errmgr, nodes.atom("inner", 0));
  EXPECT_FALSE(ErrorMgr_io_atom_is_empty(errmgr));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ErrorMgr_report_error(errmgr, ""); }));
  // An empty format: no header, no message; the newline and the stack remain.
  EXPECT_EQ(err.take(), "\nin definition of inner\nin definition of outer at line 3\n");
  EXPECT_TRUE(ErrorMgr_io_atom_is_empty(errmgr));
}

TEST_F(ErrorMgrTest, IoAtomPopOnEmptyStackIsAnInternalError) {
  ErrorMgr_set_bug_report_message_fun([] { return "Please report it."; });
  // Popping from an empty stack counts as an internal error, yet it still resumes at an armed
  // point like an ordinary report. The text takes in the string returned by the function set
  // above.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ErrorMgr_io_atom_pop(errmgr); }));
  EXPECT_EQ(err.take(),
            "\n\n*** internal error *** \nio_atom_pop: stack empty\nPlease report it.\n"
            "Send a copy of this output and your input.\n");
  // The setter takes no manager, so the function is shared by the whole process. Resetting it
  // keeps this text out of tests that run later.
  ErrorMgr_set_bug_report_message_fun(nullptr);
}

TEST_F(ErrorMgrTest, WarningsAndMessagesReturn) {
  ErrorMgr_warning_msg(errmgr, "careful %d", 1);
  ErrorMgr_print_message(errmgr, "plain %s", "text");
  // An empty message adds nothing, not even a newline: the expected text stops right after "plain
  // text".
  ErrorMgr_print_message(errmgr, "");
  EXPECT_EQ(err.take(), "\n\n*** Warning *** \ncareful 1\n*** Warning *** \n\nplain text");
}

TEST_F(ErrorMgrTest, FailureNodes) {
  node_ptr f = ErrorMgr_failure_make(errmgr, "division by zero", FAILURE_DIV_BY_ZERO, 17);
  // Making a failure with the same message, kind and line gives back the same node, so equal
  // failures can be compared by pointer.
  EXPECT_EQ(ErrorMgr_failure_make(errmgr, "division by zero", FAILURE_DIV_BY_ZERO, 17), f);
  EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr, f), FAILURE_DIV_BY_ZERO);
  EXPECT_STREQ(ErrorMgr_failure_get_message(errmgr, f), "division by zero");
  EXPECT_EQ(ErrorMgr_failure_get_line(errmgr, f), 17);
  node_ptr other = nodes.atom("x");
  // Any node may be passed to the getters. One that is not a failure gives the unspecified kind
  // and the message "Unknown".
  EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr, other), FAILURE_UNSPECIFIED);
  EXPECT_STREQ(ErrorMgr_failure_get_message(errmgr, other), "Unknown");

  ErrorMgr_warning_division_by_zero(errmgr, f);
  ErrorMgr_warning_failure_node(errmgr, f);
  EXPECT_EQ(err.take(),
            "Warning: at line 17 expression might contain a division by zero.\n\n"
            "WARNING: line: 17: division by zero\n");
  // The current line is set to 2 on purpose: the report must show 17, the line stored in the
  // failure node.
  vamor_yylineno = 2;
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ErrorMgr_error_failure_node(errmgr, f); }));
  EXPECT_EQ(err.take(), "\nfile stdin: line 17: division by zero\n\n");
}

TEST_F(ErrorMgrTest, CatalogueTexts) {
  node_ptr x = nodes.atom("x");
  node_ptr y = nodes.atom("y");
  vamor_yylineno = 4;
  OptsHandler_set_option_value(opts, "input_file", "m.smv");
  struct Case {
    const char* name;
    std::function<void()> report;
    const char* expected;
  };
  const Case cases[] = {
      {"undefined", [&] { ErrorMgr_error_undefined(errmgr, x); },
       "\nfile m.smv: line 4: \"x\" undefined\n"},
      {"not suitable constants",
       [&] { ErrorMgr_error_not_suitable_constants(errmgr, "+", x, y); },
       "\nfile m.smv: line 4: not suitable constants for operator '+' : x and y\n"},
      {"cannot assign", [&] { ErrorMgr_error_cannot_assign_value(errmgr, x, y); },
       "\nfile m.smv: line 4: cannot assign value x to variable y\n"},
      {"assigned twice", [&] { ErrorMgr_error_assigned_twice(errmgr, x, y, 8, 9); },
       "\nfile m.smv: line 8: assigned x, line 9: assigned y\n"},
      {"sizeof", [&] { ErrorMgr_error_sizeof_non_word(errmgr, x); },
       "\nfile m.smv: line 8: sizeof operator applied to a non-word operand: x\n\n"},
      {"type system", [&] { ErrorMgr_error_type_system_violation(errmgr); },
       "\nfile m.smv: Type System Violation detected\n\n"},
      {"file not found", [&] { ErrorMgr_error_file_not_found(errmgr, "f.smv"); },
       "Error: file 'f.smv' not found.\n"},
      {"array index", [&] { ErrorMgr_error_array_index_out_of_range(errmgr, 5, 0, 3); },
       "\nfile m.smv: array index has value 5 which is outside of allowed range [0, 3]\n\n"},
      {"invalid numeric", [&] { ErrorMgr_error_invalid_numeric_value(errmgr, 3, "why"); },
       "\nfile m.smv: Error: invalid numeric value: 3\nwhy\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ErrorMgr_protect(errmgr, c.report));
    EXPECT_EQ(err.take(), c.expected);
    EXPECT_EQ(ErrorMgr_get_depth(errmgr), 0);
  }
}

TEST_F(ErrorMgrTest, AssignToInputVariableNamesTheAssignment) {
  node_ptr v = nodes.atom("v");
  // The wording follows the node type of the left-hand side: a SMALLINIT node gives "initial
  // value", a NEXT node gives "next value", and a bare variable gives plain "value". For the two
  // wrapped forms the name printed is that of the first child, v.
  const struct {
    node_ptr lhs;
    const char* expected;
  } cases[] = {
      {nodes.make(UTILS_NODE_SMALLINIT, v, nullptr),
       "\nfile stdin: illegal assignment of initial value to input variable \"v\"\n"},
      {nodes.make(UTILS_NODE_NEXT, v, nullptr),
       "\nfile stdin: illegal assignment of next value to input variable \"v\"\n"},
      {v, "\nfile stdin: illegal assignment of value to input variable \"v\"\n"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ErrorMgr_error_assign_input_var(errmgr, c.lhs); }));
    EXPECT_EQ(err.take(), c.expected);
  }
}

TEST_F(ErrorMgrTest, WarningBlocks) {
  FakeNodeList one{{nodes.atom("a")}};
  FakeNodeList two{{nodes.atom("a"), nodes.atom("b")}};
  ErrorMgr_warning_vars_not_in_order_file(errmgr, reinterpret_cast<NodeList*>(&one));
  EXPECT_EQ(err.take(),
            "\n********   WARNING   ********\nThe variable: a \nhas not been specified in the "
            "ordering file.\nIt has been positioned at the end of the ordering.\n"
            "******** END WARNING ********\n");
  // With more than one name the whole text turns plural: "variables", "have" and "They have".
  ErrorMgr_warning_vars_not_in_order_file(errmgr, reinterpret_cast<NodeList*>(&two));
  EXPECT_EQ(err.take(),
            "\n********   WARNING   ********\nThe variables: a b \nhave not been specified in "
            "the ordering file.\nThey have been positioned at the end of the ordering.\n"
            "******** END WARNING ********\n");
  ErrorMgr_warning_var_twice_in_order_file(errmgr, nodes.atom("z"));
  EXPECT_EQ(err.take(), "\n********   WARNING   ********\nvariable appears twice in order file:z");
  ErrorMgr_warning_fsm_init_empty(errmgr);
  EXPECT_EQ(err.take(),
            "\n********   WARNING   ********\nThe initial states set of the finite state "
            "machine is empty.\nThis might make results of model checking not trustable.\n"
            "******** END WARNING ********\n");
  // Unlike most error calls tested above, this one returns, so it needs no recovery point and
  // three calls pile up in one take. Two loopback values close to INT_MIN are printed as the signs
  // * and X, while an ordinary value such as 5 is printed as a number.
  ErrorMgr_error_bmc_length_loopback(errmgr, 3, -2147483645);
  ErrorMgr_error_bmc_length_loopback(errmgr, 3, -2147483646);
  ErrorMgr_error_bmc_length_loopback(errmgr, 3, 5);
  EXPECT_EQ(err.take(),
            "Error: length=3 and loopback=* are not compatible.\n"
            "Error: length=3 and loopback=X are not compatible.\n"
            "Error: length=3 and loopback=5 are not compatible.\n");
  ErrorMgr_error_preprocessor_file_missing(errmgr, "pp", true);
  EXPECT_EQ(err.take(), "Preprocessor file pp does not exist.\n");
}

TEST_F(ErrorMgrTest, ExitWithoutRecoveryPoint) {
  // No point is armed, so the exit is real. EXPECT_EXIT runs the call in a child process, and the
  // test goes on with its own manager untouched. The empty pattern accepts any output.
  EXPECT_EXIT(ErrorMgr_exit(errmgr, 6), ::testing::ExitedWithCode(6), "");
  OptsHandler_set_int_option_value(opts, "verbose_level", 1);
  // EXPECT_EXIT matches only what the child writes to stderr, so the error stream has to point
  // there and not to the captured file.
  StreamMgr_set_error_stream(streams, stderr);
  EXPECT_EXIT(ErrorMgr_exit(errmgr, 6), ::testing::ExitedWithCode(6), "^vamor: exit\\(6\\)\n$");
  // A report without a recovery point prints its text first and then ends the program with status
  // 1. The verbose level set above adds the "vamor: exit" line.
  EXPECT_EXIT(ErrorMgr_error_undefined(errmgr, nodes.atom("q")), ::testing::ExitedWithCode(1),
              "^\nfile stdin: \"q\" undefined\nvamor: exit\\(1\\)\n$");
  StreamMgr_detach_error_stream(streams);
  StreamMgr_set_error_stream(streams, err.file());
}
