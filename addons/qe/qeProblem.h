// Quantifier-elimination problems in ".aprob" files: writing a formula with
// the declarations of its variables, numbered dumps into "qe.output_dir",
// reading a file (its variables declared in the layer "qe_layer") and
// eliminating the quantifiers of its formula.
#pragma once

#include <cstdio>

#include "addons/qe/qeOptions.h"
#include "core/node/Set.h"
#include "core/node/node.h"

class VamorEnv;

void Qe_write_problem(VamorEnv* env, node_ptr formula, FILE* file);
/* Writes "<qe.output_dir>/qeNNN.aprob" when that option exists. */
void Qe_dump_problem(VamorEnv* env, node_ptr formula);
/* QE_EXISTS over the variables of `formula` not in `keep_set`. */
node_ptr Qe_make_projection_problem(VamorEnv* env, Set_t keep_set, node_ptr formula);
void Qe_dump_projection_problem(VamorEnv* env, Set_t keep_set, node_ptr formula);
/* The quantifier-free equivalent of the problem of the file at `path`;
   null (after a message) when the file cannot be read or is not a valid
   problem. */
node_ptr Qe_eliminate_from_file(VamorEnv* env, const char* path, QeOptions opts);

/* The reader's steps: the variables of a parse tree declared in a new
   "qe_layer" (of class "qe_lclass"; the previous problem's layer is
   removed), and a formula flattened, normalised and type-checked (null when
   it is not well typed). */
void Qe_declare_problem_variables(VamorEnv* env, node_ptr tree);
node_ptr Qe_prepare_problem_formula(VamorEnv* env, node_ptr formula);

/* Parse entries: 0 on success with the parse tree in *tree. `file` null
   reads the environment's input stream; `name` (may be null) names the
   input in error messages. */
int Qe_parse_problem_file(VamorEnv* env, FILE* file, const char* name, node_ptr* tree);
int Qe_parse_problem_string(VamorEnv* env, const char* text, node_ptr* tree);
/* The parts of a parse tree. */
node_ptr Qe_problem_get_var_sections(node_ptr tree);
node_ptr Qe_problem_get_preds(node_ptr tree);
node_ptr Qe_problem_get_mirrors(node_ptr tree);
node_ptr Qe_problem_get_formula(node_ptr tree);
