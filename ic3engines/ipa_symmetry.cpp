#include "ic3engines/ipa_symmetry.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_set>

#include "ic3engines/options_manager.h"

namespace drev::ic3 {

namespace {

std::string plain_name(const Term *v)
{
    std::string n = v->get_symbol()->get_name();
    if (n.size() >= 2 && n.front() == '|' && n.back() == '|') n = n.substr(1, n.size() - 2);
    // The model files name the state at time 0 so.
    const std::string at0 = "__AT0";
    if (n.size() > at0.size() && n.compare(n.size() - at0.size(), at0.size(), at0) == 0) n.resize(n.size() - at0.size());
    return n;
}

// The number ending a process name, -1 for none.
long process_number(const std::string &p)
{
    size_t d = p.size();
    while (d > 0 && std::isdigit(static_cast<unsigned char>(p[d - 1]))) --d;
    if (d == p.size() || p.size() - d > 9) return -1;
    return std::stol(p.substr(d));
}

// Where the name of process p stands in the variable name n as a whole
// component (n starts with "p." or holds ".p."), npos for nowhere.
size_t process_at(const std::string &n, const std::string &p)
{
    const std::string key = p + ".";
    if (n.size() > key.size() && n.compare(0, key.size(), key) == 0) return 0;
    size_t at = n.find("." + key);
    return at == std::string::npos ? at : at + 1;
}

// Shared Boolean inputs chosen freely in the image step, at most this many
// (the check holds one copy of the transition formula per valuation).
constexpr size_t kMaxFreeInputs = 6;
// Scalars of more bits are not permuted.
constexpr size_t kMaxScalarBits = 8;
// Groups of more than kWholeGroup processes are used in balanced parts of
// at most kPartSize (ten: 4 + 3 + 3), the swaps of neighbours within each
// part. An orbit of a lemma over k of n alike processes has up to
// n! / (n - k)! cubes, and the frames hold them all; in parts the orbits
// are those of the parts' permutations, a small share of them, though each
// blocks fewer states. On Fischer's protocol (korlix_check_invar_ic3, CPU
// seconds, three orders of the processes) 5 to 7 processes took 0.3-2.2
// as one group and 0.6-2.5 in parts; 8 processes 7.2-15.8 as one group,
// 2.7-8.3 in parts of four; 9 and 10 processes as one group longer than
// without symmetry (148 s and over 250 s against 82 s and 145 s), the
// images' clauses outweighing the queries they save, and in parts of four
// 21 s and 25-47 s (parts of five: 25 s and 30-70 s; of three, 10
// processes 28 s where parts of four took 25 s).
constexpr size_t kWholeGroup = 7;
constexpr size_t kPartSize = 4;
// Beyond this many predicates the closure gives the symmetry up.
constexpr size_t kMaxClosedPredicates = 20000;

} // namespace

void IpaSymmetry::setup(const std::string &spec, const Term *prop)
{
    active_ = false;
    gens_.clear();
    groups_.clear();
    bit_group_.clear();
    tables_.clear();
    candidates_ = 0;
    std::vector<std::vector<std::string>> procs;
    // After '|': the valuations of the bits of each value of shared
    // scalars, "name=value:valuation,...;...".
    std::map<std::string, std::map<long, std::uint32_t>> valuations;
    std::string groups_text = spec;
    if (size_t bar = spec.find('|'); bar != std::string::npos) {
        groups_text = spec.substr(0, bar);
        std::string rest = spec.substr(bar + 1) + ";";
        for (size_t at = 0, end; (end = rest.find(';', at)) != std::string::npos; at = end + 1) {
            std::string item = rest.substr(at, end - at);
            size_t eq = item.find('=');
            if (eq == std::string::npos) continue;
            auto &vals = valuations[item.substr(0, eq)];
            std::string list = item.substr(eq + 1) + ",";
            for (size_t a = 0, e; (e = list.find(',', a)) != std::string::npos; a = e + 1) {
                std::string pair = list.substr(a, e - a);
                size_t colon = pair.find(':');
                if (colon == std::string::npos || colon == 0 || colon + 1 == pair.size()) continue;
                try {
                    vals[std::stol(pair.substr(0, colon))] = static_cast<std::uint32_t>(std::stoul(pair.substr(colon + 1)));
                } catch (const std::exception &) {
                    // a value that is no number numbers no process
                }
            }
        }
    }
    {
        std::vector<std::string> cur;
        std::string word;
        auto end_word = [&] {
            if (!word.empty()) cur.push_back(word);
            word.clear();
        };
        for (char ch : groups_text + ";") {
            if (ch == ',' || ch == ';') {
                end_word();
                if (ch == ';') {
                    const size_t parts =
                        cur.size() <= kWholeGroup ? 1 : (cur.size() + kPartSize - 1) / kPartSize;
                    for (size_t k = 0, at = 0; k < parts; ++k) {
                        const size_t len = cur.size() / parts + (k < cur.size() % parts ? 1 : 0);
                        if (len >= 2) procs.emplace_back(cur.begin() + long(at), cur.begin() + long(at + len));
                        at += len;
                    }
                    cur.clear();
                }
            } else if (!std::isspace(static_cast<unsigned char>(ch))) {
                word += ch;
            }
        }
    }
    if (procs.empty()) return;
    TermManager *tm = sys_.tm();
    auto in_process = [&](const std::string &n) {
        for (auto &g : procs)
            for (auto &p : g)
                if (process_at(n, p) != std::string::npos) return true;
        return false;
    };
    HashMap<std::string, const Term *> state_by, input_by;
    HashMap<const Term *, const Term *> next_of;
    for (size_t j = 0; j < sys_.state().size(); ++j) {
        state_by[plain_name(sys_.state()[j])] = sys_.state()[j];
        next_of[sys_.state()[j]] = sys_.next()[j];
    }
    for (const Term *v : sys_.inputs()) input_by[plain_name(v)] = v;
    // The shared scalars held in bits: Boolean state variables S.0 .. S.k
    // outside every process.
    {
        std::map<std::string, std::vector<std::pair<long, const Term *>>> by_scalar;
        for (const Term *v : sys_.state()) {
            if (!sys_.is_bool(v)) continue;
            std::string n = plain_name(v);
            if (in_process(n)) continue;
            size_t dot = n.rfind('.');
            if (dot == std::string::npos || dot + 1 == n.size()) continue;
            long k = process_number(n);
            if (k < 0 || n.size() - dot - 1 > 9) continue;
            if (std::to_string(k) != n.substr(dot + 1)) continue;
            by_scalar[n.substr(0, dot)].emplace_back(k, v);
        }
        for (auto &[name, bits] : by_scalar) {
            std::sort(bits.begin(), bits.end());
            if (bits.size() > kMaxScalarBits) continue;
            bool dense = true;
            for (size_t k = 0; k < bits.size(); ++k) dense &= bits[k].first == static_cast<long>(k);
            if (!dense) continue;
            BitGroup g;
            if (auto it = valuations.find(name); it != valuations.end()) g.valuations = it->second;
            for (auto &b : bits) {
                g.bits.push_back(b.second);
                g.next_bits.push_back(next_of[b.second]);
                bit_group_[b.second] = groups_.size();
            }
            groups_.push_back(std::move(g));
        }
        tables_.resize(groups_.size());
    }
    std::vector<const Term *> shared_inputs;
    for (const Term *v : sys_.inputs())
        if (sys_.is_bool(v) && !in_process(plain_name(v))) shared_inputs.push_back(v);
    for (auto &group : procs) {
        for (size_t j = 0; j + 1 < group.size(); ++j) {
            const std::string &a = group[j], &b = group[j + 1];
            ++candidates_;
            Generator g;
            bool ok = true;
            auto pair_up = [&](HashMap<std::string, const Term *> &by, bool state) {
                for (auto &[n, v] : by) {
                    std::string other = n;
                    if (size_t at = process_at(n, a); at != std::string::npos) other.replace(at, a.size(), b);
                    else if (size_t at = process_at(n, b); at != std::string::npos) other.replace(at, b.size(), a);
                    else continue;
                    auto it = by.find(other);
                    if (it == by.end() || it->second->get_type() != v->get_type()) {
                        ok = false;
                        return;
                    }
                    g.map[v] = it->second;
                    if (state) g.map[next_of[v]] = next_of[it->second];
                }
            };
            pair_up(state_by, true);
            pair_up(input_by, false);
            if (!ok || g.map.empty()) continue;
            if (shared_inputs.size() <= kMaxFreeInputs) g.free_inputs = shared_inputs;
            // First with the processes' numbers swapped in every shared
            // scalar that holds both, then with the scalars left alone.
            long na = process_number(a), nb = process_number(b);
            std::vector<std::pair<size_t, std::vector<std::uint32_t>>> perms;
            if (na >= 0 && nb >= 0 && na != nb) {
                for (size_t s = 0; s < groups_.size(); ++s) {
                    const BitGroup &bg = groups_[s];
                    std::uint32_t size = 1u << bg.bits.size();
                    // The valuations of the two numbers: as the encoder
                    // gave them, else the numbers in binary.
                    long va = na, vb = nb;
                    if (!bg.valuations.empty()) {
                        auto ia = bg.valuations.find(na), ib = bg.valuations.find(nb);
                        if (ia == bg.valuations.end() || ib == bg.valuations.end()) continue;
                        va = ia->second;
                        vb = ib->second;
                    }
                    if (static_cast<unsigned long>(std::max(va, vb)) >= size) continue;
                    std::vector<std::uint32_t> pi(size);
                    for (std::uint32_t v = 0; v < size; ++v) pi[v] = v;
                    std::swap(pi[static_cast<size_t>(va)], pi[static_cast<size_t>(vb)]);
                    perms.emplace_back(s, std::move(pi));
                }
            }
            for (int attempt = perms.empty() ? 1 : 0; attempt < 2; ++attempt) {
                Generator c = g;
                if (attempt == 0) {
                    c.perms = perms;
                    // Bit k of the state's image is bit k of pi(value).
                    for (auto &[s, pi] : c.perms) {
                        const BitGroup &bg = groups_[s];
                        for (size_t k = 0; k < bg.bits.size(); ++k) {
                            const Term *cur = tm->get_false_term(), *nxt = tm->get_false_term();
                            for (std::uint32_t v = 0; v < pi.size(); ++v) {
                                if (((pi[v] >> k) & 1) == 0) continue;
                                cur = tm->make_or(cur, minterm(bg, v, false));
                                nxt = tm->make_or(nxt, minterm(bg, v, true));
                            }
                            c.map[bg.bits[k]] = cur;
                            c.map[bg.next_bits[k]] = nxt;
                        }
                    }
                }
                if (verify(c, prop)) {
                    gens_.push_back(std::move(c));
                    break;
                }
            }
        }
    }
    active_ = !gens_.empty();
}

const Term *IpaSymmetry::minterm(const BitGroup &bg, std::uint32_t v, bool next) const
{
    TermManager *tm = sys_.tm();
    const Term *m = tm->get_true_term();
    const std::vector<const Term *> &bits = next ? bg.next_bits : bg.bits;
    for (size_t k = 0; k < bits.size(); ++k) m = tm->make_and(m, (v >> k) & 1 ? bits[k] : tm->make_not(bits[k]));
    return m;
}

bool IpaSymmetry::verify(Generator &g, const Term *prop)
{
    TermManager *tm = sys_.tm();
    SmtQuery q(tm, engine_config(options_, SolverKind::solver, sys_));
    auto unsat = [&](const Term *f) {
        const Term *act = q.add_guarded(f);
        return q.solve({smt_lit(act)}) == 0;
    };
    auto mapped = [&](const Term *f, TermMap &m) { return tm->substitute_map(f, m, false, false); };
    const Term *init = sys_.init();
    if (!unsat(tm->make_and(init, tm->make_not(mapped(init, g.map))))) return false;
    if (!unsat(tm->make_and(prop, tm->make_not(mapped(prop, g.map))))) return false;
    const Term *trans = sys_.trans();
    const Term *images = tm->get_false_term();
    for (std::uint32_t e = 0; e < (1u << g.free_inputs.size()); ++e) {
        TermMap m = g.map;
        for (size_t k = 0; k < g.free_inputs.size(); ++k)
            m[g.free_inputs[k]] = (e >> k) & 1 ? tm->get_true_term() : tm->get_false_term();
        images = tm->make_or(images, mapped(trans, m));
    }
    return unsat(tm->make_and(trans, tm->make_not(images)));
}

std::string IpaSymmetry::truth_table(const Term *f, size_t b)
{
    TermManager *tm = sys_.tm();
    const BitGroup &bg = groups_[b];
    std::string tt;
    for (std::uint32_t v = 0; v < (1u << bg.bits.size()); ++v) {
        TermMap m;
        for (size_t k = 0; k < bg.bits.size(); ++k)
            m[bg.bits[k]] = (v >> k) & 1 ? tm->get_true_term() : tm->get_false_term();
        const Term *r = tm->substitute_map(f, m, false, false);
        if (r == tm->get_true_term()) tt += '1';
        else if (r == tm->get_false_term()) tt += '0';
        else return std::string();
    }
    return tt;
}

const Term *IpaSymmetry::table_term(const std::string &tt, size_t b)
{
    auto [it, fresh] = tables_[b].emplace(tt, nullptr);
    if (!fresh) return it->second;
    TermManager *tm = sys_.tm();
    const BitGroup &bg = groups_[b];
    // A bit or the negation of a bit is named so.
    for (size_t k = 0; k < bg.bits.size() && !it->second; ++k) {
        bool same = true, opposite = true;
        for (std::uint32_t v = 0; v < tt.size(); ++v) {
            bool bit = (v >> k) & 1;
            same &= (tt[v] == '1') == bit;
            opposite &= (tt[v] == '1') != bit;
        }
        if (same) it->second = bg.bits[k];
        else if (opposite) it->second = tm->make_not(bg.bits[k]);
    }
    if (!it->second) {
        const Term *f = tm->get_false_term();
        for (std::uint32_t v = 0; v < tt.size(); ++v)
            if (tt[v] == '1') f = tm->make_or(f, minterm(bg, v, false));
        it->second = f;
    }
    return it->second;
}

const Term *IpaSymmetry::image(const Term *p, size_t gi)
{
    Generator &g = gens_[gi];
    if (auto it = g.memo.find(p); it != g.memo.end()) return it->second;
    TermManager *tm = sys_.tm();
    std::vector<size_t> touched;
    bool others = false;
    for_each_var(tm, p, [&](const Term *u) {
        auto it = bit_group_.find(u);
        if (it == bit_group_.end()) others = true;
        else if (std::find(touched.begin(), touched.end(), it->second) == touched.end()) touched.push_back(it->second);
        return true;
    });
    const std::vector<std::uint32_t> *pi = nullptr;
    for (auto &[s, perm] : g.perms)
        if (std::find(touched.begin(), touched.end(), s) != touched.end()) pi = &perm;
    const Term *r = nullptr;
    if (!pi) {
        r = tm->substitute_map(p, g.map, false, false);
    } else if (!others && touched.size() == 1) {
        const size_t b = touched[0];
        std::string tt = truth_table(p, b);
        if (!tt.empty()) {
            tables_[b].emplace(tt, p);
            std::string image(tt.size(), '0');
            for (std::uint32_t v = 0; v < tt.size(); ++v) image[v] = tt[(*pi)[v]];
            r = table_term(image, b);
        }
    }
    g.memo[p] = r;
    return r;
}

void IpaSymmetry::close(std::vector<const Term *> &preds, const TermSet &known)
{
    if (!active_) return;
    TermManager *tm = sys_.tm();
    TermSet seen;
    for (const Term *p : preds) seen.insert(p);
    for (size_t j = 0; j < preds.size(); ++j) {
        for (size_t g = 0; g < gens_.size(); ++g) {
            const Term *q = image(preds[j], g);
            if (!q || preds.size() > kMaxClosedPredicates) {
                give_up();
                return;
            }
            if (q->get_symbol() == tm->get_not_symbol()) q = q->get_arg(0);
            if (q == tm->get_true_term() || q == tm->get_false_term()) continue;
            if (!known.contains(q) && seen.insert(q).second) preds.push_back(q);
        }
    }
}

bool IpaSymmetry::cube_orbit(const Cube &c, int level, SmtModelManager &m, const PredicateOf &pred_of,
                             std::vector<Cube> &out)
{
    if (!active_) return false;
    // A cube blocked before as far up is an image of an orbit blocked
    // there (propagation moves each cube of an orbit up by itself).
    if (auto at = blocked_.find(c); at != blocked_.end() && at->second.level >= level) return true;
    if (lit_images_.size() != gens_.size()) lit_images_.assign(gens_.size(), {});
    // The image of the predicate's own literal, then of l.
    auto lit_image = [&](AigLiteral l, size_t g, AigLiteral &r) {
        AigLiteral own = 0;
        const Term *p = pred_of(aig_positive(l), own);
        if (!p) return false;
        auto it = lit_images_[g].find(own);
        if (it == lit_images_[g].end()) {
            AigLiteral a = 0;
            if (const Term *q = image(p, g)) {
                a = m.to_aig(q);
                AigLiteral a_own = 0;
                const Term *qp = pred_of(aig_positive(a), a_own);
                if (!qp) a = 0;
            }
            it = lit_images_[g].emplace(own, a).first;
        }
        if (it->second == 0) return false;
        r = l == own ? it->second : aig_not(it->second);
        return true;
    };
    std::unordered_set<Cube, CubeHash> seen{c};
    std::vector<Cube> work{c};
    while (!work.empty()) {
        Cube d = std::move(work.back());
        work.pop_back();
        for (size_t g = 0; g < gens_.size(); ++g) {
            Cube e;
            e.reserve(d.size());
            for (AigLiteral l : d) {
                AigLiteral r;
                if (!lit_image(l, g, r)) {
                    give_up();
                    return false;
                }
                e.push_back(r);
            }
            std::sort(e.begin(), e.end(), cube_lit_less);
            e.erase(std::unique(e.begin(), e.end()), e.end());
            if (!seen.insert(e).second) continue;
            if (seen.size() > kMaxOrbit) {
                give_up();
                return false;
            }
            work.push_back(e);
            out.push_back(std::move(e));
        }
    }
    const std::uint64_t orbit = num_orbits_++;
    blocked_[c] = {level, orbit};
    for (const Cube &e : out) blocked_[e] = {level, orbit};
    num_images += out.size();
    return true;
}

bool IpaSymmetry::image_asked(const Cube &c, int level, std::uint64_t pass)
{
    if (!active_) return false;
    auto at = blocked_.find(c);
    if (at == blocked_.end()) return false;
    Orbit &o = orbits_asked_[at->second.orbit];
    if (o.pass == pass && o.level == level) return true;
    o.pass = pass;
    o.level = level;
    return false;
}

} // namespace drev::ic3
