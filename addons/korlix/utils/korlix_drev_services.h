// What the hybrid add-on's utilities ask of the SMT encoder (the SMT add-on
// provides these; until it is linked they end with an internal error, never
// with a guessed answer).
#pragma once

#include "core/node/node.h"

class DrevEnc;

/* The expression converted to a solver term and back: a canonical,
   simplified form (equal values give the same shared node). */
node_ptr DrevEnc_normalize_expr(DrevEnc* enc, node_ptr expr);
