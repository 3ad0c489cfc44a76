// The SMT-LIB v2 API tracer: every call an environment receives becomes a
// command of a script that repeats the run. With global declarations each
// formula is written once as a chain of named definitions (".<term id>");
// with scoped declarations formulas are written inline and declarations
// follow the backtrack points, so that a symbol declared inside a popped
// level is declared again when it is next used. Every command that names
// terms (assertions, assumptions, all-SAT, value queries) is preceded by the
// declarations it still lacks: an environment that shares its term manager
// with another meets symbols and sorts it never declared itself.
#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <unordered_set>

#include "smt/api/api_tracer.h"
#include "smt/api/environment.h"
#include "smt/parsers/term_printer.h"
#include "smt/utils/configuration_setter.h"

namespace drev {

namespace {

struct ById {
    bool operator()(const Symbol *a, const Symbol *b) const { return a->get_id() < b->get_id(); }
};

// Types have no id: simple sorts are ordered by name, which the term
// manager keeps unique.
struct ByName {
    bool operator()(const Type *a, const Type *b) const { return a->to_string() < b->to_string(); }
};

// One "(set-option :config "key=value")" line per configuration key.
class TraceConfigPrinter : public TraceConfigReplay {
protected:
    void statement(std::ostream &os, const std::string &key, const std::string &value) override
    {
        os << "(set-option :config \"" << key << "=" << escape_char(value, '"', "\\\"") << "\")\n";
    }
};

class SmtLib2ApiTracer : public ApiTracer {
public:
    SmtLib2ApiTracer(Environment *env, TermManager *tm, std::ostream &out, bool global_decls, bool dump_config)
        : tm_(*tm), out_(out), printer_(tm, &env->get_config().printer, "", "", global_decls),
          global_decls_(global_decls)
    {
        out_ << ";; Drevlin API call trace\n";
        char buf[255];
        std::time_t now = std::time(nullptr);
        if (std::strftime(buf, sizeof buf, "%c", std::localtime(&now)) > 0) out_ << ";; generated on " << buf << "\n";
        if (global_decls_) out_ << "(set-option :global-decls true)\n";
        if (dump_config) {
            TraceConfigPrinter printer;
            ConfigurationSetter::print_all(env->get_config(), out_, printer);
            out_ << "\n";
        }
        out_.flush();
    }

    void trace_declare_type(const Type *t) override
    {
        if (!declared_types_.insert(t).second) return;
        // A sort declared again after the pop that forgot it keeps its name:
        // the symbols declared over it again must get the sorts they had.
        if (!named_types_.insert(t).second && !tm_.is_builtin_sort(t))
            out_ << "(declare-sort " << printer_.print_sort(t) << " 0)\n";
        else
            printer_.print_sort_declaration(out_, t);
        if (!global_decls_) type_scopes_.push_back(t);
        out_.flush();
    }

    void trace_declare_function(const Symbol *s) override
    {
        if (!declared_symbols_.insert(s).second) return;
        printer_.print_function_declaration(out_, s);
        if (!global_decls_) symbol_scopes_.push_back(s);
        out_.flush();
    }

    void trace_push() override
    {
        write("(push 1)\n");
        if (!global_decls_) {
            type_scopes_.push_back(nullptr);
            symbol_scopes_.push_back(nullptr);
        }
    }

    void trace_pop() override
    {
        write("(pop 1)\n");
        if (global_decls_) return;
        // a pop the environment then refuses (no backtrack point) finds no
        // mark here and forgets nothing
        forget_to_last_mark(symbol_scopes_, declared_symbols_);
        forget_to_last_mark(type_scopes_, declared_types_);
    }

