// The Z3 driver: query script, run, verdict and model.
#include "addons/korlix/solvers_util/KorlixZ3Driver.h"

#include <gmpxx.h>

#include <cstring>
#include <set>
#include <unordered_set>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/solvers_util/korlixChildProcess.h"
#include "core/utils/util.h"
#include "addons/korlix/solvers_util/korlixSolverUtils.h"
#include "addons/korlix/utils/korlixRationals.h"
#include "core/compile/symb_table/SymbCache.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/node_types.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

const char* const kSource = "addons/korlix/solvers_util/KorlixZ3Driver.cpp";

/* ------------------------------------------------------ s-expressions */

struct Sx {
  bool atom = true;
  std::string text;  // an atom's text, bars of a quoted symbol removed
  std::vector<Sx> kids;
};

/* A reader of the s-expressions Z3 writes: parentheses, symbols (also
   |quoted| ones, which may hold blanks and parentheses), numerals,
   "strings" and ; comments. */
class SxReader {
 public:
  explicit SxReader(const std::string& text, size_t at = 0) : s_(text), i_(at) {}

  /* The next s-expression; false at the end of the text or on a syntax
     error (`error` set then). */
  bool next(Sx* out, std::string* error) {
    skip();
    if (i_ >= s_.size()) return false;
    return read(out, error);
  }

 private:
  void skip() {
    while (i_ < s_.size()) {
      if (std::isspace(static_cast<unsigned char>(s_[i_]))) {
        ++i_;
      } else if (s_[i_] == ';') {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else {
        break;
      }
    }
  }

  // Reads one expression by recursive descent. Here the end of the text is an error, since an
  // expression was expected. List elements are appended to out, which must therefore be a fresh
  // Sx.
  bool read(Sx* out, std::string* error) {
    skip();
    if (i_ >= s_.size()) return fail(error, "unexpected end of the answer");
    const char c = s_[i_];
    if (c == ')') return fail(error, "unbalanced ')'");
    if (c == '(') {
      ++i_;
      out->atom = false;
      for (;;) {
        skip();
        if (i_ >= s_.size()) return fail(error, "unbalanced '('");
        if (s_[i_] == ')') {
          ++i_;
          return true;
        }
        // The element is created in place and filled through its address. That address stays
        // valid, because the nested call adds to the element's own kids and not to this vector.
        out->kids.emplace_back();
        if (!read(&out->kids.back(), error)) return false;
      }
    }
    if (c == '|') {
      // The bars are dropped, so |a b| gives the text a b. Names compared with the parsed text
      // must be without bars too.
      const size_t end = s_.find('|', i_ + 1);
      if (end == std::string::npos) return fail(error, "unterminated quoted symbol");
      out->text = s_.substr(i_ + 1, end - i_ - 1);
      i_ = end + 1;
      return true;
    }
    if (c == '"') {
      // The opening and closing quotes stay in the text, which keeps a string apart from a symbol
      // of the same spelling. A doubled quote inside stands for one: "a""b" is kept as "a"b".
      std::string t = "\"";
      for (++i_; i_ < s_.size(); ++i_) {
        t += s_[i_];
        if (s_[i_] == '"') {
          if (i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
            ++i_;
            continue;
          }
          ++i_;
          out->text = t;
          return true;
        }
      }
      return fail(error, "unterminated string");
    }
    // An atom runs up to a blank, a parenthesis or a comment. The cases above have taken those
    // characters, so at least one character is consumed and the reader always advances.
    const size_t start = i_;
    while (i_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[i_])) && s_[i_] != '(' && s_[i_] != ')' &&
           s_[i_] != ';')
      ++i_;
    out->text = s_.substr(start, i_ - start);
    return true;
  }

  static bool fail(std::string* error, const char* what) {
    if (error != nullptr) *error = what;
    return false;
  }

  const std::string& s_;
  size_t i_;
};

// Writes an expression back with single blanks between elements, whatever the spacing and line
// breaks of the answer were. Bars of quoted symbols are not restored.
std::string sx_text(const Sx& x) {
  if (x.atom) return x.text;
  std::string t = "(";
  for (size_t i = 0; i < x.kids.size(); ++i) t += (i > 0 ? " " : "") + sx_text(x.kids[i]);
  return t + ")";
}

