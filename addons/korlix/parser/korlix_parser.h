// Reading the hybrid model language: model files (optionally through the
// preprocessors of "pp_list"), command files and strings, into parse trees.
// In model mode the tree is a CONS list of MODULE nodes in reverse file
// order; each MODULE is MODULE(MODTYPE(name, parameters), sections in
// reverse text order). The reader is not re-entrant.
#pragma once

#include "core/node/node.h"

class VamorEnv;

/* The root of the last parse (null until a parse succeeds). */
extern node_ptr korlix_parsed_tree;

enum KorlixParseMode { KORLIX_PARSE_MODEL = 0, KORLIX_PARSE_COMMAND = 1, KORLIX_PARSE_EXPRESSION = 2 };

/* 0 when the text parsed, 1 when the parser rejected it. Errors opening or
   preprocessing the file, and the scanner's errors, are reported through the
   error manager (a file parse turns them into "Parser error"). */
int kor_lix_parse_file(VamorEnv* env, const char* filename, int mode);
int kor_lix_parse_string(VamorEnv* env, const char* text, int mode);

int kor_lix_parse_model_file(VamorEnv* env, const char* filename);
int kor_lix_parse_command_file(VamorEnv* env, const char* filename);
int kor_lix_parse_model_string(VamorEnv* env, const char* text);
int kor_lix_parse_command_string(VamorEnv* env, const char* text);

/* The parser package's start-up: nothing to do. */
void kor_lix_parser_init(VamorEnv* env);

/* The scanner's current line (0 after a successful parse, the line of the
   error after a failed one). */
extern int korlix_yylineno;

/* Expression kinds of the grammar's kind check: which operators an
   expression may use at its place. */
enum KorlixExprKind {
  KORLIX_EXPR_SIMPLE = 0,
  KORLIX_EXPR_NEXT = 1,
  KORLIX_EXPR_LTL = 2,
  KORLIX_EXPR_CTL = 3,
  KORLIX_EXPR_FLOW = 4,
  KORLIX_EXPR_DEFINE = 5
};
/* Whether the expression uses only operators of the kind; a refused operator
   is reported (at the scanner's line) before false is returned. */
bool korlix_check_expression_kind(node_ptr expr, int kind);
