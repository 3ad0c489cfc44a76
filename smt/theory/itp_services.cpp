/*
 * Keeps the record of AB-mixed equalities split through a shared term and passes their halves to a
 * classifier. Insertion and classifier installation both go through tell, so entries may be added
 * before or after a classifier is set.
 */
#include "smt/theory/itp_services.h"

#include <iostream>

#include "smt/simplify/std_term_simplifier.h"
#include "smt/theory/interface_eq.h"

namespace drev::itp {

std::string partition_name(int32_t p)
{
    switch (p) {
    case A_LOCAL: return "A_LOCAL";
    case B_LOCAL: return "B_LOCAL";
    case AB_COMMON: return "AB_COMMON";
    case AB_MIXED: return "AB_MIXED";
    default: return "UNKNOWN";
    }
}

std::unique_ptr<TermClassifier> TermClassifier::swapped_copy()
{
    // The view keeps a bare pointer to this classifier, so it must not outlive it.
    return std::make_unique<SwappedTermClassifier>(this);
}

EqItpMap::EqItpMap(TermManager *tm) : mgr(tm), simplifier(tm ? std::make_unique<StdTermSimplifier>(*tm) : nullptr) {}

// Defined here because destroying the simplifier needs its complete type, which the header only
// declares.
EqItpMap::~EqItpMap() = default;

void EqItpMap::tell(const Entry &e)
{
    // For x = y split through s, A learns (= x s) and B learns (= y s).
    classifier_->add_a_formula(make_interface_equality(mgr, e.a_side, e.shared));
    classifier_->add_b_formula(make_interface_equality(mgr, e.b_side, e.shared));
}

void EqItpMap::insert(const Term *key, const Entry &e)
{
    entries[key] = e;
    if (classifier_) tell(e);
}

void EqItpMap::set_classifier(TermClassifier *c)
{
    // Reinstalling the current classifier returns early, so it is not told its entries twice.
    if (c == classifier_) return;
    classifier_ = c;
    // a new classifier learns every split made so far
    if (c)
        for (auto &kv : entries) tell(kv.second);
}

const EqItpMap::Entry *EqItpMap::find(const Term *key) const
{
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}

std::vector<const Term *> EqItpMap::keys() const
{
    std::vector<const Term *> out;
    for (auto &kv : entries) out.push_back(kv.first);
    return out;
}

void EqItpMap::dump(std::ostream &os) const
{
    os << "BEGING EQ ITP MAP\n";
    for (const auto &[key, e] : entries) {
        os << mgr->term_to_string(key) << " ->" << "\n    A: " << mgr->term_to_string(e.a_side) << "\n    B: "
           << mgr->term_to_string(e.b_side) << "\n    C: " << mgr->term_to_string(e.shared) << "\n";
    }
    os << "END EQ ITP MAP" << std::endl;
}

void EqItpMap::dump() const
{
    dump(std::cout);
}

} // namespace drev::itp
