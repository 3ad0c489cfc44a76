#include "ic3engines/smt_step_reader.h"

#include <algorithm>

namespace drev::ic3 {

void SmtStepReader::setup(const Term *prop)
{
    // The state atoms of the model: atoms over state variables alone, and
    // atoms over next-state variables alone moved to the current state.
    // Boolean state variables take part through their values anyway.
    atoms_.clear();
    std::vector<const Term *> all;
    TermSet seen;
    sys_.atoms(sys_.init(), all, seen);
    // init's atoms come first
    init_atoms_.clear();
    for (const Term *a : all)
        if (sys_.over_state(a) && Environment::is_atom_head(sys_.tm(), a)) init_atoms_.push_back(a);
    sys_.atoms(sys_.trans(), all, seen);
    sys_.atoms(prop, all, seen);
    TermSet kept;
    for (const Term *a : all) {
        const Term *c = sys_.over_state(a) ? a : sys_.to_cur(a);
        // Atoms that mix the two states say nothing about one of them.
        if (c != a && sys_.to_next(c) != a) continue;
        if (!sys_.over_state(c) || sys_.is_state_var(c) || !Environment::is_atom_head(sys_.tm(), c)) continue;
        if (kept.insert(c).second) atoms_.push_back(c);
    }
    trans_state_atoms_.clear();
    trans_other_atoms_.clear();
    trans_constraints_.clear();
    std::vector<const Term *> tatoms;
    TermSet tseen;
    sys_.atoms(sys_.trans(), tatoms, tseen);
    for (const Term *a : tatoms) (sys_.over_state(a) ? trans_state_atoms_ : trans_other_atoms_).push_back(a);
    bounds_.clear();
}

bool SmtStepReader::add_model_literal(SmtCube &c, const Term *a)
{
    TermManager *tm = sys_.tm();
    const Term *val = model_->atom_value(a);
    if (val != tm->get_true_term() && val != tm->get_false_term()) return false;
    c.push_back(smt_lit(a, val == tm->get_false_term()));
    return true;
}

bool SmtStepReader::add_literal(SmtCube &c, const Term *t)
{
    TermManager *tm = sys_.tm();
    bool neg = false;
    while (t->get_symbol() == tm->get_not_symbol()) {
        neg = !neg;
        t = t->get_arg(0);
    }
    if (!Environment::is_atom_head(tm, t)) return false;
    c.push_back(smt_lit(t, neg));
    return true;
}

namespace {

bool is_connective(TermManager *tm, const Term *t)
{
    if (t->get_type() != tm->get_bool_type() || t->get_arity() == 0) return false;
    switch (tm->symbol_tag(t->get_symbol())) {
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF:
    case SymbolTag::ITE:
        return true;
    case SymbolTag::EQ:
        return t->get_arg(0)->get_type() == tm->get_bool_type();
    default:
        return false;
    }
}

} // namespace

int SmtStepReader::memo_at(const Term *t) const
{
    auto it = eval_memo_.find(t);
    return it == eval_memo_.end() ? -1 : it->second;
}

int SmtStepReader::model_eval(const Term *f)
{
    TermManager *tm = sys_.tm();
    // Post-order over the connectives (the formulas come from and-inverter
    // graphs: long chains, walked without recursion).
    std::vector<std::pair<const Term *, bool>> stack{{f, false}};
    while (!stack.empty()) {
        auto [t, expanded] = stack.back();
        if (eval_memo_.contains(t)) {
            stack.pop_back();
            continue;
        }
        if (!is_connective(tm, t)) {
            stack.pop_back();
            int v = -1;
            SymbolTag tag = tm->symbol_tag(t->get_symbol());
            if (tag == SymbolTag::TRUE) {
                v = 1;
            } else if (tag == SymbolTag::FALSE) {
                v = 0;
            } else if (const Term *val = model_->atom_value(t)) {
                v = val == tm->get_true_term() ? 1 : val == tm->get_false_term() ? 0 : -1;
            }
            eval_memo_[t] = v;
            continue;
        }
        if (!expanded) {
            stack.back().second = true;
            for (uint64_t i = 0; i < t->get_arity(); ++i) stack.emplace_back(t->get_arg(i), false);
            continue;
        }
        stack.pop_back();
        auto arg = [&](uint64_t i) { return memo_at(t->get_arg(i)); };
        int v = -1;
        switch (tm->symbol_tag(t->get_symbol())) {
        case SymbolTag::AND:
        case SymbolTag::OR: {
            // The value that decides the connective: false for AND.
            int decisive = tm->symbol_tag(t->get_symbol()) == SymbolTag::OR;
            bool unknown = false, decided = false;
            for (uint64_t i = 0; i < t->get_arity(); ++i) {
                int a = arg(i);
                decided |= a == decisive;
                unknown |= a < 0;
            }
            v = decided ? decisive : unknown ? -1 : 1 - decisive;
            break;
        }
        case SymbolTag::NOT:
            v = arg(0) < 0 ? -1 : 1 - arg(0);
            break;
        case SymbolTag::ITE:
            v = arg(0) == 1 ? arg(1) : arg(0) == 0 ? arg(2) : arg(1) == arg(2) ? arg(1) : -1;
            break;
        default: // IFF, Boolean equality
            if (t->get_arity() == 2 && arg(0) >= 0 && arg(1) >= 0) v = arg(0) == arg(1);
            break;
        }
        eval_memo_[t] = v;
    }
    return memo_at(f);
}

bool SmtStepReader::implicant(const Term *f, bool value, SmtCube &out)
{
    TermManager *tm = sys_.tm();
    if (model_eval(f) != static_cast<int>(value)) return false;
    // Every term visited holds its value in the model: a term is entered
    // once, whatever the path to it.
    TermSet visited;
    visited.insert(f);
    std::vector<const Term *> stack{f};
    auto visit = [&](const Term *t) {
        if (visited.insert(t).second) stack.push_back(t);
    };
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        int v = memo_at(t);
        if (v < 0) return false;
        if (!is_connective(tm, t)) {
            SymbolTag tag = tm->symbol_tag(t->get_symbol());
            if (tag != SymbolTag::TRUE && tag != SymbolTag::FALSE) out.push_back(smt_lit(t, v == 0));
            continue;
        }
        SymbolTag tag = tm->symbol_tag(t->get_symbol());
        if (tag == SymbolTag::AND || tag == SymbolTag::OR) {
            int decisive = tag == SymbolTag::OR;
            if (v != decisive) {
                for (uint64_t i = 0; i < t->get_arity(); ++i) visit(t->get_arg(i));
                continue;
            }
            // One argument with the deciding value is enough: one already
            // part of the implicant when there is one, else the first.
            const Term *pick = nullptr;
            for (uint64_t i = 0; i < t->get_arity(); ++i) {
                const Term *a = t->get_arg(i);
                if (memo_at(a) != decisive) continue;
                if (visited.contains(a)) {
                    pick = nullptr;
                    break;
                }
                if (!pick) pick = a;
            }
            if (pick) visit(pick);
            continue;
        }
        if (tag == SymbolTag::NOT) {
            visit(t->get_arg(0));
        } else if (tag == SymbolTag::ITE) {
            int c = memo_at(t->get_arg(0));
            if (c >= 0) {
                visit(t->get_arg(0));
                visit(t->get_arg(c == 1 ? 1 : 2));
            } else {
                visit(t->get_arg(1));
                visit(t->get_arg(2));
            }
        } else {
            visit(t->get_arg(0));
            visit(t->get_arg(1));
        }
    }
    return true;
}