/* A decimal numeral "123" or "12.5" as a rational. */
bool decimal(const std::string& t, mpq_class* q) {
  if (t.empty()) return false;
  const size_t dot = t.find('.');
  std::string digits = dot == std::string::npos ? t : t.substr(0, dot) + t.substr(dot + 1);
  // A second point would still be among the digits, so "1.2.3" fails here.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  // Digits are required on both sides of the point; ".5" and "5." are refused.
  if (dot != std::string::npos && (dot == 0 || dot + 1 == t.size())) return false;
  // The base is given explicitly because GMP would otherwise guess it from the prefix: "0.08"
  // yields the digits 008, which would be taken as octal.
  mpz_class num(digits, 10);
  mpz_class den = 1;
  if (dot != std::string::npos)
    for (size_t i = dot + 1; i < t.size(); ++i) den *= 10;
  *q = mpq_class(num, den);
  // GMP expects fractions in lowest terms for comparison, and value_node tests the denominator
  // against 1: "3.0" is 30/10 before this and 3/1 after.
  q->canonicalize();
  return true;
}

/* The rational value of a numeral, (- v) or (/ a b); false otherwise. */
bool rational(const Sx& x, mpq_class* q) {
  if (x.atom) return decimal(x.text, q);
  if (x.kids.size() == 2 && x.kids[0].atom && x.kids[0].text == "-") {
    if (!rational(x.kids[1], q)) return false;
    *q = -*q;
    return true;
  }
  if (x.kids.size() == 3 && x.kids[0].atom && x.kids[0].text == "/") {
    mpq_class a, b;
    // A zero divisor is refused before the division, which GMP would answer by aborting the
    // program.
    if (!rational(x.kids[1], &a) || !rational(x.kids[2], &b) || b == 0) return false;
    *q = a / b;
    return true;
  }
  return false;
}

// Builds the expression node for a value of the model; null means that it is neither a Boolean
// constant nor a rational number.
node_ptr value_node(VamorEnv* env, const Sx& x) {
  ExprMgr* em = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  if (x.atom && x.text == "true") return ExprMgr_true(em);
  if (x.atom && x.text == "false") return ExprMgr_false(em);
  mpq_class q;
  if (!rational(x, &q)) return nullptr;
  // Whole numbers that fit an int become plain numbers. Larger ones take the fraction path with
  // denominator 1, passed as text so that no digit is lost.
  if (q.get_den() == 1 && q.get_num().fits_sint_p()) return ExprMgr_number(em, static_cast<int>(q.get_num().get_si()));
  return kor_lix_utils_make_fraction(em, q.get_num().get_str().c_str(), q.get_den().get_str().c_str());
}

/* The first line of the output without its line end. */
std::string first_line(const std::string& output) {
  std::string line = output.substr(0, output.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }

/* The variables of the query at their times, with the parts the encoder
   encodes: bit-encoded variables by their bits. */
void collect_timed_vars(DrevEnc* enc, SymbTable* st, node_ptr e, int time, std::set<std::pair<node_ptr, int>>* out,
                        std::unordered_set<node_ptr>* seen) {
  // The seen set is keyed by the node alone, so it holds for one time only. A subexpression shared
  // within that time is visited once.
  if (e == nullptr || !seen->insert(e).second) return;
  const int type = node_get_type(e);
  // An explicit time replaces the one passed in. The same variable may occur at several times,
  // hence a fresh seen set for the part below; the shared one would suppress the second
  // occurrence.
  if (type == ATTIME) {
    const int t = NODE_TO_INT(car(cdr(e)));
    std::unordered_set<node_ptr> inner;
    collect_timed_vars(enc, st, car(e), t, out, &inner);
    return;
  }
  if (type == NEXT) {
    std::unordered_set<node_ptr> inner;
    // A time of -1 means that none was given and counts as 0, so next(x) at the top is x at time
    // 1, and next(next(x)) is x at time 2.
    collect_timed_vars(enc, st, car(e), (time < 0 ? 0 : time) + 1, out, &inner);
    return;
  }
  // Tested before the descent, so that a compound name such as m.x is taken as one variable and
  // not split into its parts.
  if ((type == ATOM || type == DOT || type == BIT || type == ARRAY) && SymbTable_is_symbol_var(st, e)) {
    NodeList_ptr one = NodeList_create();
    NodeList_append(one, e);
    NodeList_ptr parts = DrevEnc_filter_encodable_vars(enc, one);
    for (ListIter_ptr it = NodeList_first_iter(parts); !NodeListIter_is_end(it); it = NodeListIter_next(it))
      out->insert({NodeList_elem_at(parts, it), time < 0 ? 0 : time});
    NodeList_destroy(parts);
    NodeList_destroy(one);
    return;
  }
  // The fields of a leaf need not be nodes: a NUMBER keeps its integer in car, and following that
  // as a pointer would be invalid.
  if (node_is_leaf(e) || node_is_symbol(e)) return;
  collect_timed_vars(enc, st, car(e), time, out, seen);
  collect_timed_vars(enc, st, cdr(e), time, out, seen);
}

}  // namespace

