/*
 * Forwards option reads to two getters kept in file-wide pointers, which stay null until
 * OptsAccess_install sets them.
 */
#include "core/utils/OptsAccess.h"

#include <cstdint>

namespace {
OptsAccessIntFun g_get_int = nullptr;
OptsAccessStringFun g_get_string = nullptr;
const int kNoValue = -9999;
}  // namespace

void OptsAccess_install(OptsAccessIntFun get_int, OptsAccessStringFun get_string) {
  g_get_int = get_int;
  g_get_string = get_string;
}

int OptsAccess_get_int(OptsHandler* opts, const char* name) {
  if (opts == nullptr || g_get_int == nullptr) return kNoValue;
  return g_get_int(opts, name);
}

const char* OptsAccess_get_string(OptsHandler* opts, const char* name) {
  if (opts == nullptr || g_get_string == nullptr) return nullptr;
  const char* text = g_get_string(opts, name);
  // An installed getter can report a missing value as the number -9999 in pointer form; mapping it
  // to null keeps callers from dereferencing it.
  if (reinterpret_cast<intptr_t>(text) == kNoValue) return nullptr;
  return text;
}
