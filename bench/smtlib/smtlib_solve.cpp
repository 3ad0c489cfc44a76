// smtlib-solve [-o key=value]... FILE: reads an SMT-LIB v2 script and
// answers it through the solver's C interface: each (check-sat) and
// (check-sat-assuming ...) with sat, unsat or unknown, each (get-model) with
// the values of the declared constants (with model generation on:
// (set-option :produce-models true) or -o model_generation=true), each
// (get-value (t ...)) with the model values of the terms, each
// (get-unsat-core) with the names of the core's named assertions (with
// (set-option :produce-unsat-cores true) or -o unsat_core_generation=1) and
// each (get-unsat-assumptions) with the failed assumptions, (get-proof) with
// the proof graph of the refutation ((set-option :produce-proofs true)) and
// (get-interpolant (g ...)) with the interpolant whose A side is the named
// interpolation groups ((set-option :produce-interpolants true); an assertion
// joins a group with the attribute :interpolation-group NAME, or the unnamed
// group without one). Push and pop map
// to backtrack points. A test and benchmark driver of the solver
// environment. With -s, the search statistics follow each answer on stderr.
// A logic with uninterpreted functions turns on the dynamic Ackermann
// expansion (theory.euf.dyn_ack 2, at most 200 lemmas), and a bit-vector
// logic without floating point turns random decisions off
// (dpll.branching_random_frequency 0), and a logic of real arithmetic builds
// the explanations of implied bounds only when needed
// (theory.la.lazy_expl_threshold 0), unless -o sets them.
// -o preprocessor.symmetry_breaking=false turns the symmetry-breaking clauses
// off (a value of the configuration record without a key).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "smt/api/c_api_internal.h"
#include "smt/api/drev.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/proof/proof_graph.h"
#include "smt/parsers/smtlib2_parser.h"
#include "smt/parsers/term_printer.h"
#include "smt/utils/large_stack.h"

namespace {

using drev::Term;

drev_term handle(const Term *t)
{
    return drev_term{const_cast<Term *>(t)};
}

const Term *term(drev_term t)
{
    return static_cast<const Term *>(t.impl);
}

// A logic name as the SMT-LIB logics spell them: ALL, or an optional QF_
// followed by the theories in their usual order (arrays, uninterpreted
// functions, datatypes, bit-vectors, floating point, strings, finite fields)
// and at most one arithmetic.
bool is_known_logic(const std::string &name)
{
    static const std::regex pattern(
        "ALL|(QF_)?(AX|A?(UF)?(DT)?(BV)?(FP)?(S)?(FF)?(IDL|RDL|LIA|LRA|LIRA|NIA|NRA|NIRA)?)");
    return !name.empty() && name != "QF_" && std::regex_match(name, pattern);
}

// The parser declares into the term manager of a holder environment; the
// solving environment shares it and is made at the first command that needs
// it, so that the options set by the script before that are in force.
class SolvingReader : public drev::SmtLib2Parser {
public:
    SolvingReader(drev_env holder, drev_config config)
        : SmtLib2Parser(drev::capi::tmgr(holder), true), holder_(holder), config_(config),
          printer_(drev::capi::tmgr(holder), nullptr, "", "", false, nullptr)
    {
    }
    ~SolvingReader() override
    {
        if (env_.impl) drev_destroy_env(env_);
    }

