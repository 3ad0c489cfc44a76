// In-memory AIGER model (format version 1.9) with its reader and writer.
#pragma once

#include <cstddef>
#include <cstdio>

extern "C" {

typedef void *(*aiger_malloc)(void *mem_mgr, size_t size);
typedef void (*aiger_free)(void *mem_mgr, void *ptr, size_t size);
typedef int (*aiger_get)(void *client_state);
typedef int (*aiger_put)(char ch, void *client_state);

struct aiger_symbol {
  unsigned lit;
  unsigned next;
  unsigned reset;
  unsigned size;
  unsigned *lits;
  char *name;
};

struct aiger_and {
  unsigned lhs;
  unsigned rhs0;
  unsigned rhs1;
};

struct aiger_type {
  unsigned input : 1;
  unsigned latch : 1;
  unsigned and_ : 1;
  unsigned mark : 1;
  unsigned onstack : 1;
  unsigned idx;
};

struct aiger_record {
  unsigned maxvar;
  unsigned num_inputs, num_latches, num_outputs, num_ands;
  unsigned num_bad, num_constraints, num_justice, num_fairness;
  aiger_symbol *inputs, *latches, *outputs, *bad, *constraints, *justice, *fairness;
  aiger_and *ands;
  char **comments;
  aiger_type *types;
  // capacities
  unsigned size_types, size_inputs, size_latches, size_outputs, size_ands;
  unsigned size_bad, size_constraints, size_justice, size_fairness;
  unsigned size_comments, num_comments;
  unsigned char *coi;
  unsigned size_coi;
  void *mem_mgr;
  aiger_malloc malloc_callback;
  aiger_free free_callback;
  char *error;
};

enum aiger_mode { aiger_binary_mode = 0, aiger_ascii_mode = 1, aiger_stripped_mode = 2 };

aiger_record *aiger_record_create_with_memory(void *mem_mgr, aiger_malloc m, aiger_free f);
aiger_record *aiger_record_create(void);
void aiger_record_destroy(aiger_record *r);

void aiger_record_add_input(aiger_record *r, unsigned lit, const char *name);
void aiger_record_add_latch(aiger_record *r, unsigned lit, unsigned next, const char *name);
void aiger_record_set_latch_reset(aiger_record *r, unsigned lit, unsigned reset);
void aiger_record_add_output(aiger_record *r, unsigned lit, const char *name);
void aiger_record_add_bad(aiger_record *r, unsigned lit, const char *name);
void aiger_record_add_constraint(aiger_record *r, unsigned lit, const char *name);
void aiger_record_add_justice(aiger_record *r, unsigned size, const unsigned *lits, const char *name);
void aiger_record_add_fairness(aiger_record *r, unsigned lit, const char *name);
void aiger_record_add_and(aiger_record *r, unsigned lhs, unsigned rhs0, unsigned rhs1);
void aiger_record_add_comment(aiger_record *r, const char *text);

const char *aiger_record_version(void);
const char *aiger_record_error_message(aiger_record *r);
int aiger_record_lit_kind(aiger_record *r, unsigned lit);
aiger_symbol *aiger_record_is_input(aiger_record *r, unsigned lit);
aiger_symbol *aiger_record_is_latch(aiger_record *r, unsigned lit);
aiger_and *aiger_record_is_and(aiger_record *r, unsigned lit);
const char *aiger_record_symbol(aiger_record *r, unsigned lit);
unsigned char *aiger_record_coi(aiger_record *r);
const char *aiger_record_id_text(aiger_record *r, unsigned lit);
int aiger_record_is_reencoded(aiger_record *r);
const char *aiger_record_check(aiger_record *r);

/* Where the reader found each entry, for the check it runs after a read:
   every entry before the AND gates is one line of its section (the first
   line of each is given), and so is each AND gate in the ASCII format. A
   binary gate's inputs are below its output, so the check can refuse only a
   gate that takes its own output: those are listed with the character
   their definition starts at, in the order read. */
struct aiger_and_place {
  unsigned index, character;
};
struct aiger_read_places {
  unsigned latch_line, output_line, bad_line, constraint_line, justice_line, fairness_line;
  unsigned and_line;
  int binary;
  const aiger_and_place *self_ands;
  size_t num_self_ands;
};
/* aiger_record_check whose messages begin with the line (or, for a binary
   AND gate, the character) of the entry they are about. */
const char *aiger_record_check_read(aiger_record *r, const aiger_read_places *places);
void aiger_record_reencode(aiger_record *r);
unsigned aiger_record_strip(aiger_record *r);

const char *aiger_record_read(aiger_record *r, void *state, aiger_get get);
const char *aiger_record_read_from_file(aiger_record *r, FILE *file);
const char *aiger_record_open_and_read(aiger_record *r, const char *path);

int aiger_record_write(aiger_record *r, int mode, void *state, aiger_put put);
int aiger_record_write_to_file(aiger_record *r, int mode, FILE *file);
int aiger_record_write_to_string(aiger_record *r, int mode, char *buffer, size_t size);
int aiger_record_open_and_write(aiger_record *r, const char *path);
int aiger_record_write_symbols_to_file(aiger_record *r, FILE *file);

}  // extern "C"
