// The theory manager's interpolation, splitting and proof conversion of
// theory proofs, over small stand-ins: solvers whose proof data name their
// interpolant and how they split, a partition that logs what it is told and
// classifies from a table, and a proof manager that builds plain nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "smt/itp/atom_classifier.h"
#include "smt/theory/interface_eq.h"
#include "smt/theory/itp_services.h"
#include "smt/theory/theory_manager.h"

using namespace drev;

namespace {

// Proof data of the stand-in solver: its interpolant, and optionally an
// AB-mixed equality it cuts in two (with the parts' interpolants).
struct Data : proof::Proof {
    const Term *itp = nullptr;
    const Term *cut = nullptr; // key of the split, null: never splits
    itp::EqItpMap::Entry entry;
    const Term *itp_a = nullptr, *itp_b = nullptr;
    bool no_node = false;
    std::string name;
};

Data *data(const std::string &name, const Term *itp)
{
    auto *d = new Data;
    d->name = name;
    d->itp = itp;
    return d;
}

// data that cuts `key` through the entry's shared term into parts with the
// interpolants ia and ib
Data *cutting(const std::string &name, const Term *itp, const Term *key, itp::EqItpMap::Entry entry,
              const Term *ia, const Term *ib)
{
    Data *d = data(name, itp);
    d->cut = key;
    d->entry = entry;
    d->itp_a = ia;
    d->itp_b = ib;
    return d;
}

class Solver : public TheorySolver {
public:
    explicit Solver(TermManager *tm) : TheorySolver(tm) {}
    const char *get_name() const override { return "stand-in"; }
    const Term *get_interpolant(itp::TermClassifier *, proof::Proof *p) override
    {
        return static_cast<Data *>(p)->itp;
    }
    std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier *, proof::Proof *p,
                                                          itp::EqItpMap *splits) override
    {
        auto *d = static_cast<Data *>(p);
        if (!d->cut) {
            p->retain();
            return {p, nullptr};
        }
        splits->insert(d->cut, d->entry);
        return {data(d->name + "/A", d->itp_a), data(d->name + "/B", d->itp_b)};
    }
    ProofNode *export_proof(ProofManager *pm, proof::Proof *p) override;
};

class Partition : public itp::TermClassifier {
public:
    void add_a_formula(const Term *t) override { log.push_back("A " + term_to_string(t)); }
    void add_b_formula(const Term *t) override { log.push_back("B " + term_to_string(t)); }
    void add_atom(int var) override { log.push_back("atom " + std::to_string(var)); }
    itp::Partition classify(const Term *t, bool) override
    {
        auto it = classes.find(t);
        return it == classes.end() ? itp::AB_COMMON : it->second;
    }
    std::vector<std::string> log;
    std::map<const Term *, itp::Partition> classes;
};

class Sides : public itp::AtomClassifier {
public:
    int term_side(const Term *t) override
    {
        auto it = sides.find(t);
        return it == sides.end() ? 2 : it->second;
    }
    std::map<const Term *, int> sides;
};

class Graph : public ProofManager {
public:
    ProofNode *find_node(proof::Proof *p) override
    {
        auto it = cache.find(p);
        return it == cache.end() ? nullptr : it->second;
    }
    void cache_node(proof::Proof *p, ProofNode *n) override { cache[p] = n; }
    ProofNode *make_node(const char *name, size_t count, ProofNode *const *children) override
    {
        nodes.push_back(std::make_unique<ProofNode>());
        ProofNode *n = nodes.back().get();
        n->id = nodes.size();
        n->name = name;
        n->children.assign(children, children + count);
        return n;
    }
    ProofNode *make_term_leaf(const Term *t) override
    {
        ProofNode *&leaf = leaves[t];
        if (!leaf) {
            nodes.push_back(std::make_unique<ProofNode>());
            leaf = nodes.back().get();
            leaf->id = nodes.size();
            leaf->term = t;
        }
        return leaf;
    }
    std::map<proof::Proof *, ProofNode *> cache;
    std::map<const Term *, ProofNode *> leaves;
    std::vector<std::unique_ptr<ProofNode>> nodes;
};