    // A name is declared once in the scopes open; one declared in a scope
    // that pop closed is unknown again and may be declared anew (the term
    // manager keeps its symbol, so only with the same sort).
    void declare_fun(const std::string &name, const drev::Type *sort) override
    {
        if (std::find(declared_.begin(), declared_.end(), name) != declared_.end()) {
            raise_error("symbol `" + name + "' already declared");
        }
        SmtLib2Parser::declare_fun(name, sort);
        declared_.push_back(name);
        popped_.erase(name);
    }
    void define_const(const std::string &name, const drev::Type *sort, const Term *body) override
    {
        refuse_popped_name(name);
        SmtLib2Parser::define_const(name, sort, body);
        defined_.push_back(name);
    }
    void define_fun(const std::string &name, const TermList &params, const drev::Type *sort,
                    const Term *body) override
    {
        if (params.empty()) {
            define_const(name, sort, body);
            return;
        }
        refuse_popped_name(name);
        SmtLib2Parser::define_fun(name, params, sort, body);
        defined_.push_back(name);
    }
    const Term *make_indexed_applied_term(const std::string &name, const drev::Type *sort,
                                          const std::vector<drev::Number> &indices, const TermList &args) override
    {
        if (indices.empty() && popped_.count(name) != 0 && !get_term_parser()->lookup_symbol(name)) {
            raise_error("unknown symbol: " + name);
        }
        return SmtLib2Parser::make_indexed_applied_term(name, sort, indices, args);
    }
    // An unknown logic is no error (the script is read as it stands), but a
    // misspelt name should not pass unnoticed.
    void assert_term(const Term *t) override
    {
        SmtLib2Parser::assert_term(t);
        if (interpolants_) check(drev_set_itp_group(env(), itp_group(group_name(t))));
        check(drev_assert_formula(env(), handle(t)));
    }
    void push(int n) override
    {
        for (int i = 0; i < n; ++i) {
            check(drev_push_backtrack_point(env()));
            scopes_.push_back({declared_.size(), defined_.size()});
        }
    }
    void pop(int n) override
    {
        if (static_cast<size_t>(n) > scopes_.size()) {
            raise_error("pop " + std::to_string(n) + " with " + std::to_string(scopes_.size()) +
                        " level(s) pushed");
        }
        for (int i = 0; i < n; ++i) {
            check(drev_pop_backtrack_point(env()));
            for (size_t k = scopes_.back().first; k < declared_.size(); ++k) popped_.insert(declared_[k]);
            for (size_t k = scopes_.back().second; k < defined_.size(); ++k) get_term_parser()->undefine(defined_[k]);
            declared_.resize(scopes_.back().first);
            defined_.resize(scopes_.back().second);
            scopes_.pop_back();
        }
    }
    // Settings by logic, as a user would pick them for the logic at hand; an
    // option given with -o stays as given. With uninterpreted functions, the
    // dynamic Ackermann expansion over all congruences and transitive chains:
    // conflicts explained through long chains of equalities (diamonds) need
    // the atoms of the chains' consequences, which the input lacks; the
    // limit keeps the lemmas from crowding problems that need few.
    void set_logic(const std::string &name) override
    {
        drev::SmtLib2Parser::set_logic(name);
        if (!is_known_logic(name)) {
            std::cout.flush();
            std::cerr << "smtlib-solve: warning: unknown logic " << name << " (line: "
                      << current_line() << ")\n";
        }
        if (env_.impl) return;
        auto set_default = [this](const char *key, const char *value) {
            if (!user_keys_.count(key)) drev_set_option(config_, key, value);
        };
        // Logics with uninterpreted functions get the dynamic Ackermann
        // expansion unless the user's options say otherwise.
        if (name.find("UF") != std::string::npos) {
            set_default("theory.euf.dyn_ack", "2");
            set_default("theory.euf.dyn_ack_limit", "200");
        }
        // Bit-vector logics search without random decisions, as the inner
        // engine of the lazy bit-vector solver does: the bit-blasted
        // variables outnumber the atoms by far, and a random decision
        // (with a random polarity) sets a bit or gate in the middle of a
        // circuit. On a program verification condition with 1.4 million
        // clauses the search then took more than 25,000 conflicts in 40 s
        // where it needs 510 (2.3 s) without; on swapped array contents
        // over bytes 16 s against a timeout.
        if (name.find("BV") != std::string::npos && name.find("FP") == std::string::npos) {
            set_default("dpll.branching_random_frequency", "0");
        }
        // Real arithmetic explains every implied bound only when a conflict
        // needs it: a short explanation built at once becomes a clause that
        // stays attached, and on fixed-charge supply problems (the shape of
        // MIPLIB relaxations) those clauses, most of them two bound atoms of
        // one variable, made the search take ten times the conflicts (2,213
        // against 252 over 12 depots, where z3 takes 90; 6,390 against 3,574
        // theory conflicts on MIPLIB's pp08a).
        if (name.find("LRA") != std::string::npos) set_default("theory.la.lazy_expl_threshold", "0");
    }
    void keep_user_option(const std::string &key) { user_keys_.insert(key); }
    void set_option(const std::string &keyword, const std::string &value) override
    {
        const char *key = keyword == ":produce-models"         ? "model_generation"
                          : keyword == ":produce-unsat-cores"  ? "unsat_core_generation"
                          : keyword == ":produce-proofs"       ? "proof_generation"
                          : keyword == ":produce-interpolants" ? "interpolation"
                                                               : nullptr;
        if (!key || env_.impl) return;
        std::string v = value;
        if (keyword == ":produce-unsat-cores") v = (value == "true" || value == "1") ? "1" : "0";
        drev_set_option(config_, key, v.c_str());
        if (keyword == ":produce-models") models_ = value == "true" || value == "1";
        if (keyword == ":produce-interpolants") interpolants_ = value == "true" || value == "1";
    }
    void set_option(const std::string &keyword, int value) override
    {
        set_option(keyword, std::string(value ? "true" : "false"));
    }
    void check_sat() override { report(drev_solve(env())); }
    void check_sat_assumptions(const TermList &terms) override
    {
        std::vector<drev_term> a;
        for (const Term *t : terms) {
            const Term *atom = t->get_symbol() == get_manager()->get_not_symbol() ? t->get_arg(0) : t;
            if (!drev::Environment::is_atom_head(get_manager(), atom)) {
                error_response("assumptions can only be literals");
                return;
            }
            a.push_back(handle(t));
        }
        report(drev_solve_with_assumptions(env(), a.data(), a.size()));
    }
    void get_model() override;
    void get_value(const Texts &texts) override;
    void get_unsat_core() override;
    void get_unsat_assumptions() override;
    void get_proof() override;
    void get_interpolant(const Texts &texts) override;

