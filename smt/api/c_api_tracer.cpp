// The C-program API tracer: every call an environment receives becomes a
// group of statements of one C program that, compiled against the C
// interface and GMP and run, repeats the calls in an environment of its own
// and prints the answers of the checks. Types, declarations and terms become
// C variables ("tp<N>", "d<symbol id>", "t<term id>"), each defined once,
// components before the objects that use them; the walks use explicit stacks.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "smt/api/api_tracer.h"
#include "smt/api/environment.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/configuration_setter.h"

namespace drev {

namespace {

// The body indent of the generated C code. Nested blocks write it twice.
const char *const kIndent = "    ";

// A text as the body of a C string literal. Double quotes and backslashes
// get a backslash; control characters and bytes above 126 are written as
// three-digit octal escapes, so no name or option value can end the literal
// early or change what the program means.
std::string c_string_body(const std::string &text)
{
    // Text is read byte by byte as unsigned char. As a signed char, the byte 0xC3 would be
    // negative and would print as a long octal number instead of \303.
    std::string out;
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 32 || c > 126) {
            // The longest text stored here is a backslash, three digits and the ending null, five
            // bytes in all.
            char buf[8];
            // The three digits are needed because a C octal escape ends after at most three. A
            // newline followed by the digit 7 becomes \0127, which reads back as newline and 7;
            // unpadded it would be \127, a single letter.
            std::snprintf(buf, sizeof buf, "\\%03o", unsigned(c));
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

// Names, numeral texts and option values all pass through here on their way into the generated
// program; c_string_body alone leaves out the enclosing quotes.
std::string quoted(const std::string &text) { return "\"" + c_string_body(text) + "\""; }

// One "drev_set_option(cfg, "key", "value");" line per configuration key.
class TraceConfigPrinter : public TraceConfigReplay {
public:
    // With this default the lines fit the body of the generated set_config function.
    std::string indent = kIndent;

protected:
    // Key and value are both escaped, so a value that itself holds a double quote still arrives as
    // one argument.
    void statement(std::ostream &os, const std::string &key, const std::string &value) override
    {
        os << indent << "drev_set_option(cfg, " << quoted(key) << ", " << quoted(value) << ");\n";
    }
};

// Orders definitions by term id and not by pointer, so the order of the text does not depend on
// memory addresses. Ids do not tie within one sort, because trace_term records a term once.
struct ById {
    bool operator()(const std::pair<const Term *, std::string> &a, const std::pair<const Term *, std::string> &b) const
    {
        return a.first->get_id() < b.first->get_id();
    }
};

// The generated program has one long main, and the variables for types, declarations and terms
// live in it until its end. The sets and maps of this class therefore keep growing over the whole
// trace: forgetting an entry would define the same C variable twice, which does not compile.
// Statements that need short-lived variables are written in a block of their own.
class CApiTracer : public ApiTracer {
public:
    // The term manager and the stream are kept as references and must outlive the tracer, because
    // the destructor still writes. The environment is used only while the header is written.
    CApiTracer(Environment *env, TermManager *tm, std::ostream &out, bool dump_config) : tm_(*tm), out_(out)
    {
        write_header(env, dump_config);
    }

    // The footer closes main, so the text is a complete C program only after the tracer has been
    // destroyed.
    ~CApiTracer() override
    {
        // A destructor is noexcept by default, so an exception from a stream set to throw would
        // end the process if it left this function.
        try {
            write_footer();
        } catch (...) {
        }
    }

    void trace_declare_type(const Type *t) override
    {
        pending_statements_.clear();
        // The returned variable name is not needed here; what counts is the statements left in the
        // pending list. For a type that already has a variable the list stays empty and nothing is
        // written.
        print_type(t);
        write_pending();
    }

    void trace_declare_function(const Symbol *s) override
    {
        pending_statements_.clear();
        // A symbol can already be declared by an earlier call or by a traced term that uses it. A
        // second declaration would redefine its C variable.
        if (declared_symbols_.count(s)) return;
        declared_symbols_.insert(s);
        // The line is built before anything is written because building it fills the pending list
        // with the types it names. Those go out first, then the declaration itself.
        std::string line = declaration_line(s);
        write_pending();
        out_ << line;
    }

    // The call and its assert are separate statements, here and in the other traced calls, so a
    // program compiled with NDEBUG still makes the calls. The flush leaves the trace complete up
    // to this call if the traced process dies later.
    void trace_push() override
    {
        out_ << kIndent << "res = drev_push_backtrack_point(env);\n";
        out_ << kIndent << "assert(res == 0);\n\n";
        out_.flush();
    }

    // Terms traced since the matching push stay recorded as written: a pop does not end the life
    // of their C variables, so later calls go on using them.
    void trace_pop() override
    {
        out_ << kIndent << "res = drev_pop_backtrack_point(env);\n";
        out_ << kIndent << "assert(res == 0);\n\n";
        out_.flush();
    }

    void trace_assert_formula(const Term *f) override
    {
        // Writes just the definitions that are still missing. When the formula was traced before,
        // this adds nothing and the lines below use its existing variable.
        trace_term(f);
        out_ << kIndent << "formula = t" << f->get_id() << ";\n";
        out_ << kIndent << "assert(!DREV_ERROR_TERM(formula));\n";
        out_ << kIndent << "res = drev_assert_formula(env, formula);\n";
        out_ << kIndent << "assert(res == 0);\n\n";
        out_.flush();
    }

    // The answer goes to the program's output through print_result, so a replay can be compared
    // with the answers of the original run.
    void trace_solve() override
    {
        out_ << kIndent << "status = drev_solve(env);\n";
        out_ << kIndent << "print_result(out, status);\n\n";
        out_.flush();
    }

    void trace_all_sat(const std::vector<const Term *> &important) override
    {
        // The definitions must be written before the array is filled, since the assignments below
        // name their variables.
        for (const Term *t : important) trace_term(t);
        allocate_important(important.size());
        for (size_t i = 0; i < important.size(); ++i)
            out_ << kIndent << "important[" << i << "] = t" << important[i]->get_id() << ";\n";
        // The number of entries is written as a literal and matches the malloc count. The output
        // stream travels as the user data, and the callback casts it back to a FILE pointer.
        out_ << kIndent << "res = drev_all_sat(env, important, " << important.size()
             << ", (drev_all_sat_model_callback)allsat_callback, out);\n";
        // The result -1 means failure, 0 means there is no model, and other values are printed as
        // sat.
        out_ << kIndent << "assert(res != -1);\n";
        out_ << kIndent << "if (res == 0) {\n";
        out_ << kIndent << kIndent << "fprintf(out, \"unsat\\n\");\n";
        out_ << kIndent << "} else {\n";
        out_ << kIndent << kIndent << "fprintf(out, \"sat\\n\");\n";
        out_ << kIndent << "}\n";
        out_ << kIndent << "fflush(out);\n\n";
        out_.flush();
    }

    // An assumption is a term pointer whose lowest bit carries the sign: 0 for the term itself, 1
    // for its negation. The generated program reuses the array of the all-SAT call for them.
    void trace_solve_with_assumptions(const std::vector<uintptr_t> &assumptions) override
    {
        // The sign bit is stripped first, so the unnegated term is what gets a variable.
        for (uintptr_t lit : assumptions) trace_term(term_of(lit));
        allocate_important(assumptions.size());
        for (size_t i = 0; i < assumptions.size(); ++i) {
            uint64_t id = term_of(assumptions[i])->get_id();
            out_ << kIndent << "important[" << i << "] = ";
            // A negated assumption is built in place, because its negation need not exist as a
            // traced term with a variable. For a term with id 12 the entry reads
            // drev_make_not(env, t12), otherwise t12.
            if (assumptions[i] & 1)
                out_ << "drev_make_not(env, t" << id << ");\n";
            else
                out_ << "t" << id << ";\n";
        }
        out_ << kIndent << "status = drev_solve_with_assumptions(env, important, " << assumptions.size() << ");\n";
        out_ << kIndent << "print_result(out, status);\n\n";
        out_.flush();
    }

    void trace_reset() override
    {
        out_ << kIndent << "res = drev_reset_env(env);\n";
        out_ << kIndent << "assert(res == 0);\n\n";
        out_.flush();
    }

    // The new group's number is checked but not stored. Later calls write the group numbers seen
    // in the traced run, so the replay relies on creating its groups in the same order.
    void trace_create_itp_group() override
    {
        out_ << kIndent << "res = drev_create_itp_group(env);\n";
        out_ << kIndent << "assert(res >= 0);\n\n";
        out_.flush();
    }

    void trace_set_itp_group(int g) override
    {
        out_ << kIndent << "res = drev_set_itp_group(env, " << g << ");\n";
        out_ << kIndent << "assert(res == 0);\n\n";
        out_.flush();
    }

    // The array and the result are declared inside a block, so several interpolant calls can be
    // traced into the one main without clashing names.
    void trace_get_interpolant(const std::vector<int> &groups) override
    {
        const std::string inner = std::string(kIndent) + kIndent;
        out_ << kIndent << "{\n";
        out_ << inner << "int groups_of_a[" << groups.size() << "] = {\n";
        // The comma is left off after the last entry: groups 1 and 3 give the lines "1," and "3".
        for (size_t i = 0; i < groups.size(); ++i)
            out_ << inner << kIndent << groups[i] << (i + 1 < groups.size() ? "," : "") << "\n";
        out_ << inner << "};\n";
        out_ << inner << "drev_term itp = drev_get_interpolant(env, groups_of_a, " << groups.size() << ");\n";
        out_ << inner << "assert(!DREV_ERROR_TERM(itp));\n";
        out_ << kIndent << "}\n\n";
        out_.flush();
    }

    void trace_get_unsat_core() override
    {
        // The block keeps the two local names from clashing when cores are asked for repeatedly.
        // The returned array is released at once, since the replay just has to make the call.
        write_block({"drev_term *unsatcore;", "size_t core_size;",
                     "unsatcore = drev_get_unsat_core(env, &core_size);", "assert(unsatcore != NULL);",
                     "drev_free(unsatcore);"});
    }

    void trace_get_unsat_assumptions() override
    {
        write_block({"drev_term *unsat_assumptions;", "size_t assumps_size;",
                     "unsat_assumptions = drev_get_unsat_assumptions(env, &assumps_size);",
                     "assert(unsat_assumptions != NULL);", "drev_free(unsat_assumptions);"});
    }

    void trace_get_model() override
    {
        // Calls the helper from the header, which walks the whole model and prints nothing; the
        // walk repeats the iterator calls.
        out_ << kIndent << "get_model(env);\n\n";
        out_.flush();
    }

    void trace_get_model_value(const Term *t) override
    {
        // The term may never have been part of an assertion, so its definitions may have to be
        // written at this point.
        trace_term(t);
        out_ << kIndent << "val = drev_get_model_value(env, t" << t->get_id() << ");\n";
        out_ << kIndent << "assert(!DREV_ERROR_TERM(val));\n\n";
        out_.flush();
    }

private:
    // Clears the sign bit to get the pointer back. This works because objects of this kind are
    // aligned to more than one byte, which leaves the lowest address bit free.
    static const Term *term_of(uintptr_t lit) { return reinterpret_cast<const Term *>(lit & ~uintptr_t(1)); }

    // Writes the includes, the helper functions and the start of main, which stays open. The
    // traced calls are then appended as statements inside it until write_footer closes it.
    void write_header(Environment *env, bool dump_config)
    {
        out_ << "/* C API trace generated by Drevlin */\n";
        char date[255];
        std::time_t now = std::time(nullptr);
        const std::tm *local = std::localtime(&now);
        // The date line is left out when the local time cannot be found or the text does not fit;
        // strftime returns 0 in the second case.
        if (local && std::strftime(date, 254, "%c", local) > 0) out_ << "/* on " << date << " */\n";
        out_ << "#include <stdio.h>\n"
                "#include <stdlib.h>\n"
                "#include <assert.h>\n"
                "#include <gmp.h>\n"
                "#include \"drevlin.h\"\n\n"
                "static int allsat_callback(drev_term *model, int size, void *user_data)\n"
                "{\n"
                "    static int numcalls = 0;\n"
                "    int i;\n"
                "    FILE *out = (FILE *)user_data;\n"
                "    fprintf(out, \"allsat_callback(%d): \", ++numcalls);\n"
                "    for (i = 0; i < size; ++i) {\n"
                // term ids are size_t: printed as unsigned long, never as int
                "        fprintf(out, \"%lu \", (unsigned long)drev_term_id(model[i]));\n"
                "    }\n"
                "    fprintf(out, \"\\n\");\n"
                "    fflush(out);\n"
                "    return 1;\n"
                "}\n\n"
                "static void set_config(drev_config cfg)\n"
                "{\n";
        // Either branch leaves a valid body for set_config, which main calls in both cases.
        // Without the dump, the placeholder comment marks where settings can be added by hand.
        if (dump_config) {
            TraceConfigPrinter printer;
            ConfigurationSetter::print_all(env->get_config(), out_, printer);
        } else {
            out_ << kIndent << "/* set config settings here */\n";
        }
        // The three array pointers start as NULL so that the first "if (p) free(p)" before an
        // allocation, and the ones in the footer, have a defined value to test. The configuration
        // is destroyed right after the environment is created. Later statements declare variables
        // in the middle of main, which needs C99 or newer.
        out_ << "}\n\n"
                "static void get_model(drev_env env)\n"
                "{\n"
                "    drev_model_iterator it = drev_create_model_iterator(env);\n"
                "    assert(!DREV_ERROR_MODEL_ITERATOR(it));\n"
                "    while (drev_model_iterator_has_next(it)) {\n"
                "        drev_term t, v;\n"
                "        int res;\n"
                "        res = drev_model_iterator_next(it, &t, &v);\n"
                "        assert(res == 0);\n"
                "    }\n"
                "    drev_destroy_model_iterator(it);\n"
                "}\n\n"
                "static void print_result(FILE *out, drev_result res)\n"
                "{\n"
                "    switch (res) {\n"
                "    case DREV_SAT: fprintf(out, \"sat\\n\"); break;\n"
                "    case DREV_UNSAT: fprintf(out, \"unsat\\n\"); break;\n"
                "    default: fprintf(out, \"unknown\\n\"); break;\n"
                "    }\n"
                "    fflush(out);\n"
                "}\n\n"
                "int main(int argc, const char **argv)\n"
                "{\n"
                "    int res;\n"
                "    drev_result status;\n"
                "    FILE *out;\n"
                "    mpz_t num;\n"
                "    drev_type *tps;\n"
                "    drev_term *args;\n"
                "    drev_term *important;\n"
                "    drev_config cfg;\n"
                "    drev_env env;\n"
                "    drev_term formula;\n"
                "    drev_term val;\n\n"
                "    out = stdout;\n"
                "    mpz_init(num);\n"
                "    tps = NULL;\n"
                "    args = NULL;\n"
                "    important = NULL;\n\n"
                "    cfg = drev_create_config();\n"
                "    set_config(cfg);\n"
                "    env = drev_create_env(cfg);\n"
                "    drev_destroy_config(cfg);\n\n";
        out_.flush();
    }

    // Releases what main still holds: the last contents of the three shared arrays, the
    // environment and the GMP number.
    void write_footer()
    {
        out_ << kIndent << "if (tps) { free(tps); }\n";
        out_ << kIndent << "if (args) { free(args); }\n";
        out_ << kIndent << "if (important) { free(important); }\n";
        out_ << kIndent << "drev_destroy_env(env);\n";
        out_ << kIndent << "mpz_clear(num);\n";
        out_ << kIndent << "return 0;\n";
        out_ << "}\n";
        out_.flush();
    }

    // Wraps the lines in braces, which gives their variables a scope of their own.
    void write_block(const std::vector<const char *> &lines)
    {
        out_ << kIndent << "{\n";
        for (const char *l : lines) out_ << kIndent << kIndent << l << "\n";
        out_ << kIndent << "}\n\n";
        out_.flush();
    }

    // Writes the release of the previous array and the allocation of a new one with n entries. The
    // caller must write assignments for entries 0 to n - 1 before the array is used.
    void allocate_important(size_t n)
    {
        out_ << kIndent << "if (important) { free(important); }\n";
        out_ << kIndent << "important = (drev_term *)malloc(sizeof(drev_term) * " << n << ");\n";
    }

    // Types collected by print_type are written in the order in which they were added, which
    // already puts components first. Clearing the list afterwards keeps them from being written
    // twice.
    void write_pending()
    {
        for (const std::string &s : pending_statements_) out_ << s;
        pending_statements_.clear();
    }

    // "drev_decl d<id> = drev_declare_function(env, "name", tp<N>);"; the
    // statements of a type without a name go to the pending statements.
    std::string declaration_line(const Symbol *s)
    {
        const Type *t = s->get_type();
        // For a new type this also queues its defining statements, so whoever prints the returned
        // line must call write_pending before it.
        std::string type_name = print_type(t);
        std::ostringstream os;
        os << kIndent << "drev_decl d" << s->get_id() << " = drev_declare_function(env, " << quoted(s->get_name())
           << ", " << type_name << ");\n";
        return os.str();
    }

    // The name of the type's variable; the statements that define it and
    // every component without a name are appended to the pending statements,
    // components first.
    std::string print_type(const Type *type)
    {
        auto known = type_names_.find(type);
        if (known != type_names_.end()) return known->second;
        // A type stays on the stack until its components have names. It is then met a second time
        // and gets its statement, so deeply nested types need no recursion.
        std::vector<const Type *> stack{type};
        while (!stack.empty()) {
            const Type *x = stack.back();
            // A type can be on the stack twice. For an array from Int to Int both components are
            // pushed; the first one popped gets a name and the second is dropped here.
            if (type_names_.count(x)) {
                stack.pop_back();
                continue;
            }
            // A number is taken at each visit, also when the type is put off for its components,
            // so the numbers can have gaps. An array from Int to Bool takes 1 and waits, Bool gets
            // tp2, Int gets tp3 and the array ends up as tp4. Names need to be unique, not
            // consecutive.
            std::string name = "tp" + std::to_string(next_type_number_++);
            std::ostringstream st;
            uint64_t w = 0, e = 0, m = 0;
            const Type *index = nullptr, *element = nullptr, *result = nullptr;
            TermManager::TypeVector fargs;
            if (x == tm_.get_bool_type()) {
                st << kIndent << "drev_type " << name << " = drev_get_bool_type(env);\n";
            } else if (x == tm_.get_real_type()) {
                st << kIndent << "drev_type " << name << " = drev_get_rational_type(env);\n";
            } else if (x == tm_.get_int_type()) {
                st << kIndent << "drev_type " << name << " = drev_get_integer_type(env);\n";
            } else if (tm_.is_bv_type(x, &w)) {
                st << kIndent << "drev_type " << name << " = drev_get_bv_type(env, " << w << ");\n";
            } else if (tm_.is_array_type(x, &index, &element)) {
                bool pushed = false;
                if (!type_names_.count(index)) {
                    stack.push_back(index);
                    pushed = true;
                }
                if (!type_names_.count(element)) {
                    stack.push_back(element);
                    pushed = true;
                }
                // The array stays on the stack below its components and is handled again once they
                // are named.
                if (pushed) continue;
                st << kIndent << "drev_type " << name << " = drev_get_array_type(env, " << type_names_[index] << ", "
                   << type_names_[element] << ");\n";
            } else if (tm_.is_function_type(x, &fargs, &result)) {
                bool pushed = false;
                for (const Type *a : fargs)
                    if (!type_names_.count(a)) {
                        stack.push_back(a);
                        pushed = true;
                    }
                if (!type_names_.count(result)) {
                    stack.push_back(result);
                    pushed = true;
                }
                if (pushed) continue;
                // The generated program shares one argument array among all function types. That
                // works because the release, the filling and the use stand together in one
                // statement group, and the components were finished before it.
                st << kIndent << "if (tps) { free(tps); }\n";
                st << kIndent << "tps = (drev_type *)malloc(sizeof(drev_type) * " << fargs.size() << ");\n";
                for (size_t i = 0; i < fargs.size(); ++i)
                    st << kIndent << "tps[" << i << "] = " << type_names_[fargs[i]] << ";\n";
                st << kIndent << "drev_type " << name << " = drev_get_function_type(env, tps, " << fargs.size()
                   << ", " << type_names_[result] << ");\n";
            } else if (tm_.is_fp_type(x, &e, &m)) {
                st << kIndent << "drev_type " << name << " = drev_get_fp_type(env, " << e << ", " << m << ");\n";
            } else if (tm_.is_fp_rounding_type(x)) {
                st << kIndent << "drev_type " << name << " = drev_get_fp_roundingmode_type(env);\n";
            } else {
                // What none of the tests above recognizes is written by name as a simple type.
                st << kIndent << "drev_type " << name << " = drev_get_simple_type(env, " << quoted(x->get_name())
                   << ");\n";
            }
            // The statement is queued and the name recorded only now, when the components already
            // have theirs. This is what makes the queue order valid C.
            pending_statements_.push_back(st.str());
            stack.pop_back();
            type_names_[x] = name;
        }
        return type_names_[type];
    }

    // The start of the C call that applies `s`: an unfinished call to which
    // the caller appends the argument variables (or ")" for a constant).
    // May add a declaration or a modulus statement to the pre-statements.
    std::string print_term_op(const Symbol *s)
    {
        std::ostringstream os;
        Number value;
        uint64_t a = 0, b = 0, e = 0, m = 0, w = 0;
        // Numbers are tested before the tags. Their call comes back complete with its closing
        // parenthesis, as they take no arguments.
        if (tm_.get_number(s, &value)) {
            const Type *t = s->get_result_type();
            // The type of the number picks the constructor: bit-vectors need the width and the
            // base 10, floating-point values are passed as their bits with both widths, and other
            // numbers as plain text. A bit-vector 5 of width 8 gives drev_make_bv_number(env, "5",
            // 8, 10).
            if (tm_.is_bv_type(t, &w))
                os << "drev_make_bv_number(env, " << quoted(value.to_str()) << ", " << w << ", 10)";
            else if (tm_.is_fp_type(t, &e, &m))
                os << "drev_make_fp_bits_number(env, " << quoted(value.to_str()) << ", " << e << ", " << m << ")";
            else
                os << "drev_make_number(env, " << quoted(value.to_str()) << ")";
            return os.str();
        }
        if (tm_.is_fprounding_even(s)) return "drev_make_fp_roundingmode_even(env)";
        if (tm_.is_fprounding_zero(s)) return "drev_make_fp_roundingmode_zero(env)";
        if (tm_.is_fprounding_plus_inf(s)) return "drev_make_fp_roundingmode_plus_inf(env)";
        if (tm_.is_fprounding_minus_inf(s)) return "drev_make_fp_roundingmode_minus_inf(env)";
        if (tm_.is_fprounding_away(s)) return "drev_make_fp_roundingmode_away(env)";
        // Cases without arguments return a closed call, the others stop before the first term
        // argument. Trace_term then adds ", t<id>" per argument and the closing parenthesis, so an
        // open text must not end in a comma.
        switch (tm_.symbol_tag(s)) {
        case SymbolTag::TRUE: return "drev_make_true(env)";
        case SymbolTag::FALSE: return "drev_make_false(env)";
        case SymbolTag::AND: return "drev_make_and(env";
        case SymbolTag::OR: return "drev_make_or(env";
        case SymbolTag::NOT: return "drev_make_not(env";
        case SymbolTag::IFF: return "drev_make_iff(env";
        case SymbolTag::PLUS: return "drev_make_plus(env";
        case SymbolTag::TIMES: return "drev_make_times(env";
        case SymbolTag::FLOOR: return "drev_make_floor(env";
        case SymbolTag::LEQ: return "drev_make_leq(env";
        case SymbolTag::EQ: return "drev_make_equal(env";
        case SymbolTag::ITE: return "drev_make_term_ite(env";
        case SymbolTag::INT_MOD_CONGR: {
            Number modulus;
            tm_.is_int_mod_congr(s, &modulus);
            // The modulus is passed as a GMP number, which has no literal in C, so the shared
            // variable num is set first. Trace_term puts this statement in the same text as the
            // term's definition, so sorting cannot separate the two and another modulus cannot
            // slip in between.
            pre_statements_.push_back(std::string(kIndent) + "mpz_set_str(num, " + quoted(modulus.to_str()) + ", 10);\n");
            return "drev_make_int_modular_congruence(env, num";
        }
        case SymbolTag::BV_CONCAT: return "drev_make_bv_concat(env";
        case SymbolTag::BV_EXTRACT:
            // The two bounds are part of the symbol, not arguments of the term, so they are
            // written here. Bounds 7 and 4 on term 9 end up as drev_make_bv_extract(env, 7, 4,
            // t9).
            tm_.is_bv_extract(s, &a, &b);
            os << "drev_make_bv_extract(env, " << a << ", " << b;
            return os.str();
        case SymbolTag::BV_NOT: return "drev_make_bv_not(env";
        case SymbolTag::BV_AND: return "drev_make_bv_and(env";
        case SymbolTag::BV_OR: return "drev_make_bv_or(env";
        case SymbolTag::BV_XOR: return "drev_make_bv_xor(env";
        case SymbolTag::BV_ULT: return "drev_make_bv_ult(env";
        case SymbolTag::BV_SLT: return "drev_make_bv_slt(env";
        case SymbolTag::BV_ULE: return "drev_make_bv_uleq(env";
        case SymbolTag::BV_SLE: return "drev_make_bv_sleq(env";
        case SymbolTag::BV_COMP: return "drev_make_bv_comp(env";
        case SymbolTag::BV_NEG: return "drev_make_bv_neg(env";
        case SymbolTag::BV_ADD: return "drev_make_bv_add(env";
        case SymbolTag::BV_SUB: return "drev_make_bv_sub(env";
        case SymbolTag::BV_MUL: return "drev_make_bv_mul(env";
        case SymbolTag::BV_UDIV: return "drev_make_bv_udiv(env";
        case SymbolTag::BV_SDIV: return "drev_make_bv_sdiv(env";
        case SymbolTag::BV_UREM: return "drev_make_bv_urem(env";
        case SymbolTag::BV_SREM: return "drev_make_bv_srem(env";
        case SymbolTag::BV_LSHL: return "drev_make_bv_lshl(env";
        case SymbolTag::BV_LSHR: return "drev_make_bv_lshr(env";
        case SymbolTag::BV_ASHR: return "drev_make_bv_ashr(env";
        case SymbolTag::BV_ROL:
            // The rotation amount belongs to the symbol as well, and goes in front of the operand.
            tm_.is_bv_rol(s, &a);
            return "drev_make_bv_rol(env, " + std::to_string(a);
        case SymbolTag::BV_ROR:
            tm_.is_bv_ror(s, &a);
            return "drev_make_bv_ror(env, " + std::to_string(a);
        case SymbolTag::BV_ZEXT:
            tm_.is_bv_zext(s, &a);
            return "drev_make_bv_zext(env, " + std::to_string(a);
        case SymbolTag::BV_SEXT:
            tm_.is_bv_sext(s, &a);
            return "drev_make_bv_sext(env, " + std::to_string(a);
        case SymbolTag::ARRAY_READ: return "drev_make_array_read(env";
        case SymbolTag::ARRAY_WRITE: return "drev_make_array_write(env";
        // The constructor needs the whole array type, which the element value alone does not give.
        // A type met here for the first time goes to the pending list, which trace_term writes
        // before the definitions.
        case SymbolTag::ARRAY_CONST: return "drev_make_array_const(env, " + print_type(s->get_result_type());
        // The floating-point operators and the integer/bit-vector
        // conversions have constructors of their own in the C interface;
        // declaring them as functions would not replay.
        case SymbolTag::FP_EQ: return "drev_make_fp_equal(env";
        case SymbolTag::FP_LT: return "drev_make_fp_lt(env";
        case SymbolTag::FP_LE: return "drev_make_fp_leq(env";
        case SymbolTag::FP_NEG: return "drev_make_fp_neg(env";
        case SymbolTag::FP_ADD: return "drev_make_fp_add(env";
        case SymbolTag::FP_SUB: return "drev_make_fp_sub(env";
        case SymbolTag::FP_MUL: return "drev_make_fp_mul(env";
        case SymbolTag::FP_DIV: return "drev_make_fp_div(env";
        case SymbolTag::FP_SQRT: return "drev_make_fp_sqrt(env";
        case SymbolTag::FP_REM: return "drev_make_fp_rem(env";
        case SymbolTag::FP_FMA: return "drev_make_fp_fma(env";
        case SymbolTag::FP_TO_REAL: return "drev_make_fp_to_real(env";
        case SymbolTag::FP_ISNAN: return "drev_make_fp_isnan(env";
        case SymbolTag::FP_ISINF: return "drev_make_fp_isinf(env";
        case SymbolTag::FP_ISZERO: return "drev_make_fp_iszero(env";
        case SymbolTag::FP_ISSUBNORMAL: return "drev_make_fp_issubnormal(env";
        case SymbolTag::FP_AS_IEEEBV: return "drev_make_fp_as_ieeebv(env";
        case SymbolTag::FP_CAST: {
            uint64_t e1 = 0, m1 = 0;
            // The symbol gives both the source and the target format. Only the target is written,
            // because the source follows from the operand's type.
            tm_.is_fp_cast(s, &e1, &m1, &e, &m);
            os << "drev_make_fp_cast(env, " << e << ", " << m;
            return os.str();
        }
        case SymbolTag::FP_FROM_SBV:
            // The operand's width w is read but not written: the bit-vector argument already
            // carries it.
            tm_.is_fp_from_sbv(s, &w, &e, &m);
            os << "drev_make_fp_from_sbv(env, " << e << ", " << m;
            return os.str();
        case SymbolTag::FP_FROM_UBV:
            tm_.is_fp_from_ubv(s, &w, &e, &m);
            os << "drev_make_fp_from_ubv(env, " << e << ", " << m;
            return os.str();
        case SymbolTag::FP_TO_BV:
            // Signed and unsigned conversions share this tag, so the symbol must be asked which
            // one it is before a constructor is chosen.
            if (tm_.is_fp_to_ubv(s, &e, &m, &w)) {
                os << "drev_make_fp_to_ubv(env, " << w;
                return os.str();
            }
            tm_.is_fp_to_bv(s, &e, &m, &w);
            os << "drev_make_fp_to_bv(env, " << w;
            return os.str();
        case SymbolTag::FP_FROM_REAL:
            tm_.is_fp_from_real(s, &e, &m);
            os << "drev_make_fp_from_real(env, " << e << ", " << m;
            return os.str();
        case SymbolTag::FP_FROM_IEEEBV:
            tm_.is_fp_from_ieeebv(s, &e, &m);
            os << "drev_make_fp_from_ieeebv(env, " << e << ", " << m;
            return os.str();
        case SymbolTag::INT_FROM_UBV: return "drev_make_int_from_ubv(env";
        case SymbolTag::INT_FROM_SBV: return "drev_make_int_from_sbv(env";
        case SymbolTag::INT_TO_BV:
            // An integer has no width of its own, so the width of the result is written as an
            // argument.
            tm_.is_int_to_bv(s, &w);
            return "drev_make_int_to_bv(env, " + std::to_string(w);
        case SymbolTag::DISTINCT: // written by trace_term as its pairwise expansion
        case SymbolTag::UNKNOWN: break;
        }
        // a declared symbol: declared in the program right before its first use
        if (!declared_symbols_.count(s)) {
            declared_symbols_.insert(s);
            pre_statements_.push_back(declaration_line(s));
        }
        // A symbol without arguments becomes a finished call. With arguments the call is left open
        // for the args array that trace_term fills.
        if (s->get_arity() == 0)
            os << "drev_make_constant(env, d" << s->get_id() << ")";
        else
            os << "drev_make_function(env, d" << s->get_id();
        return os.str();
    }

    // `x = distinct(a1, ..., an)` as a conjunction of the pairs' negated
    // equalities (equivalences between Booleans), built from the left.
    std::string distinct_definition(const Term *x)
    {
        std::ostringstream os;
        // Boolean arguments take drev_make_iff instead of drev_make_equal. The arity test keeps
        // get_arg(0) from being read on a term without arguments.
        const bool boolean = x->get_arity() > 0 && x->get_arg(0)->get_type() == tm_.get_bool_type();
        const std::string t = "t" + std::to_string(x->get_id());
        // Starting from true makes a term with no argument or a single one simply true.
        os << kIndent << "drev_term " << t << " = drev_make_true(env);\n";
        // Visits each unordered pair once. Arguments a, b and c give the three lines for a-b, a-c
        // and b-c; n arguments give n(n-1)/2, so the text grows with the square of the arity.
        for (uint64_t i = 0; i < x->get_arity(); ++i)
            for (uint64_t j = i + 1; j < x->get_arity(); ++j)
                os << kIndent << t << " = drev_make_and(env, " << t << ", drev_make_not(env, "
                   << (boolean ? "drev_make_iff" : "drev_make_equal") << "(env, t" << x->get_arg(i)->get_id()
                   << ", t" << x->get_arg(j)->get_id() << ")));\n";
        return os.str();
    }

    // Writes the definitions of `term` and of every sub-term not defined
    // yet, smallest id first: a term is created after its arguments, so
    // every argument is defined before its first use.
    void trace_term(const Term *term)
    {
        // Clears what an earlier call may have left behind. Callers that queued types of their own
        // must have written them before this point.
        new_definitions_.clear();
        pre_statements_.clear();
        pending_statements_.clear();
        term_stack_.assign(1, term);
        while (!term_stack_.empty()) {
            const Term *x = term_stack_.back();
            // A shared sub-term can be on the stack several times; f(x, x) pushes x twice. After
            // its first definition the other copies are dropped here.
            if (traced_terms_.count(x)) {
                term_stack_.pop_back();
                continue;
            }
            // On the first visit a term pushes its missing arguments and stays below them. On a
            // later visit all of them are traced, nothing is pushed and the term itself is
            // defined.
            bool pushed = false;
            for (uint64_t i = 0; i < x->get_arity(); ++i)
                if (!traced_terms_.count(x->get_arg(i))) {
                    term_stack_.push_back(x->get_arg(i));
                    pushed = true;
                }
            if (pushed) continue;
            term_stack_.pop_back();
            // Marked as traced although its text is written only after the loop. That is enough
            // for the terms above it, since the whole batch is written together.
            traced_terms_.insert(x);
            pre_statements_.clear();
            const Symbol *s = x->get_symbol();
            std::string op = print_term_op(s);
            std::ostringstream buf;
            for (const std::string &p : pre_statements_) buf << p;
            pre_statements_.clear();
            uint64_t n = x->get_arity();
            if (tm_.is_distinct(s)) {
                // The C interface builds no n-ary distinct: the term is
                // written as the conjunction of its pairwise disequalities,
                // as the solver reads it.
                buf << distinct_definition(x);
                new_definitions_.push_back({x, buf.str()});
                continue;
            }
            // The text from print_term_op is already a finished call here, so just the semicolon
            // is added.
            if (n == 0) {
                buf << kIndent << "drev_term t" << x->get_id() << " = " << op << ";\n";
            } else if (tm_.is_uninterpreted_function(s)) {
                // Applications of declared functions pass their arguments as an array, because the
                // C function has a fixed parameter list. The shared array is released and
                // allocated anew for each application, with exactly as many entries as arguments.
                buf << kIndent << "if (args) { free(args); }\n";
                buf << kIndent << "args = (drev_term *)malloc(sizeof(drev_term) * " << n << ");\n";
                for (uint64_t i = 0; i < n; ++i)
                    buf << kIndent << "args[" << i << "] = t" << x->get_arg(i)->get_id() << ";\n";
                buf << kIndent << "drev_term t" << x->get_id() << " = " << op << ", args);\n";
            } else {
                // For built-in operators the arguments follow the symbol's own parameters: an and
                // of terms 3 and 4 with id 7 becomes "drev_term t7 = drev_make_and(env, t3, t4);".
                buf << kIndent << "drev_term t" << x->get_id() << " = " << op;
                for (uint64_t i = 0; i < n; ++i) buf << ", t" << x->get_arg(i)->get_id();
                buf << ");\n";
            }
            new_definitions_.push_back({x, buf.str()});
        }
        // Types go out before all definitions, since declarations and constant arrays in those
        // definitions name their variables.
        write_pending();
        std::sort(new_definitions_.begin(), new_definitions_.end(), ById());
        for (const auto &d : new_definitions_) out_ << d.second;
        new_definitions_.clear();
    }

    TermManager &tm_;
    std::ostream &out_;
    // Working storage of trace_term, as are the next two lists; it carries nothing from one call
    // to the next.
    std::vector<const Term *> term_stack_;
    std::vector<std::pair<const Term *, std::string>> new_definitions_;
    std::vector<std::string> pre_statements_;
    // Symbols whose variable is written or about to be, filled both by explicit declarations and
    // by terms that use a symbol.
    std::unordered_set<const Symbol *> declared_symbols_;
    // Maps a type to the name of its C variable. An entry exists only once the defining statement
    // has been queued.
    std::unordered_map<const Type *, std::string> type_names_;
    int next_type_number_ = 1;
    // Type definitions waiting to be written. They are kept apart from the terms because they must
    // come before the text that caused them.
    std::vector<std::string> pending_statements_;
    // Terms that already have a C variable. It is never emptied, which is what limits later calls
    // to the new sub-terms.
    std::unordered_set<const Term *> traced_terms_;
};

} // namespace

// The header is already in the stream when this returns, and the footer follows when the returned
// object is destroyed. The stream and the term manager must still exist then.
std::unique_ptr<ApiTracer> make_c_api_tracer(Environment *env, TermManager *tm, std::ostream &out, bool dump_config)
{
    return std::make_unique<CApiTracer>(env, tm, out, dump_config);
}

} // namespace drev
