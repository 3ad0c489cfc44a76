// The SMT add-on package: its life in an environment, its options, the flag
// that says whether the environment's SMT model (the global SMT encoder) is
// built, and the formula dumps of the SMT bounded model checkers.
#pragma once

#include <cstddef>
#include <cstdio>

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/node/NodeList.h"
#include "core/node/node.h"

class BeFsm;
class OptsHandler;
class SymbTable;
class VamorEnv;

/* Environment flags of the package. */
#define DREV_PKG_INITIALIZED "drevlin_initialized"
#define ENV_DREV_IS_BUILT "env_drev_is_built"

/* Dump formats of the option "drev_dump_format". */
enum DrevDumpFormat { DREV_DUMP_NONE = 0, DREV_DUMP_DREVLIN = 1, DREV_DUMP_SMTLIB = 2 };

/* ------------------------------------------------------------- package life */

/* Once per environment (guarded by "drevlin_initialized"): registers the
   options and resets the package's per-environment state. */
void DrevPkg_init(VamorEnv* env);
/* Undoes DrevPkg_init and destroys the environment's global SMT encoder;
   the options stay registered. */
void DrevPkg_quit(VamorEnv* env);
/* Registers the package's options and the framework's BMC options, once per
   option handler. */
void DrevPkg_init_options(VamorEnv* env);

bool DrevPkg_get_native_word_support(OptsHandler* opts);
bool DrevPkg_get_dump_frac_as_float(OptsHandler* opts);
/* The code of the option "drev_dump_format". */
int DrevPkg_get_dump_format(OptsHandler* opts);

/* -------------------------------------------------------------- SMT model */

/* 0 when the SMT model of the environment is built; else 1, after saying so
   on `out` when it is not null. */
int DrevPkg_check_smt_model_built(VamorEnv* env, FILE* out);
/* (Re)builds the global SMT encoder over the environment's BDD encoder and
   records that the SMT model is built. */
void DrevPkg_set_smt_model_built(VamorEnv* env);
void DrevPkg_reset_smt_model_built(VamorEnv* env);
/* Runs the missing framework steps (read, flatten, encode; 1 when one
   fails), builds the SMT model when it is not built, installs the SMT
   evaluator and, unless the cone of influence defers it (without `force`),
   registers the SMT trace executors "smt" and "smt_r"; 0. */
int DrevPkg_build_smt_model(VamorEnv* env, bool force);
/* Installs in the trace manager the evaluator that computes the values of
   defines through the SMT encoder. */
void DrevPkg_install_smt_evaluator(VamorEnv* env, DrevEnc* enc);

/* The expression normalised through a temporary encoder over the
   environment's BDD encoder with the committed layers; `config` is a
   solver-option table or null. */
node_ptr DrevPkg_normalize_expr(VamorEnv* env, node_ptr expr, const DrevEncConfigEntry* config);
/* Parses `text` as an expression of the symbol table and prints its
   normalised form; 1 when it does not parse, has a type that cannot be
   normalised, or the encoder reports an error. */
int DrevPkg_normalize_expr_command(VamorEnv* env, SymbTable* st, const char* text);

/* Writes the SMT model in the solver's input format into the file (the
   output stream when null): the variables of the layers of `fsm`'s
   encoding at two steps, the initial condition, the invariant at both
   steps and the transition between them. 1 when the model is not built,
   the file cannot be opened or the writer reports an error. */
int DrevPkg_write_smt_model(VamorEnv* env, BeFsm* fsm, const char* filename);

/* SMT simulation of the environment's scalar machine over the global SMT
   encoder. Modes: DREV_SIMULATE_DETERMINISTIC, _RANDOM, _INTERACTIVE.

   Picks a first state satisfying INIT, INVAR and the constraint (a simple
   expression, or null) as the new current trace, printed with the default
   plugin when `print_trace`; 1 when the model is not built, the
   constraint does not parse or no initial state satisfies it. */
int DrevPkg_pick_state(VamorEnv* env, const char* constraint, int mode, bool show_all, bool print_trace);
/* Extends the current trace by `steps` transitions under the constraint
   (on the state a step leaves, or with `is_next` on the state it reaches);
   1 when there is nothing to extend, the constraint does not parse or a
   deadlock came before the last step. */
int DrevPkg_simulate(VamorEnv* env, const char* constraint, bool is_next, int steps, int mode, bool show_all,
                     bool print_trace);
/* Whether each constraint (a next-expression) can be met by a transition
   from the last state of the current trace: with `verbose` a table
   "#num\ttruth\tconstraint", else the digits 1 and 0 in a row; then a line
   break. */
void DrevPkg_print_constraints(VamorEnv* env, NodeList_ptr constraints, FILE* out, bool verbose);

/* ---------------------------------------------------------- formula dumps */

/* "(no format)", "drevlin" or "smtlib"; another code is an internal error. */
const char* drev_dump_format_name(VamorEnv* env, int format);
/* 0 for null, else the code of the name (any case); an unknown name is an
   internal error. */
int drev_dump_format_from_name(VamorEnv* env, const char* name);
/* Expands the file-name template into `buffer` ("@@" "@", "@F" the input
   file, "@f" its base name, "@k" the bound, "@l" the loop text, "@n" the
   property index or "undef" for -1), then appends the suffix and "." and
   the extension, each when given. A result that does not fit is fatal. */
void drev_dump_expand_filename(VamorEnv* env, int k, int l, int prop_idx, const char* filename_template,
                               const char* suffix, const char* extension, char* buffer, size_t size);
/* Writes the expression, encoded, into the file in the format; a file that
   cannot be written gives a warning on the output stream and no failure. */
void drev_dump_formula(DrevEnc* enc, node_ptr expr, const char* path, int format);
