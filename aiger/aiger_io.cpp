// Reader and writer of the AIGER text forms.
#include "aiger/aiger.h"

#include <zlib.h>

#include <cctype>
#include <climits>
#include <new>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// What may follow a number in the text sections: one space, one newline, or either where an
// optional field may come next. literal() checks the separator strictly, so doubled spaces, tabs
// and carriage returns are refused.
enum Follow { FOLLOW_SPACE, FOLLOW_NL, FOLLOW_EITHER };

// One-pass parser with a single character of lookahead in ch. The stages must run as header(),
// sections(), gates(), symbols(): each leaves ch on the first character of the next, and the later
// ones rely on the counts and on the record entries made before them. A stage returns false once
// an error message is stored.
struct Reader {
  aiger_record *r = nullptr;
  void *state = nullptr;
  aiger_get get = nullptr;
  // Starts as a space so that the first character read counts as the start of a token.
  int ch = ' ';
  int prev = EOF;  // character before ch
  unsigned line = 1;
  unsigned charno = 0;
  // Line on which the latest run of non-space characters began. It stays right after ch has moved
  // on to the newline, when line already names the following line.
  unsigned token_line = 1;
  unsigned lit_line = 1;  // token-start line of the last literal read
  bool header_done = false;
  bool looks_ascii = false;
  bool binary = false;
  unsigned M = 0, I = 0, L = 0, O = 0, A = 0, B = 0, C = 0, J = 0, F = 0;
  std::string buf;
  const char *err = nullptr;
  // where the entries were read, for the check after the read
  aiger_read_places places{};
  std::vector<aiger_and_place> self_ands;

  // Advances the lookahead. Negative results of the callback are folded into EOF, and the position
  // counters then describe the new ch: charno is its position counted from 1, and line goes up as
  // soon as a newline is loaded, not when it is passed.
  int next() {
    int c = get(state);
    if (c < 0) c = EOF;
    // Must run before ch is overwritten, since it compares the old character with the new one to
    // spot where a token starts.
    if (std::isspace(ch) && c != EOF && !std::isspace(c)) token_line = line;
    prev = ch;
    ch = c;
    // Once the sections are read, a single character that is neither space nor digit settles that
    // the rest is not plain numbers. The flag is never set again after that.
    if (header_done && looks_ascii && c != EOF && !std::isspace(c) && !std::isdigit(c)) looks_ascii = false;
    if (c == '\n') line++;
    if (c != EOF) charno++;
    return c;
  }

  // Returns false in every case, so that callers can write return fail(...). The first message
  // wins: an error already in the record is kept and the new text dropped. Text beyond 599
  // characters is cut by vsnprintf.
  bool fail(const char *fmt, ...) {
    if (r->error) {
      err = r->error;
      return false;
    }
    char tmp[600];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(tmp, sizeof tmp, fmt, ap);
    va_end(ap);
    // Stored through the record's own allocator.
    size_t n = std::strlen(tmp) + 1;
    char *e = static_cast<char *>(r->malloc_callback(r->mem_mgr, n));
    if (!e) throw std::bad_alloc();
    std::memcpy(e, tmp, n);
    r->error = e;
    err = e;
    return false;
  }

  // Reads a decimal literal that must be followed by the given separator.
  bool literal(unsigned &out, Follow follow, int *followed = nullptr) {
    if (!std::isdigit(ch)) return fail("line %u: expected literal", line);
    // Saved now because the next() that consumes the separator may load the first character of the
    // following token and move token_line. Callers that judge the value afterwards report
    // lit_line.
    lit_line = token_line;
    unsigned v = 0;
    while (std::isdigit(ch)) {
      unsigned d = unsigned(ch - '0');
      // Tests for overflow before multiplying. With a 32-bit maximum of 4294967295 and v =
      // 429496729, digit 5 gives the limit 429496729 and passes, while digit 6 gives 429496728 and
      // is refused.
      if (v > (UINT_MAX - d) / 10) return fail("line %u: number too large (above %u)", token_line, UINT_MAX);
      v = v * 10 + d;
      next();
    }
    if (follow == FOLLOW_SPACE && ch != ' ')
      return fail("line %u: expected space after literal %u", token_line, v);
    if (follow == FOLLOW_NL && ch != '\n')
      return fail("line %u: expected new line after literal %u", token_line, v);
    if (follow == FOLLOW_EITHER && ch != ' ' && ch != '\n')
      return fail("line %u: expected space or new line after literal %u", token_line, v);
    if (followed) *followed = ch;
    // Consumes the separator. After the last text line of a binary file this puts the first raw
    // byte of the gates in ch, so delta() can start at once.
    next();
    out = v;
    return true;
  }

