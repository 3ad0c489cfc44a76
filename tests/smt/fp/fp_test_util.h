// Helpers of the floating-point tests.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fp_test {

// The (name, value) pairs of a printed model, one define-fun a line.
inline std::vector<std::pair<std::string, std::string>> model_values(const std::string &out)
{
    std::vector<std::pair<std::string, std::string>> values;
    std::istringstream in(out);
    std::string line;
    const std::string head = "(define-fun ";
    while (std::getline(in, line)) {
        const size_t p = line.find(head);
        if (p == std::string::npos) continue;
        size_t i = p + head.size();
        const size_t space = line.find(' ', i);
        const std::string name = line.substr(i, space - i);
        i = line.find("()", space) + 3;
        // skip the sort: a symbol or a parenthesised expression
        int depth = 0;
        do {
            if (line[i] == '(') ++depth;
            if (line[i] == ')') --depth;
            ++i;
        } while (i < line.size() && (depth > 0 || line[i] != ' '));
        const size_t end = line.rfind(')');
        values.push_back({name, line.substr(i + 1, end - i - 1)});
    }
    return values;
}


// The script with each (name, value) pair of the model asserted (before
// its first check-sat, and with no exit).
inline std::string pin_model(const std::string &script, const std::vector<std::pair<std::string, std::string>> &model)
{
    std::string s = script;
    const size_t check = s.find("(check-sat)");
    if (check != std::string::npos) s = s.substr(0, check);
    for (const auto &[name, value] : model) s += "(assert (= " + name + " " + value + "))\n";
    return s + "(check-sat)\n";
}

} // namespace fp_test
