// The rewrite-step list follows the backtrack points: a pop undoes and then
// destroys the steps of its level, destruction never undoes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smt/preprocess/rewrite_step.h"

using namespace drev;

namespace {

struct Recorder : RewriteStep {
    std::vector<std::string> *log;
    int id;
    Recorder(std::vector<std::string> *l, int i) : log(l), id(i) {}
    void undo() override { log->push_back("undo " + std::to_string(id)); }
    const Term *get_var() override { return nullptr; }
    const Term *get_definition() override { return nullptr; }
    RewriteStep *clone() const override { return new Recorder(log, id); }
    void destroy() override
    {
        log->push_back("destroy " + std::to_string(id));
        delete this;
    }
    bool inverts_definition() override { return false; }
};

std::vector<int> ids(const RewriteStepList &l)
{
    std::vector<int> out;
    for (RewriteStep *s : l) {
        out.push_back(static_cast<Recorder *>(s)->id);
    }
    return out;
}

TEST(RewriteStepList, PopsFollowMarks)
{
    std::vector<std::string> log;
    RewriteStepList list;
    list.push_mark();
    EXPECT_TRUE(list.begin() == list.end()); // only marks: nothing to visit
    Recorder one(&log, 1);
    list.add(one);
    list.add(one); // two separate copies
    list.push_mark();
    list.add(Recorder(&log, 2));
    list.push_mark();
    list.pop_to_mark(); // an empty level only loses its mark
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ids(list), (std::vector<int>{1, 1, 2}));
    list.pop_to_mark();
    EXPECT_EQ(log, (std::vector<std::string>{"undo 2", "destroy 2"}));
    EXPECT_EQ(ids(list), (std::vector<int>{1, 1}));
    log.clear();
    list.pop_to_mark();
    list.pop_to_mark(); // no mark left: everything
    EXPECT_EQ(log, (std::vector<std::string>{"undo 1", "destroy 1", "undo 1", "destroy 1"}));
    EXPECT_EQ(list.num_entries(), 0u);
}

TEST(RewriteStepList, DestructionNeverUndoes)
{
    std::vector<std::string> log;
    {
        RewriteStepList list;
        list.add(Recorder(&log, 7));
        list.push_mark();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"destroy 7"}));
}

} // namespace