  // Returns true when the literal may still be defined, and false with an error stored when its
  // variable is already an input, latch or AND. Used for ASCII files only, because binary
  // definitions are numbered consecutively and cannot collide.
  bool already_defined(unsigned lit) {
    unsigned var = lit / 2;
    // Variable 0 is the constant, which callers have refused by now, and a variable past the type
    // table has no entry to look at.
    if (var == 0 || var >= r->size_types) return true;
    const aiger_type &t = r->types[var];
    if (t.input) return fail("line %u: literal %u already defined as input", lit_line, lit);
    if (t.latch) return fail("line %u: literal %u already defined as latch", lit_line, lit);
    if (t.and_) return fail("line %u: literal %u already defined as AND", lit_line, lit);
    return true;
  }

  // Parses the magic word and five to nine counts. Each optional count is read only if a space
  // followed the one before, so "aag 3 1 1 1 1" leaves B, C, J and F at 0, and a sixth number sets
  // B alone.
  bool header() {
    next();
    if (ch != 'a') return fail("line %u: expected 'a' as first character", line);
    next();
    if (ch == 'a')
      binary = false;
    else if (ch == 'i')
      binary = true;
    else
      return fail("line %u: expected 'i' or 'a' after 'a'", line);
    next();
    if (ch != 'g') return fail("line %u: expected 'g' after 'a[ai]'", line);
    next();
    if (ch != ' ') return fail("line %u: expected ' ' after 'a[ai]g'", line);
    next();
    int f = 0;
    if (!literal(M, FOLLOW_SPACE) || !literal(I, FOLLOW_SPACE) || !literal(L, FOLLOW_SPACE) ||
        !literal(O, FOLLOW_SPACE) || !literal(A, FOLLOW_EITHER, &f))
      return false;
    if (f == ' ') {
      if (!literal(B, FOLLOW_EITHER, &f)) return false;
      if (f == ' ') {
        if (!literal(C, FOLLOW_EITHER, &f)) return false;
        if (f == ' ') {
          if (!literal(J, FOLLOW_EITHER, &f)) return false;
          if (f == ' ' && !literal(F, FOLLOW_NL)) return false;
        }
      }
    }
    // Binary files number inputs, latches and gates without gaps, so the three counts must add up
    // to M. The sum is taken in 64 bits because a wrapped 32-bit sum could match M by accident.
    if (binary && uint64_t(I) + L + A != M) return fail("line %u: invalid maximal variable index", lit_line);
    // Literals are 2 * variable + sign in 32 bits.
    if (M > UINT_MAX / 2)
      return fail("line %u: maximal variable index %u too large (at most %u)", lit_line, M, UINT_MAX / 2);
    r->maxvar = M;
    return true;
  }

