// The clausifier's machinery: the bit cache and its trail, the traversal and
// the hook dispatch, variables and constants, the conversions of asserted
// literals into clauses, and the scopes of the literal map.
#include "smt/bv/aig_word_clausifier.h"

#include <iostream>

#include "smt/utils/number.h"

namespace drev::bv {

// Fills the table from symbol tag to circuit builder. A tag left without a hook has a second
// meaning: dispatch_term then treats the term as a constant or as a variable with free bits.
// structural_cnf selects cut_cnf over tseitin_cnf in convert.
AigWordClausifier::AigWordClausifier(TermManager &tm, bool structural_cnf)
    : structural_cnf_(structural_cnf), tm_(tm), logger_(new Logger())
{
    register_hook(SymbolTag::NOT, &AigWordClausifier::hook_not);
    register_hook(SymbolTag::AND, &AigWordClausifier::hook_and);
    register_hook(SymbolTag::OR, &AigWordClausifier::hook_or);
    register_hook(SymbolTag::IFF, &AigWordClausifier::hook_iff);
    // Equality of words and BV_COMP both come down to one bit, so they share a builder;
    // clausify_atom likewise sends both tags to convert_equality.
    register_hook(SymbolTag::EQ, &AigWordClausifier::hook_bv_comp);
    register_hook(SymbolTag::BV_COMP, &AigWordClausifier::hook_bv_comp);
    register_hook(SymbolTag::BV_CONCAT, &AigWordClausifier::hook_bv_concat);
    register_hook(SymbolTag::BV_EXTRACT, &AigWordClausifier::hook_bv_extract);
    register_hook(SymbolTag::BV_NOT, &AigWordClausifier::hook_bv_not);
    register_hook(SymbolTag::BV_AND, &AigWordClausifier::hook_bv_and);
    register_hook(SymbolTag::BV_OR, &AigWordClausifier::hook_bv_or);
    register_hook(SymbolTag::BV_XOR, &AigWordClausifier::hook_bv_xor);
    register_hook(SymbolTag::BV_ULT, &AigWordClausifier::hook_bv_ult);
    register_hook(SymbolTag::BV_SLT, &AigWordClausifier::hook_bv_slt);
    register_hook(SymbolTag::BV_ULE, &AigWordClausifier::hook_bv_ule);
    register_hook(SymbolTag::BV_SLE, &AigWordClausifier::hook_bv_sle);
    register_hook(SymbolTag::BV_NEG, &AigWordClausifier::hook_bv_neg);
    register_hook(SymbolTag::BV_ADD, &AigWordClausifier::hook_bv_add);
    register_hook(SymbolTag::BV_SUB, &AigWordClausifier::hook_bv_sub);
    register_hook(SymbolTag::BV_MUL, &AigWordClausifier::hook_bv_mul);
    register_hook(SymbolTag::BV_UDIV, &AigWordClausifier::hook_bv_udiv);
    register_hook(SymbolTag::BV_SDIV, &AigWordClausifier::hook_bv_sdiv);
    register_hook(SymbolTag::BV_UREM, &AigWordClausifier::hook_bv_urem);
    register_hook(SymbolTag::BV_SREM, &AigWordClausifier::hook_bv_srem);
    register_hook(SymbolTag::BV_LSHL, &AigWordClausifier::hook_bv_lshl);
    register_hook(SymbolTag::BV_LSHR, &AigWordClausifier::hook_bv_lshr);
    register_hook(SymbolTag::BV_ASHR, &AigWordClausifier::hook_bv_ashr);
    register_hook(SymbolTag::BV_ROL, &AigWordClausifier::hook_bv_rol);
    register_hook(SymbolTag::BV_ROR, &AigWordClausifier::hook_bv_ror);
    register_hook(SymbolTag::BV_ZEXT, &AigWordClausifier::hook_bv_zext);
    register_hook(SymbolTag::BV_SEXT, &AigWordClausifier::hook_bv_sext);
}

AigWordClausifier::~AigWordClausifier()
{
    if (owns_logger_) {
        delete logger_;
    }
}

// The given logger is borrowed: the destructor will not delete it, so it must outlive its use
// here. It must not be null, because log_visible reads it without a test.
void AigWordClausifier::set_logger(Logger *logger)
{
    if (owns_logger_) {
        delete logger_;
    }
    logger_ = logger;
    owns_logger_ = false;
}

SymbolTag AigWordClausifier::tag_of(const Term *t) const { return tm_.symbol_tag(t->get_symbol()); }

// Any type that is not a bit vector counts as one bit wide, which suits Booleans. Floating-point
// numerals need their real width, so word_constant works it out itself.
std::uint64_t AigWordClausifier::width_of(const Term *t) const
{
    std::uint64_t w = 0;
    if (!tm_.is_bv_type(t->get_symbol()->get_result_type(), &w)) {
        w = 1;
    }
    return w;
}

// ---- bit vectors --------------------------------------------------------

BitVector *AigWordClausifier::copy_bits(const BitVector &bits)
{
    BitVector *v = new_bits(bits.size());
    *v = bits;
    return v;
}

const BitVector *AigWordClausifier::find_bits(const Term *t) const { return store_.find(t); }

// Throws for a term that has not been blasted, so hooks can rely on their arguments' bits or fail
// loudly. Use find_bits where absence is an expected answer.
const BitVector &AigWordClausifier::bits_of(const Term *t) const
{
    const BitVector *b = find_bits(t);
    if (!b) {
        throw error("no bits for the term " + term_head_to_string(t));
    }
    return *b;
}

// Highest bit first, by node id, so nodes 7 and 5 print as "[ 7, 5, ]". The complement of a
// literal is not shown: a bit and its negation print alike, as do true and false.
std::string AigWordClausifier::print_bits(const BitVector &bits) const
{
    std::string s = "[";
    for (std::size_t i = bits.size(); i-- > 0;) {
        s += bits[i] ? " " + std::to_string(aig_node(bits[i])->id) : std::string(" <NULL>");
        s += ',';
    }
    return s + " ]";
}

// Tested by callers before they build a message, so that term and bit strings are not made for
// output nobody sees. debug_log itself makes no such test.
bool AigWordClausifier::log_visible(int level)
{
    return logger_->is_section_enabled("BV") && level <= logger_->verbosity;
}

Logger &AigWordClausifier::debug_log(int level)
{
    return logger_->section("BV") << set_level(level) << "BV:AIG Word clausifier - ";
}

void AigWordClausifier::trace_hook(const char *text, const Term *t)
{
    if (log_visible(3)) {
        debug_log(3) << text << term_head_to_string(t) << endl;
    }
}

// (c AND t) OR (NOT c AND e), with the OR written through complemented ANDs.
AigLiteral AigWordClausifier::make_ite(AigLiteral c, AigLiteral t, AigLiteral e)
{
    return aig_not(aig_.make_and(aig_not(aig_.make_and(c, t)), aig_not(aig_.make_and(aig_not(c), e))));
}

// ---- traversal and dispatch -----------------------------------------------

AigLiteral AigWordClausifier::bit_blast_term(const Term *t)
{
    // The first callback is true for terms with a hook, whose circuits read the bits of their
    // arguments. Those arguments must have bits before the second callback reaches the term, or
    // bits_of throws inside the hook.
    store_.walk(
        t, [&](const Term *s) { return hook_of(tag_of(s)) != nullptr; },
        [&](const Term *s) { dispatch_term(s, tag_of(s)); },
        [&](const Term *s, bool done) {
            if (log_visible(4)) {
                debug_log(4) << "considering " << term_head_to_string(s) << " s:" << (done ? 1 : 0) << endl;
            }
        });
    // Bit 0 is the whole value of an atom. For a word it is just the lowest bit, and callers such
    // as encode_equality fetch the rest through bits_of.
    return bits_of(t)[0];
}

// Gives one term its bits. A hook takes precedence; without one, the symbol and the type decide
// between a constant and fresh variables.
void AigWordClausifier::dispatch_term(const Term *s, SymbolTag tag)
{
    if (termination_) {
        termination_->check();
    }
    if (log_visible(3)) {
        debug_log(3) << "calling a hook for " << term_head_to_string(s) << endl;
    }
    if (HookFn hook = hook_of(tag)) {
        (this->*hook)(s);
        return;
    }
    if (log_visible(1)) {
        debug_log(1) << "no hook for " << term_head_to_string(s) << endl;
    }
    const Type *type = s->get_symbol()->get_result_type();
    // The order of these tests matters. A numeral also has a bit-vector type, so it must be
    // recognised before the type test, which would turn it into free inputs.
    if (fp_enabled_ && tm_.is_fp_rounding_type(type)) {
        fp_rounding_variable(s);
    } else if (tm_.get_number(s->get_symbol(), nullptr)) {
        word_constant(s);
    } else if (tm_.is_bv_type(type) || type == tm_.get_bool_type()) {
        generic_variable(s);
    } else if (fp_enabled_ && tm_.is_fp_type(type)) {
        fp_variable(s);
    } else {
        // Floating-point terms reach here only once floating-point support is
        // attached. Without bits the enclosing atom cannot be encoded, so
        // this is an error rather than a silent gap.
        const bool numeral = tm_.get_number(s->get_symbol(), nullptr);
        if (log_visible(1)) {
            debug_log(1) << "Trying to bitblast the unsuported term " << term_head_to_string(s)
                         << " type:" << type->to_string() << " symbol:" << s->get_symbol()->get_name()
                         << " number:" << (numeral ? 1 : 0) << " function:" << (tm_.is_function_type(type) ? 1 : 0)
                         << " bv:" << (tm_.is_bv_type(type) ? 1 : 0)
                         << " bool:" << (type == tm_.get_bool_type() ? 1 : 0) << endl;
        }
        std::cout.flush();
        throw error("cannot bit-blast the term " + term_head_to_string(s) + " of type " + type->to_string(Type::kMessageLength));
    }
}

// Each bit becomes a new graph input. The input counter is shared with make_bit_copies and pop
// does not wind it back, so a word blasted again after its bits were retracted gets different
// inputs.
void AigWordClausifier::word_variable(const Term *s)
{
    if (log_visible(3)) {
        debug_log(3) << "word_variable " << term_head_to_string(s) << endl;
    }
    BitVector *v = new_bits(width_of(s));
    for (auto &bit : *v) {
        bit = aig_.make_input(next_input_index_++);
    }
    store_bits(s, v);
}

// Reached for Boolean and bit-vector terms without a hook. Their arguments play no part in the
// bits made here, which stay unconstrained by the circuit.
void AigWordClausifier::generic_variable(const Term *s)
{
    if (log_visible(3)) {
        debug_log(3) << "generic variable " << term_head_to_string(s) << endl;
    }
    word_variable(s);
}

void AigWordClausifier::word_constant(const Term *s)
{
    if (log_visible(3)) {
        debug_log(3) << "word_constant " << term_head_to_string(s) << endl;
    }
    Number value;
    tm_.get_number(s->get_symbol(), &value);
    std::uint64_t w = 0, e = 0, m = 0;
    const Type *type = s->get_symbol()->get_result_type();
    // A floating-point numeral is laid out as its bit pattern, the extra 1 being the sign bit: e =
    // 8 and m = 23 give 32 bits.
    if (!tm_.is_bv_type(type, &w) && tm_.is_fp_type(type, &e, &m)) {
        w = e + m + 1;
    }
    BitVector *v = new_bits(w);
    // Lowest bit first: 6 in four bits becomes false, true, true, false.
    for (std::uint64_t i = 0; i < w; ++i) {
        (*v)[i] = value.test_bit(i) ? aig_.true_literal() : aig_.false_literal();
    }
    store_bits(s, v);
    if (log_visible(3)) {
        debug_log(3) << "Constant " << term_head_to_string(s) << ": " << print_bits(*v) << endl;
    }
}

// ---- interface operations ----------------------------------------------------

bool AigWordClausifier::get_bit_literals(const Term *t, std::vector<int> &out)
{
    // Answers for terms without a hook, that is variables and constants; operator terms are
    // refused even when they have bits.
    if (hook_of(tag_of(t))) {
        return false;
    }
    const BitVector *bits = find_bits(t);
    if (!bits) {
        return false;
    }
    // A 0 left in the result means the bit has no DPLL literal yet. Constants are given as 1 and
    // -1, and a complemented bit over a node with literal 7 as -7.
    out.assign(bits->size(), 0);
    for (std::size_t i = 0; i < bits->size(); ++i) {
        const AigLiteral b = (*bits)[i];
        auto it = literal_map_.find(aig_node(b));
        if (it != literal_map_.end()) {
            out[i] = aig_is_negated(b) ? -it->second : it->second;
        } else if (b == aig_.true_literal()) {
            out[i] = 1;
        } else if (b == aig_.false_literal()) {
            out[i] = -1;
        }
    }
    return true;
}

// Without an open scope the nodes converted are recorded nowhere, so their literals outlast each
// later pop. The context points into scopes_ and at the shared scratch tables, so it serves a
// single conversion and must not be kept across a push or pop.
CnfContext AigWordClausifier::context(ClauseSink &sink, const AigNode *preset_node, int preset_literal)
{
    CnfContext ctx{&tm_, &sink, &literal_map_, scopes_.empty() ? nullptr : &scopes_.back()};
    ctx.preset_node = preset_node;
    ctx.preset_literal = preset_literal;
    ctx.scratch = &cnf_scratch_;
    return ctx;
}

// The root must not be a constant, which clausify_atom and encode_equality rule out beforehand.
// When the preset node is still unmapped it receives preset_literal, so out can be a literal the
// caller chose.
void AigWordClausifier::convert(AigLiteral root, ClauseSink &sink, const AigNode *preset_node, int preset_literal,
                                int &out)
{
    CnfContext ctx = context(sink, preset_node, preset_literal);
    if (structural_cnf_) {
        cut_cnf(aig_, root, ctx);
    } else {
        tseitin_cnf(aig_, root, ctx);
    }
    out = ctx.output;
}

void AigWordClausifier::convert_equality(AigLiteral e, ClauseSink &sink, const AigNode *preset_node,
                                         int preset_literal, int &out)
{
    CnfContext ctx = context(sink, preset_node, preset_literal);
    // equality_cut_cnf requires an unmapped root, hence the test before it. It refuses before
    // adding any clause or literal, so the fallback starts from an unchanged map.
    if (structural_cnf_ && !literal_map_.contains(aig_node(e)) && equality_cut_cnf(aig_, e, ctx)) {
        out = ctx.output;
    } else {
        convert(e, sink, preset_node, preset_literal, out);
    }
}

// Returns a DPLL literal equivalent to the atom t, with 1 for true and -1 for false. Constant
// results return early because the generators do not accept a constant root.
int AigWordClausifier::clausify_atom(const Term *t, ClauseSink &sink)
{
    const AigLiteral r = bit_blast_term(t);
    if (r == aig_.true_literal()) {
        return 1;
    }
    if (r == aig_.false_literal()) {
        return -1;
    }
    int d = 0;
    const AigNode *preset_node = nullptr;
    int preset = 0;
    // If the sink already has a variable d for t and the root node has no literal, the node simply
    // takes d over. The sign follows the root: with d = 7 and a complemented root the node gets
    // -7, so the root itself reads 7. Setting d to 0 then records that nothing is left to link.
    if (sink.get_term_variable(t, d) && d != 0) {
        const AigNode *n = aig_node(r);
        if (literal_map_.find(n) == literal_map_.end()) {
            preset_node = n;
            preset = aig_is_negated(r) ? -d : d;
            d = 0;
        }
    } else {
        d = 0;
    }
    if (log_visible(4)) {
        debug_log(4) << "bit blasting term: " << t->get_id() << endl;
    }
    int q = 0;
    const SymbolTag tag = tag_of(t);
    if (tag == SymbolTag::EQ || tag == SymbolTag::BV_COMP) {
        convert_equality(r, sink, preset_node, preset, q);
    } else {
        convert(r, sink, preset_node, preset, q);
    }
    if (d == 0) {
        return q;
    }
    // Here the node had a literal q before t's variable d was considered, so two clauses make them
    // equal: for q = 5 and d = 7 they are (-5, 7) and (-7, 5).
    sink.add_two_literal_clause(-q, d);
    sink.add_two_literal_clause(-d, q);
    return d;
}

// Makes literal equivalent to a = b. False means the circuit folded to "never equal"; no clause
// was added then, and the caller has to deal with literal itself.
bool AigWordClausifier::encode_equality(int literal, const Term *a, const Term *b, ClauseSink &sink)
{
    if (!find_bits(a)) {
        bit_blast_term(a);
    }
    if (!find_bits(b)) {
        bit_blast_term(b);
    }
    const BitVector &x = bits_of(a), &y = bits_of(b);
    AigLiteral e = aig_.true_literal();
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        e = aig_.make_and(e, iff(x[i], y[i]));
    }
    if (e == aig_.false_literal()) {
        return false;
    }
    // The words are equal whatever their inputs, so literal is asserted as a unit clause. A
    // constant must not reach the conversion below.
    if (e == aig_.true_literal()) {
        sink.clause.clear();
        sink.clause.push_back(literal);
        sink.add_clause();
        return true;
    }
    const AigNode *n = aig_node(e);
    int q = 0;
    // As in clausify_atom, an unmapped node takes the given literal directly, negated for a
    // complemented root, while a node converted before keeps its own literal and is tied to the
    // given one by two clauses.
    if (literal_map_.find(n) == literal_map_.end()) {
        convert_equality(e, sink, n, aig_is_negated(e) ? -literal : literal, q);
    } else {
        convert(e, sink, nullptr, 0, q);
        sink.add_two_literal_clause(-q, literal);
        sink.add_two_literal_clause(-literal, q);
    }
    return true;
}

