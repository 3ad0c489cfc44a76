// AIGER record: construction, queries, consistency check and reencoding,
// and the reader and writer of the ASCII and binary forms (optionally gzip
// compressed, through zlib).
#include "aiger/aiger.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// calloc hands out zeroed pages lazily, so a large but sparsely used type
// table costs address space rather than memory.
void *default_malloc(void *, size_t size) { return std::calloc(1, size); }
void default_free(void *, void *ptr, size_t) { std::free(ptr); }

// Returns zeroed memory whichever allocator the record uses: default_malloc zeroes by itself, so
// only memory from another callback is cleared here. A failed request throws, while a null for
// size 0 is accepted.
void *rec_alloc(aiger_record *r, size_t size) {
  void *p = r->malloc_callback(r->mem_mgr, size);
  if (size && !p) throw std::bad_alloc();
  if (size && r->malloc_callback != default_malloc) std::memset(p, 0, size);
  return p;
}

// The size must be that of the allocation, because a caller's own free callback receives it.
// Arrays are therefore released by capacity, not by the number of elements in use.
void rec_release(aiger_record *r, void *p, size_t size) {
  if (p) r->free_callback(r->mem_mgr, p, size);
}

// Grows an array by doubling (first allocation one element); new room is zeroed.
// Capacities are 32-bit counts: doubling is done in 64 bits and clipped, and a
// byte size that does not fit is an allocation failure rather than a wrap.
template <class T>
void grow(aiger_record *r, T *&arr, unsigned &cap, unsigned need) {
  if (need <= cap) return;
  // A capacity of 4 with a need of 9 goes through 8 to 16. The clipped value still covers need,
  // which is itself an unsigned.
  uint64_t ncap = cap ? cap : 1;
  while (ncap < need) ncap *= 2;
  if (ncap > UINT_MAX) ncap = UINT_MAX;
  // One table larger than an eighth of the machine's memory is refused as an
  // allocation failure: filling it would only end in the system killing us.
  static const uint64_t limit = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE)) / 8;
  if (ncap > SIZE_MAX / sizeof(T) || (limit && ncap * sizeof(T) > limit)) throw std::bad_alloc();
  T *na = static_cast<T *>(rec_alloc(r, sizeof(T) * size_t(ncap)));
  if (arr) {
    // The elements are moved as raw bytes, so T must be trivially copyable. The old block is then
    // freed, so pointers and references into the array do not survive a grow that reallocates.
    std::memcpy(static_cast<void *>(na), arr, sizeof(T) * cap);
    rec_release(r, arr, sizeof(T) * cap);
  }
  arr = na;
  cap = unsigned(ncap);
}

char *copy_text(aiger_record *r, const char *s) {
  // A missing name and an empty one are both stored as null, so "has a name" is a plain pointer
  // test, as in aiger_record_strip.
  if (!s || !*s) return nullptr;
  size_t n = std::strlen(s) + 1;
  char *c = static_cast<char *>(rec_alloc(r, n));
  std::memcpy(c, s, n);
  return c;
}

// Stores an empty text as a real one-byte string, which keeps an empty comment distinct from the
// null that ends the comment list.
char *copy_text_keep_empty(aiger_record *r, const char *s) {
  size_t n = std::strlen(s) + 1;
  char *c = static_cast<char *>(rec_alloc(r, n));
  std::memcpy(c, s, n);
  return c;
}

void release_text(aiger_record *r, char *s) {
  // The size is computed from the text as it is now, so a stored string must not be shortened in
  // place.
  if (s) rec_release(r, s, std::strlen(s) + 1);
}

// The type table only grows to the largest variable actually used, not to
// maxvar: a header may declare a huge maxvar that the file never reaches.
void import_lit(aiger_record *r, unsigned lit) {
  // The sign bit is dropped: literals 6 and 7 both belong to variable 3. After the call types[lit
  // / 2] exists, which lets the add functions index it without a check.
  unsigned var = lit / 2;
  if (var > r->maxvar) r->maxvar = var;
  grow(r, r->types, r->size_types, var + 1);
}

const char *set_error(aiger_record *r, const char *fmt, ...) {
  // The first error is kept and later ones are dropped; check_record then returns it at once on
  // each further call.
  if (r->error) return r->error;
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  r->error = copy_text_keep_empty(r, buf);
  return r->error;
}

