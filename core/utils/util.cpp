/*
 * Scans command options, measures the process and resolves file names. The scanner keeps its place
 * in util_optind and a hidden pointer into the current word, so successive calls continue one scan
 * and a new argument vector needs a reset first. File search expands "~" in the name and in the
 * directories it tries, then asks the system whether the candidate is accessible. The report
 * gathers its figures from getrusage and /proc before printing.
 */
#include "core/utils/util.h"

#include <pwd.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

char* util_optarg = nullptr;
int util_optind = 0;

namespace {
/* Position inside the current word of grouped options ("-ab"). */
const char* g_scan = nullptr;
}  // namespace

// Clearing the hidden position matters when an earlier scan stopped inside a grouped word: the
// next call would otherwise keep reading letters of the old argument vector.
void util_getopt_reset() {
  util_optarg = nullptr;
  util_optind = 0;
  g_scan = nullptr;
}

// With optstring "ab:" and words "cmd -ab x", the first call returns 'a' and stays in the word;
// the second returns 'b', takes "x" as argument and leaves util_optind at 3.
int util_getopt(int argc, char* const argv[], const char* optstring) {
  util_optarg = nullptr;
  if (util_optind == 0) util_optind = 1;
  if (g_scan == nullptr || *g_scan == '\0') {
    if (util_optind >= argc) return -1;
    const char* word = argv[util_optind];
    if (word[0] != '-' || word[1] == '\0') return -1;
    if (std::strcmp(word, "--") == 0) {
      util_optind += 1;
      return -1;
    }
    g_scan = word + 1;
    util_optind += 1;
  }
  const char c = *g_scan++;
  // A ':' is refused before the lookup because it is a marker in optstring and would otherwise
  // match as an option letter.
  const char* spec = c != ':' ? std::strchr(optstring, c) : nullptr;
  if (spec == nullptr) {
    if (*g_scan == '\0') g_scan = nullptr;
    return '?';
  }
  if (spec[1] == ':') {
    if (*g_scan != '\0') {
      util_optarg = const_cast<char*>(g_scan);
    } else if (util_optind < argc) {
      util_optarg = argv[util_optind++];
    } else {
      g_scan = nullptr;
      return '?';
    }
    g_scan = nullptr;
  } else if (*g_scan == '\0') {
    g_scan = nullptr;
  }
  return c;
}

long util_cpu_time() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  // Whole milliseconds, the rest cut: 1 s and 234500 us give 1234.
  return static_cast<long>(usage.ru_utime.tv_sec) * 1000 +
         static_cast<long>(usage.ru_utime.tv_usec) / 1000;
}

std::vector<std::string> util_split_blanks(const std::string& text) {
  std::vector<std::string> words;
  std::string w;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) words.push_back(w);
  return words;
}

std::string util_tilde_expand(const char* name) {
  if (name == nullptr || name[0] != '~') return name != nullptr ? name : "";
  const char* rest = name + 1;
  const char* slash = std::strchr(rest, '/');
  const std::string user = slash != nullptr ? std::string(rest, slash) : std::string(rest);
  const char* tail = slash != nullptr ? slash : "";
  std::string home;
  // HOME wins over the password database, which is consulted only when the variable is unset.
  if (user.empty()) {
    const char* env_home = std::getenv("HOME");
    if (env_home != nullptr) {
      home = env_home;
    } else if (struct passwd* pw = getpwuid(getuid()); pw != nullptr) {
      home = pw->pw_dir;
    }
  } else if (struct passwd* pw = getpwnam(user.c_str()); pw != nullptr) {
    home = pw->pw_dir;
  } else {
    return name; /* unknown user: left as written */
  }
  return home + tail;
}

