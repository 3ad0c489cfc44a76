// The consistency check of the lemmas-on-demand solver. A complete check
// takes the candidate model of the other theories as fixed and pushes every
// registered read through the writes and array equalities it may reach: down
// from a write to the array it writes into and up from an array to a write
// built on it (only when the write's index differs in the model from the
// read's index), and across asserted array equalities. Two reads that reach
// one array with the same index value must have the same value; a read that
// reaches a constant array must have its constant. Where that fails, the
// refinement lemma is made from the two propagation paths: the array
// equalities used, the index conditions that let a read pass a write, the
// equality of the indices and the equality of the reads.
#include <algorithm>
#include <map>
#include <set>

#include "smt/arr/term_order.h"
#include "smt/arr/array_model.h"
#include "smt/arr/const_chain.h"
#include "smt/arr/lod_solver.h"
#include "smt/euf/euf_solver_interface.h"
#include "smt/theory/model_computer.h"

namespace drev::arr {

namespace {
const char *kind_name(int32_t k)
{
    static const char *const names[] = {"DOWN", "UP", "EQ", "INIT"};
    return k >= 0 && k <= 3 ? names[k] : "?";
}
} // namespace

std::string LemmasOnDemandSolver::item_text(const PropagationItem &item) const
{
    auto head = [&](const Term *t) -> std::string {
        if (!t) return "X";
        return std::string(t->get_symbol()->get_name() ? t->get_symbol()->get_name() : "") + " (" +
               std::to_string(t->get_id()) + ") ";
    };
    return "[r:" + head(item.read) + " c:" + head(item.current) + " p:" + head(item.previous) +
           " t: " + kind_name(item.kind) + " ]";
}

// Bottom-up value of a term under the model of the other theories, not
// descending below a term-level if-then-else; interpreted operators over
// values fold when the term is rebuilt. The model computer may answer a term
// with another member of its class rather than a value (a write index
// x3 - g(a6, x4) with the sum x4 + 3*x3 it was made equal to): that answer is
// valued in turn. Taken as it stood, it compared unequal to the numeral of a
// read's index with the same value, the read passed the write it reads at,
// and the lemma made of that path held in the engine while the check found
// it violated again, without end. An interpreted operator over arguments
// (2*x4, a sum) is folded from its arguments' values first and the answer
// is only valued when that gives no value: the answer may be a term of the
// class that holds the operator itself (2*x3 answered by x5 + 2*x3 with
// x5 = 0), whose value then waits for the operator, and the operator took
// the sum as its value, again no numeral.
const Term *LemmasOnDemandSolver::model_value(const Term *root)
{
    auto cached = value_cache_.find(root);
    if (cached != value_cache_.end()) return cached->second;
    enum Step { FRESH, ARGS, ANSWER };
    struct Item {
        const Term *t;
        Step step;
        const Term *answer;
    };
    auto is_value = [&](const Term *v) {
        const Symbol *s = v->get_symbol();
        return s->arity == 0 && (tm_->is_interpreted(s) || (s->get_name() && s->get_name()[0] == '@'));
    };
    // an operator whose value its arguments' values give
    auto folds = [&](const Term *t) {
        const Symbol *s = t->get_symbol();
        return s->arity > 0 && tm_->is_interpreted(s) && !tm_->is_term_ite(s) && !tm_->is_array_read(s) &&
               !tm_->is_array_write(s) && !tm_->is_array_const(s) && !is_array(t);
    };
    // the terms whose value waits for their arguments or for the value of
    // the model computer's answer: an answer that leads back to one of them
    // stays as it is
    HashSet<const Term *> open;
    std::vector<Item> stack{{root, FRESH, nullptr}};
    while (!stack.empty()) {
        auto [t, step, answer] = stack.back();
        stack.pop_back();
        if (value_cache_.contains(t)) {
            open.erase(t);
            continue;
        }
        const Symbol *s = t->get_symbol();
        if (s->arity == 0 && tm_->is_interpreted(s)) {
            value_cache_[t] = t;
            continue;
        }
        if (step == ANSWER) {
            value_cache_[t] = value_cache_.find(answer)->second;
            open.erase(t);
            continue;
        }
        if (step == FRESH) {
            const Term *v = mc_->get_value(t);
            if (v && v != t && !is_value(v) && folds(t) && open.insert(t).second) {
                stack.push_back({t, ARGS, v});
                for (uint64_t k = 0; k < t->get_arity(); ++k)
                    if (!value_cache_.contains(t->get_arg(k))) stack.push_back({t->get_arg(k), FRESH, nullptr});
                continue;
            }
            if (v && v != t) {
                if (is_value(v) || open.contains(v) || !open.insert(t).second) {
                    value_cache_[t] = v;
                    continue;
                }
                stack.push_back({t, ANSWER, v});
                stack.push_back({v, FRESH, nullptr});
                continue;
            }
            // an uninterpreted application or a read whose value is itself is
            // the representative of its class in the equality solver's model:
            // rebuilding it from the values of its arguments would make a
            // term that no other member of the class has as its value
            if (tm_->is_term_ite(s) || s->arity == 0 || (v == t && !tm_->is_interpreted(s)) ||
                (v == t && (tm_->is_array_read(s) || tm_->is_array_write(s)))) {
                value_cache_[t] = t;
                continue;
            }
            open.insert(t);
            stack.push_back({t, ARGS, nullptr});
            for (uint64_t k = 0; k < t->get_arity(); ++k)
                if (!value_cache_.contains(t->get_arg(k))) stack.push_back({t->get_arg(k), FRESH, nullptr});
            continue;
        }
        TermManager::TermVector args;
        for (uint64_t k = 0; k < t->get_arity(); ++k) args.push_back(value_cache_.find(t->get_arg(k))->second);
        const Term *folded = tm_->make_term(s, args);
        // no value from the arguments: the model computer's answer is
        // valued instead, unless it waits for a term still open
        if (answer && !is_value(folded) && !open.contains(answer)) {
            auto known = value_cache_.find(answer);
            if (known == value_cache_.end()) {
                stack.push_back({t, ANSWER, answer});
                stack.push_back({answer, FRESH, nullptr});
                continue;
            }
            if (is_value(known->second)) folded = known->second;
        }
        value_cache_[t] = folded;
        open.erase(t);
    }
    return value_cache_.find(root)->second;
}

void LemmasOnDemandSolver::compute_levels()
{
    read_levels_.clear();
    int count = 0;
    for (TLit l : trail_) {
        if (l == 2) {
            ++count;
            continue;
        }
        read_levels_[tlit_atom(l)] = count;
    }
    for (const Term *r : reads_) {
        int level = mc_->get_value_level(r);
        if (level == -1) {
            auto atoms = read_atoms_.find(r);
            if (atoms != read_atoms_.end())
                for (const Term *a : atoms->second) {
                    auto al = read_levels_.find(a);
                    if (al != read_levels_.end() && (level == -1 || al->second < level)) level = al->second;
                }
        }
        read_levels_[r] = level;
    }
}

void LemmasOnDemandSolver::explain_array_eq(euf::Solver *g, const Term *a, const Term *b,
                                            std::vector<const Term *> &out)
{
    if (a == b) return;
    proof::Proof *p = g->explain_equality(a, b, out);
    if (p) proof::Proof::release(p);
}

// The lemma: the reasons imply eq.
void LemmasOnDemandSolver::queue_implication(const std::vector<const Term *> &reasons, const Term *eq)
{
    std::vector<TLit> lemma;
    for (const Term *e : reasons) lemma.push_back(make_tlit(e, true));
    if (eq != tm_->get_false_term()) lemma.push_back(make_tlit(eq, false));
    refinement_lemmas_.push_back(std::move(lemma));
}

// Where the writes may cover every index: x and y (equal for the reasons)
// compared element by element at `indices`, where the values differ, or
// once while a read has no value yet. A read no atom holds is not one the
// check propagates, and the value the model gives it is bound to nothing (0
// for store(a, j, v)[1] with a = store(K(4), j, 3), j = 0): taken as its
// value, it agreed with K(0) and the lemma never came
void LemmasOnDemandSolver::compare_elements_at(const Term *x, const Term *y, const std::vector<const Term *> &indices,
                                               const std::vector<const Term *> &reasons)
{
    auto valued = [&](const Term *r) { return !tm_->is_array_read(r->get_symbol()) || read_atoms_.contains(r); };
    for (const Term *i : indices) {
        const Term *rx = tm_->make_array_read(x, i), *ry = tm_->make_array_read(y, i);
        const Term *eq = tm_->make_equal(rx, ry);
        if (eq == tm_->get_true_term()) continue;
        const Term *vx = valued(rx) ? model_value(rx) : nullptr;
        const Term *vy = valued(ry) ? model_value(ry) : nullptr;
        if (vx && vy ? vx == vy : !element_lemmas_.insert(eq).second) continue;
        queue_implication(reasons, eq);
    }
}

void LemmasOnDemandSolver::queue_const_class_lemmas()
{
    euf::Solver *g = euf_->get_egraph();
    std::vector<const Term *> members, bottom_members, why, indices;
    // Writes y over a bottom whose class holds no constant, each equal to
    // an array x over a constant: two of them over one bottom class (K(0) =
    // store(a, i, e) and K(1) = store(a, j, f)) make their constants agree
    // wherever an index escapes all the writes, which the search alone
    // never learns. A bottom equal to writes reaches their bottoms in turn
    // (`extra` writes further down, the equalities on the way in `path`),
    // and a constant array in a class reached stands for itself.
    struct OverBottom {
        const Term *x, *y, *bottom;
        uint64_t extra = 0;
        std::vector<std::pair<const Term *, const Term *>> path;
    };
    std::map<uint64_t, std::vector<OverBottom>> over_bottom;
    auto descend = [&](const Term *x, const Term *y, const Term *bottom) {
        std::vector<OverBottom> todo{{x, y, bottom, 0, {}}};
        std::set<uint64_t> seen;
        std::vector<const Term *> reached;
        while (!todo.empty()) {
            OverBottom h = std::move(todo.back());
            todo.pop_back();
            if (!g->has_node(h.bottom) || !seen.insert(g->find_representative(h.bottom)->get_id()).second) continue;
            reached.clear();
            g->get_class_members(h.bottom, reached);
            for (const Term *m : reached) {
                if (!tm_->is_array_write(m->get_symbol())) continue;
                OverBottom next = h;
                next.bottom = m;
                while (tm_->is_array_write(next.bottom->get_symbol())) next.bottom = next.bottom->get_arg(0);
                next.extra += writes_above_constant(*tm_, m);
                next.path.emplace_back(h.bottom, m);
                todo.push_back(std::move(next));
            }
            over_bottom[g->find_representative(h.bottom)->get_id()].push_back(std::move(h));
        }
    };
    for (const auto &xe : const_base_) {
        const Term *x = xe.first;
        const Term *v = xe.second->get_arg(0);
        if (!g->has_node(x)) continue;
        g->get_class_members(x, members);
        for (const Term *y : members) {
            if (y == x) continue;
            // y's constant: the base of its write chain, or, for writes over
            // an array that only an equality makes constant (a = K(a[i])
            // under store(a, i, e) = K(0)), the constant of a member of the
            // bottom's class, with that equality among the reasons: the
            // constant array itself or writes over it (a = store(K(4), j, 3)
            // under store(a, j, v) = K(v)), whose writes then count with y's
            // when asking whether some index escapes them all
            const Term *k2 = nullptr, *bottom = nullptr, *bottom_member = nullptr;
            auto ye = const_base_.find(y);
            if (ye != const_base_.end()) {
                k2 = ye->second;
            } else if (tm_->is_array_write(y->get_symbol())) {
                bottom = y;
                while (tm_->is_array_write(bottom->get_symbol())) bottom = bottom->get_arg(0);
                if (!g->has_node(bottom)) continue;
                g->get_class_members(bottom, bottom_members);
                for (const Term *b : bottom_members) {
                    auto be = const_base_.find(b);
                    if (tm_->is_array_const(b->get_symbol()) || be != const_base_.end()) {
                        k2 = tm_->is_array_const(b->get_symbol()) ? b : be->second;
                        bottom_member = b;
                        break;
                    }
                }
            }
            if (!k2) {
                if (bottom) descend(x, y, bottom);
                continue;
            }
            const Term *v2 = k2->get_arg(0);
            if (model_value(v) == model_value(v2)) continue;
            why.clear();
            explain_array_eq(g, x, y, why);
            if (bottom) {
                explain_array_eq(g, bottom, bottom_member, why);
                sort_unique_by_id(why);
            }
            const uint64_t more_writes = bottom_member ? writes_above_constant(*tm_, bottom_member) : 0;
            if (constants_must_agree(*tm_, x, y, indices, more_writes)) queue_implication(why, tm_->make_equal(v, v2));
            else compare_elements_at(x, y, indices, why);
        }
    }
    for (auto &entry : over_bottom) {
        std::vector<OverBottom> &halves = entry.second;
        g->get_class_members(halves.front().bottom, members);
        for (const Term *m : members)
            if (const_base_.contains(m)) halves.push_back({m, m, m, 0, {}});
        for (size_t a = 0; a < halves.size(); ++a)
            for (size_t b = a + 1; b < halves.size(); ++b) {
                const OverBottom &h1 = halves[a], &h2 = halves[b];
                const Term *v1 = const_base_.find(h1.x)->second->get_arg(0);
                const Term *v2 = const_base_.find(h2.x)->second->get_arg(0);
                if (model_value(v1) == model_value(v2)) continue;
                const uint64_t more =
                    h1.extra + writes_above_constant(*tm_, h2.x) + writes_above_constant(*tm_, h2.y) + h2.extra;
                if (!constants_must_agree(*tm_, h1.x, h1.y, indices, more)) {
                    // each side element by element: the reads of the writes
                    // then meet at the common bottom
                    for (const OverBottom *h : {&h1, &h2}) {
                        why.clear();
                        explain_array_eq(g, h->x, h->y, why);
                        compare_elements_at(h->x, h->y, indices, why);
                    }
                    continue;
                }
                why.clear();
                explain_array_eq(g, h1.x, h1.y, why);
                explain_array_eq(g, h2.x, h2.y, why);
                explain_array_eq(g, h1.bottom, h2.bottom, why);
                for (const OverBottom *h : {&h1, &h2})
                    for (const auto &[from, to] : h->path) explain_array_eq(g, from, to, why);
                sort_unique_by_id(why);
                queue_implication(why, tm_->make_equal(v1, v2));
            }
    }
}

// A write whose array only an equality makes constant-based gets the lemma
// that rewrites it over the constant-based array of that class (see
// for_writes_over_based): the constant-array class pass above compares
// only arrays of `const_base`, and the read propagation compares reads, not
// the defaults of two constants, so store(b, i, 5) = store(c, j, 7) with
// b = K(x), c = K(y) and x /= y was answered sat. Once per constant-based
// array and write while the lemma's atoms stay told (a lemma over an atom
// made in a pushed scope goes with it), and only while no constant-based
// array of the class of the write's array has one.
void LemmasOnDemandSolver::queue_write_over_constant_lemmas()
{
    if (const_base_.empty()) return;
    euf::Solver *g = euf_->get_egraph();
    auto rep = [&](const Term *t) { return g->has_node(t) ? g->find_representative(t) : nullptr; };
    // As in the default solver, only where constants of two element classes
    // meet in one component of classes tied by writes: made in every
    // component, the copies over a component's one constant took lemmas of
    // their own at every call (a generated script with permanent lemma
    // instantiation took three times as long once the lemma came in).
    TermUnionFind components;
    TermSet mixed;
    mixed_components(const_base_, write_owner_, rep, [&](const Term *t) {
        const Term *r = rep(t);
        return r ? r : t;
    }, components, mixed);
    if (mixed.empty()) return;
    auto made = [&](const Term *s, const Term *w) { return over_constant_lemmas_.contains({s, w}); };
    for_writes_over_based(const_base_, write_owner_, rep, made, [&](const Term *w, const Term *s) {
        const Term *rw = rep(w);
        if (!rw || !mixed.contains(components.find(rw))) return;
        auto [it, fresh] = over_constant_lemmas_.emplace(std::pair{s, w}, std::pair<const Term *, const Term *>{});
        if (!fresh) return;
        const WriteOverBased l = write_over_based(*tm_, w, s);
        it->second = {l.same_array, l.same_write};
        if (l.same_array == tm_->get_false_term() || l.same_write == tm_->get_true_term()) return;
        std::vector<TLit> lemma;
        if (l.same_array != tm_->get_true_term()) lemma.push_back(make_tlit(l.same_array, true));
        if (l.same_write != tm_->get_false_term()) lemma.push_back(make_tlit(l.same_write, false));
        refinement_lemmas_.push_back(std::move(lemma));
    });
}

// Two constant arrays K(c) and K(d) tied by a path of classes, each class
// joined to the next by a write (the write in one, the array it writes into
// in the other), agree at every index that escapes the path's writes: an
// element there passes each write and each class unchanged. So c = d
// follows from the equalities of the path's classes whenever some index
// escapes (the writes fewer than the index values), and otherwise the
// arrays entered and left in each class are compared element by element.
// The read propagation compares reads at the indices the formula reads
// only, and the passes above compare constants that meet in one class or
// over one bottom: with store(a5, 0, 0) = K(0), store(a5, 0, 1) =
// store(a4, 7, 0) and store(a4, 0, 1) = K(1) over 3-bit indices no read
// reaches index 1, and sat was answered with a model in which the middle
// equality fails. Made only when a check finds no other lemma, one path
// per component of classes whose constants take two values.
void LemmasOnDemandSolver::queue_component_const_lemmas()
{
    if (const_counts_.size() < 2) return;
    euf::Solver *g = euf_->get_egraph();
    auto rep = [&](const Term *t) { return g->has_node(t) ? g->find_representative(t) : nullptr; };
    std::vector<const Term *> constants;
    HashMap<const Term *, std::vector<const Term *>> constants_in_class;
    for (const auto &e : const_counts_)
        if (rep(e.first)) constants.push_back(e.first);
    std::sort(constants.begin(), constants.end(), by_term_id);
    for (const Term *k : constants) constants_in_class[rep(k)].push_back(k);
    // a step from one class to the next: the term it leaves the first by
    // and the term it enters the next with (a write and its array)
    struct Step {
        const Term *leave, *enter, *to;
    };
    HashMap<const Term *, std::vector<Step>> steps;
    std::vector<const Term *> writes;
    for (const auto &e : write_owner_) writes.push_back(e.first);
    std::sort(writes.begin(), writes.end(), by_term_id);
    for (const Term *w : writes) {
        const Term *a = w->get_arg(0), *rw = rep(w), *ra = rep(a);
        if (!rw || !ra) continue;
        steps[rw].push_back({w, a, ra});
        steps[ra].push_back({a, w, rw});
    }
    // the classes tied by the writes make components; a path is looked
    // for once per component whose constants take two values, from its
    // first constant
    TermUnionFind components;
    for (const auto &e : steps)
        for (const Step &st : e.second) components.join(e.first, st.to);
    HashMap<const Term *, const Term *> first_constant;
    std::vector<const Term *> starts;
    for (const Term *k : constants) {
        auto [it, fresh] = first_constant.emplace(components.find(rep(k)), k);
        if (!fresh && it->second && model_value(it->second->get_arg(0)) != model_value(k->get_arg(0))) {
            starts.push_back(it->second);
            it->second = nullptr;
        }
    }
    std::vector<const Term *> why, indices;
    for (const Term *k1 : starts) {
        const Term *v1 = model_value(k1->get_arg(0));
        // class -> (the term it was entered with, the class before, the
        // term that class was left by)
        struct Visit {
            const Term *enter, *from, *leave;
        };
        HashMap<const Term *, Visit> visits;
        std::deque<const Term *> queue{rep(k1)};
        visits[rep(k1)] = {k1, nullptr, nullptr};
        const Term *k2 = nullptr, *end = nullptr;
        while (!queue.empty() && !k2) {
            const Term *c = queue.front();
            queue.pop_front();
            for (const Term *k : constants_in_class[c])
                if (k != k1 && model_value(k->get_arg(0)) != v1) {
                    k2 = k;
                    end = c;
                    break;
                }
            if (k2) break;
            for (const Step &s : steps[c])
                if (visits.emplace(s.to, Visit{s.enter, c, s.leave}).second) queue.push_back(s.to);
        }
        if (!k2) continue;
        // the path back from k2's class: each class with the terms it was
        // entered with and left by
        std::vector<std::pair<const Term *, const Term *>> passes;
        uint64_t path_writes = 0;
        const Term *leave = k2;
        for (const Term *c = end; c;) {
            const Visit &v = visits.find(c)->second;
            passes.push_back({v.enter, leave});
            leave = v.leave;
            c = v.from;
            path_writes += c ? 1 : 0;
        }
        why.clear();
        for (const auto &[enter, left] : passes) explain_array_eq(g, enter, left, why);
        sort_unique_by_id(why);
        if (constants_must_agree(*tm_, k1, k2, indices, path_writes)) {
            queue_implication(why, tm_->make_equal(k1->get_arg(0), k2->get_arg(0)));
            continue;
        }
        for (const auto &[enter, left] : passes) {
            if (enter == left) continue;
            why.clear();
            explain_array_eq(g, enter, left, why);
            compare_elements_at(enter, left, indices, why);
        }
    }
}

// The read propagation below never compares two arrays as wholes, so an
// array that occurs as an argument of an uninterpreted function is only kept
// apart from another where an array equality between them is known: for two
// applications of one function whose values differ while their other
// arguments agree, the arrays must differ, and if no atom equates them yet,
// congruence over them is added as a lemma. Its array equality atom brings
// its extensionality lemma, whose witness reads the propagation checks
// (g(a) /= g(store(a, 0, 0)) with a[0] = 0 was answered sat).
void LemmasOnDemandSolver::queue_array_argument_lemmas()
{
    if (array_arg_apps_.empty()) return;
    std::vector<const Term *> apps;
    for (const auto &e : array_arg_apps_) apps.push_back(e.first);
    std::sort(apps.begin(), apps.end(), [](const Term *a, const Term *b) {
        return a->get_symbol() != b->get_symbol() ? a->get_symbol()->get_id() < b->get_symbol()->get_id()
                                                  : a->get_id() < b->get_id();
    });
    auto same_value = [&](const Term *x, const Term *y) {
        return x == y || euf_->model_values_equal(x, y) || model_value(x) == model_value(y);
    };
    for (size_t first = 0; first < apps.size();) {
        size_t end = first + 1;
        while (end < apps.size() && apps[end]->get_symbol() == apps[first]->get_symbol()) ++end;
        for (size_t p = first; p < end; ++p)
            for (size_t q = p + 1; q < end; ++q) {
                const Term *f1 = apps[p], *f2 = apps[q];
                if (same_value(f1, f2)) continue;
                std::vector<TLit> lemma;
                bool apart = false, new_atom = false;
                for (uint64_t k = 0; k < f1->get_arity() && !apart; ++k) {
                    const Term *x = f1->get_arg(k), *y = f2->get_arg(k);
                    if (x == y) continue;
                    // Boolean arguments have no equality atom to put in the lemma
                    if (x->get_type() == tm_->get_bool_type()) {
                        apart = true;
                        continue;
                    }
                    const Term *eq = tm_->make_equal(x, y);
                    if (eq == tm_->get_true_term()) continue;
                    if (is_array(x)) {
                        new_atom |= is_array_equality(eq) && !told_atoms_.contains(eq);
                    } else if (eq == tm_->get_false_term() || !same_value(x, y)) {
                        apart = true;
                        continue;
                    }
                    lemma.push_back(make_tlit(eq, true));
                }
                if (apart || !new_atom) continue;
                if (f1->get_type() != tm_->get_bool_type()) {
                    lemma.push_back(make_tlit(tm_->make_equal(f1, f2), false));
                    refinement_lemmas_.push_back(std::move(lemma));
                    continue;
                }
                for (bool negated : {false, true}) {
                    std::vector<TLit> clause = lemma;
                    clause.push_back(make_tlit(f1, negated));
                    clause.push_back(make_tlit(f2, !negated));
                    refinement_lemmas_.push_back(std::move(clause));
                }
            }
        first = end;
    }
}

bool LemmasOnDemandSolver::check(bool partial)
{
    model_.reset();
    if (owns_euf_ && !euf_->check(partial)) {
        ++euf_conflicts_;
        in_conflict_ = true;
        return false;
    }
    if (partial) return true;
    if (!mc_) throw TheorySolver::error("array solver: no model computer installed before the complete check");
    value_cache_.clear();
    if (!mc_->ensure_models()) return true;
    queue_write_over_constant_lemmas();
    queue_const_class_lemmas();
    queue_array_argument_lemmas();

    array_egraph_->push_level();
    propagation_tables_.clear();
    work_queue_.clear();
    reads_.clear();
    for (const auto &e : read_atoms_) reads_.push_back(e.first);
    for (TLit l : trail_) {
        if (l == 2 || tlit_negated(l)) continue;
        const Term *atom = tlit_atom(l);
        if (is_array_equality(atom)) work_queue_.push_back({atom, nullptr, nullptr, PropagationItem::DOWN});
    }
    if (reads_.empty() && work_queue_.empty()) {
        array_egraph_->backtrack(1);
        if (refinement_lemmas_.empty()) queue_component_const_lemmas();
        return true;
    }
    if (config_->owner->owner->model_generation) model_.reset(new ArrayModel(tm_, mc_, euf_->get_egraph()));
    compute_levels();
    std::sort(reads_.begin(), reads_.end(), [&](const Term *a, const Term *b) {
        int la = read_levels_.find(a)->second, lb = read_levels_.find(b)->second;
        return la != lb ? la < lb : a->get_id() < b->get_id();
    });
    lemma_literals_.clear();
    // a violation met from both of its reads gives one lemma twice, its
    // literals in another order: each clause is queued once per check
    std::set<std::vector<TLit>> taken;
    auto take_lemma = [&]() {
        std::vector<TLit> key = lemma_literals_;
        std::sort(key.begin(), key.end());
        if (taken.insert(std::move(key)).second) refinement_lemmas_.push_back(std::move(lemma_literals_));
        lemma_literals_.clear();
    };
    // Lazily one lemma per check; otherwise the queue is run on after each
    // conflict (the items not yet taken are still queued), so that one pass
    // returns every violation it meets instead of one per complete check.
    auto run_queue = [&]() -> bool {
        while (propagate()) {
            take_lemma();
            if (config_->lazy_lemmas) {
                work_queue_.clear();
                return false;
            }
        }
        return true;
    };
    int last_level = 0;
    bool first = true;
    bool go_on = true;
    for (const Term *r : reads_) {
        int level = read_levels_.find(r)->second;
        if (!first && level != last_level && !(go_on = run_queue())) break;
        first = false;
        last_level = level;
        auto w = witness_reads_.find(r);
        if (w != witness_reads_.end() && euf_->model_values_equal(w->second->get_arg(0), w->second->get_arg(1)))
            continue;
        work_queue_.push_back({r, r->get_arg(0), nullptr, PropagationItem::INIT});
    }
    if (go_on) run_queue();
    array_egraph_->backtrack(1);
    if (refinement_lemmas_.empty()) queue_component_const_lemmas();
    return true;
}

const PropagationItem *LemmasOnDemandSolver::stored_item(const Term *array, const Term *index_value) const
{
    auto t = propagation_tables_.find(array);
    if (t == propagation_tables_.end()) return nullptr;
    auto i = t->second.find(index_value);
    return i == t->second.end() ? nullptr : &i->second;
}

// Answers true on a conflict; the lemma is then in lemma_literals_.
bool LemmasOnDemandSolver::propagate()
{
    while (!work_queue_.empty()) {
        if (termination_) termination_->check();
        PropagationItem item = work_queue_.front();
        work_queue_.pop_front();
        if (Logger &lg = log(4); lg.is_visible()) lg << "Handling " << item_text(item) << " .." << endl;
        if (!item.current) {
            handle_equality(item.read);
        } else if (handle_read(item)) {
            return true;
        }
    }
    return false;
}

void LemmasOnDemandSolver::handle_equality(const Term *eq)
{
    if (!array_egraph_->has_node(eq)) array_egraph_->add_term(eq);
    array_egraph_->assert_atom(eq, true);
    const Term *a = eq->get_arg(0), *b = eq->get_arg(1);
    std::vector<PropagationItem> next;
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        auto t = propagation_tables_.find(from);
        if (t == propagation_tables_.end()) continue;
        for (const auto &e : t->second) next.push_back({e.second.read, to, from, PropagationItem::EQ});
    }
    for (const auto &n : next) work_queue_.push_back(n);
}

