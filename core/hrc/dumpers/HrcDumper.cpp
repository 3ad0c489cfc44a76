// The base hierarchy dumper, the debug dumper and the snippet walk.
#include "core/hrc/dumpers/HrcDumper.h"

#include <string>
#include <vector>

#include "core/hrc/HrcNode.h"
#include "core/hrc/hrcInt.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Walks a tree of module instances depth first and reports it as a stream of snippets, which a
// dumper object turns into output. hrc_dump_top builds one Walk, whose methods fill a shared
// record, set the stage and reach the dumper through the virtual dump_snippet. The base dumper
// supplies the text pieces, indentation and checks that derived dumpers build on, and the debug
// dumper prints snippet names alone. The walk, not the dumpers, moves the indentation level.
// Because one record serves the whole run, a field that a nested snippet overwrote has to be set
// again before an enclosing list or module is closed.
const char* const kSource = "core/hrc/dumpers/HrcDumper";

// Indexed by the snippet's enum value, so the order must follow HrcDumperSnippet exactly: HDS_MOD
// is 2 and finds its name at index 2. A snippet added to the enum needs its name at the same
// position here.
const char* const kSnippetNames[] = {
    "HDS_HRC_TOP", "HDS_LIST_MODS", "HDS_MOD", "HDS_MOD_NAME", "HDS_LIST_MOD_FORMAL_PARAMS",
    "HDS_MOD_FORMAL_PARAM", "HDS_LIST_MOD_INSTANCES", "HDS_MOD_INSTANCE",
    "HDS_MOD_INSTANCE_VARNAME", "HDS_MOD_INSTANCE_MODNAME", "HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS",
    "HDS_MOD_INSTANCE_ACTUAL_PARAM", "HDS_LIST_SYMBOLS", "HDS_SYMBOL", "HDS_LIST_ASSIGNS",
    "HDS_ASSIGN_INIT", "HDS_ASSIGN_INVAR", "HDS_ASSIGN_NEXT", "HDS_LIST_CONSTRAINTS",
    "HDS_CONSTRAINT_INIT", "HDS_CONSTRAINT_INVAR", "HDS_CONSTRAINT_TRANS", "HDS_LIST_FAIRNESS",
    "HDS_JUSTICE", "HDS_COMPASSION", "HDS_LIST_SPECS", "HDS_SPEC", "HDS_COMPILER_INFO",
    "HDS_LIST_SYNTAX_ERRORS", "HDS_ERROR"};

ErrorMgr* errmgr_of(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}

// Prints only the names of the snippets, with their stage.
class HrcDumperDebug : public HrcDumper {
 public:
  using HrcDumper::HrcDumper;
  void dump_snippet(HrcDumperSnippet id, const HrcSnippetInfo& info) override {
    // Has to precede the table lookup below, which has no bound of its own.
    check_snippet(id);
    // The stage is a bit set, so an item sent with stage 3 passes both tests and gives "Begin End
    // HDS_SYMBOL" on one line.
    if (info.stage & HRC_STAGE_BEGIN) text("Begin ");
    if (info.stage & HRC_STAGE_END) text("End ");
    text(kSnippetNames[id]);
    nl();
  }
};

}  // namespace

HrcDumper::HrcDumper(VamorEnv* env, FILE* o) : EnvObject(env), printer(MasterPrinter_get_wff(env)), out(o) {}

HrcDumper::~HrcDumper() {
  auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(environment(), ENV_STREAM_MANAGER));
  // A caller that closes the stream itself must clear owns_stream before destroying the dumper, or
  // the stream would be closed twice.
  if (owns_stream && out != nullptr && out != StreamMgr_get_output_stream(streams) &&
      out != StreamMgr_get_error_stream(streams))
    std::fclose(out);
}

void HrcDumper::check_snippet(HrcDumperSnippet id) {
  // The enum's underlying type is unsigned, so one upper bound covers the range. It relies on
  // HDS_ERROR staying the last enumerator.
  if (id > HDS_ERROR) ErrorMgr_internal_error(errmgr_of(environment()), "Unexpected node %d", id);
}

void HrcDumper::dump_snippet(HrcDumperSnippet id, const HrcSnippetInfo&) { check_snippet(id); }

void HrcDumper::dump_comment(const char*) {
  std::fputs("TBI", stdout);
  UTILS_UNREACHABLE_IN(kSource, "hrc_dumper_dump_comment");
}

void HrcDumper::dump_header(const char*) {
  std::fputs("TBI", stdout);
  UTILS_UNREACHABLE_IN(kSource, "hrc_dumper_dump_header");
}

void HrcDumper::dump_node(node_ptr n) { MasterPrinter_print_node(printer, out, n); }

