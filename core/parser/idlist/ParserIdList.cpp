// The identifier-list reader: reader objects, entry construction, the parse
// drivers (every error ends the operation) and the error report.
#include "core/parser/idlist/ParserIdList.h"

#include <vector>

#include "core/node/NodePkg.h"
#include "core/parser/ParserPreprocess.h"
#include "core/parser/nameNodes.h"
#include "core/parser/idlist/idlistInt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

ParserIdList_ptr g_current_reader = nullptr;
std::vector<node_ptr> g_ids;
// The file being read, for the error report (null for a text).
const char* g_file_name = nullptr;

ErrorMgr* reader_errmgr(ParserIdList_ptr self) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(self->environment(), ENV_ERROR_MANAGER));
}

/* Runs the parser over the current buffer under a recovery point; an error
   releases the buffer and passes on to the caller's recovery point. A file's
   read that failed (`from_file`) is an error after the parse, named by
   `name`: the identifiers read before it are not the list. */
void run_parse(ParserIdList_ptr self, YY_BUFFER_STATE buffer, bool from_file = false, const char* name = nullptr) {
  ErrorMgr* errmgr = reader_errmgr(self);
  // (the scanner counts lines across inputs: each one starts at its line 1)
  parser_idlist_set_lineno(1);
  bool failed = false;
  {
    ErrorMgrRecoveryPoint point(errmgr);
    try {
      parser_idlist_parse();
    } catch (const ErrorMgrRecovery& r) {
      if (!point.is_target(r)) {
        parser_idlist__delete_buffer(buffer);
        parser_idlist_clear_current();
        g_ids.clear();
        throw;
      }
      failed = true;
    }
  }
  parser_idlist__delete_buffer(buffer);
  parser_idlist_clear_current();
  std::vector<node_ptr> read;
  read.swap(g_ids);
  if (from_file) parser_check_read_error(self->environment(), name);
  if (failed) ErrorMgr_exit(errmgr, 1);
  // added last first, each at the front: file order, repeats reported at
  // their earlier occurrence
  for (auto it = read.rbegin(); it != read.rend(); ++it) ParserIdList_add_id(self, *it);
}

}  // namespace

ParserIdList::ParserIdList(VamorEnv* env) : EnvObject(env), ids(NodeList_create()) {}

ParserIdList::~ParserIdList() { NodeList_destroy(ids); }

ParserIdList_ptr ParserIdList_create(VamorEnv* env) { return new ParserIdList(env); }

void ParserIdList_destroy(ParserIdList_ptr self) { delete self; }

void ParserIdList_parse_from_file(ParserIdList_ptr self, FILE* file, const char* name) {
  parser_idlist_set_current(self);
  g_ids.clear();
  if (file == nullptr) {
    file = StreamMgr_get_input_stream(
        static_cast<StreamMgr*>(VamorEnv_get_value(self->environment(), ENV_STREAM_MANAGER)));
  }
  YY_BUFFER_STATE buffer = parser_idlist__create_buffer(file, 16384);
  parser_idlist__switch_to_buffer(buffer);
  parser_idlist_restart(file);
  struct FileName {
    explicit FileName(const char* n) { g_file_name = n; }
    ~FileName() { g_file_name = nullptr; }
  } current(name);
  run_parse(self, buffer, true, name);
}

void ParserIdList_parse_from_string(ParserIdList_ptr self, const char* text) {
  parser_idlist_set_current(self);
  g_ids.clear();
  run_parse(self, parser_idlist__scan_string(text));
}

NodeList_ptr ParserIdList_get_id_list(ParserIdList_ptr self) { return self->ids; }

void ParserIdList_reset(ParserIdList_ptr self) {
  NodeList_destroy(self->ids);
  self->ids = NodeList_create();
}

void ParserIdList_add_id(ParserIdList_ptr self, node_ptr id) {
  if (NodeList_belongs_to(self->ids, id)) {
    ErrorMgr_warning_id_twice_in_idlist_file(reader_errmgr(self), id);
    return;
  }
  NodeList_prepend(self->ids, id);
}






node_ptr ParserIdList_mk_atom(ParserIdList_ptr self, const char* name) {
  return parser_name_atom(self->environment(), name);
}

node_ptr ParserIdList_mk_num(ParserIdList_ptr self, int value) {
  return parser_name_number(self->environment(), value);
}

node_ptr ParserIdList_mk_dot(ParserIdList_ptr self, node_ptr left, node_ptr right) {
  return parser_name_node(self->environment(), DOT, left, right);
}

node_ptr ParserIdList_mk_bit(ParserIdList_ptr self, node_ptr left, int index) {
  return parser_name_node(self->environment(), BIT, left, NODE_FROM_INT(index));
}

node_ptr ParserIdList_mk_array(ParserIdList_ptr self, node_ptr left, node_ptr index) {
  return parser_name_node(self->environment(), ARRAY, left, index);
}

void parser_idlist_set_current(ParserIdList_ptr self) { g_current_reader = self; }
void parser_idlist_clear_current() { g_current_reader = nullptr; }
ParserIdList_ptr parser_idlist_get_current() { return g_current_reader; }

void parser_idlist_id_read(node_ptr id) { g_ids.push_back(id); }

void parser_idlist_error(const char* msg) {
  StreamMgr* streams = static_cast<StreamMgr*>(
      VamorEnv_get_value(g_current_reader->environment(), ENV_STREAM_MANAGER));
  StreamMgr_print_error(streams, "\nIn id list file ");
  if (g_file_name != nullptr) StreamMgr_print_error(streams, "%s: ", g_file_name);
  const char* token = parser_idlist_get_text();
  // (at the end of the input the line counter is past the last line)
  if (token == nullptr || *token == '\0') {
    StreamMgr_print_error(streams, "at the end of the input: %s\n", msg);
  } else {
    if (parser_idlist_get_lineno() != 0) StreamMgr_print_error(streams, "line %d: ", parser_idlist_get_lineno());
    StreamMgr_print_error(streams, "at token \"%s\": %s\n", token, msg);
  }
  ErrorMgr_exit(reader_errmgr(g_current_reader), 1);
}
