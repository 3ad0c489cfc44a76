// The XML hierarchy dumper.  Every text taken from the model (names,
// types, expressions, syntax-error tokens and messages) is escaped, and the
// document starts with an XML declaration, so that any model, even one
// whose errors quote a "<", gives a well-formed document.
#include <cstdlib>
#include <string>

#include "core/hrc/HrcNode.h"
#include "core/hrc/dumpers/HrcDumper.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Writes the snippets of the hierarchy walk as an XML document. Container elements open at the
// begin stage and close at the end stage, so they nest as the walk does, while simple items are
// written in one go. Model text is first printed to a string and then escaped on its way to the
// stream; a declared type, which the base can write only to a stream, is caught in a memory stream
// for the same purpose. Tags go through the base's text pieces, so indentation works as in the
// other dumpers. The walk must send the same `empty` value at both ends of a list, or tags would
// not balance.
const char* const kNamespace = "urn:korlix:smv-hrc";

class HrcDumperXml : public HrcDumper {
 public:
  using HrcDumper::HrcDumper;

  void dump_comment(const char* s) override {
    text("<!-- ");
    escaped(s);
    text(" -->");
    // With indentation off, neither comments nor closing tags break the line.
    if (use_indentation) nl();
  }

  void dump_snippet(HrcDumperSnippet id, const HrcSnippetInfo& i) override {
    check_snippet(id);
    const bool b = i.stage & HRC_STAGE_BEGIN, e = i.stage & HRC_STAGE_END;
    // A container element written only when its list is not empty.
    auto container = [&](const char* tag, bool present) {
      // A tag may be null as long as `present` is false, because it is then not touched.
      if (b && present) open(tag);
      if (e && present) close(tag);
    };
    switch (id) {
      case HDS_HRC_TOP:
        if (b) {
          // XML allows nothing before its declaration, so this snippet has to be the first output
          // on the stream.
          text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
          nl();
          text(("<SmvHRC xmlns=\"" + std::string(kNamespace) + "\">").c_str());
        }
        if (e) close("SmvHRC");
        break;
      case HDS_LIST_MODS: container("Modules", !i.empty); break;
      case HDS_MOD:
        if (b) text(("<Module lineno=\"" + std::to_string(i.lineno) + "\">").c_str());
        if (e) close("Module");
        break;
      case HDS_MOD_NAME:
        if (b) {
          open("name");
          escaped_node(i.n1);
          // Same rule as for instance types below: a module with a parent gets the suffix, the
          // root does not.
          if (use_mod_suffix && HrcNode_get_parent(i.node) != nullptr) text("_hrc");
          close("name");
        }
        break;
      case HDS_LIST_MOD_FORMAL_PARAMS: container("FormalParameters", !i.empty); break;
      case HDS_MOD_FORMAL_PARAM:
        if (b) {
          open("FormalParameter");
          element_node("name", i.n1);
          // A parameter whose second node is null still gets a type element, with no content.
          element_node("type", i.n2);
        }
        if (e) close("FormalParameter");
        break;
      case HDS_LIST_MOD_INSTANCES: container("ModInstances", !i.empty); break;
      case HDS_MOD_INSTANCE:
        // The line number comes from the instance name, which n1 holds at the begin stage but no
        // longer at the end.
        if (b) lined("ModInstance", i.n1);
        if (e) close("ModInstance");
        break;
      case HDS_MOD_INSTANCE_VARNAME:
        if (b) {
          open("name");
          escaped_node(i.n1);
        }
        if (e) close("name");
        break;
      case HDS_MOD_INSTANCE_MODNAME:
        if (b) {
          open("type");
          escaped_node(i.n1);
          if (use_mod_suffix) text("_hrc");
        }
        if (e) close("type");
        break;
      // Unlike the other lists, this element is written even when it is empty, so an instance
      // without parameters still has an ActualParameters child.
      case HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS: container("ActualParameters", true); break;
      case HDS_MOD_INSTANCE_ACTUAL_PARAM:
        if (b) {
          open("value");
          escaped_node(i.n1);
        }
        if (e) close("value");
        break;
      case HDS_LIST_SYMBOLS: {
        const char* tag = i.symbol_kind == 1    ? "Constants"
                          : i.symbol_kind == 2  ? "FrozenVars"
                          : i.symbol_kind == 3  ? "StateVars"
                          : i.symbol_kind == 4  ? "InputVars"
                          : i.symbol_kind == 12 ? "Defines"
                                                : nullptr;
        // An unknown kind is an error only for a list that has symbols. For an empty one the null
        // tag passes through, since container does not use it.
        if (!i.empty && tag == nullptr) internal("Unexpected type of list of symbols");
        container(tag, !i.empty);
        break;
      }
      case HDS_SYMBOL:
        // The whole element, closing tag included, is written at the begin stage, so an end stage
        // alone adds nothing.
        if (!b) break;
        if (i.symbol_kind == 1) {
          lined("Constant", i.n1);
          element_node("name", i.n1);
          close("Constant");
        } else if (i.symbol_kind >= 2 && i.symbol_kind <= 4) {
          lined("Var", i.n1);
          element_node("name", i.n1);
          // dump_type would put the type on the output unescaped, so the text is collected first
          // and then escaped.
          open("type");
          // The type through an escaping copy of the text.
          escaped(type_text(i.n2).c_str());
          close("type");
          close("Var");
        } else if (i.symbol_kind == 12) {
          lined("Define", i.n1);
          element_node("name", i.n1);
          element_node("body", i.n2);
          close("Define");
        } else {
          internal("Unexpected symbol type");
        }
        break;
      case HDS_LIST_ASSIGNS: container("Assigns", !i.empty); break;
      case HDS_ASSIGN_INIT:
      case HDS_ASSIGN_INVAR:
      case HDS_ASSIGN_NEXT: {
        const char* tag = id == HDS_ASSIGN_INIT ? "InitAssign" : id == HDS_ASSIGN_INVAR ? "InvarAssign" : "NextAssign";
        if (b) {
          // The line number is that of the left side, not of the value.
          lined(tag, i.n1);
          element_node("name", i.n1);
          element_node("value", i.n2);
        }
        if (e) close(tag);
        break;
      }
      case HDS_LIST_CONSTRAINTS: container("Constraints", !i.empty); break;
      case HDS_CONSTRAINT_INIT:
      case HDS_CONSTRAINT_INVAR:
      case HDS_CONSTRAINT_TRANS:
      case HDS_JUSTICE: {
        const char* tag = id == HDS_CONSTRAINT_INIT    ? "Init"
                          : id == HDS_CONSTRAINT_INVAR ? "Invar"
                          : id == HDS_CONSTRAINT_TRANS ? "Trans"
                                                       : "Justice";
        if (b) {
          lined(tag, i.n1);
          element_node("expr", i.n1);
        }
        if (e) close(tag);
        break;
      }
      case HDS_LIST_FAIRNESS: container("Fairness", !i.empty); break;
      case HDS_COMPASSION:
        if (b) {
          lined("Compassion", i.n1);
          element_node("expr1", i.n1);
          element_node("expr2", i.n2);
        }
        if (e) close("Compassion");
        break;
      case HDS_LIST_SPECS: container("Specs", !i.empty); break;
      case HDS_SPEC:
        if (b) {
          const char* type = i.property_type == 102   ? "CTL"
                             : i.property_type == 103 ? "LTL"
                             : i.property_type == 104 ? "PSL"
                             : i.property_type == 105 ? "INVAR"
                             : i.property_type == 106 ? "COMPUTE"
                                                      : nullptr;
          if (type == nullptr) internal("Invalid property type");
          // The line is taken from the expression in n2, because n1 is the name and may be null.
          // An unnamed property still gets an empty name element.
          lined("Spec", i.n2);
          element_node("name", i.n1);
          open("proptype");
          text(type);
          close("proptype");
          element_node("expr", i.n2);
        }
        if (e) close("Spec");
        break;
      // The walk sets `empty` from the syntax errors before this snippet, so a model without
      // errors gets neither this element nor the one inside it.
      case HDS_COMPILER_INFO: container("CompilerInfo", !i.empty); break;
      case HDS_LIST_SYNTAX_ERRORS: container("SyntaxErrors", !i.empty); break;
      case HDS_ERROR:
        if (b) {
          open("Error");
          // A null file name, token or message gives an element without content, so an Error has
          // the same four children in each case.
          element_text("filename", i.error_file);
          element_text("lineno", std::to_string(i.error_line).c_str());
          element_text("token", i.error_token);
          element_text("message", i.error_message);
        }
        if (e) close("Error");
        break;
    }
  }

