// C interface: reading SMT-LIB text into terms and writing terms as
// SMT-LIB text.
#include <sstream>

#include "smt/api/c_api_internal.h"
#include "smt/parsers/smtlib1_parser.h"
#include "smt/parsers/smtlib2_parser.h"
#include "smt/parsers/term_printer.h"

using namespace drev;
using namespace drev::capi;

namespace {

// Turns SMT-LIB text into terms and terms back into text, for files and strings alike. Input from
// a file is first read whole into memory, so both kinds of source end in the same stream-based
// readers. Those run a parser on the environment's term manager under guarded. Output is printed
// into a memory stream first, then written to the file or copied into a malloc block for the
// caller. Annotated scripts travel as key and value pairs matched to terms by position.
constexpr drev_term no_term{nullptr};

// Reads from the current position up to the end and leaves the file open: 10000 bytes come as 8192
// and then 1808.
std::string read_all(FILE *f)
{
    std::string text;
    char buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return text;
}

// The parser lives only for this call, while its terms are built on the environment's term
// manager. A parse error becomes the null term with its message stored.
drev_term read_smtlib2(drev_env e, std::istream &in)
{
    return guarded(e, no_term, [&](EnvRecord &r) {
        SmtLib2Parser parser(r.tm(), false);
        return mk(parser.parse_conjunction(in));
    });
}

drev_term read_smtlib1(drev_env e, std::istream &in)
{
    return guarded(e, no_term, [&](EnvRecord &r) {
        SmtLib1Parser parser(r.tm());
        return mk(parser.parse(in));
    });
}

// Whether the text is one or more whole terms: every parenthesis closed in
// order, none closed before it opens, outside string literals, quoted
// symbols and comments. The text is wrapped into a reader command, so
// anything else could close that command early and smuggle commands in.
bool balanced(const std::string &text)
{
    long depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            // "" inside a string literal is an escaped quote
            for (++i;; ++i) {
                // The text ended inside a string literal, which would swallow the closing
                // parentheses added around it.
                if (i >= text.size()) return false;
                if (text[i] != '"') continue;
                // In "a""b" the quote at index 2 is followed by another at 3, so both are skipped
                // and the scan goes on at b; the quote at index 5 closes the literal.
                if (i + 1 < text.size() && text[i + 1] == '"')
                    ++i;
                else
                    break;
            }
        } else if (c == '|') {
            // The search starts after the opening bar, and i lands on the closing one, so
            // parentheses within the symbol are not counted.
            i = text.find('|', i + 1);
            if (i == std::string::npos) return false;
        } else if (c == ';') {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // Failing at once on a negative depth rejects ")(", whose total would come out as
            // zero.
            if (--depth < 0) return false;
        }
    }
    return depth == 0;
}

// Returns one entry for each attribute, not for each term. A term with one attribute and another
// with two give *n = 3, three term handles with the second term repeated, and six strings. Entry i
// has its key at annotations[2 * i] and its value right after it. The caller frees each string and
// both arrays.
int read_named(drev_env e, std::istream &in, size_t *n, drev_term **terms, char ***annotations)
{
    return guarded(e, -1, [&](EnvRecord &r) {
        SmtLib2Parser parser(r.tm(), true);
        parser.read_script(in);
        std::vector<const Term *> named;
        parser.get_named_terms(named);
        std::vector<const Term *> out_terms;
        std::vector<std::string> texts;
        for (const Term *t : named) {
            const SmtLib2Parser::Attributes *attrs = parser.get_term_name(t);
            // A listed term without attributes adds no entry.
            if (!attrs) continue;
            for (const auto &[key, value] : *attrs) {
                out_terms.push_back(t);
                // Drops the first character of the key, so ":named" is handed out as "named", the
                // form named_pairs uses for writing. The empty check is needed because substr(1)
                // throws on an empty string.
                texts.push_back(key.empty() ? key : key.substr(1));
                texts.push_back(value);
            }
        }
        *n = out_terms.size();
        char **a = static_cast<char **>(malloc_block(texts.size() * sizeof(char *)));
        // Counts the strings already copied, so the handler frees exactly those and never reads an
        // unset slot.
        size_t done = 0;
        try {
            for (; done < texts.size(); ++done) a[done] = copy_string(texts[done]);
            *terms = term_array(out_terms);
        } catch (...) {
            for (size_t i = 0; i < done; ++i) std::free(a[i]);
            std::free(a);
            // Rethrown so that guarded stores the message and returns -1.
            throw;
        }
        *annotations = a;
        return 0;
    });
}

