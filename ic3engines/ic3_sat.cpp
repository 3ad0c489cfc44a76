// IC3 over MiniSat. The frames F_1 .. F_N are kept in one main solver in
// delta form: a lemma (the negation of a blocked cube) learnt at level k is
// guarded by the activation literal of frame k and belongs to every frame
// up to k, so F_i is queried by assuming the activation literals of frames
// i .. N. F_0 is the initial-state formula, assumed through its Tseitin
// literal. Two side solvers answer the questions that must not see the
// frames: the lifting solver (trans and the property, to widen a state of a
// satisfying assignment into a cube) and the init solver (does a cube meet
// an initial state?).
#include "ic3engines/ic3_sat.h"

#include <algorithm>
#include <iterator>
#include <iomanip>
#include <queue>
#include <sstream>
#include <unordered_map>
#include <typeinfo>

#include "smt/utils/resources.h"

namespace drev::ic3 {

using Minisat::lbool;
using Minisat::Lit;

namespace {

// Measures CPU time into one accumulator for the lifetime of the object.
struct Timer {
    double &acc;
    double start;
    explicit Timer(double &a) : acc(a), start(get_cpu_time()) {}
    ~Timer() { acc += get_cpu_time() - start; }
};

bool subsumes(const IC3Sat::StateCube &a, const IC3Sat::StateCube &b)
{
    return a.size() <= b.size() && std::includes(b.begin(), b.end(), a.begin(), a.end());
}

} // namespace

struct IC3Sat::Solvers {
    Minisat::Solver main, lift, init;
    CnfManager main_cnf, lift_cnf, init_cnf;
    Lit main_init, main_prop, lift_prop, init_init;
    unsigned temp_clauses = 0;

    Solvers(SmtModelManager &m, const Term *trans, const Term *prop)
        : main_cnf(m, main), lift_cnf(m, lift), init_cnf(m, init)
    {
        main.addClause(main_cnf.encode(trans, 0));
        main_init = main_cnf.encode(m.init(), 0);
        main_prop = main_cnf.encode(prop, 0);
        lift.addClause(lift_cnf.encode(trans, 0));
        lift_prop = lift_cnf.encode(prop, 0);
        init.addClause(init_cnf.encode(m.init(), 0));
    }
    // A clause that holds while the returned literal is assumed; retire()
    // switches it off for good.
    Lit temp_clause(Minisat::Solver &s, CnfManager &cnf, Minisat::vec<Lit> &lits)
    {
        Lit a = cnf.fresh_lit();
        lits.push(~a);
        s.addClause(lits);
        ++temp_clauses;
        return a;
    }
};

IC3Sat::IC3Sat(Logger &logger, SmtModelManager &model, OptionsManager &options) : Prover(logger, model, options) {}

IC3Sat::~IC3Sat() = default;

Lit IC3Sat::cur_lit(unsigned l) const
{
    Lit x = s_->main_cnf.state_lit(l >> 1, 0);
    return (l & 1) ? ~x : x;
}

Lit IC3Sat::next_lit(unsigned l) const
{
    Lit x = s_->main_cnf.state_lit(l >> 1, 1);
    return (l & 1) ? ~x : x;
}

// The cone of influence of the property: the state variables it reads, and
// transitively those read by the conjuncts of trans that constrain the
// next-state copy of a variable in the cone. The other conjuncts that speak
// of next states are left out of the frame solvers (they cannot matter for
// the property); conjuncts over the current state and inputs alone stay.
// The counterexample is replayed against the whole relation.
void IC3Sat::compute_cone()
{
    TermManager *tm = model_.term_manager();
    size_t n = model_.state_vars().size();
    std::unordered_map<uint64_t, size_t> cur, nxt;
    for (size_t i = 0; i < n; ++i) {
        cur[model_.state_vars()[i]->get_id()] = i;
        nxt[model_.next_vars()[i]->get_id()] = i;
    }
    auto support = [&](const Term *root, std::vector<size_t> &cs, std::vector<size_t> &ns) {
        TermSet seen;
        std::vector<const Term *> stack{root};
        while (!stack.empty()) {
            const Term *t = stack.back();
            stack.pop_back();
            if (!seen.insert(t).second) continue;
            if (auto it = cur.find(t->get_id()); it != cur.end()) cs.push_back(it->second);
            if (auto it = nxt.find(t->get_id()); it != nxt.end()) ns.push_back(it->second);
            for (uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_arg(i));
        }
    };
    std::vector<const Term *> conjuncts, stack{model_.trans()};
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        if (tm->symbol_tag(t->get_symbol()) == SymbolTag::AND) {
            for (uint64_t i = t->get_arity(); i-- > 0;) stack.push_back(t->get_arg(i));
        } else {
            conjuncts.push_back(t);
        }
    }
    std::vector<std::vector<size_t>> reads(conjuncts.size()), writes(conjuncts.size());
    std::vector<std::vector<size_t>> writers(n);
    for (size_t c = 0; c < conjuncts.size(); ++c) {
        support(conjuncts[c], reads[c], writes[c]);
        for (size_t i : writes[c]) writers[i].push_back(c);
    }
    in_cone_.assign(n, false);
    std::vector<size_t> todo, prop_reads, unused;
    support(model_.properties()[prop_index_].formula, prop_reads, unused);
    std::vector<char> taken(conjuncts.size(), 0);
    for (size_t c = 0; c < conjuncts.size(); ++c) {
        if (writes[c].empty()) {
            taken[c] = 1;
            prop_reads.insert(prop_reads.end(), reads[c].begin(), reads[c].end());
        }
    }
    auto add = [&](size_t i) {
        if (!in_cone_[i]) {
            in_cone_[i] = true;
            todo.push_back(i);
        }
    };
    for (size_t i : prop_reads) add(i);
    while (!todo.empty()) {
        size_t i = todo.back();
        todo.pop_back();
        for (size_t c : writers[i]) {
            if (taken[c]) continue;
            taken[c] = 1;
            for (size_t j : reads[c]) add(j);
            for (size_t j : writes[c]) add(j);
        }
    }
    cone_trans_ = tm->get_true_term();
    for (size_t c = 0; c < conjuncts.size(); ++c) {
        if (taken[c]) cone_trans_ = tm->make_and(cone_trans_, conjuncts[c]);
    }
}