 private:
  // Opening tags do not break the line, so a simple element stays on one line with its content.
  void open(const char* tag) { text(("<" + std::string(tag) + ">").c_str()); }
  void close(const char* tag) {
    text(("</" + std::string(tag) + ">").c_str());
    if (use_indentation) nl();
  }
  void lined(const char* tag, node_ptr n) {
    text(("<" + std::string(tag) + " lineno=\"" + std::to_string(n != nullptr ? node_get_lineno(n) : 0) +
          "\">").c_str());
  }
  void escaped(const char* s) {
    // The escaping function writes straight to the stream, so pending indentation must go out
    // first. A null string adds no text.
    indent();
    if (s != nullptr) Utils_str_escape_xml_file(s, out);
  }
  void escaped_node(node_ptr n) {
    if (n == nullptr) return;
    char* s = MasterPrinter_sprint_node(printer, n);
    escaped(s);
    // The printed string belongs to this method and is released once its escaped copy is on the
    // stream.
    std::free(s);
  }
  void element_node(const char* tag, node_ptr n) {
    open(tag);
    escaped_node(n);
    close(tag);
  }
  void element_text(const char* tag, const char* s) {
    open(tag);
    escaped(s);
    close(tag);
  }
  // A declared type as text, printed by the base's type rules.
  std::string type_text(node_ptr type) {
    // The text's buffer goes on every way out, after the stream.
    struct Buffer {
      char* text = nullptr;
      // Declared before the stream guard, so it is destroyed last, after fclose has stored the
      // final buffer address.
      ~Buffer() { std::free(text); }
    } buf;
    size_t size = 0;
    // The buffer address and the size become reliable once the stream is flushed or closed, so
    // neither may be read before that.
    FILE* mem = open_memstream(&buf.text, &size);
    // The stream and line state come back on every way out, also when an
    // unsupported type ends the dump.
    struct Restore {
      HrcDumperXml* d;
      FILE* saved;
      bool start;
      FILE* mem;
      ~Restore() {
        // Closing comes first because it completes the buffer; then the real output stream and its
        // line state return, so that the next tag continues where the document stopped.
        std::fclose(mem);
        d->out = saved;
        d->at_line_start = start;
      }
    };
    {
      // Must be built before the two assignments below, as it saves the values they replace. The
      // inner scope makes it run before the buffer is read.
      Restore r{this, out, at_line_start, mem};
      out = mem;
      // Keeps dump_type from writing indentation into the captured text, where it would become
      // part of the type.
      at_line_start = false;
      dump_type(type);
    }
    // The copy is made before the buffer's destructor frees the memory.
    return std::string(buf.text, size);
  }
  // The callers rely on this not returning: after an unknown property type the null tag would
  // otherwise reach the output.
  [[noreturn]] void internal(const char* what) {
    ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(environment(), ENV_ERROR_MANAGER)),
                            "%s", what);
  }
};

}  // namespace

// The result belongs to the caller, and destroying it also closes the stream under the base's
// ownership rule.
HrcDumper* HrcDumperXml_create(VamorEnv* env, FILE* out) { return new HrcDumperXml(env, out); }