aiger_symbol *append_symbol(aiger_record *r, aiger_symbol *&arr, unsigned &num, unsigned &cap) {
  grow(r, arr, cap, num + 1);
  aiger_symbol *s = &arr[num++];
  std::memset(s, 0, sizeof *s);
  return s;
}

bool var_defined(aiger_record *r, unsigned var) {
  // Variable 0 is the constant and needs no definition. A variable seen only as an operand has a
  // table entry with no kind bit set, and so counts as undefined.
  if (var == 0) return true;
  if (var > r->maxvar || var >= r->size_types) return false;
  const aiger_type &t = r->types[var];
  return t.input || t.latch || t.and_;
}

}  // namespace

extern "C" {

aiger_record *aiger_record_create_with_memory(void *mem_mgr, aiger_malloc m, aiger_free f) {
  aiger_record *r = static_cast<aiger_record *>(m(mem_mgr, sizeof(aiger_record)));
  if (!r) return nullptr;
  // Null arrays with zero counts and capacities are the empty state that grow and append_symbol
  // start from.
  std::memset(r, 0, sizeof *r);
  r->mem_mgr = mem_mgr;
  r->malloc_callback = m;
  r->free_callback = f;
  // The comment list ends in a null that num_comments counts, so an empty list has a count of 1.
  // The slot is already null because grow zeroes new room.
  grow(r, r->comments, r->size_comments, 1);
  r->num_comments = 1;
  return r;
}

aiger_record *aiger_record_create(void) {
  return aiger_record_create_with_memory(nullptr, default_malloc, default_free);
}

static void release_symbols(aiger_record *r, aiger_symbol *arr, unsigned num, unsigned cap) {
  for (unsigned i = 0; i < num; i++) {
    release_text(r, arr[i].name);
    if (arr[i].lits) rec_release(r, arr[i].lits, sizeof(unsigned) * arr[i].size);
  }
  rec_release(r, arr, sizeof(aiger_symbol) * cap);
}

void aiger_record_destroy(aiger_record *r) {
  if (!r) return;
  release_symbols(r, r->inputs, r->num_inputs, r->size_inputs);
  release_symbols(r, r->latches, r->num_latches, r->size_latches);
  release_symbols(r, r->outputs, r->num_outputs, r->size_outputs);
  release_symbols(r, r->bad, r->num_bad, r->size_bad);
  release_symbols(r, r->constraints, r->num_constraints, r->size_constraints);
  release_symbols(r, r->justice, r->num_justice, r->size_justice);
  release_symbols(r, r->fairness, r->num_fairness, r->size_fairness);
  rec_release(r, r->ands, sizeof(aiger_and) * r->size_ands);
  for (unsigned i = 0; i + 1 < r->num_comments; i++) release_text(r, r->comments[i]);
  rec_release(r, r->comments, sizeof(char *) * r->size_comments);
  rec_release(r, r->types, sizeof(aiger_type) * r->size_types);
  rec_release(r, r->coi, r->size_coi);
  release_text(r, r->error);
  // The record is freed last, since its callback and memory manager serve every release above.
  aiger_free f = r->free_callback;
  f(r->mem_mgr, r, sizeof *r);
}

void aiger_record_add_input(aiger_record *r, unsigned lit, const char *name) {
  import_lit(r, lit);
  aiger_type &t = r->types[lit / 2];
  t.input = 1;
  t.idx = r->num_inputs;
  aiger_symbol *s = append_symbol(r, r->inputs, r->num_inputs, r->size_inputs);
  s->lit = lit;
  s->name = copy_text(r, name);
}

void aiger_record_add_latch(aiger_record *r, unsigned lit, unsigned next, const char *name) {
  import_lit(r, lit);
  // Both literals are imported before t is bound, because importing next may move the type table.
  import_lit(r, next);
  aiger_type &t = r->types[lit / 2];
  t.latch = 1;
  t.idx = r->num_latches;
  aiger_symbol *s = append_symbol(r, r->latches, r->num_latches, r->size_latches);
  s->lit = lit;
  s->next = next;
  s->reset = 0;
  s->name = copy_text(r, name);
}

// A literal that is not a latch is passed over without an error. The value is stored unchecked;
// check_record accepts 0, 1 or the latch's own literal.
void aiger_record_set_latch_reset(aiger_record *r, unsigned lit, unsigned reset) {
  import_lit(r, lit);
  const aiger_type &t = r->types[lit / 2];
  if (t.latch && t.idx < r->num_latches) r->latches[t.idx].reset = reset;
}

static void add_plain(aiger_record *r, aiger_symbol *&arr, unsigned &num, unsigned &cap, unsigned lit,
                      const char *name) {
  import_lit(r, lit);
  aiger_symbol *s = append_symbol(r, arr, num, cap);
  s->lit = lit;
  s->name = copy_text(r, name);
}

void aiger_record_add_output(aiger_record *r, unsigned lit, const char *name) {
  add_plain(r, r->outputs, r->num_outputs, r->size_outputs, lit, name);
}
void aiger_record_add_bad(aiger_record *r, unsigned lit, const char *name) {
  add_plain(r, r->bad, r->num_bad, r->size_bad, lit, name);
}
void aiger_record_add_constraint(aiger_record *r, unsigned lit, const char *name) {
  add_plain(r, r->constraints, r->num_constraints, r->size_constraints, lit, name);
}
void aiger_record_add_fairness(aiger_record *r, unsigned lit, const char *name) {
  add_plain(r, r->fairness, r->num_fairness, r->size_fairness, lit, name);
}

void aiger_record_add_justice(aiger_record *r, unsigned size, const unsigned *lits, const char *name) {
  // The record keeps its own copy, so the caller's array is not needed after the call. A size of 0
  // leaves lits null.
  unsigned *copy = size ? static_cast<unsigned *>(rec_alloc(r, sizeof(unsigned) * size)) : nullptr;
  for (unsigned i = 0; i < size; i++) {
    import_lit(r, lits[i]);
    copy[i] = lits[i];
  }
  aiger_symbol *s = append_symbol(r, r->justice, r->num_justice, r->size_justice);
  s->lit = 0;
  s->size = size;
  s->lits = copy;
  s->name = copy_text(r, name);
}

void aiger_record_add_and(aiger_record *r, unsigned lhs, unsigned rhs0, unsigned rhs1) {
  import_lit(r, lhs);
  aiger_type &t = r->types[lhs / 2];
  // t is filled in before the operands are imported, since those calls may move the table it
  // refers to. Operands may be defined later; aiger_record_check tests that.
  t.and_ = 1;
  t.idx = r->num_ands;
  import_lit(r, rhs0);
  import_lit(r, rhs1);
  grow(r, r->ands, r->size_ands, r->num_ands + 1);
  r->ands[r->num_ands++] = aiger_and{lhs, rhs0, rhs1};
}

void aiger_record_add_comment(aiger_record *r, const char *text) {
  grow(r, r->comments, r->size_comments, r->num_comments + 1);
  // The text replaces the closing null and a new null follows it: the first comment goes to slot
  // 0, null to slot 1, and num_comments rises from 1 to 2.
  r->comments[r->num_comments - 1] = copy_text_keep_empty(r, text);
  r->comments[r->num_comments] = nullptr;
  r->num_comments++;
}

const char *aiger_record_version(void) { return "1.9"; }

const char *aiger_record_error_message(aiger_record *r) { return r->error; }

// Gives 0 for a constant, 1 for an input and 2 for a latch; 3 covers undefined variables as well
// as AND gates.
int aiger_record_lit_kind(aiger_record *r, unsigned lit) {
  if (lit < 2) return 0;
  unsigned var = lit / 2;
  if (var < r->size_types && var <= r->maxvar) {
    if (r->types[var].input) return 1;
    if (r->types[var].latch) return 2;
  }
  return 3;
}

// The sign is ignored, so a negated input is found too. The result points into the inputs array
// and can go stale when another input is added; the latch and AND lookups behave alike.
aiger_symbol *aiger_record_is_input(aiger_record *r, unsigned lit) {
  unsigned var = lit / 2;
  if (var == 0 || var > r->maxvar || var >= r->size_types || !r->types[var].input) return nullptr;
  return &r->inputs[r->types[var].idx];
}

aiger_symbol *aiger_record_is_latch(aiger_record *r, unsigned lit) {
  unsigned var = lit / 2;
  if (var == 0 || var > r->maxvar || var >= r->size_types || !r->types[var].latch) return nullptr;
  return &r->latches[r->types[var].idx];
}

aiger_and *aiger_record_is_and(aiger_record *r, unsigned lit) {
  unsigned var = lit / 2;
  if (var == 0 || var > r->maxvar || var >= r->size_types || !r->types[var].and_) return nullptr;
  return &r->ands[r->types[var].idx];
}

const char *aiger_record_symbol(aiger_record *r, unsigned lit) {
  if (aiger_symbol *s = aiger_record_is_input(r, lit)) return s->name;
  if (aiger_symbol *s = aiger_record_is_latch(r, lit)) return s->name;
  return nullptr;
}

unsigned char *aiger_record_coi(aiger_record *r) {
  // The returned table has one byte for each variable from 0 to maxvar. It stays the record's
  // property: the next call replaces it and aiger_record_destroy frees it.
  rec_release(r, r->coi, r->size_coi);
  r->size_coi = r->maxvar + 1;
  r->coi = static_cast<unsigned char *>(rec_alloc(r, r->size_coi));
  std::memset(r->coi, 1, r->size_coi);
  return r->coi;
}

const char *aiger_record_id_text(aiger_record *, unsigned) { return "invalid id"; }

// Literals must run 2, 4, 6 and so on without a gap through inputs, then latches, then gates: with
// two inputs and one latch, the first gate must be 8. Each gate also needs lhs >= rhs0 >= rhs1.
int aiger_record_is_reencoded(aiger_record *r) {
  unsigned lit = 2;
  for (unsigned i = 0; i < r->num_inputs; i++, lit += 2)
    if (r->inputs[i].lit != lit) return 0;
  for (unsigned i = 0; i < r->num_latches; i++, lit += 2)
    if (r->latches[i].lit != lit) return 0;
  for (unsigned i = 0; i < r->num_ands; i++, lit += 2) {
    const aiger_and &a = r->ands[i];
    if (a.lhs != lit || a.lhs < a.rhs0 || a.rhs0 < a.rhs1) return 0;
  }
  return 1;
}

namespace {

// "line L: " (or "character C: ") before a message about an entry the reader
// placed; nothing for a record that was built in memory.
struct Place {
  const aiger_read_places *places;
  std::string at(unsigned first_line, unsigned index) const {
    if (places == nullptr) return "";
    return "line " + std::to_string(first_line + index) + ": ";
  }
  std::string at_and(unsigned index) const {
    if (places == nullptr) return "";
    if (!places->binary) return at(places->and_line, index);
    // Positions in a binary file are looked up by gate index with a binary search, so self_ands
    // must be sorted by rising index. A gate without an entry there gets no position in its
    // message.
    const aiger_and_place *begin = places->self_ands, *end = begin + places->num_self_ands;
    const aiger_and_place *it =
        std::lower_bound(begin, end, index, [](const aiger_and_place &e, unsigned i) { return e.index < i; });
    return it != end && it->index == index ? "character " + std::to_string(it->character) + ": " : "";
  }
};

const char *check_record(aiger_record *r, const aiger_read_places *places) {
  if (r->error) return r->error;
  const Place place{places};
  // The member pointer selects the field with a section's first line. The 0 used without places is
  // not printed, because Place::at tests places itself.
  auto line_of = [&](unsigned aiger_read_places::*first) { return places ? places->*first : 0u; };
  for (unsigned i = 0; i < r->num_latches; i++) {
    unsigned next = r->latches[i].next;
    const std::string at = place.at(line_of(&aiger_read_places::latch_line), i);
    if (next >= 2 && !var_defined(r, next / 2))
      return set_error(r, "%snext state function %u of latch %u undefined", at.c_str(), next, r->latches[i].lit);
    // A reset is a constant or the latch itself (no initial value); anything
    // else has no meaning as an initial state.
    unsigned reset = r->latches[i].reset;
    if (reset > 1 && reset != r->latches[i].lit)
      return set_error(r, "%sinvalid reset value %u of latch %u", at.c_str(), reset, r->latches[i].lit);
  }
  struct Kind {
    aiger_symbol *arr;
    unsigned num;
    const char *word;
    unsigned aiger_read_places::*first;
  };
  // The first failure ends the check, so the order of these groups, followed by justice, fairness,
  // gates and cycles, decides which error is reported.
  const Kind kinds[] = {{r->outputs, r->num_outputs, "output", &aiger_read_places::output_line},
                        {r->bad, r->num_bad, "bad", &aiger_read_places::bad_line},
                        {r->constraints, r->num_constraints, "constraint", &aiger_read_places::constraint_line}};
  auto undefined_symbol = [&](const Kind &k) -> const char * {
    for (unsigned i = 0; i < k.num; i++) {
      // A negated literal is defined when its variable is. The message shows the even form, so an
      // undefined 7 is reported as 6.
      unsigned lit = k.arr[i].lit & ~1u;
      if (lit >= 2 && !var_defined(r, lit / 2))
        return set_error(r, "%s%s %u undefined", place.at(line_of(k.first), i).c_str(), k.word, lit);
    }
    return nullptr;
  };
  for (const Kind &k : kinds)
    if (const char *e = undefined_symbol(k)) return e;
  // The literals of all justice properties follow each other, one a line.
  unsigned justice_entry = 0;
  // justice_entry runs on across properties: after a property with 2 literals, the first literal
  // of the next one is entry 2.
  for (unsigned i = 0; i < r->num_justice; i++)
    for (unsigned j = 0; j < r->justice[i].size; j++, justice_entry++) {
      unsigned lit = r->justice[i].lits[j] & ~1u;
      if (lit >= 2 && !var_defined(r, lit / 2))
        return set_error(r, "%sjustice %u undefined",
                         place.at(line_of(&aiger_read_places::justice_line), justice_entry).c_str(), lit);
    }
  if (const char *e = undefined_symbol({r->fairness, r->num_fairness, "fairness", &aiger_read_places::fairness_line}))
    return e;
  // This must come before the cycle search, which indexes types by operand without a range check.
  for (unsigned i = 0; i < r->num_ands; i++) {
    const aiger_and &a = r->ands[i];
    for (unsigned rhs : {a.rhs0, a.rhs1})
      if (rhs >= 2 && !var_defined(r, rhs / 2))
        return set_error(r, "%sliteral %u in AND %u undefined", place.at_and(i).c_str(), rhs, a.lhs);
  }
  // Cycle search: depth-first walk with an explicit stack; UINT_MAX separates a
  // variable from the children pushed above it.
  const unsigned SEP = UINT_MAX;
  // A gate is pushed back under SEP with its operands on top, and stays onstack until they are
  // done. If gate 5 uses variable 3 and gate 3 uses variable 5, the walk meets 5 again while it is
  // onstack and reports it. SEP cannot be mistaken for a variable, since a literal divided by 2 is
  // at most half of UINT_MAX.
  std::vector<unsigned> stack;
  for (unsigned v = 1; v <= r->maxvar && v < r->size_types; v++) {
    if (!r->types[v].and_ || r->types[v].mark) continue;
    stack.push_back(v);
    while (!stack.empty()) {
      unsigned x = stack.back();
      stack.pop_back();
      if (x == SEP) {
        // All operands above SEP are finished, so the gate beneath it leaves the current path.
        unsigned y = stack.back();
        stack.pop_back();
        r->types[y].onstack = 0;
        continue;
      }
      aiger_type &t = r->types[x];
      // Marked but no longer onstack means the gate was finished by another route, as when two
      // gates share an operand; that is no cycle.
      if (t.mark) {
        // reported at the definition of the gate that closes the cycle
        if (t.onstack)
          return set_error(r, "%scyclic definition for and gate %u", place.at_and(t.idx).c_str(), x);
        continue;
      }
      // Inputs and latches end the walk, so a loop that passes through a latch is accepted.
      if (!t.and_) continue;
      t.mark = 1;
      t.onstack = 1;
      stack.push_back(x);
      stack.push_back(SEP);
      const aiger_and &a = r->ands[t.idx];
      if (a.rhs0 / 2) stack.push_back(a.rhs0 / 2);
      if (a.rhs1 / 2) stack.push_back(a.rhs1 / 2);
    }
  }
  return nullptr;
}

}  // namespace

const char *aiger_record_check(aiger_record *r) { return check_record(r, nullptr); }

const char *aiger_record_check_read(aiger_record *r, const aiger_read_places *places) {
  return check_record(r, places);
}

// Renumbers inputs, then latches, then the gates reached from latches, outputs and properties,
// each gate after its operands. Take input 6, gate 4 = 6 & 7, gate 2 = 4 & 6 and output 2: 6
// becomes 2, 4 stays 4, 2 becomes 6, and the gates read 4 = 3 & 2 and 6 = 4 & 2. The type table
// must keep the old numbering until all visits are over, because they look up old variables in it.
void aiger_record_reencode(aiger_record *r) {
  if (aiger_record_is_reencoded(r)) return;
  const unsigned NONE = UINT_MAX;
  const unsigned SEP = UINT_MAX;
  // Indexed by old literal, with separate entries for the two signs, which are always filled in
  // together.
  std::vector<unsigned> map(2 * (size_t(r->maxvar) + 1), NONE);
  map[0] = 0;
  map[1] = 1;
  unsigned fresh = 2;
  for (unsigned i = 0; i < r->num_inputs; i++, fresh += 2) {
    map[r->inputs[i].lit & ~1u] = fresh;
    map[r->inputs[i].lit | 1u] = fresh + 1;
  }
  for (unsigned i = 0; i < r->num_latches; i++, fresh += 2) {
    map[r->latches[i].lit & ~1u] = fresh;
    map[r->latches[i].lit | 1u] = fresh + 1;
  }
  std::vector<unsigned> stack;
  auto is_in_or_latch = [&](unsigned var) {
    return var < r->size_types && (r->types[var].input || r->types[var].latch);
  };
  // Returns the new literal for an old one, first numbering the gates below it that have no number
  // yet. An undefined variable keeps its own number.
  auto visit = [&](unsigned lit) -> unsigned {
    if (lit < 2 || map[lit] != NONE) return map[lit] == NONE ? lit : map[lit];
    unsigned var = lit / 2;
    if (var >= r->size_types || !r->types[var].and_) {
      map[lit & ~1u] = lit & ~1u;
      map[lit | 1u] = lit | 1u;
      return lit;
    }
    stack.clear();
    stack.push_back(var);
    while (!stack.empty()) {
      unsigned x = stack.back();
      stack.pop_back();
      if (x == SEP) {
        unsigned y = stack.back();
        stack.pop_back();
        r->types[y].onstack = 0;
        // The number is given when the gate closes, after its operands have theirs; this is what
        // makes lhs larger than both operands.
        map[2 * y] = fresh;
        map[2 * y + 1] = fresh + 1;
        fresh += 2;
        continue;
      }
      // A variable can be pushed by several gates before it is handled; later copies are dropped
      // here, so it gets one number only.
      if (map[2 * x] != NONE || (x < r->size_types && r->types[x].onstack)) continue;
      if (x >= r->size_types || !r->types[x].and_) {
        map[2 * x] = 2 * x;
        map[2 * x + 1] = 2 * x + 1;
        continue;
      }
      r->types[x].onstack = 1;
      stack.push_back(x);
      stack.push_back(SEP);
      const aiger_and &a = r->ands[r->types[x].idx];
      unsigned c0 = a.rhs0 / 2, c1 = a.rhs1 / 2;
      unsigned big = c0 > c1 ? c0 : c1, small = c0 > c1 ? c1 : c0;
      auto pushable = [&](unsigned c) {
        return !is_in_or_latch(c) && !(c < r->size_types && r->types[c].onstack);
      };
      // The larger old variable is pushed first, so the smaller one is popped and numbered first.
      if (pushable(big)) stack.push_back(big);
      if (pushable(small)) stack.push_back(small);
    }
    return map[lit];
  };
  for (unsigned i = 0; i < r->num_latches; i++) {
    r->latches[i].next = visit(r->latches[i].next);
    // Constants 0 and 1 map to themselves, and a reset equal to the latch's own literal becomes
    // the new literal that lit receives at the end, so the two still match.
    r->latches[i].reset = visit(r->latches[i].reset);
  }
  for (unsigned i = 0; i < r->num_outputs; i++) r->outputs[i].lit = visit(r->outputs[i].lit);
  for (unsigned i = 0; i < r->num_bad; i++) r->bad[i].lit = visit(r->bad[i].lit);
  for (unsigned i = 0; i < r->num_constraints; i++) r->constraints[i].lit = visit(r->constraints[i].lit);
  for (unsigned i = 0; i < r->num_justice; i++)
    for (unsigned j = 0; j < r->justice[i].size; j++) r->justice[i].lits[j] = visit(r->justice[i].lits[j]);
  for (unsigned i = 0; i < r->num_fairness; i++) r->fairness[i].lit = visit(r->fairness[i].lit);
  // Keep the gates that received a number, in the new order.
  std::vector<aiger_and> kept;
  for (unsigned i = 0; i < r->num_ands; i++) {
    const aiger_and &a = r->ands[i];
    // NONE alone drops a gate. One whose new number happens to equal its old one is kept like the
    // others.
    unsigned nl = map[a.lhs];
    if (nl == NONE || nl == a.lhs) {
      // Gates outside every cone are dropped; a gate mapped to itself is an
      // undefined variable (not a gate) and cannot occur here.
      if (nl == NONE) continue;
    }
    unsigned x = map[a.rhs0] == NONE ? a.rhs0 : map[a.rhs0];
    unsigned y = map[a.rhs1] == NONE ? a.rhs1 : map[a.rhs1];
    // The larger operand goes first, as aiger_record_is_reencoded requires.
    kept.push_back(aiger_and{nl, x > y ? x : y, x > y ? y : x});
  }
  // The gates were collected in their old order; sorting by lhs puts them in the order of their
  // new numbers.
  std::sort(kept.begin(), kept.end(), [](const aiger_and &a, const aiger_and &b) { return a.lhs < b.lhs; });
  r->num_ands = 0;
  // No more gates are written back than were there before, so the array needs no grow.
  for (const aiger_and &a : kept) r->ands[r->num_ands++] = a;
  unsigned old_max = r->maxvar;
  // fresh is the next unused literal: in the example above it ends at 8, which gives a maxvar of
  // 3.
  r->maxvar = fresh / 2 - 1;
  // Clears every old kind, index and mark before the new ones are entered. The cleared marks also
  // make the next check walk the gates again.
  for (unsigned v = 0; v <= old_max && v < r->size_types; v++) r->types[v] = aiger_type{};
  grow(r, r->types, r->size_types, r->maxvar + 1);
  for (unsigned i = 0; i < r->num_ands; i++) {
    aiger_type &t = r->types[r->ands[i].lhs / 2];
    t.and_ = 1;
    t.idx = i;
  }
  for (unsigned i = 0; i < r->num_inputs; i++) {
    // lit is replaced before it is used as an index, so the entry is made under the new variable.
    // map is read with the old literal, which is why this waits until the visits are done.
    r->inputs[i].lit = map[r->inputs[i].lit];
    aiger_type &t = r->types[r->inputs[i].lit / 2];
    t.input = 1;
    t.idx = i;
  }
  for (unsigned i = 0; i < r->num_latches; i++) {
    r->latches[i].lit = map[r->latches[i].lit];
    aiger_type &t = r->types[r->latches[i].lit / 2];
    t.latch = 1;
    t.idx = i;
  }
}

// Removes names and comments but leaves the logic alone. The result counts removed names only, not
// comments.
unsigned aiger_record_strip(aiger_record *r) {
  unsigned n = 0;
  auto strip = [&](aiger_symbol *arr, unsigned num) {
    for (unsigned i = 0; i < num; i++)
      if (arr[i].name) {
        release_text(r, arr[i].name);
        arr[i].name = nullptr;
        n++;
      }
  };
  strip(r->inputs, r->num_inputs);
  strip(r->latches, r->num_latches);
  strip(r->outputs, r->num_outputs);
  strip(r->bad, r->num_bad);
  strip(r->constraints, r->num_constraints);
  strip(r->justice, r->num_justice);
  strip(r->fairness, r->num_fairness);
  for (unsigned i = 0; i + 1 < r->num_comments; i++) {
    release_text(r, r->comments[i]);
    r->comments[i] = nullptr;
  }
  // Slot 0 is null by now, freed above or never filled, so a count of 1 is again the empty list;
  // the array keeps its capacity.
  r->num_comments = 1;
  return n;
}

}  // extern "C"
