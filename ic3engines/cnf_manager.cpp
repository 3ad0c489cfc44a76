#include "ic3engines/cnf_manager.h"

#include "smt/utils/exception.h"

namespace drev::ic3 {

using Minisat::Lit;
using Minisat::mkLit;

CnfManager::CnfManager(const SmtModelManager &model, Minisat::Solver &solver)
    : model_(model), tm_(model.term_manager()), solver_(solver), nstate_(model.state_vars().size()),
      ninputs_(model.inputs().size())
{
    for (size_t i = 0; i < nstate_; ++i) {
        state_pos_[model.state_vars()[i]->get_id()] = i;
        next_pos_[model.next_vars()[i]->get_id()] = i;
    }
    for (size_t j = 0; j < ninputs_; ++j) input_pos_[model.inputs()[j]->get_id()] = j;
    true_lit_ = mkLit(solver_.newVar());
    solver_.addClause(true_lit_);
}

const std::vector<Minisat::Var> &CnfManager::frame_vars(int frame)
{
    while (static_cast<int>(vars_.size()) <= frame) {
        std::vector<Minisat::Var> vs;
        std::unordered_map<Minisat::Var, int> back;
        for (size_t i = 0; i < nstate_ + ninputs_; ++i) {
            vs.push_back(solver_.newVar());
            if (i < nstate_) back[vs.back()] = static_cast<int>(i);
        }
        vars_.push_back(std::move(vs));
        state_of_var_.push_back(std::move(back));
        memo_.emplace_back();
    }
    return vars_[frame];
}

int CnfManager::state_index(Minisat::Var v, int frame) const
{
    if (frame >= static_cast<int>(state_of_var_.size())) return -1;
    auto it = state_of_var_[frame].find(v);
    return it == state_of_var_[frame].end() ? -1 : it->second;
}

// The definition of an operator node over the literals of its arguments.
Lit CnfManager::define(const Term *t, const std::vector<Lit> &a)
{
    const Symbol *s = t->get_symbol();
    SymbolTag tag = tm_->symbol_tag(s);
    switch (tag) {
    case SymbolTag::NOT:
        return ~a[0];
    case SymbolTag::AND:
    case SymbolTag::OR: {
        bool is_and = tag == SymbolTag::AND;
        Lit x = fresh_lit();
        // and: x -> a_i, (all a_i) -> x; or is the dual.
        Minisat::vec<Lit> big;
        big.push(is_and ? x : ~x);
        for (Lit l : a) {
            solver_.addClause(is_and ? ~x : x, is_and ? l : ~l);
            big.push(is_and ? ~l : l);
        }
        solver_.addClause(big);
        return x;
    }
    case SymbolTag::IFF:
    case SymbolTag::EQ: {
        if (t->get_arg(0)->get_type() != tm_->get_bool_type()) break;
        Lit x = fresh_lit(), p = a[0], q = a[1];
        solver_.addClause(~x, ~p, q);
        solver_.addClause(~x, p, ~q);
        solver_.addClause(x, p, q);
        solver_.addClause(x, ~p, ~q);
        return x;
    }
    case SymbolTag::ITE: {
        if (t->get_type() != tm_->get_bool_type()) break;
        Lit x = fresh_lit(), c = a[0], p = a[1], q = a[2];
        solver_.addClause(~x, ~c, p);
        solver_.addClause(~x, c, q);
        solver_.addClause(x, ~c, ~p);
        solver_.addClause(x, c, ~q);
        solver_.addClause(x, ~p, ~q); // redundant, helps propagation
        solver_.addClause(~x, p, q);
        return x;
    }
    default:
        break;
    }
    throw Exception(std::string("unsupported operator in Boolean model: ") + s->get_name());
}

Lit CnfManager::encode(const Term *root, int frame)
{
    frame_vars(frame + 1); // next-state variables live in frame + 1
    auto &memo = memo_[frame];
    auto hit = memo.find(root->get_id());
    if (hit != memo.end()) return hit->second;
    // Post-order walk with an explicit stack: models converted from circuits
    // nest thousands deep.
    std::vector<std::pair<const Term *, bool>> stack{{root, false}};
    std::vector<Lit> args;
    while (!stack.empty()) {
        auto [t, expanded] = stack.back();
        stack.pop_back();
        uint64_t id = t->get_id();
        if (memo.count(id)) continue;
        if (t->get_arity() == 0) {
            Lit l;
            SymbolTag tag = tm_->symbol_tag(t->get_symbol());
            if (tag == SymbolTag::TRUE) {
                l = true_lit_;
            } else if (tag == SymbolTag::FALSE) {
                l = ~true_lit_;
            } else if (auto it = state_pos_.find(id); it != state_pos_.end()) {
                l = mkLit(vars_[frame][it->second]);
            } else if (auto it = next_pos_.find(id); it != next_pos_.end()) {
                l = mkLit(vars_[frame + 1][it->second]);
            } else if (auto it = input_pos_.find(id); it != input_pos_.end()) {
                l = mkLit(vars_[frame][nstate_ + it->second]);
            } else {
                throw Exception(std::string("unsupported constant in Boolean model: ") +
                                t->get_symbol()->get_name());
            }
            memo[id] = l;
            continue;
        }
        if (!expanded) {
            stack.push_back({t, true});
            for (uint64_t i = 0; i < t->get_arity(); ++i) {
                if (!memo.count(t->get_arg(i)->get_id())) stack.push_back({t->get_arg(i), false});
            }
            continue;
        }
        args.clear();
        for (uint64_t i = 0; i < t->get_arity(); ++i) args.push_back(memo.at(t->get_arg(i)->get_id()));
        memo[id] = define(t, args);
    }
    return memo.at(root->get_id());
}

} // namespace drev::ic3
