// The transition system the IC3 engines work on, as an and-inverter graph:
// state variables with their next-state copies, inputs, init, trans and the
// properties, all literals of the model's own AIG manager (state, next-state
// variables and inputs are uncomplemented AIG inputs). Built once from terms
// by `preprocess`; engines may add state variables afterwards. The chain of
// witness builders maps witnesses back to the caller's variables.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ic3engines/ic3_types.h"
#include "smt/aig/term_aig_converter.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/exception.h"
#include "smt/utils/hash_table.h"

namespace drev::ic3 {

class ModelManager;

// Calls f on every sub-term of the term's DAG once, depth first; f answers
// false to end the walk, which then answers false.
template <class F>
bool visit_term_dag(const Term *root, F &&f)
{
    TermSet seen;
    std::vector<const Term *> stack{root};
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) continue;
        if (!f(t)) return false;
        for (uint64_t i = t->get_arity(); i-- > 0;) stack.push_back(t->get_arg(i));
    }
    return true;
}

struct Property {
    AigLiteral formula = 0; // the states in which it holds
    int kind = 0;           // 0 invariant, 1 liveness
    int status = 2;         // 2 open, 1 holds, 0 violated
    std::unique_ptr<CubeVector> witness;

    Property() = default;
    Property(AigLiteral f, int k) : formula(f), kind(k) {}
    Property(const Property &o) : formula(o.formula), kind(o.kind), status(o.status)
    {
        if (o.witness) witness = std::make_unique<CubeVector>(*o.witness);
    }
    Property &operator=(const Property &o)
    {
        formula = o.formula;
        kind = o.kind;
        status = o.status;
        witness = o.witness ? std::make_unique<CubeVector>(*o.witness) : nullptr;
        return *this;
    }
    Property(Property &&) = default;
    Property &operator=(Property &&) = default;
};

// Rewrites a witness of the prepared model into one of the model it was
// prepared from (the encodings add variables and change the property).
class PropertyWitnessBuilder {
public:
    virtual ~PropertyWitnessBuilder() = default;
    virtual void build(ModelManager &model, Property &prop, CubeVector &witness) = 0;
};

class ModelManager {
public:
    class error : public Exception {
    public:
        explicit error(const std::string &msg) : Exception(msg) {}
    };

    // State variable -> next-state variable.
    using StateVarMap = HashMap<const Term *, const Term *>;
    using PropertyList = std::vector<std::pair<const Term *, int>>;

    virtual ~ModelManager();
    ModelManager(const ModelManager &) = delete;
    ModelManager &operator=(const ModelManager &) = delete;

    // Throws ModelManager::error ("init and properties can't contain inputs",
    // "... can't contain nexts", "unknown variable in init or properties").
    virtual void preprocess(const StateVarMap &state_vars, const Term *init, const Term *trans,
                            const PropertyList &props);
    virtual bool is_functional() const { return functional_; }
    virtual bool is_boolean() const { return true; }
    virtual bool is_state_var(AigLiteral l) const { return next_map_.find(l) != next_map_.end(); }
    virtual bool is_input(AigLiteral l) const;
    virtual bool is_next_var(AigLiteral l) const { return cur_map_.find(l) != cur_map_.end(); }
    // Null (0) when the literal is no state (next-state) variable.
    virtual AigLiteral get_next(AigLiteral l);
    virtual AigLiteral get_cur(AigLiteral l);
    virtual AigLiteral get_init();
    virtual AigLiteral get_trans();
    // A fresh state variable with a fresh next-state variable, appended at
    // the end of the state variables.
    virtual AigLiteral new_state_var();
    // Outside functional mode: init &= (v <-> init_value), trans &=
    // (v' <-> next_fn); in functional mode the pair is stored for v.
    virtual void define_state_var(AigLiteral v, AigLiteral init_value, AigLiteral next_fn);

    const std::vector<AigLiteral> &state_vars() const { return state_vars_; }
    const std::vector<AigLiteral> &inputs() const { return inputs_; }
    const std::vector<Property> &properties() const { return properties_; }
    std::vector<Property> &properties() { return properties_; }
    // Takes ownership; the builder goes to the front of the chain.
    void add_witness_builder(PropertyWitnessBuilder *b);
    // Records the result, runs every builder (first to last) on the witness
    // and keeps a copy of what they made of it.
    void set_property_result(int index, bool holds, CubeVector &witness);

    AigLiteral to_aig(const Term *t) { return conv_.to_aig(t); }
    // Null when the literal has no term.
    const Term *to_term(AigLiteral l);

    TermManager *term_manager() const { return tm_; }
    AigManager &aig() { return aig_; }
    TermAigConverter &converter() { return conv_; }
    // The id of a fresh AIG input that stands for no term.
    std::int32_t take_input_id();

protected:
    explicit ModelManager(TermManager *tm);

    // The variables (uninterpreted constants) of a term, each once, in the
    // order a depth-first walk meets them.
    void collect_vars(const Term *t, std::vector<const Term *> &out);
    void sort_by_node(std::vector<AigLiteral> &v);

    TermManager *tm_;
    AigManager aig_;
    TermAigConverter conv_;
    std::vector<AigLiteral> inputs_;
    std::vector<Property> properties_;
    std::vector<AigLiteral> state_vars_;
    HashMap<AigLiteral, std::pair<AigLiteral, AigLiteral>> functional_defs_;
    HashMap<AigLiteral, AigLiteral> next_map_;
    HashMap<AigLiteral, AigLiteral> cur_map_;
    std::int32_t next_var_id_ = 0;
    AigLiteral init_ = 0;
    AigLiteral trans_ = 0;
    bool functional_ = false;
    std::vector<std::unique_ptr<PropertyWitnessBuilder>> builders_; // front first
};

} // namespace drev::ic3
