// Internal data of the core start-up shared by its source files.
#pragma once

#include <string>
#include <vector>

#include "core/cinit/cinit.h"
#include "core/utils/Olist.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/assoc.h"

// One command-line option of the running tool.
struct CmdLineOption {
  std::string name;      // with its leading "-"
  std::string help;
  std::string arg_name;  // empty: the option takes no argument
  CmdLineOptionHandler handler = nullptr;
  std::string bound_option;  // empty for an option with a handler
  bool deprecated = false;
  bool is_public = true;
  string_ptr required = nullptr;  // interned name of an option that must also be given
  Olist* conflicts = nullptr;     // interned names of options that must not be given

  CmdLineOption() = default;
  CmdLineOption(const CmdLineOption&) = delete;
  CmdLineOption& operator=(const CmdLineOption&) = delete;
  ~CmdLineOption() {
    if (conflicts != nullptr) Olist_destroy(conflicts);
  }
};

struct VamorCoreData {
  std::string tool_name, rc_file_name, tool_version, build_date, prompt, email, website,
      bug_report_message, linked_addons;
  std::string library_name, library_version, library_build_date, library_email,
      library_website, library_bug_report_message;
  VamorCoreBannerFunction banner = nullptr;
  VamorCoreBatchFunction batch = nullptr;
  // The command-line options under their names, interned in `strings`.
  UStringMgr* strings = nullptr;
  hash_ptr cmd_line_options = nullptr;
  // The shell ended with a plain quit: the final shutdown need not give
  // every piece of memory back (a "quit -s" asks for that).
  bool plain_quit = false;

  VamorCoreData();
  ~VamorCoreData();
  VamorCoreData(const VamorCoreData&) = delete;
  VamorCoreData& operator=(const VamorCoreData&) = delete;
};

VamorCoreData& cinit_core_data();
bool cinit_core_data_exists();

// The command-line option of that name, or none.
CmdLineOption* cinit_find_cmd_line_option(const char* name);
// Every command-line option (in no particular order).
std::vector<CmdLineOption*> cinit_cmd_line_options();
// The interned names of a text of blank-separated names, each once.
Olist* cinit_cmd_line_split(UStringMgr* strings, const char* text);
// Every name of a list of interned names followed by one blank.
std::string cinit_join_names(const Olist* names);
void cinit_cmd_line_option_free(CmdLineOption* option);
