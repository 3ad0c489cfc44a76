#include "core/cmd/cmdGetopt.h"

#include <cstdio>
#include <cstring>

char* cmd_optarg = nullptr;
int cmd_optind = 1;

namespace {
int g_scan = 0;  // position inside the current word of grouped letters

void next_word() {
  ++cmd_optind;
  g_scan = 0;
}
}  // namespace

void cmd_getopt_reset() {
  cmd_optarg = nullptr;
  cmd_optind = 1;
  g_scan = 0;
}

int cmd_getopt(int argc, char* const* argv, const char* optstring) {
  cmd_optarg = nullptr;
  if (g_scan == 0) {
    if (cmd_optind >= argc || argv[cmd_optind][0] != '-' || argv[cmd_optind][1] == '\0')
      return EOF;
    if (std::strcmp(argv[cmd_optind], "--") == 0) {
      ++cmd_optind;
      return EOF;
    }
    g_scan = 1;
  }
  const char* word = argv[cmd_optind];
  const char c = word[g_scan++];
  const char* spec = c != ':' ? std::strchr(optstring, c) : nullptr;
  if (spec == nullptr) {
    std::fprintf(stderr, "%s: unknown option %c\n", argv[0], c);
    if (word[g_scan] == '\0') next_word();
    return '?';
  }
  if (spec[1] != ':') {
    if (word[g_scan] == '\0') next_word();
    return c;
  }
  if (word[g_scan] != '\0') {
    cmd_optarg = const_cast<char*>(word + g_scan);
  } else if (cmd_optind + 1 < argc) {
    cmd_optarg = argv[cmd_optind + 1];
    ++cmd_optind;
  } else {
    std::fprintf(stderr, "%s: %c requires an argument\n", argv[0], c);
    next_word();
    return '?';
  }
  next_word();
  return c;
}
