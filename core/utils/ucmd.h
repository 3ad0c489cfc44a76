/* Macro expansion in texts: every occurrence of a macro's text is replaced
   by its formatted value. */
#ifndef CORE_UTILS_UCMD_H
#define CORE_UTILS_UCMD_H

#include <cstdint>
#include <string>

enum StringMacroKind {
  STRING_MACRO_INT = 1,    /* value read as a 32-bit integer */
  STRING_MACRO_DOUBLE = 2, /* value read as a double */
  STRING_MACRO_NONE = 4    /* no value: using it is an internal error */
  /* any other kind: the value is passed to the format unchanged */
};

struct StringMacro {
  const char* macro;
  int kind;
  union {
    int32_t int_value;
    double double_value;
    const void* ptr_value;
  } value;
  const char* format;
};

/* Replaces, in `text`, every occurrence of the macro's text by its value
   formatted with the macro's format; a value containing the macro's text is
   not expanded again.  The text grows as needed. */
void apply_string_macro_expansion(const StringMacro* macro, std::string& text);

#endif