// Writes the pending indentation once per line: level 2 with size 4 gives 8 spaces, and a negative
// level counts as 0. Clearing at_line_start lets later pieces continue the same line. Code that
// writes to the stream directly has to call this first.
void HrcDumper::indent() {
  if (!at_line_start || !use_indentation) return;
  for (size_t i = 0; i < static_cast<size_t>(indent_level < 0 ? 0 : indent_level) * indent_size; ++i)
    std::fputc(' ', out);
  at_line_start = false;
}

// An empty string still triggers the indentation. A newline inside the string does not mark a new
// line; nl does that.
void HrcDumper::text(const char* s) {
  indent();
  std::fputs(s, out);
}

// The indentation is left to the next piece, so a level change made after the line break still
// applies to the new line.
void HrcDumper::nl() {
  std::fputc('\n', out);
  at_line_start = true;
}

void HrcDumper::dump_type(node_ptr t) {
  // hrc_write_type writes straight to the stream, so the indentation has to be out before it. Its
  // nonzero result is the number of the type it could not write.
  indent();
  if (const int unsupported = hrc_write_type(environment(), out, t))
    ErrorMgr_internal_error(errmgr_of(environment()), "Type %d not supported by hrc emitter.\n",
                            unsupported);
}

// The caller owns the returned object and gives it back through HrcDumper_destroy.
HrcDumper* HrcDumper_create(VamorEnv* env, FILE* out) { return new HrcDumper(env, out); }
HrcDumper* HrcDumperDebug_create(VamorEnv* env, FILE* out) { return new HrcDumperDebug(env, out); }
void HrcDumper_destroy(HrcDumper* self) { delete self; }
void HrcDumper_dump_snippet(HrcDumper* self, HrcDumperSnippet id, const HrcSnippetInfo& info) {
  self->dump_snippet(id, info);
}
void HrcDumper_enable_indentation(HrcDumper* self, bool flag) { self->use_indentation = flag; }
void HrcDumper_enable_mod_suffix(HrcDumper* self, bool flag) { self->use_mod_suffix = flag; }
// Calls must pair up with HrcDumper_dec_indent; the level lives on the dumper and outlasts a
// single walk.
void HrcDumper_inc_indent(HrcDumper* self) { ++self->indent_level; }
void HrcDumper_dec_indent(HrcDumper* self) { --self->indent_level; }

// ------------------------------------------------------------------ the walk

namespace {

// State of one traversal. The methods put data in `info` and then send a snippet, so the order of
// assignments and calls decides what the dumper sees.
struct Walk {
  HrcDumper* d;
  HrcSnippetInfo info;
  std::vector<node_ptr> dumped;  // module names already dumped

  // Sets nothing but the stage; the other fields go out as the walk last left them.
  void snip(HrcDumperSnippet id, uint32_t stage) {
    info.stage = stage;
    d->dump_snippet(id, info);
  }
  void begin(HrcDumperSnippet id) { snip(id, HRC_STAGE_BEGIN); }
  void end(HrcDumperSnippet id) { snip(id, HRC_STAGE_END); }
  void item(HrcDumperSnippet id) { snip(id, HRC_STAGE_BEGIN_END); }

  // Copies the list into a vector because the walk needs its size in advance, for `empty` before
  // the first item and for `last` on the final one.
  static std::vector<node_ptr> elements(OlistIter it) {
    std::vector<node_ptr> v;
    for (; !OlistIter_is_end(it); it = OlistIter_next(it)) v.push_back(static_cast<node_ptr>(OlistIter_element(it)));
    return v;
  }

  // A list of (first, second) pairs as items of `id`; `second` false keeps
  // the record's second node (constants).
  void pairs(const std::vector<node_ptr>& list, HrcDumperSnippet id, bool second = true) {
    for (size_t i = 0; i < list.size(); ++i) {
      // With `second` false the element itself is the name, not a pair, so it must not be split
      // with car and cdr.
      info.n1 = second ? car(list[i]) : list[i];
      if (second) info.n2 = cdr(list[i]);
      // For three elements this is true at index 2. An empty list sends no item and leaves `last`
      // as it was.
      info.last = i + 1 == list.size();
      item(id);
    }
  }

  void symbols(const std::vector<node_ptr>& list, int kind, bool second = true) {
    info.symbol_kind = kind;
    info.empty = list.empty();
    // The begin and end snippets go out for an empty list too; the dumper reads `empty` to decide
    // whether to print anything.
    begin(HDS_LIST_SYMBOLS);
    // The level is raised between begin and end alone, so that the closing text falls back to the
    // depth of the opening one.
    HrcDumper_inc_indent(d);
    pairs(list, HDS_SYMBOL, second);
    HrcDumper_dec_indent(d);
    info.symbol_kind = kind;
    info.empty = list.empty();
    end(HDS_LIST_SYMBOLS);
  }

