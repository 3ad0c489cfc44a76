#include "smt/utils/version.h"

#include <gmp.h>
#include <sstream>

// The build may supply the source revision (twelve hexadecimal digits).
#ifndef DREV_REVISION
#define DREV_REVISION "000000000000"
#endif

namespace drev {

namespace {
// __DATE__ pads a one-digit day with a blank ("Dec  6 2026"); the version
// line separates month, day and year by single blanks.
std::string build_date()
{
    std::string d = __DATE__;
    if (d.size() > 4 && d[4] == ' ') {
        d.erase(4, 1);
    }
    return d;
}
} // namespace

std::string get_product_name()
{
    return "Drevlin5";
}

std::string get_version_string()
{
    std::ostringstream os;
    os << get_product_name() << " version " << DREV_REVISION << " (" << build_date() << " " << __TIME__;
    os << ", gmp " << static_cast<const char *>(gmp_version);
    os << ", gcc " << __GNUC__ << "." << __GNUC_MINOR__ << "." << __GNUC_PATCHLEVEL__;
    os << ", 64-bit" << ")";
    return os.str();
}

std::string get_legal_notice()
{
    return "Drevlin5 is part of Korlix.\n"
           "It is distributed in the hope that it will be useful, but WITHOUT ANY\n"
           "WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS\n"
           "FOR A PARTICULAR PURPOSE.\n";
}

std::string get_authors()
{
    return "Drevlin5 is written by the Korlix developers.";
}

} // namespace drev
