// The candidate pairs of interface equalities, kept as the batches that made
// them rather than pair by pair. Every pair of interface terms is a
// candidate: a few thousand shared terms make millions of pairs (16 bytes
// each, most of the memory of some array problems), yet they are all of one
// shape: a batch of fresh terms, each paired with the fresh terms after it
// and then with every term that was in the id-ordered list of interface
// terms when the batch came. Between two clears the list only grows, so the
// terms a batch saw are those listed no later than the batch: each listed
// term carries the number of its listing, each batch the number current
// when it read the list. Walking the batches gives the pairs exactly in the
// order, and exactly the set, that storing them one by one gave.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace drev {

class Term;

class CandidatePairs {
public:
    void clear()
    {
        batches_.clear();
        stamps_.clear();
    }
    size_t num_batches() const { return batches_.size(); }

    // t is in the ordered list (a term listed already keeps its number).
    void stamp(const Term *t)
    {
        if (stamps_.emplace(t, seq_ + 1).second) ++seq_;
    }
    // t enters the ordered list now, after everything listed so far.
    void stamp_again(const Term *t) { stamps_[t] = ++seq_; }
    uint64_t stamp_of(const Term *t) const
    {
        auto it = stamps_.find(t);
        return it == stamps_.end() ? UINT64_MAX : it->second;
    }
    // The listing number a batch that reads the list now sees up to.
    uint64_t now() const { return seq_; }

    // A batch of fresh terms; with_listed pairs each with the terms listed
    // up to the number seen (now(), or what the caller read before).
    void add_batch(std::vector<const Term *> fresh, bool with_listed, uint64_t seen)
    {
        if (fresh.empty()) return;
        batches_.push_back({std::move(fresh), with_listed, seen});
    }

    // Calls f(a, b) for every pair of the first `count` batches, in the
    // order they were made; ordered is the id-ordered list of interface
    // terms (every term a batch saw is in it). f may add batches (they are
    // not walked) and change the list the caller keeps, not this copy.
    template <class F> void for_each(size_t count, const std::vector<const Term *> &ordered, F &&f) const
    {
        for_each_keyed(
            0, count, ordered, [](const Term *) { return 0u; },
            [&](const Term *a, const Term *b, uint32_t, uint32_t) { f(a, b); });
    }
    // The same for batches first to count - 1, with key(t) found once per
    // term and walk (once per listed term, once per fresh term of a batch)
    // and given along: f(a, b, key(a), key(b)). Millions of pairs are made of
    // a few thousand terms. The pairs of a batch are fixed when it is made (a
    // term a batch saw keeps its number), so a walk of later batches gives
    // just the pairs made since an earlier walk.
    template <class K, class F>
    void for_each_keyed(size_t first, size_t count, const std::vector<const Term *> &ordered, K &&key, F &&f) const
    {
        if (first >= count || first >= batches_.size()) return;
        std::vector<uint64_t> listed(ordered.size());
        std::vector<uint32_t> keys(ordered.size());
        for (size_t i = 0; i < ordered.size(); ++i) {
            listed[i] = stamp_of(ordered[i]);
            keys[i] = key(ordered[i]);
        }
        std::vector<uint32_t> fresh_keys;
        for (size_t b = first; b < count && b < batches_.size(); ++b) {
            // a copy: f may add batches
            const Batch batch = batches_[b];
            const std::vector<const Term *> &fresh = batch.fresh;
            fresh_keys.resize(fresh.size());
            for (size_t k = 0; k < fresh.size(); ++k) fresh_keys[k] = key(fresh[k]);
            for (size_t k = 0; k < fresh.size(); ++k) {
                for (size_t j = k + 1; j < fresh.size(); ++j) f(fresh[k], fresh[j], fresh_keys[k], fresh_keys[j]);
                if (!batch.with_listed) continue;
                for (size_t i = 0; i < ordered.size(); ++i)
                    if (listed[i] <= batch.seen) f(fresh[k], ordered[i], fresh_keys[k], keys[i]);
            }
        }
    }

