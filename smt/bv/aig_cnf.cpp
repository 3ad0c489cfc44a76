#include "smt/bv/aig_cnf.h"

#include "smt/aig/aig_cuts.h"

#include <optional>

namespace drev::bv {

namespace {

// How the sink makes a node's fresh variable (ClauseSink): an ordinary one,
// one its clauses define from earlier ones, or a gate's.
enum class Fresh { plain, defined, gate };

// The literal of a node that has none yet: the preset literal for the preset
// node, else a fresh variable; entered into the map and the open scope.
// `complemented` hands the fresh variable's negation instead (the preset
// literal is taken as it is).
int assign(CnfContext &ctx, const AigNode *n, bool complemented = false, Fresh kind = Fresh::plain)
{
    int lit = 0;
    if (ctx.preset_literal != 0 && n == ctx.preset_node) {
        lit = ctx.preset_literal;
    } else {
        ClauseSink &sink = *ctx.sink;
        lit = kind == Fresh::defined ? sink.new_defined_variable()
              : kind == Fresh::gate  ? sink.new_gate_variable()
                                     : sink.new_variable();
        if (complemented) {
            lit = -lit;
        }
    }
    (*ctx.literal_map)[n] = lit;
    if (ctx.scope) {
        ctx.scope->push_back(n);
    }
    return lit;
}

bool mapped(const CnfContext &ctx, const AigNode *n)
{
    return ctx.literal_map->find(n) != ctx.literal_map->end();
}

int literal_of(const CnfContext &ctx, AigLiteral l)
{
    const int v = ctx.literal_map->find(aig_node(l))->second;
    return aig_is_negated(l) ? -v : v;
}

void set_output(CnfContext &ctx, AigLiteral root)
{
    ctx.output = literal_of(ctx, root);
}

// The leaves of the super-gate rooted at n: chains of uncomplemented AND
// nodes used once and not yet mapped are merged into one wide AND.
template <class Visit>
void super_gate_leaves(const CnfContext &ctx, const AigNode *n, const AigManager::ReferenceMap &refs,
                       std::vector<AigLiteral> &work, Visit visit)
{
    work.clear();
    work.push_back(n->child1);
    work.push_back(n->child0);
    while (!work.empty()) {
        const AigLiteral c = work.back();
        work.pop_back();
        const AigNode *k = aig_node(c);
        const auto r = refs.find(k);
        const bool leaf = mapped(ctx, k) || aig_is_negated(c) || k->is_leaf() ||
                          (r != refs.end() && r->second > 1);
        if (leaf) {
            visit(c);
        } else {
            work.push_back(k->child1);
            work.push_back(k->child0);
        }
    }
}

// The context's scratch tables, emptied (a large table is replaced rather
// than emptied bucket by bucket), or `local` when the context has none.
CnfScratch &scratch_of(CnfContext &ctx, std::optional<CnfScratch> &local)
{
    if (!ctx.scratch) {
        return local.emplace();
    }
    CnfScratch &s = *ctx.scratch;
    empty_for_reuse(s.references);
    for (auto &entry : s.cuts) {
        if (s.spare_lists.size() >= 4096) {
            break;
        }
        s.spare_lists.push_back(std::move(entry.second));
        s.spare_lists.back().clear();
    }
    empty_for_reuse(s.cuts);
    s.stack.clear();
    s.work.clear();
    s.collected.clear();
    return s;
}

} // namespace

void tseitin_cnf(AigManager &aig, AigLiteral root, CnfContext &ctx)
{
    std::optional<CnfScratch> local;
    CnfScratch &scratch = scratch_of(ctx, local);
    std::vector<AigLiteral> &stack = scratch.stack, &work = scratch.work, leaves;
    AigManager::ReferenceMap &refs = scratch.references;
    aig.count_references(stack, root, refs);
    stack.push_back(root);
    while (!stack.empty()) {
        const AigNode *n = aig_node(stack.back());
        if (mapped(ctx, n)) {
            stack.pop_back();
            continue;
        }
        if (n->is_leaf()) {
            assign(ctx, n);
            continue;
        }
        bool pushed = false;
        super_gate_leaves(ctx, n, refs, work, [&](AigLiteral c) {
            if (!mapped(ctx, aig_node(c))) {
                stack.push_back(c);
                pushed = true;
            }
        });
        if (pushed) {
            continue;
        }
        leaves.clear();
        super_gate_leaves(ctx, n, refs, work, [&](AigLiteral c) { leaves.push_back(c); });
        // v is defined by the clauses below from the leaves, which have
        // literals already
        const int v = assign(ctx, n, false, Fresh::gate);
        ClauseSink &sink = *ctx.sink;
        for (AigLiteral l : leaves) {
            sink.add_two_literal_clause(-v, literal_of(ctx, l));
        }
        sink.clause.clear();
        sink.clause.push_back(v);
        for (AigLiteral l : leaves) {
            sink.clause.push_back(-literal_of(ctx, l));
        }
        sink.add_clause();
    }
    set_output(ctx, root);
}

namespace {

std::size_t cut_limit(std::size_t nodes)
{
    if (nodes <= 100000) return 10;
    if (nodes <= 500000) return 8;
    if (nodes <= 1000000) return 5;
    return 4;
}

void enumerate_cuts(const AigManager &aig, AigLiteral root, const CnfContext &ctx, std::size_t limit,
                    AigManager::CutMap &cuts, std::vector<AigManager::CutList> &spare)
{
    // an empty list, with the storage of a spare one when there is one
    auto new_list = [&] {
        AigManager::CutList list;
        if (!spare.empty()) {
            list.swap(spare.back());
            spare.pop_back();
        }
        return list;
    };
    const AigNode *constant = aig_node(aig.true_literal());
    AigCut constant_cut;
    constant_cut.truth_table = 0xFFFF;
    cuts[constant] = {constant_cut};
    std::vector<const AigNode *> stack{aig_node(root)};
    while (!stack.empty()) {
        const AigNode *n = stack.back();
        if (cuts.contains(n)) {
            stack.pop_back();
            continue;
        }
        if (n->is_leaf() || mapped(ctx, n)) {
            AigManager::CutList &list = cuts.emplace(n, new_list()).first->second;
            list.push_back(AigCut::trivial(n));
            stack.pop_back();
            continue;
        }
        const AigNode *n0 = aig_node(n->child0), *n1 = aig_node(n->child1);
        const auto i0 = cuts.find(n0), i1 = cuts.find(n1);
        if (i0 == cuts.end() || i1 == cuts.end()) {
            if (i0 == cuts.end()) stack.push_back(n0);
            if (i1 == cuts.end()) stack.push_back(n1);
            continue;
        }
        stack.pop_back();
        AigManager::CutList list = new_list();
        list.push_back(AigCut::trivial(n));
        // Entries of the map never move, so the children's lists are read in
        // place while n's list is inserted.
        const AigManager::CutList &l0 = i0->second, &l1 = i1->second;
        for (const AigCut &c0 : l0) {
            for (const AigCut &c1 : l1) {
                if (list.size() >= limit) break;
                AigCut c;
                if (!c0.merge(c1, c)) continue;
                if (c.filter_dominated(list)) continue;
                c.truth_table = c.and_truth_table(c0, aig_is_negated(n->child0), c1, aig_is_negated(n->child1));
                if (c.minimize_support(true)) {
                    c.filter_dominated(list);
                }
                list.push_back(c);
            }
            if (list.size() >= limit) break;
        }
        cuts.emplace(n, std::move(list));
    }
}

} // namespace

void cut_cnf(AigManager &aig, AigLiteral root, CnfContext &ctx)
{
    if (!aig.structure_library()) {
        auto *lib = new AigStructureLibrary();
        aig.load_structure_library(*lib);
        aig.set_structure_library(lib);
    }
    const AigStructureLibrary &lib = *aig.structure_library();
    std::optional<CnfScratch> local;
    CnfScratch &scratch = scratch_of(ctx, local);
    std::vector<AigLiteral> &stack = scratch.stack;
    AigManager::ReferenceMap &refs = scratch.references;
    aig.count_references(stack, root, refs);
    AigManager::CutMap &cuts = scratch.cuts;
    enumerate_cuts(aig, root, ctx, cut_limit(refs.size()), cuts, scratch.spare_lists);
    aig.select_best_cuts(stack, root, cuts, refs, lib);
    std::vector<const AigNode *> &collected = scratch.collected;
    aig.collect_mapped_nodes(stack, root, cuts, collected);

    ClauseSink &sink = *ctx.sink;
    auto lit_of_node = [&](const AigNode *n) {
        auto it = ctx.literal_map->find(n);
        return it != ctx.literal_map->end() ? it->second : assign(ctx, n);
    };
    for (auto it = collected.rbegin(); it != collected.rend(); ++it) {
        const AigNode *n = *it;
        const int y = lit_of_node(n);
        const AigCut &c = cuts[n][0];
        if (c.size == 0) {
            sink.clause.clear();
            sink.clause.push_back(c.truth_table != 0 ? y : -y);
            sink.add_clause();
            continue;
        }
        int leaf_lit[4] = {0, 0, 0, 0};
        for (int i = 0; i < c.size; ++i) {
            leaf_lit[i] = lit_of_node(c.leaves[i]);
        }
        for (int pass = 0; pass < 2; ++pass) {
            const std::uint16_t t = pass == 0 ? static_cast<std::uint16_t>(~c.truth_table) : c.truth_table;
            for (std::uint8_t code : lib.entry(t)) {
                sink.clause.clear();
                sink.clause.push_back(pass == 0 ? -y : y);
                int digits = code;
                for (int leaf = 3; leaf >= 0; --leaf, digits /= 3) {
                    const int d = digits % 3;
                    if (d == 2) continue;
                    sink.clause.push_back(d == 1 ? -leaf_lit[leaf] : leaf_lit[leaf]);
                }
                sink.add_clause();
            }
        }
    }
    if (!mapped(ctx, aig_node(root))) {
        assign(ctx, aig_node(root));
    }
    set_output(ctx, root);
}


// Why word equalities get a conversion of their own: on array problems the
// index and element equalities are most of what is converted, and each is a
// chain of ANDs over one equivalence per bit between two words of leaves
// (inputs, or bits converted before). Mapped through cuts, every node of
// that chain enumerates, rates and filters up to the cut limit's worth of
// cuts only to end at about five clauses per bit, the cost of spelling the
// chain out as one wide AND (k + 1 clauses) over the equivalences (four
// clauses each, the cover of their cut over the two bits). So such an
// equality is written as that wide AND and each equivalence over its two
// bits. The case stays narrow on purpose: as soon as a bit is a circuit not
// yet converted, the whole equality goes through cut_cnf, whose cut choice
// sees the circuit and the chain together. The nodes that receive a literal
// here (the root, the equivalences, the leaves) are defined exactly, as every
// mapped node is, so later conversions may take them as leaves; the chain's
// inner nodes get none.
namespace {

// A node that needs no conversion of its cone: an input or the constant, or
// a node converted before.
bool converted_or_leaf(const CnfContext &ctx, const AigNode *n) { return n->is_leaf() || mapped(ctx, n); }

// The DPLL literal of a literal whose node is converted or a leaf.
int leaf_literal(AigManager &aig, AigLiteral l, CnfContext &ctx)
{
    const AigNode *n = aig_node(l);
    if (n->is_constant()) {
        return l == aig.true_literal() ? 1 : -1;
    }
    if (!mapped(ctx, n)) {
        assign(ctx, n);
    }
    return literal_of(ctx, l);
}

} // namespace

bool equality_cut_cnf(AigManager &aig, AigLiteral root, CnfContext &ctx)
{
    std::optional<CnfScratch> local;
    CnfScratch &scratch = ctx.scratch ? *ctx.scratch : local.emplace();
    std::vector<AigLiteral> &bits = scratch.work, &stack = scratch.stack;
    bits.clear();
    stack.assign(1, root);
    // The operands of the AND at the root. A word equality is a run of
    // uncomplemented AND nodes over the bit equivalences (complemented
    // nodes) or over bits themselves (where the other side is a constant);
    // reading them off the graph spares building them again. Any descent
    // gives the root's function as the AND of what it stops at, so nothing
    // here depends on the run's exact shape; the bound only keeps a root
    // that is no word equality from being walked at length.
    for (std::size_t inner = 0; !stack.empty();) {
        const AigLiteral l = stack.back();
        stack.pop_back();
        const AigNode *n = aig_node(l);
        if (aig_is_negated(l) || n->is_leaf()) {
            bits.push_back(l);
            continue;
        }
        if (++inner > 4096) {
            stack.clear();
            return false;
        }
        stack.push_back(n->child1);
        stack.push_back(n->child0);
    }
    for (AigLiteral p : bits) {
        const AigNode *n = aig_node(p);
        AigLiteral u = 0, v = 0;
        if (!converted_or_leaf(ctx, n) &&
            !(aig_exclusive_or_operands(n, u, v) && converted_or_leaf(ctx, aig_node(u)) &&
              converted_or_leaf(ctx, aig_node(v)))) {
            return false;
        }
    }
    ClauseSink &sink = *ctx.sink;
    std::vector<int> &operands = scratch.literals;
    operands.clear();
    for (AigLiteral p : bits) {
        const AigNode *n = aig_node(p);
        AigLiteral u = 0, v = 0;
        if (!converted_or_leaf(ctx, n)) {
            aig_exclusive_or_operands(n, u, v);
            const int lu = leaf_literal(aig, u, ctx), lv = leaf_literal(aig, v, ctx);
            // The variable names the equivalence (true when the two bits are
            // equal), in the sense of the direct clausifier's equality
            // variables; n, the exclusive or, takes its negation. Only the
            // search sees the difference: it measured faster on the array
            // families (swap chains) and no slower elsewhere.
            const int y = assign(ctx, n, true, Fresh::defined);
            sink.add_three_literal_clause(-y, lu, lv);
            sink.add_three_literal_clause(-y, -lu, -lv);
            sink.add_three_literal_clause(y, -lu, lv);
            sink.add_three_literal_clause(y, lu, -lv);
        }
        operands.push_back(leaf_literal(aig, p, ctx));
    }
    if (!mapped(ctx, aig_node(root))) {
        assign(ctx, aig_node(root));
        const int r = literal_of(ctx, root);
        for (int p : operands) {
            sink.add_two_literal_clause(-r, p);
        }
        sink.clause.clear();
        sink.clause.push_back(r);
        for (int p : operands) {
            sink.clause.push_back(-p);
        }
        sink.add_clause();
    }
    set_output(ctx, root);
    return true;
}

} // namespace drev::bv
