// A model for the value calculators in tests: a plain assignment of values
// to constants, evaluated with the term manager's simplifier, plus the
// replay of free-coding steps from the last to the first.
#pragma once

#include <map>
#include <memory>

#include "preprocess_test_util.h"
#include "smt/preprocess/adhoc_calculators.h"
#include "smt/preprocess/free_coder.h"
#include "smt/utils/logger.h"

namespace preprocess_test {

inline std::string describe(const TermMap &values, RewriteStepList &steps)
{
    // Sorting by term id makes the listing independent of the order in which the map of values is
    // walked.
    std::map<uint64_t, std::string> lines;
    for (const auto &[k, v] : values) {
        lines[k->id] = term_to_string(k) + " = " + term_to_string(v);
    }
    std::string out = "\nmodel:";
    for (const auto &[id, l] : lines) {
        out += "\n  " + l;
    }
    out += "\nsteps:";
    // Inactive steps are listed too, although `replay` skips them, so the text shows the whole
    // list.
    for (RewriteStep *s : steps) {
        out += "\n  " + term_to_string(s->get_var()) + " <- " + term_to_string(s->get_definition()) +
               (s->is_active() ? "" : " (inactive)");
    }
    return out;
}

// The calculators read this model through `get_normalized` and write it through `assert_literal`,
// `set_bool_value` and `concretize`; all of them work on `values`.
struct TestModel : adhoccalculator::CalculatorModel {
    TermManager &tm;
    // A constant missing here is unassigned, which `concretize` and `assert_literal` treat
    // differently from one holding false or zero.
    TermMap values;
    Logger logger;
    explicit TestModel(TermManager &m) : tm(m) {}

    // Evaluated afresh on each call, so it sees values assigned since the previous one.
    const Term *get_normalized(const Term *t) override { return evaluate(tm, t, values); }
    bool is_model_value(const Term *t) override
    {
        const Symbol *s = t->get_symbol();
        return s == tm.get_true_symbol() || s == tm.get_false_symbol() || tm.get_number(s, nullptr);
    }
    // Unassigned constants take false or zero.
    void concretize(const Term *t, uint64_t &) override
    {
        // Constants that already have a value keep it, so this can follow a partial assignment and
        // fill just the gaps.
        std::vector<const Term *> constants;
        collect_constants(tm, t, constants);
        for (const Term *c : constants) {
            if (!values.contains(c)) {
                values[c] = default_value(c);
            }
        }
    }
    // A bit-vector zero has to carry the constant's own width; types other than bit-vector and
    // Bool get the number 0, which suits Int and Real.
    const Term *default_value(const Term *c)
    {
        uint64_t w = 0;
        if (tm.is_bv_type(c->get_type(), &w)) {
            return tm.make_bv_number(Number(0), w);
        }
        if (c->get_type() == tm.get_bool_type()) {
            return tm.get_false_term();
        }
        return tm.make_number(Number(0));
    }
    bool unassigned_variable(const Term *t) { return tm.is_variable(t->get_symbol()) && !values.contains(t); }
    // Either assigns or checks. With x unassigned, x = 5 stores 5 for x; with x already 5 the same
    // literal passes the check at the end, and with x at 4 it throws.
    void assert_literal(const Term *lit) override
    {
        if (unassigned_variable(lit)) {
            values[lit] = tm.get_true_term();
            return;
        }
        if (lit->get_symbol() == tm.get_not_symbol() && unassigned_variable(lit->get_arg(0))) {
            values[lit->get_arg(0)] = tm.get_false_term();
            return;
        }
        // The variable may stand on either side, but the other side must already be a value: x = y
        // + 1 assigns nothing here and goes on to the check.
        if (tm.is_equality(lit->get_symbol()) || lit->get_symbol() == tm.get_iff_symbol()) {
            for (int i = 0; i < 2; ++i) {
                if (unassigned_variable(lit->get_arg(i)) && is_model_value(lit->get_arg(1 - i))) {
                    values[lit->get_arg(i)] = lit->get_arg(1 - i);
                    return;
                }
            }
        }
        // Anything but the true term is rejected, including a literal that stays symbolic because
        // some constant has no value.
        if (evaluate(tm, lit, values) != tm.get_true_term()) {
            throw Exception("Invalid model");
        }
    }
    // Overwrites an earlier value without comparing, unlike `assert_literal`.
    void set_bool_value(const Term *t, const Term *v) override { values[t] = v; }
    Logger &log(int level) override { return logger.section("MODELSTORE") << set_level(level); }

