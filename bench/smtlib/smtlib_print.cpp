// smtlib-print FILE: reads an SMT-LIB v2 script (or a v1 benchmark, for a
// file ending in .smt) and prints it back as an SMT-LIB v2 script: the
// declarations, the assertions through the v2 printer and the remaining
// commands. A reader error is reported with its line; the exit status is 1.
#include <fstream>
#include <iostream>
#include <string>

#include "smt/parsers/smtlib1_parser.h"
#include "smt/parsers/smtlib2_parser.h"
#include "smt/parsers/term_printer.h"
#include "smt/utils/file_stream.h"
#include "bench/smtlib/script_scopes.h"

namespace {

using drev::SmtLib2Parser;

// Echoes each command as it is executed, in the order of the script.
class PrintingReader : public SmtLib2Parser {
public:
    PrintingReader(drev::TermManager *manager, std::ostream &out)
        : SmtLib2Parser(manager, false), out_(out), printer_(manager, nullptr, "", "", false, nullptr)
    {
        // distinct is printed as written, linear in its operands
        get_term_parser()->set_keep_distinct(true);
    }

    void set_logic(const std::string &name) override
    {
        SmtLib2Parser::set_logic(name);
        // the printer writes what the logic's solvers take
        printer_.set_logic(name);
        out_ << "(set-logic " << name << ")\n";
    }
    void set_info(const std::string &keyword, const std::string &value) override
    {
        if (keyword == ":status") {
            out_ << "(set-info :status " << value << ")\n";
        }
    }
    void declare_sort(const std::string &name, size_t arity) override
    {
        SmtLib2Parser::declare_sort(name, arity);
        if (arity > 0) {
            raise_error("sorts with parameters cannot be printed: " + name);
        }
    }
    // A script is refused as smtlib-solve refuses it: a name declared twice
    // in the levels open, a pop of more levels than are open.
    void declare_fun(const std::string &name, const drev::Type *sort) override
    {
        if (const std::string refusal = scopes_.declaration_error(name); !refusal.empty()) raise_error(refusal);
        SmtLib2Parser::declare_fun(name, sort);
        scopes_.declare(name);
        declare_sorts_of(sort);
        const drev::Symbol *s = manager_->get_signature()->find(name.c_str());
        declared_.insert(s);
        printer_.print_function_declaration(out_, s);
    }
    void assert_term(const drev::Term *t) override
    {
        SmtLib2Parser::assert_term(t);
        declare_reader_constants(t);
        printer_.print_assertion(out_, t, "");
    }
    void push(int n) override
    {
        if (n > 0) scopes_.push(static_cast<size_t>(n));
        out_ << "(push " << n << ")\n";
    }
    void pop(int n) override
    {
        if (const std::string refusal = scopes_.pop_error(n); !refusal.empty()) raise_error(refusal);
        scopes_.pop(static_cast<size_t>(n));
        out_ << "(pop " << n << ")\n";
    }
    void check_sat() override { out_ << "(check-sat)\n"; }
    void check_sat_assumptions(const TermList &terms) override
    {
        for (const drev::Term *t : terms) declare_reader_constants(t);
        out_ << "(check-sat-assumptions (";
        for (size_t i = 0; i < terms.size(); ++i) {
            out_ << (i ? " " : "");
            printer_.print_term(out_, terms[i]);
        }
        out_ << "))\n";
    }
    void get_model() override { out_ << "(get-model)\n"; }
    void get_assertions() override { out_ << "(get-assertions)\n"; }
    void get_unsat_core() override { out_ << "(get-unsat-core)\n"; }
    void get_proof() override { out_ << "(get-proof)\n"; }
    void get_assignment() override { out_ << "(get-assignment)\n"; }
    void get_info(const std::string &keyword) override { out_ << "(get-info " << keyword << ")\n"; }
    void get_value(const Texts &texts) override
    {
        out_ << "(get-value (";
        for (size_t i = 0; i < texts.size(); ++i) {
            out_ << (i ? " " : "") << texts[i];
        }
        out_ << "))\n";
    }
    // Global declarations change which names a pop forgets: the printed
    // script keeps the option so that it is read the same way.
    using SmtLib2Parser::set_option;
    void set_option(const std::string &given, const std::string &value) override
    {
        const std::string keyword = drev::standard_option_name(given);
        if (keyword != ":global-declarations") return;
        if (const std::string refusal = scopes_.global_error(value == "true"); !refusal.empty()) raise_error(refusal);
        scopes_.set_global(value == "true");
        out_ << "(set-option :global-declarations " << value << ")\n";
    }
    // the reader hands true and false on as 1 and 0
    void set_option(const std::string &keyword, int value) override
    {
        if (value == 0 || value == 1) set_option(keyword, std::string(value ? "true" : "false"));
    }
    void reset_assertions() override
    {
        scopes_.reset();
        out_ << "(reset-assertions)\n";
    }
    void exit() override
    {
        SmtLib2Parser::exit();
        out_ << "(exit)\n";
    }

private:
    // Declares the uninterpreted sorts a declaration mentions, each once,
    // before it (sort names that only stood for define-sort parameters are
    // never declared).
    void declare_sorts_of(const drev::Type *sort)
    {
        std::vector<const drev::Type *> work{sort};
        while (!work.empty()) {
            const drev::Type *t = work.back();
            work.pop_back();
            if (!t->is_simple()) {
                work.insert(work.end(), t->get_components().begin(), t->get_components().end());
            } else if (manager_->get_simple_type(t->name, true) == t && declared_sorts_.insert(t).second) {
                printer_.print_sort_declaration(out_, t);
            }
        }
    }