    void enable_models() { models_ = true; }
    void enable_interpolants() { interpolants_ = true; }
    void enable_statistics() { statistics_ = true; }
    // Whether the script met an error that did not end it (an error
    // response, a check that ran out of memory).
    bool had_errors() const { return had_errors_; }

private:
    drev_env env()
    {
        if (!env_.impl) {
            env_ = drev_create_shared_env(config_, holder_);
            if (!env_.impl) throw drev::Exception("cannot create the solver environment");
        }
        return env_;
    }
    void check(int rc)
    {
        if (rc != 0) throw drev::Exception(drev_last_error_message(env_));
    }
    void error_response(const std::string &message)
    {
        std::cout << "(error \"" << message << "\")" << std::endl;
        had_errors_ = true;
    }
    void refuse_popped_name(const std::string &name)
    {
        if (popped_.count(name) != 0) raise_error("symbol `" + name + "' was declared in a scope that pop closed");
    }
    void report(drev_result r)
    {
        last_ = r;
        if (r == DREV_UNKNOWN) {
            const std::string why = drev_last_error_message(env_);
            std::cerr << "smtlib-solve: " << why << "\n";
            if (why == "out of memory") had_errors_ = true;
        }
        std::cout << (r == DREV_SAT ? "sat" : r == DREV_UNSAT ? "unsat" : "unknown") << std::endl;
        if (statistics_) {
            char *text = drev_get_search_stats(env_);
            if (text) std::cerr << text;
            drev_free(text);
        }
    }
    std::string value_text(const Term *v, const drev::Type *sort = nullptr);
    // the group an assertion names with :interpolation-group ("" for none)
    std::string group_name(const Term *t) const
    {
        if (const Attributes *attrs = get_term_name(t))
            for (const auto &[key, value] : *attrs)
                if (key == ":interpolation-group") return value;
        return "";
    }
    int itp_group(const std::string &name)
    {
        auto it = itp_groups_.find(name);
        if (it != itp_groups_.end()) return it->second;
        int g = drev_create_itp_group(env());
        if (g < 0) throw drev::Exception(drev_last_error_message(env_));
        itp_groups_.emplace(name, g);
        return g;
    }
    bool interpolants_ = false;
    std::map<std::string, int> itp_groups_;

