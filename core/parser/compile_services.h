// What the parser needs of the compiler: joining contexts into names and the
// model-read mark of the compile status.  The compiler package provides these
// functions; compile_standin.cpp holds minimal definitions until it exists.
#pragma once

#include "core/node/node.h"

class VamorEnv;

struct CompileStatus;
typedef CompileStatus* CompileStatus_ptr;

/* The shared node of `name` placed inside `context` (nil for the top level);
   with a nil name, the normalised context. */
node_ptr Compile_ConcatContexts(VamorEnv* env, node_ptr context, node_ptr name);

/* The process-wide compile status record. */
CompileStatus_ptr Compile_get_global_status();
int CompileStatus_get_read_model(CompileStatus_ptr status);
void CompileStatus_set_read_model(CompileStatus_ptr status);
