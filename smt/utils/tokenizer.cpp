/*
 * Splits a string lazily, one token per step, with the separator test as a template parameter
 * behind a virtual interface. begin() produces the first token and advance() the next; both
 * overwrite one shared token and position, so begin() is called once per walk.
 */
#include "smt/utils/tokenizer.h"

#include <cctype>

namespace drev::str {

bool Tokenizer::IsSpace::operator()(char c) const
{
    // isspace is undefined for negative char values, hence the cast.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

template <class Pred>
class Tokenizer::TokenizerImpl : public TokenizerBase {
public:
    TokenizerImpl(const std::string &text, Pred pred, uint64_t max_splits)
        : source_(&text), pred_(std::move(pred)), max_splits_(max_splits)
    {
    }

    iterator begin() override
    {
        next_token();
        return iterator(this, 0);
    }
    iterator end() override { return iterator(this, npos); }

    uint64_t advance() override
    {
        // The last token sets npos, so this check keeps an extra empty token from following it.
        if (position_ == npos) {
            return npos;
        }
        uint64_t start = position_;
        next_token();
        return start;
    }

    const std::string &current() const override { return token_; }

private:
    void take_rest(uint64_t p)
    {
        const std::string &s = *source_;
        // For "a," split at commas, p is 2, the size, so the last token is empty.
        token_ = p < s.size() ? s.substr(p) : std::string();
        position_ = npos;
    }

    void next_token()
    {
        const std::string &s = *source_;
        uint64_t p = position_ == npos ? s.size() : position_;
        // With max_splits 1, "a,b,c" gives "a", then "b,c".
        if (max_splits_ != 0 && split_count_ >= max_splits_) {
            take_rest(p);
            return;
        }
        for (uint64_t i = p; i < s.size(); ++i) {
            if (pred_(s[i])) {
                token_.assign(s, p, i - p);
                position_ = i + 1;
                ++split_count_;
                return;
            }
        }
        take_rest(p);
    }

    // Not owned: the text must outlive the tokenizer.
    const std::string *source_;
    Pred pred_;
    uint64_t max_splits_;
    uint64_t split_count_ = 0;
    std::string token_;
    uint64_t position_ = 0;
};

Tokenizer::Tokenizer(const std::string &text, const std::string &delims, uint64_t max_splits)
    : impl_(std::make_unique<TokenizerImpl<IsDelim>>(text, IsDelim{delims}, max_splits))
{
}

Tokenizer::Tokenizer(const std::string &text, uint64_t max_splits)
    : impl_(std::make_unique<TokenizerImpl<IsSpace>>(text, IsSpace{}, max_splits))
{
}

Tokenizer::~Tokenizer() = default;

} // namespace drev::str
