// Transition systems as annotated SMT-LIB v2 scripts: the parts of the
// system are the terms marked with :init, :trans, :next, :invar-property,
// :live-property, :predicate, :param, :kzeno-time-var and :kzeno-bound.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <sstream>

#include "ic3engines/horn_system.h"
#include "ic3engines/ic3_handle.h"
#include "smt/parsers/smtlib2_parser.h"
#include "smt/parsers/term_printer.h"

namespace drev::ic3 {

namespace {

// The first variable of the terms (each shared subterm once) that is not a
// state variable, as the index of the root it was found under; -1 for none.
int first_input_root(TermManager *tm, const std::vector<const Term *> &roots, const TermSet &states)
{
    TermSet seen;
    for (size_t r = 0; r < roots.size(); ++r) {
        std::vector<const Term *> stack{roots[r]};
        while (!stack.empty()) {
            const Term *t = stack.back();
            stack.pop_back();
            if (!seen.insert(t).second) continue;
            if (t->get_arity() == 0) {
                if (tm->is_variable(t->get_symbol()) && states.find(t) == states.end()) return static_cast<int>(r);
                continue;
            }
            for (uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_arg(i));
        }
    }
    return -1;
}

// Records every annotated term with its attributes, in the order the script
// annotates them.
// Under the logic HORN the script's assertions become Horn clauses instead.
class AnnotationReader : public Smt2HornParser {
public:
    explicit AnnotationReader(TermManager *tm) : Smt2HornParser(tm, false) {}
    void annotate_term(const Term *t, const Attributes &attributes) override
    {
        Smt2HornParser::annotate_term(t, attributes);
        annotated.emplace_back(t, attributes);
        lines.push_back(current_line());
    }
    void command_done() override { end_line = current_line(); }
    std::vector<std::pair<const Term *, Attributes>> annotated;
    std::vector<int> lines; // of each annotated term
    int end_line = 0;       // of the last command read
};

struct ReaderRecord {
    const Term *init;
    const Term *trans;
    std::vector<std::pair<const Term *, const Term *>> pairs;
    std::vector<TermProperty> props;
    std::vector<int32_t> labels; // the index each property has in the script
    std::vector<const Term *> params, predicates;
    const Term *time_var = nullptr;
    std::vector<std::pair<const Term *, int32_t>> bounds;
    std::vector<const Term *> facts; // reachable-state facts of a Horn model
};

// `line`: the line of the annotated term, for the message. Every index names
// a property (its own, or the one a k-zeno bound is for), and a property's
// index is the number its verdicts are reported under, as the writer numbers
// them from 0: none is negative.
int32_t parse_index(const std::string &value, int line)
{
    const char *s = value.c_str();
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (end == s || errno == ERANGE || v < 0 || v > INT32_MAX) {
        throw Exception("bad index value: " + value + " (line: " + std::to_string(line) + ")");
    }
    return static_cast<int32_t>(v);
}

void require_true(const std::string &keyword, const std::string &value, int line)
{
    if (value != "true")
        throw Exception("bad value for " + keyword + " annotation: " + value + " (line: " + std::to_string(line) + ")");
}

void read_model_script(TermManager *dest, ReaderRecord &rec, std::istream &in, Logger &logger, int horn_level)
{
    TermManager priv;
    AnnotationReader reader(&priv);
    try {
        reader.read_script(in);
    } catch (const Exception &e) {
        // The term reader's refusals (an unknown symbol, a wrong arity) come
        // without the line, which the reader's own carry.
        if (e.message().find(" (line: ") != std::string::npos) throw;
        throw Exception(e.message() + " (line: " + std::to_string(reader.last_error_line()) + ")");
    }
    if (reader.horn_mode()) {
        HornTransitionSystem ts;
        try {
            HornTransitionSystemBuilder(logger, dest, horn_level).build_transition_system(&priv, reader.clauses(), ts);
        } catch (const Exception &e) {
            // What the translation refuses of the clauses as a whole (no
            // transition relation) is told at the end of the script.
            if (e.message().find(" (line: ") != std::string::npos) throw;
            throw Exception(e.message() + " (line: " + std::to_string(reader.end_line) + ")");
        }
        rec.init = ts.init;
        rec.trans = ts.trans;
        rec.pairs = ts.state;
        rec.props.push_back(TermProperty{ts.property, 0});
        rec.labels.push_back(0);
        rec.facts = ts.facts;
        return;
    }
    rec.init = dest->get_true_term();
    rec.trans = dest->get_true_term();
    std::vector<std::pair<int32_t, TermProperty>> indexed;
    std::vector<std::pair<int32_t, int>> index_lines;
    for (size_t k = 0; k < reader.annotated.size(); ++k) {
        const auto &[t, attrs] = reader.annotated[k];
        const Term *c = dest->copy_term_from(&priv, t);
        const int line = reader.lines[k];
        // A condition or a property that is no formula failed only when an
        // engine combined it, without the file or the line.
        auto require_formula = [&](const std::string &key) {
            if (c->get_type() != dest->get_bool_type())
                throw Exception("the term annotated with " + key + " is not Boolean (line: " + std::to_string(line) +
                                ")");
        };
        // Only a declared variable has a next-state copy, is a parameter or
        // is the time variable: an application or a value was taken anyway,
        // and refused later (when at all) without its line.
        auto require_variable = [&](const std::string &key) {
            if (t->get_arity() != 0 || !priv.is_variable(t->get_symbol()))
                throw Exception("the term annotated with " + key + " is not a variable (line: " +
                                std::to_string(line) + ")");
        };
        for (const auto &[key, value] : attrs) {
            if (key == ":next" || key == ":param" || key == ":kzeno-time-var") require_variable(key);
            if (key == ":init" || key == ":trans" || key == ":invar-property" || key == ":live-property" ||
                key == ":predicate")
                require_formula(key);
            if (key == ":init") {
                require_true(key, value, line);
                rec.init = dest->make_and(rec.init, c);
            } else if (key == ":trans") {
                require_true(key, value, line);
                rec.trans = dest->make_and(rec.trans, c);
            } else if (key == ":invar-property" || key == ":live-property") {
                indexed.push_back({parse_index(value, line), TermProperty{c, key == ":live-property" ? 1 : 0}});
                index_lines.emplace_back(indexed.back().first, line);
            } else if (key == ":predicate") {
                require_true(key, value, line);
                rec.predicates.push_back(c);
            } else if (key == ":param") {
                require_true(key, value, line);
                rec.params.push_back(c);
            } else if (key == ":next") {
                std::string name = value;
                if (!name.empty() && name[0] == '|') name = name.substr(1, name.size() >= 2 ? name.size() - 2 : 0);
                const Symbol *s = priv.get_signature()->find(name.c_str());
                if (!s) s = priv.make_symbol(name, t->get_type());
                rec.pairs.emplace_back(c, dest->copy_term_from(&priv, priv.make_constant(s)));
            } else if (key == ":kzeno-time-var") {
                require_true(key, value, line);
                if (rec.time_var) throw Exception("model can contain at most one time var");
                rec.time_var = c;
            } else if (key == ":kzeno-bound") {
                rec.bounds.emplace_back(c, parse_index(value, line));
            }
        }
    }
    std::stable_sort(rec.pairs.begin(), rec.pairs.end(), [](const auto &a, const auto &b) {
        if (a.first->id != b.first->id) return a.first->id < b.first->id;
        return a.second->id < b.second->id;
    });
    // An index names one property: the verdicts are reported under it.
    std::stable_sort(index_lines.begin(), index_lines.end());
    for (size_t k = 1; k < index_lines.size(); ++k) {
        if (index_lines[k].first == index_lines[k - 1].first) {
            throw Exception("property index " + std::to_string(index_lines[k].first) + " given twice (line: " +
                            std::to_string(index_lines[k].second) + ")");
        }
    }
    std::stable_sort(indexed.begin(), indexed.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second.formula->id < b.second.formula->id;
    });
    for (const auto &p : indexed) {
        rec.props.push_back(p.second);
        rec.labels.push_back(p.first);
    }
}

} // namespace