  // A list of single expressions as items of `id`.
  void exprs(const std::vector<node_ptr>& list, HrcDumperSnippet id) {
    for (size_t i = 0; i < list.size(); ++i) {
      info.n1 = list[i];
      info.last = i + 1 == list.size();
      item(id);
    }
  }

  // Reports one module completely and then recurses into its children. The recursion comes after
  // the module's end snippet, so module descriptions follow one another and do not nest.
  void module(HrcNode* node) {
    std::vector<HrcNode*> children;
    // Inserting at the front reverses the child list: c3, c2, c1 becomes c1, c2, c3. Both the
    // instance list and the recursion below use this order.
    for (SLIST_FOREACH(HrcNode_get_child_hrc_nodes(node), it))
      children.insert(children.begin(), static_cast<HrcNode*>(SlistIter_element(it)));
    // Recorded before the recursion so that deeper levels already find this module. With two
    // children of the same type, the first is dumped and adds the name, and the second is skipped.
    dumped.push_back(HrcNode_get_shared_name(node));

    info.node = node;
    info.n1 = HrcNode_get_name(node);
    info.lineno = HrcNode_get_lineno(node);
    begin(HDS_MOD);
    HrcDumper_inc_indent(d);
    item(HDS_MOD_NAME);

    const auto formals = elements(HrcNode_get_formal_parameters(node));
    info.empty = formals.empty();
    begin(HDS_LIST_MOD_FORMAL_PARAMS);
    pairs(formals, HDS_MOD_FORMAL_PARAM);
    info.empty = formals.empty();
    end(HDS_LIST_MOD_FORMAL_PARAMS);

    // Instances are declared as state variables, hence the same kind that is used for that symbol
    // list below.
    info.symbol_kind = 3;
    info.empty = children.empty();
    begin(HDS_LIST_MOD_INSTANCES);
    HrcDumper_inc_indent(d);
    for (size_t i = 0; i < children.size(); ++i) {
      HrcNode* c = children[i];
      info.last = i + 1 == children.size();
      info.n1 = HrcNode_get_instance_name(c);
      info.n2 = HrcNode_get_shared_name(c);
      begin(HDS_MOD_INSTANCE);
      item(HDS_MOD_INSTANCE_VARNAME);
      // Replaces the instance name, so at the end snippet of the instance n1 no longer holds it. A
      // dumper that needs the instance name must take it at the begin stage.
      info.n1 = HrcNode_get_shared_name(c);
      item(HDS_MOD_INSTANCE_MODNAME);
      const auto actuals = elements(HrcNode_get_actual_parameters(c));
      info.empty = actuals.empty();
      begin(HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS);
      for (size_t k = 0; k < actuals.size(); ++k) {
        // The first half of the pair alone is reported; n2 still holds the child's shared module
        // name.
        info.n1 = car(actuals[k]);
        info.last = k + 1 == actuals.size();
        item(HDS_MOD_INSTANCE_ACTUAL_PARAM);
      }
      info.empty = actuals.empty();
      end(HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS);
      // The parameter loop reused `last`. After the first of two instances with one parameter it
      // is true, while the instance itself is not the last.
      info.last = i + 1 == children.size();
      end(HDS_MOD_INSTANCE);
    }
    // The parameter lists overwrote `empty`, and a dumper that opened an element for the instance
    // list needs the same answer to close it.
    info.empty = children.empty();
    HrcDumper_dec_indent(d);
    end(HDS_LIST_MOD_INSTANCES);

    symbols(elements(HrcNode_get_state_variables(node)), 3);
    symbols(elements(HrcNode_get_input_variables(node)), 4);
    symbols(elements(HrcNode_get_frozen_variables(node)), 2);
    symbols(elements(HrcNode_get_defines(node)), 12);
    // Array defines share kind 12 with plain defines, so a module reports two separate lists of
    // that kind.
    symbols(elements(HrcNode_get_array_defines(node)), 12);
    // Constants are plain nodes, not pairs, so n2 is stale during these items.
    symbols(elements(HrcNode_get_constants(node)), 1, false);

    const auto ai = elements(HrcNode_get_init_assign_exprs(node));
    const auto av = elements(HrcNode_get_invar_assign_exprs(node));
    const auto an = elements(HrcNode_get_next_assign_exprs(node));
    // The group is empty when all three lists are. `last` counts within one sublist: with one init
    // and two next assignments it is true on the init item and again on the second next item.
    group(HDS_LIST_ASSIGNS, ai.empty() && av.empty() && an.empty(), [&] {
      pairs(ai, HDS_ASSIGN_INIT);
      pairs(av, HDS_ASSIGN_INVAR);
      pairs(an, HDS_ASSIGN_NEXT);
    });
    const auto ci = elements(HrcNode_get_init_exprs(node));
    const auto cv = elements(HrcNode_get_invar_exprs(node));
    const auto ct = elements(HrcNode_get_trans_exprs(node));
    group(HDS_LIST_CONSTRAINTS, ci.empty() && cv.empty() && ct.empty(), [&] {
      exprs(ci, HDS_CONSTRAINT_INIT);
      exprs(cv, HDS_CONSTRAINT_INVAR);
      exprs(ct, HDS_CONSTRAINT_TRANS);
    });
    const auto fj = elements(HrcNode_get_justice_exprs(node));
    const auto fc = elements(HrcNode_get_compassion_exprs(node));
    group(HDS_LIST_FAIRNESS, fj.empty() && fc.empty(), [&] {
      exprs(fj, HDS_JUSTICE);
      // A compassion constraint carries two expressions, so it goes through pairs rather than
      // exprs.
      pairs(fc, HDS_COMPASSION);
    });
    const std::pair<std::vector<node_ptr>, int> specs[] = {
        {elements(HrcNode_get_ctl_properties(node)), 102},
        {elements(HrcNode_get_ltl_properties(node)), 103},
        {elements(HrcNode_get_psl_properties(node)), 104},
        {elements(HrcNode_get_invar_properties(node)), 105},
        {elements(HrcNode_get_compute_properties(node)), 106}};
    bool no_specs = true;
    for (const auto& s : specs) no_specs = no_specs && s.first.empty();
    group(HDS_LIST_SPECS, no_specs, [&] {
      for (const auto& s : specs)
        for (size_t i = 0; i < s.first.size(); ++i) {
          info.property_type = s.second;
          // The pairs are stored with the expression first and the name second, so the halves are
          // swapped here to keep the name in n1.
          info.n1 = cdr(s.first[i]);
          info.n2 = car(s.first[i]);
          info.last = i + 1 == s.first.size();
          item(HDS_SPEC);
        }
    });

    // The items above overwrote n1, so the module's own name is put back for its end snippet.
    info.n1 = HrcNode_get_name(node);
    info.lineno = HrcNode_get_lineno(node);
    info.node = node;
    HrcDumper_dec_indent(d);
    end(HDS_MOD);

    for (HrcNode* c : children) {
      node_ptr name = HrcNode_get_shared_name(c);
      bool seen = false;
      // Names are compared by node address, so two modules count as the same when they share the
      // very same name node.
      for (node_ptr n : dumped) seen = seen || n == name;
      if (!seen) module(c);
    }
  }

