// The XML trace loader: feeds the file in chunks to libxml2's push parser
// and rebuilds the trace from the SAX events.
//
// The callbacks run inside libxml2's C frames, so nothing may unwind through
// them: each callback does its work under a recovery point of its own and
// turns a reported error into the loader's error flag, then stops the
// parser.  Every text the file supplies (names, values, loop lists, ids) is
// bounded and checked, so a crafted file ends in a load error.
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/NodePkg.h"
#include "core/parser/parser.h"
#include "core/trace/loaders/TraceLoader.h"
#include "core/trace/traceInt.h"
#include "core/utils/utils.h"

using namespace trace_int;

namespace {

constexpr size_t kReadBufferSize = 0x8000;
constexpr size_t kNameLimit = 16381;        // symbol names and value texts
constexpr size_t kExpressionLimit = 0x8000 - 1;
/* Steps the first element may skip: a dump never skips steps except at
   the start of a printing window, so a larger jump is a corrupt file.
   Later elements go on from the step before or the step after; a gap
   there is a corrupt file too, and would let a tiny file allocate a step
   for every number it skips. */
constexpr long kMaxTimeJump = 1L << 20;

const char* const kTagNames[] = {"counter-example", "node", "state", "combinatorial",
                                 "input",           "value", "loops"};

struct LoadState {
  TraceXmlLoader* loader = nullptr;
  VamorEnv* env = nullptr;
  xmlParserCtxtPtr ctxt = nullptr;
  Trace_ptr trace = nullptr;
  TraceIter step = nullptr;
  int kind = -1;  // current element: state, combinatorial, input, loops or none
  long time = 1;
  bool timed = false;  // an element with an id has been read
  bool collecting = false;
  bool error = false;
  std::string symbol;
  std::string text;
  std::vector<long> loops;
  std::set<node_ptr> reported;
};

void fail(LoadState* ls) {
  ls->error = true;
  xmlStopParser(ls->ctxt);
}

/* Runs a callback's work under its own recovery point. */
template <class F>
void guarded(LoadState* ls, F&& work) {
  if (ls->error) return;
  if (!ErrorMgr_protect(errmgr(ls->env), std::forward<F>(work))) fail(ls);
}

/* libxml2 hands attribute values over with every ampersand of the text
   written as the character reference "&#38;" (its SAX1 interface keeps
   entity references unexpanded); the exact inverse is to turn each of
   them back into the ampersand. */
std::string decode_attr(const char* text) {
  std::string r;
  for (const char* p = text; *p != '\0';) {
    if (std::strncmp(p, "&#38;", 5) == 0) {
      r.push_back('&');
      p += 5;
    } else {
      r.push_back(*p++);
    }
  }
  return r;
}

const char* attr_value(const xmlChar** attrs, const char* name) {
  if (attrs == nullptr) return nullptr;
  for (size_t i = 0; attrs[i] != nullptr; i += 2)
    if (std::strcmp(reinterpret_cast<const char*>(attrs[i]), name) == 0)
      return attrs[i + 1] != nullptr ? reinterpret_cast<const char*>(attrs[i + 1]) : "";
  return nullptr;
}

/* A whole positive decimal number, or -1. */
long parse_positive(const char* text) {
  if (text == nullptr) return -1;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  if (!std::isdigit(static_cast<unsigned char>(*text))) return -1;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  while (std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (errno != 0 || *end != '\0' || v < 1 || v > INT_MAX) return -1;
  return v;
}

/* The file and line of the element being read, before a message. */
void print_where(LoadState* ls) {
  StreamMgr_print_error(streams(ls->env), "file %s: line %d: ", ls->loader->fileName.c_str(),
                        xmlSAX2GetLineNumber(ls->ctxt));
}

void advance_to(LoadState* ls, long time) {
  StreamMgr* s = streams(ls->env);
  if (time < ls->time || time - ls->time > (ls->timed ? 1 : kMaxTimeJump)) {
    print_where(ls);
    StreamMgr_print_error(s, "Invalid time : <%ld> detected in XML File\n", time);
    fail(ls);
    return;
  }
  ls->timed = true;
  while (ls->time < time) {
    TraceIter next = Trace_iter_get_next(ls->step);
    ls->step = next != TRACE_END_ITER ? next : Trace_append_step(ls->trace);
    ++ls->time;
  }
}

void tag_begin(void* data, const xmlChar* name_x, const xmlChar** attrs) {
  LoadState* ls = static_cast<LoadState*>(data);
  guarded(ls, [&] {
    const char* name = reinterpret_cast<const char*>(name_x);
    ls->symbol.clear();
    ls->text.clear();
    ls->collecting = false;
    const TraceXmlTag tag = trace_xml_tag_from_string(name);
    long time = -1;
    switch (tag) {
      case TRACE_XML_CNTX_TAG: {
        if (const char* type = attr_value(attrs, "type")) {
          char* end = nullptr;
          const long t = std::strtol(type, &end, 10);
          // Only the kinds a trace can have are stored: any other number
          // would reach the printers, which know just these.
          if (end == type || *end != '\0' || t < TRACE_TYPE_UNSPECIFIED || t > TRACE_TYPE_EXECUTION) {
            print_where(ls);
            StreamMgr_print_error(streams(ls->env), "Invalid trace type : <%s> detected in XML File\n", type);
            fail(ls);
            return;
          }
          Trace_set_type(ls->trace, static_cast<TraceType>(t));
        }
        if (const char* desc = attr_value(attrs, "desc")) Trace_set_desc(ls->trace, decode_attr(desc).c_str());
        break;
      }
      case TRACE_XML_NODE_TAG:
        break;
      case TRACE_XML_STATE_TAG:
      case TRACE_XML_COMB_TAG:
      case TRACE_XML_INPUT_TAG: {
        const char* id = attr_value(attrs, "id");
        if (id != nullptr) {
          time = parse_positive(id);
          if (time < 0) {
            print_where(ls);
            StreamMgr_print_error(streams(ls->env), "Invalid time : <%s> detected in XML File\n", id);
            fail(ls);
            return;
          }
        }
        ls->kind = tag;
        break;
      }
      case TRACE_XML_VALUE_TAG: {
        ls->collecting = true;
        const char* var = attr_value(attrs, "variable");
        if (var != nullptr) {
          if (std::strlen(var) > kNameLimit) {
            print_where(ls);
            StreamMgr_print_error(streams(ls->env),
                                  "Error: symbol name longer than %zu characters in XML File\n", kNameLimit);
            fail(ls);
            return;
          }
          ls->symbol = decode_attr(var);
        }
        break;
      }
      case TRACE_XML_LOOPS_TAG:
        ls->collecting = true;
        ls->kind = tag;
        break;
      default:
        print_where(ls);
        StreamMgr_print_error(streams(ls->env), "Invalid TAG : <%s> Encountered in XML File\n", name);
        fail(ls);
        return;
    }
    if (time > 0) advance_to(ls, time);
  });
}

void characters(void* data, const xmlChar* chars, int len) {
  LoadState* ls = static_cast<LoadState*>(data);
  if (ls->error || !ls->collecting) return;
  if (ls->text.size() + static_cast<size_t>(len) > kNameLimit) {
    print_where(ls);
    StreamMgr_print_error(streams(ls->env), "Error: value text longer than %zu characters in XML File\n",
                          kNameLimit);
    fail(ls);
    return;
  }
  ls->text.append(reinterpret_cast<const char*>(chars), static_cast<size_t>(len));
}

/* The symbol of a value element as a flat name: an identifier becomes a
   top-level DOT name, dotted and indexed names are rebuilt component by
   component, and an index written as a negated number becomes a negative
   number. */
node_ptr flatten_symbol(LoadState* ls, node_ptr n) {
  NodeMgr_ptr nm = nodes(ls->env);
  if (n == nullptr) return nullptr;
  switch (node_get_type(n)) {
    case ATOM:
      return NodeMgr_find_node(nm, DOT, nullptr, NodeMgr_find_node(nm, ATOM, car(n), cdr(n)));
    case NUMBER:
      return NodeMgr_find_node(nm, NUMBER, car(n), nullptr);
    case DOT: {
      node_ptr right = cdr(n);
      if (right != nullptr && node_get_type(right) == ATOM) right = NodeMgr_find_node(nm, ATOM, car(right), cdr(right));
      else right = flatten_symbol(ls, right);
      return NodeMgr_find_node(nm, DOT, flatten_symbol(ls, car(n)), right);
    }
    case ARRAY: {
      node_ptr index = cdr(n);
      if (index != nullptr && node_get_type(index) == UMINUS && car(index) != nullptr &&
          node_get_type(car(index)) == NUMBER)
        index = NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(-NODE_TO_INT(car(car(index)))), nullptr);
      else
        index = flatten_symbol(ls, index);
      return NodeMgr_find_node(nm, ARRAY, flatten_symbol(ls, car(n)), index);
    }
    default:
      return NodeMgr_find_node(nm, node_get_type(n), flatten_symbol(ls, car(n)), flatten_symbol(ls, cdr(n)));
  }
}

void report(LoadState* ls, node_ptr symbol, bool undefined) {
  if (!ls->reported.insert(symbol).second) return;
  StreamMgr* s = streams(ls->env);
  print_where(ls);
  if (undefined) {
    StreamMgr_print_error(s, "%s: undefined symbol '", ls->loader->haltOnUndef ? "Error" : "Warning");
  } else {
    StreamMgr_print_error(s, "%s: %s '", ls->loader->haltOnWrongSection ? "Error" : "Warning",
                          trace_symb_category_to_string(trace_symbol_get_category(ls->trace, symbol)));
  }
  const char* where = ls->kind >= 0 ? trace_xml_tag_to_string(static_cast<TraceXmlTag>(ls->kind)) : "none";
  StreamMgr_print_error(s, "%s' is in section %s (time %ld).\n", sprint(ls->env, symbol).c_str(), where,
                        ls->time);
  StreamMgr_print_error(s, "(Each symbol is reported only once)\n\n");
}

/* A number, a fraction or a word constant, negated or not: the values a
   trace gives a variable of a numeric or word type. */
bool is_literal(node_ptr e) {
  if (e != nullptr && node_get_type(e) == UMINUS && cdr(e) == nullptr) e = car(e);
  if (e == nullptr) return false;
  switch (node_get_type(e)) {
    case NUMBER: case NUMBER_REAL: case NUMBER_FRAC: case NUMBER_EXP: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      return true;
    default:
      return false;
  }
}

/* Whether a value lies in the type of a variable: a number for a numeric
   or word type, and for a finite enumeration each element of a set value
   among its values (the type checker lets a number outside a range
   through, as comparisons may hold one). */
bool value_in_type(SymbTable_ptr st, node_ptr symbol, node_ptr value) {
  if (!SymbTable_is_symbol_var(st, symbol)) return true;
  SymbType_ptr type = SymbTable_get_var_type(st, symbol);
  if (type == nullptr) return true;
  // An expression (over variables, or dividing by zero) is no value.
  if (SymbType_is_integer(type) || SymbType_is_real(type) || SymbType_is_continuous(type) || SymbType_is_word(type))
    return is_literal(value);
  if (!SymbType_is_enum(type)) return true;
  node_ptr values = SymbType_get_enum_type_values(type);
  std::vector<node_ptr> pending{value};
  while (!pending.empty()) {
    node_ptr e = pending.back();
    pending.pop_back();
    if (e != nullptr && node_get_type(e) == UNION) {
      pending.push_back(car(e));
      pending.push_back(cdr(e));
      continue;
    }
    // A negative number is read as the negation of a number.
    if (e != nullptr && node_get_type(e) == UMINUS && car(e) != nullptr && node_get_type(car(e)) == NUMBER)
      e = NodeMgr_find_node(nodes(SymbTable_get_environment(st)), NUMBER, NODE_FROM_INT(-NODE_TO_INT(car(car(e)))),
                            nullptr);
    bool found = false;
    for (node_ptr l = values; l != nullptr && !found; l = cdr(l)) found = car(l) == e;
    if (!found) return false;
  }
  return true;
}

void end_value(LoadState* ls) {
  VamorEnv* env = ls->env;
  StreamMgr* s = streams(env);
  if (ls->kind != TRACE_XML_STATE_TAG && ls->kind != TRACE_XML_COMB_TAG && ls->kind != TRACE_XML_INPUT_TAG) {
    print_where(ls);
    StreamMgr_print_error(s, "Error: value element outside a state, combinatorial or input element\n");
    fail(ls);
    return;
  }
  const bool is_set = ls->text.find(',') != std::string::npos;
  const std::string expr = is_set ? ls->symbol + " in { " + ls->text + " }" : ls->symbol + " = " + ls->text;
  if (expr.size() > kExpressionLimit) {
    print_where(ls);
    StreamMgr_print_error(s, "Error: assignment longer than %zu characters in XML File\n", kExpressionLimit);
    fail(ls);
    return;
  }
  node_ptr parsed = nullptr;
  node_ptr assignment = nullptr;
  // Syntax errors are only recorded, and the message below says where the
  // assignment is; the scanner's own (a number it cannot take) name the
  // file and the line of the element.
  struct LaxParse {
    VamorEnv* env;
    bool was = OptsHandler_get_bool_option_value(opts(env), "parser_is_lax");
    explicit LaxParse(VamorEnv* e) : env(e) { OptsHandler_set_bool_option_value(opts(env), "parser_is_lax", true); }
    ~LaxParse() {
      OptsHandler_set_bool_option_value(opts(env), "parser_is_lax", was);
      parser_free_syntax_errors(env);
    }
  };
  int rc = 1;
  {
    // The nodes read carry the file's line, for the errors about them.
    LaxParse lax(env);
    rc = Parser_read_simple_expr_at(env, expr.c_str(), ls->loader->fileName.c_str(), xmlSAX2GetLineNumber(ls->ctxt),
                                    &parsed);
  }
  if (rc == 0 && parsed != nullptr && node_get_type(parsed) == SIMPWFF) {
    assignment = car(parsed);
    if (assignment != nullptr && node_get_type(assignment) == CONTEXT) assignment = cdr(assignment);
  }
  if (assignment == nullptr || (node_get_type(assignment) != EQUAL && node_get_type(assignment) != SETIN)) {
    print_where(ls);
    StreamMgr_print_error(s, "Error: cannot read the assignment '%s' in XML File\n", expr.c_str());
    fail(ls);
    return;
  }
  // Errors of the flattener and the type checker name the file's line.
  vamor_yylineno = xmlSAX2GetLineNumber(ls->ctxt);
  MasterNormalizer_ptr norm = MasterNormalizer_get(env);
  node_ptr symbol = MasterNormalizer_normalize_node(norm, flatten_symbol(ls, car(assignment)));
  if (!Trace_symbol_in_language(ls->trace, symbol)) {
    report(ls, symbol, true);
    if (ls->loader->haltOnUndef) fail(ls);
    return;
  }
  node_ptr value =
      MasterNormalizer_normalize_node(norm, Compile_FlattenExpr(Trace_get_symb_table(ls->trace), cdr(assignment), nullptr));
  if (!value_in_type(Trace_get_symb_table(ls->trace), symbol, value)) {
    print_where(ls);
    StreamMgr_print_error(s, "Error: the value '%s' of '%s' is not in its type in XML File\n", ls->text.c_str(),
                          sprint(env, symbol).c_str());
    fail(ls);
    return;
  }
  const TraceSection section = trace_symbol_get_section(ls->trace, symbol);
  const bool state_like = section == TRACE_SECTION_FROZEN_VAR || section == TRACE_SECTION_STATE_VAR ||
                          section == TRACE_SECTION_STATE_DEFINE;
  const bool input_like = section == TRACE_SECTION_INPUT_VAR || section == TRACE_SECTION_INPUT_DEFINE;
  const bool own = (ls->kind == TRACE_XML_STATE_TAG && state_like) ||
                   (ls->kind == TRACE_XML_INPUT_TAG && input_like) ||
                   (ls->kind == TRACE_XML_COMB_TAG && !state_like && !input_like);
  TraceIter target = ls->step;
  if (!own) {
    report(ls, symbol, false);
    if (ls->loader->haltOnWrongSection) {
      fail(ls);
      return;
    }
    if (state_like) {
      target = Trace_iter_get_prev(ls->step);
    } else if (ls->kind == TRACE_XML_STATE_TAG) {
      target = Trace_iter_get_next(ls->step);
      if (target == TRACE_END_ITER) target = Trace_append_step(ls->trace);
    }
    if (target == TRACE_END_ITER) {
      print_where(ls);
      StreamMgr_print_error(s, "Error: no step for '%s' before time %ld in XML File\n",
                            sprint(env, symbol).c_str(), ls->time);
      fail(ls);
      return;
    }
  }
  // A second value of a variable at one step (or of a frozen variable at
  // any step: it has one value for the whole trace) would replace the first.
  if (Trace_step_is_assigned(ls->trace, target, symbol) && Trace_step_get_value(ls->trace, target, symbol) != value) {
    print_where(ls);
    StreamMgr_print_error(s, "Error: the value '%s' of '%s' at time %ld contradicts the one given before in XML File\n",
                          ls->text.c_str(), sprint(env, symbol).c_str(), ls->time);
    fail(ls);
    return;
  }
  if (!Trace_step_put_value(ls->trace, target, symbol, value)) fail(ls);
}

/* The loop steps, numbers separated by commas; blank for none. */
void end_loops(LoadState* ls) {
  if (ls->text.find_first_not_of(" \t\r\n") == std::string::npos) return;
  size_t start = 0;
  while (start <= ls->text.size()) {
    size_t comma = ls->text.find(',', start);
    if (comma == std::string::npos) comma = ls->text.size();
    const std::string piece = ls->text.substr(start, comma - start);
    const long n = parse_positive(piece.c_str());
    if (n < 0) {
      print_where(ls);
      StreamMgr_print_error(streams(ls->env), "Invalid loop : <%s> detected in XML File\n", piece.c_str());
      fail(ls);
      return;
    }
    ls->loops.push_back(n);
    start = comma + 1;
  }
}

void tag_end(void* data, const xmlChar* name_x) {
  LoadState* ls = static_cast<LoadState*>(data);
  guarded(ls, [&] {
    const char* name = reinterpret_cast<const char*>(name_x);
    switch (trace_xml_tag_from_string(name)) {
      case TRACE_XML_CNTX_TAG:
      case TRACE_XML_NODE_TAG:
        break;
      case TRACE_XML_STATE_TAG:
      case TRACE_XML_COMB_TAG:
      case TRACE_XML_INPUT_TAG:
        ls->kind = -1;
        break;
      case TRACE_XML_VALUE_TAG:
        end_value(ls);
        break;
      case TRACE_XML_LOOPS_TAG:
        end_loops(ls);
        break;
      default:
        ls->error = true;
        ErrorMgr_internal_error(errmgr(ls->env), "trace_xml_loader_tag_end: unknown tag '%s'\n", name);
    }
    ls->collecting = false;
  });
}

/* Puts back the option and the node line stamp changed for a load, on
   every way out. */
class LoadScope {
 public:
  LoadScope(VamorEnv* env, const char* file) : input_file_(env, file), line_(vamor_yylineno) {
    vamor_yylineno = -1;
  }
  ~LoadScope() { vamor_yylineno = line_; }