// Fills two parallel arrays: names[i] belongs to terms[i]. The list is a reference obtained from
// the local parser, so names are copied out before the parser goes away. The caller frees each
// name and both arrays.
int read_assertions(drev_env e, std::istream &in, size_t *n, char ***names, drev_term **terms)
{
    return guarded(e, -1, [&](EnvRecord &r) {
        SmtLib2Parser parser(r.tm(), true);
        const SmtLib2Parser::NamedTerms &list = parser.parse_assertions(in);
        *n = list.size();
        char **a = static_cast<char **>(malloc_block(list.size() * sizeof(char *)));
        size_t done = 0;
        std::vector<const Term *> ts;
        try {
            for (; done < list.size(); ++done) {
                a[done] = copy_string(list[done].first);
                ts.push_back(list[done].second);
            }
            *terms = term_array(ts);
        } catch (...) {
            // If term_array is what failed, done equals the list size and all the names are
            // released.
            for (size_t i = 0; i < done; ++i) std::free(a[i]);
            std::free(a);
            throw;
        }
        *names = a;
        return 0;
    });
}

// Hands out the address of the environment's own printer settings, without a copy.
const PrinterConfig *printer_config(EnvRecord &r)
{
    return &r.environment->get_config().printer;
}

void print_term_script(EnvRecord &r, std::ostream &out, const Term *t, const char *logic, bool defines)
{
    // A null logic is replaced because building a std::string from a null pointer is undefined.
    SmtLib2TermPrinter printer(r.tm(), printer_config(r), logic ? logic : "", "", defines);
    printer.print_formula(out, t);
}

// Needs at least n pairs, pair i belonging to terms[i].
void print_script(EnvRecord &r, std::ostream &out, size_t n, drev_term *terms,
                  const std::vector<std::pair<std::string, std::string>> &pairs)
{
    SmtLib2TermPrinter::Annotations map;
    std::vector<const Term *> formulas;
    for (size_t i = 0; i < n; ++i) {
        // Annotations gather under their term: the same term given twice with names a and b has
        // both pairs in the map, and is also listed twice in `formulas`.
        map[T(terms[i])].push_back(pairs[i]);
        formulas.push_back(T(terms[i]));
    }
    // The printer is given the address of the map, so the map is filled beforehand and stays alive
    // until printing is done.
    SmtLib2TermPrinter printer(r.tm(), printer_config(r), "", "", true, &map);
    printer.print_formulas(out, formulas, true);
}

std::vector<std::pair<std::string, std::string>> annotated_pairs(size_t n, char **annotations)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    // Reads 2 * n strings: for i = 1 the key is annotations[2] and the value annotations[3].
    for (size_t i = 0; i < n; ++i) pairs.push_back({annotations[2 * i], annotations[2 * i + 1]});
    return pairs;
}

std::vector<std::pair<std::string, std::string>> named_pairs(size_t n, char **names)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    // Gives each name the fixed key "named", so named scripts go through the same print_script as
    // annotated ones.
    for (size_t i = 0; i < n; ++i) pairs.push_back({"named", names[i]});
    return pairs;
}

// Runs `print` under the guard and sends its text to the file. The caller picks the error value:
// the single-term writers use 1, the script writers -1.
template <class F>
int write_file(drev_env e, FILE *f, int error_value, F &&print)
{
    return guarded(e, error_value, [&](EnvRecord &r) {
        std::ostringstream os;
        try {
            print(r, os);
        } catch (...) {
            // what was written before the failure stays in the file
            std::string partial = os.str();
            fwrite(partial.data(), 1, partial.size(), f);
            fflush(f);
            // Passed on so that guarded still records the message and returns the error value.
            throw;
        }
        std::string text = os.str();
        fwrite(text.data(), 1, text.size(), f);
        // Pushes the text out of the stdio buffer, as the file stays open and belongs to the
        // caller.
        fflush(f);
        return 0;
    });
}

// Unlike write_file it keeps nothing of a failed print: the partial text is dropped and the caller
// gets null. On success the string is released with drev_free.
template <class F>
char *write_string(drev_env e, F &&print)
{
    return guarded<char *>(e, nullptr, [&](EnvRecord &r) {
        std::ostringstream os;
        print(r, os);
        return copy_string(os.str());
    });
}

} // namespace

