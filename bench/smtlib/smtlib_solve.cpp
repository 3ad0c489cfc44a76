// smtlib-solve [-o key=value]... FILE: reads an SMT-LIB v2 script and
// answers each (check-sat) with sat or unsat, and each (get-model) with the
// values of the declared constants and functions (with model generation on:
// (set-option :produce-models true) or -o model_generation=true). A test and
// benchmark driver of the DPLL engine and the theory manager.
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench/smtlib/smt_session.h"
#include "smt/parsers/smtlib2_parser.h"
#include "smt/parsers/term_printer.h"
#include "smt/utils/configuration_setter.h"

namespace {

using drev::Term;

class SolvingReader : public drev::SmtLib2Parser {
public:
    SolvingReader(drev::TermManager *tm, drev::ConfigurationSetter &setter, drev::Configuration &config)
        : SmtLib2Parser(tm, false), setter_(setter), config_(config), printer_(tm, nullptr, "", "", false, nullptr)
    {
    }

    void declare_fun(const std::string &name, const drev::Type *sort) override
    {
        SmtLib2Parser::declare_fun(name, sort);
        declared_.push_back({name, scopes_.size()});
    }
    void assert_term(const Term *t) override
    {
        SmtLib2Parser::assert_term(t);
        asserted_.push_back(t);
    }
    void push(int n) override
    {
        SmtLib2Parser::push(n);
        for (int i = 0; i < n; ++i) scopes_.push_back({asserted_.size(), declared_.size()});
    }
    void pop(int n) override
    {
        SmtLib2Parser::pop(n);
        for (int i = 0; i < n && !scopes_.empty(); ++i) {
            asserted_.resize(scopes_.back().first);
            declared_.resize(scopes_.back().second);
            scopes_.pop_back();
        }
    }
    void set_option(const std::string &keyword, const std::string &value) override
    {
        if (keyword == ":produce-models") {
            setter_.set_option("model_generation", value, 1);
            setter_.apply(config_);
        }
    }
    void set_option(const std::string &keyword, int value) override
    {
        set_option(keyword, std::string(value ? "true" : "false"));
    }
    void check_sat() override
    {
        session_.reset(new drev::SmtSession(manager_, config_));
        sat_ = session_->solve(asserted_);
        std::cout << (sat_ ? "sat" : "unsat") << std::endl;
    }
    void get_model() override;

private:
    std::string value_text(const Term *v);

    drev::ConfigurationSetter &setter_;
    drev::Configuration &config_;
    drev::SmtLib2TermPrinter printer_;
    std::vector<const Term *> asserted_;
    std::vector<std::pair<std::string, size_t>> declared_;
    std::vector<std::pair<size_t, size_t>> scopes_;
    std::unique_ptr<drev::SmtSession> session_;
    bool sat_ = false;
};

// Values of uninterpreted sorts are printed as the abstract value named by
// the representative term's id; numerals and Booleans as themselves.
std::string SolvingReader::value_text(const Term *v)
{
    if (!v) return "?";
    if (v->get_type() == manager_->get_bool_type() || manager_->get_number(v->get_symbol(), nullptr)) {
        std::ostringstream os;
        printer_.print_term(os, v);
        return os.str();
    }
    return "@" + v->get_type()->to_string() + "_" + std::to_string(v->get_id());
}

void SolvingReader::get_model()
{
    if (!session_ || !sat_ || !config_.model_generation) {
        std::cout << "(error \"no model available\")" << std::endl;
        return;
    }
    std::cout << "(model" << std::endl;
    for (const auto &[name, depth] : declared_) {
        (void)depth;
        const drev::Symbol *s = manager_->get_signature()->find(name.c_str());
        if (!s) continue;
        if (s->arity == 0) {
            const Term *c = manager_->make_constant(s);
            std::cout << "  (define-fun " << name << " () " << c->get_type()->to_string() << " "
                      << value_text(session_->value(c)) << ")" << std::endl;
        }
    }
    std::cout << ")" << std::endl;
}

} // namespace

int main(int argc, char **argv)
{
    drev::ConfigurationSetter setter;
    setter.register_options();
    std::string path;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) {
            std::string kv = argv[++i];
            size_t eq = kv.find('=');
            if (eq == std::string::npos) {
                std::cerr << "smtlib-solve: -o takes key=value\n";
                return 2;
            }
            try {
                setter.set_option(kv.substr(0, eq), kv.substr(eq + 1), 1);
            } catch (const std::exception &e) {
                std::cerr << "smtlib-solve: " << e.what() << "\n";
                return 2;
            }
        } else if (path.empty()) {
            path = a;
        } else {
            std::cerr << "usage: smtlib-solve [-o key=value]... FILE\n";
            return 2;
        }
    }
    if (path.empty()) {
        std::cerr << "usage: smtlib-solve [-o key=value]... FILE\n";
        return 2;
    }
    std::ifstream in(path);
    if (!in) {
        std::cerr << "smtlib-solve: cannot open " << path << "\n";
        return 1;
    }
    drev::Configuration config;
    drev::TermManager manager;
    int line = 0;
    try {
        setter.apply(config);
        SolvingReader reader(&manager, setter, config);
        try {
            reader.parse_conjunction(in);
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
        return 1;
    }
    return 0;
}
