// The solver's hash table: chaining over pooled nodes, bucket counts from a
// fixed list of 28 primes and cheap hashes (usually the id that every term,
// symbol and type carries in its first field).
//
// The bucket of a key is hash mod bucket count. Iteration runs in ascending
// bucket order and, within a bucket, from the chain head, where new entries
// are pushed; term ids and canonical forms depend on this order, so the
// growth points and the relinking order below are part of the contract.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "smt/utils/memory.h"

namespace drev {

inline constexpr std::size_t hash_prime_count = 28;
extern const std::uint64_t hash_primes[hash_prime_count];

// The first prime of the list that is at least n, or the last one when n
// exceeds them all.
std::uint64_t hash_next_size(std::uint64_t n);

// Reads the id of a numbered object: its get_id() when it has one, otherwise
// the 64-bit word at the start of the object.
template <class T>
inline std::uint64_t object_id(const T *p)
{
    if constexpr (requires { p->get_id(); }) {
        return static_cast<std::uint64_t>(p->get_id());
    } else {
        std::uint64_t id;
        std::memcpy(&id, static_cast<const void *>(p), sizeof id);
        return id;
    }
}

// Pointer to a numbered object: hashed by id, compared by pointer.
struct IdHash {
    template <class T>
    std::uint64_t operator()(const T *p) const
    {
        return object_id(p);
    }
};
struct IdEqual {
    template <class T>
    bool operator()(const T *a, const T *b) const
    {
        return a == b;
    }
};

// Machine word (integer, index, enumerator): hashed by its value.
struct WordHash {
    template <class T>
    std::uint64_t operator()(T v) const
    {
        return static_cast<std::uint64_t>(v);
    }
};
struct WordEqual {
    template <class T>
    bool operator()(T a, T b) const
    {
        return a == b;
    }
};

// Pair of pointers to numbered objects: id(first) * 2^32 + id(second).
struct IdPairHash {
    template <class A, class B>
    std::uint64_t operator()(const std::pair<A *, B *> &p) const
    {
        return (object_id(p.first) << 32) + object_id(p.second);
    }
};
struct IdPairEqual {
    template <class A, class B>
    bool operator()(const std::pair<A *, B *> &x, const std::pair<A *, B *> &y) const
    {
        return x.first == y.first && x.second == y.second;
    }
};

// Character string: h = 5h + byte (as a signed 8-bit value) over the bytes
// before the first NUL; equality compares length and every byte.
struct StringHash {
    static std::uint64_t hash_bytes(const char *s, std::size_t n)
    {
        std::uint64_t h = 0;
        for (std::size_t i = 0; i < n && s[i] != '\0'; ++i) {
            h = 5 * h + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(s[i])));
        }
        return h;
    }
    std::uint64_t operator()(const std::string &s) const { return hash_bytes(s.data(), s.size()); }
    std::uint64_t operator()(const char *s) const { return hash_bytes(s, std::strlen(s)); }
};
struct StringEqual {
    bool operator()(const std::string &a, const std::string &b) const { return a == b; }
    bool operator()(const char *a, const char *b) const { return std::strcmp(a, b) == 0; }
};

// The default functors of a key type.
template <class K, class = void>
struct DefaultHashTraits;
template <class T>
struct DefaultHashTraits<T *> {
    using hash = IdHash;
    using equal = IdEqual;
};
template <class K>
struct DefaultHashTraits<K, std::enable_if_t<std::is_integral_v<K> || std::is_enum_v<K>>> {
    using hash = WordHash;
    using equal = WordEqual;
};
template <class A, class B>
struct DefaultHashTraits<std::pair<A *, B *>> {
    using hash = IdPairHash;
    using equal = IdPairEqual;
};
template <>
struct DefaultHashTraits<std::string> {
    using hash = StringHash;
    using equal = StringEqual;
};
template <>
struct DefaultHashTraits<const char *> {
    using hash = StringHash;
    using equal = StringEqual;
};

template <class K>
using DefaultHash = typename DefaultHashTraits<K>::hash;
template <class K>
using DefaultEqual = typename DefaultHashTraits<K>::equal;

// V = void makes a set (HashSet); otherwise a map (HashMap) whose entries are
// std::pair<const K, V>.
template <class K, class V, class Hash = DefaultHash<K>, class Equal = DefaultEqual<K>>
class HashTable {
    static constexpr bool is_map = !std::is_void_v<V>;

public:
    using key_type = K;
    using value_type = std::conditional_t<is_map, std::pair<const K, std::conditional_t<is_map, V, char>>, const K>;

private:
    struct Node {
        Node *next;
        value_type entry;
    };
    static_assert(alignof(Node) <= 8, "pooled nodes are 8-byte aligned");