bool LemmasOnDemandSolver::handle_read(const PropagationItem &item)
{
    const Term *r = item.read, *c = item.current;
    if (model_) model_->record_read(r, c);
    const Term *iv = model_value(r->get_arg(1));
    const Term *rv = model_value(r);
    if (tm_->is_array_const(c->get_symbol()) && model_value(c->get_arg(0)) != rv) {
        const_lemma(item, c->get_arg(0));
        return true;
    }
    if (const PropagationItem *stored = stored_item(c, iv)) {
        if (model_value(stored->read) == rv) return false;
        PropagationItem copy = *stored;
        read_read_lemma(copy, item);
        return true;
    }
    propagation_tables_[c][iv] = item;
    const Symbol *s = c->get_symbol();
    if (tm_->is_array_write(s) && model_value(c->get_arg(1)) != iv)
        work_queue_.push_back({r, c->get_arg(0), c, PropagationItem::DOWN});
    auto ws = writes_on_.find(c);
    if (ws != writes_on_.end())
        for (const Term *w : ws->second)
            if (model_value(w->get_arg(1)) != iv) work_queue_.push_back({r, w, c, PropagationItem::UP});
    if (array_egraph_->has_node(c)) {
        std::vector<const Term *> members;
        array_egraph_->get_class_members(c, members);
        for (const Term *m : members)
            if (m != c) work_queue_.push_back({r, m, c, PropagationItem::EQ});
    }
    if (congruent_arrays_) propagate_to_congruent(item);
    return false;
}