ProofNode *Solver::export_proof(ProofManager *pm, proof::Proof *p)
{
    auto *d = static_cast<Data *>(p);
    if (d->no_node) return nullptr;
    ProofNode *n = pm->make_node_from_vector("stand-in", {});
    // the name travels in a leaf of the interpolant, for the checks
    n->children.push_back(pm->make_term_leaf(d->itp));
    return n;
}

struct Fixture {
    TermManager tm;
    Configuration config;
    DpllSolver dpll{config.dpll, &tm};
    TheoryManager mgr{config.theory, &tm, &dpll};
    Solver euf{&tm}, la{&tm};
    Sides sides;
    const Type *real = tm.get_real_type();
    const Term *var(const std::string &n) { return tm.make_constant(tm.make_symbol(n, real)); }
    const Term *prop(const std::string &n) { return tm.make_constant(tm.make_symbol(n, tm.get_bool_type())); }
    const Term *eq(const Term *a, const Term *b) { return make_interface_equality(&tm, a, b); }
    dpll::proof::TheoryProof *wrap(TheorySolver *s, proof::Proof *d) { return new dpll::proof::TheoryProof(s, d); }
    // a chain of the arithmetic solver over final data and (equality, euf
    // data) links, wrapped as the manager wraps a solver's conflict proof
    dpll::proof::TheoryProof *chain(Data *final_data, std::vector<std::pair<std::pair<const Term *, const Term *>, Data *>> links)
    {
        auto *c = new proof::TheoryCombinationChain(wrap(&la, final_data));
        for (auto &[terms, d] : links) c->add_link(new TheoryEq(terms.first, terms.second), wrap(&euf, d));
        return wrap(&la, c);
    }
    Fixture()
    {
        dpll.set_theory_manager(&mgr);
        mgr.set_atom_classifier(&sides);
    }
};

const proof::TheoryCombinationChain *chain_in(proof::Proof *p)
{
    auto *tp = dynamic_cast<dpll::proof::TheoryProof *>(p);
    return tp ? dynamic_cast<const proof::TheoryCombinationChain *>(tp->proof()) : nullptr;
}

std::string itp_of(proof::Proof *p)
{
    auto *tp = dynamic_cast<dpll::proof::TheoryProof *>(p);
    auto *d = tp ? dynamic_cast<Data *>(tp->proof()) : nullptr;
    return d ? term_to_string(d->itp) : "?";
}

} // namespace

TEST(TheoryInterpolation, WithoutAnAtomClassifierNothingIsInterpolated)
{
    TermManager tm;
    Configuration config;
    DpllSolver dpll(config.dpll, &tm);
    TheoryManager mgr(config.theory, &tm, &dpll);
    Solver s(&tm);
    Partition part;
    itp::EqItpMap splits(&tm);
    proof::Proof *p = new dpll::proof::TheoryProof(&s, data("d", tm.get_true_term()));
    for (int op = 0; op < 2; ++op) {
        try {
            if (op == 0)
                mgr.get_interpolant(&part, p);
            else
                mgr.split_mixed_proof(&part, p, &splits);
            ADD_FAILURE() << "no error, operation " << op;
        } catch (const TheoryManager::error &e) {
            EXPECT_STREQ(e.what(), "no AtomClassifier available");
        }
    }
    proof::Proof::release(p);
}

TEST(TheoryInterpolation, SolverProofsGoToTheirSolverAndCardinalityProofsFail)
{
    Fixture f;
    Partition part;
    itp::EqItpMap splits(&f.tm);
    const Term *i = f.prop("i");
    proof::Proof *p = f.wrap(&f.la, data("d", i));
    EXPECT_EQ(f.mgr.get_interpolant(&part, p), i);
    auto [a, b] = f.mgr.split_mixed_proof(&part, p, &splits);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(dynamic_cast<dpll::proof::TheoryProof *>(a)->solver(), &f.la);
    EXPECT_EQ(itp_of(a), "i");
    proof::Proof::release(a);
    proof::Proof::release(p);

    proof::Proof *card = f.wrap(nullptr, data("card", i));
    EXPECT_THROW(
        {
            try {
                f.mgr.get_interpolant(&part, card);
            } catch (const Exception &e) {
                EXPECT_STREQ(e.what(), "interpolation not supported for cardinality constraints");
                throw;
            }
        },
        Exception);
    EXPECT_THROW(f.mgr.split_mixed_proof(&part, card, &splits), Exception);
    Graph g;
    EXPECT_EQ(f.mgr.get_proof_node(&g, card), nullptr);
    proof::Proof::release(card);
}

