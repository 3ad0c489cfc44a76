/*
 * Gives path-only readers a file holding the current input: the first call makes the directory,
 * and each suffix keeps one file that is overwritten on every call.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "tests/fuzz/fuzz_target.h"

namespace fuzz {

namespace {
std::map<std::string, std::string> paths;
std::string dir;
// Files go first because rmdir removes only an empty directory.
void remove_scratch() {
  for (const auto &p : paths) unlink(p.second.c_str());
  if (!dir.empty()) rmdir(dir.c_str());
}
}  // namespace

std::string scratch_file(const char *suffix, const uint8_t *data, size_t size) {
  if (dir.empty()) {
    const char *tmp = std::getenv("TMPDIR");
    dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/korlix-fuzz-XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    std::atexit(remove_scratch);
  }
  std::string &path = paths[suffix];
  if (path.empty()) path = dir + "/input" + suffix;
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path;
}

}  // namespace fuzz