    static const K &key_of(const value_type &e)
    {
        if constexpr (is_map) {
            return e.first;
        } else {
            return e;
        }
    }

    template <bool Const>
    class Iter {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = HashTable::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const value_type &, value_type &>;
        using pointer = std::conditional_t<Const, const value_type *, value_type *>;

        Iter() = default;
        template <bool C2, class = std::enable_if_t<Const && !C2>>
        Iter(const Iter<C2> &o) : buckets_(o.buckets_), nb_(o.nb_), idx_(o.idx_), node_(o.node_)
        {
        }

        reference operator*() const { return node_->entry; }
        pointer operator->() const { return &node_->entry; }
        Iter &operator++()
        {
            node_ = node_->next;
            if (!node_) {
                for (++idx_; idx_ < nb_; ++idx_) {
                    if (buckets_[idx_]) {
                        node_ = buckets_[idx_];
                        return *this;
                    }
                }
            }
            return *this;
        }
        Iter operator++(int)
        {
            Iter t = *this;
            ++*this;
            return t;
        }
        template <bool C2>
        bool operator==(const Iter<C2> &o) const
        {
            return node_ == o.node_;
        }

    private:
        friend class HashTable;
        template <bool>
        friend class Iter;
        Iter(Node *const *b, std::uint64_t nb, std::uint64_t idx, Node *n) : buckets_(b), nb_(nb), idx_(idx), node_(n) {}

        Node *const *buckets_ = nullptr;
        std::uint64_t nb_ = 0;
        std::uint64_t idx_ = 0;
        Node *node_ = nullptr;
    };

public:
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    HashTable() : pool_(sizeof(Node)), buckets_(hash_primes[0], nullptr) {}

    HashTable(const HashTable &other) : pool_(sizeof(Node)), buckets_(other.buckets_.size(), nullptr)
    {
        try {
            for (std::size_t i = 0; i < other.buckets_.size(); ++i) {
                Node **tail = &buckets_[i];
                for (Node *n = other.buckets_[i]; n; n = n->next) {
                    Node *c = new_node(n->entry);
                    *tail = c;
                    tail = &c->next;
                    ++count_;
                }
            }
        } catch (...) {
            destroy_all();
            throw;
        }
    }

    HashTable(HashTable &&other) noexcept : HashTable() { swap(other); }

    HashTable &operator=(const HashTable &other)
    {
        if (this != &other) {
            HashTable copy(other);
            swap(copy);
        }
        return *this;
    }
    HashTable &operator=(HashTable &&other) noexcept
    {
        if (this != &other) {
            HashTable tmp(std::move(other));
            swap(tmp);
        }
        return *this;
    }

    ~HashTable() { destroy_all(); }

    void swap(HashTable &other) noexcept
    {
        pool_.swap(other.pool_);
        buckets_.swap(other.buckets_);
        std::swap(count_, other.count_);
    }

    std::uint64_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::uint64_t bucket_count() const { return buckets_.size(); }
    const NodePool &pool() const { return pool_; }

    iterator begin() { return first_from(0); }
    iterator end() { return iterator(buckets_.data(), buckets_.size(), buckets_.size(), nullptr); }
    const_iterator begin() const { return const_cast<HashTable *>(this)->begin(); }
    const_iterator end() const { return const_cast<HashTable *>(this)->end(); }

    iterator find(const K &key)
    {
        if (count_ == 0) {
            return end();
        }
        std::uint64_t b = Hash()(key) % buckets_.size();
        for (Node *n = buckets_[b]; n; n = n->next) {
            if (Equal()(key_of(n->entry), key)) {
                return iterator(buckets_.data(), buckets_.size(), b, n);
            }
        }
        return end();
    }
    const_iterator find(const K &key) const { return const_cast<HashTable *>(this)->find(key); }

    bool contains(const K &key) const { return find(key) != end(); }
    std::uint64_t count(const K &key) const { return contains(key) ? 1 : 0; }

    // Sets: inserts the key when absent. The flag tells whether it was new.
    std::pair<iterator, bool> insert(const K &key)
        requires(!is_map)
    {
        return emplace_impl(key);
    }

    // Maps: inserts (key, value) when the key is absent; an existing value is kept.
    std::pair<iterator, bool> insert(const value_type &kv)
        requires is_map
    {
        return emplace_impl(kv.first, kv.second);
    }
    template <class... Args>
    std::pair<iterator, bool> emplace(const K &key, Args &&...args)
        requires is_map
    {
        return emplace_impl(key, std::forward<Args>(args)...);
    }

    // Maps: the value of the key, inserting a value-initialised one when absent.
    auto &operator[](const K &key)
        requires is_map
    {
        return emplace_impl(key).first->second;
    }

