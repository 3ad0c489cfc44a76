// Small services of the hierarchy package: dump-format names, the record
// of what a localised sub-hierarchy needs, instance names and dotted-name
// prefixes.
#include <cstdlib>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "core/cinit/opt.h"
#include "core/hrc/HrcNode.h"
#include "core/hrc/dumpers/HrcDumper.h"
#include "core/hrc/hrc.h"
#include "core/hrc/hrcInt.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/utils.h"
#include "core/utils/VamorEnv.h"

namespace {
// Indexed by the HrcDumpFormat value, so the order must follow the enumeration; slot 0 is the
// invalid format and has no name. A new format needs an entry here and in Hrc_dump_format_names, a
// wider range in the two loops and tests below, and a branch in Hrc_dump_model.
const char* const kFormatNames[] = {nullptr, "debug", "smv", "xml"};
}

const char* Hrc_dump_format_to_name(int format) {
  // The range test keeps the index inside the table: 0, negative values and 4 upwards all give
  // null.
  return format >= HRC_DUMP_FORMAT_DEBUG && format <= HRC_DUMP_FORMAT_XML ? kFormatNames[format]
                                                                          : nullptr;
}

int Hrc_dump_format_from_name(const char* name) {
  if (name == nullptr) return HRC_DUMP_FORMAT_INVALID;
  // Starts at 1 because slot 0 is null, which strcmp must not be given.
  for (int f = HRC_DUMP_FORMAT_DEBUG; f <= HRC_DUMP_FORMAT_XML; ++f)
    if (std::strcmp(name, kFormatNames[f]) == 0) return f;
  return HRC_DUMP_FORMAT_INVALID;
}

// Written out by hand and not built from kFormatNames, so the two have to be kept in step.
const char* Hrc_dump_format_names() { return "debug, smv, xml"; }

// ----------------------------------------------------------- localisation

HrcLocalizationInfo* HrcLocalizationInfo_create(NodeMgr_ptr nodes) {
  // The initialisers follow the field order of the struct: the node manager, then variables,
  // defines, formal and actual parameters. Moving a field there would silently change which set is
  // which here, as the sets have one type.
  return new HrcLocalizationInfo{nodes, Set_make_empty(), Set_make_empty(), Set_make_empty(),
                                 Set_make_empty()};
}

// Releases the four sets and the record itself. The node manager is only borrowed and stays alive.
void HrcLocalizationInfo_destroy(HrcLocalizationInfo* self) {
  Set_release(self->variables);
  Set_release(self->defines);
  Set_release(self->formal_parameters);
  Set_release(self->actual_parameters);
  delete self;
}

void HrcLocalizationInfo_add_variable(HrcLocalizationInfo* self, node_ptr name) {
  // The field takes the set that the add returns; dropping that result could leave the record with
  // an outdated set.
  self->variables = Set_add_member(self->variables, name);
}

void HrcLocalizationInfo_add_define(HrcLocalizationInfo* self, node_ptr name) {
  self->defines = Set_add_member(self->defines, name);
}

void HrcLocalizationInfo_add_parameter(HrcLocalizationInfo* self, node_ptr formal, node_ptr actual) {
  // The formal name is stored as its shared node, so that HrcLocalizationInfo_is_parameter can
  // find it by identity whichever copy of the name it is asked about. The actual parameter is
  // stored as given. The two sets do not record which actual belongs to which formal.
  self->formal_parameters =
      Set_add_member(self->formal_parameters, NodeMgr_share_node(self->nodes, formal));
  self->actual_parameters = Set_add_member(self->actual_parameters, actual);
}

bool HrcLocalizationInfo_is_parameter(HrcLocalizationInfo* self, node_ptr name) {
  return Set_is_member(self->formal_parameters, NodeMgr_share_node(self->nodes, name));
}

NodeMgr_ptr HrcLocalizationInfo_get_node_manager(HrcLocalizationInfo* self) { return self->nodes; }
// This getter and those below hand out the record's own sets, not copies. A caller must not
// release them, as HrcLocalizationInfo_destroy does so.
Set_t HrcLocalizationInfo_get_variables(HrcLocalizationInfo* self) { return self->variables; }
Set_t HrcLocalizationInfo_get_defines(HrcLocalizationInfo* self) { return self->defines; }
Set_t HrcLocalizationInfo_get_formal_parameters(HrcLocalizationInfo* self) {
  return self->formal_parameters;
}
Set_t HrcLocalizationInfo_get_actual_parameters(HrcLocalizationInfo* self) {
  return self->actual_parameters;
}

// ------------------------------------------------------------------ names

node_ptr hrc_node_make_instance_name(HrcNode* node, node_ptr suffix) {
  VamorEnv* env = EnvObject_get_environment(node);
  MasterPrinter_ptr printer = MasterPrinter_get_wff(env);
  // The printed text is a heap string that is freed here after copying. A null result becomes an
  // empty text, because a std::string cannot be built from null.
  auto printed = [&](node_ptr n) {
    char* s = MasterPrinter_sprint_node(printer, n);
    std::string t = s != nullptr ? s : "";
    std::free(s);
    return t;
  };
  std::string text = printed(HrcNode_get_shared_name(node));
  if (suffix != nullptr) text += "_" + printed(suffix);
  bool quoted = false;
  // Quotes are replaced, not dropped, and one new pair is put around the whole name. Module m with
  // the suffix "x.y" (quoted) gives m_"x.y", then m__x_y_, and finally "m__x_y_" in quotes. A
  // quote must be noticed before it is overwritten.
  for (char& c : text) {
    if (c == '"') quoted = true;
    if (c == '.' || c == '"') c = '_';
  }
  if (quoted) text = "\"" + text + "\"";
  auto* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
  // Looking the node up instead of creating it makes equal instance names the same node, so they
  // can be compared by pointer.
  return NodeMgr_find_node(NodeMgr_get(env), ATOM,
                           NODE_PTR(ustring_mgr_string_alloc(strings, text.c_str())), nullptr);
}