static bool util_check_file(const std::string& file, const char* mode) {
  // F_OK is 0, so an empty mode leaves a pure existence test; several letters add up and must all
  // be granted.
  int flags = F_OK;
  if (std::strchr(mode, 'r') != nullptr) flags |= R_OK;
  if (std::strchr(mode, 'w') != nullptr) flags |= W_OK;
  if (std::strchr(mode, 'x') != nullptr) flags |= X_OK;
  return access(file.c_str(), flags) == 0;
}

std::string util_file_search(const char* name, const char* path, const char* mode) {
  const std::string file = util_tilde_expand(name);
  if (file.empty()) return "";
  // Only a leading "./" counts as relative here; "../x" is still looked up along the path.
  if (file[0] == '/' || file.rfind("./", 0) == 0 || path == nullptr) {
    return util_check_file(file, mode) ? file : "";
  }
  std::string dir;
  for (const char* p = path;; ++p) {
    // The terminator closes an entry as ':' does, so the last directory is tried before giving up;
    // "a::b" tries a, the current directory and b.
    if (*p == ':' || *p == '\0') {
      const std::string expanded = util_tilde_expand(dir.c_str());
      const std::string candidate =
          (expanded.empty() || expanded == ".") ? file : expanded + "/" + file;
      if (util_check_file(candidate, mode)) return candidate;
      dir.clear();
      if (*p == '\0') return "";
    } else {
      dir.push_back(*p);
    }
  }
}

/* Sizes of the process from /proc/self/statm, in kilobytes. */
static void util_memory_sizes(long* total_k, long* resident_k, long* text_k, long* data_k) {
  *total_k = *resident_k = *text_k = *data_k = 0;
  // The results are already zero, so an unreadable or malformed file makes the report show 0
  // rather than fail.
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return;
  long size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
  if (std::fscanf(f, "%ld %ld %ld %ld %ld %ld", &size, &resident, &shared, &text, &lib, &data) ==
      6) {
    // statm counts pages: with 4096-byte pages the factor is 4, so 250 pages are 1000 kilobytes.
    const long page_k = sysconf(_SC_PAGESIZE) / 1024;
    *total_k = size * page_k;
    *resident_k = resident * page_k;
    *text_k = text * page_k;
    *data_k = data * page_k;
  }
  std::fclose(f);
}

void util_print_cpu_stats(FILE* file) {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  char host[256] = "unknown";
  // One byte is held back: the initializer zero-fills the array, so its last byte stays NUL even
  // when the name is cut.
  gethostname(host, sizeof(host) - 1);
  long total_k, resident_k, text_k, data_k;
  util_memory_sizes(&total_k, &resident_k, &text_k, &data_k);
  const double user = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
  const double sys = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  std::fprintf(file, "Runtime Statistics\n");
  std::fprintf(file, "------------------\n");
  std::fprintf(file, "Machine name: %s\n", host);
  std::fprintf(file, "User time   %6.1f seconds\n", user);
  std::fprintf(file, "System time %6.1f seconds\n\n", sys);
  std::fprintf(file, "Maximum resident size            = %6ldK\n", usage.ru_maxrss);
  std::fprintf(file, "Current resident size            = %6ldK\n", resident_k);
  std::fprintf(file, "Virtual memory size              = %6ldK\n", total_k);
  std::fprintf(file, "Virtual text size                = %6ldK\n", text_k);
  std::fprintf(file, "Virtual data size                = %6ldK\n\n", data_k);
  std::fprintf(file, "Major page faults = %ld\n", usage.ru_majflt);
  std::fprintf(file, "Minor page faults = %ld\n", usage.ru_minflt);
  std::fprintf(file, "Swaps = %ld\n", usage.ru_nswap);
  std::fprintf(file, "Input blocks = %ld\n", usage.ru_inblock);
  std::fprintf(file, "Output blocks = %ld\n", usage.ru_oublock);
  std::fprintf(file, "Context switch (voluntary) = %ld\n", usage.ru_nvcsw);
  std::fprintf(file, "Context switch (involuntary) = %ld\n", usage.ru_nivcsw);
}