    // The pairs of for_each_keyed that can matter to a caller who asks only
    // about terms alike, in the same order: tags(key(t), out) appends t's tags
    // and returns true when t pairs with every term (a wildcard); a pair is
    // walked when one side is a wildcard or the two share a tag. Each term
    // finds its partners through the lists of its tags instead of being
    // tried with every other: four thousand terms valued by arithmetic made
    // ten million pairs per round, of which one in seventy shared a value.
    //
    // group(key(t)) names a set of terms no pair within which is a question
    // (null: none): a pair of two terms of one group, neither a wildcard, is
    // not walked. The combination groups terms by e-graph class, whose
    // members share their values and so their tags: a tag's list is mostly
    // runs of one class, and pairing every term with its own class cost the
    // square of the class (twelve thousand reads of 4-bit elements, most of
    // them in a few classes, made 40 million pairs per round, of which 110
    // thousand joined two classes). Each tag's list holds, per entry, where
    // the run of its group ends, so a term's walk of a list steps over the
    // runs of its own group and costs at most twice the pairs it gives.
    template <class K, class T, class G, class F>
    void for_each_tagged(size_t first, size_t count, const std::vector<const Term *> &ordered, K &&key, T &&tags,
                         G &&group, F &&f) const
    {
        for_each_tagged(first, count, ordered, key, tags, group, [](const void *, const void *) { return false; }, f);
    }
    // The same, where settled(g, h) names two groups no pair between which
    // is a question any more: a pair of a term of g and one of h, neither a
    // wildcard, is not walked. The answer may turn from false to true while
    // the walk goes on (f may settle groups: the combination joins the
    // classes that its equalities of the round merge), never back; it is
    // asked once per run of h in a tag's list as a term of g finds its
    // partners, and the runs it settles are stepped over whole. A round that
    // made five equalities between classes of a few hundred terms each
    // walked a quarter of a million pairs that those joins had settled.
    template <class K, class T, class G, class S, class F>
    void for_each_tagged(size_t first, size_t count, const std::vector<const Term *> &ordered, K &&key, T &&tags,
                         G &&group, S &&settled, F &&f) const
    {
        if (first >= count || first >= batches_.size()) return;
        // A list's tags as flat arrays, made again for every batch: the
        // (tag, position) entries sorted (a tag's positions ascending), for
        // each entry the entry after the end of the run of its group, each
        // term's own tags and, for each of them, the term's own entry.
        // Maps of vectors per tag and a vector per term made most of a walk's
        // cost in allocations, with hundreds of final checks of a few hundred
        // terms, each of a hundred batches.
        struct Index {
            std::vector<std::pair<uint64_t, uint32_t>> entries;
            std::vector<uint32_t> run_end;
            std::vector<uint32_t> wild;
            std::vector<uint8_t> is_wild;
            std::vector<uint32_t> tags_at; // term i's tags: tags[tags_at[i], tags_at[i + 1])
            std::vector<uint64_t> tags;
            std::vector<uint32_t> own_entry; // the entry (tags[t], i) of term i's tag t
            std::vector<const void *> group_of;
        };
        std::vector<uint32_t> cursor;
        std::vector<uint64_t> scratch;
        auto index = [&](const std::vector<const Term *> &terms, std::vector<uint32_t> &keys, Index &ix) {
            keys.resize(terms.size());
            ix.entries.clear();
            ix.wild.clear();
            ix.tags.clear();
            ix.is_wild.assign(terms.size(), 0);
            ix.tags_at.assign(terms.size() + 1, 0);
            ix.group_of.assign(terms.size(), nullptr);
            for (size_t i = 0; i < terms.size(); ++i) {
                keys[i] = key(terms[i]);
                scratch.clear();
                ix.tags_at[i] = uint32_t(ix.tags.size());
                if (tags(keys[i], scratch)) {
                    ix.is_wild[i] = 1;
                    ix.wild.push_back(uint32_t(i));
                    continue;
                }
                ix.group_of[i] = group(keys[i]);
                std::sort(scratch.begin(), scratch.end());
                scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
                for (uint64_t g : scratch) {
                    ix.entries.push_back({g, uint32_t(i)});
                    ix.tags.push_back(g);
                }
            }
            ix.tags_at[terms.size()] = uint32_t(ix.tags.size());
            std::sort(ix.entries.begin(), ix.entries.end());
            const size_t n = ix.entries.size();
            ix.run_end.resize(n);
            for (size_t q = n; q-- > 0;) {
                const void *g = ix.group_of[ix.entries[q].second];
                const bool runs_on = q + 1 < n && ix.entries[q + 1].first == ix.entries[q].first && g &&
                                     ix.group_of[ix.entries[q + 1].second] == g;
                ix.run_end[q] = runs_on ? ix.run_end[q + 1] : uint32_t(q + 1);
            }
            // a term's entries come in the order of its tags (both ascend)
            cursor.assign(ix.tags_at.begin(), ix.tags_at.end() - 1);
            ix.own_entry.resize(ix.tags.size());
            for (size_t q = 0; q < n; ++q) ix.own_entry[cursor[ix.entries[q].second]++] = uint32_t(q);
        };
        // the positions after k's (theirs is mine) or all (another list's)
        // that term k of `mine` may pair with
        std::vector<uint32_t> partners;
        auto gather = [&](const Index &mine, size_t k, const Index &theirs, bool after_own) {
            const int64_t from = after_own ? int64_t(k) : -1;
            partners.clear();
            size_t sorted = 0; // partners[0, sorted) is in order and without repeats
            // Each list is in order: merging it into what is there is
            // linear, where sorting the lot was not (with the wildcards'
            // list and a tag's list, sorting the partners of every term was
            // a tenth of a run with four thousand interface terms).
            auto merge = [&] {
                if (sorted > 0) {
                    std::inplace_merge(partners.begin(), partners.begin() + ptrdiff_t(sorted), partners.end());
                    partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
                }
                sorted = partners.size();
            };
            {
                const std::vector<uint32_t> &list = theirs.wild;
                auto it = std::upper_bound(list.begin(), list.end(), from);
                if (it != list.end()) {
                    partners.insert(partners.end(), it, list.end());
                    merge();
                }
            }
            const void *own = mine.group_of[k];
            for (uint32_t t = mine.tags_at[k]; t < mine.tags_at[k + 1]; ++t) {
                const uint64_t g = mine.tags[t];
                // the entries of tag g after position `from`: in k's own list
                // those after k's entry
                size_t q = after_own ? size_t(mine.own_entry[t]) + 1
                                     : size_t(std::lower_bound(theirs.entries.begin(), theirs.entries.end(),
                                                               std::pair<uint64_t, uint32_t>{g, 0u}) -
                                              theirs.entries.begin());
                while (q < theirs.entries.size() && theirs.entries[q].first == g) {
                    const void *other = theirs.group_of[theirs.entries[q].second];
                    const uint32_t end = theirs.run_end[q];
                    if (own && other && (other == own || settled(own, other))) {
                        q = end;
                        continue;
                    }
                    for (; q < end; ++q) partners.push_back(theirs.entries[q].second);
                }
                merge();
            }
        };
        std::vector<uint64_t> listed(ordered.size());
        for (size_t i = 0; i < ordered.size(); ++i) listed[i] = stamp_of(ordered[i]);
        std::vector<uint32_t> keys, own_keys;
        Index listed_ix, own_ix;
        index(ordered, keys, listed_ix);
        for (size_t b = first; b < count && b < batches_.size(); ++b) {
            // a copy: f may add batches
            const Batch batch = batches_[b];
            const std::vector<const Term *> &fresh = batch.fresh;
            // a batch of the whole list (the first, while no term has come
            // since) has the list's index
            const bool whole_list = fresh == ordered;
            if (!whole_list) index(fresh, own_keys, own_ix);
            const Index &fresh_ix = whole_list ? listed_ix : own_ix;
            const std::vector<uint32_t> &fresh_keys = whole_list ? keys : own_keys;
            for (size_t k = 0; k < fresh.size(); ++k) {
                if (fresh_ix.is_wild[k]) {
                    for (size_t j = k + 1; j < fresh.size(); ++j) f(fresh[k], fresh[j], fresh_keys[k], fresh_keys[j]);
                } else {
                    gather(fresh_ix, k, fresh_ix, true);
                    for (uint32_t j : partners) f(fresh[k], fresh[j], fresh_keys[k], fresh_keys[j]);
                }
                if (!batch.with_listed) continue;
                if (fresh_ix.is_wild[k]) {
                    for (size_t i = 0; i < ordered.size(); ++i)
                        if (listed[i] <= batch.seen) f(fresh[k], ordered[i], fresh_keys[k], keys[i]);
                    continue;
                }
                gather(fresh_ix, k, listed_ix, false);
                for (uint32_t i : partners)
                    if (listed[i] <= batch.seen) f(fresh[k], ordered[i], fresh_keys[k], keys[i]);
            }
        }
    }

private:
    struct Batch {
        std::vector<const Term *> fresh;
        bool with_listed;
        uint64_t seen;
    };
    std::vector<Batch> batches_;
    std::unordered_map<const Term *, uint64_t> stamps_;
    uint64_t seq_ = 0;
};

} // namespace drev
