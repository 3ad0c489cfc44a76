#include "smt/la/laz_proof.h"

#include <string>
#include <typeinfo>
#include <unordered_map>

#include "smt/la/laz_tables.h"
#include "smt/utils/exception.h"

namespace drev::laz {

LaZInternalBBProof::~LaZInternalBBProof()
{
    Proof::release(right_proof);
    Proof::release(left_proof);
}

namespace {

Number *copy_of(const Number *n) { return n ? new Number(*n) : nullptr; }

[[noreturn]] void unrecognized()
{
    std::string name = typeid(Proof *).name();
    if (!name.empty() && name[0] == '*') name.erase(0, 1);
    throw Exception("Unrecognized proof rule: " + name);
}

} // namespace

Proof *translate_proof(Proof *root, LookupTables &tables, la::LinearTermMapper &mapper)
{
    // Raw pointers only: the memo owns nothing; each translation holds the
    // one reference of its creation (or the one added to a shared leaf) and
    // hands it to its parent.
    std::unordered_map<const Proof *, Proof *> translated;
    const int32_t mark = mapper.next_constraint_id;
    // Nodes made here and not yet handed to a parent, released if a step
    // is not recognised.
    struct Guard {
        std::unordered_map<const Proof *, Proof *> &memo;
        la::LinearTermMapper &mapper;
        int32_t mark;
        bool done = false;
        ~Guard()
        {
            if (!done) {
                for (auto &[from, to] : memo) Proof::release(to);
            }
            // The temporary ids mean something only inside the translation.
            while (mapper.next_constraint_id > mark) mapper.release_last_constraint_id();
        }
    } guard{translated, mapper, mark};
    auto lookup = [&translated](const Proof *p) -> Proof * {
        auto it = translated.find(p);
        return it == translated.end() ? nullptr : it->second;
    };
    std::vector<Proof *> stack{root};
    while (!stack.empty()) {
        Proof *p = stack.back();
        if (translated.count(p)) {
            stack.pop_back();
            continue;
        }
        Proof *first = nullptr, *second = nullptr;
        if (auto *c = dynamic_cast<la::LaComb *>(p)) {
            first = c->premise1;
            second = c->premise2;
        } else if (auto *n = dynamic_cast<la::LaNeq *>(p)) {
            first = n->first;
            second = n->second;
        } else if (auto *h = dynamic_cast<la::LaHyp *>(p)) {
            stack.pop_back();
            const int32_t id = static_cast<int32_t>(h->constraint_id);
            auto e = tables.expansions.find(id);
            if (e != tables.expansions.end()) {
                const TighteningRecord &rec = tables.tightening_records.find(id)->second;
                translated[p] = new LaZTighteningProof(e->second, rec.multipliers, rec.constant,
                                                       mapper.next_constraint_id++);
            } else {
                p->retain();
                translated[p] = p;
            }
            continue;
        } else {
            unrecognized();
        }
        if (!first || !second) unrecognized();
        Proof *t1 = lookup(first), *t2 = lookup(second);
        if (!t1 || !t2) {
            if (!t1) stack.push_back(first);
            if (!t2) stack.push_back(second);
            continue;
        }
        stack.pop_back();
        // A child shared by several parents gives each parent its own reference.
        t1->retain();
        t2->retain();
        if (auto *c = dynamic_cast<la::LaComb *>(p)) {
            translated[p] = new la::LaComb(copy_of(c->coefficient1), t1, copy_of(c->coefficient2), t2);
        } else {
            translated[p] = new la::LaNeq(static_cast<la::LaNeq *>(p)->constraint_id, t1, t2);
        }
    }
    Proof *result = translated[root];
    result->retain();
    // Each translation keeps the reference it was created with until here;
    // the parents now hold their own, the caller holds the root's.
    guard.done = true;
    for (auto &[from, to] : translated) Proof::release(to);
    Proof::release(root);
    return result;
}

} // namespace drev::laz
