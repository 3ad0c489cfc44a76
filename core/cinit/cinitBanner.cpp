// Start-up banners.
#include "core/cinit/cinit.h"

#include <cstring>

namespace {
// Prints the tool's banners from the strings kept as core data, so a tool that sets its own name,
// version or addresses sees them here. The full and the default banner share one routine and
// differ in the library section; the sections on decision diagrams and the SAT solver follow in
// both. Output goes to the FILE the caller passes, while CInit_VamorReadVersion returns its text.
const char* const MAKER_NOTICE =
    "*** Copyright (c) the Korlix developers. Distributed under the terms of its licence.\n";
}

void CInit_print_banner(FILE* file, bool with_library) {
  std::fprintf(file, "*** This is %s %s (compiled on %s)\n", VamorCore_get_tool_name(),
               VamorCore_get_tool_version(), VamorCore_get_build_date());
  // An empty list of add-ons drops this line. The getter's result is dereferenced directly, so it
  // must not be null.
  if (*VamorCore_get_linked_addons() != '\0')
    std::fprintf(file, "*** Enabled addons are: %s\n", VamorCore_get_linked_addons());
  std::fprintf(file, "*** For more information on %s see <%s>\n", VamorCore_get_tool_name(),
               VamorCore_get_website());
  std::fprintf(file, "*** or email to <%s>.\n", VamorCore_get_email());
  std::fprintf(file, "*** %s\n\n", VamorCore_get_bug_report_message());
  std::fprintf(file, "%s", MAKER_NOTICE);
  if (with_library) CInit_print_library_banner(file);
  CInit_print_cudd_banner(file);
  CInit_print_minisat_banner(file);
}

void CInit_print_full_banner(FILE* file) { CInit_print_banner(file, true); }
void CInit_print_default_banner(FILE* file) { CInit_print_banner(file, false); }

void CInit_print_library_banner(FILE* file) {
  std::fprintf(file, "*** This version of %s is linked to %s %s.\n", VamorCore_get_tool_name(),
               VamorCore_get_library_name(), VamorCore_get_library_version());
  std::fprintf(file, "*** For more information on %s see <%s>\n", VamorCore_get_library_name(),
               VamorCore_get_library_website());
  std::fprintf(file, "*** or email to <%s>.\n", VamorCore_get_library_email());
  std::fprintf(file, "%s", MAKER_NOTICE);
}

// The decision diagrams are our own package (ddpkg), not an outside library.
void CInit_print_cudd_banner(FILE* file) {
  std::fprintf(file,
               "*** This version of %s is linked to ddpkg, the Korlix decision-diagram package.\n",
               VamorCore_get_tool_name());
  // Flushed so that the text is out before the caller writes to another stream.
  std::fflush(file);
}

void CInit_print_minisat_banner(FILE* file) {
  std::fprintf(file, "*** This version of %s is linked to the MiniSat SAT solver. \n",
               VamorCore_get_tool_name());
  std::fprintf(file, "*** See http://minisat.se/MiniSat.html\n");
  std::fprintf(file, "*** Copyright (c) 2003-2006, Niklas Een, Niklas Sorensson\n");
  std::fprintf(file, "*** Copyright (c) 2007-2010, Niklas Sorensson\n");
  std::fflush(file);
}

std::string CInit_VamorReadVersion() {
  // The leading std::string turns each + into a concatenation, as two C strings cannot be added.
  return std::string(VamorCore_get_tool_name()) + " " + VamorCore_get_tool_version() +
         " (compiled on " + VamorCore_get_build_date() + ")";
}
