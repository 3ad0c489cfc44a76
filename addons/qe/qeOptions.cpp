/*
 * Registers, unregisters and reads the elimination options through tables that tie an option name
 * and its default to a field of the engine's record. Each of the three engines has the same four
 * operations, and the package-level functions at the end run "qe.engine" first and then the
 * engines in turn. A getter begins with the default record and overwrites it with the handler's
 * values, so defaults and registered options come from one set of tables for the Boolean settings.
 * The structural record nests copies of the other two engines' records, filled from the same
 * "qe.drev.*" and "qe.hybrid.*" options.
 */
#include "addons/qe/qeOptions.h"

#include <cstring>
#include <iterator>

#include "core/opt/OptsHandler.h"

namespace {

// The array lengths are repeated by hand as the count argument of each registration (3, 3 and 2),
// so a new entry needs its count raised too.
const Opts_EnumRec kEngines[] = {{"drev", QE_ENGINE_DREV}, {"hybrid", QE_ENGINE_HYBRID},
                                 {"structural", QE_ENGINE_STRUCTURAL}};
const Opts_EnumRec kDrevEngines[] = {{"fm", QE_DREV_FM}, {"lw", QE_DREV_LW}, {"allsmt", QE_DREV_ALLSMT}};
// No "structural" here: the core engine receives the structural engine's sub-problems, so it has
// to be one of the other two.
const Opts_EnumRec kCoreEngines[] = {{"drev", QE_ENGINE_DREV}, {"hybrid", QE_ENGINE_HYBRID}};

/* A Boolean option, its default, and the field of its record. */
template <class R>
struct BoolKey {
  const char* name;
  bool def;
  // A pointer to member lets one loop write any Boolean of R: with k.field =
  // &QeHybridOptions::backjumping, r.*k.field is r.backjumping.
  bool R::*field;
};

// A new Boolean setting needs only a field in the record and a row here; registration, removal,
// defaults and reading all loop over the table.
const BoolKey<QeDrevOptions> kDrevBools[] = {
    {"qe.drev.toplevel_propagation_enabled", false, &QeDrevOptions::toplevel_propagation},
    {"qe.drev.boolean_simplifications_enabled", false, &QeDrevOptions::boolean_simplifications},
    {"qe.drev.remove_redundant_constraints_enabled", false, &QeDrevOptions::remove_redundant_constraints}};
// Split from the later table so that the integer option can be registered between the two, which
// keeps the registration order fixed.
const BoolKey<QeHybridOptions> kHybridBools[] = {
    {"qe.hybrid.partitioning_enabled", false, &QeHybridOptions::partitioning},
    {"qe.hybrid.dagostino_enabled", false, &QeHybridOptions::dagostino},
    {"qe.hybrid.threshold_enabled", false, &QeHybridOptions::threshold_enabled}};
// after "qe.hybrid.threshold_value"
const BoolKey<QeHybridOptions> kHybridLaterBools[] = {
    {"qe.hybrid.backjumping_enabled", false, &QeHybridOptions::backjumping}};
// The only Boolean default that is true in these tables is low_level; the others have to be
// switched on.
const BoolKey<StructuralOptions> kStructuralBools[] = {
    {"qe.structural.low_level_enabled", true, &StructuralOptions::low_level},
    {"qe.structural.analyze_conjuncts_enabled", false, &StructuralOptions::analyze_conjuncts},
    {"qe.structural.preassert_conjuncts_enabled", false, &StructuralOptions::preassert_conjuncts},
    {"qe.structural.incrementality_enabled", false, &StructuralOptions::incrementality},
    {"qe.structural.inlining_enabled", false, &StructuralOptions::inlining}};
// after "qe.structural.inlining_value"
const BoolKey<StructuralOptions> kStructuralLaterBools[] = {
    {"qe.structural.genbdds_enabled", false, &StructuralOptions::genbdds},
    {"qe.structural.varsampling_enabled", false, &StructuralOptions::varsampling},
    {"qe.structural.dnf_enabled", false, &StructuralOptions::dnf},
    {"qe.structural.dagostino_enabled", false, &StructuralOptions::dagostino},
    {"qe.structural.assert_conjuncts_enabled", false, &StructuralOptions::assert_conjuncts}};

constexpr const char* kEngine = "qe.engine";
constexpr const char* kDrevEngine = "qe.drev.engine";
constexpr const char* kThresholdValue = "qe.hybrid.threshold_value";
constexpr const char* kCoreEngine = "qe.structural.core_engine";
constexpr const char* kInliningValue = "qe.structural.inlining_value";

/* False at the first option the handler refuses (the later ones are not
   registered). */
template <class R, size_t N>
bool register_bools(OptsHandler* opts, const BoolKey<R> (&keys)[N]) {
  for (const auto& k : keys)
    if (!OptsHandler_register_bool_option(opts, k.name, k.def, true)) return false;
  return true;
}
// Goes through the whole table whatever happened at registration, unlike register_bools, which
// stops early.
template <class R, size_t N>
void unregister_bools(OptsHandler* opts, const BoolKey<R> (&keys)[N]) {
  for (const auto& k : keys) OptsHandler_unregister_option(opts, k.name);
}
// Overwrites just the fields named in the table; integer and enum fields of the record are left to
// the caller.
template <class R, size_t N>
void read_bools(OptsHandler* opts, const BoolKey<R> (&keys)[N], R& r) {
  for (const auto& k : keys) r.*k.field = OptsHandler_get_bool_option_value(opts, k.name);
}
template <class R, size_t N>
void default_bools(const BoolKey<R> (&keys)[N], R& r) {
  for (const auto& k : keys) r.*k.field = k.def;
}

}  // namespace