  // Reads everything between the header and the gates in the fixed order of the format, adding
  // each entry to the record as it comes. Range checks against M happen here, before the add
  // calls.
  bool sections() {
    // Binary inputs take no bytes of the file, so their count is the one
    // count the file cannot bound; the record refuses tables beyond an eighth
    // of the machine's memory, and the same bound is checked here up front.
    const uint64_t memory = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
    if (binary && memory && uint64_t(I) * sizeof(aiger_symbol) > memory / 8)
      return fail("line 1: %u inputs need more memory than this machine has", I);
    // Binary inputs are implied: input i is literal 2 * (i + 1), so two inputs are 2 and 4. ASCII
    // inputs are listed and must be even, nonzero, within M and not yet defined.
    for (unsigned i = 0; i < I; i++) {
      unsigned lit = 0;
      if (binary)
        lit = 2 * (i + 1);
      else {
        if (!literal(lit, FOLLOW_NL)) return false;
        if (!lit || (lit & 1) || lit / 2 > M) return fail("line %u: literal %u is not a valid input", lit_line, lit);
        if (!already_defined(lit)) return false;
      }
      aiger_record_add_input(r, lit, nullptr);
    }
    // Latches carry on the numbering after the inputs in a binary file: with I = 2 the first latch
    // is literal 6. The next-state literal is present in both formats, and may name a variable
    // that is defined only later.
    for (unsigned i = 0; i < L; i++) {
      unsigned lit = 0, next_lit = 0;
      if (binary)
        lit = 2 * (I + i + 1);
      else {
        if (!literal(lit, FOLLOW_SPACE)) return false;
        if (!lit || (lit & 1) || lit / 2 > M) return fail("line %u: literal %u is not a valid latch", lit_line, lit);
        if (!already_defined(lit)) return false;
      }
      int f = 0;
      if (!literal(next_lit, FOLLOW_EITHER, &f)) return false;
      if (next_lit / 2 > M) return fail("line %u: literal %u is not a valid literal", lit_line, next_lit);
      // Only the first line is kept, as later entries follow one per line. It has to be taken
      // before an optional reset is read, which sets lit_line again.
      if (i == 0) places.latch_line = lit_line;
      aiger_record_add_latch(r, lit, next_lit, nullptr);
      if (f == ' ') {
        unsigned reset = 0;
        if (!literal(reset, FOLLOW_NL)) return false;
        // The three legal resets are 0, 1 and the latch's own literal, which in AIGER 1.9 means an
        // uninitialized latch.
        if (reset > 1 && reset != lit)
          return fail("line %u: reset %u of latch %u is neither 0, 1 nor the latch", lit_line, reset, lit);
        aiger_record_set_latch_reset(r, lit, reset);
      }
    }
    // Outputs, bad states and constraints share one layout, a literal per line, and differ only in
    // count, message, add function and place to note the first line. The table order is the file
    // order and must stay so.
    struct Plain {
      unsigned count;
      const char *msg;
      void (*add)(aiger_record *, unsigned, const char *);
      unsigned *first_line;
    };
    const Plain plains[] = {
        {O, "line %u: literal %u is not a valid output", aiger_record_add_output, &places.output_line},
        {B, "line %u: literal %u is not valid bad", aiger_record_add_bad, &places.bad_line},
        {C, "line %u: literal %u is not a valid constraint", aiger_record_add_constraint, &places.constraint_line}};
    for (const Plain &p : plains)
      for (unsigned i = 0; i < p.count; i++) {
        unsigned lit = 0;
        if (!literal(lit, FOLLOW_NL)) return false;
        if (lit / 2 > M) return fail(p.msg, lit_line, lit);
        if (i == 0) *p.first_line = lit_line;
        p.add(r, lit, nullptr);
      }
    // Counts grow with what is read, never from the header: a count the
    // file cannot hold ends in an error at its end, not in a huge allocation.
    std::vector<unsigned> sizes;
    // All sizes come before any justice literal. With sizes 1 and 2, the next three lines hold one
    // literal of the first property and two of the second.
    for (unsigned i = 0; i < J; i++) {
      unsigned size = 0;
      if (!literal(size, FOLLOW_NL)) return false;
      sizes.push_back(size);
    }
    std::vector<unsigned> lits;
    for (unsigned i = 0; i < J; i++) {
      lits.clear();
      for (unsigned j = 0; j < sizes[i]; j++) {
        unsigned lit = 0;
        if (!literal(lit, FOLLOW_NL)) return false;
        if (lit / 2 > M) return fail("line %u: literal %u is not valid justice", lit_line, lit);
        // Zero stands for not yet set, as lines count from 1. Testing the loop index instead would
        // miss the first literal when the first property has size 0.
        if (places.justice_line == 0) places.justice_line = lit_line;
        lits.push_back(lit);
      }
      aiger_record_add_justice(r, sizes[i], lits.data(), nullptr);
    }
    for (unsigned i = 0; i < F; i++) {
      unsigned lit = 0;
      if (!literal(lit, FOLLOW_NL)) return false;
      if (lit / 2 > M) return fail("line %u: literal %u is not valid fairness", lit_line, lit);
      if (i == 0) places.fairness_line = lit_line;
      aiger_record_add_fairness(r, lit, nullptr);
    }
    header_done = true;
    // The lookahead was loaded before header_done was set, so next() did not judge it. It is
    // tested here to start the flag off correctly.
    looks_ascii = ch == EOF || std::isspace(ch) || std::isdigit(ch);
    return true;
  }