TEST(TheoryInterpolation, ChainInterpolants)
{
    Fixture f;
    const Term *x = f.var("x"), *y = f.var("y"), *z = f.var("z"), *m = f.var("m");
    const Term *i0 = f.prop("i0"), *ia = f.prop("ia"), *ib = f.prop("ib"), *j1 = f.prop("j1"), *j2 = f.prop("j2");

    // no links: the final sub-proof's first part
    {
        Partition part;
        Data *fin = cutting("final", i0, f.eq(x, y), {x, y, m}, ia, ib);
        proof::Proof *p = f.chain(fin, {});
        EXPECT_EQ(f.mgr.get_interpolant(&part, p), ia);
        proof::Proof::release(p);
    }
    // links: B-local or common equalities are conjoined, A-local ones
    // disjoined, in link order; an equality with an engine variable goes to
    // the partition as that atom, the others by their side
    {
        Partition part;
        int v;
        const Term *exy = f.eq(x, y), *eyz = f.eq(y, z), *exz = f.eq(x, z);
        ASSERT_TRUE(f.dpll.var_for_term(exy, v));
        f.sides.sides[eyz] = 0;
        f.sides.sides[x] = 1;
        part.classes[eyz] = itp::A_LOCAL;
        part.classes[exy] = itp::B_LOCAL;
        proof::Proof *p = f.chain(data("final", i0), {{{x, y}, data("l1", j1)}, {{y, z}, data("l2", j2)}});
        EXPECT_EQ(f.mgr.get_interpolant(&part, p), f.tm.make_or(f.tm.make_and(i0, j1), j2));
        std::vector<std::string> told{"atom " + std::to_string(v), "A " + term_to_string(eyz)};
        EXPECT_EQ(part.log, told);
        proof::Proof::release(p);

        // neither side: each argument that has a side, on it
        Partition part2;
        proof::Proof *q = f.chain(data("final", i0), {{{x, z}, data("l", j1)}});
        EXPECT_EQ(f.mgr.get_interpolant(&part2, q), f.tm.make_and(i0, j1));
        EXPECT_EQ(part2.log, std::vector<std::string>{"B x"});
        // an equality the partition finds AB-mixed must have been split
        part2.classes[exz] = itp::AB_MIXED;
        try {
            f.mgr.get_interpolant(&part2, q);
            ADD_FAILURE() << "no error";
        } catch (const TheoryManager::error &e) {
            EXPECT_STREQ(e.what(), "AB-mixed TheoryEq has not been split");
        }
        proof::Proof::release(q);
    }
    // a link whose proof splits contributes both halves of its equality
    {
        Partition part;
        const Term *exy = f.eq(x, y);
        Data *l = cutting("l", j1, exy, {x, y, m}, ia, ib);
        part.classes[f.eq(x, m)] = itp::A_LOCAL;
        part.classes[f.eq(y, m)] = itp::B_LOCAL;
        proof::Proof *p = f.chain(data("final", i0), {{{x, y}, l}});
        EXPECT_EQ(f.mgr.get_interpolant(&part, p), f.tm.make_and(f.tm.make_or(i0, ia), ib));
        // the fresh map told the partition both halves
        std::vector<std::string> told{"A " + term_to_string(f.eq(x, m)), "B " + term_to_string(f.eq(y, m))};
        EXPECT_EQ(std::vector<std::string>(part.log.end() - 2, part.log.end()), told);
        proof::Proof::release(p);
    }
}

