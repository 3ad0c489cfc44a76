// Model values of array terms.
#include "smt/arr/array_model.h"

#include <algorithm>

#include "smt/euf/egraph.h"
#include "smt/theory/model_computer.h"

namespace drev::arr {

ArrayModel::ArrayModel(TermManager *tm, ModelComputer *mc, euf::Solver *egraph) : tm_(tm), mc_(mc), egraph_(egraph)
{
}

void ArrayModel::record_read(const Term *read, const Term *array) { reads_by_array_[array].push_back(read); }

const Term *ArrayModel::base_of(const std::vector<const Term *> &members) const
{
    for (const Term *m : members) {
        const Symbol *s = m->get_symbol();
        if (tm_->is_array_const(s)) return m;
        if (tm_->is_array_write(s)) {
            const Term *a = m;
            while (tm_->is_array_write(a->get_symbol())) a = a->get_arg(0);
            if (tm_->is_array_const(a->get_symbol())) return a;
        }
    }
    return nullptr;
}

void ArrayModel::add_class(const std::vector<const Term *> &members)
{
    uint64_t c = classes_.size();
    classes_.push_back(members);
    for (const Term *m : members) class_index_[m] = c;
    bases_.push_back(base_of(members));
}

void ArrayModel::finalize()
{
    // a model is finalized once: the reads recorded after it would not be
    // in the classes
    if (finalized_) return;
    finalized_ = true;
    class_index_.clear();
    classes_.clear();
    std::vector<const Term *> reps, members;
    egraph_->get_classes(reps);
    for (const Term *r : reps) {
        if (!tm_->is_array_type(r->get_type())) continue;
        egraph_->get_class_members(r, members);
        add_class(members);
    }
    for (const auto &e : reads_by_array_)
        if (class_index_.find(e.first) == class_index_.end()) add_class({e.first});
}

const Term *ArrayModel::value(const Term *t)
{
    if (!mc_ || !tm_->is_array_type(t->get_type())) return nullptr;
    auto ci = class_index_.find(t);
    if (ci == class_index_.end()) return nullptr;
    uint64_t c = ci->second;
    const Term *base = bases_[c];
    if (!base) base = mc_->default_array_value(t->get_type());
    if (!base) return nullptr;
    const Term *default_element =
        base && tm_->is_array_const(base->get_symbol()) ? base->get_arg(0) : nullptr;
    std::vector<std::pair<const Term *, const Term *>> pairs;
    for (const Term *m : classes_[c]) {
        auto it = reads_by_array_.find(m);
        if (it == reads_by_array_.end()) continue;
        for (const Term *r : it->second) {
            const Term *iv = mc_->get_value(r->get_arg(1));
            const Term *ev = tm_->is_array_type(r->get_type()) ? value(r) : mc_->get_value(r);
            if (iv && ev && ev != default_element) pairs.push_back({iv, ev});
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &x, const auto &y) {
        return x.first->get_symbol()->get_id() < y.first->get_symbol()->get_id();
    });
    const Term *result = base;
    const Term *last_index = nullptr;
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
        if (it->first != last_index) result = tm_->make_array_write(result, it->first, it->second);
        last_index = it->first;
    }
    return result;
}

} // namespace drev::arr