Set_t hrc_utils_filter_names_by_prefix(Set_t names, node_ptr prefix) {
  Set_t result = Set_make_empty();
  for (Set_Iterator_t it = Set_get_first(names); !Set_iter_is_end(it); it = Set_iter_next(it)) {
    node_ptr name = Set_iter_get_member(it);
    // The walk starts at the left child, so a name equal to the prefix is left out. For the prefix
    // a.b, the name a.b.c is DOT(DOT(a, b), c) and matches at once, while a.b has only a on its
    // left. Nodes are compared by pointer, so prefix and names must be shared nodes.
    for (node_ptr l = name != nullptr ? car(name) : nullptr; l != nullptr; l = car(l)) {
      if (l == prefix) {
        result = Set_add_member(result, name);
        break;
      }
      // The left slot of these nodes holds a string or a number and not a node, so following it
      // would read something that is no node.
      if (node_get_type(l) == ATOM || node_get_type(l) == NUMBER) break;  // no children
    }
  }
  return result;
}

node_ptr hrc_utils_remove_name_prefix(NodeMgr_ptr nodes, node_ptr name, node_ptr prefix) {
  if (name == nullptr) return nullptr;
  // The prefix goes together with the DOT that joined it. Removing a from a.b.c, which is
  // DOT(DOT(a, b), c), recurses into DOT(a, b), gets b there and rebuilds b.c on the way back. A
  // name equal to the prefix keeps its text.
  if (car(name) == prefix) return cdr(name);
  if (node_get_type(name) != DOT) return name;  // the prefix is not in it
  return NodeMgr_find_node(nodes, DOT, hrc_utils_remove_name_prefix(nodes, car(name), prefix),
                           cdr(name));
}

// ------------------------------------------------------------------ dumping

int Hrc_dump_model(VamorEnv* env, int format, FILE* out, bool append_suffix, bool use_indentation,
                   bool keep_stream) {
  HrcDumper* dumper = format == HRC_DUMP_FORMAT_SMV   ? HrcDumperSmv_create(env, out)
                      : format == HRC_DUMP_FORMAT_XML ? HrcDumperXml_create(env, out)
                      : format == HRC_DUMP_FORMAT_DEBUG
                          ? HrcDumperDebug_create(env, out)
                          : nullptr;
  // An unknown format is an error of the caller: the shell command has checked the name before it
  // gets here.
  if (dumper == nullptr) UTILS_UNREACHABLE_IN("core/hrc/hrc", "Hrc_dump_model");
  dumper->owns_stream = !keep_stream;
  HrcDumper_enable_mod_suffix(dumper, append_suffix);
  HrcDumper_enable_indentation(dumper, use_indentation);
  // The dumper is owned outside the protected call, so it is destroyed whether the dump finished
  // or an error ended it. The stream setting above must be made before that, since it decides
  // whether the stream is closed.
  std::unique_ptr<HrcDumper, void (*)(HrcDumper*)> owner(dumper, HrcDumper_destroy);
  auto* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  const bool ok = ErrorMgr_protect(errmgr, [&] {
    hrc_dump_top(static_cast<HrcNode*>(VamorEnv_get_value(env, ENV_HRC_HIERARCHY)), dumper);
    if (opt_verbose_level_gt(static_cast<OptsHandler_ptr>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)), 0))
      Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)), "  done.\n");
  });
  return ok ? 0 : 1;
}

// --------------------------------------------------------------- types

int hrc_write_type(VamorEnv* env, FILE* out, node_ptr t) {
  MasterPrinter_ptr printer = MasterPrinter_get_wff(env);
  auto print = [&](node_ptr n) { MasterPrinter_print_node(printer, out, n); };
  switch (node_get_type(t)) {
    case BOOLEAN:
    case TWODOTS:
      print(t);
      return 0;
    case SCALAR: {
      // The parser keeps the values last first.
      std::vector<node_ptr> values;
      // Inserting in front restores the declared order: a list c, b, a is written as {a, b, c}.
      for (node_ptr l = car(t); l != nullptr; l = cdr(l)) values.insert(values.begin(), car(l));
      std::fputs("{", out);
      for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) std::fputs(", ", out);
        print(values[i]);
      }
      std::fputs("}", out);
      return 0;
    }
    case UNSIGNED_WORD:
    case SIGNED_WORD:
      std::fputs(node_get_type(t) == UNSIGNED_WORD ? "unsigned word[" : "signed word[", out);
      print(car(t));
      std::fputs("]", out);
      return 0;
    case INT: std::fputs("integer", out); return 0;
    case REAL: std::fputs("real", out); return 0;
    // The left child is the address width and the right child the element width, as in "array
    // word[5] of word[8]".
    case WORDARRAY:
      std::fputs("array word[", out);
      print(car(t));
      std::fputs("] of word[", out);
      print(cdr(t));
      std::fputs("]", out);
      return 0;
    case ARRAY_TYPE:
      std::fputs("array ", out);
      print(car(t));
      std::fputs(" of ", out);
      // The element type is written by the same function, so arrays nest, and an unsupported
      // element type is returned under its own number.
      return hrc_write_type(env, out, cdr(t));
    default:
      return node_get_type(t);
  }
}
