/*
 * Checks values against ranges and wraps small text, number and file operations. A range check
 * takes two steps: the variable and its range are stored in the environment, then later checks
 * read them back and report through the error manager found there. Nodes are inspected only
 * through the installed node services. Conversions to int report success as 0 and go through a
 * wider type, and the texts made by the integer printer and the copier belong to the caller.
 */
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/utils/ErrorMgr.h"
#include "core/utils/ItemList.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/utils/alloc.h"

namespace {

// Membership is pointer identity: a distinct node with the same content does not count as found.
bool node_in_list(node_ptr n, node_ptr list, NodeServices* services) {
  for (node_ptr l = list; l != nullptr; l = services->node_right(l)) {
    if (services->node_left(l) == n) return true;
  }
  return false;
}

// A number node keeps its value itself in the left slot, cast to a pointer, not the address of a
// value.
int number_of(node_ptr number_node, NodeServices* services) {
  return static_cast<int>(PTR_TO_INT(services->node_left(number_node)));
}

}  // namespace

void Utils_range_check_set_variable_and_range(VamorEnv* env, node_ptr var, node_ptr range) {
  VamorEnv_set_or_replace_value(env, "eucrv", var);
  VamorEnv_set_or_replace_value(env, "eucrr", range);
}

void Utils_range_check_set_error_mode(VamorEnv* env, bool is_error) {
  VamorEnv_set_flag(env, "eucrif", is_error);
}

void Utils_range_check(VamorEnv* env, node_ptr value) {
  ErrorMgr* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  node_ptr var = static_cast<node_ptr>(VamorEnv_get_value(env, "eucrv"));
  node_ptr range = static_cast<node_ptr>(VamorEnv_get_value(env, "eucrr"));
  // An environment in which the mode was never set gets errors, not warnings.
  const bool is_error =
      !VamorEnv_has_flag(env, "eucrif") || VamorEnv_get_flag(env, "eucrif");
  if (value == nullptr) ErrorMgr_internal_error(errmgr, "Utils_range_check: n == Nil");
  NodeServices* services = NodeServices_require();

  auto check_one = [&](node_ptr v) {
    if (services->node_type(v) == UTILS_NODE_FAILURE) return;
    if (node_in_list(v, range, services)) return;
    if (is_error) ErrorMgr_error_cannot_assign_value(errmgr, v, var);
    ErrorMgr_warning_cannot_assign_value(errmgr, v, var);
  };
  if (services->node_type(value) == UTILS_NODE_CONS) {
    for (node_ptr l = value; l != nullptr; l = services->node_right(l)) {
      check_one(services->node_left(l));
    }
  } else {
    check_one(value);
  }
}

bool Utils_is_in_range(node_ptr value, node_ptr range) {
  if (range == nullptr) return false;
  NodeServices* services = NodeServices_require();
  if (value != nullptr && services->node_type(value) == UTILS_NODE_CONS) {
    for (node_ptr l = value; l != nullptr; l = services->node_right(l)) {
      if (!node_in_list(services->node_left(l), range, services)) return false;
    }
    return true;
  }
  return node_in_list(value, range, services);
}

ErrorMgr* Utils_check_failure_node(VamorEnv* env, node_ptr n) {
  ErrorMgr* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  if (n != nullptr && NodeServices_require()->node_type(n) == UTILS_NODE_FAILURE) {
    ErrorMgr_error_failure_node(errmgr, n);
  }
  return errmgr;
}

bool Utils_range_is_not_empty(node_ptr range) {
  NodeServices* s = NodeServices_require();
  // The bounds are number nodes in the left and right children: 3..3 is not empty, 3..2 is.
  return number_of(s->node_right(range), s) >= number_of(s->node_left(range), s);
}

bool Utils_range_is_natural(node_ptr range) {
  NodeServices* s = NodeServices_require();
  const int lower = number_of(s->node_left(range), s);
  return lower >= 0 && number_of(s->node_right(range), s) >= lower;
}

bool Utils_is_string_null_or_empty(const char* text) { return text == nullptr || *text == '\0'; }

// Trailing text is no error here: "12abc" gives 12 with *end at "abc". On failure *end is still
// set while *value keeps its old content.
int Utils_strtoint(const char* text, char** end, int* value) {
  errno = 0;
  char* stop = nullptr;
  const long long n = std::strtoll(text, &stop, 10);
  if (end != nullptr) *end = stop;
  if ((errno == ERANGE && (n == LLONG_MAX || n == LLONG_MIN)) || (errno != 0 && n == 0)) {
    return 1;
  }
  if (n > INT_MAX || n < INT_MIN) return 1;
  *value = static_cast<int>(n);
  return 0;
}

int Utils_str_to_int(const char* text, int* value) {
  if (text == nullptr) return 1;
  errno = 0;
  char* stop = nullptr;
  const long long n = std::strtoll(text, &stop, 10);
  // A blank or tab also ends the number, so "12 x" gives 12 and "12x" is refused with *value
  // unchanged.
  if (*stop != '\0' && *stop != ' ' && *stop != '\t') return 1;
  *value = static_cast<int>(n);
  // *value has been written by now, so callers must look at the result before using it.
  if (errno == ERANGE || n > INT_MAX || n < INT_MIN) return 1;
  return 0;
}

