// The table of configuration keys shared by the setter and the printer.
#pragma once

#include "smt/utils/configuration.h"
#include "smt/utils/option_parser.h"

namespace drev::config_keys {

enum class FieldType { BOOL, INT, UINT, DOUBLE, STRING, LIST };

struct KeySpec {
    int section;
    const char *key;
    OptionParser::OptionKind kind;
    FieldType field_type;
    // The address of the key's field in a record.
    void *(*field)(Configuration &);
    const char *help;
};

inline constexpr int num_sections = 6;
inline constexpr int num_keys = 126;

extern const char *const section_titles[num_sections];
// In registration order.
extern const KeySpec keys[num_keys];
// The order in which apply copies keys into a record.
extern const char *const apply_order[num_keys];
// The order in which a record is printed.
extern const char *const print_order[num_keys];

} // namespace drev::config_keys