// Whether init is a conjunction of state literals (as for circuits with
// reset values), which lets the init test go without a solver.
void IC3Sat::analyse_init()
{
    TermManager *tm = model_.term_manager();
    size_t n = model_.state_vars().size();
    std::unordered_map<uint64_t, size_t> pos;
    for (size_t i = 0; i < n; ++i) pos[model_.state_vars()[i]->get_id()] = i;
    init_lits_.assign(2 * n, false);
    init_is_cube_ = true;
    std::vector<const Term *> stack{model_.init()};
    while (!stack.empty() && init_is_cube_) {
        const Term *t = stack.back();
        stack.pop_back();
        SymbolTag tag = tm->symbol_tag(t->get_symbol());
        if (tag == SymbolTag::AND) {
            for (uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_arg(i));
            continue;
        }
        if (tag == SymbolTag::TRUE) continue;
        bool neg = tag == SymbolTag::NOT;
        const Term *v = neg ? t->get_arg(0) : t;
        auto it = pos.find(v->get_id());
        if (it == pos.end()) {
            init_is_cube_ = false;
            break;
        }
        init_lits_[2 * it->second + neg] = true;
    }
    for (size_t i = 0; i < n && init_is_cube_; ++i) {
        // Both phases required: no initial state at all.
        if (init_lits_[2 * i] && init_lits_[2 * i + 1]) init_is_cube_ = false;
    }
}

void IC3Sat::reset_solvers()
{
    const Term *prop = model_.properties()[prop_index_].formula;
    s_ = std::make_unique<Solvers>(model_, cone_trans_, prop);
    acts_.clear();
    for (size_t k = 0; k < frames_.size(); ++k) {
        acts_.push_back(s_->main_cnf.fresh_lit());
        for (const Record &r : frames_[k]) {
            if (r.dead || k == 0) continue;
            Minisat::vec<Lit> cl;
            cl.push(~acts_[k]);
            for (unsigned l : r.cube) cl.push(~cur_lit(l));
            s_->main.addClause(cl);
        }
    }
}