// ------------------------------------------------------------ SMT engine

void Qe_Drev_register_options(OptsHandler* opts) {
  // each option is tried, whatever the fate of the others
  OptsHandler_register_enum_option(opts, kDrevEngine, "allsmt", kDrevEngines, 3, true);
  // The result is ignored on purpose here, whereas the hybrid and structural engines go through
  // register_bools and stop at a refusal.
  for (const auto& k : kDrevBools) OptsHandler_register_bool_option(opts, k.name, k.def, true);
}
void Qe_Drev_unregister_options(OptsHandler* opts) {
  OptsHandler_unregister_option(opts, kDrevEngine);
  unregister_bools(opts, kDrevBools);
}
QeDrevOptions Qe_Drev_default_options() {
  // The engine has to agree with the "allsmt" default given at registration; the three Booleans
  // are set again from the table on the next line.
  QeDrevOptions r{QE_DREV_ALLSMT, false, false, false};
  default_bools(kDrevBools, r);
  return r;
}
QeDrevOptions Qe_Drev_get_options(OptsHandler* opts) {
  QeDrevOptions r = Qe_Drev_default_options();
  r.engine = OptsHandler_get_enum_option_value(opts, kDrevEngine);
  read_bools(opts, kDrevBools, r);
  return r;
}

// ------------------------------------------------------------ hybrid engine

void Qe_Hybrid_register_options(OptsHandler* opts) {
  // The && chain keeps the order: first Booleans, then the threshold, then backjumping. If the
  // threshold is refused, "qe.hybrid.backjumping_enabled" is not registered either.
  if (register_bools(opts, kHybridBools) && OptsHandler_register_int_option(opts, kThresholdValue, 300, true))
    register_bools(opts, kHybridLaterBools);
}
void Qe_Hybrid_unregister_options(OptsHandler* opts) {
  unregister_bools(opts, kHybridBools);
  OptsHandler_unregister_option(opts, kThresholdValue);
  unregister_bools(opts, kHybridLaterBools);
}
QeHybridOptions Qe_Hybrid_default_options() {
  // The 300 is written a second time in the registration; change both together, or the default
  // record and the default option disagree.
  QeHybridOptions r{false, false, false, 300, false};
  default_bools(kHybridBools, r);
  default_bools(kHybridLaterBools, r);
  return r;
}
QeHybridOptions Qe_Hybrid_get_options(OptsHandler* opts) {
  QeHybridOptions r = Qe_Hybrid_default_options();
  read_bools(opts, kHybridBools, r);
  read_bools(opts, kHybridLaterBools, r);
  r.threshold_value = OptsHandler_get_int_option_value(opts, kThresholdValue);
  return r;
}

// ------------------------------------------------------------ structural engine