 private:
  InputFileScope input_file_;
  int line_;
};

}  // namespace

const char* trace_xml_tag_to_string(TraceXmlTag tag) {
  if (tag < TRACE_XML_CNTX_TAG || tag > TRACE_XML_LOOPS_TAG) UTILS_UNREACHABLE("trace/loaders/TraceXmlLoader.cpp");
  return kTagNames[tag];
}

TraceXmlTag trace_xml_tag_from_string(const char* name) {
  for (int t = TRACE_XML_CNTX_TAG; t <= TRACE_XML_LOOPS_TAG; ++t)
    if (std::strcmp(name, kTagNames[t]) == 0) return static_cast<TraceXmlTag>(t);
  return TRACE_XML_INVALID_TAG;
}

TraceXmlLoader::TraceXmlLoader(const char* file_name, bool halt_on_undef, bool halt_on_wrong_section)
    : TraceLoader("TRACE XML LOADER"),
      fileName(file_name != nullptr ? file_name : ""),
      haltOnUndef(halt_on_undef),
      haltOnWrongSection(halt_on_wrong_section) {}

TraceXmlLoader_ptr TraceXmlLoader_create(const char* file_name, bool halt_on_undef,
                                         bool halt_on_wrong_section) {
  return new TraceXmlLoader(file_name, halt_on_undef, halt_on_wrong_section);
}

