// Writing BMC problems to files: DIMACS CNF with a table from CNF variables
// back to model variables and times, or the problem's circuit as a daVinci
// or GDL graph. File names come from templates with "@" macros.
#ifndef CORE_BMC_BMC_DUMP_H
#define CORE_BMC_BMC_DUMP_H

#include <cstdio>
#include <string>

#include "core/be/cnf.h"

class BeEnc;
class VamorEnv;

enum Bmc_DumpType { BMC_DUMP_NONE = 0, BMC_DUMP_DIMACS = 1, BMC_DUMP_DA_VINCI = 2, BMC_DUMP_GDL = 3 };

/* The file name of a template at bound k and loopback l for the property of
   database index `prop_index` (-1: none), without extension: "@@" is "@",
   "@F" the input file, "@f" its base name, "@k" the bound, "@l" the
   loopback's text and "@n" the index or "undef". */
std::string Bmc_expand_dump_filename(VamorEnv* env, const char* templ, int k, int l, int prop_index);

/* Writes the problem of the CNF record; `invariant` problems always have
   length 1. Nothing for BMC_DUMP_NONE. False when the file could not be
   written whole: a warning on the output for a dump beside a check, the
   error "Unable to open (write) file ..." when the dump is `required`, all
   the command makes. */
bool Bmc_DumpProblem(BeEnc* enc, const Be_Cnf* cnf, int prop_index, bool invariant, int k, int l, int dump_type,
                     const char* templ, bool required = false);
void bmc_dump_dimacs(BeEnc* enc, const Be_Cnf* cnf, int length, FILE* out);
/* 0 when written, 1 after the warning or (`required`) the error. */
int bmc_dump_dimacs_file(BeEnc* enc, const Be_Cnf* cnf, const char* path, int length, bool required = false);

#endif
