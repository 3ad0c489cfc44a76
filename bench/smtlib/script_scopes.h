// The names an SMT-LIB v2 script has declared and defined, by the levels
// that push opened: the drivers that read a script (smtlib-solve answers it,
// smtlib-print prints it back) refuse the same scripts with the same words.
// A name is declared once in the levels open; one declared in a level that
// pop closed is unknown again and may be declared anew (not so with global
// declarations, which no level takes with it). Pop closes at most the levels
// open.
#pragma once

#include <algorithm>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace drev {

// The standard's name of an option the solver's own scripts write under
// another: its call traces set :global-decls, which asks for what
// :global-declarations asks (a trace refers after a pop to the terms it
// defined inside the level). Other names are returned as they are.
inline std::string standard_option_name(const std::string &keyword)
{
    return keyword == ":global-decls" ? std::string(":global-declarations") : keyword;
}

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
        if (n >= 0 && static_cast<size_t>(n) <= levels_) return std::string();
        return "pop " + std::to_string(n) + " with " + std::to_string(levels_) + " level(s) pushed";
    }

    // With global declarations (the option of the standard), what a level
    // declares or defines outlives it: neither pop nor reset-assertions
    // makes a name unknown. The option is only taken while nothing has been
    // declared, defined or pushed, so that no open level holds names made
    // under the other rule; the refusal, empty when it may be set.
    std::string global_error(bool on) const
    {
        if (on == global_ || (declared_.empty() && defined_.empty() && levels_ == 0 && popped_.empty()))
            return std::string();
        return "option :global-declarations must be set before any declaration, definition or push";
    }
    void set_global(bool on) { global_ = on; }
    bool global() const { return global_; }

    void declare(const std::string &name)
    {
        declared_.push_back(name);
        declared_names_.insert(name);
        popped_.erase(name);
    }
    void define(const std::string &name) { defined_.push_back(name); }
    // Opens n levels over `asserted` assertions (a number the caller keeps).
    // Levels opened with nothing declared, defined or asserted since the
    // innermost open one join its run; returns whether a run was begun (a
    // solver then needs a backtrack point for it, the levels of one run
    // being the same state).
    bool push(size_t n = 1, size_t asserted = 0)
    {
        if (n == 0) return false;
        const bool begun = scopes_.empty() || scopes_.back().declared != declared_.size() ||
                           scopes_.back().defined != defined_.size() || scopes_.back().asserted != asserted;
        if (begun) scopes_.push_back({declared_.size(), defined_.size(), asserted, 0});
        scopes_.back().count += n;
        levels_ += n;
        return begun;
    }
    // Closes the n innermost levels (pop_error says whether there are as
    // many): their declared names become unknown; returns the names they
    // defined, for the caller to forget.
    std::vector<std::string> pop(size_t n = 1)
    {
        std::vector<std::string> gone;
        while (n > 0) {
            Scope &top = scopes_.back();
            const size_t closed = std::min(n, top.count);
            const size_t declared = top.declared, defined = top.defined;
            top.count -= closed;
            if (top.count == 0) scopes_.pop_back();
            levels_ -= closed;
            n -= closed;
            std::vector<std::string> names = close(declared, defined);
            gone.insert(gone.end(), names.begin(), names.end());
        }
        return gone;
    }
    // Closes every level and the outermost one (reset-assertions).
    std::vector<std::string> reset()
    {
        scopes_.clear();
        levels_ = 0;
        return close(0, 0);
    }

    // the innermost run: its number of levels, and of assertions before it
    size_t innermost_run() const { return scopes_.empty() ? 0 : scopes_.back().count; }
    size_t asserted_before_innermost() const { return scopes_.empty() ? 0 : scopes_.back().asserted; }

    // whether `name` was declared in a level that pop closed, and not since
    bool popped(const std::string &name) const { return popped_.count(name) != 0; }
    size_t levels() const { return levels_; }
    // the names declared in the levels open, in the order of the script
    const std::vector<std::string> &declared() const { return declared_; }
    // the names defined in the levels open
    const std::vector<std::string> &defined() const { return defined_; }

private:
    std::vector<std::string> close(size_t declared, size_t defined)
    {
        if (global_) return {};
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
    // The open levels, from the outermost, by runs: `count` levels opened
    // one after the other with `declared` and `defined` names and
    // `asserted` assertions before them
    // (a script may push a billion levels at once).
    struct Scope {
        size_t declared, defined, asserted, count;
    };
    std::vector<Scope> scopes_;
    size_t levels_ = 0;
    bool global_ = false;
};

} // namespace drev