// An array that is an element of another array (a read of an array of
// arrays) equals other array terms by congruence (two reads at indices of
// one value) or by the lemmas of the outer array (a read at the written
// index is the written array), with no array equality atom between them:
// such equalities are known to the equality solver only. So does an array
// that a function returns (fa(x1) = fa(x2) once x1 = x2). A read goes across
// them too, explained by that solver; otherwise a read at the witness of an
// inner disequality never met the write its array equals, and the model
// contradicted that write (or the check found nothing to refute: with
// fa(x1) != a and fa(x2) = store(a, i, a[i]), x1 = x2 was answered sat).
void LemmasOnDemandSolver::propagate_to_congruent(const PropagationItem &item)
{
    const Term *c = item.current;
    euf::Solver *g = euf_->get_egraph();
    if (!g->has_node(c)) return;
    std::vector<const Term *> members;
    g->get_class_members(c, members);
    auto by_congruence = [&](const Term *t) {
        const Symbol *s = t->get_symbol();
        return tm_->is_array_read(s) || (!tm_->is_interpreted(s) && s->arity > 0);
    };
    bool nested = by_congruence(c);
    for (const Term *m : members) nested |= by_congruence(m);
    if (!nested) return;
    const Term *linked = array_egraph_->has_node(c) ? array_egraph_->find_representative(c) : nullptr;
    for (const Term *m : members) {
        if (m == c || (linked && array_egraph_->has_node(m) && array_egraph_->find_representative(m) == linked))
            continue;
        work_queue_.push_back({item.read, m, c, PropagationItem::CONGRUENT});
    }
}