    void trace_assert_formula(const Term *f) override
    {
        declare_undeclared(f);
        if (global_decls_) {
            write_definitions(f);
            if (current_itp_group_ >= 0)
                out_ << "(assert (! ." << f->get_id() << " :interpolation-group .g" << current_itp_group_ << "))\n";
            else
                out_ << "(assert ." << f->get_id() << ")\n";
        } else {
            std::string annotation =
                current_itp_group_ >= 0 ? ":interpolation-group .g" + std::to_string(current_itp_group_) : "";
            printer_.print_assertion(out_, f, annotation);
        }
        out_.flush();
    }

    void trace_solve() override { write("(check-sat)\n"); }

    void trace_all_sat(const std::vector<const Term *> &important) override
    {
        for (const Term *t : important) declare_undeclared(t);
        std::ostringstream os;
        os << "(check-allsat (";
        for (const Term *t : important) os << term_text(t) << " ";
        os << "))\n";
        write(os.str());
    }

    void trace_solve_with_assumptions(const std::vector<uintptr_t> &assumptions) override
    {
        for (uintptr_t lit : assumptions) declare_undeclared(reinterpret_cast<const Term *>(lit & ~uintptr_t(1)));
        std::ostringstream os;
        os << "(check-sat-assumptions (";
        for (uintptr_t lit : assumptions) {
            const Term *atom = reinterpret_cast<const Term *>(lit & ~uintptr_t(1));
            std::string text = term_text(atom);
            os << ((lit & 1) ? "(not " + text + ")" : text) << " ";
        }
        os << "))\n";
        write(os.str());
    }

    void trace_reset() override
    {
        if (!global_decls_) {
            forget_after_first_mark(symbol_scopes_, declared_symbols_);
            forget_after_first_mark(type_scopes_, declared_types_);
        }
        current_itp_group_ = -1;
        write("(reset-assertions)\n");
    }

    void trace_create_itp_group() override {}
    void trace_set_itp_group(int g) override { current_itp_group_ = g; }

    void trace_get_interpolant(const std::vector<int> &groups) override
    {
        std::ostringstream os;
        os << "(get-interpolant (";
        for (size_t i = 0; i < groups.size(); ++i) os << (i ? " " : "") << ".g" << groups[i];
        os << "))\n";
        write(os.str());
    }

    void trace_get_unsat_core() override { write("(get-unsat-core)\n"); }
    void trace_get_unsat_assumptions() override { write("(get-unsat-assumptions)\n"); }
    void trace_get_model() override { write("(get-model)\n"); }

    // The reader takes the argument of a value query as text, without the
    // definitions of the script: the term is written out, not named.
    void trace_get_model_value(const Term *t) override
    {
        declare_undeclared(t);
        std::ostringstream text;
        printer_.print(text, t, false);
        write("(get-value (" + text.str() + "))\n");
    }

private:
    void write(const std::string &text)
    {
        out_ << text;
        out_.flush();
    }

    template <class T, class Set>
    static void forget_to_last_mark(std::vector<const T *> &scopes, Set &declared)
    {
        if (std::find(scopes.begin(), scopes.end(), nullptr) == scopes.end()) return;
        while (!scopes.empty()) {
            const T *x = scopes.back();
            scopes.pop_back();
            if (!x) break;
            declared.erase(x);
        }
    }

    template <class T, class Set>
    static void forget_after_first_mark(std::vector<const T *> &scopes, Set &declared)
    {
        auto first = std::find(scopes.begin(), scopes.end(), nullptr);
        for (auto it = first; it != scopes.end(); ++it)
            if (*it) declared.erase(*it);
        scopes.erase(first, scopes.end());
    }

    // A term of a query: its name after its definitions (global
    // declarations) or its text (scoped declarations).
    std::string term_text(const Term *t)
    {
        if (global_decls_) {
            write_definitions(t);
            return "." + std::to_string(t->get_id());
        }
        std::ostringstream os;
        printer_.print(os, t, false);
        return os.str();
    }

    // Declares the sorts, then the symbols, of `f` that the script lacks.
    void declare_undeclared(const Term *f)
    {
        collect_undeclared(f);
        for (const Type *t : needed_types_) trace_declare_type(t);
        for (const Symbol *s : needed_symbols_) trace_declare_function(s);
        out_.flush();
    }