bool IC3Sat::solve_main(const std::vector<Lit> &assumptions)
{
    Timer t(solve_time_);
    double start = get_cpu_time();
    Minisat::vec<Lit> a;
    for (Lit l : assumptions) a.push(l);
    ++num_solve_calls_;
    bool sat = s_->main.solve(a);
    (sat ? solve_sat_time_ : solve_unsat_time_) += get_cpu_time() - start;
    ++(sat ? num_solve_sat_calls_ : num_solve_unsat_calls_);
    return sat;
}

void IC3Sat::assume_frame(std::vector<Lit> &a, int level) const
{
    if (level == 0) {
        a.push_back(s_->main_init);
        return;
    }
    for (size_t k = level; k < acts_.size(); ++k) a.push_back(acts_[k]);
}

bool IC3Sat::intersects_init(const StateCube &c)
{
    if (init_is_cube_) {
        // Init fixes some state literals and nothing else: a cube meets it
        // unless one of its literals is the complement of an initial one.
        for (unsigned l : c) {
            if (init_lits_[l ^ 1]) return false;
        }
        return true;
    }
    Minisat::vec<Lit> a;
    for (unsigned l : c) {
        Lit x = s_->init_cnf.state_lit(l >> 1, 0);
        a.push((l & 1) ? ~x : x);
    }
    return s_->init.solve(a);
}

// The full state (and, with_next false, nothing else) of the main solver's
// model in frame 0.
IC3Sat::StateCube IC3Sat::model_cube(bool)
{
    StateCube c;
    for (size_t i = 0; i < s_->main_cnf.num_state(); ++i) {
        if (!in_cone_[i]) continue;
        c.push_back(2 * i + (s_->main.modelValue(s_->main_cnf.state_lit(i, 0)) == l_True ? 0 : 1));
    }
    return c;
}

// Widens a full state, together with the inputs of the same model, into the
// cube of the state literals the lifting solver needs to force the target
// cube in the next state (or, without a target, the violation of the
// property). Should the relation not force it (non-determinism), the full
// state is kept.
IC3Sat::StateCube IC3Sat::lift(const StateCube &full, const std::vector<Lit> &inputs, const StateCube *target)
{
    Timer t(generalize_model_time_);
    CnfManager &cnf = s_->lift_cnf;
    Minisat::vec<Lit> a;
    for (Lit l : inputs) a.push(l);
    for (unsigned l : full) {
        Lit x = cnf.state_lit(l >> 1, 0);
        a.push((l & 1) ? ~x : x);
    }
    Lit act = Minisat::lit_Undef;
    if (target) {
        Minisat::vec<Lit> cl;
        for (unsigned l : *target) {
            Lit x = cnf.state_lit(l >> 1, 1);
            cl.push((l & 1) ? x : ~x);
        }
        act = s_->temp_clause(s_->lift, cnf, cl);
        a.push(act);
    } else {
        a.push(s_->lift_prop);
    }
    StateCube out;
    if (s_->lift.solve(a)) {
        out = full;
    } else {
        std::vector<char> in_core(2 * cnf.num_state() + 2, 0);
        for (int k = 0; k < s_->lift.conflict.size(); ++k) {
            Lit l = ~s_->lift.conflict[k];
            int i = cnf.state_index(Minisat::var(l), 0);
            if (i >= 0) in_core[2 * i + (Minisat::sign(l) ? 1 : 0)] = 1;
        }
        for (unsigned l : full) {
            if (in_core[l]) out.push_back(l);
        }
    }
    if (target) s_->lift.addClause(~act);
    return out;
}

