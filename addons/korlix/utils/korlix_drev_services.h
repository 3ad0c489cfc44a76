// What the hybrid add-on's utilities ask of the SMT add-on: the SMT encoder
// (addons/drevlin/enc) and the trace evaluator over it.
#pragma once

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/node/node.h"

class VamorEnv;

/* Installs in the trace manager an evaluator that computes defines through
   the SMT encoder. */
void DrevEnc_install_trace_evaluator(VamorEnv* env, DrevEnc* enc);
