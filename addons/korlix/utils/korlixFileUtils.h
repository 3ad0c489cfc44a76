// File names for the outside tools of the hybrid add-on.
#pragma once

/* A newly allocated name prefix, counter, ".", extension for the first
   counter from 0 upward whose file could be created anew (the file is
   created empty, so no later caller can take the same name); null when no
   file can be created there. */
char* kor_lix_utils_unique_file_name(const char* prefix, const char* extension);
