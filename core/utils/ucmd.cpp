/*
 * Replaces each occurrence of a macro's text by its formatted value, measuring every value before
 * writing it so that no length limit applies.
 */
#include "core/utils/ucmd.h"

#include <cstdio>

#include "core/utils/utils.h"

static const char* const kSource = "core/utils/ucmd";

template <typename T>
static std::string format_value(const char* format, T value) {
  const int n = std::snprintf(nullptr, 0, format, value);
  if (n < 0) Utils_buffer_write_error(kSource, __LINE__, "apply_string_macro_expansion");
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, value);
  out.resize(static_cast<size_t>(n));
  return out;
}

void apply_string_macro_expansion(const StringMacro* macro, std::string& text) {
  const std::string name = macro->macro;
  size_t pos = text.find(name);
  while (pos != std::string::npos) {
    std::string value;
    switch (macro->kind) {
      case STRING_MACRO_INT:
        value = format_value(macro->format, macro->value.int_value);
        break;
      case STRING_MACRO_DOUBLE:
        value = format_value(macro->format, macro->value.double_value);
        break;
      case STRING_MACRO_NONE:
        // Reached only when the macro occurs in the text, since the kind is examined inside the
        // search loop.
        UTILS_UNREACHABLE_IN(kSource, "apply_string_macro_expansion");
      default:
        value = format_value(macro->format, macro->value.ptr_value);
        break;
    }
    text.replace(pos, name.size(), value);
    // Resumes after the inserted value: with "$F" giving "a$F", the next search starts 3
    // characters further on.
    pos = text.find(name, pos + value.size());
  }
}