    drev_env holder_;
    drev_config config_;
    drev_env env_{nullptr};
    drev::SmtLib2TermPrinter printer_;
    std::vector<std::string> declared_;
    bool statistics_ = false;
    std::vector<std::string> defined_;
    std::set<std::string> popped_;
    // per pushed level: the numbers of declared and of defined names before it
    std::vector<std::pair<size_t, size_t>> scopes_;
    bool had_errors_ = false;
    drev_result last_ = DREV_UNKNOWN;
    bool models_ = false;
    std::set<std::string> user_keys_;
};

std::string SolvingReader::value_text(const Term *v, const drev::Type *sort)
{
    if (!v) return "?";
    if (v->get_arity() == 0 && v->get_symbol()->get_name()[0] == '@') return v->get_symbol()->get_name();
    return printer_.value_text(v, sort);
}

void SolvingReader::get_model()
{
    if (!env_.impl || last_ != DREV_SAT || !models_) {
        error_response("no model available");
        return;
    }
    // the model through the iterator; declared constants it does not list
    // (they occur in no assertion) are asked one by one
    std::map<const Term *, const Term *> values;
    drev_model_iterator it = drev_create_model_iterator(env_);
    if (DREV_ERROR_MODEL_ITERATOR(it)) {
        error_response(drev_last_error_message(env_));
        return;
    }
    drev_term t, v;
    while (drev_model_iterator_has_next(it) && drev_model_iterator_next(it, &t, &v) == 0) values[term(t)] = term(v);
    drev_destroy_model_iterator(it);
    std::cout << "(model" << std::endl;
    for (const std::string &name : declared_) {
        drev_decl d = drev_find_decl(env_, name.c_str());
        if (DREV_ERROR_DECL(d) || drev_decl_get_arity(d) != 0) continue;
        const Term *c = term(drev_make_constant(env_, d));
        auto found = values.find(c);
        const Term *value = found != values.end() ? found->second : term(drev_get_model_value(env_, handle(c)));
        std::cout << "  (define-fun " << name << " () " << printer_.print_sort(c->get_type()) << " "
                  << value_text(value, c->get_type()) << ")" << std::endl;
    }
    std::cout << ")" << std::endl;
}

// The terms are read again from their text by a reader of their own over the
// shared term manager, so they name what the script has declared; the names
// it has defined in the scopes open are handed to that reader, which expands
// them as the assertions' reader does. Each term is answered with its value
// in the model, in the form get-model prints.
void SolvingReader::get_value(const Texts &texts)
{
    if (!env_.impl || last_ != DREV_SAT || !models_) {
        error_response("no model available");
        return;
    }
    drev::SmtLib2Parser reader(get_manager(), false);
    for (const std::string &name : defined_) {
        const TermList *params = nullptr;
        const Term *body = get_term_parser()->lookup_symbol(name, &params);
        if (!body) continue;
        if (params)
            reader.get_term_parser()->define_function(name, *params, body);
        else
            reader.get_term_parser()->define_constant(name, body);
    }
    std::ostringstream answer;
    answer << "(";
    for (size_t i = 0; i < texts.size(); ++i) {
        drev_term t{nullptr};
        try {
            std::istringstream in(std::string("(.internal-parse-terms (") + texts[i] + "))");
            t = handle(reader.parse_conjunction(in));
        } catch (const drev::Exception &e) {
            error_response(e.what());
            return;
        }
        const drev_term v = drev_get_model_value(env_, t);
        if (DREV_ERROR_TERM(v)) {
            error_response(drev_last_error_message(env_));
            return;
        }
        answer << (i ? "\n " : "") << "(" << texts[i] << " " << value_text(term(v), term(t)->get_type()) << ")";
    }
    std::cout << answer.str() << ")" << std::endl;
}

void SolvingReader::get_unsat_core()
{
    size_t n = 0;
    drev_term *core = env_.impl ? drev_get_unsat_core(env_, &n) : nullptr;
    if (!core) {
        error_response(env_.impl ? drev_last_error_message(env_) : "no unsat core");
        return;
    }
    std::cout << "(";
    bool first = true;
    for (size_t i = 0; i < n; ++i) {
        const Attributes *attrs = get_term_name(term(core[i]));
        if (!attrs) continue;
        for (const auto &[key, value] : *attrs) {
            if (key != ":named") continue;
            std::cout << (first ? "" : " ") << value;
            first = false;
        }
    }
    std::cout << ")" << std::endl;
    drev_free(core);
}

void SolvingReader::get_unsat_assumptions()
{
    size_t n = 0;
    drev_term *lits = env_.impl ? drev_get_unsat_assumptions(env_, &n) : nullptr;
    if (!lits) {
        error_response(env_.impl ? drev_last_error_message(env_) : "no assumptions");
        return;
    }
    std::cout << "(";
    for (size_t i = 0; i < n; ++i) std::cout << (i ? " " : "") << value_text(term(lits[i]));
    std::cout << ")" << std::endl;
    drev_free(lits);
}

void SolvingReader::get_proof()
{
    drev::Environment *e = env_.impl ? drev::capi::env(env_) : nullptr;
    drev::proof::Proof *root = e && last_ == DREV_UNSAT ? e->get_dpll()->get_proof() : nullptr;
    if (!root) {
        error_response("no proof available");
        return;
    }
    drev::proof::ProofGraph graph(e->get_term_manager(), e->get_dpll(), e->get_theory_manager(), root);
    auto write = [](std::ostream &os, const Term *t, void *self) {
        os << static_cast<SolvingReader *>(self)->value_text(t);
    };
    graph.print(std::cout, graph.convert_proof(), write, this);
    std::cout << std::endl;
}

void SolvingReader::get_interpolant(const Texts &texts)
{
    if (!env_.impl || last_ != DREV_UNSAT) {
        error_response("no interpolant available");
        return;
    }
    std::vector<int> groups;
    for (const std::string name : texts) {
        auto it = itp_groups_.find(name);
        if (it == itp_groups_.end()) {
            error_response("unknown interpolation group: " + name);
            return;
        }
        groups.push_back(it->second);
    }
    drev_term itp = drev_get_interpolant(env_, groups.data(), groups.size());
    if (DREV_ERROR_TERM(itp)) {
        error_response(drev_last_error_message(env_));
        return;
    }
    // one line: the printer breaks its let bindings over lines; the
    // and-inverter graph gives conjunctions back two operands at a time
    struct Flat {
        drev::SmtLib2TermPrinter &p;
        ~Flat() { p.flatten_chains = false; }
    } flat{printer_};
    printer_.flatten_chains = true;
    std::string text = value_text(term(itp));
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::cout << text << std::endl;
}

int usage()
{
    std::cerr << "usage: smtlib-solve [-s] [-o key=value]... FILE\n";
    return 2;
}

} // namespace

