/* Dumping the module-instance hierarchy.  One walk (hrc_dump_top) describes
   the hierarchy as a sequence of snippets, each with a stage (begin, end or
   both) and a record of its nodes; a dumper turns the snippets into text:
   the debug dumper prints their names, the SMV dumper a framed model and
   the XML dumper a document. */
#ifndef CORE_HRC_DUMPERS_HRC_DUMPER_H
#define CORE_HRC_DUMPERS_HRC_DUMPER_H

#include <cstdint>
#include <cstdio>

#include "core/node/node.h"
#include "core/utils/object.h"

class HrcNode;
class MasterPrinter;

enum HrcDumperSnippet : uint32_t {
  HDS_HRC_TOP, HDS_LIST_MODS, HDS_MOD, HDS_MOD_NAME, HDS_LIST_MOD_FORMAL_PARAMS,
  HDS_MOD_FORMAL_PARAM, HDS_LIST_MOD_INSTANCES, HDS_MOD_INSTANCE, HDS_MOD_INSTANCE_VARNAME,
  HDS_MOD_INSTANCE_MODNAME, HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS, HDS_MOD_INSTANCE_ACTUAL_PARAM,
  HDS_LIST_SYMBOLS, HDS_SYMBOL, HDS_LIST_ASSIGNS, HDS_ASSIGN_INIT, HDS_ASSIGN_INVAR,
  HDS_ASSIGN_NEXT, HDS_LIST_CONSTRAINTS, HDS_CONSTRAINT_INIT, HDS_CONSTRAINT_INVAR,
  HDS_CONSTRAINT_TRANS, HDS_LIST_FAIRNESS, HDS_JUSTICE, HDS_COMPASSION, HDS_LIST_SPECS, HDS_SPEC,
  HDS_COMPILER_INFO, HDS_LIST_SYNTAX_ERRORS, HDS_ERROR
};
enum : uint32_t { HRC_STAGE_BEGIN = 1, HRC_STAGE_END = 2, HRC_STAGE_BEGIN_END = 3 };

/* The record passed with every snippet; one record serves a whole walk and
   each field keeps its value until the walk overwrites it. */
struct HrcSnippetInfo {
  uint32_t stage = 0;
  node_ptr n1 = nullptr;  // the item's name or expression
  node_ptr n2 = nullptr;  // its type, body, right side or second expression
  int lineno = 0;         // HDS_MOD: the module's line
  int error_line = 0;
  const char* error_file = nullptr;
  const char* error_message = nullptr;
  const char* error_token = nullptr;
  int symbol_kind = 0;    // 1 constants, 2 frozen, 3 state, 4 input, 12 DEFINEs
  int property_type = 0;  // 102 CTL, 103 LTL, 104 PSL, 105 invariant, 106 COMPUTE
  bool last = false;
  bool empty = false;
  HrcNode* node = nullptr;
};

class HrcDumper : public EnvObject {
 public:
  HrcDumper(VamorEnv* env, FILE* out);
  /* Closes the stream unless it is the environment's output or error. */
  ~HrcDumper() override;

  virtual void dump_snippet(HrcDumperSnippet id, const HrcSnippetInfo& info);
  virtual void dump_comment(const char* text);
  virtual void dump_header(const char* text);
  virtual void dump_node(node_ptr n);

  MasterPrinter* printer;
  FILE* out;
  bool use_indentation = true;
  int indent_level = 0;
  size_t indent_size = 4;
  bool at_line_start = false;
  int columns = 79;
  bool use_mod_suffix = false;
  /* False when the caller closes the stream itself. */
  bool owns_stream = true;

  // Text pieces: each is indented when it starts a line.
  void text(const char* s);
  void nl();
  void indent();
  void dump_type(node_ptr type);
  /* Reports an identifier above the last snippet (an internal error). */
  void check_snippet(HrcDumperSnippet id);
};

HrcDumper* HrcDumper_create(VamorEnv* env, FILE* out);
HrcDumper* HrcDumperDebug_create(VamorEnv* env, FILE* out);
HrcDumper* HrcDumperSmv_create(VamorEnv* env, FILE* out);
HrcDumper* HrcDumperXml_create(VamorEnv* env, FILE* out);
void HrcDumper_destroy(HrcDumper* self);
void HrcDumper_dump_snippet(HrcDumper* self, HrcDumperSnippet id, const HrcSnippetInfo& info);
void HrcDumper_enable_indentation(HrcDumper* self, bool flag);
void HrcDumper_enable_mod_suffix(HrcDumper* self, bool flag);
void HrcDumper_inc_indent(HrcDumper* self);
void HrcDumper_dec_indent(HrcDumper* self);

/* The walk of the whole hierarchy below `root`. */
void hrc_dump_top(HrcNode* root, HrcDumper* dumper);

#endif
