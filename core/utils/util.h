/* Process utilities: the command option scanner (with reset), CPU time,
   file search along a path, "~" expansion and the runtime statistics
   report. */
#ifndef CORE_UTILS_UTIL_H
#define CORE_UTILS_UTIL_H

#include <cstdio>
#include <string>
#include <vector>

/* The option scanner.  Shell commands call util_getopt_reset() before they
   scan their arguments, then util_getopt() once per option: it returns the
   option letter, '?' for a letter not in `optstring` or an option whose
   argument is missing, and -1 (EOF) at the first word that is not an option
   ("-" alone is a word; "--" ends the options and is skipped).  A letter
   followed by ':' in `optstring` takes an argument, either the rest of the
   word or the next word, left in util_optarg.  util_optind is the index of
   the next word to read (argv[0] is the command name and is skipped). */
extern char* util_optarg;
extern int util_optind;
void util_getopt_reset();
int util_getopt(int argc, char* const argv[], const char* optstring);

/* User CPU time of the process in milliseconds. */
long util_cpu_time();

/* The words of `text` separated by blanks and tabs (no quoting): the
   argument vector of a configured program or command line. */
std::vector<std::string> util_split_blanks(const std::string& text);

/* `name` with a leading "~" or "~user" replaced by the home directory. */
std::string util_tilde_expand(const char* name);

/* The first readable/writable/executable (mode "r", "w" or "x"; "" only
   checks existence) file `name` found along `path` (directories separated
   by ':'; "." or an empty entry is the current directory); an absolute or
   "./"-relative name is checked as it is.  "~" is expanded.  Empty when
   not found. */
std::string util_file_search(const char* name, const char* path, const char* mode);

/* The "Runtime Statistics" report of the process: machine name, user and
   system time, memory sizes, page faults, swaps, block operations and
   context switches. */
void util_print_cpu_stats(FILE* file);

#endif