// Is c blocked relative to F_{level-1}: F_{level-1} & !c & T & c' unsat?
// With reduce, c shrinks to the literals whose next-state copies the
// refutation used (kept disjoint from the initial states).
bool IC3Sat::relatively_inductive(StateCube &c, int level, bool reduce)
{
    std::vector<Lit> a;
    assume_frame(a, level - 1);
    Lit act = Minisat::lit_Undef;
    if (options_.get_bool("ic3core", "use_relind")) {
        Minisat::vec<Lit> cl;
        for (unsigned l : c) cl.push(~cur_lit(l));
        act = s_->temp_clause(s_->main, s_->main_cnf, cl);
        a.push_back(act);
    }
    for (unsigned l : c) a.push_back(next_lit(l));
    bool sat = solve_main(a);
    if (!sat && reduce) {
        std::vector<char> in_core(2 * s_->main_cnf.num_state() + 2, 0);
        for (int k = 0; k < s_->main.conflict.size(); ++k) {
            Lit l = ~s_->main.conflict[k];
            int i = s_->main_cnf.state_index(Minisat::var(l), 1);
            if (i >= 0) in_core[2 * i + (Minisat::sign(l) ? 1 : 0)] = 1;
        }
        StateCube kept, dropped;
        for (unsigned l : c) (in_core[l] ? kept : dropped).push_back(l);
        // The refutation may rest on !c itself; a cube that meets the
        // initial states must not be blocked, so literals come back until
        // it does not.
        for (size_t k = 0; (kept.empty() || intersects_init(kept)) && k < dropped.size(); ++k) {
            kept.insert(std::upper_bound(kept.begin(), kept.end(), dropped[k]), dropped[k]);
        }
        c = kept;
    }
    if (act != Minisat::lit_Undef) {
        // The model of a satisfiable query is read by the caller first:
        // adding a clause keeps it.
        s_->main.addClause(~act);
    }
    return !sat;
}

// Inductive generalization: each literal in turn is dropped by down, which
// on a counterexample to induction keeps only the literals the CTI agrees
// with and tries again, until the cube is inductive relative to the frame
// or meets the initial states. "indgen_down_maxfail" bounds the consecutive
// failed literals.
// How often down narrows a cube to a counterexample to induction before
// the literal counts as failed. Unbounded narrowing makes some models far
// faster and others time out on the AIGER corpus; one round is the most
// even setting found.
constexpr int down_narrowing_rounds = 1;

bool IC3Sat::down(StateCube &c, int level)
{
    for (int round = 0;; ++round) {
        if (c.empty() || intersects_init(c)) return false;
        if (relatively_inductive(c, level, true)) return true;
        if (round >= down_narrowing_rounds) return false;
        // The predecessor lies outside c (relative induction assumes !c),
        // so the intersection is strictly smaller.
        StateCube cti = model_cube(false), kept;
        std::set_intersection(c.begin(), c.end(), cti.begin(), cti.end(), std::back_inserter(kept));
        if (kept.size() == c.size()) return false;
        c = std::move(kept);
    }
}

void IC3Sat::generalize(StateCube &c, int level)
{
    Timer t(generalize_and_push_time_);
    unsigned maxfail = options_.get_uint("ic3core", "indgen_down_maxfail");
    unsigned fails = 0;
    StateCube order = c;
    for (unsigned lit : order) {
        auto pos = std::lower_bound(c.begin(), c.end(), lit);
        if (pos == c.end() || *pos != lit || c.size() == 1) continue;
        StateCube smaller = c;
        smaller.erase(smaller.begin() + (pos - c.begin()));
        if (down(smaller, level)) {
            c = smaller;
            fails = 0;
        } else if (maxfail && ++fails >= maxfail) {
            break;
        }
    }
}

int IC3Sat::push_forward(const StateCube &c, int level)
{
    Timer t(generalize_and_push_time_);
    int n = static_cast<int>(frames_.size()) - 1;
    int j = level;
    while (j < n) {
        StateCube copy = c;
        if (!relatively_inductive(copy, j + 1, false)) break;
        ++j;
    }
    return j;
}

