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
// (set-option :config "key=value"), the first lines of a solver call trace,
// sets a configuration key as -o does (an -o of the same key wins).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "smt/api/c_api_internal.h"
#include "smt/api/drev.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/proof/proof_graph.h"
#include "smt/parsers/smtlib2_parser.h"
#include "smt/parsers/term_printer.h"
#include "smt/utils/file_stream.h"
#include "smt/utils/large_stack.h"
#include "bench/smtlib/script_scopes.h"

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

// The s-expressions of a text one after another, each as written (a
// quoted symbol, a string or a comment may hold parentheses and spaces).
std::vector<std::string> top_level_texts(const std::string &text)
{
    std::vector<std::string> out;
    size_t depth = 0, start = 0;
    bool open = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '|' || c == '"') {
            const size_t end = text.find(c, i + 1);
            // (a doubled quote inside a string is one quote)
            size_t close = end;
            while (c == '"' && close != std::string::npos && close + 1 < text.size() && text[close + 1] == '"')
                close = text.find('"', close + 2);
            if (!open) start = i, open = true;
            i = close == std::string::npos ? text.size() - 1 : close;
        } else if (c == ';') {
            const size_t end = text.find('\n', i);
            if (open && depth == 0) out.push_back(text.substr(start, i - start)), open = false;
            i = end == std::string::npos ? text.size() - 1 : end;
            continue;
        } else if (c == '(') {
            if (!open) start = i, open = true;
            ++depth;
        } else if (c == ')') {
            if (depth > 0) --depth;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            if (open && depth == 0) out.push_back(text.substr(start, i - start)), open = false;
            continue;
        } else if (!open) {
            start = i, open = true;
        }
        if (open && depth == 0 && (c == ')' || c == '|' || c == '"') && i + 1 <= text.size()) {
            // a list or a quoted token ends the item unless a token goes on
            if (c == ')' || i + 1 == text.size() || std::isspace(static_cast<unsigned char>(text[i + 1])) ||
                text[i + 1] == '(' || text[i + 1] == ')')
                out.push_back(text.substr(start, i + 1 - start)), open = false;
        }
    }
    if (open) out.push_back(text.substr(start));
    return out;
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

    // A name declared in a scope that pop closed may be declared anew (the
    // term manager keeps its symbol, so only with the same sort).
    void declare_fun(const std::string &name, const drev::Type *sort) override
    {
        if (const std::string refusal = scopes_.declaration_error(name); !refusal.empty()) raise_error(refusal);
        drev::TermManager *tm = get_manager();
        const drev::Symbol *old = tm->get_signature()->find(name.c_str());
        if (old && ((old->get_type() != sort && scopes_.popped(name)) || stand_ins_.contains(old))) {
            // The term manager keeps the symbol of a closed scope: the name
            // declared anew with another sort stands for a symbol of its own.
            // So does a name that one of those symbols has taken (a! for a
            // declared anew), which would otherwise be that symbol.
            const drev::Symbol *s = tm->make_fresh_symbol(name + "!", sort);
            stand_ins_.insert(s);
            TermList params;
            if (!tm->is_function_type(sort)) {
                get_term_parser()->define_over_declaration(name, nullptr, tm->make_constant(s));
            } else {
                for (size_t i = 1; i + 1 < sort->get_components().size(); ++i)
                    params.push_back(get_term_parser()->make_bound_variable(sort->get_component(i)));
                TermList args = params;
                get_term_parser()->define_over_declaration(name, &params, tm->make_uninterpreted_function(s, args));
            }
            renamed_[name] = s;
            scopes_.define(name);
        } else {
            SmtLib2Parser::declare_fun(name, sort);
            renamed_.erase(name);
        }
        scopes_.declare(name);
    }
    void define_const(const std::string &name, const drev::Type *sort, const Term *body) override
    {
        refuse_popped_name(name);
        SmtLib2Parser::define_const(name, sort, body);
        scopes_.define(name);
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
        scopes_.define(name);
    }
    const Term *make_indexed_applied_term(const std::string &name, const drev::Type *sort,
                                          const std::vector<drev::Number> &indices, const TermList &args) override
    {
        if (indices.empty() && scopes_.popped(name) && !get_term_parser()->lookup_symbol(name)) {
            raise_error("unknown symbol: " + name);
        }
        return SmtLib2Parser::make_indexed_applied_term(name, sort, indices, args);
    }
    // An unknown logic is no error (the script is read as it stands), but a
    // misspelt name should not pass unnoticed.
    void assert_term(const Term *t) override
    {
        SmtLib2Parser::assert_term(t);
        in_force_.push_back(t);
        in_force_text_.emplace_back();
        in_force_names_.emplace_back();
        for (const auto &[name, named] : named_now_)
            if (named == t) in_force_names_.back().push_back(name);
        named_now_.clear();
        if (interpolants_) check(drev_set_itp_group(env(), itp_group(group_name(t))));
        check(drev_assert_formula(env(), handle(t)));
    }
    // The names a command gives, also those it gives again (a name that
    // stands for its formula already, from an assertion that global
    // declarations let outlive its level)
    void annotate_term(const Term *t, const Attributes &attributes) override
    {
        SmtLib2Parser::annotate_term(t, attributes);
        for (const auto &[key, value] : attributes)
            if (key == ":named") named_now_.emplace_back(value, t);
    }
    // get-assertions answers the assertion as written
    void assert_term_as_written(const Term *t, const std::string &written) override
    {
        assert_term(t);
        in_force_text_.back() = written;
    }
    // One backtrack point of the solver stands for a run of levels that
    // nothing was declared, defined or asserted between: (push 1000000000)
    // made a billion points, which ran out of memory.
    void push(int n) override
    {
        if (n <= 0) return;
        if (scopes_.push(static_cast<size_t>(n), in_force_.size())) check(drev_push_backtrack_point(env()));
    }
    // Closing part of a run leaves its other levels in the state the run
    // began in: its point is put back.
    void pop(int n) override
    {
        if (const std::string refusal = scopes_.pop_error(n); !refusal.empty()) raise_error(refusal);
        for (size_t left = static_cast<size_t>(n); left > 0;) {
            const size_t run = scopes_.innermost_run(), closed = std::min(left, run);
            const size_t asserted = scopes_.asserted_before_innermost();
            check(drev_pop_backtrack_point(env()));
            for (const std::string &name : scopes_.pop(closed)) get_term_parser()->undefine(name);
            in_force_.resize(asserted);
            in_force_text_.resize(asserted);
            in_force_names_.resize(asserted);
            if (closed < run) check(drev_push_backtrack_point(env()));
            left -= closed;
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
        if (!is_standard_logic(name)) {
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
    // With :print-success, a command that answers nothing else answers
    // success, as the standard has it.
    void command_done() override
    {
        named_now_.clear();
        if (print_success_ && !answered_) std::cout << "success" << std::endl;
        answered_ = false;
    }
    // The options of the standard that take true or false are refused with
    // any other value, as the standard asks; their effect on the solver is
    // set while no check has made the solving environment yet.
    void set_option(const std::string &given, const std::string &value) override
    {
        const std::string keyword = drev::standard_option_name(given);
        static const std::set<std::string> flags = {
            ":produce-models",      ":produce-unsat-cores",    ":produce-proofs",       ":produce-interpolants",
            ":produce-assignments", ":produce-unsat-assumptions", ":produce-assertions", ":print-success",
            ":interactive-mode",    ":global-declarations",    ":incremental"};
        if (flags.count(keyword) && value != "true" && value != "false") {
            error_response("option " + keyword + " takes true or false, not " + value);
            return;
        }
        if ((keyword == ":random-seed" || keyword == ":verbosity") && value.find_first_not_of("0123456789") != std::string::npos) {
            error_response("option " + keyword + " takes a numeral, not " + value);
            return;
        }
        if (keyword == ":global-declarations") {
            if (const std::string refusal = scopes_.global_error(value == "true"); !refusal.empty()) {
                error_response(refusal);
                return;
            }
            scopes_.set_global(value == "true");
        }
        option_values_[keyword] = value;
        if (keyword == ":print-success") print_success_ = value == "true";
        if (keyword == ":config") {
            set_config_entry(value);
            return;
        }
        const char *key = config_key(keyword);
        if (!key || env_.impl) return;
        std::string v = value;
        if (keyword == ":produce-unsat-cores") v = value == "true" ? "1" : "0";
        drev_set_option(config_, key, v.c_str());
        if (keyword == ":produce-models" || keyword == ":produce-assignments") models_ = value == "true";
        if (keyword == ":produce-interpolants") interpolants_ = value == "true";
    }
    // (set-option :config "key=value") sets one key of the solver's
    // configuration, as the solver's call traces open with the whole
    // configuration of the environment they recorded: a replay that
    // dropped these lines would run the solver's defaults instead, and an
    // engine's query (whose solver configuration differs from the
    // defaults) would be measured under settings it never ran with. A key
    // given with -o stays as given; once a check has made the environment
    // the configuration is fixed.
    void set_config_entry(const std::string &entry)
    {
        const size_t eq = entry.find('=');
        if (eq == std::string::npos || eq == 0) {
            error_response("option :config takes key=value, not " + entry);
            return;
        }
        const std::string key = entry.substr(0, eq), value = entry.substr(eq + 1);
        if (env_.impl || user_keys_.count(key)) return;
        if (drev_set_option(config_, key.c_str(), value.c_str()) != 0) {
            error_response("bad configuration entry " + entry);
            return;
        }
        if (key == "model_generation") models_ = value == "true";
        if (key == "interpolation") interpolants_ = value == "true";
    }
    // The configuration key an option of the standard sets (null for none).
    static const char *config_key(const std::string &keyword)
    {
        return keyword == ":produce-models" || keyword == ":produce-assignments" ? "model_generation"
               : keyword == ":produce-unsat-cores"                             ? "unsat_core_generation"
               : keyword == ":produce-proofs"                                  ? "proof_generation"
               : keyword == ":produce-interpolants"                            ? "interpolation"
                                                                               : nullptr;
    }
    // The grammar hands true and false over as 1 and 0, and a numeral as
    // its value.
    void set_option(const std::string &keyword, int value) override
    {
        if (keyword == ":random-seed" || keyword == ":verbosity") return;
        set_option(keyword, value == 0 ? std::string("false") : value == 1 ? std::string("true") : std::to_string(value));
    }
    void set_option(const std::string &keyword, double value) override
    {
        std::ostringstream text;
        text << value;
        set_option(keyword, text.str());
    }
    void check_sat() override
    {
        assumed_ = false;
        report(drev_solve(env()));
    }
    // An assumption that is not a literal is named by a fresh Boolean
    // constant defined equal to it; the check assumes the constant, and the
    // failed assumptions are answered with the terms as the script gave them.
    // The failed assumptions are answered as the script wrote them: the
    // terms are normalised ((< y 2) is read as (not (<= 2 y))) and a name
    // declared anew after a pop stands for a symbol of another name.
    void check_sat_assumptions_as_written(const TermList &terms, const std::string &written) override
    {
        assumption_texts_ = top_level_texts(written);
        if (assumption_texts_.size() != terms.size()) assumption_texts_.clear();
        check_sat_assumptions(terms);
        assumption_texts_.clear();
    }
    void check_sat_assumptions(const TermList &terms) override
    {
        std::vector<drev_term> a;
        assumption_names_.clear();
        assumption_text_.clear();
        drev::TermManager *tm = get_manager();
        for (const Term *t : terms) {
            if (t->get_type() != tm->get_bool_type()) {
                error_response("an assumption is not Boolean (line: " + std::to_string(current_line()) + ")");
                return;
            }
            const Term *atom = t->get_symbol() == tm->get_not_symbol() ? t->get_arg(0) : t;
            if (!drev::Environment::is_atom_head(tm, atom)) {
                const drev::Symbol *s = tm->make_fresh_symbol(".assumption", tm->get_bool_type());
                stand_ins_.insert(s);
                const Term *name = tm->make_constant(s);
                check(drev_assert_formula(env(), handle(tm->make_iff(name, t))));
                assumption_names_[name] = t;
                t = name;
            }
            if (!assumption_texts_.empty()) assumption_text_.emplace(t, assumption_texts_[a.size()]);
            a.push_back(handle(t));
        }
        assumed_ = true;
        report(drev_solve_with_assumptions(env(), a.data(), a.size()));
    }
    void get_assertions() override
    {
        answer() << "(";
        for (size_t i = 0; i < in_force_.size(); ++i) {
            std::string text = in_force_text_[i];
            if (text.empty()) {
                text = value_text(in_force_[i]);
                std::replace(text.begin(), text.end(), '\n', ' ');
            }
            answer() << (i ? "\n " : "") << text;
        }
        answer() << ")" << std::endl;
    }
    // Every assertion and every level goes; so do the declarations and
    // definitions, which the standard keeps on the assertion stack. The
    // solving environment is made afresh at the next check.
    void reset_assertions() override
    {
        pop(static_cast<int>(scopes_.levels()));
        for (const std::string &name : scopes_.reset()) get_term_parser()->undefine(name);
        in_force_.clear();
        in_force_text_.clear();
        in_force_names_.clear();
        if (env_.impl) drev_destroy_env(env_);
        env_ = drev_env{nullptr};
        itp_groups_.clear();
        last_ = DREV_UNKNOWN;
        reason_.clear();
    }
    // The options the script has set, as it set them; the flags of the
    // standard are false until then.
    void get_option(const std::string &given) override
    {
        const std::string keyword = drev::standard_option_name(given);
        auto it = option_values_.find(keyword);
        if (it != option_values_.end()) {
            answer() << it->second << std::endl;
        } else if (keyword == ":produce-models" && models_) {
            answer() << "true" << std::endl;
        } else if (keyword.rfind(":produce-", 0) == 0 || keyword == ":print-success" ||
                   keyword == ":interactive-mode" || keyword == ":global-declarations") {
            answer() << "false" << std::endl;
        } else {
            answer() << "unsupported" << std::endl;
        }
    }
    // Everything the script has made goes, its options with it (those given
    // on the command line stay), and a logic may be set again.
    void reset() override
    {
        scopes_.set_global(false);   // the global declarations go too
        reset_assertions();
        SmtLib2Parser::reset();
        for (const auto &[keyword, value] : std::map<std::string, std::string>(option_values_)) {
            const char *key = config_key(keyword);
            if (value == "true" && key && !user_keys_.count(key)) set_option(keyword, std::string("false"));
        }
        option_values_.clear();
        print_success_ = false;
        models_ = command_line_models_;
        interpolants_ = command_line_interpolants_;
    }
    // The truth values of the named Boolean terms in scope.
    void get_assignment() override
    {
        if (!env_.impl || last_ != DREV_SAT || !models_) {
            error_response("no model available");
            return;
        }
        std::ostringstream out;
        out << "(";
        bool first = true;
        for (const auto &[name, t] : named_terms()) {
            if (t->get_type() != get_manager()->get_bool_type() || get_term_parser()->lookup_symbol(name) != t) continue;
            const drev_term v = drev_get_model_value(env_, handle(t));
            if (DREV_ERROR_TERM(v)) {
                error_response(drev_last_error_message(env_));
                return;
            }
            out << (first ? "" : " ") << "(" << printer_.quote_name(name) << " " << value_text(term(v)) << ")";
            first = false;
        }
        answer() << out.str() << ")" << std::endl;
    }
    void echo(const std::string &text) override
    {
        std::string quoted = "\"";
        for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        answer() << quoted << "\"" << std::endl;
    }
    void get_info(const std::string &keyword) override
    {
        if (keyword == ":reason-unknown") {
            if (last_ != DREV_UNKNOWN || !checked_) {
                error_response("the last check did not answer unknown");
                return;
            }
            std::string why = reason_ == "out of memory" ? "memout" : "incomplete";
            answer() << "(:reason-unknown " << why << ")" << std::endl;
        } else if (keyword == ":name") {
            answer() << "(:name \"smtlib-solve\")" << std::endl;
        } else if (keyword == ":version") {
            char *v = drev_get_version();
            answer() << "(:version \"" << (v ? v : "") << "\")" << std::endl;
            drev_free(v);
        } else if (keyword == ":error-behavior") {
            answer() << "(:error-behavior immediate-exit)" << std::endl;
        } else if (keyword == ":assertion-stack-levels") {
            answer() << "(:assertion-stack-levels " << scopes_.levels() << ")" << std::endl;
        } else {
            answer() << "unsupported" << std::endl;
        }
    }
    void get_model() override;
    void get_value(const Texts &texts) override;
    void get_unsat_core() override;
    void get_unsat_assumptions() override;
    void get_proof() override;
    void get_interpolant(const Texts &texts) override;

    void enable_models() { models_ = command_line_models_ = true; }
    void enable_interpolants() { interpolants_ = command_line_interpolants_ = true; }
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
    // The stream of the answers: what is written there answers the command.
    std::ostream &answer()
    {
        answered_ = true;
        return std::cout;
    }
    void error_response(const std::string &message)
    {
        answer() << "(error \"" << message << "\")" << std::endl;
        had_errors_ = true;
    }
    void refuse_popped_name(const std::string &name)
    {
        if (const std::string refusal = scopes_.definition_error(name); !refusal.empty()) raise_error(refusal);
    }
    void report(drev_result r)
    {
        last_ = r;
        checked_ = true;
        reason_.clear();
        if (r == DREV_UNKNOWN) {
            const std::string why = drev_last_error_message(env_);
            reason_ = why;
            std::cerr << "smtlib-solve: " << why << "\n";
            if (why == "out of memory") had_errors_ = true;
        }
        answer() << (r == DREV_SAT ? "sat" : r == DREV_UNSAT ? "unsat" : "unknown") << std::endl;
        if (statistics_) {
            char *text = drev_get_search_stats(env_);
            if (text) std::cerr << text;
            drev_free(text);
        }
    }
    std::string value_text(const Term *v, const drev::Type *sort = nullptr);
    std::string default_value_text(const drev::Type *sort, const std::map<const Term *, const Term *> &values);
    const Term *nth_value(const drev::Type *sort, uint64_t n);
    const Term *unlisted_value(const drev::Symbol *f, const std::vector<std::pair<const Term *, const Term *>> &cases);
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
    drev::ScriptScopes scopes_;
    bool statistics_ = false;
    // the assertions in force, and their number before each open level
    TermList in_force_;
    // the assertions as the script wrote them, empty where not known
    std::vector<std::string> in_force_text_;
    // the names each assertion in force gave its formula, and the names
    // given in the command being read
    std::vector<std::vector<std::string>> in_force_names_;
    std::vector<std::pair<std::string, const Term *>> named_now_;
    // the constants that stand for the assumptions of the last check that
    // are no literals, and those assumptions
    std::map<const Term *, const Term *> assumption_names_;
    // whether the last check was one under assumptions: the solver keeps
    // the failed assumptions of that kind of check only, which a plain
    // check after it leaves in place
    bool assumed_ = false;
    // the text of each assumption of the last check-sat-assuming, by the
    // term the check assumed; the texts of the list while it is read
    std::map<const Term *, std::string> assumption_text_;
    std::vector<std::string> assumption_texts_;
    bool checked_ = false;
    std::string reason_;
    std::map<std::string, std::string> option_values_;
    // names declared anew with another sort, and the symbols they stand for
    std::map<std::string, const drev::Symbol *> renamed_;
    // The symbols this reader made: for names declared anew, for assumptions
    // that are not atoms, for default values. A script that declares one of
    // their names later gets a symbol of its own.
    std::set<const drev::Symbol *> stand_ins_;
    bool command_line_models_ = false;
    bool print_success_ = false;
    bool answered_ = false;
    bool command_line_interpolants_ = false;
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

// The model as the standard writes it: a define-fun for every declared
// symbol in scope, in the order of declaration, under its name as it must be
// written to be read again. A function is defined by its values at the
// arguments the model holds entries for (the applications in the
// assertions, with their arguments' values), the value of the first entry
// standing for every other argument; one that no assertion applies gets a
// constant value of its sort.
void SolvingReader::get_model()
{
    if (!env_.impl || last_ != DREV_SAT || !models_) {
        error_response("no model available");
        return;
    }
    // the model through the iterator; declared constants it does not list
    // (they occur in no assertion) are asked one by one
    std::map<const Term *, const Term *> values;
    std::map<const drev::Symbol *, std::vector<std::pair<const Term *, const Term *>>> entries;
    drev_model_iterator it = drev_create_model_iterator(env_);
    if (DREV_ERROR_MODEL_ITERATOR(it)) {
        error_response(drev_last_error_message(env_));
        return;
    }
    drev_term t, v;
    while (drev_model_iterator_has_next(it) && drev_model_iterator_next(it, &t, &v) == 0) {
        values[term(t)] = term(v);
        if (term(t)->get_arity() > 0) entries[term(t)->get_symbol()].push_back({term(t), term(v)});
    }
    drev_destroy_model_iterator(it);
    std::ostringstream out;
    out << "(model" << std::endl;
    for (const std::string &name : scopes_.declared()) {
        auto renamed = renamed_.find(name);
        drev_decl d = renamed != renamed_.end() ? drev_decl{const_cast<drev::Symbol *>(renamed->second)}
                                                : drev_find_decl(env_, name.c_str());
        if (DREV_ERROR_DECL(d)) continue;
        const drev::Symbol *f = static_cast<const drev::Symbol *>(d.impl);
        const drev::Type *result = f->get_result_type();
        out << "  (define-fun " << printer_.quote_name(name) << " (";
        if (f->get_arity() == 0) {
            const Term *c = term(drev_make_constant(env_, d));
            auto found = values.find(c);
            const Term *value = found != values.end() ? found->second : term(drev_get_model_value(env_, handle(c)));
            out << ") " << printer_.print_sort(result) << " " << value_text(value, result) << ")" << std::endl;
            continue;
        }
        for (size_t i = 0; i < f->get_arity(); ++i)
            out << (i ? " " : "") << "(x!" << i << " " << printer_.print_sort(f->get_type()->get_component(i + 1)) << ")";
        out << ") " << printer_.print_sort(result) << " ";
        const auto &cases = entries[f];
        // the value at the arguments the entries leave out is the model's
        // own where it has one there, so that get-value agrees with the
        // definition at any argument; else the first entry's value
        const Term *rest = unlisted_value(f, cases);
        std::string body = rest ? value_text(rest, result)
                           : cases.empty() ? default_value_text(result, values)
                                           : value_text(cases.front().second, result);
        if (body.empty()) {
            error_response("no value of sort " + printer_.print_sort(result) + " for the function " + name);
            return;
        }
        for (size_t k = cases.size(); k-- > (rest ? 0 : 1);) {
            if (cases[k].second == rest) continue;
            const Term *app = cases[k].first;
            std::string test;
            for (size_t i = 0; i < app->get_arity(); ++i)
                test += (i ? " " : "") + std::string("(= x!") + std::to_string(i) + " " +
                        value_text(app->get_arg(i), f->get_type()->get_component(i + 1)) + ")";
            if (app->get_arity() > 1) test = "(and " + test + ")";
            body = "(ite " + test + " " + value_text(cases[k].second, result) + " " + body + ")";
        }
        out << body << ")" << std::endl;
    }
    out << ")" << std::endl;
    answer() << out.str();
}

// The n-th value of a sort, for arguments the entries of a function leave
// out; none past the values of a finite sort, nor for a sort without
// numerals.
const Term *SolvingReader::nth_value(const drev::Type *sort, uint64_t n)
{
    drev::TermManager *tm = get_manager();
    uint64_t w = 0, e = 0, m = 0;
    if (sort == tm->get_bool_type()) return n == 0 ? tm->get_false_term() : n == 1 ? tm->get_true_term() : nullptr;
    if (sort == tm->get_int_type() || sort == tm->get_real_type()) return tm->make_number(drev::Number(static_cast<long>(n)));
    if (tm->is_bv_type(sort, &w)) return w < 64 && n >> w ? nullptr : tm->make_bv_number(drev::Number(static_cast<long>(n)), w);
    // the patterns from zero up are the zero and the positive subnormals,
    // distinct values
    if (tm->is_fp_type(sort, &e, &m)) return m < 63 && n >> m ? nullptr : tm->make_fp_number(drev::Number(static_cast<long>(n)), e, m);
    return nullptr;
}

// The model's value of the function at arguments none of its entries has
// (asked of the model itself, as get-value asks it), or none when no such
// arguments are found.
const Term *SolvingReader::unlisted_value(const drev::Symbol *f,
                                          const std::vector<std::pair<const Term *, const Term *>> &cases)
{
    drev::TermManager *tm = get_manager();
    for (uint64_t n = 0; n <= cases.size(); ++n) {
        drev::TermManager::TermVector args;
        for (size_t i = 0; i < f->get_arity(); ++i) {
            const Term *a = nth_value(f->get_type()->get_component(i + 1), n);
            if (!a) return nullptr;
            args.push_back(a);
        }
        const bool listed = std::any_of(cases.begin(), cases.end(), [&](const auto &c) {
            for (size_t i = 0; i < args.size(); ++i)
                if (c.first->get_arg(i) != args[i]) return false;
            return true;
        });
        if (listed) continue;
        const drev_term v = drev_get_model_value(env_, handle(tm->make_uninterpreted_function(f, args)));
        return DREV_ERROR_TERM(v) ? nullptr : term(v);
    }
    return nullptr;
}

// A value of the sort, for a function the model places no demand on: of a
// declared sort, a value the model has (or gives a fresh constant of the
// sort); empty when there is none.
std::string SolvingReader::default_value_text(const drev::Type *sort, const std::map<const Term *, const Term *> &values)
{
    drev::TermManager *tm = get_manager();
    uint64_t w = 0, e = 0, m = 0;
    const drev::Type *index = nullptr, *element = nullptr;
    if (sort == tm->get_bool_type()) return "false";
    if (sort == tm->get_int_type()) return "0";
    if (sort == tm->get_real_type()) return "0.0";
    if (tm->is_bv_type(sort, &w)) return printer_.bv_binary_text(drev::Number(0), w);
    if (tm->is_fp_type(sort, &e, &m)) return "(_ +zero " + std::to_string(e) + " " + std::to_string(m + 1) + ")";
    if (tm->is_fp_rounding_type(sort)) return "RNE";
    if (tm->is_array_type(sort, &index, &element)) {
        const std::string inner = default_value_text(element, values);
        return inner.empty() ? inner : "((as const " + printer_.print_sort(sort) + ") " + inner + ")";
    }
    for (const auto &[t, v] : values)
        if (v && v->get_type() == sort) return value_text(v, sort);
    const drev::Symbol *s = tm->make_fresh_symbol(".default", sort);
    stand_ins_.insert(s);
    const Term *fresh = tm->make_constant(s);
    const drev_term v = drev_get_model_value(env_, handle(fresh));
    return DREV_ERROR_TERM(v) ? "" : value_text(term(v), sort);
}


// The terms are read again from their text by a reader of their own over the
// shared term manager, so they name what the script has declared; the names
// it has defined in the scopes open are handed to that reader, which expands
// them as the assertions' reader does. Each term is answered with its value
// in the model, in the form get-model prints.
namespace {
// The reader of get-value's terms: a name that pop made unknown is unknown
// to it too (the term manager keeps the popped symbol, which the terms would
// otherwise name without complaint).
class ValueReader : public drev::SmtLib2Parser {
public:
    ValueReader(drev::TermManager *tm, const drev::ScriptScopes &scopes) : SmtLib2Parser(tm, false), scopes_(scopes) {}
    const Term *make_indexed_applied_term(const std::string &name, const drev::Type *sort,
                                          const std::vector<drev::Number> &indices, const TermList &args) override
    {
        if (indices.empty() && scopes_.popped(name) && !get_term_parser()->lookup_symbol(name)) {
            throw drev::Exception("unknown symbol: " + name);
        }
        return SmtLib2Parser::make_indexed_applied_term(name, sort, indices, args);
    }

private:
    const drev::ScriptScopes &scopes_;
};
} // namespace

void SolvingReader::get_value(const Texts &texts)
{
    if (!env_.impl || last_ != DREV_SAT || !models_) {
        error_response("no model available");
        return;
    }
    ValueReader reader(get_manager(), scopes_);
    for (const std::string &name : scopes_.defined()) {
        const TermList *params = nullptr;
        const Term *body = get_term_parser()->lookup_symbol(name, &params);
        if (body) reader.get_term_parser()->define_over_declaration(name, params, body);
    }
    std::ostringstream reply;
    reply << "(";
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
        reply << (i ? "\n " : "") << "(" << texts[i] << " " << value_text(term(v), term(t)->get_type()) << ")";
    }
    answer() << reply.str() << ")" << std::endl;
}

void SolvingReader::get_unsat_core()
{
    size_t n = 0;
    drev_term *core = env_.impl ? drev_get_unsat_core(env_, &n) : nullptr;
    if (!core) {
        error_response(env_.impl ? drev_last_error_message(env_) : "no unsat core");
        return;
    }
    // A formula keeps every name it was given, also in levels that pop
    // closed since, and the same name each time it was asserted under it:
    // the core lists the names in force (those that still stand for the
    // formula and that an assertion in force gave it: with global
    // declarations a name outlives its assertion), each once.
    std::set<std::string> given;
    for (const std::vector<std::string> &names : in_force_names_) given.insert(names.begin(), names.end());
    answer() << "(";
    std::set<std::string> listed;
    for (size_t i = 0; i < n; ++i) {
        const Attributes *attrs = get_term_name(term(core[i]));
        if (!attrs) continue;
        for (const auto &[key, value] : *attrs) {
            if (key != ":named" || get_term_parser()->lookup_symbol(value) != term(core[i])) continue;
            if (!given.count(value)) continue;
            if (!listed.insert(value).second) continue;
            answer() << (listed.size() > 1 ? " " : "") << value;
        }
    }
    answer() << ")" << std::endl;
    drev_free(core);
}

void SolvingReader::get_unsat_assumptions()
{
    if (env_.impl && last_ == DREV_UNSAT && !assumed_) {
        answer() << "()" << std::endl;
        return;
    }
    size_t n = 0;
    drev_term *lits = env_.impl ? drev_get_unsat_assumptions(env_, &n) : nullptr;
    if (!lits) {
        error_response(env_.impl ? drev_last_error_message(env_) : "no assumptions");
        return;
    }
    answer() << "(";
    for (size_t i = 0; i < n; ++i) {
        answer() << (i ? " " : "");
        if (auto written = assumption_text_.find(term(lits[i])); written != assumption_text_.end()) {
            answer() << written->second;
            continue;
        }
        auto named = assumption_names_.find(term(lits[i]));
        answer() << value_text(named != assumption_names_.end() ? named->second : term(lits[i]));
    }
    answer() << ")" << std::endl;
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
    // A leaf's term is written wherever a node names it: the atoms of a
    // refutation come back in many of its clauses and lemmas, and printing
    // each again (with its let bindings) was most of the time (a 14 MB proof
    // of SEQ035). Each text is made once.
    struct Texts {
        SolvingReader *self;
        std::unordered_map<const Term *, std::string> made;
    } texts{this, {}};
    auto write = [](std::ostream &os, const Term *t, void *ctx) {
        auto *tx = static_cast<Texts *>(ctx);
        auto [it, fresh] = tx->made.try_emplace(t);
        if (fresh) it->second = tx->self->value_text(t);
        os << it->second;
    };
    graph.print(answer(), graph.convert_proof(), write, &texts);
    answer() << std::endl;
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
    // the smallest of the refutation's interpolant and the formulas of a
    // side whose every symbol is shared (guarded as the C interface is)
    drev_term itp = drev::capi::guarded(env_, drev_term{nullptr}, [&](drev::EnvRecord &r) {
        return drev::capi::mk(r.environment->get_smallest_interpolant(groups));
    });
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
    answer() << text << std::endl;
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
    if (const std::string problem = drev::input_file_problem(path); !problem.empty()) {
        std::cerr << "smtlib-solve: cannot open " << path << ": " << problem << "\n";
        return 1;
    }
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
            // an empty file (or one of comments only) is no script
            if (reader.commands_read() == 0 && status == 0) {
                std::cerr << "smtlib-solve: " << path << ": no command (line: " << drev::last_line_of_file(path)
                          << ")\n";
                status = 1;
            }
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
