// The property list: head, the selected entries and foot, as a table or as
// an XML document.
#include <cstdio>

#include "core/prop/PropDb.h"
#include "core/prop/propInt.h"
#include "core/utils/OStream.h"

using namespace prop_int;

namespace {

// Prints the properties that pass both filters (NoType and status 0 mean
// no filter), in index order.
void print_selected(const PropDb* self, OStream* stream, Prop_Status status, Prop_Type type) {
  // The format is read from the database for each entry, so a caller that wants another format has
  // to set it there first; no argument carries it.
  for (int i = 0; i < PropDb_get_size(self); ++i) {
    Prop_ptr p = PropDb_get_prop_at_index(self, i);
    // The two tests are independent: with both filters set an entry has to match both, and with
    // neither set every property is printed.
    if (status != Prop_NoStatus && Prop_get_status(p) != status) continue;
    if (type != Prop_NoType && Prop_get_type(p) != type) continue;
    Prop_print_db(p, stream, PropDb_get_print_fmt(self));
  }
}

}  // namespace

// Leaves the XML root element open for the entries; prop_db_print_list_footer closes it, so both
// calls have to run under the same format.
void prop_db_print_list_header(const PropDb* self, OStream* stream) {
  switch (PropDb_get_print_fmt(self)) {
    case PROPDB_PRINT_FMT_TABULAR:
      OStream_printf(stream, "**** PROPERTY LIST [ Type, Status, Counter-example Number, Name ] ****\n");
      OStream_printf(stream, "--------------------------  PROPERTY LIST  -------------------------\n");
      return;
    case PROPDB_PRINT_FMT_XML:
      OStream_printf(stream, "<?xml version=\"1.0\"?>\n");
      OStream_printf(stream, "<properties xmlns=\"%s\"\n", "http://korlix.org/xml/properties");
      OStream_printf(stream, "xmlns:xsi=\"%s\"\n", "http://www.w3.org/2001/XMLSchema-instance");
      // The attribute value is split over two calls: the namespace and a space here, the schema
      // file and the closing quote in the next. Nothing may be printed between them.
      OStream_printf(stream, "xsi:schemaLocation=\"%s ", "http://korlix.org/xml/properties");
      OStream_printf(stream, "properties.xsd\">\n\n");
      return;
    default: ErrorMgr_internal_error(errmgr(self->environment()), "Unsupported prop print format");
  }
}

void prop_db_print_list_footer(const PropDb* self, OStream* stream) {
  switch (PropDb_get_print_fmt(self)) {
    case PROPDB_PRINT_FMT_TABULAR: return;
    case PROPDB_PRINT_FMT_XML: OStream_printf(stream, "</properties>\n"); return;
    default: ErrorMgr_internal_error(errmgr(self->environment()), "Unsupported prop print format");
  }
}

void PropDb_print_all(const PropDb* self, OStream* stream) {
  // Only the unfiltered listing tells the reader about an empty database. A filtered one that
  // matches nothing prints no line between head and foot.
  if (PropDb_get_size(self) > 0) {
    print_selected(self, stream, Prop_NoStatus, Prop_NoType);
    return;
  }
  switch (PropDb_get_print_fmt(self)) {
    case PROPDB_PRINT_FMT_TABULAR: OStream_printf(stream, "The properties DB is empty.\n"); return;
    // Written as an XML comment, so the document stays well formed with no entries in it.
    case PROPDB_PRINT_FMT_XML: OStream_printf(stream, "  <!-- The properties DB is empty. -->\n"); return;
    default: ErrorMgr_internal_error(errmgr(self->environment()), "Invalid print format");
  }
}

void PropDb_print_all_type(const PropDb* self, OStream* stream, Prop_Type type) {
  print_selected(self, stream, Prop_NoStatus, type);
}

void PropDb_print_all_status(const PropDb* self, OStream* stream, Prop_Status status) {
  print_selected(self, stream, status, Prop_NoType);
}

void PropDb_print_all_status_type(const PropDb* self, OStream* stream, Prop_Status status, Prop_Type type) {
  print_selected(self, stream, status, type);
}

// Returns 1 and prints nothing when the lookup gives no property for the index, else 0.
int PropDb_print_prop_at_index(const PropDb* self, OStream* stream, int index) {
  Prop_ptr p = PropDb_get_prop_at_index(self, index);
  if (p == nullptr) return 1;
  Prop_print_db(p, stream, PropDb_get_print_fmt(self));
  return 0;
}

int PropDb_print_list(PropDb_ptr self, bool print_count, int format, Prop_Type type, Prop_Status status, int index,
                      FILE* file) {
  // The count goes to the environment's output stream and not to `file`, and returns before the
  // print format is touched.
  if (print_count) {
    StreamMgr_print_output(streams(self->environment()), "Current number of stored properties: %d\n",
                           PropDb_get_size(self));
    return 0;
  }
  // The head, entry and foot printers all take the format from the database, so it has to be in
  // place before the first of them runs.
  const int saved = PropDb_set_print_fmt(self, format);
  OStream* stream = OStream_create(file);
  // The format and the stream are given back on every way out (a bad format
  // is reported through the error manager).
  struct Restore {
    PropDb_ptr db;
    int fmt;
    OStream* stream;
    ~Restore() {
      PropDb_set_print_fmt(db, fmt);
      OStream_destroy_safe(stream);
    }
  } restore{self, saved, stream};
  int result = 0;
  prop_db_print_list_header(self, stream);
  // The filters win over the index: with type Prop_Ltl and index 3, all LTL properties are listed
  // and the 3 is ignored. The last branch is reached only with both filters off and an index other
  // than -1.
  if (status == Prop_NoStatus && type == Prop_NoType && index == -1) PropDb_print_all(self, stream);
  else if (status != Prop_NoStatus && type != Prop_NoType) PropDb_print_all_status_type(self, stream, status, type);
  else if (type != Prop_NoType) PropDb_print_all_type(self, stream, type);
  else if (status != Prop_NoStatus) PropDb_print_all_status(self, stream, status);
  else result = PropDb_print_prop_at_index(self, stream, index);
  // Printed even when the index was not found, so that an XML document is still closed; the caller
  // learns of the failure from the result.
  prop_db_print_list_footer(self, stream);
  return result;
}
