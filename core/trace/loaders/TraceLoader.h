/* Trace loaders: read a trace over the symbols of a model from outside. */
#ifndef CORE_TRACE_LOADERS_TRACE_LOADER_H
#define CORE_TRACE_LOADERS_TRACE_LOADER_H

#include <string>

#include "core/trace/Trace.h"
#include "core/utils/object.h"

class TraceLoader : public Object {
 public:
  explicit TraceLoader(const char* desc) : desc(desc ? desc : "") {}
  /* A new trace owned by the caller, or null when loading failed. */
  virtual Trace_ptr load(SymbTable_ptr st, NodeList_ptr symbols);
  std::string desc;
};
typedef TraceLoader* TraceLoader_ptr;

Trace_ptr TraceLoader_load(TraceLoader_ptr self, SymbTable_ptr st, NodeList_ptr symbols);
const char* TraceLoader_get_desc(const TraceLoader* self);
void TraceLoader_destroy(TraceLoader_ptr self);

/* The XML trace loader: reads a document written by the XML dumper. */
class TraceXmlLoader : public TraceLoader {
 public:
  TraceXmlLoader(const char* file_name, bool halt_on_undef, bool halt_on_wrong_section);
  Trace_ptr load(SymbTable_ptr st, NodeList_ptr symbols) override;
  std::string fileName;
  bool haltOnUndef;
  bool haltOnWrongSection;
};
typedef TraceXmlLoader* TraceXmlLoader_ptr;

TraceXmlLoader_ptr TraceXmlLoader_create(const char* file_name, bool halt_on_undef,
                                         bool halt_on_wrong_section);

/* Element kinds of the XML trace format. */
enum TraceXmlTag {
  TRACE_XML_INVALID_TAG = -1,
  TRACE_XML_CNTX_TAG = 0,
  TRACE_XML_NODE_TAG = 1,
  TRACE_XML_STATE_TAG = 2,
  TRACE_XML_COMB_TAG = 3,
  TRACE_XML_INPUT_TAG = 4,
  TRACE_XML_VALUE_TAG = 5,
  TRACE_XML_LOOPS_TAG = 6,
};
const char* trace_xml_tag_to_string(TraceXmlTag tag);
TraceXmlTag trace_xml_tag_from_string(const char* name);

#endif
