// Exact string splitting: every separator ends a token, empty tokens included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

namespace drev::str {

class TokenizerBase {
public:
    static constexpr uint64_t npos = ~uint64_t(0);

    // Input iterator over the tokens; all iterators of one tokenizer share
    // its current token, so the tokenizer can be walked once.
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string *;
        using reference = const std::string &;

        iterator() = default;
        iterator(TokenizerBase *tok, uint64_t offset) : tok_(tok), offset_(offset) {}

        reference operator*() const { return tok_->current(); }
        pointer operator->() const { return &tok_->current(); }
        iterator &operator++()
        {
            offset_ = tok_->advance();
            return *this;
        }
        iterator operator++(int)
        {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator &o) const { return tok_ == o.tok_ && offset_ == o.offset_; }
        bool operator!=(const iterator &o) const { return !(*this == o); }
        // Offset in the text at which the current token starts (npos at the end).
        uint64_t offset() const { return offset_; }

    private:
        TokenizerBase *tok_ = nullptr;
        uint64_t offset_ = npos;
    };

    virtual ~TokenizerBase() = default;
    virtual iterator begin() = 0;
    virtual iterator end() = 0;
    // Computes the next token; answers where it starts, or npos when the
    // last token has already been produced.
    virtual uint64_t advance() = 0;
    virtual const std::string &current() const = 0;
};

class Tokenizer {
public:
    using iterator = TokenizerBase::iterator;

    // Splits at any character of `delims`; after `max_splits` separator-ended
    // tokens (0: no limit) the rest of the text is the last token.
    Tokenizer(const std::string &text, const std::string &delims, uint64_t max_splits = 0);
    // Splits at white space (isspace).
    explicit Tokenizer(const std::string &text, uint64_t max_splits = 0);
    ~Tokenizer();

    iterator begin() { return impl_->begin(); }
    iterator end() { return impl_->end(); }
    uint64_t advance() { return impl_->advance(); }
    const std::string &current() const { return impl_->current(); }

    struct IsDelim {
        std::string delims;
        bool operator()(char c) const { return delims.find(c) != std::string::npos; }
    };
    struct IsSpace {
        bool operator()(char c) const;
    };

    template <class Pred>
    class TokenizerImpl;

private:
    std::unique_ptr<TokenizerBase> impl_;
};

} // namespace drev::str