void IC3Sat::add_blocked(const StateCube &c, int level)
{
    for (int k = 1; k <= level; ++k) {
        for (Record &r : frames_[k]) {
            if (!r.dead && subsumes(c, r.cube)) {
                r.dead = true;
                ++num_subsumed_cubes_;
            }
        }
    }
    frames_[level].push_back(Record{c, false});
    ++num_added_cubes_;
    Minisat::vec<Lit> cl;
    cl.push(~acts_[level]);
    for (unsigned l : c) cl.push(~cur_lit(l));
    s_->main.addClause(cl);
}

void IC3Sat::add_frame()
{
    frames_.emplace_back();
    acts_.push_back(s_->main_cnf.fresh_lit());
}

// Blocks the bad cube at the top frame through a queue of proof obligations,
// lowest level first; false when an obligation reaches the initial states,
// which makes its chain of successors a counterexample.
bool IC3Sat::block(StateCube bad)
{
    Timer t(rec_block_cube_time_);
    int n = static_cast<int>(frames_.size()) - 1;
    obligations_.clear();
    auto later = [this](int a, int b) {
        const Obligation &x = obligations_[a], &y = obligations_[b];
        if (x.level != y.level) return x.level > y.level;
        if (x.depth != y.depth) return x.depth < y.depth;
        return a < b;
    };
    std::priority_queue<int, std::vector<int>, decltype(later)> queue(later);
    obligations_.push_back(Obligation{n, std::move(bad), -1, 0});
    queue.push(0);
    bool short_cex = options_.get_bool("ic3core", "short_cex");
    while (!queue.empty()) {
        int oi = queue.top();
        if (block_iterations_++ == 200) {
            block_iterations_ = 0;
            print_progress(0);
        }
        Obligation o = obligations_[oi];
        if (o.level == 0 || intersects_init(o.cube)) {
            build_counterexample(oi);
            return false;
        }
        bool blocked = false;
        for (int k = o.level; k <= n && !blocked; ++k) {
            for (const Record &r : frames_[k]) {
                if (!r.dead && subsumes(r.cube, o.cube)) {
                    blocked = true;
                    break;
                }
            }
        }
        if (blocked) {
            queue.pop();
            if (o.level < n && !short_cex) {
                obligations_.push_back(Obligation{o.level + 1, o.cube, o.parent, o.depth});
                queue.push(static_cast<int>(obligations_.size()) - 1);
            }
            continue;
        }
        StateCube c = o.cube;
        ++num_try_blocking_;
        bool ok;
        {
            Timer tb(try_blocking_time_);
            ok = relatively_inductive(c, o.level, true);
        }
        if (ok) {
            queue.pop();
            generalize(c, o.level);
            int j = push_forward(c, o.level);
            add_blocked(c, j);
            if (j < n && !short_cex) {
                obligations_.push_back(Obligation{j + 1, o.cube, o.parent, o.depth});
                queue.push(static_cast<int>(obligations_.size()) - 1);
            }
        } else {
            StateCube full = model_cube(false);
            std::vector<Lit> inputs;
            for (size_t j = 0; j < s_->main_cnf.num_inputs(); ++j) {
                Lit x = s_->lift_cnf.input_lit(j, 0);
                inputs.push_back(s_->main.modelValue(s_->main_cnf.input_lit(j, 0)) == l_True ? x : ~x);
            }
            StateCube pred = lift(full, inputs, &o.cube);
            obligations_.push_back(Obligation{o.level - 1, std::move(pred), oi, o.depth + 1});
            queue.push(static_cast<int>(obligations_.size()) - 1);
        }
        if (s_->temp_clauses > 1000) {
            // Retired temporary clauses and their literals pile up in the
            // main solver: rebuild it from the frames.
            ++num_reset_main_;
            reset_solvers();
        }
    }
    return true;
}