  // Decodes one number stored seven bits per byte, lowest bits first, with the high bit marking
  // that more follow. Bytes 0x82 0x01 give 2 + (1 << 7) = 130.
  bool delta(unsigned &out) {
    unsigned start = charno;
    unsigned x = 0;
    for (unsigned i = 0;; i++) {
      if (ch == EOF) return fail("character %u: unexpected end of file", charno);
      unsigned byte = unsigned(ch) & 0xff;
      // The fifth byte is shifted by 28, which leaves room for four bits. Anything above 15, or a
      // further continuation, would not fit in 32 bits.
      if (i == 4 && (byte & 0x80 || byte > 15)) return fail("character %u: invalid code", start);
      x |= (byte & 0x7f) << (7 * i);
      next();
      if (!(byte & 0x80)) break;
    }
    out = x;
    return true;
  }

  // Binary gates store only differences: with lhs = 6, the deltas 2 and 2 give inputs 4 and 2.
  // ASCII gates store all three literals, and their inputs may refer to gates defined further
  // down.
  bool gates() {
    if (binary) {
      unsigned lhs = 2 * (I + L + 1);
      for (unsigned i = 0; i < A; i++, lhs += 2) {
        unsigned start0 = charno, d0 = 0, d1 = 0;
        if (!delta(d0)) return false;
        // Keeps the unsigned subtraction from wrapping. A delta of 0 passes here and makes the
        // gate its own input.
        if (d0 > lhs) return fail("character %u: invalid delta", start0);
        unsigned rhs0 = lhs - d0;
        unsigned start1 = charno;
        if (!delta(d1)) return false;
        if (d1 > rhs0) return fail("character %u: invalid delta", start1);
        aiger_record_add_and(r, lhs, rhs0, rhs0 - d1);
        // Left for the check after the read to judge, together with the character where the gate
        // starts. Testing rhs0 is enough, since the second input is never larger than the first.
        if (rhs0 / 2 == lhs / 2) self_ands.push_back({i, start0});
      }
      return true;
    }
    for (unsigned i = 0; i < A; i++) {
      unsigned lhs = 0, rhs0 = 0, rhs1 = 0;
      if (!literal(lhs, FOLLOW_SPACE)) return false;
      if (!lhs || (lhs & 1) || lhs / 2 > M) return fail("line %u: literal %u is not a valid LHS of AND", lit_line, lhs);
      if (i == 0) places.and_line = lit_line;
      if (!already_defined(lhs)) return false;
      if (!literal(rhs0, FOLLOW_SPACE)) return false;
      if (rhs0 / 2 > M) return fail("line %u: literal %u is not a valid literal", lit_line, rhs0);
      if (!literal(rhs1, FOLLOW_NL)) return false;
      if (rhs1 / 2 > M) return fail("line %u: literal %u is not a valid literal", lit_line, rhs1);
      aiger_record_add_and(r, lhs, rhs0, rhs1);
    }
    return true;
  }

