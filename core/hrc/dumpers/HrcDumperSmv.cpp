// The SMV hierarchy dumper: one MODULE per module type, framed by comment
// rules.
#include <cstring>
#include <string>

#include "core/hrc/HrcNode.h"
#include "core/hrc/dumpers/HrcDumper.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

// Writes the snippets of the hierarchy walk as SMV source text, with comment rules around modules
// and syntax errors. Most output is assembled from several snippets: a module's heading begins at
// HDS_MOD, gets its name and parameters from the following ones and ends its line when the
// parameter list closes. The begin stage prints keywords and operands, and the end stage prints
// terminators, so an item sent with both gives a whole statement. Text goes through the base's
// pieces, which indent at the start of a line. An unknown symbol kind or property type ends in an
// internal error.
class HrcDumperSmv : public HrcDumper {
 public:
  using HrcDumper::HrcDumper;

  // Leaves the line open, so an empty argument serves as a bare comment prefix for text that
  // follows.
  void dump_comment(const char* s) override {
    text("-- ");
    text(s);
  }

  // An empty title gives a single rule; a title is centred between two rules.
  void dump_header(const char* s) override {
    const std::string rule(static_cast<size_t>(columns), '=');
    nl();
    dump_comment("");
    text(rule.c_str());
    nl();
    if (*s == '\0') return;
    dump_comment("");
    // With 79 columns and "End of module", 13 characters long, p is (79 - 3 - 13) / 2 = 31, which
    // gives 30 spaces. The length is cast to int so that a title wider than the line makes p
    // negative instead of wrapping around.
    const int p = (columns - 3 - static_cast<int>(std::strlen(s))) / 2;
    // The guard keeps a negative count from being cast to a huge size_t.
    if (p - 1 > 0) text(std::string(static_cast<size_t>(p - 1), ' ').c_str());
    text(s);
    nl();
    dump_comment("");
    text(rule.c_str());
    nl();
  }

