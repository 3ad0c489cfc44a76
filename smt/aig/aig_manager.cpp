/*
 * Builds and-inverter graphs in which each pair of children exists as one node, and writes them
 * out as nested text or in the ASCII AIGER format. A conjunction is first rewritten by local rules
 * until none applies, and only then looked up in or added to the hash table. Literals carry the
 * sign, so negation needs no node, and 0 is no literal and can signal "no rule applied". Children
 * exist before their parent, which gives ids that rise from inputs to roots; the ordering of
 * children and the cut code build on that. Nodes live in the manager's pool and are not moved when
 * the table grows.
 */
#include "smt/aig/aig_manager.h"

#include <ostream>

#include "smt/aig/aig_cuts.h"

namespace drev {

namespace {

// Operand views for the rules: a leaf operand X counts as having the single
// child X itself and no second child.
struct Operand {
    AigLiteral lit;
    bool positive;
    bool is_and;
    AigLiteral c0, c1; // c1 == 0 for a leaf

    explicit Operand(AigLiteral l) : lit(l), positive(!aig_is_negated(l))
    {
        const AigNode *n = aig_node(l);
        is_and = !n->is_leaf();
        if (is_and) {
            c0 = n->child0;
            c1 = n->child1;
        } else {
            // The sign is kept: for the operand ¬v the single child is ¬v, so the rule that looks
            // for a complement finds v ∧ ¬v.
            c0 = l;
            c1 = 0;
        }
    }
    // The test on c1 keeps a leaf's empty second slot from counting as a child.
    bool has_child(AigLiteral x) const { return x == c0 || (c1 != 0 && x == c1); }
    bool has_complement_child(AigLiteral x) const { return has_child(aig_not(x)); }
};

// Some child of a is the complement of some child of b (both AND nodes).
bool complementary_children(const Operand &a, const Operand &b)
{
    return a.has_complement_child(b.c0) || a.has_complement_child(b.c1);
}

AigLiteral simplify_one_level(AigLiteral a, AigLiteral b, AigLiteral t, AigLiteral f)
{
    if (a == b) {
        return a;
    }
    if (a == f || b == f) {
        return f;
    }
    if (a == t) {
        return b;
    }
    if (b == t) {
        return a;
    }
    return 0;
}

AigLiteral simplify_two_level(AigLiteral la, AigLiteral lb, AigLiteral f)
{
    const Operand a(la), b(lb);
    // Contradiction.
    if (a.positive && a.has_complement_child(b.lit)) {
        return f;
    }
    if (b.positive && b.has_complement_child(a.lit)) {
        return f;
    }
    // Example: (x ∧ y) ∧ (¬x ∧ z) is false, as x would have to be both true and false.
    if (a.positive && b.positive && a.is_and && b.is_and && complementary_children(a, b)) {
        return f;
    }
    // Subsumption: ¬(x ∧ y) ∧ b is b when b contradicts x or y.
    if (!a.positive && b.positive) {
        // A leaf has no children to compare, so its literal itself is matched: ¬(¬v ∧ y) ∧ v is v.
        if (!b.is_and && a.is_and && (a.c0 == aig_not(b.lit) || a.c1 == aig_not(b.lit))) {
            return b.lit;
        }
        if (a.is_and && b.is_and && complementary_children(a, b)) {
            return b.lit;
        }
    }
    if (a.positive && !b.positive) {
        if (!a.is_and && b.is_and && (b.c0 == aig_not(a.lit) || b.c1 == aig_not(a.lit))) {
            return a.lit;
        }
        if (a.is_and && b.is_and && complementary_children(a, b)) {
            return a.lit;
        }
    }
    // Idempotence.
    if (a.positive && a.is_and && (b.lit == a.c0 || b.lit == a.c1)) {
        return a.lit;
    }
    if (b.positive && b.is_and && (a.lit == b.c0 || a.lit == b.c1)) {
        return b.lit;
    }
    // Resolution: ¬(x ∧ y) ∧ ¬(x ∧ ¬y) is ¬x.
    if (!a.positive && !b.positive && a.is_and && b.is_and) {
        if (a.c0 == b.c0 && a.c1 == aig_not(b.c1)) {
            return aig_not(a.c0);
        }
        if (a.c0 == b.c1 && a.c1 == aig_not(b.c0)) {
            return aig_not(a.c0);
        }
        if (a.c1 == b.c0 && a.c0 == aig_not(b.c1)) {
            return aig_not(a.c1);
        }
        if (a.c1 == b.c1 && a.c0 == aig_not(b.c0)) {
            return aig_not(a.c1);
        }
    }
    return 0;
}

// Replaces one operand by the complement of one of its own children when the
// other operand makes that child irrelevant; the replacement's node is older,
// so repeated substitution ends.
bool substitute_two_level(AigLiteral &la, AigLiteral &lb)
{
    const Operand a(la), b(lb);
    // When y must hold, ¬(x ∧ y) ∧ y equals ¬x ∧ y, so the negated AND shrinks to ¬x. Only the
    // conjunction of the pair is preserved, not the meaning of the replaced operand alone.
    if (!a.positive && a.is_and) {
        if (lb == a.c1) {
            la = aig_not(a.c0);
            return true;
        }
        if (lb == a.c0) {
            la = aig_not(a.c1);
            return true;
        }
    }
    if (!b.positive && b.is_and) {
        if (la == b.c1) {
            lb = aig_not(b.c0);
            return true;
        }
        if (la == b.c0) {
            lb = aig_not(b.c1);
            return true;
        }
    }
    // The same step with the known fact inside a positive AND: in (p ∧ q) ∧ ¬(x ∧ p), p holds, so
    // the second operand becomes ¬x.
    if (a.positive && a.is_and && !b.positive && b.is_and) {
        if (b.c1 == a.c0 || b.c1 == a.c1) {
            lb = aig_not(b.c0);
            return true;
        }
        if (b.c0 == a.c0 || b.c0 == a.c1) {
            lb = aig_not(b.c1);
            return true;
        }
    }
    if (!a.positive && a.is_and && b.positive && b.is_and) {
        if (a.c1 == b.c0 || a.c1 == b.c1) {
            la = aig_not(a.c0);
            return true;
        }
        if (a.c0 == b.c0 || a.c0 == b.c1) {
            la = aig_not(a.c1);
            return true;
        }
    }
    return false;
}

std::uint64_t key_hash(AigLiteral c0, AigLiteral c1)
{
    // The upper half of c1 is shifted out, so different pairs can share a hash; the bucket walk
    // compares both full literals. The order of the pair matters, which is why AND children are
    // sorted before the lookup.
    return static_cast<std::uint64_t>(c0) + (static_cast<std::uint64_t>(c1) << 32);
}

} // namespace

AigManager::AigManager()
    // node chunks grow to 2 MiB: a large bit-blasted problem makes its
    // hundreds of thousands of nodes in huge pages
    : pool_(sizeof(AigNode), 16, 2.0f, std::uint64_t(1) << 16), buckets_(hash_primes[0], nullptr)
{
    // The constant is the node with two empty children, made before any other. Its positive
    // literal is true, and false is the negation of the same node.
    AigLiteral c = find_or_create_node(0, 0);
    true_ = c;
    false_ = aig_not(c);
}

AigManager::~AigManager()
{
    delete library_;
    // Nodes are plain records: the pool frees their chunks.
}

void AigManager::set_structure_library(AigStructureLibrary *lib)
{
    // The manager owns the library and deletes the one it replaces. Setting the same pointer again
    // must do nothing, or the library in use would be freed.
    if (library_ != lib) {
        delete library_;
        library_ = lib;
    }
}

void AigManager::grow_table()
{
    // Nodes are relinked, not copied, so literals held by callers stay valid.
    LargeVector<AigNode *> fresh(hash_next_size(buckets_.size() + 1), nullptr);
    for (AigNode *head : buckets_) {
        while (head) {
            // Saved first, because linking the node into its new bucket overwrites next.
            AigNode *next = head->next;
            std::uint64_t b = key_hash(head->child0, head->child1) % fresh.size();
            head->next = fresh[b];
            fresh[b] = head;
            head = next;
        }
    }
    buckets_.swap(fresh);
}

AigLiteral AigManager::find_or_create_node(AigLiteral c0, AigLiteral c1)
{
    // Growth comes before the bucket is computed, since the index depends on the table size. At
    // the largest listed prime the table stops growing and the chains get longer instead.
    if (static_cast<double>(count_) / static_cast<double>(buckets_.size()) > 0.7 &&
        buckets_.size() < hash_primes[hash_prime_count - 1]) {
        grow_table();
    }
    std::uint64_t b = key_hash(c0, c1) % buckets_.size();
    for (AigNode *n = buckets_[b]; n; n = n->next) {
        if (n->child0 == c0 && n->child1 == c1) {
            return aig_literal(n);
        }
    }
    auto *n = static_cast<AigNode *>(pool_.allocate());
    // The children were made earlier, so a new node's id exceeds theirs.
    n->id = next_id_++;
    n->child0 = c0;
    n->child1 = c1;
    n->next = buckets_[b];
    buckets_[b] = n;
    ++count_;
    return aig_literal(n);
}

AigLiteral AigManager::make_input(std::int32_t index)
{
    // An input stores its index as first child and 0 as second, so it cannot meet an AND node's
    // key, whose second child is a literal. Index 0 gives the key of the constant node, so it does
    // not name an input.
    return find_or_create_node(static_cast<AigLiteral>(static_cast<std::int64_t>(index)), 0);
}

AigLiteral AigManager::find_or_create_and(AigLiteral a, AigLiteral b)
{
    // Ordering by id makes a ∧ b and b ∧ a the same node.
    if (aig_node(b)->id < aig_node(a)->id) {
        std::swap(a, b);
    }
    return find_or_create_node(a, b);
}

AigLiteral AigManager::make_and(AigLiteral a, AigLiteral b)
{
    // Each substitution may open the way for another rule, so all of them are tried again. For n =
    // x ∧ y, n ∧ ¬n first becomes n ∧ ¬x, and the contradiction rule then gives false.
    for (;;) {
        if (AigLiteral r = simplify_one_level(a, b, true_, false_)) {
            return r;
        }
        if (AigLiteral r = simplify_two_level(a, b, false_)) {
            return r;
        }
        if (!substitute_two_level(a, b)) {
            break;
        }
    }
    return find_or_create_and(a, b);
}

std::string AigManager::to_string(AigLiteral root) const
{
    // Count the uses of every AND node of the cone, to know which ones are
    // shared and get a label.
    HashMap<const AigNode *, std::uint32_t> uses;
    std::vector<const AigNode *> work{aig_node(root)};
    uses[aig_node(root)] = 1;
    while (!work.empty()) {
        const AigNode *n = work.back();
        work.pop_back();
        if (n->is_leaf()) {
            continue;
        }
        for (AigLiteral c : {n->child0, n->child1}) {
            // Each edge counts as a use, but a node is queued at its first use only, so its
            // children are counted once.
            if (uses[aig_node(c)]++ == 0) {
                work.push_back(aig_node(c));
            }
        }
    }
    // Iterative printer: each frame is a literal and the stage reached in it.
    struct Frame {
        AigLiteral lit;
        int stage;
    };
    HashSet<const AigNode *> printed;
    std::string out;
    std::vector<Frame> stack{{root, 0}};
    while (!stack.empty()) {
        Frame &f = stack.back();
        const AigNode *n = aig_node(f.lit);
        if (aig_is_negated(f.lit)) {
            if (f.stage == 0) {
                out += "(not ";
                // The stage is set before the push: push_back may move the frames, and f would
                // then refer to freed memory. The AND stages below keep the same order.
                f.stage = 1;
                stack.push_back({aig_positive(f.lit), 0});
            } else {
                out += ')';
                stack.pop_back();
            }
            continue;
        }
        if (n->is_leaf()) {
            out += 'v';
            out += std::to_string(n->input_index());
            stack.pop_back();
            continue;
        }
        const bool shared = uses[n] > 1;
        switch (f.stage) {
        case 0:
            // A shared node is written in full once, as "#12=(and v1 v2)", and as "#12#" from then
            // on. Without the labels, the text could grow exponentially with the depth of the
            // graph.
            if (shared && printed.find(n) != printed.end()) {
                out += '#' + std::to_string(n->id) + '#';
                stack.pop_back();
                break;
            }
            if (shared) {
                printed.insert(n);
                out += '#' + std::to_string(n->id) + '=';
            }
            out += "(and ";
            f.stage = 1;
            stack.push_back({n->child0, 0});
            break;
        case 1:
            out += ' ';
            f.stage = 2;
            stack.push_back({n->child1, 0});
            break;
        default:
            out += ')';
            stack.pop_back();
            break;
        }
    }
    return out;
}

void AigManager::write_aag(AigLiteral root, std::ostream &out) const
{
    const AigNode *r = aig_node(root);
    // The format reserves variable 0 for the constants, literal 0 being false and 1 true, so a
    // constant root needs no inputs or gates.
    if (r->is_constant()) {
        out << "aag 0 0 0 1 0\n" << (aig_is_negated(root) ? 0 : 1) << "\n";
        return;
    }
    HashMap<const AigNode *, std::uint64_t> number;
    std::vector<const AigNode *> inputs, ands, stack{r};
    // Numbers start at 1 because 0 belongs to the constant.
    std::uint64_t next = 1;
    while (!stack.empty()) {
        const AigNode *n = stack.back();
        // A node with several parents can be on the stack more than once; only the first visit
        // numbers it.
        if (number.find(n) != number.end()) {
            stack.pop_back();
            continue;
        }
        if (n->is_leaf()) {
            number[n] = next++;
            inputs.push_back(n);
            stack.pop_back();
            continue;
        }
        const AigNode *n0 = aig_node(n->child0), *n1 = aig_node(n->child1);
        const bool had0 = number.find(n0) != number.end();
        if (!had0) {
            stack.push_back(n0);
        }
        if (number.find(n1) != number.end()) {
            // A node is numbered only when both children had numbers on arrival. Otherwise it
            // stays below the children just pushed and is looked at again, so gates are listed
            // after the gates they use.
            if (had0) {
                stack.pop_back();
                number[n] = next++;
                ands.push_back(n);
            }
        } else {
            stack.push_back(n1);
        }
    }
    auto lit = [&](AigLiteral l) { return 2 * number[aig_node(l)] + (aig_is_negated(l) ? 1 : 0); };
    // Inputs and gates share one run of numbers without gaps, so their sum is also the highest
    // variable. For ¬(x ∧ y) the second child gets 1, the first 2 and the gate 3: the header is
    // "aag 3 2 0 1 1", the output 7 and the gate line "6 4 2".
    out << "aag " << inputs.size() + ands.size() << ' ' << inputs.size() << " 0 1 " << ands.size() << '\n';
    for (const AigNode *n : inputs) {
        out << 2 * number[n] << '\n';
    }
    out << lit(root) << '\n';
    for (const AigNode *n : ands) {
        out << 2 * number[n] << ' ' << lit(n->child0) << ' ' << lit(n->child1) << '\n';
    }
}

} // namespace drev