// Moves every lemma that is inductive relative to its frame one frame up;
// true when a frame became empty, i.e. two adjacent frames are equal.
bool IC3Sat::propagate()
{
    Timer t(propagate_forward_time_);
    int n = static_cast<int>(frames_.size()) - 1;
    for (int i = 1; i < n; ++i) {
        for (size_t r = 0; r < frames_[i].size(); ++r) {
            if (frames_[i][r].dead) continue;
            std::vector<Lit> a;
            assume_frame(a, i);
            for (unsigned l : frames_[i][r].cube) a.push_back(next_lit(l));
            if (!solve_main(a)) {
                StateCube c = frames_[i][r].cube;
                frames_[i][r].dead = true;
                add_blocked(c, i + 1);
            }
        }
        {
            Timer tg(gc_frame_time_);
            auto &f = frames_[i];
            size_t before = f.size();
            f.erase(std::remove_if(f.begin(), f.end(), [](const Record &r) { return r.dead; }), f.end());
            if (f.size() != before) ++num_gc_frame_;
        }
        if (frames_[i].empty()) {
            fixpoint_ = i;
            return true;
        }
    }
    return false;
}

void IC3Sat::print_progress(int depth)
{
    if (logger_.verbosity < 3) return;
    std::ostringstream line;
    if (depth != 0) {
        line << std::setw(4) << depth << " :";
    } else {
        line << " ... :";
    }
    for (const auto &f : frames_) {
        size_t live = 0;
        for (const Record &r : f) live += !r.dead;
        line << " " << live;
    }
    logger_.section("IC3") << line.str() << endl;
}

// Replays the chain of cubes from the obligation that met the initial
// states to the bad cube in an unrolling, which fixes a concrete initial
// state, every input and every state on the way.
void IC3Sat::build_counterexample(int obligation)
{
    std::vector<StateCube> chain;
    for (int o = obligation; o >= 0; o = obligations_[o].parent) chain.push_back(obligations_[o].cube);
    if (chain.empty()) chain.emplace_back();
    Minisat::Solver u;
    CnfManager cnf(model_, u);
    int m = static_cast<int>(chain.size()) - 1;
    u.addClause(cnf.encode(model_.init(), 0));
    for (int f = 0; f < m; ++f) u.addClause(cnf.encode(model_.trans(), f));
    u.addClause(~cnf.encode(model_.properties()[prop_index_].formula, m));
    for (int f = 0; f <= m; ++f) {
        for (unsigned l : chain[f]) {
            Lit x = cnf.state_lit(l >> 1, f);
            u.addClause((l & 1) ? ~x : x);
        }
    }
    if (!u.solve()) throw Exception("counterexample could not be replayed");
    TermManager *tm = model_.term_manager();
    auto literal = [&](const Term *v, Lit x) { return u.modelValue(x) == l_True ? v : tm->make_not(v); };
    cex_.clear();
    for (int f = 0; f <= m; ++f) {
        Cube step;
        for (size_t i = 0; i < cnf.num_state(); ++i) step.push_back(literal(model_.state_vars()[i], cnf.state_lit(i, f)));
        for (size_t j = 0; j < cnf.num_inputs(); ++j) step.push_back(literal(model_.inputs()[j], cnf.input_lit(j, f)));
        cex_.push_back(std::move(step));
    }
    have_cex_ = true;
}