extern "C" {

drev_term drev_read_smtlib2_file(drev_env e, FILE *f)
{
    // A null file gives the null term without touching the stored error message.
    if (!f) return no_term;
    std::istringstream in(read_all(f));
    return read_smtlib2(e, in);
}

drev_term drev_read_smtlib2_string(drev_env e, const char *text)
{
    // Null text is read as empty text, because a std::string cannot be built from a null pointer.
    std::istringstream in{std::string(text ? text : "")};
    return read_smtlib2(e, in);
}

drev_term drev_read_smtlib1_file(drev_env e, FILE *f)
{
    if (!f) return no_term;
    std::istringstream in(read_all(f));
    return read_smtlib1(e, in);
}

drev_term drev_read_smtlib1_string(drev_env e, const char *text)
{
    std::istringstream in{std::string(text ? text : "")};
    return read_smtlib1(e, in);
}

drev_term drev_parse_term_string(drev_env e, const char *text)
{
    std::string body = text ? text : "";
    if (!balanced(body)) {
        // This check runs outside guarded, so the message is stored by hand, and only if there is
        // a record to hold it.
        if (rec(e)) store_error(rec(e), "unbalanced parentheses in term text");
        return no_term;
    }
    // The body "(and a b)" becomes "(.internal-parse-terms ((and a b)))", a single command for the
    // ordinary reader.
    std::istringstream in("(.internal-parse-terms (" + body + "))");
    return read_smtlib2(e, in);
}

int drev_read_named_smtlib2_file(drev_env e, FILE *f, size_t *n, drev_term **terms, char ***annotations)
{
    if (!f) return -1;
    std::istringstream in(read_all(f));
    return read_named(e, in, n, terms, annotations);
}

int drev_read_named_smtlib2_string(drev_env e, const char *text, size_t *n, drev_term **terms, char ***annotations)
{
    std::istringstream in{std::string(text ? text : "")};
    return read_named(e, in, n, terms, annotations);
}

int drev_read_smtlib2_assertions_file(drev_env e, FILE *f, size_t *n, char ***names, drev_term **terms)
{
    if (!f) return -1;
    std::istringstream in(read_all(f));
    return read_assertions(e, in, n, names, terms);
}

int drev_read_smtlib2_assertions_string(drev_env e, const char *text, size_t *n, char ***names, drev_term **terms)
{
    std::istringstream in{std::string(text ? text : "")};
    return read_assertions(e, in, n, names, terms);
}

int drev_write_smtlib2_term_file(drev_env e, drev_term t, FILE *f)
{
    // T runs inside the callback, hence under the guard: a null term handle is reported as an
    // error with a stored message.
    return write_file(e, f, 1, [&](EnvRecord &r, std::ostream &os) { print_term_script(r, os, T(t), "", true); });
}

int drev_write_smtlib2_term_file_ext(drev_env e, drev_term t, const char *logic, int use_defines, FILE *f)
{
    // A null logic is accepted, and any non-zero use_defines turns definitions on.
    return write_file(e, f, 1,
                      [&](EnvRecord &r, std::ostream &os) { print_term_script(r, os, T(t), logic, use_defines != 0); });
}

int drev_write_smtlib1_term_file(drev_env e, drev_term t, FILE *f)
{
    return write_file(e, f, 1, [&](EnvRecord &r, std::ostream &os) {
        SmtLib1TermPrinter printer(r.tm(), printer_config(r), "", "");
        printer.print_formula(os, T(t));
    });
}

char *drev_smtlib2_term_string(drev_env e, drev_term t)
{
    return write_string(e, [&](EnvRecord &r, std::ostream &os) { print_term_script(r, os, T(t), "", true); });
}

char *drev_smtlib2_term_string_ext(drev_env e, drev_term t, const char *logic, int use_defines)
{
    return write_string(e,
                        [&](EnvRecord &r, std::ostream &os) { print_term_script(r, os, T(t), logic, use_defines != 0); });
}

char *drev_smtlib1_term_string_unnamed(drev_env e, drev_term t)
{
    return write_string(e, [&](EnvRecord &r, std::ostream &os) {
        SmtLib1TermPrinter printer(r.tm(), printer_config(r), "", "");
        printer.print_formula(os, T(t));
    });
}

char *drev_smtlib2_term_text(drev_env e, drev_term t)
{
    return write_string(e, [&](EnvRecord &r, std::ostream &os) {
        SmtLib2TermPrinter printer(r.tm(), printer_config(r), "", "", true);
        // Calls print_term where drev_smtlib2_term_string calls print_formula.
        printer.print_term(os, T(t));
    });
}

int drev_write_smtlib2_script_file(drev_env e, size_t n, drev_term *terms, char **annotations, FILE *f)
{
    return write_file(e, f, -1, [&](EnvRecord &r, std::ostream &os) {
        // The pairs are built inside the callback, so running out of memory there is also caught
        // by the guard. `annotations` must hold 2 * n non-null strings.
        print_script(r, os, n, terms, annotated_pairs(n, annotations));
    });
}

char *drev_smtlib2_script_string(drev_env e, size_t n, drev_term *terms, char **annotations)
{
    return write_string(e, [&](EnvRecord &r, std::ostream &os) {
        print_script(r, os, n, terms, annotated_pairs(n, annotations));
    });
}

int drev_write_named_smtlib2_script_file(drev_env e, size_t n, char **names, drev_term *terms, FILE *f)
{
    return write_file(e, f, -1,
                      [&](EnvRecord &r, std::ostream &os) { print_script(r, os, n, terms, named_pairs(n, names)); });
}

char *drev_named_smtlib2_script_string(drev_env e, size_t n, char **names, drev_term *terms)
{
    return write_string(e, [&](EnvRecord &r, std::ostream &os) { print_script(r, os, n, terms, named_pairs(n, names)); });
}

} // extern "C"