// A predecessor of a successor cube: the literals of the transition
// formula that the model needs to satisfy it (an implicant: one true
// disjunct of each disjunction that holds), projected with the successor
// onto the current state. Every state of the projection steps into the
// successor cube through the implicant, so the cube is a set of real
// predecessors; the atoms the model's step does not depend on (those of the
// processes, say, that stay where they are while another one moves) stay
// out of it. Without a projection: the concrete state of the model, each
// variable between two bounds at its value (or its Boolean value), then the
// values of the state atoms.
SmtCube SmtStepReader::model_cube(SmtModelAccess &model, const Term *trans, const Term *prop,
                                  const SmtCube *successor, bool lift, SmtPreimage &preimage, double &preimage_time,
                                  unsigned &num_preimages)
{
    model_ = &model;
    TermManager *tm = sys_.tm();
    eval_memo_.clear();
    if (successor) {
        SmtCube state, others, pre, imp;
        // The implicant is the engine's lifting of the step: with either
        // of its limits 0 there is none, and every atom of the step counts.
        bool lifted = lift && implicant(trans, true, imp);
        for (size_t i = 0; lifted && i < trans_constraints_.size(); ++i)
            lifted = implicant(trans_constraints_[i], true, imp);
        if (lifted) {
            sort_cube(imp);
            for (SmtLit l : imp) (sys_.over_state(lit_atom(l)) ? state : others).push_back(l);
        } else {
            // Every atom of the transition formula at its model value: the
            // state ones and the others.
            for (const Term *a : trans_state_atoms_) add_model_literal(state, a);
            for (const Term *a : trans_other_atoms_) add_model_literal(others, a);
        }
        bool ok;
        {
            CpuSpan span(preimage_time);
            ++num_preimages;
            ok = preimage.compute(state, others, *successor, model, pre);
        }
        if (ok) {
            sort_cube(pre);
            return pre;
        }
    }
    SmtCube c;
    if (!successor && atom_cube(prop, c)) return c;
    for (const Term *v : sys_.state()) {
        const Term *val = model.variable_value(v);
        if (!val) continue;
        if (sys_.is_bool(v)) {
            c.push_back(smt_lit(v, val != tm->get_true_term()));
            continue;
        }
        const Term *lo = tm->make_leq(val, v), *hi = tm->make_leq(v, val);
        bool ok = add_literal(c, lo) && add_literal(c, hi);
        if (ok) {
            bounds_.insert(lit_atom(c[c.size() - 1]));
            bounds_.insert(lit_atom(c[c.size() - 2]));
        } else {
            if (!add_literal(c, tm->make_equal(v, val))) throw Exception("cannot express a state value as an atom");
            bounds_.insert(lit_atom(c.back()));
        }
    }
    for (const Term *a : atoms_) add_model_literal(c, a);
    sort_cube(c);
    return c;
}

// A bad state as the literals of the property that the model needs to
// violate it (an implicant of its negation), with the values of the
// initial states' atoms: every state of the cube is bad, and the cube says
// nothing of what the violation does not depend on (two processes in a
// critical section, whatever the others do), where the concrete state
// would be one point among infinitely many. The initial states' atoms give
// the lemmas the words that set the bad states apart from the initial
// ones: without them a cube like y < 0 of y' = y + x has the predecessors
// x + y < 0, 2x + y < -1, ... without end, where y < 0 AND x != 0 leads to
// x >= 0. False when an atom the violation needs has no value, or is not
// over the state alone (the concrete state is taken then).
bool SmtStepReader::atom_cube(const Term *prop, SmtCube &c)
{
    c.clear();
    if (!implicant(prop, false, c)) return false;
    for (SmtLit l : c)
        if (!sys_.over_state(lit_atom(l))) return false;
    for (const Term *a : init_atoms_) add_model_literal(c, a);
    sort_cube(c);
    return true;
}

} // namespace drev::ic3
