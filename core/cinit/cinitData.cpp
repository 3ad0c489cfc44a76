// The process-wide core data: the identity of the tool built on the framework.
#include "core/cinit/cinit.h"
#include "core/cinit/cinitInt.h"

#include <cctype>
#include <memory>

#ifndef KORLIX_FRAMEWORK_WEBSITE
// The three contact texts are defaults that a build may replace by defining the macro beforehand.
// They must expand to string literals or something else that converts to a C string.
#define KORLIX_FRAMEWORK_WEBSITE "https://korlix.example.org/vamor"
#endif
#ifndef KORLIX_FRAMEWORK_EMAIL
#define KORLIX_FRAMEWORK_EMAIL "vamor-users@korlix.example.org"
#endif
#ifndef KORLIX_FRAMEWORK_BUGREPORT
#define KORLIX_FRAMEWORK_BUGREPORT "vamor-bugs@korlix.example.org"
#endif

namespace {
// The one object behind every getter and setter below. It is created on first use and owned here,
// so no caller may delete it.
std::unique_ptr<VamorCoreData> g_data;
}

VamorCoreData& cinit_core_data() {
  // Creation on demand lets a setter run before VamorCore_init_data, but that function then
  // overwrites what the setter stored. A tool that wants its own texts must therefore set them
  // afterwards.
  if (!g_data) g_data = std::make_unique<VamorCoreData>();
  return *g_data;
}

// Tests for the data without creating it, which a call of cinit_core_data would do.
bool cinit_core_data_exists() { return g_data != nullptr; }

void VamorCore_init_data() {
  VamorCoreData& d = cinit_core_data();
  const char* date = "Thu Oct 23 18:55:52 2014";
  // Going through the setter also derives the rc file name, which a plain assignment to tool_name
  // would leave behind.
  VamorCore_set_tool_name("Vamor");
  d.tool_version = "2.5.trunk";
  d.build_date = date;
  d.prompt = "Vamor > ";
  d.email = KORLIX_FRAMEWORK_EMAIL;
  d.website = KORLIX_FRAMEWORK_WEBSITE;
  d.bug_report_message = std::string("Please report bugs to <") + KORLIX_FRAMEWORK_BUGREPORT + ">";
  d.linked_addons = "kestal";
  d.library_name = "Vamor";
  d.library_version = "2.5.trunk";
  d.library_build_date = date;
  d.library_website = KORLIX_FRAMEWORK_WEBSITE;
  d.library_email = KORLIX_FRAMEWORK_EMAIL;
  // This is a copy, so a later VamorCore_set_bug_report_message changes the tool's message and
  // leaves the library's as it is.
  d.library_bug_report_message = d.bug_report_message;
  d.banner = CInit_print_default_banner;
  d.batch = VamorCore_default_batch;
}

// Pointers obtained earlier from the getters dangle after this. A later getter or setter call
// builds a new object instead of failing.
void VamorCore_free_data() { g_data.reset(); }

// The name must not be null, unlike the texts given to the generated setters. The rc file name is
// a dot, the name in lower case and "rc": "Vamor" gives ".vamorrc".
void VamorCore_set_tool_name(const char* name) {
  VamorCoreData& d = cinit_core_data();
  d.tool_name = name;
  std::string low(name);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, and plain char may be signed.
  for (auto& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  d.rc_file_name = "." + low + "rc";
}

// Each generated setter copies the text, takes null as empty, and returns a pointer into the
// stored string. That pointer holds only until the field changes again or the data is freed.
#define CORE_SETTER(fn, field)                       \
  const char* fn(const char* text) {                 \
    VamorCoreData& d = cinit_core_data();            \
    d.field = text != nullptr ? text : "";           \
    return d.field.c_str();                          \
  }
CORE_SETTER(VamorCore_set_tool_version, tool_version)
CORE_SETTER(VamorCore_set_build_date, build_date)
CORE_SETTER(VamorCore_set_prompt, prompt)
CORE_SETTER(VamorCore_set_email, email)
CORE_SETTER(VamorCore_set_website, website)
CORE_SETTER(VamorCore_set_bug_report_message, bug_report_message)
CORE_SETTER(VamorCore_set_linked_addons, linked_addons)
CORE_SETTER(VamorCore_set_library_name, library_name)
CORE_SETTER(VamorCore_set_library_build_date, library_build_date)
CORE_SETTER(VamorCore_set_library_email, library_email)
CORE_SETTER(VamorCore_set_library_website, library_website)
#undef CORE_SETTER

void VamorCore_set_banner_function(VamorCoreBannerFunction f) { cinit_core_data().banner = f; }
void VamorCore_set_batch_function(VamorCoreBatchFunction f) { cinit_core_data().batch = f; }

// The getters hand out the inner buffer, not a copy, so a caller that keeps the text across a
// setter call must copy it.
#define CORE_GETTER(fn, field) \
  const char* fn() { return cinit_core_data().field.c_str(); }
CORE_GETTER(VamorCore_get_tool_name, tool_name)
CORE_GETTER(VamorCore_get_tool_rc_file_name, rc_file_name)
CORE_GETTER(VamorCore_get_tool_version, tool_version)
CORE_GETTER(VamorCore_get_build_date, build_date)
CORE_GETTER(VamorCore_get_prompt, prompt)
CORE_GETTER(VamorCore_get_email, email)
CORE_GETTER(VamorCore_get_website, website)
CORE_GETTER(VamorCore_get_bug_report_message, bug_report_message)
CORE_GETTER(VamorCore_get_linked_addons, linked_addons)
CORE_GETTER(VamorCore_get_library_name, library_name)
CORE_GETTER(VamorCore_get_library_version, library_version)
CORE_GETTER(VamorCore_get_library_build_date, library_build_date)
CORE_GETTER(VamorCore_get_library_email, library_email)
CORE_GETTER(VamorCore_get_library_website, library_website)
CORE_GETTER(VamorCore_get_library_bug_report_message, library_bug_report_message)
#undef CORE_GETTER

VamorCoreBannerFunction VamorCore_get_banner_function() { return cinit_core_data().banner; }
VamorCoreBatchFunction VamorCore_get_batch_function() { return cinit_core_data().batch; }
