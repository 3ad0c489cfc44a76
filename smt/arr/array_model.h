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
    const Term *base_of(const std::vector<const Term *> &members) const;
    void add_class(const std::vector<const Term *> &members);

    TermManager *tm_;
    ModelComputer *mc_;
    euf::Solver *egraph_;
    HashMap<const Term *, uint64_t> class_index_;
    std::vector<std::vector<const Term *>> classes_;
    std::vector<const Term *> bases_;
    HashMap<const Term *, std::vector<const Term *>> reads_by_array_;
    bool finalized_ = false;
};

} // namespace arr
} // namespace drev