  // Reads the optional names, each a kind letter, a position and the text up to the newline,
  // spaces included. Positions index the record's arrays and are not literals, so "l0 x" names the
  // first latch.
  bool symbols() {
    while (ch != EOF) {
      const char *word = nullptr;
      aiger_symbol *arr = nullptr;
      unsigned count = 0;
      switch (ch) {
        case 'i': word = "input"; arr = r->inputs; count = r->num_inputs; next(); break;
        case 'l': word = "latch"; arr = r->latches; count = r->num_latches; next(); break;
        case 'o': word = "output"; arr = r->outputs; count = r->num_outputs; next(); break;
        case 'b': word = "bad"; arr = r->bad; count = r->num_bad; next(); break;
        case 'j': word = "justice"; arr = r->justice; count = r->num_justice; next(); break;
        case 'f': word = "fairness"; arr = r->fairness; count = r->num_fairness; next(); break;
        // The letter c has two meanings: directly followed by a newline it opens the comment
        // section, which runs to the end of the input, otherwise it names a constraint.
        case 'c':
          next();
          if (ch == '\n') {
            next();
            return comments();
          }
          word = "constraint";
          arr = r->constraints;
          count = r->num_constraints;
          break;
        default:
          // line has already counted the second newline, so the empty line itself is line - 1.
          if (!binary && ch == '\n' && prev == '\n') return fail("line %u: unexpected empty line", line - 1);
          if (!binary && ch == ' ') return fail("line %u: unexpected space", line);
          if (looks_ascii) return fail("line %u: corrupted symbol table ('aig' instead of 'aag' header?)", line);
          return fail("line %u: expected '[cilobcjf]' or EOF", line);
      }
      unsigned pos = 0;
      if (!literal(pos, FOLLOW_SPACE)) return false;
      if (pos >= count) return fail("line %u: %s symbol table entry position %u too large", lit_line, word, pos);
      if (arr[pos].name) return fail("line %u: %s %u has multiple symbols", lit_line, word, pos);
      buf.clear();
      while (ch != '\n') {
        if (ch == EOF) return fail("line %u: new line missing", line);
        // Names are C strings: a zero byte would cut the name silently.
        if (ch == 0) return fail("line %u: zero byte in symbol name", line);
        buf.push_back(char(ch));
        next();
      }
      next();
      // An empty name is not stored, so the entry stays unnamed and the duplicate test above does
      // not see it.
      if (!buf.empty()) {
        char *name = static_cast<char *>(r->malloc_callback(r->mem_mgr, buf.size() + 1));
        std::memcpy(name, buf.c_str(), buf.size() + 1);
        arr[pos].name = name;
      }
    }
    return true;
  }

  bool comments() {
    while (ch != EOF) {
      buf.clear();
      while (ch != '\n') {
        if (ch == EOF) return fail("line %u: new line after comment missing", line);
        // Comments are free text; some writers (abc among them) put zero
        // bytes there. They are dropped: a comment is kept as a C string.
        if (ch != 0) buf.push_back(char(ch));
        next();
      }
      next();
      aiger_record_add_comment(r, buf.c_str());
    }
    return true;
  }
};

// getc gives EOF both at the end and on a read error. The caller that opened the file tells them
// apart with ferror.
int file_get(void *state) { return std::getc(static_cast<FILE *>(state)); }
// A compressed source remembers whether the end came from the data or from a
// decompression failure, so that a damaged file is not reported as bad AIGER.
struct GzSource {
  gzFile gz;
  bool failed = false;
};
// gzgetc returns -1 at the end of the data as well as on a failure, so the zlib error state
// decides whether failed is set.
int gz_get(void *state) {
  GzSource *s = static_cast<GzSource *>(state);
  int c = gzgetc(s->gz);
  if (c < 0) {
    int errnum = Z_OK;
    gzerror(s->gz, &errnum);
    if (errnum != Z_OK && errnum != Z_STREAM_END) s->failed = true;
  }
  return c;
}
// Returns the byte as an unsigned value: a char of 0xff returned directly could be -1, which
// Writer takes for a failed write.
int file_put(char c, void *state) {
  return std::putc(static_cast<unsigned char>(c), static_cast<FILE *>(state)) == EOF ? -1 : static_cast<unsigned char>(c);
}
int gz_put(char c, void *state) {
  return gzputc(static_cast<gzFile>(state), static_cast<unsigned char>(c)) == -1 ? -1 : static_cast<unsigned char>(c);
}

