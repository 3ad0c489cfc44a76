// Frame records, frame maintenance and the text forms of the core.
#include <algorithm>
#include <iomanip>
#include <sstream>

#include "ic3engines/cnf_manager.h"
#include "ic3engines/ic3_core.h"
#include "ic3engines/model_manager.h"
#include "ic3engines/smt_model_manager.h"
#include "smt/utils/resources.h"

namespace drev::ic3 {

FrameCube::FrameCube(const Cube &c) : lits(c)
{
    for (AigLiteral l : c) sig |= 1u << (aig_node(l)->id & 31);
}

bool FrameCube::subsumes(const FrameCube &other) const
{
    if (other.lits.size() < lits.size() || (sig & ~other.sig) != 0) return false;
    if (lits.empty()) return true;
    if (other.lits.empty()) return false;
    for (AigLiteral l : lits) {
        if (std::find(other.lits.begin(), other.lits.end(), l) == other.lits.end()) return false;
    }
    return true;
}

void IC3Core::add_cube_to_frame(int level, FrameCube &rec)
{
    rec.clause = state_.add_cube_clause(rec.lits, -state_.frame_acts[level]);
    state_.frames[level].push_back(std::move(rec));
}

// A candidate goes into frame 1 when init excludes it and its next-state
// copy is unsatisfiable with init and one step: then no state reachable in
// at most one step lies in it, as frame 1 requires.
void IC3Core::seed_first_frame()
{
    IC3CoreState &s = state_;
    if (!s.seed_cubes) return;
    for (const Cube &c : s.seed_cubes()) {
        if (c.empty() || s.intersects_init(c)) continue;
        // Without a cube to narrow, a precise query answers "not blocked"
        // (false) or "blocked" (undefined: no narrowed cube).
        if (!lb_is_false(try_blocking(c, 1, nullptr, nullptr, true, nullptr, nullptr, true))) {
            ++s.num_seeded_cubes;
            add_blocked_cube(c, 1);
        }
    }
}

// A cube blocked at `level` is blocked at every lower level too (frames
// below are stronger), so it subsumes the weaker cubes of frames 1..level,
// which become inactive; a frame is cleaned once half its records are.
void IC3Core::add_blocked_cube(const Cube &cube, int level)
{
    std::vector<Cube> images;
    if (!state_.cube_images || !state_.cube_images(cube, level, images) || images.empty()) {
        add_one_blocked_cube(cube, level);
        return;
    }
    // The cube and its images subsume the records each holds all the
    // literals of: each record is tested against the cubes indexed under
    // one of its literals (each cube under its literal the fewest of the
    // cubes hold), not against every cube of the orbit.
    //
    // A record blocked with an orbit is tested for the whole orbit: when
    // one cube of the new orbit P subsumes a cube d of it, the image of
    // that cube under an automorphism g subsumes g(d), and so every cube
    // of d's orbit is subsumed by a cube of P; when none subsumes d, none
    // subsumes any other cube of d's orbit either (g(p) within g(d) puts p
    // within d). One subsumption test answers for all the records of an
    // orbit, which hold n!/(n-k)! cubes for a lemma over k of n processes.
    IC3CoreState &s = state_;
    const std::uint64_t orbit = ++s.orbits_blocked;
    std::vector<FrameCube> recs;
    recs.reserve(images.size() + 1);
    recs.emplace_back(cube);
    for (const Cube &c : images) recs.emplace_back(c);
    for (FrameCube &r : recs) r.orbit = orbit;
    HashMap<std::uint64_t, bool> orbit_subsumed;
    HashMap<AigLiteral, std::uint32_t> count;
    for (const FrameCube &r : recs)
        for (AigLiteral l : r.lits) ++count[l];
    HashMap<AigLiteral, std::vector<std::uint32_t>> by_lit;
    for (std::uint32_t k = 0; k < recs.size(); ++k) {
        if (recs[k].lits.empty()) continue;
        AigLiteral key = recs[k].lits[0];
        for (AigLiteral l : recs[k].lits)
            if (count[l] < count[key]) key = l;
        by_lit[key].push_back(k);
    }
    for (int i = 1; i <= level; ++i) {
        for (FrameCube &d : s.frames[i]) {
            if (!d.active) continue;
            bool gone = false;
            auto known = d.orbit ? orbit_subsumed.find(d.orbit) : orbit_subsumed.end();
            if (known != orbit_subsumed.end()) {
                gone = known->second;
            } else {
                for (AigLiteral l : d.lits) {
                    auto it = by_lit.find(l);
                    if (it == by_lit.end()) continue;
                    for (std::uint32_t k : it->second) {
                        if (recs[k].subsumes(d)) {
                            gone = true;
                            break;
                        }
                    }
                    if (gone) break;
                }
                if (d.orbit) orbit_subsumed.emplace(d.orbit, gone);
            }
            if (gone) {
                d.active = false;
                ++s.num_subsumed_cubes;
                ++s.frame_dead[i];
            }
        }
        if (2 * s.frame_dead[i] >= std::int64_t(s.frames[i].size())) gc_frame(i);
    }
    for (FrameCube &r : recs) {
        add_cube_to_frame(level, r);
        ++s.num_added_cubes;
    }
}

void IC3Core::add_one_blocked_cube(const Cube &cube, int level)
{
    IC3CoreState &s = state_;
    FrameCube rec(cube);
    for (int i = 1; i <= level; ++i) {
        for (FrameCube &d : s.frames[i]) {
            if (d.active && rec.subsumes(d)) {
                d.active = false;
                ++s.num_subsumed_cubes;
                ++s.frame_dead[i];
            }
        }
        if (2 * s.frame_dead[i] >= std::int64_t(s.frames[i].size())) gc_frame(i);
    }
    add_cube_to_frame(level, rec);
    ++s.num_added_cubes;
}

void IC3Core::gc_frame(int level)
{
    CpuTimer timer(state_.gc_frame_time);
    IC3CoreState &s = state_;
    ++s.num_gc_frame;
    s.solver->begin_cleanup(s.frame_acts[level]);
    Frame &f = s.frames[level];
    size_t kept = 0;
    std::vector<int> lits;
    for (size_t j = 0; j < f.size(); ++j) {
        FrameCube &r = f[j];
        const std::vector<int> *clause = nullptr;
        if (!r.clause) {
            lits.clear();
            for (AigLiteral l : r.lits) lits.push_back(-s.cnf->lookup(l));
            clause = &lits;
        }
        ClauseHandle h = s.solver->cleanup_clause(r.clause, clause, r.active);
        if (r.active) {
            r.clause = h;
            if (kept != j) f[kept] = std::move(r);
            ++kept;
        }
    }
    f.resize(kept);
    s.frame_dead[level] = 0;
    s.frame_epochs[level] = ++s.epochs_made;
    if (int act = s.solver->end_cleanup()) s.frame_acts[level] = act;
}

std::string IC3CoreState::cube_to_string(const Cube &c) const
{
    std::ostringstream os;
    os << "[ ";
    auto *smt = dynamic_cast<SmtModelManager *>(model);
    for (AigLiteral l : c) {
        if (aig_is_negated(l)) os << "~";
        os << aig_node(l)->id;
        if (smt) {
            const Term *t = smt->to_term(aig_positive(l));
            os << "{" << (t ? smt->term_manager()->term_to_string(t) : std::string("?")) << "}";
        }
        os << " ";
    }
    os << "]";
    return os.str();
}

void IC3Core::print_progress(int depth)
{
    if (logger_->verbosity < 3) return;
    IC3CoreState &s = state_;
    std::ostringstream line;
    if (depth != 0) {
        line << std::setw(4) << depth << " :";
    } else {
        line << " ... :";
    }
    for (size_t i = 0; i < s.frames.size(); ++i) line << " " << (std::int64_t(s.frames[i].size()) - s.frame_dead[i]);
    if (s.is_liveness()) line << " (" << s.live_reached_k << ")";
    Logger &log = logger_->section("IC3");
    log << line.str();
    if (progress_printer_) progress_printer_->print(log);
    log << endl;
}

} // namespace drev::ic3
