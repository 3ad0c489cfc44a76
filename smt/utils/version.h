// The solver's identification texts.
#pragma once

#include <string>

namespace drev {

// "Drevlin5 version <revision> (<date> <time>, gmp <v>, gcc <v>, 64-bit)"
std::string get_version_string();
std::string get_product_name();
std::string get_legal_notice();
std::string get_authors();

} // namespace drev