bool ends_with(const std::string &s, const char *suffix) {
  size_t n = std::strlen(suffix);
  // The length test must come first, since s.size() - n would wrap for a string shorter than the
  // suffix.
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Sends all output through the put callback. The first failure clears ok, after which nothing more
// is sent, so callers can write on without checks and test ok once at the end.
struct Writer {
  void *state;
  aiger_put put;
  bool ok = true;
  void ch(char c) {
    if (ok && put(c, state) == -1) ok = false;
  }
  void str(const char *s) {
    while (*s && ok) ch(*s++);
  }
  void num(unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, "%u", v);
    str(b);
  }
  // Counterpart of the reader's delta(): 130 becomes 0x82 0x01. Zero still takes one byte, because
  // the last byte is written outside the loop.
  void delta(unsigned x) {
    while (x & ~0x7fu) {
      ch(char((x & 0x7f) | 0x80));
      x >>= 7;
    }
    ch(char(x));
  }
};

// Writes one line per named entry, using its array position. A constraint's c is thus followed by
// a digit, which keeps it apart from the start of the comments.
void write_symbols(Writer &w, aiger_record *r) {
  struct Kind {
    char letter;
    aiger_symbol *arr;
    unsigned num;
  };
  const Kind kinds[] = {{'i', r->inputs, r->num_inputs},         {'l', r->latches, r->num_latches},
                        {'o', r->outputs, r->num_outputs},       {'b', r->bad, r->num_bad},
                        {'c', r->constraints, r->num_constraints}, {'j', r->justice, r->num_justice},
                        {'f', r->fairness, r->num_fairness}};
  for (const Kind &k : kinds)
    for (unsigned i = 0; i < k.num; i++)
      if (k.arr[i].name) {
        w.ch(k.letter);
        w.num(i);
        w.ch(' ');
        w.str(k.arr[i].name);
        w.ch('\n');
      }
}

}  // namespace

extern "C" {

// Returns the stored error or the result of the final check. Allocation failures are caught here,
// so bad_alloc does not leave through the C interface.
const char *aiger_record_read(aiger_record *r, void *state, aiger_get get) {
  Reader rd;
  rd.r = r;
  rd.state = state;
  rd.get = get;
  try {
    if (!rd.header() || !rd.sections() || !rd.gates() || !rd.symbols()) return r->error;
    // Filled in only after parsing, when self_ands no longer grows and its data pointer stays put.
    // The pointer is good only during the check, as rd is local.
    rd.places.binary = rd.binary;
    rd.places.self_ands = rd.self_ands.data();
    rd.places.num_self_ands = rd.self_ands.size();
    return aiger_record_check_read(r, &rd.places);
  } catch (const std::bad_alloc &) {
    // Storing the message may itself fail; a fixed text is kept then.
    static char out_of_memory[] = "out of memory while reading the model";
    if (!r->error) {
      try {
        rd.fail("line %u: out of memory while reading the model", rd.lit_line);
      } catch (const std::bad_alloc &) {
      }
    }
    return r->error ? r->error : out_of_memory;
  }
}

const char *aiger_record_read_from_file(aiger_record *r, FILE *file) {
  return aiger_record_read(r, file, file_get);
}

const char *aiger_record_open_and_read(aiger_record *r, const char *path) {
  std::string p(path);
  const char *res;
  if (p.size() > 2 && ends_with(p, ".gz")) {
    gzFile gz = gzopen(path, "rb");
    if (!gz) goto cannot;
    GzSource src{gz};
    res = aiger_record_read(r, &src, gz_get);
    gzclose(gz);
    // Tested even when the parse reported no error, so damaged data always overrides the parser's
    // result.
    if (src.failed) {
      // The reader stopped at the damage; its message would blame the model.
      std::string msg = "corrupt or truncated compressed data";
      if (r->error) r->free_callback(r->mem_mgr, r->error, std::strlen(r->error) + 1);
      r->error = static_cast<char *>(r->malloc_callback(r->mem_mgr, msg.size() + 1));
      if (!r->error) return "out of memory while reading the model";
      std::memcpy(r->error, msg.c_str(), msg.size() + 1);
      res = r->error;
    }
    return res;
  } else {
    FILE *f = std::fopen(path, "rb");
    if (!f) goto cannot;
    // A directory opens, and its first read fails: the reader would take
    // that for an empty file and blame the header.
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::fclose(f);
      goto cannot;
    }
    res = aiger_record_read_from_file(r, f);
    // Has to be read before fclose, after which the stream may no longer be used.
    const bool failed = std::ferror(f);
    std::fclose(f);
    if (!failed) return res;
    // Likewise a read that fails on the way.
    if (r->error) r->free_callback(r->mem_mgr, r->error, std::strlen(r->error) + 1);
    // Cleared so that the code at the label builds its own message; it keeps any error it finds.
    r->error = nullptr;
    goto cannot;
  }
cannot:
  if (!r->error) {
    std::string msg = "can not read '" + p + "'";
    char *e = static_cast<char *>(r->malloc_callback(r->mem_mgr, msg.size() + 1));
    std::memcpy(e, msg.c_str(), msg.size() + 1);
    r->error = e;
  }
  return r->error;
}