// Builds the circuit and stops there: no clauses are made, so the sink goes unused.
void AigWordClausifier::bit_blast(const Term *t, ClauseSink &)
{
    if (!find_bits(t)) {
        bit_blast_term(t);
    }
}

// Tells whether a term is opaque to the circuits: a term without arguments, an uninterpreted
// application, an ITE, or an array read or write. The UNKNOWN tag alone does not settle the
// matter, so the term manager is asked about the symbol.
bool AigWordClausifier::is_bit_blasting_leaf(const Term *t)
{
    if (t->get_arity() == 0) {
        return true;
    }
    switch (tag_of(t)) {
    case SymbolTag::UNKNOWN:
        return tm_.is_uninterpreted_function(t->get_symbol());
    case SymbolTag::ITE:
    case SymbolTag::ARRAY_READ:
    case SymbolTag::ARRAY_WRITE:
        return true;
    default:
        return false;
    }
}

// Undoes what the innermost scope added to the literal map and to the bit cache. scopes_ and
// scope_marks_ must have one entry each per open scope.
void AigWordClausifier::pop()
{
    if (scopes_.empty()) {
        throw error("pop without a matching push");
    }
    // A node left in the map would count as converted, and the generators would not write its
    // clauses again when a later conversion meets it.
    for (const AigNode *n : scopes_.back()) {
        literal_map_.erase(n);
    }
    scopes_.pop_back();
    store_.retract_to(scope_marks_.back());
    scope_marks_.pop_back();
}