static int solve_main(int argc, char **argv)
{
    drev_config config = drev_create_config();
    std::string path;
    bool models = false, statistics = false, interpolants = false;
    std::vector<std::string> user_keys;
    // Once the script is answered the process ends without taking the
    // environments apart: freeing the term manager, the clause database and
    // the theories' tables one allocation at a time was a twentieth of the
    // run on small array problems, and the system takes the whole address
    // space back at once. Debugging options may leave files to complete at
    // teardown (the API call trace writes its closing lines then), and a
    // build with the address sanitizer checks the teardown for leaks, so
    // those take the long way.
#if defined(__SANITIZE_ADDRESS__)
    bool exit_without_teardown = false;
#else
    bool exit_without_teardown = true;
#endif
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) {
            std::string kv = argv[++i];
            size_t eq = kv.find('=');
            if (eq == std::string::npos) {
                std::cerr << "smtlib-solve: -o takes key=value\n";
                return 2;
            }
            std::string key = kv.substr(0, eq), value = kv.substr(eq + 1);
            // a value of the record that no configuration key reaches
            if (key == "preprocessor.symmetry_breaking") {
                if (value != "true" && value != "false") {
                    std::cerr << "smtlib-solve: bad option " << kv << "\n";
                    return 2;
                }
                static_cast<drev::ConfigRecord *>(config.impl)->config.preprocessor.symmetry_breaking = value == "true";
                continue;
            }
            if (drev_set_option(config, key.c_str(), value.c_str()) != 0) {
                std::cerr << "smtlib-solve: bad option " << kv << "\n";
                return 2;
            }
            user_keys.push_back(key);
            if (key.find("debug") != std::string::npos) exit_without_teardown = false;
            if (key == "model_generation" && value == "true") models = true;
            if (key == "interpolation" && value == "true") interpolants = true;
        } else if (a == "-s") {
            statistics = true;
        } else if (path.empty()) {
            path = a;
        } else {
            return usage();
        }
    }
    if (path.empty()) return usage();
    std::ifstream in(path);
    if (!in) {
        std::cerr << "smtlib-solve: cannot open " << path << "\n";
        return 1;
    }
    drev_env holder = drev_create_env(config);
    if (DREV_ERROR_ENV(holder)) return 1;
    int line = 0, status = 0;
    try {
        SolvingReader reader(holder, config);
        for (const std::string &k : user_keys) reader.keep_user_option(k);
        if (models) reader.enable_models();
        if (interpolants) reader.enable_interpolants();
        if (statistics) reader.enable_statistics();
        try {
            reader.parse_conjunction(in);
            if (reader.had_errors()) status = 1;
            if (exit_without_teardown) {
                std::cout.flush();
                std::cerr.flush();
                std::fflush(nullptr);
                std::_Exit(status);
            }
        } catch (...) {
            line = reader.last_error_line();
            throw;
        }
    } catch (const std::exception &e) {
        std::cout.flush();
        std::string message = e.what();
        if (line > 0 && message.find(" (line: ") == std::string::npos)
            message += " (line: " + std::to_string(line) + ")";
        std::cerr << "smtlib-solve: " << path << ": " << message << "\n";
        status = 1;
    }
    drev_destroy_env(holder);
    drev_destroy_config(config);
    return status;
}

// The solver's walks recurse once per level of term nesting: the script is
// answered on a large stack. That thread is the only one that allocates, and
// it allocates from the main arena: an arena of its own grows its heap a
// page or a few at a time, one mprotect call each (680 of them on a queens
// problem of 20 MB), where the main arena extends the program break 128 KB
// ahead (72 calls).
int main(int argc, char **argv)
{
    mallopt(M_ARENA_MAX, 1);
    return drev::run_with_large_stack([&] { return solve_main(argc, argv); });
}
