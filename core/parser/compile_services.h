// What the parser needs of the compiler: joining contexts into names and the
// model-read mark of the environment's compile status.
#pragma once

#include "core/node/node.h"

class VamorEnv;

struct CompileStatus;
typedef CompileStatus* CompileStatus_ptr;

/* The shared node of `name` placed inside `context` (nil for the top level);
   with a nil name, the normalised context. */
node_ptr Compile_ConcatContexts(VamorEnv* env, node_ptr context, node_ptr name);

/* The compile status of the environment. */
CompileStatus_ptr Compile_get_status(VamorEnv* env);
int CompileStatus_get_read_model(CompileStatus_ptr status);
void CompileStatus_set_read_model(CompileStatus_ptr status);