// The mode is a set of bits: binary is the absence of the ASCII bit, and 3 means ASCII without
// symbols and comments.
int aiger_record_write(aiger_record *r, int mode, void *state, aiger_put put) {
  const bool ascii = mode & aiger_ascii_mode;
  const bool stripped = mode & aiger_stripped_mode;
  // The binary form omits the literals of inputs, latches and gates, so they must be numbered
  // consecutively, with gate inputs in descending order below the output. This works on r itself,
  // so literals a caller noted earlier may no longer match, and it must precede the header.
  if (!ascii) aiger_record_reencode(r);
  Writer w{state, put};
  w.str(ascii ? "aag" : "aig");
  const unsigned head[] = {r->maxvar, r->num_inputs, r->num_latches, r->num_outputs, r->num_ands};
  for (unsigned v : head) {
    w.ch(' ');
    w.num(v);
  }
  // Optional counts are positional, so each is written if it or a later one is nonzero. A model
  // whose only extra is one justice property gets "0 0 1".
  if (r->num_bad || r->num_constraints || r->num_justice || r->num_fairness) {
    w.ch(' ');
    w.num(r->num_bad);
  }
  if (r->num_constraints || r->num_justice || r->num_fairness) {
    w.ch(' ');
    w.num(r->num_constraints);
  }
  if (r->num_justice || r->num_fairness) {
    w.ch(' ');
    w.num(r->num_justice);
  }
  if (r->num_fairness) {
    w.ch(' ');
    w.num(r->num_fairness);
  }
  w.ch('\n');
  if (ascii)
    for (unsigned i = 0; i < r->num_inputs; i++) {
      w.num(r->inputs[i].lit);
      w.ch('\n');
    }
  for (unsigned i = 0; i < r->num_latches; i++) {
    if (ascii) {
      w.num(r->latches[i].lit);
      w.ch(' ');
    }
    w.num(r->latches[i].next);
    // A zero reset is the format's default and is left out.
    if (r->latches[i].reset) {
      w.ch(' ');
      w.num(r->latches[i].reset);
    }
    w.ch('\n');
  }
  auto lines = [&](aiger_symbol *arr, unsigned num) {
    for (unsigned i = 0; i < num; i++) {
      w.num(arr[i].lit);
      w.ch('\n');
    }
  };
  lines(r->outputs, r->num_outputs);
  lines(r->bad, r->num_bad);
  lines(r->constraints, r->num_constraints);
  // All sizes go out before the first literal, matching the order in which sections() reads them.
  for (unsigned i = 0; i < r->num_justice; i++) {
    w.num(r->justice[i].size);
    w.ch('\n');
  }
  for (unsigned i = 0; i < r->num_justice; i++)
    for (unsigned j = 0; j < r->justice[i].size; j++) {
      w.num(r->justice[i].lits[j]);
      w.ch('\n');
    }
  lines(r->fairness, r->num_fairness);
  if (ascii) {
    for (unsigned i = 0; i < r->num_ands; i++) {
      w.num(r->ands[i].lhs);
      w.ch(' ');
      w.num(r->ands[i].rhs0);
      w.ch(' ');
      w.num(r->ands[i].rhs1);
      w.ch('\n');
    }
  } else {
    // The output literal is implied by position, and both differences must be non-negative for the
    // unsigned arithmetic to hold.
    unsigned lhs = 2 * (r->num_inputs + r->num_latches + 1);
    for (unsigned i = 0; i < r->num_ands; i++, lhs += 2) {
      w.delta(lhs - r->ands[i].rhs0);
      w.delta(r->ands[i].rhs0 - r->ands[i].rhs1);
    }
  }
  if (!stripped) {
    write_symbols(w, r);
    if (r->num_comments > 1 && r->comments[0]) {
      w.str("c\n");
      // Runs to a null entry, not to num_comments, so the array has to stay null-terminated.
      // Comments come last because a reader takes all that follows as text.
      for (unsigned i = 0; r->comments[i]; i++) {
        w.str(r->comments[i]);
        w.ch('\n');
      }
    }
  }
  return w.ok ? 1 : 0;
}

