// Temporary bodies so that the interfaces build; replaced by the real ones.
#include "smt/preprocess/adhoc_calculators.h"
#include "smt/preprocess/construct_encoders.h"
#include "smt/preprocess/free_coder.h"
#include "smt/preprocess/term_ite_encoder.h"
#include "smt/preprocess/toplevel_propagator.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/logger.h"

namespace drev {

ToplevelPropagator::ToplevelPropagator(TermManager *tm, RewriteStepList *steps)
    : tm_(tm), steps_(steps), logger_(new Logger())
{
}
ToplevelPropagator::~ToplevelPropagator()
{
    if (owns_logger_) delete logger_;
}
void ToplevelPropagator::set_logger(Logger *l)
{
    if (owns_logger_) delete logger_;
    logger_ = l;
    owns_logger_ = false;
}
void ToplevelPropagator::add_rule(SymbolTag tag, subst_check_fun *rule)
{
    rules_[static_cast<uint32_t>(tag)].emplace_back(rule);
}
const Term *ToplevelPropagator::propagate(const Term *f, int) { return f; }
const Term *ToplevelPropagator::lookup(const Term *) { return nullptr; }
void ToplevelPropagator::push() { level_trail_.push_back(nullptr); }
void ToplevelPropagator::pop() {}
bool ToplevelPropagator::occurs(const Term *, const Term *) { return true; }
const Term *ToplevelPropagator::apply_iteration_substitutions(const Term *t) { return t; }
const Term *ToplevelPropagator::substitution_of(const Term *v) const { return substitutions_.find(v)->second; }
Logger &ToplevelPropagator::log(int level) { return logger_->section("TOPLEVELPROP") << set_level(level); }
namespace tpsubst {
void make_default_rules(ToplevelPropagator &) {}
} // namespace tpsubst

const Term *FreeCoder::FreeCodeRewriteStep::get_definition() { return fc_->definition_of(var_); }
bool FreeCoder::FreeCodeRewriteStep::is_active() { return true; }
FreeCoder::FreeCoder(TermManager *tm, RewriteStepList *steps)
    : tm_(tm), logger_(new Logger()), steps_(steps), restored_constraint_(tm->get_true_term())
{
}
FreeCoder::~FreeCoder()
{
    if (owns_logger_) delete logger_;
}
void FreeCoder::set_logger(Logger *l)
{
    if (owns_logger_) delete logger_;
    logger_ = l;
    owns_logger_ = false;
}
void FreeCoder::begin_pass() {}
const Term *FreeCoder::rewrite(const Term *f) { return f; }
void FreeCoder::restore_constraints(const Term *&out) { out = tm_->get_true_term(); }
void FreeCoder::push() {}
void FreeCoder::pop() {}
const Term *FreeCoder::definition_of(const Term *f) const
{
    auto it = definitions_.find(f);
    return it == definitions_.end() ? nullptr : it->second;
}
bool FreeCoder::is_free_child(const Term *) { return false; }
bool FreeCoder::is_proxied_by(const Term *, const Term *) const { return false; }
bool FreeCoder::is_free_input(const Term *, bool) { return false; }

namespace adhoccalculator {
std::vector<std::pair<SymbolTag, std::unique_ptr<AdHocCalculator>>> make_calculators(TermManager *, CalculatorModel *,
                                                                                      FreeCoder *)
{
    return {};
}
} // namespace adhoccalculator

ConstraintEncoder::ConstraintEncoder(TermManager &tm, Options o, int32_t) : tm_(tm), abstract_ites_(o.abstract_ites) {}
ConstraintEncoder::~ConstraintEncoder() = default;
void ConstraintEncoder::set_termination_test(TerminationTest *t) { termination_test_ = t; }
const Term *ConstraintEncoder::encode(const Term *f) { return f; }
const Term *ConstraintEncoder::encode_with_side_constraints(const Term *f, std::vector<const Term *> &out)
{
    out.clear();
    return f;
}
bool ConstraintEncoder::enter(const Term *) { return false; }

} // namespace drev
