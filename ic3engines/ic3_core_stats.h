// The options of section "ic3core" and the statistics of an IC3 search,
// shared by the Boolean core and the SMT engines so that both read the same
// settings and list the same entries in the same order.
#pragma once

#include <cstdint>

#include "ic3engines/ic3_types.h"

namespace drev::ic3 {

class OptionsManager;

// The options of section "ic3core" the searches read, taken at each prove.
struct IC3CoreSettings {
    bool use_relind = true;
    bool try_norelind = false;
    bool short_cex = false;
    bool use_ctg = false;
    std::uint32_t solve_approx_limit = 0;
    std::uint32_t max_frames = 0;
    std::uint32_t indgen_down_maxfail = 3;
    std::uint32_t indgen_maxiter = 0;
    std::uint32_t genmodel_maxfail = 2;
    std::uint32_t genmodel_maxiter = 32;
    std::uint32_t min_k = 0;
    std::uint32_t max_k = 0;
};

IC3CoreSettings read_core_settings(const OptionsManager &options);

// The counters and CPU times of one search.
struct IC3CoreCounters {
    std::uint32_t num_solve_calls = 0, num_solve_sat_calls = 0, num_solve_unsat_calls = 0, num_added_cubes = 0,
                  num_subsumed_cubes = 0, num_added_ctgs = 0, num_reset_main = 0, num_gc_frame = 0,
                  num_try_blocking = 0, live_reached_k = 0, num_seeded_cubes = 0;
    double solve_time = 0, solve_sat_time = 0, solve_unsat_time = 0, rec_block_cube_time = 0,
           generalize_model_time = 0, generalize_and_push_time = 0, ctg_time = 0, propagate_forward_time = 0,
           try_blocking_time = 0, gc_frame_time = 0, prove_time = 0;
};

// The statistics list of a search: live_reached_k first for a liveness
// property, the two CTG entries only when CTGs are on.
Stats core_stats(const IC3CoreCounters &c, bool ctg, bool liveness);

} // namespace drev::ic3
