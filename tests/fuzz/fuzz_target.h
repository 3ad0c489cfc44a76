// The entry points every fuzz target defines, in libFuzzer's form, so that
// the same target links with libFuzzer or with the mutation driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace fuzz {

// A private scratch file for readers that only read from a path; the same
// path is reused for every input of one process.
std::string scratch_file(const char *suffix, const uint8_t *data, size_t size);

}  // namespace fuzz
