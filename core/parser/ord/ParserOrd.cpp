// The ordering-file reader: reader objects, name construction, the parse
// drivers and the syntax-error report.
#include "core/parser/ord/ParserOrd.h"

#include <vector>

#include "core/node/NodePkg.h"
#include "core/parser/nameNodes.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/ParserPreprocess.h"
#include "core/parser/ord/ordInt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

// The parser's callbacks take no reader argument and reach the environment through this pointer,
// so it must be set for the whole parse and only one parse can run at a time.
ParserOrd_ptr g_current_reader = nullptr;

/* The names of the parse in progress, in file order, and the name being
   read (complete when it could end here). */
std::vector<node_ptr> g_names;
node_ptr g_partial = nullptr;
bool g_partial_complete = false;
bool g_error_after_complete_name = false;


void start_parse(ParserOrd_ptr self) {
  parser_ord_set_current(self);
  g_names.clear();
  g_partial = nullptr;
  g_partial_complete = false;
  g_error_after_complete_name = false;
}

/* Adds the names read, last first, each at the front: file order results and
   a repeated name is reported at its earlier occurrence. */
void finish_parse(ParserOrd_ptr self, int result) {
  // A failed parse still delivers its names if the error fell after a complete name or between
  // names. For the names a b a, the last a goes in first, then b, and the first a is reported and
  // dropped, which leaves b a.
  if (result == 0 || g_error_after_complete_name) {
    for (auto it = g_names.rbegin(); it != g_names.rend(); ++it) ParserOrd_add_var(self, *it);
  }
  g_names.clear();
  g_partial = nullptr;
  parser_ord_clear_current();
}

// Cleans up on every way out, including an exception from the error manager that skips
// finish_parse.
struct BufferGuard {
  YY_BUFFER_STATE buffer;
  ~BufferGuard() {
    parser_ord__delete_buffer(buffer);
    parser_ord_clear_current();
    g_names.clear();
  }
};

}  // namespace

ParserOrd::ParserOrd(VamorEnv* env) : EnvObject(env), vars(NodeList_create()) {}

ParserOrd::~ParserOrd() { NodeList_destroy(vars); }

ParserOrd_ptr ParserOrd_create(VamorEnv* env) { return new ParserOrd(env); }

void ParserOrd_destroy(ParserOrd_ptr self) { Object_destroy(self); }

void ParserOrd_parse_from_file(ParserOrd_ptr self, FILE* file) {
  if (file == nullptr) {
    file = StreamMgr_get_input_stream(
        static_cast<StreamMgr*>(VamorEnv_get_value(self->environment(), ENV_STREAM_MANAGER)));
  }
  // Old names and flags must go before the scanner runs, as the callbacks add to them.
  start_parse(self);
  BufferGuard guard{parser_ord__create_buffer(file, 16384)};
  parser_ord__switch_to_buffer(guard.buffer);
  parser_ord_restart(file);
  const int result = parser_ord_parse();
  // named as the syntax errors of the file name it
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(self->environment(), ENV_OPTS_HANDLER));
  const char* name = opts != nullptr && OptsHandler_is_option_registered(opts, "input_order_file")
                         ? OptsHandler_get_string_option_value(opts, "input_order_file")
                         : nullptr;
  // A failed read looks like the end of the input to the parser, so a zero result does not prove
  // the file was read whole. Checking before finish_parse keeps a shortened list out of the reader
  // when the report throws.
  parser_check_read_error(self->environment(), name);
  finish_parse(self, result);
}

void ParserOrd_parse_from_string(ParserOrd_ptr self, const char* text) {
  start_parse(self);
  // The scan call also makes its buffer the current one, so no switch is needed here.
  BufferGuard guard{parser_ord__scan_string(text)};
  finish_parse(self, parser_ord_parse());
}

// The reader keeps ownership: the list is valid until the next reset or the reader's destruction.
NodeList_ptr ParserOrd_get_vars_list(ParserOrd_ptr self) { return self->vars; }

