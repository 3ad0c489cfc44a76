// Shared helpers of the hierarchy package's own files.
#ifndef CORE_HRC_HRC_INT_H
#define CORE_HRC_HRC_INT_H

#include <cstdio>

#include "core/node/node.h"

class VamorEnv;

/* Writes a declared type as SMV text (word, array, enumeration and range
   types, boolean, integer, real).  Returns 0, or the node type of an
   unsupported type node, of which nothing is written. */
int hrc_write_type(VamorEnv* env, FILE* out, node_ptr type);

#endif
