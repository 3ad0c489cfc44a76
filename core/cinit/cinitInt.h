// Internal data of the core start-up shared by its source files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/cinit/cinit.h"

// One command-line option of the running tool.
struct CmdLineOption {
  std::string name;      // with its leading "-"
  std::string help;
  std::string arg_name;  // empty: the option takes no argument
  CmdLineOptionHandler handler = nullptr;
  std::string bound_option;  // empty for an option with a handler
  bool deprecated = false;
  bool is_public = true;
  std::string required;  // empty: none
  std::vector<std::string> conflicts;
};

struct VamorCoreData {
  std::string tool_name, rc_file_name, tool_version, build_date, prompt, email, website,
      bug_report_message, linked_addons;
  std::string library_name, library_version, library_build_date, library_email,
      library_website, library_bug_report_message;
  VamorCoreBannerFunction banner = nullptr;
  VamorCoreBatchFunction batch = nullptr;
  std::map<std::string, CmdLineOption> cmd_line_options;
};

VamorCoreData& cinit_core_data();
bool cinit_core_data_exists();
