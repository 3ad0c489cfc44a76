// Symbol types: shared instances, enumeration subkinds kept in the type
// itself, the greater and merged types of the conversion tables, equality,
// declaration syntax, sizes and printing.
#include "core/compile/compile_fixture.h"

namespace {

// Checks symbol types in two ways: by pointer where an instance is shared through the environment,
// and by printed text or predicates where the test builds its own. Types built by the first test
// are its own to destroy, while shared ones are left alone. The second test runs each ordered pair
// of nine shared types through the greater and merged conversions and compares the results with
// two expected tables.
class SymbTypeTest : public CompileTest {
 protected:
  std::string text(SymbType_ptr t) {
    if (t == nullptr) return "-";
    // The printed string is allocated for the caller, so it is copied before being freed.
    char* s = SymbType_sprint(t, printer);
    std::string r = s;
    free(s);
    return r;
  }
};

TEST_F(SymbTypeTest, SharedFormsAndEnumerationSubkinds) {
  // The number "1" beside the symbol "a" is what makes the third enumeration integer-symbolic.
  SymbType_ptr ints = range(1, 3), syms = enumeration({"a", "b"}), mixed = enumeration({"a", "1"});
  EXPECT_TRUE(SymbType_is_pure_int_enum(ints));
  EXPECT_TRUE(SymbType_is_pure_symbolic_enum(syms));
  EXPECT_TRUE(SymbType_is_int_symbolic_enum(mixed));
  // Sharing an enumeration drops its values and keeps only its kind: 1..3 becomes plain integer,
  // and {a, b} becomes the general symbolic enumeration. The original is a separate object and
  // still has to be destroyed.
  EXPECT_EQ(SymbType_make_memory_shared(ints), SymbTablePkg_get_integer_type(env));
  EXPECT_EQ(SymbType_make_memory_shared(syms), SymbTablePkg_get_pure_symbolic_enum_type(env));
  EXPECT_EQ(SymbType_make_memory_shared(mixed), SymbTablePkg_get_int_symbolic_enum_type(env));
  // The value list is the declaration's own, untouched by the type.
  EXPECT_EQ(node_get_type(SymbType_get_enum_type_values(syms)), CONS);
  EXPECT_EQ(text(syms), "{a, b}");
  EXPECT_EQ(text(SymbType_make_memory_shared(syms)), "symbolic-enum");
  SymbType_ptr copy = SymbType_copy(mixed);
  EXPECT_TRUE(SymbType_is_int_symbolic_enum(copy));
  EXPECT_TRUE(SymbType_equals(copy, mixed));
  SymbType_ptr three = enumeration({"a", "b", "c"});
  // Size is counted in bits: three values do not fit in one bit, so two are needed.
  EXPECT_EQ(SymbType_calculate_type_size(three), 2);
  SymbType_destroy(three);
  for (SymbType_ptr t : {ints, syms, mixed, copy}) SymbType_destroy(t);
  // Word types are shared per width and signedness, so equal requests give the same pointer.
  EXPECT_EQ(SymbTablePkg_get_unsigned_word_type(env, 8), SymbTablePkg_get_unsigned_word_type(env, 8));
  EXPECT_NE(SymbTablePkg_get_signed_word_type(env, 8), SymbTablePkg_get_unsigned_word_type(env, 8));
  EXPECT_EQ(SymbType_to_node(SymbTablePkg_get_error_type(env), nodemgr), nullptr);
  // The word array's body is a pair of address width 4 and cell type word[8]; the outer array adds
  // the bounds 0..3. The printed text shows both levels.
  SymbType_ptr arr = SymbType_create_array(SymbType_create(env, SYMB_TYPE_WORDARRAY, find(CONS, number(4), NODE_PTR(SymbTablePkg_get_unsigned_word_type(env, 8)))), 0, 3);
  EXPECT_EQ(text(arr), "array 0..3 of array word[4] of unsigned word[8]");
  // Two calls on the same private type must give one shared instance, even for nested arrays.
  EXPECT_EQ(SymbType_make_memory_shared(arr), SymbType_make_memory_shared(arr));
  SymbType_destroy(arr);
}

/* The two conversion tables over the shared scalar and set types. */
TEST_F(SymbTypeTest, GreaterAndMergedTables) {
  // The position in this array is the index used by the names and by the rows and columns of both
  // tables, so all four must keep the same order.
  SymbType_ptr all[] = {
      SymbTablePkg_get_boolean_type(env), SymbTablePkg_get_integer_type(env), SymbTablePkg_get_real_type(env),
      SymbTablePkg_get_continuous_type(env), SymbTablePkg_get_pure_symbolic_enum_type(env),
      SymbTablePkg_get_int_symbolic_enum_type(env), SymbTablePkg_get_unsigned_word_type(env, 4),
      SymbTablePkg_get_boolean_set_type(env), SymbTablePkg_get_integer_symbolic_set_type(env)};
  const char* names[] = {"bool", "int", "real", "cont", "sym", "isym", "w", "set", "iset"};
  // Row a, column b, as the names above; "-" is no type.
  const char* greater[9][9] = {
      {"bool", "-", "-", "-", "-", "-", "-", "-", "-"},
      {"-", "int", "real", "cont", "-", "isym", "-", "-", "-"},
      {"-", "real", "real", "cont", "-", "-", "-", "-", "-"},
      {"-", "cont", "cont", "cont", "-", "-", "-", "-", "-"},
      {"-", "-", "-", "-", "sym", "isym", "-", "-", "-"},
      {"-", "isym", "-", "-", "isym", "isym", "-", "-", "-"},
      {"-", "-", "-", "-", "-", "-", "w", "-", "-"},
      {"-", "-", "-", "-", "-", "-", "-", "set", "iset"},
      {"-", "-", "-", "-", "-", "-", "-", "iset", "iset"}};
  // Merging accepts more pairs than the greater type does. For example, int and sym have no
  // greater type but merge to isym, and any scalar merged with a set gives iset. Only set with set
  // stays set.
  const char* merged[9][9] = {
      {"bool", "-", "-", "-", "-", "-", "-", "iset", "iset"},
      {"-", "int", "real", "cont", "isym", "isym", "-", "iset", "iset"},
      {"-", "real", "real", "cont", "-", "-", "-", "iset", "iset"},
      {"-", "cont", "cont", "cont", "-", "-", "-", "iset", "iset"},
      {"-", "isym", "-", "-", "sym", "isym", "-", "iset", "iset"},
      {"-", "isym", "-", "-", "isym", "isym", "-", "iset", "iset"},
      {"-", "-", "-", "-", "-", "-", "w", "iset", "iset"},
      {"iset", "iset", "iset", "iset", "iset", "iset", "iset", "set", "iset"},
      {"iset", "iset", "iset", "iset", "iset", "iset", "iset", "iset", "iset"}};
  // Compares pointers, which works because the types are shared. A result outside the nine gives
  // "?", so it cannot pass for "no type".
  auto name_of = [&](SymbType_ptr t) -> std::string {
    for (int k = 0; k < 9; ++k)
      if (all[k] == t) return names[k];
    return t == nullptr ? "-" : "?";
  };
  // Both orders of each pair are run, so a conversion that depends on argument order would show
  // up.
  for (int a = 0; a < 9; ++a)
    for (int b = 0; b < 9; ++b) {
      EXPECT_EQ(name_of(SymbType_get_greater(all[a], all[b])), greater[a][b]) << names[a] << " " << names[b];
      EXPECT_EQ(name_of(SymbType_get_merged_type(all[a], all[b])), merged[a][b]) << names[a] << " " << names[b];
    }
  // A pure integer enumeration does not convert to the integer-symbolic one.
  EXPECT_EQ(SymbType_convert_right_to_left(all[5], SymbTablePkg_get_pure_int_enum_type(env)), nullptr);
  // Arrays merge element-wise when their bounds agree.
  SymbType_ptr ai = SymbTablePkg_get_array_type(all[1], 0, 3), ar = SymbTablePkg_get_array_type(all[2], 0, 3);
  // Integer and real elements merge to real, and the result is the shared real array itself.
  EXPECT_EQ(SymbType_get_merged_type(ai, ar), ar);
  // The lower bounds 0 and 1 differ, so there is no merged type.
  EXPECT_EQ(SymbType_get_merged_type(ai, SymbTablePkg_get_array_type(all[1], 1, 3)), nullptr);
}

}  // namespace
