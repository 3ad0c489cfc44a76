/*
 * Expands printf-style formats that may also contain %N for an expression node. One loop walks the
 * format, copies plain text and hands each other conversion to a classifier, whose length, kind
 * and modifier choose the C type pulled from the argument list. The C library then formats that
 * single piece, and the pieces collect in a string. The public variants differ only in where the
 * finished string goes, so nothing is written until the whole format has been accepted.
 */
#include "core/utils/utils_io.h"

#include <cstring>

#include "core/utils/utils.h"

static const char* const kSource = "core/utils/utils_io";

// Trace of "%-5ld": len starts at 1 for the "%", then '-', '5', 'l' and 'd' bring it to 5, with
// kind UTILS_IO_INT and modifier UTILS_IO_MOD_L. The outputs are set only on return.
int UtilsIO_get_param_len(const char* fmt, int* kind, int* modifier) {
  int len = 1;
  int mod = UTILS_IO_MOD_NONE;
  for (const char* p = fmt + 1;; ++p) {
    const char c = *p;
    ++len;
    switch (c) {
      // The formatting loop handles %N itself when N follows the "%" directly, so "%5N" arrives
      // here and ends the process.
      case '\0':
      case 'N':
      case 'n':
      case 'j':
        UTILS_UNREACHABLE_IN(kSource, "UtilsIO_get_param_len");
      case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        *kind = UTILS_IO_INT;
        *modifier = mod;
        return len;
      case 'c':
        *kind = UTILS_IO_CHAR;
        *modifier = mod;
        return len;
      case 's':
        *kind = UTILS_IO_STRING;
        *modifier = mod;
        return len;
      case 'p':
        *kind = UTILS_IO_PTR;
        *modifier = mod;
        return len;
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
        *kind = UTILS_IO_FLOAT;
        *modifier = mod;
        return len;
      case 'h':
        mod = (mod == UTILS_IO_MOD_H) ? UTILS_IO_MOD_HH : UTILS_IO_MOD_H;
        break;
      case 'l':
        mod = (mod == UTILS_IO_MOD_L) ? UTILS_IO_MOD_LL : UTILS_IO_MOD_L;
        break;
      case 'z':
        mod = UTILS_IO_MOD_Z;
        break;
      case 'L':
        mod = UTILS_IO_MOD_CAPITAL_L;
        break;
      default:
        break; /* flags, digits, '.', '*' */
    }
  }
}