bool write_model(drev_ic3_handle *h, std::ostream &out)
{
    try {
        TermManager *tm = h->tm;
        SmtLib2TermPrinter::Annotations notes;
        std::vector<const Term *> list;
        TermSet states;
        SmtLib2TermPrinter printer(tm, nullptr, "", "", true, &notes);
        auto note = [&](const Term *t, const char *key, const std::string &value) {
            notes[t].emplace_back(key, value);
        };
        if (h->init) {
            list.push_back(h->init);
            note(h->init, "init", "true");
        }
        if (h->trans) {
            list.push_back(h->trans);
            note(h->trans, "trans", "true");
        }
        for (const Term *s : h->state_vars) {
            list.push_back(s);
            states.insert(s);
            note(s, "next", printer.print_symbol_name(h->next_map[s]->get_symbol()));
        }
        for (size_t i = 0; i < h->properties.size(); ++i) {
            list.push_back(h->properties[i].formula);
            note(h->properties[i].formula, h->properties[i].kind == 1 ? "live-property" : "invar-property",
                 std::to_string(i));
        }
        for (const Term *p : h->params) {
            list.push_back(p);
            note(p, "param", "true");
        }
        for (const Term *p : h->predicates) {
            list.push_back(p);
            note(p, "predicate", "true");
        }
        if (h->kzeno_time_var) note(h->kzeno_time_var, "kzeno-time-var", "true");
        for (const auto &b : h->kzeno_bounds) note(b.first, "kzeno-bound", std::to_string(b.second));

        std::vector<const Term *> checked;
        if (h->init) checked.push_back(h->init);
        for (const auto &p : h->properties) checked.push_back(p.formula);
        int bad = first_input_root(tm, checked, states);
        if (bad >= 0) {
            int prop = h->init ? bad - 1 : bad;
            if (prop < 0) throw Exception("init formula can't contain inputs");
            throw Exception("invar property " + std::to_string(prop) + " can't contain inputs");
        }
        // Printed into a buffer first: a failure writes nothing.
        std::ostringstream text;
        printer.print_formulas(text, list);
        out << text.str();
        out.flush();
        return static_cast<bool>(out);
    } catch (const Exception &e) {
        h->last_error = e.message();
    }
    return false;
}

