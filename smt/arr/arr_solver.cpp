// The array solver's tables: construction, logging, the three dumps, the
// registration of the array terms of told atoms and their removal, and the
// glue to the array model.
#include "smt/arr/arr_solver.h"

#include <fstream>
#include <functional>

#include "smt/arr/array_model.h"
#include "smt/arr/lemma_reads.h"
#include "smt/euf/egraph.h"
#include "smt/theory/model_computer.h"

namespace drev::arr {

ArrSolverBase::ArrSolverBase(const ArrConfig *config, const int32_t (&levels)[5]) : config_(config)
{
    for (int i = 0; i < 5; ++i) log_levels_[i] = levels[i];
}

const char *const Solver::stat_names[NUM_STATS] = {
    "write lemmas added", "write lemmas removed", "row lemmas added",  "row lemmas removed",
    "ext lemmas added",   "ext lemmas removed",   "wit execs",         "wit impact",
    "nonlinear execs",    "nonlinear impact",     "ext_arg execs",     "ext_arg impact",
    "foreign execs",      "foreign impact",       "row type 1 added",  "row type 2 added",
    "const lemmas added", "const lemmas removed", "row lemmas chained",
};

Solver::Solver(const ArrConfig *config, TermManager *tm, euf::Solver *egraph)
    : ArrSolverBase(config, default_arr_log_levels), tm_(tm), egraph_(egraph), logger_(new Logger())
{
}

Solver::~Solver()
{
    delete model_;
    if (owns_logger_) delete logger_;
}

void Solver::set_logger(Logger *l)
{
    if (owns_logger_) delete logger_;
    logger_ = l;
    owns_logger_ = false;
}

Logger &Solver::log(int level)
{
    logger_->section("ARRs") << set_level(level);
    if (logger_->is_visible()) *logger_ << "ARRs - ";
    return *logger_;
}

void Solver::check_termination()
{
    if (termination_test_) termination_test_->check();
}

const Term *Solver::rep(const Term *t) const
{
    const Term *r = egraph_->find_representative(t);
    return r ? r : t;
}

void Solver::class_members(const Term *t, std::vector<const Term *> &out) const
{
    if (egraph_->has_node(t)) {
        egraph_->get_class_members(t, out);
    } else {
        out.assign(1, t);
    }
}

// ------------------------------------------------------------------ walks

// ------------------------------------------------------------------ atoms

// An atom's terms are registered once per holder: a term taken by a
// registered term or an atom counts its holders, and only its first holder
// registers it and walks its arguments (those of an ite are not walked). The
// atoms of a problem share most of their terms (the write chains of
// store-heavy scripts are held by hundreds of atoms), and walking every
// atom's whole DAG made the walk a quarter of such a run. A term is
// registered and unregistered at the moments it was when every atom walked
// all of its terms: its tables count it while some atom holds it, whichever
// number of atoms that is. The walk visits the arguments last first, as the
// atom walk did, so that first registrations come in the order they did.
Solver::Held &Solver::held_at(const Term *t)
{
    const uint64_t id = t->get_id();
    if (id >= held_.size()) held_.resize(std::max<uint64_t>(id + 1, 2 * held_.size()));
    return held_[id];
}

uint64_t Solver::walked_arity(const Term *t) const { return tm_->is_term_ite(t->get_symbol()) ? 0 : t->get_arity(); }

bool Solver::hold(const Term *root)
{
    Held &r = held_at(root);
    if (r.count++ > 0) return r.relevant;
    std::vector<HoldFrame> &stack = hold_stack_;
    stack.clear();
    stack.push_back({root, walked_arity(root), false});
    bool result = false;
    while (!stack.empty()) {
        HoldFrame &f = stack.back();
        if (f.left > 0) {
            const Term *c = f.term->get_arg(--f.left);
            Held &h = held_at(c);
            if (h.count++ > 0) {
                f.relevant |= h.relevant;
            } else {
                stack.push_back({c, walked_arity(c), false}); // f is not used past this
            }
            continue;
        }
        const Term *t = f.term;
        const bool relevant = register_term(t) || f.relevant;
        held_at(t).relevant = relevant;
        stack.pop_back();
        if (stack.empty()) result = relevant;
        else stack.back().relevant |= relevant;
    }
    return result;
}

bool Solver::release_held(const Term *root)
{
    Held &r = held_at(root);
    const bool relevant = r.relevant;
    if (--r.count > 0) return relevant;
    std::vector<HoldFrame> &stack = hold_stack_;
    stack.clear();
    stack.push_back({root, walked_arity(root), false});
    while (!stack.empty()) {
        HoldFrame &f = stack.back();
        if (f.left > 0) {
            const Term *c = f.term->get_arg(--f.left);
            if (--held_at(c).count == 0) stack.push_back({c, walked_arity(c), false});
            continue;
        }
        const Term *t = f.term;
        stack.pop_back();
        unregister_term(t);
        held_at(t).relevant = false;
    }
    return relevant;
}

bool Solver::walk_atom(const Term *atom, bool told)
{
    const bool changed = told ? hold(atom) : release_held(atom);
    if (Logger &lg = log(atom_log_level()); lg.is_visible())
        lg << (told ? "tell_atom: " : "remove_atom: ") << tm_->term_to_string(atom) << ": "
           << (changed ? (told ? "taken" : "removed") : "passed") << endl;
    if (changed) dump_data_structures();
    return changed;
}

bool Solver::tell_atom(const Term *atom)
{
    // Every term the walk takes is an array, an array operation or an
    // application to an array: without an array type there is none, and
    // the walk of each atom of a problem of arithmetic alone was a twentieth
    // of the run of a small one.
    if (!tm_->may_have_array_terms()) return false;
    if (walk_atom(atom, true)) return true;
    // an atom without array terms is never removed: its terms are let go at
    // once (none of them registered anything)
    release_held(atom);
    return false;
}

bool Solver::remove_atom(const Term *atom)
{
    return walk_atom(atom, false);
}

namespace {
bool add_ref(TermCountMap &table, const Term *t, bool create)
{
    auto it = table.find(t);
    if (it != table.end()) {
        ++it->second;
        return true;
    }
    if (!create) return false;
    table.insert({t, 1});
    return true;
}

bool release(TermCountMap &table, const Term *t)
{
    auto it = table.find(t);
    if (it == table.end()) return false;
    if (it->second > 1) {
        --it->second;
        return false;
    }
    table.erase(it);
    return true;
}
} // namespace

bool Solver::add_read(const Term *array, const Term *read, bool create)
{
    bool result;
    auto it = reads_map_.find(array);
    if (it != reads_map_.end()) {
        result = add_ref(it->second, read, create);
    } else if (create) {
        reads_map_[array].insert({read, 1});
        result = true;
    } else {
        result = false;
    }
    // The read too, when it gives a scalar: the model writes its value into
    // the array, and a read that no atom of another theory holds (one under
    // an uninterpreted function only) had no value there, so two reads that
    // the function keeps apart both took the default element.
    if (result && model_computer_) model_computer_->add_shared_term(read->get_arg(1));
    if (result && model_computer_ && !is_array(read)) model_computer_->add_shared_term(read);
    return result;
}

bool Solver::remove_read(const Term *array, const Term *read)
{
    auto it = reads_map_.find(array);
    if (it == reads_map_.end()) return false;
    bool erased = release(it->second, read);
    if (erased && it->second.empty()) reads_map_.erase(it);
    return erased;
}

bool Solver::register_term(const Term *t)
{
    const Symbol *s = t->get_symbol();
    bool result = false;
    if (is_array(t)) {
        add_ref(arrays_, t, true);
        if (config_->enable_nonlinear_strat) update_strata_add(t->get_type());
        result = true;
    }
    if (tm_->is_array_write(s)) {
        const Term *a = t->get_arg(0);
        add_ref(bowtie_, t, true);
        if (config_->auto_wr_lemma) add_read(t, read_of_write(*tm_, t, t->get_arg(1)), true);
        if (!const_base_.empty()) {
            auto it = const_base_.find(a);
            if (it != const_base_.end()) {
                const Term *k = it->second;
                const_base_[t] = k;
            }
        }
        result = true;
    } else if (tm_->is_array_read(s)) {
        add_read(t->get_arg(0), t, true);
        // An array that indexes a read is an argument like that of a
        // function: two reads of one array at two arrays of one value must
        // agree, so the two index arrays take the extensionality lemma when
        // the reads differ (else nothing told them apart and a read of A at
        // a apart from a read of A at store(a, 0, a[0]) was answered sat).
        if (is_array(t->get_arg(1))) note_argument(t->get_arg(1), t, 1);
        result = true;
    } else if (tm_->is_array_const(s)) {
        add_ref(const_arrays_, t, true);
        const_base_[t] = t;
        // its element too: the model values the constant array over the
        // element's value, and an element that only the constant array
        // holds (K(x) stored into an array of arrays) had none
        if (model_computer_ && !is_array(t->get_arg(0))) model_computer_->add_shared_term(t->get_arg(0));
        result = true;
    } else if (s->arity > 0 && tm_->is_uninterpreted_function(s)) {
        for (uint64_t k = 0; k < s->arity; ++k) {
            const Term *x = t->get_arg(k);
            if (!is_array(x)) continue;
            note_argument(x, t, k);
            result = true;
        }
    }
    return result;
}

void Solver::note_argument(const Term *x, const Term *app, uint64_t position)
{
    ArgUse &use = uf_array_args_[x][app];
    use.position = position;
    ++use.count;
}

void Solver::forget_argument(const Term *x, const Term *app)
{
    auto outer = uf_array_args_.find(x);
    if (outer == uf_array_args_.end()) return;
    auto &inner = outer->second;
    auto it = inner.find(app);
    if (it == inner.end() || --it->second.count > 0) return;
    inner.erase(it);
    if (inner.empty()) uf_array_args_.erase(outer);
}

bool Solver::unregister_term(const Term *t)
{
    const Symbol *s = t->get_symbol();
    bool result = false;
    if (tm_->is_array_write(s)) {
        bool was_array = arrays_.find(t) != arrays_.end();
        release(bowtie_, t);
        if (config_->auto_wr_lemma) remove_read(t, read_of_write(*tm_, t, t->get_arg(1)));
        if (!was_array) const_base_.erase(t);
        result = true;
    } else if (tm_->is_array_read(s)) {
        remove_read(t->get_arg(0), t);
        if (is_array(t->get_arg(1))) forget_argument(t->get_arg(1), t);
        result = true;
    } else if (tm_->is_array_const(s)) {
        if (release(const_arrays_, t)) const_base_.erase(t);
        result = true;
    } else if (s->arity > 0 && tm_->is_uninterpreted_function(s)) {
        for (uint64_t k = 0; k < s->arity; ++k) {
            const Term *x = t->get_arg(k);
            if (!is_array(x)) continue;
            forget_argument(x, t);
            result = true;
        }
    }
    if (is_array(t)) {
        // a write that stays registered through another atom keeps its
        // constant base; only the last removal of an array forgets it
        if (release(arrays_, t) && tm_->is_array_write(s)) const_base_.erase(t);
        if (config_->enable_nonlinear_strat) update_strata_remove(t->get_type());
        result = true;
    }
    return result;
}

// ------------------------------------------------------------------ strata

void Solver::add_type(const Type *t)
{
    auto it = array_types_.find(t);
    if (it == array_types_.end()) return;
    ++it->second.count;
}

void Solver::update_strata_add(const Type *array_type)
{
    auto it = array_types_.find(array_type);
    if (it != array_types_.end()) {
        ++it->second.count;
        return;
    }
    const Type *index = nullptr, *element = nullptr;
    tm_->is_array_type(array_type, &index, &element);
    uint64_t stratum = ++type_stratum_counter_;
    array_types_[array_type] = TypeEntry{0, stratum};
    for (const Type *c : {index, element}) {
        if (!c) continue;
        if (array_types_.find(c) == array_types_.end()) array_types_[c] = TypeEntry{0, stratum};
        add_type(c);
    }
    add_type(array_type);
}

void Solver::release_type(const Type *t)
{
    auto it = array_types_.find(t);
    if (it == array_types_.end()) return;
    if (--it->second.count == 0) array_types_.erase(it);
}

void Solver::update_strata_remove(const Type *array_type)
{
    auto it = array_types_.find(array_type);
    if (it == array_types_.end()) return;
    if (--it->second.count > 0) return;
    array_types_.erase(it);
    const Type *index = nullptr, *element = nullptr;
    tm_->is_array_type(array_type, &index, &element);
    if (index) release_type(index);
    if (element) release_type(element);
}

bool Solver::stratum_ok(const Term *x, const Term *y) const
{
    const Type *tx = x->get_type(), *ty = y->get_type();
    if (tx == ty) return true;
    auto ix = array_types_.find(tx), iy = array_types_.find(ty);
    if (ix == array_types_.end() || iy == array_types_.end()) return false;
    return ix->second.stratum <= iy->second.stratum;
}

// ------------------------------------------------------------------ model

void Solver::build_model()
{
    if (!model_computer_) return;
    delete model_;
    model_ = nullptr;
    model_ = new ArrayModel(tm_, model_computer_, egraph_);
    for (const auto &entry : reads_map_)
        for (const auto &read : entry.second) model_->record_read(read.first, read.first->get_arg(0));
    model_->finalize();
}

const Term *Solver::get_model_value(const Term *t) const { return model_ ? model_->value(t) : nullptr; }

bool Solver::model_values_equal(const Term *x, const Term *y) const { return rep(x) == rep(y); }

// ------------------------------------------------------------------ dumps


template <class Out>
void Solver::write_data(Out &out)
{
    out.frame("-------[ Data Structures ]------");
    out.begin() << "arrays.size = " << arrays_.size() << "\n";
    uint64_t k = 0;
    for (const auto &e : arrays_)
        out.begin() << "   arrays[" << k++ << "] = " << tm_->term_to_string(e.first) << " (" << e.second << ")"
                    << "\n";
    out.begin() << "bowtie.size = " << bowtie_.size() << "\n";
    k = 0;
    for (const auto &e : bowtie_)
        out.begin() << "   bowtie[" << k++ << "] = " << tm_->term_to_string(e.first) << " (" << e.second << ")"
                    << "\n";
    out.begin() << "reads_map_.size = " << reads_map_.size() << "\n";
    k = 0;
    for (const auto &e : reads_map_) {
        out.begin() << "    reads_map_[" << k++ << "] = " << tm_->term_to_string(e.first) << " {";
        for (const auto &r : e.second)
            out.read_line() << "\n                  : " << tm_->term_to_string(r.first) << " (" << r.second << ")";
        out.begin() << "}.size = " << e.second.size() << "\n";
    }
    out.frame("--------------------------------");
}

namespace {
struct LogOut {
    std::function<Logger &()> start;
    Logger &begin() { return start(); }
    Logger &read_line() { return start(); }
    void frame(const char *text) { start() << text << endl; }
};
struct FileOut {
    std::ofstream &os;
    std::ofstream &begin() { return os; }
    std::ofstream &read_line() { return os; }
    void frame(const char *text) { os << text << "\n" << std::flush; }
};
} // namespace

void Solver::dump_data_structures()
{
    if (!config_->debug_data) return;
    LogOut out{[this]() -> Logger & { return log(data_log_level()); }};
    write_data(out);
}

void Solver::dump_lemma_structures()
{
    if (!config_->debug_lemmas) return;
    log(data_log_level()) << "------[ Lemma Structures ]------" << endl;
    log(data_log_level()) << "  DISABLED " << endl;
    log(data_log_level()) << "--------------------------------" << endl;
}

void Solver::write_data_structures(const std::string &file_name)
{
    std::ofstream os(file_name, std::ios::out | std::ios::trunc);
    if (!os) {
        logger_->section("ARRs") << set_level(0);
        if (logger_->is_visible()) *logger_ << "ARRs - ";
        *logger_ << "ERROR, Unable to write to filename:" << file_name << endl;
        return;
    }
    FileOut out{os};
    write_data(out);
}

} // namespace drev::arr