TEST(TheoryInterpolation, ChainSplitting)
{
    Fixture f;
    const Term *x = f.var("x"), *y = f.var("y"), *z = f.var("z"), *m = f.var("m"), *n = f.var("n");
    const Term *i0 = f.prop("i0"), *ia = f.prop("ia"), *ib = f.prop("ib"), *j1 = f.prop("j1"), *j2 = f.prop("j2");
    Partition part;

    // sub-proofs that never split: one chain, unless the final one splits
    {
        itp::EqItpMap splits(&f.tm);
        proof::Proof *p = f.chain(data("final", i0), {{{y, x}, data("l1", j1)}, {{z, y}, data("l2", j2)}});
        auto [a, b] = f.mgr.split_mixed_proof(&part, p, &splits);
        EXPECT_EQ(b, nullptr);
        const proof::TheoryCombinationChain *c = chain_in(a);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(dynamic_cast<dpll::proof::TheoryProof *>(a)->solver(), &f.la);
        EXPECT_EQ(itp_of(c->head()), "i0");
        ASSERT_EQ(c->links().size(), 2u);
        EXPECT_EQ(c->links()[0].first->lhs, x); // ordered by term id
        EXPECT_EQ(c->links()[0].first->rhs, y);
        EXPECT_EQ(itp_of(c->links()[1].second), "j2");
        EXPECT_EQ(splits.size(), 0u);
        proof::Proof::release(a);
        proof::Proof::release(p);
    }
    {
        itp::EqItpMap splits(&f.tm);
        Data *fin = cutting("final", i0, f.eq(z, n), {z, n, m}, ia, ib);
        proof::Proof *p = f.chain(fin, {{{x, y}, data("l1", j1)}});
        auto [a, b] = f.mgr.split_mixed_proof(&part, p, &splits);
        const proof::TheoryCombinationChain *ca = chain_in(a), *cb = chain_in(b);
        ASSERT_NE(ca, nullptr);
        ASSERT_NE(cb, nullptr);
        EXPECT_EQ(itp_of(ca->head()), "ia");
        EXPECT_EQ(itp_of(cb->head()), "ib");
        ASSERT_EQ(cb->links().size(), 1u);
        // the same link proof, shared with one more reference; the equality
        // is a copy of its own
        EXPECT_EQ(ca->links()[0].second, cb->links()[0].second);
        EXPECT_EQ(ca->links()[0].second->refcount(), 2);
        EXPECT_NE(ca->links()[0].first, cb->links()[0].first);
        // the final sub-proof's cut reached the caller's map
        ASSERT_NE(splits.find(f.eq(z, n)), nullptr);
        EXPECT_EQ(splits.find(f.eq(z, n))->shared, m);
        proof::Proof::release(a);
        proof::Proof::release(b);
        proof::Proof::release(p);
    }
    // a link that splits becomes two links, A half first; the caller's map
    // gains the cut, and an earlier cut of the link's own equality is
    // forgotten for the split
    {
        itp::EqItpMap splits(&f.tm);
        splits.insert(f.eq(x, y), {x, y, n});
        splits.insert(f.eq(y, z), {y, z, n});
        Data *l = cutting("l", j1, f.eq(x, y), {y, x, m}, ia, ib);
        proof::Proof *p = f.chain(data("final", i0), {{{x, y}, l}});
        auto [a, b] = f.mgr.split_mixed_proof(&part, p, &splits);
        EXPECT_EQ(b, nullptr);
        const proof::TheoryCombinationChain *c = chain_in(a);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->links().size(), 2u);
        EXPECT_EQ(c->links()[0].first->to_string(), TheoryEq(y, m).to_string());
        EXPECT_EQ(itp_of(c->links()[0].second), "ia");
        EXPECT_EQ(c->links()[1].first->to_string(), TheoryEq(x, m).to_string());
        EXPECT_EQ(itp_of(c->links()[1].second), "ib");
        // entries the caller had are kept as they were
        EXPECT_EQ(splits.find(f.eq(x, y))->shared, n);
        EXPECT_EQ(splits.find(f.eq(y, z))->shared, n);
        proof::Proof::release(a);
        proof::Proof::release(p);

        // a fresh caller map gains the link's cut
        itp::EqItpMap fresh(&f.tm);
        Data *l2 = cutting("l", j1, f.eq(x, y), {y, x, m}, ia, ib);
        proof::Proof *q = f.chain(data("final", i0), {{{x, y}, l2}});
        auto [qa, qb] = f.mgr.split_mixed_proof(&part, q, &fresh);
        EXPECT_EQ(qb, nullptr);
        ASSERT_NE(fresh.find(f.eq(x, y)), nullptr);
        EXPECT_EQ(fresh.find(f.eq(x, y))->shared, m);
        proof::Proof::release(qa);
        proof::Proof::release(qb);
        proof::Proof::release(q);
    }
}