void Structural_register_options(OptsHandler* opts) {
  // One chain again: a refused core engine means that no other "qe.structural.*" option is
  // registered.
  if (OptsHandler_register_enum_option(opts, kCoreEngine, "hybrid", kCoreEngines, 2, true) &&
      register_bools(opts, kStructuralBools) && OptsHandler_register_int_option(opts, kInliningValue, 0, true))
    register_bools(opts, kStructuralLaterBools);
}
void Structural_unregister_options(OptsHandler* opts) {
  OptsHandler_unregister_option(opts, kCoreEngine);
  unregister_bools(opts, kStructuralBools);
  OptsHandler_unregister_option(opts, kInliningValue);
  unregister_bools(opts, kStructuralLaterBools);
}
StructuralOptions Structural_default_options() {
  // Value-initialisation clears the whole record first, so a field added later without a table row
  // begins as zero or false rather than indeterminate.
  StructuralOptions r{};
  r.core_engine = QE_ENGINE_HYBRID;
  r.drev_opts = Qe_Drev_default_options();
  r.hybrid_opts = Qe_Hybrid_default_options();
  default_bools(kStructuralBools, r);
  default_bools(kStructuralLaterBools, r);
  r.inlining_value = 0;
  return r;
}
StructuralOptions Structural_get_options(OptsHandler* opts) {
  StructuralOptions r = Structural_default_options();
  r.core_engine = OptsHandler_get_enum_option_value(opts, kCoreEngine);
  // Read from the same options as the top-level SMT record, so a user's "qe.drev.*" setting
  // applies both when that engine is chosen directly and when it serves as the core.
  r.drev_opts = Qe_Drev_get_options(opts);
  r.hybrid_opts = Qe_Hybrid_get_options(opts);
  read_bools(opts, kStructuralBools, r);
  read_bools(opts, kStructuralLaterBools, r);
  r.inlining_value = OptsHandler_get_int_option_value(opts, kInliningValue);
  return r;
}

// Order and repetition of letters do not matter, but case does. "AH" gives conjunct analysis and
// the hybrid core with everything else off; a null or empty string gives the SMT core with
// "allsmt", which differs from the default record's hybrid core. Fields without a letter, such as
// low_level, inlining_value and threshold_value, keep what the caller put there, so the record
// must be initialised beforehand.
void Structural_options_from_letters(StructuralOptions* r, const char* letters) {
  auto has = [letters](char c) { return letters != nullptr && std::strchr(letters, c) != nullptr; };
  r->analyze_conjuncts = has('A');
  r->preassert_conjuncts = has('P');
  r->incrementality = has('I');
  r->inlining = has('L');
  r->genbdds = has('B');
  r->dnf = has('D');
  // Sets the structural engine's own flag; the field of the same name in hybrid_opts is untouched.
  r->dagostino = has('G');
  r->assert_conjuncts = has('C');
  r->core_engine = has('H') ? QE_ENGINE_HYBRID : QE_ENGINE_DREV;
  // Replaces the whole SMT record, so settings read earlier from "qe.drev.*" are lost in either
  // branch.
  if (has('E')) r->drev_opts = QeDrevOptions{QE_DREV_LW, true, true, false};
  else r->drev_opts = QeDrevOptions{QE_DREV_ALLSMT, false, false, false};
  r->hybrid_opts.threshold_enabled = has('T');
  r->hybrid_opts.backjumping = has('J');
  // No letter turns this on, so it is cleared whatever the record held.
  r->varsampling = false;
}

// ------------------------------------------------------------ the package

void Qe_register_options(OptsHandler* opts) {
  OptsHandler_register_enum_option(opts, kEngine, "hybrid", kEngines, 3, true);
  Qe_Drev_register_options(opts);
  Qe_Hybrid_register_options(opts);
  Structural_register_options(opts);
}
void Qe_unregister_options(OptsHandler* opts) {
  OptsHandler_unregister_option(opts, kEngine);
  Qe_Drev_unregister_options(opts);
  Qe_Hybrid_unregister_options(opts);
  Structural_unregister_options(opts);
}
QeOptions Qe_default_options() {
  // The fields are given by position, so this list and the one in Qe_get_options must follow the
  // declaration order of QeOptions.
  return {QE_ENGINE_HYBRID, Qe_Drev_default_options(), Qe_Hybrid_default_options(), Structural_default_options()};
}
QeOptions Qe_get_options(OptsHandler* opts) {
  return {OptsHandler_get_enum_option_value(opts, kEngine), Qe_Drev_get_options(opts), Qe_Hybrid_get_options(opts),
          Structural_get_options(opts)};
}