namespace {

// Takes the values themselves, not a va_list, because a long result is formatted twice and a
// va_list would be used up by the first pass.
template <typename... A>
void append_formatted(std::string& out, const char* spec, A... values) {
  char small[128];
  const int n = std::snprintf(small, sizeof(small), spec, values...);
  if (n < 0) return;
  // snprintf reports the full length without the NUL: 127 characters still fit the local buffer,
  // 128 need the second pass.
  if (static_cast<size_t>(n) < sizeof(small)) {
    out.append(small, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec, values...);
  out.append(big.data(), static_cast<size_t>(n));
}

/* Formats with the star arguments (0, 1 or 2) taken first. */
template <typename T>
void append_with_stars(std::string& out, const char* spec, int stars, va_list* args,
                       T value_of(va_list*)) {
  if (stars == 0) {
    append_formatted(out, spec, value_of(args));
  } else if (stars == 1) {
    // Width and precision are read in statements of their own: C++ leaves the evaluation order of
    // function arguments open, so reading them inside the call could swap them with the value.
    const int a = va_arg(*args, int);
    append_formatted(out, spec, a, value_of(args));
  } else {
    const int a = va_arg(*args, int);
    const int b = va_arg(*args, int);
    append_formatted(out, spec, a, b, value_of(args));
  }
}

// The readers take a pointer so that each argument consumed stays consumed for the caller's next
// specification.
int take_int(va_list* a) { return va_arg(*a, int); }
long take_long(va_list* a) { return va_arg(*a, long); }
long long take_long_long(va_list* a) { return va_arg(*a, long long); }
void* take_ptr(va_list* a) { return va_arg(*a, void*); }
double take_double(va_list* a) { return va_arg(*a, double); }
long double take_long_double(va_list* a) { return va_arg(*a, long double); }

}  // namespace

void utils_io_format_spec(std::string& out, const char* spec_start, int len, int kind,
                          int modifier, va_list* args, const char* source,
                          const char* function) {
  // The copy gives snprintf a NUL-terminated specification; the rest of the format would otherwise
  // be processed too.
  const std::string spec(spec_start, static_cast<size_t>(len));
  int stars = 0;
  for (char c : spec) stars += (c == '*');
  if (stars > 2) Utils_reached_invalid_code(source, __LINE__, function);

  switch (kind) {
    case UTILS_IO_INT:
      // char and short arguments are promoted to int when passed through "...", so h and hh are
      // read as int and narrowed by the C library.
      if (modifier == UTILS_IO_MOD_NONE || modifier == UTILS_IO_MOD_H ||
          modifier == UTILS_IO_MOD_HH) {
        append_with_stars(out, spec.c_str(), stars, args, take_int);
        return;
      }
      // Reading z as long relies on size_t being as wide as long.
      if (modifier == UTILS_IO_MOD_Z || modifier == UTILS_IO_MOD_L) {
        append_with_stars(out, spec.c_str(), stars, args, take_long);
        return;
      }
      if (modifier == UTILS_IO_MOD_LL) {
        append_with_stars(out, spec.c_str(), stars, args, take_long_long);
        return;
      }
      break;
    case UTILS_IO_CHAR:
      if (modifier == UTILS_IO_MOD_NONE) {
        append_with_stars(out, spec.c_str(), stars, args, take_int);
        return;
      }
      break;
    case UTILS_IO_STRING:
    case UTILS_IO_PTR:
      if (modifier == UTILS_IO_MOD_NONE) {
        append_with_stars(out, spec.c_str(), stars, args, take_ptr);
        return;
      }
      break;
    case UTILS_IO_FLOAT:
      if (modifier == UTILS_IO_MOD_NONE) {
        append_with_stars(out, spec.c_str(), stars, args, take_double);
        return;
      }
      if (modifier == UTILS_IO_MOD_CAPITAL_L) {
        append_with_stars(out, spec.c_str(), stars, args, take_long_double);
        return;
      }
      break;
    default:
      break;
  }
  Utils_reached_invalid_code(source, __LINE__, function);
}

std::string UtilsIO_node_text(MasterPrinter* printer, node_ptr n) {
  NodeServices* services = NodeServices_get();
  if (services == nullptr) return "<node>";
  return services->sprint_node(printer, n);
}

/* Appends the complete output of the format; `function` names the caller in
   internal-error reports. */
static void utils_io_node_format_into(std::string& out, MasterPrinter* printer,
                                      const char* fmt, va_list* args,
                                      const char* function) {
  for (const char* p = fmt; *p != '\0';) {
    if (*p != '%') {
      out.push_back(*p++);
      continue;
    }
    if (p[1] == '%') {
      out.push_back('%');
      p += 2;
      continue;
    }
    if (p[1] == 'N') {
      node_ptr n = va_arg(*args, node_ptr);
      out += UtilsIO_node_text(printer, n);
      p += 2;
      continue;
    }
    int kind = 0;
    int modifier = 0;
    const int len = UtilsIO_get_param_len(p, &kind, &modifier);
    utils_io_format_spec(out, p, len, kind, modifier, args, kSource, function);
    p += len;
  }
}

std::string UtilsIO_node_vformat(MasterPrinter* printer, const char* fmt, va_list args) {
  std::string out;
  va_list copy;
  // Where va_list is an array type, a parameter of that type is really a pointer and its address
  // is not a va_list*. The local copy has the right type and leaves the caller's list untouched.
  va_copy(copy, args);
  utils_io_node_format_into(out, printer, fmt, &copy, "UtilsIO_node_vformat");
  va_end(copy);
  return out;
}

std::string UtilsIO_node_format(MasterPrinter* printer, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = UtilsIO_node_vformat(printer, fmt, args);
  va_end(args);
  return out;
}

int UtilsIO_node_vfprintf(MasterPrinter* printer, FILE* file, const char* fmt,
                          va_list args) {
  std::string out;
  va_list copy;
  va_copy(copy, args);
  utils_io_node_format_into(out, printer, fmt, &copy, "UtilsIO_node_vfprintf");
  va_end(copy);
  // Counts the bytes accepted by the stream, so a failed write gives less than the length of the
  // output.
  return static_cast<int>(std::fwrite(out.data(), 1, out.size(), file));
}

int UtilsIO_node_fprintf(MasterPrinter* printer, FILE* file, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int n = UtilsIO_node_vfprintf(printer, file, fmt, args);
  va_end(args);
  return n;
}

int UtilsIO_node_vsnprintf(MasterPrinter* printer, char* buffer, size_t size,
                           const char* fmt, va_list args) {
  std::string out;
  va_list copy;
  va_copy(copy, args);
  utils_io_node_format_into(out, printer, fmt, &copy, "UtilsIO_node_vsnprintf");
  va_end(copy);
  if (size > 0) {
    // With size 4 and output "hello", 3 characters and a NUL are stored and 5 is returned, so a
    // result of size or more means truncation. Size 0 leaves the buffer untouched.
    const size_t n = out.size() < size - 1 ? out.size() : size - 1;
    std::memcpy(buffer, out.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(out.size());
}

int UtilsIO_node_snprintf(MasterPrinter* printer, char* buffer, size_t size,
                          const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int n = UtilsIO_node_vsnprintf(printer, buffer, size, fmt, args);
  va_end(args);
  return n;
}
