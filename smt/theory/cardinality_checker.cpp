// The cardinality check of finite sorts over the e-graph's classes.
#include "smt/theory/cardinality_checker.h"

#include <algorithm>
#include <cstdint>

#include "smt/theory/interface_eq.h"

namespace drev {

namespace {
// Switches the e-graph's retell mode (and, optionally, its propagator) off
// for a scope and restores both on every way out.
class QuietEgraph {
public:
    // The old mode and propagator are read in the initializer list, before the body changes
    // either, so nested scopes each put back what they found.
    QuietEgraph(euf::Solver *g, bool drop_propagator)
        : g_(g), retell_(g->retell_mode()), propagator_(g->get_propagator()), drop_(drop_propagator)
    {
        g_->set_retell_mode(false);
        if (drop_) g_->set_propagator(nullptr);
    }
    ~QuietEgraph()
    {
        g_->set_retell_mode(retell_);
        if (drop_) g_->set_propagator(propagator_);
    }
    QuietEgraph(const QuietEgraph &) = delete;
    QuietEgraph &operator=(const QuietEgraph &) = delete;

private:
    euf::Solver *g_;
    bool retell_;
    euf::EqPropagator *propagator_;
    bool drop_;
};
} // namespace

CardinalityChecker::CardinalityChecker(euf::Solver *egraph)
    : egraph_(egraph), tm_(egraph->term_manager()), logger_(new Logger())
{
}

CardinalityChecker::~CardinalityChecker()
{
    if (owns_logger_) delete logger_;
}

// The object does not own l: a logger made by the constructor is deleted here and the flag
// cleared, so l must stay alive for as long as this object logs.
void CardinalityChecker::set_logger(Logger *l)
{
    if (owns_logger_) delete logger_;
    logger_ = l;
    owns_logger_ = false;
}

Logger &CardinalityChecker::log()
{
    logger_->section("CARDINALITY") << set_level(2) << "CARDINALITY - ";
    return *logger_;
}

// Counts one representative per class for each finite sort other than Bool, then tries model
// values and falls back to clauses only when those make the e-graph inconsistent. With no sort
// over its cardinality, try_model_values succeeds with an empty list and no clause is made.
bool CardinalityChecker::check()
{
    std::vector<const Term *> reps;
    egraph_->get_classes(reps);
    log() << "Number of representants = " << reps.size() << endl;
    Counts counts;
    for (const Term *r : reps) {
        const Type *t = r->get_type();
        if (t == tm_->get_bool_type() || !tm_->get_type_cardinality(t, nullptr)) continue;
        auto it = std::find_if(counts.begin(), counts.end(), [t](const auto &e) { return types_equal(e.first, t); });
        if (it == counts.end())
            counts.push_back({t, 1});
        else
            ++it->second;
    }
    if (try_model_values(reps, counts)) return false;
    return generate_clauses(reps, counts);
}

// Solvers are asked in the order they were added and the first value wins. Getting t itself back
// tells the caller there is nothing to merge.
const Term *CardinalityChecker::model_value(const Term *t)
{
    for (TheorySolver *s : solvers_)
        if (const Term *v = s->get_model_value(t)) return v;
    return t;
}

// Logs the count of a sort; true when it exceeds the sort's cardinality c.
bool CardinalityChecker::over_full(const Type *type, uint64_t n, Number &c)
{
    // The sort's text is built only when the message is visible, since it can be far longer than
    // the type itself.
    if (Logger &l = log(); l.is_visible()) l << "MAXCARD[" << type->to_string() << "] = " << n << endl;
    tm_->get_type_cardinality(type, &c);
    // The comparison is strict: with c = 4, four classes still fit and a fifth makes the sort over
    // full.
    if (!(c < Number(long(n)))) return false;
    log() << "   Spells trouble" << endl;
    return true;
}

// A trial run: the merges are made on one extra level that is popped on both outcomes, so the
// e-graph's assertions end as they began. Only the equality terms survive, in model_eqs_, for
// before_model to assert again.
bool CardinalityChecker::try_model_values(const std::vector<const Term *> &reps, const Counts &counts)
{
    has_model_eqs_ = false;
    QuietEgraph quiet(egraph_, true);
    std::vector<const Term *> kept;
    bool pushed = false;
    // Merges for earlier sorts stay asserted while later ones are tried, so the consistency test
    // covers all of them together.
    for (const auto &[type, n] : counts) {
        Number c;
        if (!over_full(type, n, c)) continue;
        if (!pushed) {
            egraph_->push_level();
            pushed = true;
        }
        for (const Term *r : reps) {
            if (!types_equal(r->get_type(), type)) continue;
            const Term *v = model_value(r);
            if (v == r) continue;
            const Term *e = make_interface_equality(tm_, r, v);
            kept.push_back(e);
            if (!egraph_->has_node(e)) egraph_->add_term(e);
            egraph_->assert_atom(e, true);
        }
        if (!egraph_->is_consistent()) {
            egraph_->backtrack(1);
            // has_model_eqs_ is still false here, so before_model and after_model will leave the
            // e-graph's levels alone.
            return false;
        }
    }
    if (pushed) egraph_->backtrack(1);
    has_model_eqs_ = true;
    model_eqs_ = std::move(kept);
    return true;
}

void CardinalityChecker::enumerate_values(const Type *sort, int32_t k, std::vector<const Term *> &out) const
{
    out.clear();
    uint64_t w;
    if (tm_->is_bv_type(sort, &w)) {
        // The values are 0 to k - 1: a sort of width 2 has cardinality 4 and gets 0, 1, 2 and 3.
        for (int32_t i = 0; i < k; ++i) out.push_back(tm_->make_bv_number(Number(long(i)), w));
    } else if (tm_->is_fp_rounding_type(sort)) {
        // the five rounding modes: without them the instantiation clause
        // would be empty and the problem spuriously unsatisfiable
        for (unsigned code = 0; code < 5; ++code) out.push_back(tm_->make_fprounding(code));
    }
}

bool CardinalityChecker::generate_clauses(const std::vector<const Term *> &reps, const Counts &counts)
{
    bool result = false;
    for (const auto &[type, n] : counts) {
        Number c;
        if (!over_full(type, n, c)) continue;
        // A small sort gets one clause per class, saying it equals one of the values; a larger one
        // gets a single clause saying that two of its classes are equal. A cardinality of exactly
        // 256 already takes the second way.
        if (c < Number(enumeration_limit_)) {
            log() << "Special case" << endl;
            int32_t k = 0;
            int64_t big = 0;
            // k stays 0 when the cardinality does not fit, which leaves a bit-vector sort without
            // values and so without a clause.
            if (c.get_int64(big) && big <= INT32_MAX) k = int32_t(big);
            std::vector<const Term *> values;
            enumerate_values(type, k, values);
            if (values.empty()) continue;
            for (const Term *r : reps) {
                if (!types_equal(r->get_type(), type)) continue;
                if (tm_->get_number(r->get_symbol(), nullptr)) continue;
                // Each representative is forced at most once over the life of this object. When
                // all were forced before, this branch adds nothing and leaves result unchanged.
                if (!forced_.insert(r).second) continue;
                log() << "forcing instantiation of " << term_head_to_string(r) << endl;
                pending_.emplace_back();
                bool dropped = false;
                for (const Term *v : values) {
                    const Term *e = tm_->make_equal(r, v);
                    // A disjunction with a true member says nothing, so the clause begun above is
                    // taken back; a false member is merely left out.
                    if (e == tm_->get_true_term()) {
                        pending_.pop_back();
                        dropped = true;
                        break;
                    }
                    if (e == tm_->get_false_term()) continue;
                    pending_.back().push_back(e);
                }
                if (!dropped) result = true;
            }
        } else {
            std::vector<const Term *> ts;
            for (const Term *r : reps)
                if (types_equal(r->get_type(), type)) ts.push_back(r);
            // More classes than values means some two must coincide, so the clause lists every
            // pair: 257 classes give up to 257 * 256 / 2 = 32896 equalities.
            pending_.emplace_back();
            Logger &l = log() << "   Clause [ ";
            bool dropped = false;
            for (size_t i = 0; i < ts.size() && !dropped; ++i) {
                for (size_t j = i + 1; j < ts.size(); ++j) {
                    const Term *e = tm_->make_equal(ts[i], ts[j]);
                    if (e == tm_->get_true_term()) {
                        pending_.pop_back();
                        // The break leaves only the inner loop; dropped ends the outer one, so the
                        // clause is popped exactly once.
                        dropped = true;
                        break;
                    }
                    if (e == tm_->get_false_term()) continue;
                    l << e->get_id() << " ";
                    pending_.back().push_back(e);
                }
            }
            if (!dropped) {
                l << "] " << pending_.back().size() << endl;
                result = true;
            } else {
                l << endl;
            }
        }
    }
    log() << "Added " << pending_.size() << " clauses" << endl;
    return result;
}

// Call only while has_lemma() is true, as the front of the queue is read unchecked. Clauses leave
// in the order they were generated.
TheoryLemmaInfo CardinalityChecker::get_next_lemma(std::vector<TLit> &out)
{
    out.clear();
    for (const Term *e : pending_.front()) out.push_back(make_tlit(e, false));
    pending_.pop_front();
    TheoryLemmaInfo info;
    info.flags = 3;
    return info;
}

namespace {
class CardinalityProof : public proof::Proof {};
} // namespace

proof::Proof *CardinalityChecker::get_lemma_proof() { return new CardinalityProof(); }

const Term *CardinalityChecker::get_interpolant()
{
    throw error("interpolation not supported for cardinality constraints");
}

// Opens a level that after_model closes. has_model_eqs_ decides both, so the two calls must come
// in pairs with no check() between them, which could change the flag.
void CardinalityChecker::before_model()
{
    if (!has_model_eqs_) return;
    egraph_->push_level();
    QuietEgraph quiet(egraph_, true);
    for (const Term *e : model_eqs_) {
        if (!egraph_->has_node(e)) egraph_->add_term(e);
        egraph_->assert_atom(e, true);
    }
}

void CardinalityChecker::after_model()
{
    QuietEgraph quiet(egraph_, false);
    if (has_model_eqs_) egraph_->backtrack(1);
    has_model_eqs_ = false;
    model_eqs_.clear();
}

} // namespace drev