    void collect_undeclared(const Term *f)
    {
        needed_symbols_.clear();
        needed_types_.clear();
        std::unordered_set<const Term *> seen;
        std::vector<const Term *> stack{f};
        while (!stack.empty()) {
            const Term *u = stack.back();
            stack.pop_back();
            if (!seen.insert(u).second) continue;
            const Symbol *s = u->get_symbol();
            if (!tm_.is_interpreted(s) && !declared_symbols_.count(s)) needed_symbols_.insert(s);
            collect_undeclared_sorts(s->get_type());
            for (uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_arg(i));
        }
    }

    // The declared sorts inside `type` (the sort itself, the argument and
    // result sorts of a function, the index and element sorts of an array)
    // that the script lacks: a sort met only as an array's element is
    // needed by the declaration of the array all the same.
    void collect_undeclared_sorts(const Type *type)
    {
        std::vector<const Type *> stack{type};
        TermManager::TypeVector args;
        while (!stack.empty()) {
            const Type *t = stack.back();
            stack.pop_back();
            const Type *index = nullptr, *element = nullptr, *result = nullptr;
            if (tm_.is_array_type(t, &index, &element)) {
                stack.push_back(index);
                stack.push_back(element);
            } else if (tm_.is_function_type(t, &args, &result)) {
                stack.insert(stack.end(), args.begin(), args.end());
                stack.push_back(result);
            } else if (tm_.get_simple_type(t->to_string(), true) == t && !declared_types_.count(t)) {
                needed_types_.insert(t);
            }
        }
    }

    void write_definitions(const Term *t)
    {
        std::vector<std::pair<const Term *, std::string>> fresh;
        std::vector<const Term *> stack{t};
        while (!stack.empty()) {
            const Term *u = stack.back();
            if (defined_.count(u)) {
                stack.pop_back();
                continue;
            }
            bool pushed = false;
            for (uint64_t i = 0; i < u->get_arity(); ++i)
                if (!defined_.count(u->get_arg(i))) {
                    stack.push_back(u->get_arg(i));
                    pushed = true;
                }
            if (pushed) continue;
            stack.pop_back();
            defined_.insert(u);
            std::ostringstream os;
            os << "(define-fun ." << u->get_id() << " () " << printer_.print_sort(u->get_type()) << " ";
            if (u->get_arity() == 0) {
                os << printer_.print_symbol_name(u->get_symbol());
            } else {
                os << "(" << printer_.print_symbol_name(u->get_symbol());
                for (uint64_t i = 0; i < u->get_arity(); ++i) os << " ." << u->get_arg(i)->get_id();
                os << ")";
            }
            os << ")\n";
            fresh.push_back({u, os.str()});
        }
        std::sort(fresh.begin(), fresh.end(),
                  [](const auto &a, const auto &b) { return a.first->get_id() < b.first->get_id(); });
        for (const auto &entry : fresh) out_ << entry.second;
    }

    TermManager &tm_;
    std::ostream &out_;
    SmtLib2TermPrinter printer_;
    bool global_decls_;
    std::set<const Symbol *, ById> declared_symbols_;
    std::set<const Type *, ByName> declared_types_;
    std::set<const Type *, ByName> named_types_;
    std::vector<const Symbol *> symbol_scopes_;
    std::vector<const Type *> type_scopes_;
    std::set<const Symbol *, ById> needed_symbols_;
    std::set<const Type *, ByName> needed_types_;
    int current_itp_group_ = -1;
    std::unordered_set<const Term *> defined_;
};

} // namespace

std::unique_ptr<ApiTracer> make_smtlib2_api_tracer(Environment *env, TermManager *tm, std::ostream &out,
                                                   bool global_decls, bool dump_config)
{
    return std::make_unique<SmtLib2ApiTracer>(env, tm, out, global_decls, dump_config);
}

} // namespace drev