    // Completes the model through the steps and evaluates `input` in it;
    // false with the reason in `why` when it is not true there.
    bool extends_to(const Term *input, RewriteStepList &steps, FreeCoder *fc, std::string &why)
    {
        // An `Exception` during the replay becomes the reason for a false answer, so the caller
        // can report it instead of being unwound.
        try {
            replay(steps, fc);
        } catch (const Exception &e) {
            why = e.message();
            return false;
        }
        // Constants of the input that no step assigned need a value before the evaluation can
        // reduce to true or false.
        uint64_t counter = 0;
        concretize(input, counter);
        if (evaluate(tm, input, values) == tm.get_true_term()) {
            return true;
        }
        why = term_to_string(input) + describe(values, steps);
        return false;
    }

    // Replays the active steps backwards with the calculators of `fc`.
    void replay(RewriteStepList &steps, FreeCoder *fc)
    {
        // Copied out first so that the active steps can be walked from the last to the first.
        std::vector<std::tuple<const Term *, const Term *, bool>> recorded;
        for (RewriteStep *s : steps) {
            if (s->is_active()) {
                recorded.emplace_back(s->get_var(), s->get_definition(), s->inverts_definition());
            }
        }
        // `calculators` owns the objects that `by_tag` points to, so both live for the whole loop.
        auto calculators = adhoccalculator::make_calculators(&tm, this, fc);
        std::map<SymbolTag, adhoccalculator::AdHocCalculator *> by_tag;
        for (auto &[tag, c] : calculators) {
            by_tag[tag] = c.get();
        }
        // Going backwards, a variable that a later step removed has its value before an earlier
        // definition that mentions it is evaluated.
        for (auto it = recorded.rbegin(); it != recorded.rend(); ++it) {
            auto [var, def, inverts] = *it;
            // A plain step computes the variable from its definition: for x <- y + 1 with y = 4, x
            // becomes 5. An inverting step goes the other way: the variable's value is demanded of
            // the definition, and a calculator picks the free arguments, as a = 254 for 8-bit a +
            // b = 1 with b = 3.
            if (!inverts) {
                uint64_t counter = 0;
                concretize(def, counter);
                values[var] = evaluate(tm, def, values);
                continue;
            }
            // A replaced term can be recorded after the term that absorbed
            // it, so its fresh variable may have no value yet: any will do.
            if (!values.contains(var)) {
                values[var] = default_value(var);
            }
            const Term *v = values[var];
            // When the definition already has the demanded value no calculator is called, and the
            // values chosen so far stay as they are.
            if (evaluate(tm, def, values) != v) {
                by_tag.at(tm.symbol_tag(def->get_symbol()))->compute(def, v);
            }
        }
    }
};

// Values of the listed constants in z3's models of each satisfiable
// formula, read back as numerals and truth values.
struct Z3Model {
    // Set by the answer "sat" alone; for other answers `values` stays empty.
    bool sat = false;
    TermMap values;
};

// `constants` runs parallel to `formulas`, and a listed constant must occur in one of the
// formulas, because declarations are printed from the formulas alone. Each formula gets its own
// push and pop block in a single z3 run, and the answers are read back in the same order.
inline std::vector<Z3Model> z3_models(TermManager &tm, const std::vector<const Term *> &formulas,
                                      const std::vector<std::vector<const Term *>> &constants)
{
    Z3Batch printer(tm);
    std::ostringstream body;
    std::vector<const Term *> roots;
    for (size_t i = 0; i < formulas.size(); ++i) {
        body << "(push 1)\n(assert " << printer.text(formulas[i]) << ")\n(check-sat)\n";
        // The reader below skips the same formulas, so script and answers stay in step.
        if (!constants[i].empty()) {
            body << "(get-value (";
            for (const Term *c : constants[i]) {
                body << " " << printer.text(c);
            }
            body << "))\n";
        }
        body << "(pop 1)\n";
    }
    // Declarations through the printer of a block that asserts every formula.
    std::ostringstream decl_text;
    PrinterConfig options;
    SmtLib2TermPrinter p(&tm, &options, "", "", false);
    p.print_formulas(decl_text, formulas);
    std::ostringstream script;
    std::istringstream decl_in(decl_text.str());
    for (std::string line; std::getline(decl_in, line);) {
        // Keeps just the declarations, one to a line, and places them before the first push so
        // that they hold in every block.
        if (line.rfind("(declare-", 0) == 0) {
            script << line << "\n";
        }
    }
    script << body.str();
    std::vector<std::string> lines = drev::test::run_z3(script.str());
    std::string all;
    for (const std::string &l : lines) {
        all += l + "\n";
    }
    // Tokens: parentheses and atoms.
    std::vector<std::string> tokens;
    // The reply ((x #x0f)) becomes the six tokens ( ( x #x0f ) ). A name between bars stays one
    // token even when it holds spaces or parentheses.
    for (size_t i = 0; i < all.size();) {
        const char ch = all[i];
        if (ch == '(' || ch == ')') {
            tokens.emplace_back(1, ch);
            ++i;
        } else if (isspace(static_cast<unsigned char>(ch))) {
            ++i;
        } else {
            size_t j = i;
            if (ch == '|') {
                j = all.find('|', i + 1) + 1;
            } else {
                while (j < all.size() && all[j] != '(' && all[j] != ')' && !isspace(static_cast<unsigned char>(all[j]))) {
                    ++j;
                }
            }
            tokens.push_back(all.substr(i, j - i));
            i = j;
        }
    }
    std::vector<Z3Model> models(formulas.size());
    // The single read position over all answers; each branch below must consume exactly its
    // formula's tokens, or later formulas are read from the wrong place.
    size_t k = 0;
    for (size_t i = 0; i < formulas.size(); ++i) {
        EXPECT_LT(k, tokens.size());
        if (k >= tokens.size()) {
            break;
        }
        const std::string answer = tokens[k++];
        models[i].sat = answer == "sat";
        if (constants[i].empty()) {
            continue;
        }
        if (answer != "sat") {
            // get-value after unsat prints an error line in parentheses.
            int depth = 0;
            // Counts parentheses until the list closes, so the length of the error text does not
            // matter.
            do {
                depth += tokens[k] == "(" ? 1 : tokens[k] == ")" ? -1 : 0;
                ++k;
            } while (depth > 0 && k < tokens.size());
            continue;
        }
        ++k; // "("
        for (const Term *c : constants[i]) {
            ++k; // "("
            ++k; // name
            // Relies on a value being a single token, as truth values and bit-vector literals are.
            const std::string v = tokens[k++];
            ++k; // ")"
            uint64_t w = 0;
            if (v == "true" || v == "false") {
                models[i].values[c] = v == "true" ? tm.get_true_term() : tm.get_false_term();
            } else if (tm.is_bv_type(c->get_type(), &w)) {
                // Digits come most significant first after the two-character prefix: #x2A gives 2,
                // then 2 * 16 + 10 = 42. Setting bit 0x20 maps capital hex digits to small ones,
                // so both spellings are read.
                Number n = 0;
                const bool hex = v[1] == 'x';
                for (size_t d = 2; d < v.size(); ++d) {
                    n *= Number(hex ? 16 : 2);
                    const char ch = v[d];
                    n += Number(ch <= '9' ? ch - '0' : 10 + (ch | 0x20) - 'a');
                }
                models[i].values[c] = tm.make_bv_number(n, w);
            }
        }
        ++k; // ")"
    }
    return models;
}

} // namespace preprocess_test
