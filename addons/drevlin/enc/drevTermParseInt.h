// The state of one parse of the term language: the solver environment in
// which names are looked up and terms built, the result, and the first error
// met (the parse stops there; the caller reports it).
#pragma once

#include <string>
#include <vector>

#include "smt/api/drev.h"

struct DrevTermParse {
  drev_env env{};
  drev_term result{};
  std::string error;  // empty while the parse goes well
  int error_line = 0;
  void* scanner = nullptr;
};

/* Parses the text in the environment; true when a term resulted. */
bool drev_term_parse_string(DrevTermParse* parse, const char* text);
