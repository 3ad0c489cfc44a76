/*
 * Writes formatted text to a file and indents it, with print_splitted_node doing the work for the
 * printf-style functions. The `start_of_line` flag lives on between calls, so a line may be built
 * from several prints and is still indented once. OStream_destroy and OStream_set_stream close the
 * file they drop unless it is stdout or stderr, whereas OStream_destroy_safe and
 * OStream_release_stream leave it open. After a release the record has no file and prints do
 * nothing.
 */
#include "core/utils/OStream.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"
#include "core/utils/utils_io.h"
#include "core/utils/alloc.h"

static const char* const kSource = "core/utils/OStream";

static bool is_std_stream(FILE* f) { return f == stdout || f == stderr; }

OStream* OStream_create(FILE* file) {
  OStream* self = static_cast<OStream*>(utils_malloc(sizeof(OStream)));
  self->stream = file;
  self->indent_size = 0;
  self->split_newline = true;
  self->start_of_line = true;
  return self;
}

OStream* OStream_create_file(const char* path, bool append) {
  FILE* f = std::fopen(path, append ? "a" : "w");
  if (f == nullptr) {
    std::printf("Unable to create file %s\n", path);
    std::fflush(stdout);
    ErrorMgr_recover_innermost(1);
  }
  return OStream_create(f);
}

// Both records then share one FILE, so unless it is stdout or stderr only one of them may close
// it; the other goes through OStream_destroy_safe.
OStream* OStream_copy(const OStream* self) {
  OStream* copy = static_cast<OStream*>(utils_malloc(sizeof(OStream)));
  *copy = *self;
  return copy;
}

void OStream_destroy(OStream* self) {
  if (self->stream != nullptr) {
    std::fflush(self->stream);
    if (!is_std_stream(self->stream)) std::fclose(self->stream);
  }
  std::free(self);
}

void OStream_destroy_safe(OStream* self) {
  if (self->stream != nullptr) std::fflush(self->stream);
  std::free(self);
}

FILE* OStream_get_stream(const OStream* self) { return self->stream; }

void OStream_flush(const OStream* self) {
  if (self->stream != nullptr) std::fflush(self->stream);
}

int OStream_set_stream(OStream* self, FILE* file) {
  // Setting the same file again must do nothing, or it would be closed below and then kept.
  if (file == self->stream) return 0;
  int status = 0;
  if (self->stream != nullptr) {
    status = std::fflush(self->stream);
    if (!is_std_stream(self->stream)) status = std::fclose(self->stream);
  }
  self->stream = file;
  return status;
}

FILE* OStream_release_stream(OStream* self) {
  FILE* f = self->stream;
  self->stream = nullptr;
  return f;
}

void OStream_set_indent_size(OStream* self, int n) { self->indent_size = n; }
int OStream_get_indent_size(const OStream* self) { return self->indent_size; }
void OStream_reset_indent_size(OStream* self) { self->indent_size = 0; }
void OStream_inc_indent_size(OStream* self) { self->indent_size += 1; }
void OStream_dec_indent_size(OStream* self) { self->indent_size -= 1; }
void OStream_set_split_newline(OStream* self, bool enabled) {
  self->split_newline = enabled;
}

static void ostream_write_indent(OStream* self) {
  // A level of zero or below writes nothing.
  for (int i = 0; i < self->indent_size; ++i) std::fputs("  ", self->stream);
}

void print_splitted_node(OStream* self, MasterPrinter* printer, const char* fmt,
                         va_list args) {
  if (self->stream == nullptr) return;
  va_list ap;
  // The conversions below advance the copy, which leaves the caller's `args` as they were.
  va_copy(ap, args);
  if (!self->split_newline) {
    if (self->start_of_line) ostream_write_indent(self);
    if (printer != nullptr) {
      UtilsIO_node_vfprintf(printer, self->stream, fmt, ap);
    } else {
      std::vfprintf(self->stream, fmt, ap);
    }
    const size_t len = std::strlen(fmt);
    // Only the format's own last character counts, not text from an argument: "%s" leaves the flag
    // false even when the string ends in a newline.
    self->start_of_line = len > 0 && fmt[len - 1] == '\n';
    va_end(ap);
    return;
  }

  std::string piece;
  for (const char* p = fmt; *p != '\0';) {
    // The indentation waits until the format goes on after a newline, so a level changed between
    // two prints applies to the next line. At level 1, "a\nb\n" gives two indented lines here,
    // while the mode above indents only the first.
    if (self->start_of_line) {
      ostream_write_indent(self);
      self->start_of_line = false;
    }
    if (*p == '%') {
      if (p[1] == '%') {
        std::fputc('%', self->stream);
        p += 2;
        continue;
      }
      if (p[1] == 'N') {
        node_ptr n = va_arg(ap, node_ptr);
        const std::string text = UtilsIO_node_text(printer, n);
        std::fputs(text.c_str(), self->stream);
        p += 2;
        continue;
      }
      int kind = 0;
      int modifier = 0;
      const int len = UtilsIO_get_param_len(p, &kind, &modifier);
      piece.clear();
      // `ap` goes by address so that the argument taken here is also consumed for the conversions
      // that follow.
      utils_io_format_spec(piece, p, len, kind, modifier, &ap, kSource,
                           "print_splitted_node");
      std::fwrite(piece.data(), 1, piece.size(), self->stream);
      p += len;
      continue;
    }
    std::fputc(*p, self->stream);
    if (*p == '\n') self->start_of_line = true;
    ++p;
  }
  va_end(ap);
}

void OStream_vprintf(OStream* self, const char* fmt, va_list args) {
  print_splitted_node(self, nullptr, fmt, args);
}

void OStream_printf(OStream* self, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  print_splitted_node(self, nullptr, fmt, args);
  va_end(args);
}

void OStream_nvprintf(OStream* self, MasterPrinter* printer, const char* fmt,
                      va_list args) {
  print_splitted_node(self, printer, fmt, args);
}

void OStream_nprintf(OStream* self, MasterPrinter* printer, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  print_splitted_node(self, printer, fmt, args);
  va_end(args);
}
