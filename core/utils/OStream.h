/* Output streams: an open file with an indentation level and a
   printf-style formatter that understands %N (a node printed through a
   MasterPrinter, see core/utils/utils_io.h).

   In split-newline mode (the default) every line written gets the
   indentation (two blanks per level); otherwise only the start of each
   print call is indented.  A stream without a file writes nothing. */
#ifndef CORE_UTILS_OSTREAM_H
#define CORE_UTILS_OSTREAM_H

#include <cstdarg>
#include <cstdio>

class MasterPrinter;

struct OStream {
  FILE* stream;
  int indent_size;
  bool split_newline;
  bool start_of_line;
};
typedef OStream* OStream_ptr;

OStream* OStream_create(FILE* file);

/* Opens `path` for appending ("a") or writing ("w").  When the file cannot
   be opened this is a user error, not the end of the program: "Unable to
   create file <path>" and a newline are printed on standard output and
   control returns to the innermost armed recovery point of any error
   manager (ErrorMgr_recover_innermost, status 1); with none armed the
   program exits with status 1. */
OStream* OStream_create_file(const char* path, bool append);

OStream* OStream_copy(const OStream* self);
void OStream_destroy(OStream* self);
void OStream_destroy_safe(OStream* self);
FILE* OStream_get_stream(const OStream* self);
void OStream_flush(const OStream* self);
int OStream_set_stream(OStream* self, FILE* file);
FILE* OStream_release_stream(OStream* self);

void OStream_set_indent_size(OStream* self, int n);
int OStream_get_indent_size(const OStream* self);
void OStream_reset_indent_size(OStream* self);
void OStream_inc_indent_size(OStream* self);
void OStream_dec_indent_size(OStream* self);
void OStream_set_split_newline(OStream* self, bool enabled);

void OStream_printf(OStream* self, const char* fmt, ...);
void OStream_vprintf(OStream* self, const char* fmt, va_list args);
void OStream_nprintf(OStream* self, MasterPrinter* printer, const char* fmt, ...);
void OStream_nvprintf(OStream* self, MasterPrinter* printer, const char* fmt,
                      va_list args);

/* The formatting core of the four print operations. */
void print_splitted_node(OStream* self, MasterPrinter* printer, const char* fmt,
                         va_list args);

#endif
