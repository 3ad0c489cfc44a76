// Free-input coding: a variable that occurs in exactly one place of
// everything asserted can supply whatever value its parent needs. An
// application whose free arguments let it take any value (judged per
// operator by the free-input tests) is itself free and is replaced by a
// fresh variable ".free_<id>_"; the equation between the two is dropped and
// recorded as a rewrite step, which the ad-hoc calculators invert when a
// model is built. When a later formula constrains an absorbed input again,
// the dropped equations that depended on it are put back.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "smt/preprocess/rewrite_step.h"
#include "smt/terms/term.h"
#include "smt/utils/hash_table.h"

namespace drev {

class Logger;
class TermManager;

class FreeCoder {
public:
    // One family of operators: whether an application is free.
    class test_fun {
    public:
        test_fun(TermManager *tm, FreeCoder *fc) : tm_(tm), fc_(fc) {}
        virtual ~test_fun() = default;
        // forward: arguments count as free when they are free children;
        // backward: when they are variables still proxied by `t`.
        virtual bool test(const Term *t, bool forward) = 0;

    protected:
        bool is_free_arg(const Term *t, const Term *a, bool forward) const;
        bool is_numeral(const Term *a) const;
        TermManager *tm_;
        FreeCoder *fc_;
    };

    class FreeCodeRewriteStep : public RewriteStep {
    public:
        FreeCodeRewriteStep(FreeCoder *fc, const Term *var) : fc_(fc), var_(var) {}
        void undo() override {}
        const Term *get_var() override { return var_; }
        const Term *get_definition() override;
        RewriteStep *clone() const override { return new FreeCodeRewriteStep(fc_, var_); }
        void destroy() override { delete this; }
        bool inverts_definition() override { return true; }
        bool is_active() override;

    private:
        FreeCoder *fc_;
        const Term *var_;
    };

    FreeCoder(TermManager *tm, RewriteStepList *steps);
    virtual ~FreeCoder();
    FreeCoder(const FreeCoder &) = delete;
    FreeCoder &operator=(const FreeCoder &) = delete;

    void set_logger(Logger *logger);
    void begin_pass();
    const Term *rewrite(const Term *formula);
    // The conjunction of the equations put back in this pass (true when none).
    void restore_constraints(const Term *&out);
    // The variables of `t` are constrained outside the formulas this coder
    // sees (an assumed literal, the defining equation added for one): none
    // of them is absorbed from now on, and the dropped equations of those
    // already absorbed come back. Returns their conjunction (true when none),
    // which the caller must assert at the current level.
    const Term *settle(const Term *t);
    void push();
    void pop();
    // A free input variable or a fresh variable of a replaced term.
    virtual bool is_free_coded(const Term *t) const { return definitions_.contains(t); }
    // The term that the fresh variable `f` stands for (null when unknown).
    const Term *definition_of(const Term *f) const;

    // ---- services for the free-input tests ----
    bool is_free_child(const Term *t);
    bool is_proxied_by(const Term *t, const Term *parent) const;
    bool is_free_input(const Term *t, bool forward);

private:
    enum TrailKind : uint32_t { REPLACED = 0, RESTORED = 1, SETTLED = 2, MARK = 3 };
    // The parents of one term, each with its active flag, and how many are
    // active (most terms have one or two parents: a list beats a table).
    struct Parents {
        std::vector<std::pair<const Term *, bool>> list;
        uint32_t active = 0;
    };

    Logger &log();
    bool is_free(const Term *t) const;
    bool single_parent(const Term *t, const Term *&p);
    bool is_replaceable(const Term *t);
    const Term *fresh_variable(const Term *t);
    void make_replaceable(const Term *t);
    const Term *propagate(const Term *formula);
    const Term *rebuild(const Term *formula);
    const Term *collect_restorations();
    void note_substituted_inputs(std::vector<const Term *> &returning);
    void analyse_occurrences(const Term *formula, uint64_t &visits);
    void enqueue(const Term *t);
    const Term *dequeue();
    bool queued(const Term *t) const { return queued_.contains(t); }
    void deactivate(const Term *child, const Term *parent);
    bool is_active_occurrence(const Term *child, const Term *parent);

    TermManager *tm_;
    bool owns_logger_ = true;
    Logger *logger_;
    RewriteStepList *steps_;
    std::vector<test_fun *> tests_;
    std::deque<std::pair<uint32_t, const Term *>> trail_;
    TermSet settled_;
    TermSet restored_;
    TermSet replaced_;
    TermMap proxies_;
    TermMap definitions_;
    // Each fresh variable to the term it was made for (as met, before rebuilding).
    TermMap originals_;
    TermSet pass_vars_;
    const Term *restored_constraint_;
    std::deque<const Term *> queue_;
    TermSet queued_;
    HashMap<const Term *, Parents> occurrences_;
    HashMap<const Term *, std::vector<const Term *>> free_children_;
    std::vector<const Term *> new_fresh_vars_;
    uint64_t replaced_count_ = 0;
    uint64_t call_count_ = 0;
    // Entries of the step list already looked at, and its value at each push.
    std::size_t steps_seen_ = 0;
    std::vector<std::size_t> steps_seen_at_push_;
};

class BVFreeCoderTest : public FreeCoder::test_fun {
public:
    using test_fun::test_fun;
    bool test(const Term *t, bool forward) override;
};

class BoolFreeCoderTest : public FreeCoder::test_fun {
public:
    using test_fun::test_fun;
    bool test(const Term *t, bool forward) override;
};

// Array reads and writes are never accepted: no value calculator can choose
// an array or an index so that a read or a write takes a demanded value, so
// free-coding them would leave the model unfinishable.
class ArrayFreeCoderTest : public FreeCoder::test_fun {
public:
    using test_fun::test_fun;
    bool test(const Term *t, bool forward) override;
};

} // namespace drev