    // Declares the constants and functions that the reader made itself and
    // the script never declared (the open choice of fp.min and fp.max
    // between two zeros, the value at a divisor of zero), each once, before
    // the term that uses them.
    void declare_reader_constants(const drev::Term *root)
    {
        std::vector<const drev::Term *> work{root};
        while (!work.empty()) {
            const drev::Term *t = work.back();
            work.pop_back();
            if (!seen_.insert(t).second) continue;
            const drev::Symbol *s = t->get_symbol();
            const bool made = t->get_arity() == 0 ? manager_->is_variable(s) : !manager_->is_interpreted(s);
            if (made && declared_.insert(s).second) {
                printer_.print_function_declaration(out_, s);
            }
            for (const drev::Term *const *a = t->args_begin(); a != t->args_end(); ++a) work.push_back(*a);
        }
    }

    std::ostream &out_;
    drev::ScriptScopes scopes_;
    drev::HashSet<const drev::Type *, drev::PointerHash, drev::PointerEqual> declared_sorts_;
    drev::HashSet<const drev::Symbol *, drev::PointerHash, drev::PointerEqual> declared_;
    drev::HashSet<const drev::Term *, drev::PointerHash, drev::PointerEqual> seen_;
    drev::SmtLib2TermPrinter printer_;
};

bool ends_with(const std::string &s, const std::string &suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: smtlib-print FILE\n";
        return 2;
    }
    const std::string path = argv[1];
    if (const std::string problem = drev::input_file_problem(path); !problem.empty()) {
        std::cerr << "smtlib-print: cannot open " << path << ": " << problem << "\n";
        return 1;
    }
    std::ifstream in(path);
    if (!in) {
        std::cerr << "smtlib-print: cannot open " << path << "\n";
        return 1;
    }
    drev::TermManager manager;
    int line = 0;
    try {
        if (ends_with(path, ".smt")) {
            drev::SmtLib1Parser reader(&manager);
            try {
                const drev::Term *formula = reader.parse(in);
                static const char *const statuses[] = {"", "unsat", "sat"};
                drev::SmtLib2TermPrinter printer(&manager, nullptr, reader.get_logic(),
                                                 statuses[reader.get_status()], true, nullptr);
                printer.print_formula(std::cout, formula);
                std::cout << "(check-sat)\n(exit)\n";
            } catch (...) {
                line = reader.last_error_line();
                throw;
            }
        } else {
            PrintingReader reader(&manager, std::cout);
            try {
                reader.parse_conjunction(in);
            } catch (...) {
                line = reader.last_error_line();
                throw;
            }
            // an empty file (or one of comments only) is no script
            if (reader.commands_read() == 0) {
                std::cerr << "smtlib-print: " << path << ": no command (line: " << drev::last_line_of_file(path)
                          << ")\n";
                return 1;
            }
        }
    } catch (const std::exception &e) {
        std::cout.flush();
        std::string message = e.what();
        if (message.find(" (line: ") == std::string::npos) {
            message += " (line: " + std::to_string(line) + ")";
        }
        std::cerr << "smtlib-print: " << path << ": " << message << "\n";
        return 1;
    }
    return 0;
}
