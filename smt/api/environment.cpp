// Environment: construction and destruction, the components and their
// rebuilding, tracer set-up, types and symbols, debugging output.
#include "smt/api/environment.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "smt/api/api_tracer.h"
#include "smt/api/model_store.h"
#include "smt/itp/interpolator.h"
#include "smt/la/la_solver_interface.h"
#include "smt/parsers/term_printer.h"
#include "smt/proof/proof_simplifier.h"
#include "smt/preprocess/constraint_encoder.h"
#include "smt/preprocess/free_coder.h"
#include "smt/preprocess/polarity_checker.h"
#include "smt/preprocess/rewrite_step.h"
#include "smt/preprocess/toplevel_propagator.h"
#include "smt/simplify/std_term_simplifier.h"
#include "smt/simplify/term_normalizer.h"

namespace drev {

Environment::Environment(const Configuration &config)
{
    term_manager_ = new TermManager();
    // Set before construct(), which reads the flag twice: to decide whether to install a
    // simplifier, and on failure to decide whether to delete the manager.
    owns_term_manager_ = true;
    construct(config);
}

Environment::Environment(const Configuration &config, TermManager *tm)
{
    // owns_term_manager_ keeps its default of false, so no simplifier is installed here and the
    // manager is never deleted by this environment; a shared manager keeps whatever simplifier it
    // already has.
    term_manager_ = tm;
    construct(config);
}

// Common body of both constructors. The order matters: the simplifier goes in before any component
// can build terms, the logger is configured before components receive its address, and the tracer
// comes last, once there is a complete environment to pass to it.
void Environment::construct(const Configuration &config)
{
    // The destructor does not run for an object whose constructor throws, so the raw term manager
    // has to be released here. The components go first, while the manager they were built on still
    // exists; left to the automatic destruction of members, they would outlive it.
    try {
        config_ = config;
        if (owns_term_manager_) {
            simplifier_ = std::make_unique<StdTermSimplifier>(*term_manager_);
            term_manager_->set_simplifier(simplifier_.get());
            // terms are built through the simplifier from now on (the
            // term-ITE simplification of constraint encoding relies on it)
            term_manager_->set_simplification_enabled(true);
            simplifier_->set_logger(&logger_);
        }
        // a list holding only empty names is the empty list: every section
        std::vector<std::string> sections;
        for (const std::string &name : config_.debug.log_sections)
            if (!name.empty()) sections.push_back(name);
        configure_logger(logger_, int32_t(config_.verbosity), sections, std::cout);
        initialize();
        setup_tracer();
    } catch (...) {
        destroy_components();
        if (owns_term_manager_) {
            // The manager holds only a raw pointer to the simplifier, so it is detached before the
            // simplifier is destroyed.
            term_manager_->set_simplifier(nullptr);
            simplifier_.reset();
            delete term_manager_;
        }
        throw;
    }
}

// Mode 0 is off, 2 makes the C API tracer, 1 and 3 make the SMT-LIB 2 tracer and differ only in
// the flag computed by mode == 1. An empty file name sends the trace to standard output.
// Rebuilding the components leaves the tracer in place, so one trace spans such rebuilds.
void Environment::setup_tracer()
{
    int mode = config_.debug.api_call_trace;
    if (mode == 0) return;
    const std::string &name = config_.debug.api_call_trace_filename;
    std::ostream *stream = &std::cout;
    if (!name.empty()) {
        trace_file_ = new std::ofstream(name, std::ios::out | std::ios::trunc);
        stream = trace_file_;
    }
    // Failing to open the file is not an error for the caller: the environment works on with
    // api_tracer_ null, and trace() then returns at once.
    if (!*stream) {
        logger_.section("ENV") << set_level(1) << "WARNING: can't open file `" << name
                               << "' for writing, tracing of API calls disabled" << endl;
        delete trace_file_;
        trace_file_ = nullptr;
        return;
    }
    trace_stream_ = stream;
    bool dump = config_.debug.api_call_trace_dump_config;
    if (mode == 2)
        api_tracer_ = make_c_api_tracer(this, term_manager_, *stream, dump);
    else if (mode == 1 || mode == 3)
        api_tracer_ = make_smtlib2_api_tracer(this, term_manager_, *stream, mode == 1, dump);
}

Environment::~Environment()
{
    constraint_encoder_.reset();
    // The tracer was given the stream by reference, so it goes before the stream is flushed and
    // the file deleted.
    api_tracer_.reset();
    if (trace_file_) {
        trace_file_->flush();
        delete trace_file_;
    } else if (trace_stream_) {
        // Standard output is not owned, so it is flushed but not deleted.
        trace_stream_->flush();
    }
    destroy_components();
    if (owns_term_manager_) {
        term_manager_->set_simplifier(nullptr);
        delete term_manager_;
        simplifier_.reset();
    }
}

// Builds a fresh set of components from config_, at construction and after each
// destroy_components(). Components are linked by raw pointers, so each is made after those it is
// given: the engine, then the theory manager, then the sinks, then the CNF generator. Settings
// that must survive a rebuild, such as external_dpll_ and termination_test_, are read here and not
// cleared.
void Environment::initialize()
{
    conflict_level_ = -1;
    conflict_group_ = -1;
    status_ = -1;
    refuted_prefix_ = 0;
    needs_rebuild_ = false;
    euf_withheld_ = false;
    // The new engine has seen no formula, so counting from 0 makes the next search hand on
    // whatever the stack holds, including assertions put back after a garbage collection.
    num_handed_on_ = 0;
    // A new engine holds no symmetry-breaking clauses. symmetry_breaking_blocked_ is deliberately
    // a separate flag and is not touched by a rebuild.
    symmetry_breaking_applied_ = false;
    drop_model();
    TermManager *tm = term_manager_;
    if (external_dpll_) {
        auto *hook = new ExternalDpllEngineHook(config_.dpll, tm);
        // dpll_ takes ownership before the external interface is set, so the hook is not leaked if
        // that call throws; the typed pointer is kept because dpll_ only knows the base class.
        dpll_.reset(hook);
        hook->set_external_interface(external_dpll_);
    } else {
        dpll_ = std::make_unique<DpllSolver>(config_.dpll, tm);
    }
    theory_manager_ = std::make_unique<TheoryManager>(config_.theory, tm, dpll_.get());
    // The engine and the theory manager refer to each other. The manager gets the engine when
    // constructed, so this direction can only be closed afterwards, and destroy_components() has
    // to undo it first.
    dpll_->set_theory_manager(theory_manager_.get());
    dpll_->set_logger(&logger_, config_.verbosity > 2 ? "DPLL" : "", "");
    theory_manager_->set_logger(&logger_);
    // Made before the propagator and the free coder because both receive a pointer to this one
    // list.
    rewrite_steps_ = std::make_unique<RewriteStepList>();
    fp_encoder_ = std::make_unique<fp::FpBvEncoder>(*tm);
    if (config_.preprocessor.toplevel_propagation) {
        toplevel_propagator_ = std::make_unique<ToplevelPropagator>(tm, rewrite_steps_.get());
        toplevel_propagator_->set_logger(&logger_);
        tpsubst::make_default_rules(*toplevel_propagator_);
    }
    int simpl = config_.preprocessor.simplification;
    // The normalizer exists only if bit 2 or bit 4 is set, and each bit is passed on separately.
    // With 5, 5 & 6 is 4, so it is built, with 5 & 2 = 0 for the first flag and 5 & 4 = 4 for the
    // second; with 1, 1 & 6 is 0 and normalizer_ stays null.
    if (simpl & 6) {
        normalizer_ = std::make_unique<TermNormalizer>(*tm);
        normalizer_->set_logger(&logger_);
        // The rules keep company with the address of array_read_rewrites_, so that vector is
        // emptied in place on teardown, after the normalizer is gone.
        register_rewrite_rules(*normalizer_, simpl & 2, simpl & 4, &array_read_rewrites_);
    }
    if (config_.preprocessor.free_input_propagation) {
        free_coder_ = std::make_unique<FreeCoder>(tm, rewrite_steps_.get());
        free_coder_->set_logger(&logger_);
    }
    ensure_constraint_encoder();
    polarity_checker_ = std::make_unique<PolarityChecker>(tm);
    theory_manager_->set_polarity_checker(polarity_checker_.get());
    clause_sink_ = std::make_unique<DpllClauseSink>(tm, dpll_.get(), config_.unsat_core_generation == 2);
    // The callbacks below capture the raw checker pointer and are valid only as long as this
    // checker. Replacing the checker alone would leave them dangling; it has to be rebuilt
    // together with the sink and the theory manager.
    PolarityChecker *pc = polarity_checker_.get();
    clause_sink_->set_polarity_source([pc](const Term *t) { return int(pc->get_polarity(t)); });
    // The cast gives null when there is no arithmetic solver or it does not implement this
    // interface; the polarity source is then simply not set.
    if (auto *la = dynamic_cast<LaSolverInterface *>(theory_manager_->solver(TheoryManager::LA))) {
        la->set_polarity_source([pc](const Term *t) { return int(pc->get_polarity(t)); });
    }
    // the engine runs it on its proof once per answer when the proof is
    // first asked for, with "dpll.proof_simplification" on
    dpll_->set_proof_simplifier([](proof::Proof *p) {
        proof::ProofSimplifier simplifier;
        proof::Proof *q = simplifier.simplify(p);
        if (q == p) proof::Proof::release(q); // the engine keeps its own reference
        return q;
    });
    if (config_.unsat_core_generation != 0) unsat_core_store_ = std::make_unique<UnsatCoreStore>(dpll_.get());
    if (config_.interpolation) {
        atom_classifier_ = std::make_unique<itp::AtomClassifier>();
        atom_classifier_->set_dpll(dpll_.get());
        // the groups made before a rebuild stay valid; none is current yet
        atom_classifier_->set_current_group(-1);
        theory_manager_->set_atom_classifier(atom_classifier_.get());
    }
    // Either feature alone is enough to need the classifying sink, so one of the two pointers
    // passed to it may be null: with interpolation but no cores, unsat_core_store_ is null. The
    // generator is a template over its sink type, hence the two instantiations behind one
    // CNFGenerator pointer.
    if (config_.interpolation || config_.unsat_core_generation != 0) {
        classifier_sink_ = std::make_unique<EnvironmentClassifierSink>(tm, clause_sink_.get(), atom_classifier_.get(),
                                                                       unsat_core_store_.get());
        cnf_generator_ = std::make_unique<TseitinCNFGenerator<EnvironmentClassifierSink>>(tm, classifier_sink_.get());
    } else {
        cnf_generator_ = std::make_unique<TseitinCNFGenerator<DpllClauseSink>>(tm, clause_sink_.get());
    }
    next_label_ = 1;
    // Components made again after a reset, a garbage collection or an
    // interrupted search keep polling the installed termination test.
    if (termination_test_) set_termination_test(termination_test_);
}

// A model still waiting to be built counts as a model, so dropping it also changes the generation.
// With neither a store nor a pending one the number stays as it is, and repeated calls are
// harmless.
void Environment::drop_model()
{
    if (model_store_ || pending_model_) {
        model_store_.reset();
        pending_model_ = 0;
        ++model_generation_;
    }
}

void Environment::drop_answer()
{
    drop_model();
    if (unsat_core_store_) unsat_core_store_->forget_core();
    refuted_prefix_ = 0;
}

// Both references are given up together and the pointers nulled, so a second call does nothing.
// The lemma interpolants are keyed by nodes of the released proof and must not outlive it; the
// container itself is only emptied, so a pointer from lemma_interpolants() still points to an
// object.
void Environment::drop_ie_local_proof()
{
    if (ie_local_proof_) proof::Proof::release(ie_local_proof_);
    if (ie_local_source_) proof::Proof::release(ie_local_source_);
    ie_local_proof_ = ie_local_source_ = nullptr;
    if (lemma_itps_) lemma_itps_->clear();
}

// Also runs on a partly built environment when construction fails, hence the null checks. It
// clears the assertion stack along with the components, so a caller that wants to keep the
// assertions must move them out first. The term manager, simplifier, logger, tracer and installed
// termination test are left alone.
void Environment::destroy_components()
{
    drop_ie_local_proof();
    constraint_encoder_.reset();
    toplevel_propagator_.reset();
    normalizer_.reset();
    free_coder_.reset();
    // Users go before what they point to: the generator writes to the classifier sink, which
    // writes to the clause sink, which feeds the engine.
    cnf_generator_.reset();
    classifier_sink_.reset();
    clause_sink_.reset();
    drop_model();
    unsat_core_store_.reset();
    if (rewrite_steps_) rewrite_steps_->destroy();
    rewrite_steps_.reset();
    fp_encoder_.reset();
    array_read_rewrites_.clear();
    // Counts entries of array_read_rewrites_, so it returns to 0 whenever that vector is emptied.
    array_reads_recorded_ = 0;
    polarity_checker_.reset();
    // The engine outlives the theory manager, which was built with a pointer to it, so its own
    // pointer back is cleared before the manager is destroyed.
    if (dpll_) dpll_->set_theory_manager(nullptr);
    theory_manager_.reset();
    // Sits between the two because the theory manager points to the classifier and the classifier
    // points to the engine.
    atom_classifier_.reset();
    dpll_.reset();
    assertions_.clear();
    // This and failed_prefix_ are positions in assertions_ and would point past its end if they
    // kept their values after the clear.
    undecided_scanned_ = 0;
    failed_prefix_ = 0;
    itp_groups_.clear();
    bt_labels_.clear();
    bt_flag_marks_.clear();
    failed_assumptions_.clear();
}

// Changing the engine rebuilds everything, which would discard the assertions, so a non-empty
// stack is refused before anything is changed. A null engine brings back the built-in DpllSolver.
// The pointer is kept for later rebuilds and is not owned.
void Environment::set_external_dpll_engine(dpll::ExternalDpllInterface *engine)
{
    if (!assertions_.empty()) throw error("can't set external solver, assertion stack is not empty");
    external_dpll_ = engine;
    destroy_components();
    initialize();
}

// Remembers the test for components made later and passes it to those that exist now. Several are
// optional or made lazily, so each is checked; initialize() calls this again after a rebuild.
void Environment::set_termination_test(TerminationTest *t)
{
    termination_test_ = t;
    if (dpll_) dpll_->set_termination_test(t);
    if (theory_manager_) theory_manager_->set_termination_test(t);
    if (cnf_generator_) cnf_generator_->set_termination_test(t);
    if (toplevel_propagator_) toplevel_propagator_->set_termination_test(t);
    if (constraint_encoder_) constraint_encoder_->set_termination_test(t);
    if (model_store_) model_store_->set_termination_test(t);
}

// The store exists only when the configuration enables unsat cores, so it serves as the test for
// that. The extractor is kept across rebuilds.
void Environment::set_unsat_core_extractor(BooleanUnsatCoreExtractor *e)
{
    if (!unsat_core_store_) throw error("unsat core generation not enabled");
    core_extractor_ = e;
}

void Environment::gc(const std::unordered_set<const Term *> &keep)
{
    // The default hook adds no roots, so only the kept terms, the assertions and the backtrack
    // labels protect terms from collection.
    gc_hook hook;
    collect_garbage(keep, hook);
}

void Environment::collect_garbage(const std::unordered_set<const Term *> &keep, gc_hook &hook)
{
    logger_.section("ENV") << set_level(2) << "gc" << endl;
    // Moved out because destroy_components() clears these vectors; the group is read now for the
    // same reason, as the classifier is about to be destroyed.
    std::vector<const Term *> saved = std::move(assertions_);
    std::vector<int> saved_groups = std::move(itp_groups_);
    std::vector<const Term *> saved_labels = std::move(bt_labels_);
    int group = atom_classifier_ ? atom_classifier_->current_group() : -1;
    destroy_components();
    // A shared manager may hold terms of other environments, which these roots do not cover, so
    // nothing is collected then, nor while a tracer is active. The components are rebuilt in
    // either case.
    if (owns_term_manager_ && !api_tracer_) {
        TermManager::TermVector roots;
        std::vector<const Term *> sorted(keep.begin(), keep.end());
        // a stable order, independent of addresses
        std::sort(sorted.begin(), sorted.end(), [](const Term *a, const Term *b) { return a->get_id() < b->get_id(); });
        for (const Term *t : sorted) roots.push_back(t);
        for (const Term *f : saved)
            if (f) roots.push_back(f);
        for (const Term *l : saved_labels) roots.push_back(l);
        TermManager::TermVector more_terms;
        std::vector<const Symbol *> more_symbols;
        // The hook sees the complete list of roots so far and answers in separate vectors, which
        // are added afterwards.
        hook.before_collection(roots, more_terms, more_symbols);
        for (const Term *t : more_terms) roots.push_back(t);
        // The simplifier is taken off and destroyed before the collection and a new one made after
        // it, so no simplifier state refers to collected terms.
        term_manager_->set_simplifier(nullptr);
        simplifier_.reset();
        term_manager_->collect_garbage(roots, more_symbols, TermManager::TypeVector());
        // the ids of collected terms go to new ones: the record of scanned
        // terms is by id, so the kept assertions are scanned again
        undecided_free_.clear();
        simplifier_ = std::make_unique<StdTermSimplifier>(*term_manager_);
        term_manager_->set_simplifier(simplifier_.get());
        simplifier_->set_logger(&logger_);
    }
    initialize();
    // initialize() leaves the new classifier with no current group (-1), so the saved one can only
    // be restored after it.
    if (atom_classifier_) atom_classifier_->set_current_group(group);
    assertions_ = std::move(saved);
    itp_groups_ = std::move(saved_groups);
}

const Type *Environment::declare_type(const std::string &name)
{
    // With true the lookup creates nothing and gives null for an unknown name; with false, below,
    // the type is made. A second declaration of the same name therefore throws before anything is
    // traced.
    if (term_manager_->get_simple_type(name, true)) throw error("Already-declared type: " + name);
    const Type *t = term_manager_->get_simple_type(name, false);
    trace([&](ApiTracer &tracer) { tracer.trace_declare_type(t); });
    return t;
}

const Type *Environment::get_declared_type(const std::string &name)
{
    const Type *t = term_manager_->get_simple_type(name, true);
    if (!t) throw error("Undeclared type: " + name);
    return t;
}

const Symbol *Environment::declare_function(const std::string &name, const Type *type)
{
    // Unlike declare_type(), there is no check here for a name already in use; make_symbol() alone
    // settles that case.
    const Symbol *s = term_manager_->make_symbol(name, type);
    trace([&](ApiTracer &tracer) { tracer.trace_declare_function(s); });
    return s;
}

const Symbol *Environment::find_symbol(const std::string &name) const
{
    return term_manager_->get_signature()->find(name.c_str());
}

const Type *Environment::make_compound_type(const TermManager::TypeVector &components)
{
    return term_manager_->make_compound_type(components);
}

void Environment::print_assertions(std::ostream &os) const
{
    for (size_t i = 0; i < assertions_.size(); ++i) {
        // A null entry is a separator, printed with its position in the stack and not a level
        // number: for a, null, b the output is a, then ----- 1 -----, then b.
        if (assertions_[i])
            os << term_manager_->term_to_string(assertions_[i]) << "\n";
        else
            os << "----- " << i << " -----\n";
    }
    os << std::endl;
}

void Environment::dump_smtlib2_benchmark(const char *filename) const
{
    // Starting from true gives an empty stack a well-formed result, the formula true. The
    // conjunction is built in the term manager, so although this method is const, it can add terms
    // there.
    const Term *all = term_manager_->get_true_term();
    for (const Term *f : assertions_)
        if (f) all = term_manager_->make_and(all, f);
    SmtLib2TermPrinter printer(term_manager_, nullptr, "", "", false, nullptr);
    // A null file name prints to standard output; an existing file is overwritten.
    if (filename) {
        std::ofstream out(filename, std::ios::out | std::ios::trunc);
        printer.print_formula(out, all);
    } else {
        printer.print_formula(std::cout, all);
    }
}

} // namespace drev