  template <class F>
  void group(HrcDumperSnippet id, bool empty, F&& body) {
    // Wraps several item lists in one list snippet. The body is free to change the record, so
    // `empty` is set again before the end.
    info.empty = empty;
    begin(id);
    HrcDumper_inc_indent(d);
    body();
    HrcDumper_dec_indent(d);
    info.empty = empty;
    end(id);
  }
};

}  // namespace

void hrc_dump_top(HrcNode* root, HrcDumper* dumper) {
  Walk w{dumper, {}, {}};
  w.info.node = root;
  w.begin(HDS_HRC_TOP);
  // A null root is accepted: the module list is reported as empty, and the syntax errors still
  // follow.
  w.info.empty = root == nullptr;
  w.begin(HDS_LIST_MODS);
  HrcDumper_inc_indent(dumper);
  if (root != nullptr) w.module(root);
  // The recursion leaves the last dumped module in `node`, so the root is restored for the
  // enclosing snippets.
  w.info.node = root;
  w.info.empty = root == nullptr;
  HrcDumper_dec_indent(dumper);
  w.end(HDS_LIST_MODS);

  VamorEnv* env = dumper->environment();
  // The errors come from the environment's parser and do not depend on the root. From here on
  // `empty` describes this list, for the compiler information as well as for the errors.
  node_ptr errors = Parser_get_syntax_errors_list(env);
  w.info.node = root;
  w.info.empty = errors == nullptr;
  w.begin(HDS_COMPILER_INFO);
  HrcDumper_inc_indent(dumper);
  w.begin(HDS_LIST_SYNTAX_ERRORS);
  HrcDumper_inc_indent(dumper);
  for (node_ptr l = errors; l != nullptr; l = cdr(l)) {
    // The parser fills the record's error fields in place. `last` is not maintained for these
    // items.
    Parser_get_syntax_error(car(l), &w.info.error_file, &w.info.error_line, &w.info.error_token,
                            &w.info.error_message);
    w.item(HDS_ERROR);
  }
  w.info.empty = errors == nullptr;
  HrcDumper_dec_indent(dumper);
  w.end(HDS_LIST_SYNTAX_ERRORS);
  HrcDumper_dec_indent(dumper);
  w.end(HDS_COMPILER_INFO);
  w.end(HDS_HRC_TOP);
}