int aiger_record_write_to_file(aiger_record *r, int mode, FILE *file) {
  return aiger_record_write(r, mode, file, file_put);
}

namespace {
struct StringSink {
  char *buf;
  size_t size;
  size_t pos;
};
int string_put(char c, void *state) {
  StringSink *s = static_cast<StringSink *>(state);
  if (s->pos >= s->size) return -1;
  s->buf[s->pos++] = c;
  return static_cast<unsigned char>(c);
}
}  // namespace

// size must include room for the final zero: ten bytes of output need eleven. On failure the
// buffer may hold a partial, unterminated text. Binary output can contain zero bytes itself, so
// strlen need not give its length.
int aiger_record_write_to_string(aiger_record *r, int mode, char *buffer, size_t size) {
  StringSink s{buffer, size, 0};
  if (!aiger_record_write(r, mode, &s, string_put)) return 0;
  if (string_put('\0', &s) == -1) return 0;
  return 1;
}

int aiger_record_open_and_write(aiger_record *r, const char *path) {
  std::string p(path);
  // Only .aag and .aag.gz select ASCII; other names get the binary form, which renumbers the
  // record.
  bool ascii = (p.size() > 3 && ends_with(p, ".aag")) || (p.size() > 6 && ends_with(p, ".aag.gz"));
  int mode = ascii ? aiger_ascii_mode : aiger_binary_mode;
  int res;
  if (p.size() > 2 && ends_with(p, ".gz")) {
    gzFile gz = gzopen(path, "wb");
    if (!gz) return 0;
    res = aiger_record_write(r, mode, gz, gz_put);
    // Buffered data may be written only on closing, so a full disk can first show up here.
    if (gzclose(gz) != Z_OK) res = 0;
  } else {
    FILE *f = std::fopen(path, "wb");
    if (!f) return 0;
    res = aiger_record_write_to_file(r, mode, f);
    if (std::fclose(f) != 0) res = 0;
  }
  // Removes the incomplete file. A failed open has returned earlier, so nothing is deleted in that
  // case.
  if (!res) unlink(path);
  return res;
}

// Writes the names alone, without the c section. Positions follow the current order of the
// record's arrays, and nothing is renumbered here.
int aiger_record_write_symbols_to_file(aiger_record *r, FILE *file) {
  Writer w{file, file_put};
  write_symbols(w, r);
  return w.ok ? 1 : 0;
}

}  // extern "C"