    // Removes the entry. The result designates the erased node's predecessor
    // in its chain when it had one, else its successor, else the head of the
    // next non-empty bucket, else the end.
    iterator erase(iterator it)
    {
        Node *node = it.node_;
        std::uint64_t b = it.idx_;
        Node *pred = nullptr;
        if (buckets_[b] == node) {
            buckets_[b] = node->next;
        } else {
            pred = buckets_[b];
            while (pred->next != node) {
                pred = pred->next;
            }
            pred->next = node->next;
        }
        Node *succ = node->next;
        free_node(node);
        --count_;
        if (pred) {
            return iterator(buckets_.data(), buckets_.size(), b, pred);
        }
        if (succ) {
            return iterator(buckets_.data(), buckets_.size(), b, succ);
        }
        return first_from(b + 1);
    }

    // Removes the key; answers whether an entry was removed.
    bool erase(const K &key)
    {
        iterator it = find(key);
        if (it == end()) {
            return false;
        }
        erase(it);
        return true;
    }

    // Removes every entry. The bucket count never shrinks and the pool keeps
    // its chunks; with release_buckets the bucket vector is replaced by a
    // fresh one of the same length.
    void clear(bool release_buckets = false)
    {
        if (count_ != 0) {
            destroy_all();
        }
        if (release_buckets) {
            std::vector<Node *>(buckets_.size(), nullptr).swap(buckets_);
        }
        count_ = 0;
    }

private:
    template <class... Args>
    Node *new_node(Args &&...args)
    {
        void *mem = pool_.allocate();
        Node *n;
        try {
            n = ::new (mem) Node{nullptr, value_type(std::forward<Args>(args)...)};
        } catch (...) {
            pool_.deallocate(mem);
            throw;
        }
        return n;
    }

    void free_node(Node *n)
    {
        n->~Node();
        pool_.deallocate(n);
    }

    void destroy_all()
    {
        for (Node *&head : buckets_) {
            Node *n = head;
            while (n) {
                Node *next = n->next;
                free_node(n);
                n = next;
            }
            head = nullptr;
        }
        count_ = 0;
    }

    iterator first_from(std::uint64_t b)
    {
        for (; b < buckets_.size(); ++b) {
            if (buckets_[b]) {
                return iterator(buckets_.data(), buckets_.size(), b, buckets_[b]);
            }
        }
        return end();
    }

    // Every inserting call starts with this, even when the key is present.
    void grow_check()
    {
        float load = static_cast<float>(count_) / static_cast<float>(buckets_.size());
        if (static_cast<double>(load) > 0.7) {
            std::uint64_t n = hash_next_size(buckets_.size() + 1);
            if (n != buckets_.size()) {
                rehash(n);
            }
        }
    }

    // Relinks every node, in old bucket order and chain order, at the head of
    // its new bucket. Nodes never move, so references to entries stay valid.
    void rehash(std::uint64_t n)
    {
        std::vector<Node *> fresh(n, nullptr);
        Hash h;
        for (Node *head : buckets_) {
            Node *node = head;
            while (node) {
                Node *next = node->next;
                std::uint64_t b = h(key_of(node->entry)) % n;
                node->next = fresh[b];
                fresh[b] = node;
                node = next;
            }
        }
        buckets_.swap(fresh);
    }

    template <class... Args>
    std::pair<iterator, bool> emplace_impl(const K &key, Args &&...args)
    {
        grow_check();
        std::uint64_t b = Hash()(key) % buckets_.size();
        for (Node *n = buckets_[b]; n; n = n->next) {
            if (Equal()(key_of(n->entry), key)) {
                return {iterator(buckets_.data(), buckets_.size(), b, n), false};
            }
        }
        Node *n;
        if constexpr (is_map) {
            if constexpr (sizeof...(Args) == 0) {
                n = new_node(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
            } else {
                n = new_node(std::piecewise_construct, std::forward_as_tuple(key),
                             std::forward_as_tuple(std::forward<Args>(args)...));
            }
        } else {
            n = new_node(key);
        }
        n->next = buckets_[b];
        buckets_[b] = n;
        ++count_;
        return {iterator(buckets_.data(), buckets_.size(), b, n), true};
    }

    NodePool pool_;
    std::vector<Node *> buckets_;
    std::uint64_t count_ = 0;
};

template <class K, class Hash = DefaultHash<K>, class Equal = DefaultEqual<K>>
using HashSet = HashTable<K, void, Hash, Equal>;

template <class K, class V, class Hash = DefaultHash<K>, class Equal = DefaultEqual<K>>
using HashMap = HashTable<K, V, Hash, Equal>;

} // namespace drev
