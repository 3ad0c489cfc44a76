/*
 * Converts between terms and AIG literals with explicit stacks instead of recursion, so deep
 * formulas do not use up the call stack. In both directions an item stays on the stack until its
 * operands are in a cache that lives for one call, and is then built and popped. The two atom maps
 * outlive the calls and are filled together by atom_literal, which is what lets to_term turn
 * inputs made by to_aig back into their terms.
 */
#include "smt/aig/term_aig_converter.h"

#include <vector>

#include "smt/utils/exception.h"

namespace drev {

TermAigConverter::TermAigConverter(TermManager &tm, AigManager *aig)
    : tm_(tm), aig_(aig ? aig : new AigManager()), owns_manager_(aig == nullptr)
{
}

// Literals are node addresses, so those from an owned manager must not be used once the converter
// is gone. A manager passed in is left to its owner.
TermAigConverter::~TermAigConverter()
{
    if (owns_manager_) {
        delete aig_;
    }
}

AigLiteral TermAigConverter::atom_literal(const Term *t)
{
    auto it = atom_to_index_.find(t);
    if (it != atom_to_index_.end()) {
        return aig_->make_input(it->second);
    }
    // The counter is shared with take_fresh_index, so atom indices are unique but may have gaps.
    const std::int32_t index = next_index_++;
    atom_to_index_[t] = index;
    index_to_atom_[index] = t;
    return aig_->make_input(index);
}

const Term *TermAigConverter::atom_of_index(std::int32_t index) const
{
    auto it = index_to_atom_.find(index);
    return it == index_to_atom_.end() ? nullptr : it->second;
}

AigLiteral TermAigConverter::to_aig(const Term *root)
{
    HashMap<const Term *, AigLiteral> cache;
    // Seeding the constants keeps the true and false terms from being numbered as atoms.
    cache[tm_.get_true_term()] = aig_->true_literal();
    cache[tm_.get_false_term()] = aig_->false_literal();
    std::vector<const Term *> stack{root};
    while (!stack.empty()) {
        const Term *t = stack.back();
        // A term shared by several parents can be pushed more than once before it is built; later
        // copies are dropped here.
        if (cache.find(t) != cache.end()) {
            stack.pop_back();
            continue;
        }
        const SymbolTag tag = tm_.symbol_tag(t->get_symbol());
        const bool connective = tag == SymbolTag::AND || tag == SymbolTag::OR || tag == SymbolTag::NOT ||
                                tag == SymbolTag::IFF;
        AigLiteral lit;
        if (connective) {
            const std::uint64_t n = tag == SymbolTag::NOT ? 1 : 2;
            AigLiteral l[2] = {0, 0};
            bool pushed = false;
            for (std::uint64_t i = 0; i < n; ++i) {
                auto it = cache.find(t->get_arg(i));
                if (it == cache.end()) {
                    stack.push_back(t->get_arg(i));
                    pushed = true;
                } else {
                    l[i] = it->second;
                }
            }
            // The term is still on the stack below its operands and is looked at again once they
            // are cached.
            if (pushed) {
                continue;
            }
            switch (tag) {
            case SymbolTag::AND:
                lit = aig_->make_and(l[0], l[1]);
                break;
            case SymbolTag::OR:
                lit = aig_not(aig_->make_and(aig_not(l[0]), aig_not(l[1])));
                break;
            case SymbolTag::NOT:
                lit = aig_not(l[0]);
                break;
            // Only IFF gets here, since connective admits just four tags. The three ANDs have the
            // shape aig_iff builds, so equal equivalences share nodes. With l[0] true and l[1]
            // false, d and e are both false and the result is ¬(true ∧ true) = false.
            default: {
                const AigLiteral d = aig_->make_and(aig_not(l[0]), aig_not(l[1]));
                const AigLiteral e = aig_->make_and(l[0], l[1]);
                lit = aig_not(aig_->make_and(aig_not(e), aig_not(d)));
                break;
            }
            }
        } else {
            lit = atom_literal(t);
        }
        stack.pop_back();
        cache[t] = lit;
    }
    return cache[root];
}

// The cache is keyed by literal, so a node and its complement have separate entries, and the
// complement is derived from the positive one.
const Term *TermAigConverter::to_term(AigLiteral root)
{
    HashMap<AigLiteral, const Term *> cache;
    cache[aig_->true_literal()] = tm_.get_true_term();
    cache[aig_->false_literal()] = tm_.get_false_term();
    auto is_not = [&](const Term *t) { return tm_.symbol_tag(t->get_symbol()) == SymbolTag::NOT; };
    std::vector<AigLiteral> stack{root};
    while (!stack.empty()) {
        const AigLiteral x = stack.back();
        if (cache.find(x) != cache.end()) {
            stack.pop_back();
            continue;
        }
        const Term *result;
        if (aig_is_negated(x)) {
            auto it = cache.find(aig_not(x));
            if (it == cache.end()) {
                stack.push_back(aig_not(x));
                continue;
            }
            const Term *t = it->second;
            // Turns ¬(¬p ∧ ¬q) back into p ∨ q. The test looks at the term already built for the
            // positive literal, not at the node's children. An equivalence is not recognised and
            // comes back as its AND, OR and NOT parts.
            if (tm_.symbol_tag(t->get_symbol()) == SymbolTag::AND && is_not(t->get_arg(0)) &&
                is_not(t->get_arg(1))) {
                result = tm_.make_or(t->get_arg(0)->get_arg(0), t->get_arg(1)->get_arg(0));
            } else {
                result = tm_.make_not(t);
            }
        } else {
            const AigNode *n = aig_node(x);
            if (n->is_leaf()) {
                result = atom_of_index(n->input_index());
                // Null also covers indices handed out by take_fresh_index, which have no atom.
                if (!result) {
                    throw Exception("AIG input " + std::to_string(n->input_index()) +
                                    " was not made by this term converter");
                }
            } else {
                auto i0 = cache.find(n->child0), i1 = cache.find(n->child1);
                if (i0 == cache.end() || i1 == cache.end()) {
                    if (i0 == cache.end()) {
                        stack.push_back(n->child0);
                    }
                    if (i1 == cache.end()) {
                        stack.push_back(n->child1);
                    }
                    continue;
                }
                result = tm_.make_and(i0->second, i1->second);
            }
        }
        stack.pop_back();
        cache[x] = result;
    }
    return cache[root];
}

// Lists every atom the converter has numbered, including those that do not occur in l.
std::string TermAigConverter::to_string(AigLiteral l) const
{
    std::string out = aig_->to_string(l);
    out += '\n';
    for (const auto &e : index_to_atom_) {
        out += std::to_string(e.first) + " --> " + term_head_to_string(e.second) + "\n";
    }
    return out;
}

} // namespace drev
