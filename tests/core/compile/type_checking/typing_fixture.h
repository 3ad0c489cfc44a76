// A symbol table holding one small model of every kind of symbol, for the
// type-checking tests: variables of each type at the top level and in an
// instance m, DEFINEs, a formal parameter, a variable array, integer and
// word arrays, and uninterpreted functions.
#pragma once

#include "core/compile/compile_fixture.h"

class TypingTest : public CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    OptsHandler_set_option_value(opts, "input_file", "m.smv");
    layer = SymbTable_create_layer(st, "model", INSERT_DEFAULT);
    SymbType_ptr colours = enumeration({"red", "green"});
    declare_constants(layer, colours);
    SymbType_ptr mixed = enumeration({"1", "on"});
    declare_constants(layer, mixed);
    SymbLayer_declare_state_var(layer, name("b"), boolean());
    SymbLayer_declare_state_var(layer, name("b2"), boolean());
    SymbLayer_declare_state_var(layer, name("i"), integer());
    SymbLayer_declare_input_var(layer, name("j"), integer());
    SymbLayer_declare_state_var(layer, name("r"), SymbType_create(env, SYMB_TYPE_REAL, nullptr));
    SymbLayer_declare_state_var(layer, name("c"), SymbType_create(env, SYMB_TYPE_CONTINUOUS, nullptr));
    SymbLayer_declare_state_var(layer, name("e"), colours);
    SymbLayer_declare_state_var(layer, name("ie"), range(1, 3));
    SymbLayer_declare_frozen_var(layer, name("mx"), mixed);
    SymbLayer_declare_state_var(layer, name("w8"), uword(8));
    SymbLayer_declare_state_var(layer, name("v8"), uword(8));
    SymbLayer_declare_state_var(layer, name("w4"), uword(4));
    SymbLayer_declare_state_var(layer, name("w1"), uword(1));
    SymbLayer_declare_state_var(layer, name("s5"), sword(5));
    SymbLayer_declare_variable_array(layer, name("arr"), SymbType_create_array(boolean(), 1, 3));
    for (int k = 1; k <= 3; ++k)
      SymbLayer_declare_state_var(layer, name("arr[" + std::to_string(k) + "]"), boolean());
    SymbLayer_declare_state_var(layer, name("ia"),
                                SymbType_create(env, SYMB_TYPE_INTARRAY,
                                                find(CONS, NODE_PTR(SymbTablePkg_get_integer_type(env)), nullptr)));
    SymbLayer_declare_state_var(
        layer, name("wa"),
        SymbType_create(env, SYMB_TYPE_WORDARRAY,
                        find(CONS, number(4), NODE_PTR(SymbTablePkg_get_unsigned_word_type(env, 8)))));
    SymbType_ptr ii[] = {integer(), integer()};
    SymbLayer_declare_function(layer, name("f"), nullptr, NFunction_create(2, ii, ii[0]));
    // g : integer * word[8] -> boolean; arguments are listed last first, as
    // the parser lists them.
    SymbType_ptr iw[] = {uword(8), integer()};
    SymbType_ptr ret = boolean();
    SymbLayer_declare_function(layer, name("g"), nullptr, NFunction_create(2, iw, ret));
    for (SymbType_ptr t : {ii[0], ii[1], iw[0], iw[1], ret}) SymbType_destroy(t);
    SymbLayer_declare_define(layer, name("d"), nullptr, expr("i + 1"));
    SymbLayer_declare_define(layer, name("dd"), nullptr, expr("d > 2 & b"));
    // Instance m: a variable, a DEFINE over it and a parameter bound to the
    // top-level i.
    SymbLayer_declare_state_var(layer, name("m.x"), boolean());
    SymbLayer_declare_define(layer, name("m.d"), name("m"), expr("x & !self.x"));
    SymbLayer_declare_parameter(layer, name("m.p"), nullptr, expr("i"));
    SymbLayer_declare_state_var(layer, name("m.red"), boolean());  // clashes with the constant red
  }

  /* The printed shared type of an expression, or "error" with what the
     checker printed. */
  std::string type_of(const std::string& text, const std::string& context = "") {
    node_ptr e = expr(text);
    SymbType_ptr t = TypeChecker_get_expression_type(tc, e, context.empty() ? nullptr : name(context));
    char* s = SymbType_sprint(t, printer);
    std::string r = s;
    free(s);
    return r;
  }

  std::string type_of_node(node_ptr e, node_ptr context = nullptr) {
    char* s = SymbType_sprint(TypeChecker_get_expression_type(tc, e, context), printer);
    std::string r = s;
    free(s);
    return r;
  }

  SymbLayer_ptr layer = nullptr;
};

/* A copy of a parsed tree whose inner nodes and identifiers carry the
   given line (constants are shared nodes and keep theirs). */
inline node_ptr at_line(NodeMgr_ptr nm, node_ptr n, int line) {
  if (n == nullptr) return n;
  switch (node_get_type(n)) {
    case ATOM:  // an unshared copy that carries the line
      return NodeMgr_new_lined_node(nm, ATOM, car(n), nullptr, line);
    case NUMBER: case TRUE: case FALSE: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case BIT: case FAILURE:
      return n;
    default:
      return NodeMgr_new_lined_node(nm, node_get_type(n), at_line(nm, car(n), line), at_line(nm, cdr(n), line),
                                    line);
  }
}
