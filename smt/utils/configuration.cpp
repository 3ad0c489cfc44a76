/*
 * Builds configuration records whose nested parts point back at the records enclosing them, and
 * copies records by value. Constructors pass `this` and the root down the tree; a copy first
 * builds its own tree, then assigns.
 */
#include "smt/utils/configuration.h"

namespace drev {

BvConfig::BvConfig(TheoryConfig *o, Configuration *root) : lazydpll(root), owner(o)
{
    lazydpll.branching_random_frequency = 0;
}

bool BvConfig::bit_blasts_eagerly() const
{
    const TheoryConfig *theory = owner.get();
    // Without an owner at either level nothing counts as interpolating, and `eager` alone decides.
    const bool interpolating = theory && theory->owner.get() && theory->owner->interpolation;
    return eager && !interpolating;
}

FpConfig::FpConfig(TheoryConfig *o, Configuration *root) : bv_encoding(o, root), owner(o)
{
    bv_encoding.bit_blast_mode = 2;
    DpllConfig &d = bv_encoding.lazydpll;
    d.restart_strategy = 3;
    d.branching_cache_phase = 1;
    d.glucose_var_activity = true;
    d.glucose_learnt_minimization = true;
    // The encoding's own constructor has already run and set this to 0, so 0.01 is what remains
    // here.
    d.branching_random_frequency = 0.01;
}

TheoryConfig::TheoryConfig(Configuration *o)
    : owner(o), euf(this), la(this), arr(this), bv(this, o), fp(this, o)
{
}

Configuration::Configuration() : preprocessor(this), dpll(this), theory(this) {}

Configuration::Configuration(const Configuration &other) : Configuration()
{
    *this = other;
}

// Written out by hand: a field added to Configuration must be added here too, or copies silently
// keep its default.
Configuration &Configuration::operator=(const Configuration &other)
{
    if (this == &other) {
        return *this;
    }
    verbosity = other.verbosity;
    proof_generation = other.proof_generation;
    interpolation = other.interpolation;
    model_generation = other.model_generation;
    bool_model_generation = other.bool_model_generation;
    unsat_core_generation = other.unsat_core_generation;
    shallow_incrementality = other.shallow_incrementality;
    random_seed = other.random_seed;
    debug = other.debug;
    preprocessor = other.preprocessor;
    dpll = other.dpll;
    theory = other.theory;
    printer = other.printer;
    return *this;
}

} // namespace drev
