#include "ic3engines/model_manager.h"

#include <algorithm>

namespace drev::ic3 {

ModelManager::ModelManager(TermManager *tm) : tm_(tm), conv_(*tm, &aig_) {}

ModelManager::~ModelManager() = default;

void ModelManager::collect_vars(const Term *root, std::vector<const Term *> &out)
{
    visit_term_dag(root, [&](const Term *t) {
        if (t->get_arity() == 0 && tm_->is_variable(t->get_symbol())) out.push_back(t);
        return true;
    });
}

void ModelManager::sort_by_node(std::vector<AigLiteral> &v)
{
    std::sort(v.begin(), v.end(), cube_lit_less);
}

void ModelManager::preprocess(const StateVarMap &state_vars, const Term *init, const Term *trans,
                              const PropertyList &props)
{
    init_ = conv_.to_aig(init);
    trans_ = conv_.to_aig(trans);
    functional_ = false;
    properties_.clear();
    for (const auto &p : props) properties_.emplace_back(conv_.to_aig(p.first), p.second);

    TermSet cur, next, inputs;
    for (const auto &e : state_vars) {
        cur.insert(e.first);
        next.insert(e.second);
    }
    std::vector<const Term *> vars, input_order;
    collect_vars(trans, vars);
    for (const Term *v : vars) {
        if (cur.find(v) == cur.end() && next.find(v) == next.end() && inputs.insert(v).second) {
            input_order.push_back(v);
        }
    }
    vars.clear();
    collect_vars(init, vars);
    for (const auto &p : props) collect_vars(p.first, vars);
    for (const Term *v : vars) {
        if (inputs.find(v) != inputs.end()) throw error("init and properties can't contain inputs");
        if (next.find(v) != next.end()) throw error("init and properties can't contain nexts");
        if (cur.find(v) == cur.end()) throw error("unknown variable in init or properties");
    }

    state_vars_.clear();
    inputs_.clear();
    next_map_.clear();
    cur_map_.clear();
    for (const auto &e : state_vars) {
        AigLiteral c = conv_.to_aig(e.first), n = conv_.to_aig(e.second);
        next_map_[c] = n;
        cur_map_[n] = c;
        state_vars_.push_back(c);
    }
    for (const Term *v : input_order) inputs_.push_back(conv_.to_aig(v));
    sort_by_node(inputs_);
    sort_by_node(state_vars_);
    std::int32_t top = 0;
    auto see = [&top](AigLiteral l) { top = std::max(top, aig_node(l)->input_index()); };
    for (AigLiteral v : state_vars_) {
        see(v);
        see(next_map_.find(v)->second);
    }
    for (AigLiteral v : inputs_) see(v);
    next_var_id_ = top + 1;
}

bool ModelManager::is_input(AigLiteral l) const
{
    return std::binary_search(inputs_.begin(), inputs_.end(), l, cube_lit_less) &&
           *std::lower_bound(inputs_.begin(), inputs_.end(), l, cube_lit_less) == l;
}

AigLiteral ModelManager::get_next(AigLiteral l)
{
    auto it = next_map_.find(l);
    return it == next_map_.end() ? 0 : it->second;
}

AigLiteral ModelManager::get_cur(AigLiteral l)
{
    auto it = cur_map_.find(l);
    return it == cur_map_.end() ? 0 : it->second;
}

AigLiteral ModelManager::get_init()
{
    if (!functional_) return init_;
    AigLiteral r = 0;
    for (AigLiteral v : state_vars_) {
        auto it = functional_defs_.find(v);
        AigLiteral i = it == functional_defs_.end() ? aig_.true_literal() : it->second.first;
        r = r ? aig_.make_and(r, i) : i;
    }
    return r;
}

AigLiteral ModelManager::get_trans()
{
    if (!functional_) return trans_;
    AigLiteral r = 0;
    for (AigLiteral v : state_vars_) {
        auto it = functional_defs_.find(v);
        if (it == functional_defs_.end()) continue;
        AigLiteral t = aig_iff(aig_, get_next(v), it->second.second);
        r = r ? aig_.make_and(r, t) : t;
    }
    return r;
}

std::int32_t ModelManager::take_input_id()
{
    // The converter hands out the indices of atoms; fresh inputs take theirs
    // from the same counter so that no atom met later collides with them.
    std::int32_t id = conv_.take_fresh_index();
    if (id < next_var_id_) {
        while (id < next_var_id_) id = conv_.take_fresh_index();
    }
    next_var_id_ = id + 1;
    return id;
}

AigLiteral ModelManager::new_state_var()
{
    AigLiteral v = aig_.make_input(take_input_id());
    AigLiteral n = aig_.make_input(take_input_id());
    state_vars_.push_back(v);
    next_map_[v] = n;
    cur_map_[n] = v;
    return v;
}

void ModelManager::define_state_var(AigLiteral v, AigLiteral init_value, AigLiteral next_fn)
{
    if (functional_) {
        functional_defs_[v] = {init_value, next_fn};
        return;
    }
    init_ = aig_.make_and(init_, aig_iff(aig_, v, init_value));
    trans_ = aig_.make_and(trans_, aig_iff(aig_, get_next(v), next_fn));
}

void ModelManager::add_witness_builder(PropertyWitnessBuilder *b)
{
    builders_.insert(builders_.begin(), std::unique_ptr<PropertyWitnessBuilder>(b));
}

void ModelManager::set_property_result(int index, bool holds, CubeVector &witness)
{
    Property &p = properties_.at(index);
    p.status = holds ? 1 : 0;
    for (auto &b : builders_) b->build(*this, p, witness);
    p.witness = std::make_unique<CubeVector>(witness);
}

const Term *ModelManager::to_term(AigLiteral l)
{
    try {
        return conv_.to_term(l);
    } catch (const Exception &) {
        return nullptr; // an input that stands for no term
    }
}

} // namespace drev::ic3
