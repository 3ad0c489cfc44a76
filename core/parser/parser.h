// The model-language parser package: reading models (through the
// preprocessors), command files, expression files and strings typed by the
// user into parse trees, the syntax errors of the last parse, and the shell
// command `read_model`.
#pragma once

#include <cstdio>
#include <string>

#include "core/node/node.h"

class VamorEnv;

/* Process-wide line counter of the model scanner. */
extern int vamor_yylineno;

/* Sets the option "input_file" for its lifetime and restores it on every
   way out, so that what is reported meanwhile (a parse, the type check of
   a formula given to a command) names that input, "<command-line>" say,
   and not the model's file. */
class InputFileScope {
 public:
  InputFileScope(VamorEnv* env, const char* value);
  ~InputFileScope();
  InputFileScope(const InputFileScope&) = delete;
  InputFileScope& operator=(const InputFileScope&) = delete;

 private:
  void set(const char* value);
  VamorEnv* env_;
  std::string saved_;
  bool had_ = false;
};

void Parser_Pkg_init(VamorEnv* env);
void Parser_Pkg_quit(VamorEnv* env);
void Parser_add_commands(VamorEnv* env);

int Parser_read_model(VamorEnv* env, const char* filename);
int parser_run_preprocessors_and_parse(VamorEnv* env, const char* filename);
int Parser_read_command_from_file(VamorEnv* env, const char* filename, node_ptr* res);
int Parser_read_command_file(VamorEnv* env, const char* filename, node_ptr* res);
int Parser_read_expression_from_file(VamorEnv* env, const char* filename);

int Parser_read_simple_expr_from_string(VamorEnv* env, const char* text, node_ptr* res);
/* The same for a text that stands at a line of a file: the nodes read carry
   that line, and errors name the file. */
int Parser_read_simple_expr_at(VamorEnv* env, const char* text, const char* file, int line, node_ptr* res);
int Parser_read_next_expr_from_string(VamorEnv* env, const char* text, node_ptr* res);
int Parser_read_type_from_string(VamorEnv* env, const char* text, node_ptr* res);
int Parser_read_identifier_expr_from_string(VamorEnv* env, const char* text, node_ptr* res);
/* Parses the second word of `words` behind `prefix` in command mode. */
int parser_parse_prefixed_string(VamorEnv* env, const char* const* words, const char* prefix,
                                 node_ptr* res);
/* Parses words 1 .. count-1 behind `prefix`, followed by `suffix`. */
int parser_parse_argv_with_prefix(VamorEnv* env, int count, const char* const* words,
                                  const char* prefix, const char* suffix, node_ptr* res);

/* A decimal literal with an exponent ("1.5e-3", NUMBER_EXP) is exact: the
   SMT encoder turns it into a rational with as many digits as the
   exponent. Exponents up to this magnitude are taken. */
enum { PARSER_MAX_DECIMAL_EXPONENT = 100000 };
/* Whether the exponent of such a literal is within that magnitude. */
bool parser_exp_number_in_range(const char* text);

/* Whether a fraction literal ("f'3/0", NUMBER_FRAC) has a denominator of
   zero, which no number encoder can take. */
bool parser_fraction_denominator_is_zero(const char* text);

/* What a scanner says of a fraction or exponent literal that no encoder
   takes ("illegal fraction (its denominator is zero): "f'1/0"", "illegal
   real: ... (its exponent is beyond ...)"), refused as it is read so that
   the report has its line; empty for a literal that is taken. */
std::string parser_number_literal_refusal(const char* text);

/* A lexeme as a scanner error quotes it: whole, in double quotes, up to 64
   characters; a longer one (a numeral of a million digits, a line of a
   directive) by its first 24 characters and its length, so that the
   message stays one readable line instead of the whole lexeme again. */
std::string parser_quoted_lexeme(const char* text);
/* The same without the quotes, for messages that show a lexeme or a line as
   it is. */
std::string parser_shown_lexeme(const char* text);
/* An illegal character as a scanner error shows it: a printable one as it
   is, any other byte (a NUL, a control character, a byte of a multi-byte
   sequence) by its code, which a terminal would otherwise swallow. */
std::string parser_shown_character(unsigned char c);

void parser_open_input(VamorEnv* env, const char* filename);
void parser_close_input();

/* Recorded syntax errors of the last parse. */
void parser_add_syntax_error(VamorEnv* env, const char* filename, int line, const char* token,
                             const char* message);
node_ptr Parser_get_syntax_errors_list(VamorEnv* env);
void Parser_get_syntax_error(node_ptr error, const char** filename, int* line,
                             const char** token, const char** message);
void Parser_print_syntax_error(node_ptr error, FILE* out);
void parser_free_syntax_errors(VamorEnv* env);

/* NOT(op(NOT(a), NOT(b))) with fresh nodes: the dual temporal operators V
   and T, written with U and S. The inner negations carry their operands'
   lines, the others `line`. */
node_ptr Parser_make_dual(NodeMgr_ptr nodes, int op, node_ptr a, node_ptr b, int line);

/* Comment skippers shared by the scanners of every input language. */
int Parser_skip_one_line_comment(int (*input)());
int Parser_skip_multiline_comment(int (*input)());

/* The shell command. */
int CommandReadModel(VamorEnv* env, int argc, char** argv);
