// Clauses for bit-blasted AIG literals: a Tseitin encoding with multi-input
// AND gates, and a cut-based encoding that maps the graph onto 4-input
// functions and writes each function's clauses from the structure library.
// Both share the clausifier's literal map, so a node receives its variable
// and clauses once and later conversions reuse them.
#pragma once

#include <vector>

#include "smt/aig/aig_cuts.h"
#include "smt/aig/aig_manager.h"
#include "smt/bv/clause_sink.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/hash_table.h"

namespace drev::bv {

using AigNodeLiteralMap = HashMap<const AigNode *, int>;

// The per-call tables of the generators, kept by a client that converts
// many roots so that each call empties them instead of building them anew.
// Only storage carries over from one call to the next, never contents.
struct CnfScratch {
    std::vector<AigLiteral> stack;
    std::vector<AigLiteral> work;
    AigManager::ReferenceMap references;
    AigManager::CutMap cuts;
    std::vector<const AigNode *> collected;
    std::vector<int> literals;
    // Emptied cut lists of earlier calls, reused with their storage (a
    // bounded number, so one large cone does not pin its memory).
    std::vector<AigManager::CutList> spare_lists;
};

struct CnfContext {
    TermManager *tm;
    ClauseSink *sink;
    AigNodeLiteralMap *literal_map;
    // Nodes newly entered into the literal map are appended here (none when
    // no scope is open).
    std::vector<const AigNode *> *scope;
    // The DPLL literal of the root, negated for a complemented root.
    int output = 0;
    // When set, this node receives this literal instead of a new variable.
    const AigNode *preset_node = nullptr;
    int preset_literal = 0;
    // Reused tables, or none (the generator then uses its own).
    CnfScratch *scratch = nullptr;
};

// The root must not be a constant literal.
void tseitin_cnf(AigManager &aig, AigLiteral root, CnfContext &ctx);
void cut_cnf(AigManager &aig, AigLiteral root, CnfContext &ctx);

// The cut-based conversion of a word equality between words of leaves:
// `root`, neither constant nor mapped, is read as the AND of the literals
// below its run of uncomplemented AND nodes (for a word equality, its bit
// equivalences). When each of them is an input or converted, or the
// exclusive or of two such literals, the root gets one wide AND over them
// and each exclusive or the four clauses of that function, and the result
// is true; otherwise nothing is converted and the result is false (the
// caller converts the root by cut_cnf). Same contract as the generators:
// the output literal, the assignment rule with the preset, the scope.
bool equality_cut_cnf(AigManager &aig, AigLiteral root, CnfContext &ctx);

} // namespace drev::bv
