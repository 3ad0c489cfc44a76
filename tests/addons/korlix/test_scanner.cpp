// The hybrid scanner: texts and the tokens they scan to, line counting,
// line directives and the scanner's errors.
#include <map>

#include "addons/korlix/parser/korlixParserInt.h"
#include "addons/korlix/parser/korlix_grammar.hpp"
#include "korlix_fixture.h"

int korlix_yylex(KORLIX_YYSTYPE* lvalp);

namespace {

class KorlixScanner : public KorlixTest {
 protected:
  /* The tokens of a text, blank separated: names and literals with their
     text, keywords and operators by name; atoms carry "@line". */
  std::string scan(const std::string& text) {
    static const std::map<int, const char*> names = {
        {TOK_MINUS, "-"},      {TOK_GT, ">"},           {TOK_IMPLIES, "->"},     {TOK_DOT, "."},
        {TOK_TWODOTS, ".."},   {TOK_BOOLEAN, "boolean"}, {TOK_INTEGER, "integer"}, {TOK_REAL, "real"},
        {TOK_CONTINUOUS, "continuous"}, {TOK_AA, "A"},   {TOK_OP_FUTURE, "F"},    {TOK_LROTATE, "<<<"},
        {TOK_RROTATE, ">>>"},  {TOK_DER, "der"},        {TOK_LP, "("},           {TOK_RP, ")"},
        {TOK_EQDEF, ":="},     {TOK_COLON, ":"},        {TOK_CONCATENATION, "::"}, {TOK_IFF, "<->"},
        {TOK_LE, "<="},        {TOK_LT, "<"},           {TOK_NOTEQUAL, "!="},    {TOK_NOT, "!"},
        {TOK_EVENT, "EVENT"},  {TOK_EVENTS, "EVENTS"},  {TOK_SIN, "sin"},        {TOK_GAME, "GAME"},
        {TOK_EE, "E"},         {TOK_EBF, "EBF"},        {TOK_SEMI, ";"},         {TOK_WORD, "word"},
    };
    korlix_reader_env = env;
    korlix_yylineno = 1;
    std::string tokens;
    YY_BUFFER_STATE buffer = korlix_yy_scan_string(text.c_str());
    const bool ok = ErrorMgr_protect(errmgr, [&] {
      KORLIX_YYSTYPE value;
      for (int tok = korlix_yylex(&value); tok != 0; tok = korlix_yylex(&value)) {
        if (!tokens.empty()) tokens += ' ';
        switch (tok) {
          case TOK_ATOM:
            tokens += T(value.node) + "@" + std::to_string(node_get_lineno(value.node));
            break;
          case TOK_NUMBER: tokens += "NUM(" + T(value.node) + ")"; break;
          case TOK_NUMBER_FRAC: tokens += "FRAC(" + T(value.node) + ")"; break;
          case TOK_NUMBER_REAL: tokens += "REAL(" + T(value.node) + ")"; break;
          case TOK_NUMBER_EXP: tokens += "EXP(" + T(value.node) + ")"; break;
          case TOK_NUMBER_WORD:
          case TOK_TRUEEXP:
          case TOK_FALSEEXP: tokens += T(value.node); break;
          default: {
            auto it = names.find(tok);
            tokens += it != names.end() ? it->second : "tok" + std::to_string(tok);
          }
        }
      }
    });
    korlix_yy_delete_buffer(buffer);
    return ok ? tokens : tokens + " <report>";
  }
};

struct ScanCase {
  const char* text;
  const char* tokens;
};

TEST_F(KorlixScanner, TextsScanToTheirTokens) {
  const ScanCase cases[] = {
      // minus signs glue to the word before them
      {"x--y", "x--y@1"},
      {"x -- y\nz", "x@1 z@2"},
      {"a->b", "a-@1 > b@1"},
      {"a -> b", "a@1 -> b@1"},
      {"x-1", "x-1@1"},
      {"x - 1", "x@1 - NUM(1)"},
      {"-5", "- NUM(5)"},
      {"boolean--", "boolean--@1"},
      {"boolean -- a comment", "boolean"},
      {"/-- a\n multi-line --/ y", "y@2"},
      // literals
      {"F'3/4 f'3/4", "FRAC(f'3/4) FRAC(f'3/4)"},
      {"1.5 1. .5", "REAL(1.5) NUM(1) . . NUM(5)"},
      {"2e-3 1.5E+3 7", "EXP(2e-3) EXP(1.5E+3) NUM(7)"},
      {"0ud8_255 0sb4_11", "UWORD(0ud8_255) SWORD(0sd4_3)"},
      {"0b_-1", "NUM(0) b_-1@1"},
      {"TRUE FALSE", "TRUE FALSE"},
      {"\"a\nb\" c", "\"a\nb\"@2 c@2"},
      // keywords and names that only begin like them
      {"Integer integer INTEGER", "integer integer INTEGER@1"},
      {"Continuous continuous Real", "continuous continuous real"},
      {"A AB F Fx E EBF", "A AB@1 F Fx@1 E EBF"},
      {"der EVENT EVENTS sin GAME word Word", "der EVENT EVENTS sin GAME word word"},
      {"a$#_1", "a$#_1@1"},
      {"<<< >>> :: := : <-> <= < != !", "<<< >>> :: := : <-> <= < != !"},
      // line directives left by a preprocessor
      {"# 12 \"m.smv\"\nx", "x@12"},
      {"a\n# 3\nb\n\nc", "a@1 b@3 c@5"},
      {"a\n\n# 7 \"f\" 2\nb", "a@1 b@7"},
  };
  for (const ScanCase& c : cases) EXPECT_EQ(scan(c.text), c.tokens) << c.text << "\n" << err.take();
}

struct ScanError {
  const char* text;
  const char* message;
};

TEST_F(KorlixScanner, ErrorsNameTheirLine) {
  const ScanError cases[] = {
      {"#12\nx", "line 2: Unexpected preprocessor directive:\n #12\n\n"},
      {"a\n#define X 1\n", "line 3: Unexpected preprocessor directive:\n #define X 1\n\n"},
      {"a\n\n# 99999999999 \"m.smv\"\nb", "line 4: Line number out of range in preprocessor directive"},
      {"a\nb # 3\n", "line 2: illegal character : \"#\""},
      {"a\n# 3", "line 2: illegal character : \"#\""},
      {"\n\n\n\n\n\nx @ y", "line 7: illegal character : \"@\""},
      // a byte that is no printable character is shown by its code
      {"x\vy", "line 1: illegal character : \"\\x0b\""},
      {"99999999999", "illegal integer: \"99999999999\""},
  };
  for (const ScanError& c : cases) {
    vamor_yylineno = 42;  // a line of another reader is never shown
    EXPECT_TRUE(contains(scan(c.text), "<report>")) << c.text;
    const std::string printed = err.take();
    EXPECT_TRUE(contains(printed, c.message)) << c.text << "\n" << printed;
  }
  // an unterminated comment swallows the rest of the model: a warning on the
  // standard output, then an error at the line that opened it
  testing::internal::CaptureStdout();
  EXPECT_EQ(scan("a\n/-- never closed\nb\n"), "a@1 <report>");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Warning: There is no terminator for multiline comment!\n");
  EXPECT_TRUE(contains(err.take(), "unterminated comment: the comment opened on line 2 runs to the end of the file"));
}

}  // namespace