bool read_model(drev_ic3_handle *h, std::istream &in)
{
    try {
        ReaderRecord rec;
        read_model_script(h->tm, rec, in, h->logger, static_cast<int>(h->options.get_uint("horn", "optimization_level")));
        h->state_vars.clear();
        h->next_map.clear();
        h->state_map.clear();
        h->init = h->trans = nullptr;
        h->properties.clear();
        h->property_labels.clear();
        h->params.clear();
        h->predicates.clear();
        h->kzeno_time_var = nullptr;
        h->kzeno_bounds.clear();
        h->invariant_facts.clear();
        for (const auto &p : rec.pairs) {
            if (drev_ic3_add_state_var(h, drev_term{const_cast<Term *>(p.first)},
                                       drev_term{const_cast<Term *>(p.second)}) != 0) {
                return false;
            }
        }
        h->init = rec.init;
        h->trans = rec.trans;
        for (const auto &p : rec.props) h->properties.push_back(p);
        h->property_labels = rec.labels;
        h->params = rec.params;
        h->predicates = rec.predicates;
        h->kzeno_time_var = rec.time_var;
        h->kzeno_bounds = rec.bounds;
        h->invariant_facts = rec.facts;
        return true;
    } catch (const Exception &e) {
        h->last_error = e.message();
    } catch (const std::exception &e) {
        h->last_error = e.what();
    }
    return false;
}

} // namespace drev::ic3

extern "C" {

int drev_ic3_read_model_file(drev_ic3_handle *h, FILE *in)
{
    if (!h || !in) return -1;
    __gnu_cxx::stdio_filebuf<char> buf(in, std::ios::in, 8192);
    std::istream is(&buf);
    return drev::ic3::read_model(h, is) ? 0 : -1;
}

int drev_ic3_read_model_string(drev_ic3_handle *h, const char *text)
{
    if (!h) return -1;
    std::istringstream is(text ? text : "");
    return drev::ic3::read_model(h, is) ? 0 : -1;
}

int drev_ic3_write_model_file(drev_ic3_handle *h, FILE *out)
{
    if (!h || !out) return -1;
    std::ostringstream os;
    if (!drev::ic3::write_model(h, os)) return -1;
    const std::string &s = os.str();
    if (std::fwrite(s.data(), 1, s.size(), out) != s.size()) {
        h->last_error = "error writing model file";
        return -1;
    }
    return 0;
}

char *drev_ic3_write_model_string(drev_ic3_handle *h)
{
    if (!h) return nullptr;
    std::ostringstream os;
    if (!drev::ic3::write_model(h, os)) return nullptr;
    const std::string &s = os.str();
    char *p = static_cast<char *>(std::malloc(s.size() + 1));
    if (p) std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

} // extern "C"