void ParserOrd_reset(ParserOrd_ptr self) {
  NodeList_destroy(self->vars);
  self->vars = NodeList_create();
}

void ParserOrd_add_var(ParserOrd_ptr self, node_ptr name) {
  if (NodeList_belongs_to(self->vars, name)) {
    ErrorMgr_warning_var_twice_in_order_file(
        static_cast<ErrorMgr*>(VamorEnv_get_value(self->environment(), ENV_ERROR_MANAGER)), name);
    return;
  }
  // Prepending reverses the order of calls, so a caller with names in file order must add the last
  // one first.
  NodeList_prepend(self->vars, name);
}






node_ptr ParserOrd_mk_atom(ParserOrd_ptr self, const char* name) {
  return parser_name_atom(self->environment(), name);
}

node_ptr ParserOrd_mk_num(ParserOrd_ptr self, int value) {
  return parser_name_number(self->environment(), value);
}

node_ptr ParserOrd_mk_dot(ParserOrd_ptr self, node_ptr left, node_ptr right) {
  return parser_name_node(self->environment(), DOT, left, right);
}

// The index is packed straight into the right operand as a plain number, whereas an array
// selection takes a node there.
node_ptr ParserOrd_mk_bit(ParserOrd_ptr self, node_ptr left, int index) {
  return parser_name_node(self->environment(), BIT, left, NODE_FROM_INT(index));
}

node_ptr ParserOrd_mk_array(ParserOrd_ptr self, node_ptr left, node_ptr index) {
  return parser_name_node(self->environment(), ARRAY, left, index);
}

void parser_ord_set_current(ParserOrd_ptr self) { g_current_reader = self; }
void parser_ord_clear_current() { g_current_reader = nullptr; }
ParserOrd_ptr parser_ord_get_current() { return g_current_reader; }

// With no partial name left, an error before the next name begins counts as falling between names.
void parser_ord_name_read(node_ptr name) {
  g_names.push_back(name);
  g_partial = nullptr;
  g_partial_complete = false;
}

// A null partial changes only the flag and keeps the node noted before, so a name can become
// incomplete again without being lost.
void parser_ord_name_progress(node_ptr partial, bool complete) {
  if (partial != nullptr) g_partial = partial;
  g_partial_complete = complete;
}

void parser_ord_illegal_character() {
  VamorEnv* env = g_current_reader->environment();
  StreamMgr_print_output(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)),
                         "While parsing variable ordering: illegal character\n");
}

void parser_ord_error(const char* msg) {
  VamorEnv* env = g_current_reader->environment();
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  ErrorMgr* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  StreamMgr_print_error(streams, "\n");
  const char* file = OptsHandler_get_string_option_value(opts, "input_order_file");
  if (file != nullptr) {
    StreamMgr_print_error(streams, "file %s: ", file);
  } else {
    StreamMgr_print_error(streams, "file stdin: ");
  }
  if (parser_ord_get_lineno() != 0) StreamMgr_print_error(streams, "line %d: ", parser_ord_get_lineno());
  StreamMgr_print_error(streams, "at token \"%s\": %s\n", parser_ord_get_text(), msg);
  // the list is reduced at the first token that cannot continue a name
  if (g_partial != nullptr && g_partial_complete) {
    // The grammar had no chance to report this name through parser_ord_name_read, so it is
    // collected here.
    g_names.push_back(g_partial);
    g_partial = nullptr;
  }
  // Suppose x and y were read before the error. If z was pending and complete, x y z are kept; if
  // z was unfinished, nothing is added, not even x and y; if no name was pending, x y are kept.
  g_error_after_complete_name = g_partial_complete || g_partial == nullptr;
  // In batch mode the error leaves through the error manager and no names reach the reader.
  // Otherwise this returns to the parser, and finish_parse decides by the flag set above.
  if (OptsHandler_get_bool_option_value(opts, "batch")) {
    StreamMgr_print_error(streams, "\n");
    ErrorMgr_print_io_atom_stack(errmgr);
    ErrorMgr_exit(errmgr, 1);
  }
}
