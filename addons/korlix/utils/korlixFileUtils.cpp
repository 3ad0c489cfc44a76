// File names for the outside tools of the hybrid add-on.
#include "addons/korlix/utils/korlixFileUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

char* kor_lix_utils_unique_file_name(const char* prefix, const char* extension) {
  for (unsigned counter = 0;; ++counter) {
    const std::string name = std::string(prefix) + std::to_string(counter) + "." + extension;
    // O_EXCL: a name is taken only by creating its file, never by finding
    // it unreadable, so an existing file is never overwritten.
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      close(fd);
      return strdup(name.c_str());
    }
    if (errno != EEXIST) return nullptr;
  }
}