// Switches both the two hooks and the floating-point branches of dispatch_term. Bits already in
// the cache are not dropped, so a change affects the terms dispatched after it.
void AigWordClausifier::set_fp_enabled(bool on)
{
    if (on == fp_enabled_) {
        return;
    }
    fp_enabled_ = on;
    register_hook(SymbolTag::FP_TO_BV, on ? &AigWordClausifier::hook_fp_to_bv : nullptr);
    register_hook(SymbolTag::FP_AS_IEEEBV, on ? &AigWordClausifier::hook_fp_as_ieeebv : nullptr);
}

// Hands over the variables gathered since the last call, each batch once. out is left untouched
// when there are none; otherwise its old contents are discarded.
bool AigWordClausifier::take_new_fp_variables(std::vector<const Term *> &out)
{
    if (new_fp_variables_.empty()) {
        return false;
    }
    out.swap(new_fp_variables_);
    new_fp_variables_.clear();
    return true;
}

// Gives t, which must already have bits, a second word y of fresh inputs and asserts y = t. The
// bits of t may be constants, complements or inner nodes of a circuit; those of y are plain
// inputs, so their literals can be read straight from the map.
bool AigWordClausifier::make_bit_copies(const Term *t, std::vector<int> &out, ClauseSink &sink)
{
    const BitVector &x = bits_of(t);
    BitVector *y = new_bits(x.size());
    for (auto &bit : *y) {
        bit = aig_.make_input(next_input_index_++);
    }
    BitVector *eq = word_equal(*y, x);
    const AigLiteral e = (*eq)[0];
    recycle_bits(eq);
    int q = 0;
    // There is no preset, because no term variable stands for this equality; the unit clause on q
    // below makes it hold.
    convert_equality(e, sink, nullptr, 0, q);
    sink.clause.clear();
    sink.clause.push_back(q);
    sink.add_clause();
    out.assign(y->size(), 0);
    bool all = true;
    for (std::size_t i = 0; i < y->size(); ++i) {
        auto it = literal_map_.find(aig_node((*y)[i]));
        // A copy without a literal ends the search: the result is false and out holds 0 from that
        // bit on. The clauses added for the equality remain.
        if (it == literal_map_.end()) {
            all = false;
            break;
        }
        out[i] = it->second;
    }
    recycle_bits(y);
    return all;
}

// Drops the bits of a single term. Literals of the nodes behind them stay in the map, which pop
// alone clears here.
void AigWordClausifier::retract(const Term *t) { store_.retract(t); }

} // namespace drev::bv
