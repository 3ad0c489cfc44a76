// Formula dumps of the SMT bounded model checkers: dump-format names, dump
// file names from templates, and writing one encoded formula to a file.
#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "addons/drevlin/drevPkg.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/enc/drev_compat.h"
#include "core/bmc/bmcDump.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

ErrorMgr* errmgr_of(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }

/* Writes the whole text into the file; false with errno set when the open,
   the write or the close fails. */
bool write_text(const char* path, const char* text) {
  FILE* f = std::fopen(path, "w");
  if (f == nullptr) return false;
  const size_t n = std::strlen(text);
  const bool written = std::fwrite(text, 1, n, f) == n;
  const int saved = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written) errno = saved;
  return written && closed;
}

}  // namespace

const char* drev_dump_format_name(VamorEnv* env, int format) {
  switch (format) {
    case DREV_DUMP_NONE:
      return "(no format)";
    case DREV_DUMP_DREVLIN:
      return "drevlin";
    case DREV_DUMP_SMTLIB:
      return "smtlib";
    default:
      ErrorMgr_internal_error(errmgr_of(env), "Wrong dump format specified.");
  }
}

int drev_dump_format_from_name(VamorEnv* env, const char* name) {
  if (name == nullptr) return DREV_DUMP_NONE;
  if (strcasecmp(name, "drevlin") == 0) return DREV_DUMP_DREVLIN;
  if (strcasecmp(name, "smtlib") == 0) return DREV_DUMP_SMTLIB;
  ErrorMgr_internal_error(errmgr_of(env), "Wrong dump format specified.");
}

void drev_dump_expand_filename(VamorEnv* env, int k, int l, int prop_idx, const char* filename_template,
                               const char* suffix, const char* extension, char* buffer, size_t size) {
  // The macros are those of the framework's BMC dumps, in the same order.
  std::string name = Bmc_expand_dump_filename(env, filename_template, k, l, prop_idx);
  if (suffix != nullptr) name += suffix;
  if (extension != nullptr) name = name + "." + extension;
  if (name.size() + 1 > size) Utils_buffer_overflow("addons/drevlin/drevDump", __LINE__, "drev_dump_expand_filename");
  std::memcpy(buffer, name.c_str(), name.size() + 1);
}

void drev_dump_formula(DrevEnc* enc, node_ptr expr, const char* path, int format) {
  VamorEnv* env = enc->environment();
  if (format == DREV_DUMP_NONE) ErrorMgr_internal_error(errmgr_of(env), "No dump format specified");
  if (format != DREV_DUMP_DREVLIN && format != DREV_DUMP_SMTLIB)
    ErrorMgr_internal_error(errmgr_of(env), "Wrong dump format specified");
  const drev_term term = DrevEnc_expr_to_term(enc, expr);
  drev_env solver = DrevEnc_get_solver_env(enc);
  // The solver has no text of its own format for a term: a "drevlin" dump
  // writes nothing.
  char* text = format == DREV_DUMP_DREVLIN ? drev_compat_term_to_native_string(solver, term)
                                           : drev_smtlib1_term_string_unnamed(solver, term);
  if (text == nullptr) return;
  if (!write_text(path, text)) {
    StreamMgr_print_output(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)),
                           "\n*************    WARNING    *************\nAn error has occurred when writing the "
                           "file \"%s\".\n(error was '%s')\n%s dumping aborted.\n*************  END WARNING  "
                           "*************\n\n",
                           path, std::strerror(errno), drev_dump_format_name(env, format));
  }
  drev_free(text);
}