Prover::Answer IC3Sat::prove(int prop_index)
{
    prove_time_ = 0;
    Timer t(prove_time_);
    if (model_.properties()[prop_index].kind != 0) {
        throw Exception("K-liveness not supported in " + std::string(typeid(IC3Sat *).name()));
    }
    prop_index_ = prop_index;
    // Counters and timers describe one run.
    num_solve_calls_ = num_solve_sat_calls_ = num_solve_unsat_calls_ = num_added_cubes_ = num_subsumed_cubes_ = 0;
    num_added_ctgs_ = num_gc_frame_ = num_reset_main_ = num_try_blocking_ = 0;
    rec_block_cube_time_ = propagate_forward_time_ = generalize_model_time_ = generalize_and_push_time_ = 0;
    ctg_time_ = try_blocking_time_ = gc_frame_time_ = solve_time_ = solve_sat_time_ = solve_unsat_time_ = 0;
    frames_.assign(1, {});
    cex_.clear();
    have_cex_ = false;
    fixpoint_ = -1;
    block_iterations_ = 0;
    compute_cone();
    analyse_init();
    reset_solvers();
    // Initial states that violate the property.
    if (solve_main({s_->main_init, ~s_->main_prop})) {
        obligations_.clear();
        obligations_.push_back(Obligation{0, model_cube(false), -1, 0});
        build_counterexample(0);
        logger_.section("IC3") << set_level(4) << "[prove:100] property violated by initial states" << endl;
        return Answer::VIOLATED;
    }
    add_frame();
    uint32_t max_frames = options_.get_uint("ic3core", "max_frames");
    for (;;) {
        int n = static_cast<int>(frames_.size()) - 1;
        std::vector<Lit> a;
        assume_frame(a, n);
        a.push_back(~s_->main_prop);
        if (solve_main(a)) {
            StateCube full = model_cube(false);
            std::vector<Lit> inputs;
            for (size_t j = 0; j < s_->main_cnf.num_inputs(); ++j) {
                Lit x = s_->lift_cnf.input_lit(j, 0);
                inputs.push_back(s_->main.modelValue(s_->main_cnf.input_lit(j, 0)) == l_True ? x : ~x);
            }
            StateCube bad = lift(full, inputs, nullptr);
            logger_.section("IC3") << set_level(4) << "[prove:110] got bad cube of size " << bad.size()
                                   << " at depth " << n << endl;
            if (!block(std::move(bad))) return Answer::VIOLATED;
            continue;
        }
        logger_.section("IC3") << set_level(4) << "[prove:124] current frame satisfies the property, propagate forward"
                               << endl;
        block_iterations_ = 0;
        report_search_bound(n);
        add_frame();
        bool done = propagate();
        print_progress(static_cast<int>(frames_.size()) - 1);
        if (done) return Answer::HOLDS;
        if (max_frames > 0 && max_frames < frames_.size()) return Answer::UNKNOWN;
    }
}

bool IC3Sat::get_witness(CubeVector &out)
{
    if (have_cex_) return false;
    if (fixpoint_ < 0) return true;
    TermManager *tm = model_.term_manager();
    for (size_t k = fixpoint_ + 1; k < frames_.size(); ++k) {
        for (const Record &r : frames_[k]) {
            if (r.dead) continue;
            Cube clause;
            for (unsigned l : r.cube) {
                const Term *v = model_.state_vars()[l >> 1];
                clause.push_back((l & 1) ? v : tm->make_not(v));
            }
            out.push_back(std::move(clause));
        }
    }
    return true;
}

bool IC3Sat::get_counterexample(CubeVector &out)
{
    if (!have_cex_) return false;
    out.insert(out.end(), cex_.begin(), cex_.end());
    return true;
}

Stats IC3Sat::get_stats()
{
    Stats s;
    bool ctg = options_.get_bool("ic3core", "use_ctg");
    add_stat(s, "num_solve_calls", num_solve_calls_);
    add_stat(s, "num_solve_sat_calls", num_solve_sat_calls_);
    add_stat(s, "num_solve_unsat_calls", num_solve_unsat_calls_);
    add_stat(s, "num_added_cubes", num_added_cubes_);
    add_stat(s, "num_subsumed_cubes", num_subsumed_cubes_);
    if (ctg) add_stat(s, "num_added_ctgs", num_added_ctgs_);
    add_stat(s, "num_gc_frame", num_gc_frame_);
    add_stat(s, "num_reset_main", num_reset_main_);
    add_stat(s, "num_try_blocking", num_try_blocking_);
    add_stat(s, "rec_block_cube_time", rec_block_cube_time_);
    add_stat(s, "propagate_forward_time", propagate_forward_time_);
    add_stat(s, "generalize_model_time", generalize_model_time_);
    add_stat(s, "generalize_and_push_time", generalize_and_push_time_);
    if (ctg) add_stat(s, "ctg_time", ctg_time_);
    add_stat(s, "try_blocking_time", try_blocking_time_);
    add_stat(s, "gc_frame_time", gc_frame_time_);
    add_stat(s, "solve_time", solve_time_);
    add_stat(s, "solve_sat_time", solve_sat_time_);
    add_stat(s, "solve_unsat_time", solve_unsat_time_);
    add_stat(s, "prove_time", prove_time_);
    return s;
}

} // namespace drev::ic3
