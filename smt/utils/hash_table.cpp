/*
 * Holds the bucket counts for the hash tables and picks one for a requested minimum size by binary
 * search.
 */
#include "smt/utils/hash_table.h"

namespace drev {

const std::uint64_t hash_primes[hash_prime_count] = {
    31ULL,        73ULL,        151ULL,       313ULL,       643ULL,        1291ULL,       2593ULL,
    5233ULL,      10501ULL,     21013ULL,     42073ULL,     84181ULL,      168451ULL,     337219ULL,
    674701ULL,    1349473ULL,   2699299ULL,   5398891ULL,   10798093ULL,   21596719ULL,   43193641ULL,
    86387383ULL,  172775299ULL, 345550609ULL, 691101253ULL, 1382202559ULL, 2764405229ULL, 4294867387ULL,
};

std::uint64_t hash_next_size(std::uint64_t n)
{
    // Entries before lo are below n and those from hi on are at least n, so lo ends at the first
    // fit: 32 gives 73.
    std::size_t lo = 0, hi = hash_prime_count;
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        if (hash_primes[mid] < n) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo == hash_prime_count ? hash_primes[hash_prime_count - 1] : hash_primes[lo];
}

} // namespace drev
