// Model values of array terms. The value of an array is itself a term: a base
// array (the constant array of its class, or the default array of its type)
// with a chain of writes that fix the element at every index where the model
// reads the array. Index and element values come from the theory manager's
// model computer.
#pragma once

#include <vector>

#include "smt/terms/term_manager.h"
#include "smt/utils/hash_table.h"

namespace drev {
namespace euf {
class Solver;
}
namespace arr {

class ModelComputer;

// Whether the array model can give an array of this element sort a value
// apart from another one at an index no entry uses (an element other than
// its base's there).
bool sets_apart_by_element(TermManager &tm, const Type *element);

class ArrayModel {
public:
    ArrayModel(TermManager *tm, ModelComputer *mc, euf::Solver *egraph);
    ArrayModel(const ArrayModel &) = delete;
    ArrayModel &operator=(const ArrayModel &) = delete;

    void record_read(const Term *read, const Term *array);
    // Computes the array classes and their bases; once, after the reads.
    void finalize();
    bool is_finalized() const { return finalized_; }
    // the value of an array term, or null
    const Term *value(const Term *t);

private:
    using Entries = std::vector<std::pair<const Term *, const Term *>>;
    // store(array, index, element) is a member of class `write`
    struct Edge {
        uint64_t write, array;
        const Term *index, *element;
    };
    const Term *base_of(const std::vector<const Term *> &members) const;
    void add_class(const std::vector<const Term *> &members);
    // Fills entries_ and the bases of the write-connected classes (once).
    void close_over_writes();
    // the same for the classes of one nesting depth of array sorts
    void close_level(const std::vector<uint64_t> &level);
    // 1 for an array of scalars, 2 for an array of such arrays, ...; each
    // sort once (kept in nesting_): the index and element sorts may share
    // their parts, and the tree they unfold to is exponentially larger
    int nesting(const Type *sort) const;
    mutable HashMap<const Type *, int, PointerHash, PointerEqual> nesting_;
    // copies entries across writes until nothing changes
    void propagate(const std::vector<Edge> &edges);
    void spell_out_mixed_constants(const std::vector<uint64_t> &level);
    void separate_disequal_classes(const std::vector<uint64_t> &level, const std::vector<Edge> &edges);
    const Term *unused_index(const Type *array_sort);
    const Term *other_than(const Term *element);
    static bool add_entry(Entries &entries, const Term *index, const Term *element);
    uint64_t find(uint64_t c);
    // the model computer's value of an index or element, arithmetic folded
    const Term *scalar_value(const Term *t);
    // the value of an index or element of any sort: arrays from their class
    const Term *any_value(const Term *t);

    TermManager *tm_;
    ModelComputer *mc_;
    euf::Solver *egraph_;
    HashMap<const Term *, uint64_t> class_index_;
    std::vector<std::vector<const Term *>> classes_;
    std::vector<const Term *> bases_;
    HashMap<const Term *, std::vector<const Term *>> reads_by_array_;
    bool finalized_ = false;
    // per class: (index value, element value), one per index value
    std::vector<Entries> entries_;
    // union-find over classes joined by a write: such classes share a base
    std::vector<uint64_t> parent_;
    bool closed_ = false;
    // scalar_value's folds, kept for the model: the indices of a memory
    // share their address arithmetic
    HashMap<const Term *, const Term *> folded_;
};

} // namespace arr
} // namespace drev
