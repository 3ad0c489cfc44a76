// Variable-ordering files and identifier-list files: names built from the
// text, file order without duplicates, error reports, and lists of 100,000
// names.
#include <chrono>
#include <cstdio>
#include <sstream>

#include "core/parser/idlist/ParserIdList.h"
#include "core/parser/ord/ParserOrd.h"
#include "core/parser/ord/ordInt.h"
#include "parser_fixture.h"

namespace {

class ListFiles : public ParserTest {
 protected:
  static std::string names_of(NodeList_ptr list) {
    std::string s;
    for (ListIter_ptr it = NodeList_first_iter(list); it != nullptr; it = NodeListIter_next(it))
      s += (s.empty() ? "" : "; ") + T(NodeList_elem_at(list, it));
    return s;
  }
  std::string ord(const std::string& text) {
    // The reader goes also when an error report unwinds through the parse.
    struct Reader {
      ParserOrd_ptr p;
      ~Reader() { ParserOrd_destroy(p); }
    } reader{ParserOrd_create(env)};
    ParserOrd_parse_from_string(reader.p, text.c_str());
    return names_of(ParserOrd_get_vars_list(reader.p));
  }
  std::string idlist(const std::string& text) {
    ParserIdList_ptr reader = ParserIdList_create(env);
    std::string result = "<error>";
    if (ErrorMgr_protect(errmgr, [&] { ParserIdList_parse_from_string(reader, text.c_str()); }))
      result = names_of(ParserIdList_get_id_list(reader));
    ParserIdList_destroy(reader);
    return result;
  }
};

TEST_F(ListFiles, OrderingFileNames) {
  EXPECT_EQ(ord(""), "");
  EXPECT_EQ(ord("  -- only a comment\n /-- and\nmore --/ \n"), "");
  EXPECT_EQ(ord("a b.c x[2] x[-1] v.3 \"q r\""),
            "DOT(nil, a); DOT(DOT(nil, b), c); ARRAY(DOT(nil, x), 2); ARRAY(DOT(nil, x), -1); "
            "BIT(DOT(nil, v), 3); DOT(nil, \"q r\")");
  EXPECT_EQ(ord("a.b[1].c"), "DOT(ARRAY(DOT(DOT(nil, a), b), 1), c)");
  EXPECT_EQ(ord("a\n.b"), "DOT(DOT(nil, a), b)");
  EXPECT_EQ(ord("a-b x#1"), "DOT(nil, a-b); DOT(nil, x#1)");
  err.take();
  EXPECT_EQ(ord("a a"), "DOT(nil, a)");
  EXPECT_TRUE(contains(err.take(), "variable appears twice in order file:a"));
  EXPECT_EQ(ord("x y x"), "DOT(nil, y); DOT(nil, x)");
  err.take();
}

TEST_F(ListFiles, OrderingFileErrors) {
  parser_ord_set_lineno(1);  // the scanner's line counter carries over between parses
  OptsHandler_set_option_value(opts, "input_order_file", "order.ord");
  EXPECT_EQ(ord("3 a"), "");
  const std::string e1 = err.take();
  EXPECT_TRUE(contains(e1, "\nfile order.ord: line 1: at token \"3\": syntax error\n")) << e1;
  EXPECT_EQ(ord("a."), "");
  EXPECT_TRUE(contains(err.take(), "syntax error"));
  EXPECT_EQ(ord("a[b]"), "");
  EXPECT_TRUE(contains(err.take(), "at token \"b\": syntax error"));
  // an error after a complete name keeps the names before it
  EXPECT_EQ(ord("a b\n3"), "DOT(nil, a); DOT(nil, b)");
  const std::string e2 = err.take();
  EXPECT_TRUE(contains(e2, "line 2: at token \"3\": syntax error")) << e2;
  out.take();
  ord("a % b");
  EXPECT_TRUE(contains(out.take(), "While parsing variable ordering: illegal character"));
  // in batch mode the operation ends
  OptsHandler_set_bool_option_value(opts, "batch", true);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ord("3"); }));
  OptsHandler_set_bool_option_value(opts, "batch", false);
}

TEST_F(ListFiles, IdentifierListEntries) {
  EXPECT_EQ(idlist(""), "");
  EXPECT_EQ(idlist("a b.c x[2] v.3"), "a; DOT(b, c); ARRAY(x, 2); DOT(v, 3)");
  EXPECT_EQ(idlist("x y x"), "y; x");
  err.take();
  EXPECT_EQ(idlist("a a"), "a");
  EXPECT_TRUE(contains(err.take(), "ID appears twice in id list file :a"));
  EXPECT_EQ(idlist("x[-1]"), "<error>");
  EXPECT_TRUE(contains(err.take(), "\nIn id list file line 1: at token \"-\": illegal character\n"));
  EXPECT_EQ(idlist("3 a"), "<error>");
  EXPECT_TRUE(contains(err.take(), "at token \"3\": syntax error\n"));
  EXPECT_EQ(idlist("\"a\""), "<error>");
  EXPECT_TRUE(contains(err.take(), "illegal character"));
}

TEST_F(ListFiles, IdentifierListFileErrorsNameTheFileAndItsOwnLine) {
  // (the trans ordering file of a machine build: one session may read it
  // many times, each read counting its lines from 1)
  const std::string path = write_file("trans.ord", "a\nb.c\n3 d\n");
  for (int read = 0; read < 2; ++read) {
    SCOPED_TRACE(read);
    ParserIdList_ptr reader = ParserIdList_create(env);
    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ParserIdList_parse_from_file(reader, f, path.c_str()); }));
    std::fclose(f);
    ParserIdList_destroy(reader);
    const std::string e = err.take();
    EXPECT_TRUE(contains(e, "\nIn id list file " + path + ": line 3: at token \"3\": syntax error\n")) << e;
  }
  // a name cut short by the end of the input: no line past the last one
  EXPECT_EQ(idlist("a\nb."), "<error>");
  const std::string cut = err.take();
  EXPECT_TRUE(contains(cut, "\nIn id list file at the end of the input: syntax error\n")) << cut;
  // a text read after the file is no file, and starts at its line 1 too
  EXPECT_EQ(idlist("\nx[-1]"), "<error>");
  const std::string e = err.take();
  EXPECT_TRUE(contains(e, "\nIn id list file line 2: at token \"-\"")) << e;
}

TEST_F(ListFiles, HundredThousandNames) {
  std::ostringstream text;
  for (int i = 0; i < 100000; ++i) text << "n" << i << (i % 3 == 0 ? ".b[2]\n" : "\n");
  const std::string path = write_file("big.ord", text.str());
  const auto start = std::chrono::steady_clock::now();
  ParserOrd_ptr reader = ParserOrd_create(env);
  FILE* f = std::fopen(path.c_str(), "r");
  ParserOrd_parse_from_file(reader, f);
  std::fclose(f);
  NodeList_ptr names = ParserOrd_get_vars_list(reader);
  EXPECT_EQ(NodeList_get_length(names), 100000);
  EXPECT_EQ(T(NodeList_elem_at(names, NodeList_first_iter(names))), "ARRAY(DOT(DOT(nil, n0), b), 2)");
  ParserOrd_destroy(reader);

  ParserIdList_ptr ids = ParserIdList_create(env);
  ParserIdList_parse_from_string(ids, text.str().c_str());
  EXPECT_EQ(NodeList_get_length(ParserIdList_get_id_list(ids)), 100000);
  ParserIdList_destroy(ids);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("read 2 x 100,000 names in %.3f s\n", seconds);
  EXPECT_EQ(err.take(), "");
}

}  // namespace
