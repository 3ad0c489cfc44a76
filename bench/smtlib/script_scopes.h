// The names an SMT-LIB v2 script has declared and defined, by the levels
// that push opened: the drivers that read a script (smtlib-solve answers it,
// smtlib-print prints it back) refuse the same scripts with the same words.
// A name is declared once in the levels open; one declared in a level that
// pop closed is unknown again and may be declared anew. Pop closes at most
// the levels open.
#pragma once

#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace drev {

class ScriptScopes {
public:
    // The refusal of a declaration of `name`, empty when it may be declared.
    std::string declaration_error(const std::string &name) const
    {
        return declared_names_.count(name) != 0 ? "symbol `" + name + "' already declared" : std::string();
    }
    // The refusal of a definition of `name` (a name that pop made unknown
    // keeps its symbol in the term manager, so only a declaration brings it
    // back), empty when it may be defined.
    std::string definition_error(const std::string &name) const
    {
        return popped_.count(name) != 0 ? "symbol `" + name + "' was declared in a scope that pop closed"
                                        : std::string();
    }
    // The refusal of (pop n), empty when n levels are open.
    std::string pop_error(int n) const
    {
        if (n >= 0 && static_cast<size_t>(n) <= scopes_.size()) return std::string();
        return "pop " + std::to_string(n) + " with " + std::to_string(scopes_.size()) + " level(s) pushed";
    }

    void declare(const std::string &name)
    {
        declared_.push_back(name);
        declared_names_.insert(name);
        popped_.erase(name);
    }
    void define(const std::string &name) { defined_.push_back(name); }
    void push() { scopes_.push_back({declared_.size(), defined_.size()}); }
    // Closes the innermost level (pop_error says whether there is one): its
    // declared names become unknown; returns the names it defined, for the
    // caller to forget.
    std::vector<std::string> pop()
    {
        const auto [declared, defined] = scopes_.back();
        scopes_.pop_back();
        return close(declared, defined);
    }
    // Closes every level and the outermost one (reset-assertions).
    std::vector<std::string> reset()
    {
        scopes_.clear();
        return close(0, 0);
    }

    // whether `name` was declared in a level that pop closed, and not since
    bool popped(const std::string &name) const { return popped_.count(name) != 0; }
    size_t levels() const { return scopes_.size(); }
    // the names declared in the levels open, in the order of the script
    const std::vector<std::string> &declared() const { return declared_; }
    // the names defined in the levels open
    const std::vector<std::string> &defined() const { return defined_; }

private:
    std::vector<std::string> close(size_t declared, size_t defined)
    {
        for (size_t k = declared; k < declared_.size(); ++k) {
            popped_.insert(declared_[k]);
            declared_names_.erase(declared_[k]);
        }
        declared_.resize(declared);
        std::vector<std::string> gone(defined_.begin() + static_cast<std::ptrdiff_t>(defined), defined_.end());
        defined_.resize(defined);
        return gone;
    }

    std::vector<std::string> declared_;
    // the same names, for the test of a declaration: a search of the list
    // made 100,000 declarations take 22 s
    std::unordered_set<std::string> declared_names_;
    std::vector<std::string> defined_;
    std::set<std::string> popped_;
    // per open level: the numbers of declared and of defined names before it
    std::vector<std::pair<size_t, size_t>> scopes_;
};

} // namespace drev