  void dump_snippet(HrcDumperSnippet id, const HrcSnippetInfo& i) override {
    check_snippet(id);
    const bool b = i.stage & HRC_STAGE_BEGIN, e = i.stage & HRC_STAGE_END;
    auto print = [&](node_ptr n) {
      // dump_node writes directly to the stream, so a node that starts a line has to be indented
      // here.
      indent();
      dump_node(n);
    };
    auto end_item = [&] {
      if (e) {
        text(";");
        nl();
      }
    };
    switch (id) {
      case HDS_MOD:
        if (b) {
          dump_header("");
          // No line break here: the name and the formal parameters are still to come on this line.
          text("MODULE ");
        }
        if (e) dump_header("End of module");
        break;
      case HDS_MOD_NAME:
        if (b) {
          print(i.n1);
          // The root has no parent and keeps its plain name. The suffix has to match the one added
          // to the type of an instance below, or instances would refer to undeclared modules.
          if (use_mod_suffix && HrcNode_get_parent(i.node) != nullptr) text("_hrc");
        }
        break;
      case HDS_LIST_MOD_FORMAL_PARAMS:
        if (b && !i.empty) text("(");
        if (e) {
          if (!i.empty) text(")");
          // Ends the MODULE line, so it runs for an empty parameter list as well.
          nl();
        }
        break;
      case HDS_MOD_FORMAL_PARAM:
      case HDS_MOD_INSTANCE_ACTUAL_PARAM:
        if (b) {
          print(i.n1);
          if (!i.last) text(", ");
        }
        break;
      case HDS_LIST_MOD_INSTANCES:
        if (b && !i.empty) {
          if (i.symbol_kind < 2 || i.symbol_kind > 4) internal("Unexpected type of list of mod instances");
          text(i.symbol_kind == 3 ? "VAR" : i.symbol_kind == 4 ? "IVAR" : "FROZENVAR");
          nl();
        }
        break;
      case HDS_MOD_INSTANCE:
        // The name, type and actual parameters arrive as nested snippets, so the semicolon has to
        // wait for the end stage, as in "c : counter(a);".
        end_item();
        break;
      case HDS_MOD_INSTANCE_VARNAME:
        if (b) print(i.n1);
        break;
      case HDS_MOD_INSTANCE_MODNAME:
        if (b) {
          text(" : ");
          print(i.n1);
          if (use_mod_suffix) text("_hrc");
        }
        break;
      case HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS:
        if (b && !i.empty) text("(");
        if (e && !i.empty) text(")");
        break;
      case HDS_LIST_SYMBOLS:
        if (b && !i.empty) {
          switch (i.symbol_kind) {
            // Constants share one line with their keyword, as in "CONSTANTS a, b;". The other
            // kinds put the keyword on its own line and end each symbol with a semicolon, so the
            // list's end stage adds one for constants alone.
            case 1: text("CONSTANTS "); break;
            case 2: text("FROZENVAR"); nl(); break;
            case 3: text("VAR"); nl(); break;
            case 4: text("IVAR"); nl(); break;
            case 12: text("DEFINE"); nl(); break;
            default: internal("Unexpected type of list of symbols");
          }
        }
        if (e && !i.empty && i.symbol_kind == 1) {
          text(";");
          nl();
        }
        break;
      case HDS_SYMBOL:
        if (b) {
          print(i.n1);
          if (i.symbol_kind >= 2 && i.symbol_kind <= 4) {
            text(" : ");
            dump_type(i.n2);
          } else if (i.symbol_kind == 12) {
            text(" := ");
            print(i.n2);
          } else if (i.symbol_kind != 1) {
            internal("Unexpected symbol type");
          }
        }
        if (e) {
          if (i.symbol_kind == 1) {
            if (!i.last) text(", ");
          } else {
            end_item();
          }
        }
        break;
      case HDS_LIST_ASSIGNS:
        if (b && !i.empty) {
          text("ASSIGN");
          nl();
        }
        break;
      case HDS_ASSIGN_INIT:
      case HDS_ASSIGN_INVAR:
      case HDS_ASSIGN_NEXT:
        if (b) {
          // An invariant assignment has no wrapper: "x := e;" against "init(x) := e;". The closing
          // parenthesis below must follow the same choice.
          text(id == HDS_ASSIGN_INIT ? "init(" : id == HDS_ASSIGN_NEXT ? "next(" : "");
          print(i.n1);
          text(id == HDS_ASSIGN_INVAR ? " := " : ") := ");
          print(i.n2);
        }
        end_item();
        break;
      case HDS_CONSTRAINT_INIT:
      case HDS_CONSTRAINT_INVAR:
      case HDS_CONSTRAINT_TRANS:
      case HDS_JUSTICE:
        if (b) {
          text(id == HDS_CONSTRAINT_INIT    ? "INIT "
               : id == HDS_CONSTRAINT_INVAR ? "INVAR "
               : id == HDS_CONSTRAINT_TRANS ? "TRANS "
                                            : "JUSTICE ");
          print(i.n1);
        }
        end_item();
        break;
      case HDS_COMPASSION:
        if (b) {
          text("COMPASSION (");
          print(i.n1);
          text(", ");
          print(i.n2);
          text(")");
        }
        end_item();
        break;
      case HDS_SPEC:
        if (b) {
          switch (i.property_type) {
            case 102: text("CTLSPEC"); break;
            case 103: text("LTLSPEC"); break;
            case 104: text("PSLSPEC"); break;
            case 105: text("INVARSPEC"); break;
            case 106: text("COMPUTE"); break;
            default: internal("Invalid property type");
          }
          text(" ");
          // The name is optional: a named property reads "LTLSPEC NAME p := e;", an unnamed one
          // "LTLSPEC e;".
          if (i.n1 != nullptr) {
            text("NAME ");
            print(i.n1);
            text(" := ");
          }
          print(i.n2);
        }
        end_item();
        break;
      case HDS_LIST_SYNTAX_ERRORS:
        if (b && !i.empty) dump_header("Syntactic Errors");
        if (e && !i.empty) dump_header("End of Syntactic Errors");
        break;
      case HDS_ERROR:
        if (b) {
          dump_comment("");
          text("File ");
          // A null file name is shown as standard input.
          text(i.error_file != nullptr ? i.error_file : "stdin");
          text(": line ");
          text(std::to_string(i.error_line).c_str());
          text(": ");
          // The parser keeps an unknown token as an empty text.
          if (i.error_token != nullptr && *i.error_token != '\0') {
            text("at token \"");
            text(i.error_token);
            text("\"");
          }
          text(": ");
          text(i.error_message != nullptr ? i.error_message : "");
          nl();
        }
        break;
      default:  // the lists that print nothing of their own
        break;
    }
  }

 private:
  // Being noreturn, it relies on ErrorMgr_internal_error not coming back. Passing the message
  // through "%s" keeps a percent sign in it from being read as a format.
  [[noreturn]] void internal(const char* what) {
    ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(environment(), ENV_ERROR_MANAGER)),
                            "%s", what);
  }
};

}  // namespace

HrcDumper* HrcDumperSmv_create(VamorEnv* env, FILE* out) { return new HrcDumperSmv(env, out); }
