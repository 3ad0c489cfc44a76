/* StreamMgr: the environment's error and output streams and its input file
   ("+\"_stream_mgr").  Messages, warnings and verbose output go to the error
   stream, results to the output stream. */
#ifndef CORE_UTILS_STREAM_MGR_H
#define CORE_UTILS_STREAM_MGR_H

#include <cstdio>

#include "core/utils/OStream.h"

class VamorEnv;

struct StreamMgr {
  OStream* err_stream;
  OStream* out_stream;
  FILE* in_stream;
  /* Prints to the error stream through this manager or the error manager,
     so that a step can tell whether it said anything. */
  unsigned long error_prints;
};

StreamMgr* StreamMgr_create();
void StreamMgr_destroy(StreamMgr* self);
void StreamMgr_Pkg_init(VamorEnv* env);
void StreamMgr_Pkg_quit(VamorEnv* env);

OStream* StreamMgr_get_error_ostream(const StreamMgr* self);
OStream* StreamMgr_get_output_ostream(const StreamMgr* self);
FILE* StreamMgr_get_error_stream(const StreamMgr* self);
unsigned long StreamMgr_get_error_print_count(const StreamMgr* self);
void StreamMgr_count_error_print(StreamMgr* self);
FILE* StreamMgr_get_output_stream(const StreamMgr* self);
FILE* StreamMgr_get_input_stream(const StreamMgr* self);
void StreamMgr_set_input_stream(StreamMgr* self, FILE* file);
void StreamMgr_set_output_stream(StreamMgr* self, FILE* file);
void StreamMgr_set_error_stream(StreamMgr* self, FILE* file);
FILE* StreamMgr_detach_output_stream(StreamMgr* self);
FILE* StreamMgr_detach_error_stream(StreamMgr* self);

void StreamMgr_set_indent_size(StreamMgr* self, int n);
void StreamMgr_reset_indent_size(StreamMgr* self);
void StreamMgr_inc_indent_size(StreamMgr* self);
void StreamMgr_dec_indent_size(StreamMgr* self);
int StreamMgr_get_indent_size(const StreamMgr* self);
void StreamMgr_flush_streams(const StreamMgr* self);

void StreamMgr_print_error(StreamMgr* self, const char* fmt, ...);
void StreamMgr_print_output(StreamMgr* self, const char* fmt, ...);
void StreamMgr_nprint_error(StreamMgr* self, MasterPrinter* printer, const char* fmt, ...);
void StreamMgr_nprint_output(StreamMgr* self, MasterPrinter* printer, const char* fmt, ...);

#endif