int Utils_int_string_size(int n) {
  // Held as long long because -INT_MIN does not fit an int. For -120 the size starts at 3 and two
  // divisions bring it to 5: four characters and the NUL.
  long long v = n;
  int size = v < 0 ? 3 : 2; /* one digit and the terminator, plus the sign */
  if (v < 0) v = -v;
  while (v >= 10) {
    v /= 10;
    ++size;
  }
  return size;
}

char* Utils_int_to_str(int n) {
  const int size = Utils_int_string_size(n);
  char* text = static_cast<char*>(utils_malloc(static_cast<size_t>(size)));
  const int written = std::snprintf(text, static_cast<size_t>(size), "%d", n);
  if (written < 0) Utils_buffer_write_error("core/utils/utils", __LINE__, "Utils_int_to_str");
  // snprintf does not count the NUL, so a length equal to size already means a cut text.
  if (written >= size) Utils_buffer_overflow("core/utils/utils", __LINE__, "Utils_int_to_str");
  return text;
}

// 0 and 1 both need one bit; 8 is halved three times and gives 4.
int Utils_bit_length(uint64_t value) {
  int bits = 1;
  while (value > 1) {
    value >>= 1;
    ++bits;
  }
  return bits;
}

int Utils_int_compare(const void* a, const void* b) {
  return static_cast<int>(static_cast<uint32_t>(*static_cast<const int*>(a)) -
                          static_cast<uint32_t>(*static_cast<const int*>(b)));
}

char* Utils_str_copy(const char* text) { return strdup(text); }

int Utils_strcasecmp(const char* a, const char* b) { return strcasecmp(a, b); }

// The result points into path and lives only as long as it does; "a/b/" gives an empty text.
const char* Utils_strip_path(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

void Utils_str_escape_xml_file(const char* text, FILE* file) {
  if (text == nullptr) return;
  for (const char* p = text; *p != '\0'; ++p) {
    // Unsigned, so that bytes above 127 are not negative; they fall to the default case and are
    // written unchanged.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 9 && c <= 33) {
      std::fprintf(file, "&#0%02d;", c);
      continue;
    }
    switch (c) {
      case '"': std::fputs("&quot;", file); break;
      case '&': std::fputs("&amp;", file); break;
      case '\'': std::fputs("&apos;", file); break;
      case '<': std::fputs("&lt;", file); break;
      case '>': std::fputs("&gt;", file); break;
      default: std::fputc(c, file); break;
    }
  }
}

bool Utils_file_exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

bool Utils_is_executable(const char* path) { return access(path, X_OK) == 0; }

bool Utils_file_is_writable(const char* path) {
  // Append mode keeps existing content, but a missing file is created empty by the test.
  FILE* f = std::fopen(path, "a");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

bool Utils_file_exists_in_directory(const char* name, const char* directory) {
  DIR* dir = opendir(directory);
  if (dir == nullptr) return false;
  bool found = false;
  for (struct dirent* e = readdir(dir); e != nullptr && !found; e = readdir(dir)) {
    // Compares bare entry names, so a name containing "/" is never found.
    found = std::strcmp(e->d_name, name) == 0;
  }
  closedir(dir);
  return found;
}

bool Utils_file_exists_in_paths(const char* name, const char* paths, const char* separators) {
  std::string dir;
  for (const char* p = paths;; ++p) {
    if (*p == '\0' || std::strchr(separators, *p) != nullptr) {
      if (!dir.empty() && Utils_file_exists_in_directory(name, dir.c_str())) return true;
      dir.clear();
      if (*p == '\0') return false;
    } else {
      dir.push_back(*p);
    }
  }
}

std::string Utils_get_dir_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr || slash == path) return "";
  return std::string(path, static_cast<size_t>(slash - path));
}

std::string Utils_get_file_base_name(const char* path) {
  // The directory goes first, so dots in it do not count: "a.d/m.x.y" gives "m".
  std::string name = Utils_strip_path(path);
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

int Utils_create_temp_file_in_dir(const char* directory, const char* templ, std::string& path) {
  std::string dir;
  if (directory != nullptr) {
    dir = directory;
    // For "/" this leaves an empty text, and the "/" added below restores the root.
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
  } else {
    const char* tempdir = std::getenv("TEMPDIR");
    dir = tempdir != nullptr ? tempdir : "/tmp";
  }
  std::string candidate = dir + "/" + templ;
  int fd = mkstemp(candidate.data());
  if (fd < 0) {
    // mkstemp overwrites the X's in place, so each attempt starts from a fresh copy of the
    // template.
    candidate = templ;
    fd = mkstemp(candidate.data());
  }
  if (fd < 0) {
    path.clear();
    return -1;
  }
  path = candidate;
  return fd;
}

// Adapts ItemList_destroy to the callback type used for the outer list; the inner lists get no
// element callback of their own.
static void utils_free_inner_list(void* data) { ItemList_destroy(static_cast<ItemList*>(data), nullptr); }

void Utils_free_list_of_lists(ItemList* list) { ItemList_destroy(list, utils_free_inner_list); }