Trace_ptr TraceXmlLoader::load(SymbTable_ptr st, NodeList_ptr symbols) {
  VamorEnv* env = SymbTable_get_environment(st);
  FILE* file = std::fopen(fileName.c_str(), "r");
  if (file == nullptr) {
    // the caller says that nothing was loaded; this says why
    StreamMgr_print_error(streams(env), "file %s: %s\n", fileName.c_str(), std::strerror(errno));
    return nullptr;
  }
  struct FileCloser {
    FILE* f;
    ~FileCloser() { std::fclose(f); }
  } closer{file};

  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.startElement = tag_begin;
  sax.endElement = tag_end;
  sax.characters = characters;

  LoadState ls;
  ls.loader = this;
  ls.env = env;
  ls.trace = Trace_create(st, "(no description available)", TRACE_TYPE_UNSPECIFIED, symbols, false);
  ls.step = Trace_first_iter(ls.trace);
  LoadScope scope(env, fileName.c_str());
  ls.ctxt = xmlCreatePushParserCtxt(&sax, &ls, nullptr, 0, fileName.c_str());
  if (ls.ctxt == nullptr) {
    Trace_destroy(ls.trace);
    return nullptr;
  }
  struct CtxtFree {
    xmlParserCtxtPtr c;
    ~CtxtFree() { xmlFreeParserCtxt(c); }
  } ctxt_free{ls.ctxt};
  if (verbose_at_least(env, 4)) Logger_log(logger(env), "xml parser ready\n");

  StreamMgr* s = streams(env);
  std::vector<char> buffer(kReadBufferSize);
  bool ok = true;
  for (;;) {
    const size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
    if (n == 0 && std::ferror(file)) {
      StreamMgr_print_error(s, "I/O Error occurred while reading file '%s'\n", fileName.c_str());
      ok = false;
      break;
    }
    const bool last = n == 0;
    const int rc = xmlParseChunk(ls.ctxt, buffer.data(), static_cast<int>(n), last ? 1 : 0);
    if (rc != 0 || ls.error) {
      const xmlError* e = xmlCtxtGetLastError(ls.ctxt);
      if (e != nullptr && e->message != nullptr && e->code != XML_ERR_USER_STOP)
        StreamMgr_print_error(s, "file %s: line %d: %s", fileName.c_str(), e->line, e->message);
      ok = false;
      break;
    }
    if (last) break;
  }
  if (ok) {
    Trace_freeze(ls.trace);
    const long steps = static_cast<long>(Trace_get_length(ls.trace)) + 1;
    for (long n : ls.loops) {
      if (n > steps) {
        StreamMgr_print_error(s, "file %s: Error: loop at step %ld is beyond the end of the trace (%ld steps)\n",
                              fileName.c_str(), n,
                              steps);
        ok = false;
        break;
      }
    }
    if (ok)
      for (long n : ls.loops)
        Trace_step_force_loopback(ls.trace, Trace_ith_iter(ls.trace, static_cast<unsigned>(n)));
  }
  if (verbose_at_least(env, 4)) Logger_log(logger(env), "xml parser reset\n");
  if (!ok) {
    Trace_destroy(ls.trace);
    return nullptr;
  }
  return ls.trace;
}

Trace_ptr TraceLoader::load(SymbTable_ptr, NodeList_ptr) { UTILS_UNREACHABLE("trace/loaders/TraceXmlLoader.cpp"); }

Trace_ptr TraceLoader_load(TraceLoader_ptr self, SymbTable_ptr st, NodeList_ptr symbols) {
  return self->load(st, symbols);
}
const char* TraceLoader_get_desc(const TraceLoader* self) { return self->desc.c_str(); }
void TraceLoader_destroy(TraceLoader_ptr self) { delete self; }