/* ----------------------------------------------------- answer parsing */

int kor_lix_z3_driver_parse_verdict(const std::string& output) {
  const std::string line = first_line(output);
  if (line == "unsat") return 0;
  if (line == "sat") return 1;
  if (line == "unknown") return -1;
  return -2;
}

// Reads the reply to get-value that follows the verdict line. From "sat" and then "((x 1.0) (y (-
// 2.0)))" come the pairs x, 1.0 and y, (- 2.0). The error string must be given, and empty on
// entry, since it is tested to choose the message.
bool kor_lix_z3_driver_parse_values(const std::string& output, std::vector<std::pair<std::string, std::string>>* pairs,
                                    std::string* error) {
  pairs->clear();
  const size_t nl = output.find('\n');
  SxReader reader(output, nl == std::string::npos ? output.size() : nl + 1);
  Sx reply;
  if (!reader.next(&reply, error)) {
    if (error->empty()) *error = "no values in the answer";
    return false;
  }
  if (reply.atom) {
    *error = "unexpected answer " + reply.text;
    return false;
  }
  // An error reply has the bare word error as its first element. In a proper reply that element is
  // a pair, so a variable named error is not confused with it.
  if (!reply.kids.empty() && reply.kids[0].atom && reply.kids[0].text == "error") {
    *error = sx_text(reply);
    return false;
  }
  for (const Sx& pair : reply.kids) {
    if (pair.atom || pair.kids.size() != 2 || !pair.kids[0].atom) {
      *error = "unexpected value pair " + sx_text(pair);
      return false;
    }
    pairs->emplace_back(pair.kids[0].text, sx_text(pair.kids[1]));
  }
  return true;
}

// Reads the first expression of the text; empty or malformed text gives null, as does a value that
// value_node cannot represent.
node_ptr kor_lix_z3_driver_value_node(VamorEnv* env, const std::string& value) {
  SxReader reader(value);
  Sx x;
  std::string error;
  if (!reader.next(&x, &error)) return nullptr;
  return value_node(env, x);
}

/* -------------------------------------------------------------- driver */

KorlixZ3Driver::KorlixZ3Driver(VamorEnv* env, DrevEnc* e) : EnvObject(env), enc(e) {
  path = kor_lix_solver_required_option(env, "Z3_PATH");
  file_prefix = kor_lix_solver_required_option(env, "Z3_FILE_NAME_PATH");
}

KorlixZ3Driver* KorlixZ3Driver_create(DrevEnc* enc) { return new KorlixZ3Driver(kor_lix_solver_enc_env(enc), enc); }

void KorlixZ3Driver_destroy(KorlixZ3Driver* self) { delete self; }

