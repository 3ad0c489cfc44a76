// The XML dumper: writes a trace as an XML document (or an embeddable
// element) that the XML loader reads back.
#include <cstdlib>
#include <vector>

#include "core/compile/symb_table/NodeAnonymizerST.h"
#include "core/trace/loaders/TraceLoader.h"
#include "core/trace/plugins/TracePlugin.h"
#include "core/trace/traceInt.h"
#include "core/utils/OStream.h"
#include "core/utils/utils.h"

using namespace trace_int;

// Writes a trace as XML: a context element holding a node element for each printed step, then the
// list of the steps flagged as loopbacks. The action method walks the window and passes each
// visible symbol to the assignment printer, which puts the name in an attribute and the value in
// the element body. The embedded flag changes only the plugin description and whether the XML
// declaration is printed.
TraceXmlDumper::TraceXmlDumper(bool embedded)
    : TracePlugin(embedded ? "TRACE XML EMBEDDED DUMP PLUGIN - an xml element"
                           : "TRACE XML DUMP PLUGIN - an xml document"),
      embedded(embedded) {}

TraceXmlDumper* TraceXmlDumper_create(bool embedded) { return new TraceXmlDumper(embedded); }

// The symbol is replaced by its anonymised form before it is turned into text, so the real name is
// not written when an anonymizer is set. The text is escaped because it lands inside a quoted
// attribute.
void TraceXmlDumper::print_symbol(node_ptr symbol) {
  VamorEnv* env = trace->environment();
  if (anonymizer != nullptr) symbol = NodeAnonymizerBase_map_expr(anonymizer, symbol);
  OStream* out = TraceOpt_output_stream(opts);
  Utils_str_escape_xml_file(sprint(env, symbol).c_str(), OStream_get_stream(out));
}

void TraceXmlDumper::print_assignment(node_ptr symbol, node_ptr value) {
  OStream* out = TraceOpt_output_stream(opts);
  const char* tag = trace_xml_tag_to_string(TRACE_XML_VALUE_TAG);
  OStream_printf(out, "\t\t\t<%s variable=\"", tag);
  TracePlugin_print_symbol(this, symbol);
  OStream_printf(out, "\">");
  TracePlugin_print_list(this, value);
  OStream_printf(out, "</%s>\n", tag);
}

int TraceXmlDumper::action() {
  OStream* out = TraceOpt_output_stream(opts);
  const bool defines = TraceOpt_show_defines(opts);
  const char* node_tag = trace_xml_tag_to_string(TRACE_XML_NODE_TAG);
  if (!embedded) OStream_printf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  // The description is user text (a property, a file name): escaped so that
  // quotes, ampersands and angle brackets keep the document well formed.
  OStream_printf(out, "<%s type=\"%d\" desc=\"", trace_xml_tag_to_string(TRACE_XML_CNTX_TAG),
                 Trace_get_type(trace));
  // The escaping function writes to the underlying stream directly, past the OStream, so the text
  // printed so far is flushed first to keep the two in order.
  OStream_flush(out);
  Utils_str_escape_xml_file(Trace_get_desc(trace), OStream_get_stream(out));
  OStream_printf(out, "\" >\n");
  // Opens the element only at the first visible symbol, so a section with nothing to show leaves
  // no empty element behind.
  auto section = [&](TraceIter step, TraceXmlTag tag, TraceIteratorType mask, int n) {
    bool open = false;
    node_ptr s, v;
    TRACE_STEP_FOREACH(trace, step, mask, it, s, v) {
      if (!trace_plugin_is_visible(this, s)) continue;
      if (!open) OStream_printf(out, "\t\t<%s id=\"%d\">\n", trace_xml_tag_to_string(tag), n);
      open = true;
      TracePlugin_print_assignment(this, s, v);
    }
    if (open) OStream_printf(out, "\t\t</%s>\n", trace_xml_tag_to_string(tag));
  };
  std::vector<int> loops;
  const TracePluginWindow w = trace_plugin_window(this);
  int n = w.firstNumber;
  for (TraceIter step = w.first; step != w.stop; step = Trace_iter_get_next(step), ++n) {
    trace_plugin_complete_defines(this, step);
    // Loopbacks are collected during the walk because their list comes after the nodes; they carry
    // the same numbers as the id attributes.
    if (Trace_step_is_loopback(trace, step)) loops.push_back(n);
    section(step, TRACE_XML_COMB_TAG, defines ? TRACE_ITER_COMBINATORIAL : TRACE_ITER_NONE, n);
    section(step, TRACE_XML_INPUT_TAG, defines ? TRACE_ITER_I_SYMBOLS : TRACE_ITER_I_VARS, n);
    // The inputs and combinatorial values leading to a step belong to the node of the step before
    // it, so that node is closed only now. Steps 1 and 2 give one node with state 1, combinatorial
    // 2 and input 2, then one node with state 2.
    if (step != w.first) OStream_printf(out, "\t</%s>\n", node_tag);
    OStream_printf(out, "\t<%s>\n", node_tag);
    OStream_printf(out, "\t\t<%s id=\"%d\">\n", trace_xml_tag_to_string(TRACE_XML_STATE_TAG), n);
    node_ptr s, v;
    TRACE_STEP_FOREACH(trace, step, defines ? TRACE_ITER_SF_SYMBOLS : TRACE_ITER_SF_VARS, it, s, v)
    if (trace_plugin_is_visible(this, s)) TracePlugin_print_assignment(this, s, v);
    OStream_printf(out, "\t\t</%s>\n", trace_xml_tag_to_string(TRACE_XML_STATE_TAG));
  }
  OStream_printf(out, "\t</%s>\n", node_tag);
  const char* loops_tag = trace_xml_tag_to_string(TRACE_XML_LOOPS_TAG);
  OStream_printf(out, "\t<%s> ", loops_tag);
  // Loopbacks at 1 and 3 are written as "1 ,3 " between the tags.
  for (size_t i = 0; i < loops.size(); ++i) {
    if (i > 0) OStream_printf(out, ",");
    OStream_printf(out, "%d ", loops[i]);
  }
  OStream_printf(out, "</%s>\n", loops_tag);
  OStream_printf(out, "</%s>\n", trace_xml_tag_to_string(TRACE_XML_CNTX_TAG));
  return 0;
}