TEST(TheoryInterpolation, ProofNodesOfChains)
{
    Fixture f;
    const Term *x = f.var("x"), *y = f.var("y"), *z = f.var("z");
    const Term *i0 = f.prop("i0"), *j1 = f.prop("j1"), *j2 = f.prop("j2");
    Graph g;
    proof::Proof *p = f.chain(data("final", i0), {{{y, x}, data("l1", j1)}, {{z, y}, data("l2", j2)}});
    ProofNode *n = f.mgr.get_proof_node(&g, p);
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n->name, "nelson-oppen");
    ASSERT_EQ(n->arity(), 5u);
    // final sub-proof, then per link the equality's leaf and its proof
    auto solver_node_of = [](ProofNode *c) { return c && c->name && c->arity() == 1 ? c->child(0)->term : nullptr; };
    EXPECT_EQ(solver_node_of(n->child(0)), i0);
    EXPECT_EQ(n->child(1)->term, f.eq(x, y));
    EXPECT_EQ(solver_node_of(n->child(2)), j1);
    EXPECT_EQ(n->child(3)->term, f.eq(y, z));
    EXPECT_EQ(solver_node_of(n->child(4)), j2);
    // asked again: the cached node
    EXPECT_EQ(f.mgr.get_proof_node(&g, p), n);

    // any part without a node: no node at all (p stays alive meanwhile: the
    // graph caches nodes by proof address, and q must not take p's place)
    Data *bad = data("l2", j2);
    bad->no_node = true;
    proof::Proof *q = f.chain(data("final", i0), {{{y, x}, data("l1", j1)}, {{z, y}, bad}});
    EXPECT_EQ(f.mgr.get_proof_node(&g, q), nullptr);
    proof::Proof::release(q);
    proof::Proof::release(p);
}

// A term classifier installed in the manager learns both halves of every
// AB-mixed equality in the manager's map, A's then B's per entry in the map's
// order; installing the one already installed, or any one over an empty map,
// tells nothing, and null only uninstalls.
TEST(TheoryInterpolation, InstalledTermClassifierLearnsTheMappedSplits)
{
    Fixture f;
    Partition first, second;
    f.mgr.set_term_classifier(&first);
    EXPECT_EQ(f.mgr.term_classifier(), &first);
    EXPECT_TRUE(first.log.empty()) << "an empty map";
    const Term *x = f.var("x"), *y = f.var("y"), *z = f.var("z"), *m = f.var("m"), *n = f.var("n");
    f.mgr.eq_itp_map().insert(f.eq(x, y), {x, y, m});
    f.mgr.eq_itp_map().insert(f.eq(y, z), {z, y, n});
    f.mgr.set_term_classifier(&first);
    EXPECT_TRUE(first.log.empty()) << "installed already";
    f.mgr.set_term_classifier(&second);
    std::vector<std::string> expected;
    for (const Term *k : f.mgr.eq_itp_map().keys()) {
        const itp::EqItpMap::Entry &e = *f.mgr.eq_itp_map().find(k);
        expected.push_back("A " + term_to_string(f.eq(e.a_side, e.shared)));
        expected.push_back("B " + term_to_string(f.eq(e.b_side, e.shared)));
    }
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(second.log, expected);
    EXPECT_NE(std::find(expected.begin(), expected.end(), "A " + term_to_string(f.eq(z, n))), expected.end());
    f.mgr.set_term_classifier(nullptr);
    EXPECT_EQ(f.mgr.term_classifier(), nullptr);
    EXPECT_EQ(second.log.size(), 4u);
    f.mgr.set_term_classifier(&second);
    EXPECT_EQ(second.log.size(), 8u) << "installed anew after null";
    EXPECT_TRUE(first.log.empty());
}