// Writes the query as a script, runs Z3 on it and reads the verdict. After a satisfiable answer
// the values go to self->values, keyed by variable and time, where the trace builder looks them
// up.
int KorlixZ3Driver_solve(KorlixZ3Driver* self, node_ptr query) {
  VamorEnv* env = self->environment();
  StreamMgr* s = streams(env);
  const int verbose = kor_lix_solver_verbosity(env);
  SymbTable* st = kor_lix_solver_symb_table(self->enc);

  // The query as the encoder's own SMT-LIB2 text: its declarations and
  // the assertion.
  drev_term term = DrevEnc_expr_to_term(self->enc, query);
  std::string body = kor_lix_solver_smtlib2_text(self->enc, term);

  // Ask for the values of the query's variables that the script declares
  // (a variable simplified away has no constant, and asking for one would
  // be an error of Z3). Each request name maps back to its variable.
  std::set<std::pair<node_ptr, int>> timed;
  std::unordered_set<node_ptr> seen;
  // Starts with -1, no time given, so that variables outside any ATTIME are requested at time 0.
  collect_timed_vars(self->enc, st, query, -1, &timed, &seen);
  std::map<std::string, std::pair<node_ptr, int>> by_name;
  std::string request;
  for (const auto& [var, t] : timed) {
    drev_term v = DrevEnc_get_var_term_at_time(self->enc, var, t);
    // A variable without a term at this time has nothing to ask for and is skipped.
    if (DREV_ERROR_TERM(v)) continue;
    char* repr = drev_term_repr(v);
    std::string name = repr != nullptr ? repr : "";
    drev_free(repr);
    if (name.empty()) continue;
    // the script writes a name between bars where SMT-LIB needs them (a
    // reserved word such as reset, say)
    std::string written = name;
    if (!kor_lix_solver_script_declares(body, written)) {
      written = "|" + name + "|";
      if (name.front() == '|' || !kor_lix_solver_script_declares(body, written)) continue;
    }
    // The reader strips the bars from names in the reply, so the lookup key must be without them,
    // while the request keeps the written form.
    std::string bare = name.size() >= 2 && name.front() == '|' && name.back() == '|' ? name.substr(1, name.size() - 2)
                                                                                      : name;
    by_name[bare] = {var, t};
    request += " " + written;
  }
  // SMT-LIB wants this option set before declarations and assertions, and get-value needs it.
  std::string script = "(set-option :produce-models true)\n" + body + "(check-sat)\n";
  // An empty list is not valid in get-value, so the command is left out when no variable is
  // declared. After an unsatisfiable answer Z3 replies to it with an error, which does no harm, as
  // the verdict comes from the first line and the values are not read then.
  if (!request.empty()) script += "(get-value (" + request + "))\n";
  script += "(exit)\n";
  self->last_script = script;

  KorlixTempFile file(env, self->file_prefix, "smt2");
  std::fputs(script.c_str(), file.stream());
  // Closing writes out the buffered script before the child process opens the file.
  file.close();

  std::vector<std::string> argv = util_split_blanks(self->path);
  argv.push_back("-smt2");
  argv.push_back(file.path());
  if (verbose >= 2) StreamMgr_print_output(s, "Running Z3...\n");
  std::string output;
  kor_lix_utils_run_program(env, argv, &output);
  if (verbose >= 4) StreamMgr_print_output(s, "%s\n", output.c_str());
  if (verbose >= 2) StreamMgr_print_error(s, "Z3 Output:\n%s\n", output.c_str());

  const int answer = kor_lix_z3_driver_parse_verdict(output);
  if (answer == -2)
    ErrorMgr_report_error(errmgr(env), "%s:%d:%s: Unrecognized result.\n%s\n", kSource, __LINE__,
                          "kor_lix_z3_driver_match_result", output.c_str());
  if (verbose >= 2) StreamMgr_print_error(s, answer == 0 ? "Z3 - UNSAT\n" : answer == 1 ? "Z3 - SAT\n" : "Z3 - UNKNOWN\n");
  // Without a request there is no reply to parse, and trying would end in a "no values" error.
  if (answer == 1 && !request.empty()) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string error;
    if (!kor_lix_z3_driver_parse_values(output, &pairs, &error))
      ErrorMgr_report_error(errmgr(env), "Cannot read the model of Z3: %s\n", error.c_str());
    for (const auto& [name, value] : pairs) {
      auto hit = by_name.find(name);
      if (hit == by_name.end()) continue;
      const auto [var, t] = hit->second;
      node_ptr v = kor_lix_z3_driver_value_node(env, value);
      // A value that is no rational number, such as an algebraic root, is reported and left out.
      // The trace builder then finds no entry for it and uses its default.
      if (v == nullptr) {
        StreamMgr_nprint_error(s, kor_lix_solver_wff_printer(env), "%N has irrational solution, which we do not parse yet\n.", var);
        continue;
      }
      self->values[{var, t}] = v;
      // The largest time with a value sets the length of the trace.
      if (t > self->max_time) self->max_time = t;
      if (verbose >= 5) StreamMgr_nprint_error(s, kor_lix_solver_wff_printer(env), "Name %N = %N\n", var, v);
    }
  }
  if (verbose >= 2) StreamMgr_print_output(s, "Z3 Terminated...\n");
  return answer;
}

