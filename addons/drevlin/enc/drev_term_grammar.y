%{
// Grammar of the infix term language: formulas over constants already
// declared in a solver environment, built into one solver term. Every
// construction the solver refuses stops the parse with the solver's reason,
// so that no null term ever reaches the caller.
#include <cstdlib>
#include <string>
#include <vector>

#include "addons/drevlin/enc/drevTermParseInt.h"
#include "addons/drevlin/enc/drev_compat.h"
%}

%code requires {
#include <vector>
#include "smt/api/drev.h"
struct DrevTermParse;
}

%define api.prefix {drev_drevlin}
%define api.pure full
%param {void* scanner}
%parse-param {DrevTermParse* parse}

%union {
  char* text;
  drev_term term;
  std::vector<drev_term>* args;
}

%code {
int drev_drevlinlex(DREV_DREVLINSTYPE* lvalp, void* scanner);
int drev_drevlinget_lineno(void* scanner);
void drev_drevlinerror(void* scanner, DrevTermParse* parse, const char* msg);

namespace {

/* The first error wins: a scanner error is followed by the parser's own
   "syntax error" for the token it returned. */
void record_error(void* scanner, DrevTermParse* parse, const std::string& msg) {
  if (!parse->error.empty()) return;
  parse->error = msg;
  parse->error_line = drev_drevlinget_lineno(scanner);
}

/* True when the solver built the term; else the solver's reason is
   recorded. */
bool built(void* scanner, DrevTermParse* parse, drev_term t, const char* what) {
  if (!DREV_ERROR_TERM(t)) return true;
  const char* why = drev_last_error_message(parse->env);
  record_error(scanner, parse, std::string("cannot build ") + what + ": " + (why != nullptr ? why : "solver error"));
  return false;
}

drev_term minus_one(DrevTermParse* parse) { return drev_make_number(parse->env, "-1"); }

}  // namespace

#define BUILD(target, expr, what)                          \
  do {                                                     \
    target = (expr);                                       \
    if (!built(scanner, parse, target, what)) YYABORT;     \
  } while (0)
}

%token <text> IDENTIFIER INTEGER DECIMAL
%token TK_LE TK_GE TK_NEQ TK_IMPLIES TK_IFF TK_AND TK_OR TK_NOT TK_XOR TK_NAND TK_TRUE TK_FALSE TK_EQ TK_LT TK_GT TK_PLUS TK_MINUS TK_TIMES
%token LEX_ERROR

%right TK_IFF
%right TK_IMPLIES
%left TK_OR TK_XOR
%left TK_AND TK_NAND
%precedence TK_NOT
%left TK_EQ TK_NEQ
%left TK_LE TK_GT TK_GE TK_LT
%left TK_PLUS TK_MINUS
%left TK_TIMES
%precedence TK_UMINUS

%type <term> formula
%type <args> arguments

%destructor { free($$); } <text>
%destructor { delete $$; } <args>

%%

start : formula { parse->result = $1; } ;

formula
  : formula TK_IFF formula { BUILD($$, drev_make_iff(parse->env, $1, $3), "an equivalence"); }
  | formula TK_IMPLIES formula { BUILD($$, drev_compat_make_implies(parse->env, $1, $3), "an implication"); }
  | formula TK_OR formula { BUILD($$, drev_make_or(parse->env, $1, $3), "a disjunction"); }
  | formula TK_XOR formula { BUILD($$, drev_compat_make_xor(parse->env, $1, $3), "an exclusive or"); }
  | formula TK_AND formula { BUILD($$, drev_make_and(parse->env, $1, $3), "a conjunction"); }
  | formula TK_NAND formula {
      drev_term c;
      BUILD(c, drev_make_and(parse->env, $1, $3), "a conjunction");
      BUILD($$, drev_make_not(parse->env, c), "a negation");
    }
  | TK_NOT formula { BUILD($$, drev_make_not(parse->env, $2), "a negation"); }
  | formula TK_EQ formula { BUILD($$, drev_make_equal(parse->env, $1, $3), "an equality"); }
  | formula TK_NEQ formula {
      drev_term e;
      BUILD(e, drev_make_equal(parse->env, $1, $3), "an equality");
      BUILD($$, drev_make_not(parse->env, e), "a negation");
    }
  | formula TK_LE formula { BUILD($$, drev_make_leq(parse->env, $1, $3), "a comparison"); }
  | formula TK_GT formula { BUILD($$, drev_compat_make_gt(parse->env, $1, $3), "a comparison"); }
  | formula TK_GE formula { BUILD($$, drev_compat_make_geq(parse->env, $1, $3), "a comparison"); }
  | formula TK_LT formula { BUILD($$, drev_compat_make_lt(parse->env, $1, $3), "a comparison"); }
  | formula TK_PLUS formula { BUILD($$, drev_make_plus(parse->env, $1, $3), "a sum"); }
  | formula TK_MINUS formula { BUILD($$, drev_compat_make_minus(parse->env, $1, $3), "a difference"); }
  | formula TK_TIMES formula { BUILD($$, drev_make_times(parse->env, $1, $3), "a product"); }
  | TK_MINUS formula %prec TK_UMINUS { BUILD($$, drev_make_times(parse->env, minus_one(parse), $2), "a negation"); }
  | IDENTIFIER {
      drev_decl d = drev_find_decl(parse->env, $1);
      if (DREV_ERROR_DECL(d)) {
        record_error(scanner, parse, std::string("unknown identifier '") + $1 + "'");
        free($1);
        YYABORT;
      }
      free($1);
      BUILD($$, drev_make_constant(parse->env, d), "a constant");
    }
  | IDENTIFIER '(' arguments ')' {
      drev_decl d = drev_find_decl(parse->env, $1);
      std::string name($1);
      free($1);
      std::vector<drev_term> args(std::move(*$3));
      delete $3;
      if (DREV_ERROR_DECL(d)) {
        record_error(scanner, parse, "unknown function '" + name + "'");
        YYABORT;
      }
      if (drev_decl_get_arity(d) != args.size()) {
        record_error(scanner, parse, "wrong number of arguments for '" + name + "'");
        YYABORT;
      }
      BUILD($$, drev_compat_make_uf(parse->env, d, args.data()), "a function application");
    }
  | INTEGER { drev_term t = drev_make_number(parse->env, $1); free($1); BUILD($$, t, "a numeral"); }
  | DECIMAL { drev_term t = drev_make_number(parse->env, $1); free($1); BUILD($$, t, "a numeral"); }
  | TK_TRUE { $$ = drev_make_true(parse->env); }
  | TK_FALSE { $$ = drev_make_false(parse->env); }
  | '(' formula ')' { $$ = $2; }
  ;

arguments
  : formula { $$ = new std::vector<drev_term>(1, $1); }
  | arguments ',' formula { $$ = $1; $$->push_back($3); }
  ;

%%

void drev_drevlinerror(void* scanner, DrevTermParse* parse, const char* msg) { record_error(scanner, parse, msg); }
