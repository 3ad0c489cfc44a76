// The compile-time walkers of the hybrid node kinds: a flattener, a
// dependency walker and a type checker with its violation report, each
// covering the node types 8000 to 8012.
#pragma once

class VamorEnv;
class NodeWalker;

#define KORLIX_FLATTENER_NAME "KORLIX FLATTENER"
#define KORLIX_DEPENDENCY_NAME "KORLIX DEPENDENCY"
#define KORLIX_CHECKER_NAME "KORLIX CHECKER"

NodeWalker* FlattenerKorlix_create(VamorEnv* env);
NodeWalker* DependencyKorlix_create(VamorEnv* env);
NodeWalker* CheckerKorlix_create(VamorEnv* env);