// Lays the stored values out as a trace with steps for times 0 to max_time. A variable is rebuilt
// from its bits or looked up directly; one without a stored value gets a default of its type, so
// the trace has no gaps for variables that the query did not mention.
Trace_ptr kor_lix_z3_driver_build_trace(KorlixZ3Driver* self, NodeList_ptr symbols, TraceType type,
                                        const char* description) {
  VamorEnv* env = self->environment();
  SymbTable* st = kor_lix_solver_symb_table(self->enc);
  ExprMgr* em = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  const int k = self->max_time;
  if (k < 0)
    ErrorMgr_internal_error(errmgr(env), "%s:%d:%s: Negative counter-example length not allowed (%d)", kSource,
                            __LINE__, "kor_lix_z3_driver_build_trace", k);
  Trace_ptr trace = Trace_create(st, description, type, symbols, false);
  std::vector<node_ptr> vars;
  for (ListIter_ptr it = NodeList_first_iter(symbols); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr x = NodeList_elem_at(symbols, it);
    // Symbols that are no variables take no part in the assignment below.
    if (SymbTable_is_symbol_var(st, x)) vars.push_back(x);
  }
  std::vector<TraceIter> steps{Trace_first_iter(trace)};
  // The trace already has its first step, so k more make k + 1 in all, and steps[t] belongs to
  // time t.
  for (int t = 1; t <= k; ++t) steps.push_back(Trace_append_step(trace));

  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(self->enc);
  std::vector<BitValues*> bits(vars.size(), nullptr);
  for (size_t i = 0; i < vars.size(); ++i) {
    SymbType_ptr type_of = SymbTable_get_var_type(st, vars[i]);
    // Finite variables encoded by scalar bits get a BitValues object, except words when the
    // encoder handles these natively. A null entry means that the value is stored under the
    // variable itself.
    if (SymbTable_is_var_finite(st, vars[i]) && BoolEnc_is_var_scalar(bool_enc, vars[i]) &&
        !(SymbType_is_word(type_of) && DrevEnc_get_native_word_support(self->enc)))
      bits[i] = BitValues_create(bool_enc, vars[i]);
  }
  UStringMgr* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
  for (int t = 0; t <= k; ++t) {
    for (size_t i = 0; i < vars.size(); ++i) {
      node_ptr x = vars[i];
      const bool input = SymbTable_is_symbol_input_var(st, x);
      // Inputs belong to the transition out of time t and are put into step t + 1. With k = 2 the
      // inputs of times 0 and 1 go to steps 1 and 2, and those of time 2 are dropped, as no step
      // follows.
      if (input && t == k) continue;
      node_ptr value;
      if (bits[i] != nullptr) {
        // The same object serves all times, so the bits of the previous time have to be cleared
        // first.
        BitValues_reset(bits[i]);
        NodeList_ptr bl = BitValues_get_bits(bits[i]);
        for (ListIter_ptr it = NodeList_first_iter(bl); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
          node_ptr bit = NodeList_elem_at(bl, it);
          auto hit = self->values.find({bit, t});
          // A bit that the model does not mention is taken as true, so that the value can be
          // decoded from a full set of bits.
          BitValues_set_from_expr(bits[i], BoolEnc_get_index_from_bit(bit),
                                  hit != self->values.end() ? hit->second : ExprMgr_true(em));
        }
        value = BoolEnc_get_value_from_var_bits(bool_enc, bits[i]);
      } else {
        // A bit of an encoded variable is shown through that variable and gets no entry of its
        // own.
        if (BoolEnc_is_var_bit(x)) continue;
        auto hit = self->values.find({x, t});
        if (hit != self->values.end()) {
          value = hit->second;
        } else {
          SymbType_ptr ty = SymbTable_get_var_type(st, x);
          // A missing type is mapped to SYMB_TYPE_NONE, which leads to the internal error below
          // and not to a null access.
          switch (ty == nullptr ? SYMB_TYPE_NONE : SymbType_get_tag(ty)) {
            case SYMB_TYPE_REAL:
            case SYMB_TYPE_CONTINUOUS:
              // A NUMBER_REAL node carries its text as an interned string in place of a child
              // node, hence the cast.
              value = NodeMgr_find_node(ExprMgr_get_node_manager(em), NUMBER_REAL,
                                        reinterpret_cast<node_ptr>(ustring_mgr_string_alloc(strings, "0.0")), nullptr);
              break;
            case SYMB_TYPE_INTEGER: value = ExprMgr_number(em, 0); break;
            case SYMB_TYPE_BOOLEAN: value = ExprMgr_true(em); break;
            default: ErrorMgr_internal_error(errmgr(env), "Unknown variable type!");
          }
        }
      }
      Trace_step_put_value(trace, steps[static_cast<size_t>(input ? t + 1 : t)], x, value);
    }
  }
  // The BitValues objects belong to this function and are freed after the last step has been
  // filled.
  for (BitValues* b : bits)
    if (b != nullptr) BitValues_destroy(b);
  return trace;
}