void LemmasOnDemandSolver::explain_path(const PropagationItem &start, std::vector<const Term *> &equalities,
                                        std::vector<const Term *> &index_conditions)
{
    const Term *iv = model_value(start.read->get_arg(1));
    const PropagationItem *item = &start;
    // every step goes back to an item stored earlier, so the walk ends at the
    // start item of the read; the bound only guards against a broken table
    for (size_t steps = 0; item && item->previous && steps <= propagation_tables_.size() + 1; ++steps) {
        switch (item->kind) {
        case PropagationItem::UP:
            index_conditions.push_back(item->current->get_arg(1));
            break;
        case PropagationItem::DOWN:
            index_conditions.push_back(item->previous->get_arg(1));
            break;
        case PropagationItem::EQ:
            explain_array_eq(array_egraph_.get(), item->current, item->previous, equalities);
            break;
        case PropagationItem::CONGRUENT:
            explain_array_eq(euf_->get_egraph(), item->current, item->previous, equalities);
            break;
        default:
            break;
        }
        item = stored_item(item->previous, iv);
    }
}

void LemmasOnDemandSolver::add_literal(const Term *atom, bool negated) { lemma_literals_.push_back(make_tlit(atom, negated)); }

void LemmasOnDemandSolver::read_read_lemma(const PropagationItem &stored, const PropagationItem &current)
{
    chosen_index_atoms_.clear();
    std::vector<const Term *> equalities, conditions;
    explain_path(stored, equalities, conditions);
    explain_path(current, equalities, conditions);
    const Term *i2 = stored.read->get_arg(1), *i = current.read->get_arg(1);
    const Term *t = tm_->get_true_term(), *f = tm_->get_false_term();
    lemma_literals_.clear();
    for (const Term *e : equalities) add_literal(e, true);
    for (const Term *j : conditions) {
        const Term *ei = tm_->make_equal(i, j), *ei2 = tm_->make_equal(i2, j);
        if (ei == f || ei2 == f || chosen_index_atoms_.contains(ei) || chosen_index_atoms_.contains(ei2)) continue;
        const Term *chosen =
            told_atoms_.contains(ei) && (!told_atoms_.contains(ei2) || ei2->get_id() >= ei->get_id()) ? ei : ei2;
        chosen_index_atoms_.insert(chosen);
        told_atoms_.insert(chosen);
        add_literal(chosen, false);
    }
    const Term *same_index = tm_->make_equal(i2, i);
    if (same_index != t) add_literal(same_index, true);
    const Term *same_read = tm_->make_equal(stored.read, current.read);
    if (same_read != t) add_literal(same_read, false);
}

void LemmasOnDemandSolver::const_lemma(const PropagationItem &item, const Term *value)
{
    std::vector<const Term *> equalities, conditions;
    explain_path(item, equalities, conditions);
    const Term *i = item.read->get_arg(1);
    lemma_literals_.clear();
    for (const Term *e : equalities) add_literal(e, true);
    HashSet<const Term *> seen;
    for (const Term *j : conditions) {
        const Term *e = tm_->make_equal(i, j);
        if (e == tm_->get_false_term() || !seen.insert(e).second) continue;
        add_literal(e, false);
    }
    const Term *e = tm_->make_equal(value, item.read);
    if (e != tm_->get_true_term()) add_literal(e, false);
}

} // namespace drev::arr
