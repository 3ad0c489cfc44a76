/*
 * Maps arithmetic atoms to linear constraints over numbered variables, and keeps the tables that
 * lead between terms, variables, literals and constraint ids. linearize walks both sides of an
 * atom and gets a variable from var_of_term for each subterm it cannot take apart, while
 * register_literal gives each polarity of an atom its own id and can record the literal for lookup
 * both ways. Variable and constraint ids start at 1, so 0 stands for none throughout. Both come
 * from counters that retraction winds back, so things must be given up in the reverse of the order
 * in which they were registered.
 */
#include "smt/la/term_mapper.h"

#include <ostream>
#include <sstream>

#include "smt/terms/term_manager.h"
#include "smt/theory/interface_eq.h"
#include "smt/utils/logger.h"

namespace drev::la {

namespace {
// With no variables left, a constraint reads "0 relation bound", so the sign of the bound decides
// it: for 0 <= 3 the sign is positive and kind 1 holds. An unknown kind never holds.
bool kind_holds(int32_t kind, int sign_of_bound)
{
    // The relation between 0 and the bound.
    switch (kind) {
    case 0:
        return sign_of_bound > 0;
    case 1:
        return sign_of_bound >= 0;
    case 2:
        return sign_of_bound == 0;
    case 3:
        return sign_of_bound != 0;
    case 4:
        return sign_of_bound <= 0;
    case 5:
        return sign_of_bound < 0;
    default:
        return false;
    }
}

Number floor_number(const Number &r)
{
    if (r.is_integer()) return r;
    mpz_class q;
    // Rounds towards minus infinity, also for negative values: -7/2 becomes -4, where plain
    // truncation would give -3 and loosen an upper bound.
    mpz_fdiv_q(q.get_mpz_t(), r.get_num().get_mpz_t(), r.get_den().get_mpz_t());
    return Number(q, mpz_class(1));
}
} // namespace

bool Constraint::is_trivially_true() const { return lc.terms.empty() && kind_holds(kind, bound.sign()); }
bool Constraint::is_trivially_false() const { return lc.terms.empty() && !kind_holds(kind, bound.sign()); }

std::ostream &operator<<(std::ostream &os, const Constraint &c)
{
    std::string s = c.kind == 3 ? "!(" : "";
    for (const auto &t : c.lc.terms) s += number_text(t.coeff) + "*x" + std::to_string(t.var) + " + ";
    // Cuts the last " + ". Without the test, a constraint with no terms would lose its opening
    // "!(" or shrink the string below zero length.
    if (!c.lc.terms.empty()) s.resize(s.size() - 3);
    static const char *rel[] = {"<", "<=", "=", "=", ">=", ">"};
    s += " ";
    s += (c.kind >= 0 && c.kind <= 5) ? rel[c.kind] : "?";
    s += " " + number_text(c.bound);
    if (c.kind == 3) s += ")";
    return os << s;
}

size_t LinearTermMapper::PairHash::operator()(const std::pair<const Term *, const Term *> &p) const
{
    // The order of the pair matters, to the hash as to the key comparison: (a, b) and (b, a) are
    // separate entries of eq_ids.
    return static_cast<size_t>((p.first->get_id() << 32) + p.second->get_id());
}

LinearTermMapper::LinearTermMapper(TermManager *tm) : term_manager(tm), logger(new Logger()) {}

LinearTermMapper::~LinearTermMapper()
{
    if (owns_logger) delete logger;
}

void LinearTermMapper::set_logger(Logger *l)
{
    // Only the logger made by the constructor is deleted here; one passed in stays with its owner,
    // and the destructor leaves it alone.
    if (owns_logger) delete logger;
    logger = l;
    owns_logger = false;
}

int32_t LinearTermMapper::negate_kind(int32_t k)
{
    // Indexed by relation code: "<" (0) turns into ">=" (4) and "=" (2) into not equal (3).
    // Applying the table twice gives the first code back.
    static const int32_t table[] = {4, 5, 3, 2, 0, 1};
    return (k >= 0 && k <= 5) ? table[k] : 2;
}

int32_t LinearTermMapper::mirror_kind(int32_t k)
{
    // The relation after swapping the sides or multiplying by a negative number: x <= 3 becomes -x
    // >= -3, so 1 maps to 4. Equality and disequality stay as they are.
    static const int32_t table[] = {5, 4, 2, 3, 1, 0};
    return (k >= 0 && k <= 5) ? table[k] : 2;
}

void LinearTermMapper::index_var(const Term *t, int32_t v)
{
    const uint64_t k = t->get_id();
    // Terms with larger ids are found through var_of alone, which keeps the page table bounded.
    if (k >= kDenseLiteralKeys) return;
    var_index.set(k, v);
}

int32_t LinearTermMapper::var_of_term(const Term *t, bool lookup_only)
{
    const uint64_t k = t->get_id();
    if (k < kDenseLiteralKeys) {
        // A 0 here settles that the term has no variable, without asking var_of, because every
        // change to var_of in this class goes with a call to index_var. A new writer has to keep
        // the two in step.
        if (const int32_t v = var_index.get(k)) return v;
    } else if (auto it = var_of.find(t); it != var_of.end()) {
        return it->second;
    }
    if (lookup_only) return 0;
    int32_t v = next_var++;
    var_of[t] = v;
    index_var(t, v);
    term_of[v] = t;
    return v;
}

const Term *LinearTermMapper::term_of_var(int32_t v) const
{
    auto it = term_of.find(v);
    return it == term_of.end() ? nullptr : it->second;
}

// Ties t to a variable chosen by the caller and leaves next_var alone, so v has to be an id
// already handed out; otherwise var_of_term could later give it to another term. term_of_var then
// answers with the term bound last.
void LinearTermMapper::bind(int32_t v, const Term *t)
{
    var_of[t] = v;
    index_var(t, v);
    term_of[v] = t;
}

Constraint LinearTermMapper::linearize(const Term *atom, bool negated)
{
    TermManager &tm = *term_manager;
    const Symbol *s = atom->get_symbol();
    int32_t kind;
    if (tm.is_equality(s)) {
        kind = 2;
    } else if (s == tm.get_rat_leq_symbol() || s == tm.get_int_leq_symbol()) {
        kind = 1;
    } else {
        throw error(std::string("unsupported symbol: ") + s->get_name());
    }
    // Negation changes the relation alone; the combination and the bound are gathered in the same
    // way for both polarities.
    if (negated) kind = negate_kind(kind);
    Constraint c;
    c.atom = atom;
    c.negated = negated;
    c.kind = kind;
    // most atoms have one or two variables: one allocation for them
    c.lc.terms.reserve(2);
    bool all_int = true;
    std::vector<std::pair<const Term *, Number>> &work = linearize_work_;
    // An earlier call that threw may have left entries in the shared stack.
    work.clear();
    for (int side = 0; side < 2; ++side) {
        // Everything is brought to the left, so the right side starts with factor -1. For (<= (+ x
        // 3) (* 2 y)), x gets 1, the 3 lowers the bound to -3 and y gets -2, which gives x - 2y <=
        // -3.
        work.push_back({atom->get_arg(static_cast<uint64_t>(side)), Number(side == 0 ? 1 : -1)});
        while (!work.empty()) {
            auto [t, k] = std::move(work.back());
            work.pop_back();
            const Type *ty = t->get_type();
            if (ty != tm.get_real_type() && ty != tm.get_int_type()) {
                throw error("unknown term type: " + tm.term_to_string(t));
            }
            const Symbol *ts = t->get_symbol();
            SymbolTag tag = tm.symbol_tag(ts);
            Number n;
            if (tag == SymbolTag::PLUS || tag == SymbolTag::TIMES) {
                if (ts == tm.get_rat_plus_symbol() || ts == tm.get_int_plus_symbol()) {
                    work.push_back({t->get_arg(0), k});
                    work.push_back({t->get_arg(1), k});
                    continue;
                }
                if (ts != tm.get_rat_times_symbol() && ts != tm.get_int_times_symbol()) {
                    throw error("unsupported term: " + tm.term_to_string(t));
                }
                // A numeral factor on either side is folded into the multiplier, so nested
                // products such as (* 2 (* 3 x)) end as 6x.
                if (tm.get_number(t->get_arg(0)->get_symbol(), &n)) {
                    work.push_back({t->get_arg(1), n * k});
                    continue;
                }
                if (tm.get_number(t->get_arg(1)->get_symbol(), &n)) {
                    work.push_back({t->get_arg(0), n * k});
                    continue;
                }
                // A product of two non-numerals is taken whole as a single variable. The lookup
                // comes first so that its id enters nonlinear_vars only when it is created, not on
                // each later occurrence.
                int32_t v = var_of_term(t, true);
                if (v == 0) {
                    v = var_of_term(t, false);
                    nonlinear_vars.push_back(v);
                }
                c.lc.add_term(v, k);
            } else if (tm.get_number(ts, &n)) {
                // Constants move to the right of the relation, hence the minus. The continue
                // passes over the type test below, so numerals have no say in whether the
                // constraint counts as integral.
                c.bound -= k * n;
                continue;
            } else {
                c.lc.add_term(var_of_term(t, false), k);
            }
            if (ty != tm.get_int_type()) all_int = false;
        }
    }
    c.integral = all_int;
    if (all_int) {
        switch (c.kind) {
        case 0:
            if (c.bound.is_integer()) c.bound -= 1;
            c.kind = 1;
            c.bound = floor_number(c.bound);
            break;
        case 1:
            c.bound = floor_number(c.bound);
            break;
        case 5:
            // Over integers x > 3 becomes x >= 4. A fractional bound is left for the next case to
            // round up: x > 5/2 becomes x >= 3.
            if (c.bound.is_integer()) c.bound += 1;
            c.kind = 4;
            [[fallthrough]];
        case 4:
            if (!c.bound.is_integer()) c.bound = floor_number(c.bound) + Number(1);
            break;
        // Equalities and disequalities keep even a fractional bound, as rounding it would change
        // which values satisfy them.
        default:
            break;
        }
    }
    return c;
}

Constraint LinearTermMapper::opposite(const Constraint &c)
{
    // An atom is an equality (kind 2, negated 3) or x <= y (1, negated 5);
    // over integers linearize keeps x <= b as <= floor(b) and its negation
    // x > b as x >= floor(b) + 1 (kind 4).
    Constraint o = c;
    o.negated = !c.negated;
    if (c.kind == 2 || c.kind == 3) {
        o.kind = negate_kind(c.kind);
    } else if (!c.integral && (c.kind == 1 || c.kind == 5)) {
        o.kind = negate_kind(c.kind);
    } else if (c.integral && c.kind == 1) {
        o.kind = 4;
        // The bound is already rounded, so one step is exact: x <= 9/2 was kept as x <= 4, and its
        // negation x > 9/2 is x >= 5.
        o.bound += 1;
    } else if (c.integral && c.kind == 4) {
        o.kind = 1;
        o.bound -= 1;
    } else {
        // Other combinations of kind and integrality are worked out again from the atom.
        return linearize(c.atom, o.negated);
    }
    return o;
}

void LinearTermMapper::record_literal(int32_t id, TLit lit)
{
    size_t i = static_cast<size_t>(id);
    if (i >= constraint_literals.size()) {
        // At least doubles the table, and fills new slots with tlit_Undef so that ids without a
        // recorded literal read as having none.
        constraint_literals.resize(std::max(2 * constraint_literals.size(), i + 1), tlit_Undef);
    }
    constraint_literals[i] = lit;
    set_literal_id(lit, id);
}

void LinearTermMapper::set_literal_id(TLit lit, int32_t id)
{
    if (!tlit_atom(lit)) return;
    const uint64_t k = literal_key(lit);
    if (k >= kDenseLiteralKeys) {
        if (id == 0) {
            // Id 0 means none, so the entry is removed instead of stored.
            literal_ids.erase(lit);
        } else {
            literal_ids[lit] = id;
        }
        return;
    }
    literal_id_index.set(k, id);
}

int32_t LinearTermMapper::register_literal(const Term *atom, bool negated, Constraint *out, bool record,
                                           const Constraint *other)
{
    auto it = atom_ids.find(atom);
    int32_t id = 0;
    if (it != atom_ids.end()) {
        // The pair holds the id of the plain atom first and that of its negation second; 0 marks a
        // polarity not registered yet.
        id = static_cast<int32_t>(negated ? it->second.second : it->second.first);
    } else {
        it = atom_ids.emplace(atom, std::make_pair(int64_t(0), int64_t(0))).first;
    }
    // The shortcut is taken only when other is the same atom in the other polarity. The constraint
    // is filled in even when the literal already has an id.
    if (out) *out = other && other->atom == atom && other->negated != negated ? opposite(*other) : linearize(atom, negated);
    if (id == 0) {
        id = next_constraint_id++;
        (negated ? it->second.second : it->second.first) = id;
        // the atom and its constraint are printed only when the line is shown
        if (Logger &log = logger->section("MAPPER") << set_level(2); log.is_visible()) {
            log << "MAPPER - term: " << (negated ? "(not " : "") << term_manager->term_to_string(atom)
                << (negated ? ")" : "") << " mapped to: ";
            if (out) {
                std::ostringstream os;
                os << *out;
                log << os.str();
            } else {
                log << "NULL";
            }
            log << " (constr: " << id << ")" << LogEndl{};
        }
    }
    // Also done for an id given earlier, so a literal first registered without recording can be
    // recorded by a later call.
    if (record) record_literal(id, make_tlit(atom, negated));
    return id;
}

// Finds recorded literals only: one registered with record false gives 0 although it has an id.
int32_t LinearTermMapper::has_id(TLit lit) const
{
    if (!tlit_atom(lit)) return 0;
    const uint64_t k = literal_key(lit);
    if (k < kDenseLiteralKeys) return literal_id_index.get(k);
    auto it = literal_ids.find(lit);
    return it == literal_ids.end() ? 0 : it->second;
}

TLit LinearTermMapper::term_of_constraint(int32_t id) const
{
    if (id < 0 || static_cast<size_t>(id) >= constraint_literals.size()) return tlit_Undef;
    return constraint_literals[static_cast<size_t>(id)];
}

Constraint LinearTermMapper::linearize_constraint(int32_t id)
{
    // The id must belong to a recorded literal, since its atom is what gets walked; the constraint
    // is rebuilt, not stored.
    TLit l = term_of_constraint(id);
    return linearize(tlit_atom(l), tlit_negated(l));
}

bool LinearTermMapper::linearize_if_known(const Term *atom, Constraint &out)
{
    const int32_t before = next_var;
    const size_t nl = nonlinear_vars.size();
    out = linearize(atom, false);
    // A risen counter shows that the atom held a term without a variable. The new variables are
    // then given back, so out must not be used after a false result.
    if (next_var > before) {
        release_vars_from(before);
        nonlinear_vars.resize(std::min(nl, nonlinear_vars.size()));
        return false;
    }
    return true;
}

int32_t LinearTermMapper::constraint_of_theory_eq(const TheoryEq &eq, Constraint *out, bool use_make_equal,
                                                  const Term *made_equal)
{
    auto key = std::make_pair(eq.lhs, eq.rhs);
    auto it = eq_ids.find(key);
    int32_t id;
    if (it != eq_ids.end()) {
        id = it->second;
    } else {
        // Taken from the same counter as literal ids but never entered in constraint_literals, so
        // term_of_constraint does not lead back to the equality.
        id = next_constraint_id++;
        eq_ids[key] = id;
    }
    if (out) {
        const Term *e = use_make_equal ? nullptr : make_interface_equality(term_manager, eq.lhs, eq.rhs);
        // A trivially decided pair has no equality atom: build it as written.
        if (!e || !term_manager->is_equality(e->get_symbol()))
            e = made_equal ? made_equal : term_manager->make_equal(eq.lhs, eq.rhs);
        *out = linearize(e, false);
    }
    return id;
}

void LinearTermMapper::unmap_term(const Term *atom)
{
    if (Logger &log = logger->section("MAPPER") << set_level(2); log.is_visible())
        log << "MAPPER - unmapping term: " << term_manager->term_to_string(atom) << LogEndl{};
    auto it = atom_ids.find(atom);
    if (it == atom_ids.end()) return;
    for (int64_t id : {it->second.first, it->second.second}) {
        if (id != 0 && static_cast<size_t>(id) < constraint_literals.size()) {
            TLit &slot = constraint_literals[static_cast<size_t>(id)];
            if (slot != tlit_Undef) {
                // The slot still holds the literal that serves as key, so the reverse entry has to
                // go before the slot is cleared.
                set_literal_id(slot, 0);
                slot = tlit_Undef;
            }
        }
    }
    // With ids 7 for the atom and 8 for its negation, 7 is the next one handed out. Anything
    // registered after this atom must be gone by then, or its id would be given twice.
    next_constraint_id = static_cast<int32_t>(it->second.first != 0 ? it->second.first : it->second.second);
    atom_ids.erase(it);
}

void LinearTermMapper::unmap_theory_eq(const TheoryEq &eq)
{
    // The message is built only when it is shown: the sides of an equality
    // are DAGs that print to a string exponential in their depth, and this
    // runs for every equality a pop retracts.
    // The line is still ended when hidden, so the next message starts from a
    // clean level as before.
    Logger &log = logger->section("MAPPER") << set_level(2);
    if (log.is_visible()) log << "MAPPER - unmapping theory eq: " << eq.to_string();
    log << LogEndl{};
    // Steps back by one id without looking at which one the equality held, so it has to be the
    // latest still in use.
    --next_constraint_id;
    eq_ids.erase(std::make_pair(eq.lhs, eq.rhs));
}

void LinearTermMapper::unpin(int32_t v)
{
    auto it = pins.find(v);
    // Pins are counted: a variable pinned twice stays pinned until the second unpin.
    if (it != pins.end() && --it->second <= 0) pins.erase(it);
}

int32_t LinearTermMapper::release_vars_from(int32_t n)
{
    // Ids are a stack, but an interface term may have taken an id above an
    // atom that is retracted now: winding the counter below it would hand
    // that id to another term while the other theories still use it.
    if (!pins.empty() && pins.rbegin()->first >= n) n = pins.rbegin()->first + 1;
    if (n > next_var) return next_var;
    // Goes downwards because nonlinear_vars holds ids in rising order, so those released are met
    // at its back.
    for (int32_t id = next_var - 1; id >= n; --id) {
        auto it = term_of.find(id);
        if (it != term_of.end()) {
            var_of.erase(it->second);
            index_var(it->second, 0);
            term_of.erase(it);
        }
        if (!nonlinear_vars.empty() && nonlinear_vars.back() == id) nonlinear_vars.pop_back();
    }
    next_var = n;
    return n;
}

const Term *make_leq_as_written(TermManager *tm, const Term *t1, const Term *t2)
{
    struct Restore {
        TermManager *tm;
        bool was;
        // Runs after the term is built, and also when make_leq throws, so the caller's setting
        // comes back either way.
        ~Restore() { tm->set_simplification_enabled(was); }
    } restore{tm, tm->get_simplification_enabled()};
    tm->set_simplification_enabled(false);
    return tm->make_leq(t1, t2);
}

} // namespace drev::la
