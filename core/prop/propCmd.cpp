// The property commands: show_property, add_property, check_property and
// convert_property_to_invar.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/compileOutput.h"
#include "core/compile/compileStages.h"
#include "core/node/NodePkg.h"
#include "core/parser/parser.h"
#include "core/prop/PropDb.h"
#include "core/prop/propInt.h"
#include "core/utils/util.h"

using namespace prop_int;

namespace {

// Runs four shell commands over the property database: listing, adding, checking and converting
// properties. A command first scans its options, refusing combinations that contradict each other,
// then tests that the model has reached the stage it needs, and only then hands the work to the
// database functions. Properties travel as an index, where -1 means none was chosen, or as formula
// text with a type. Handlers return 0 on success and 1 on failure. The environment supplies the
// database, streams and symbol table, so nothing is kept here between calls.
PropDb_ptr prop_db(VamorEnv* env) { return static_cast<PropDb_ptr>(VamorEnv_get_value(env, ENV_PROP_DB)); }
FILE* err_file(VamorEnv* env) { return StreamMgr_get_error_stream(streams(env)); }

// The index of the property named by the text, or -1 after "No property
// named ..." (the name quoted as `quote` shows).
int named_index(VamorEnv* env, PropDb_ptr db, const char* text, const char* quote) {
  // The database answers -1 for an unknown name, which is passed on so that the caller can stop
  // with 1. With the text p1 and a single quote the message ends in 'p1'; show_property quotes
  // that way, the other commands use double quotes.
  const int index = PropDb_prop_parse_name(db, text);
  if (index == -1) StreamMgr_print_error(streams(env), "No property named %s%s%s\n", quote, text, quote);
  return index;
}

// Returns 1 so that a handler can return the usage call directly. The -h option takes the same
// road through the default case of each handler, so asking for help also yields 1.
int print_usage(VamorEnv* env, std::initializer_list<const char*> lines) {
  // Each line is printed through "%s", so a percent sign in a usage text would come out as it is
  // and not be read as a format.
  for (const char* l : lines) StreamMgr_print_error(streams(env), "%s", l);
  return 1;
}

// The type that a command letter (-c, -l, -i, -s, -q) selects.
Prop_Type type_of_letter(int c) {
  // The letter s reaches this switch only from add_property and check_property; in show_property
  // -s asks for the count and is handled there. Handlers pass only letters from their own case
  // lists, so the default is not reached from them.
  switch (c) {
    case 'c': return Prop_Ctl;
    case 'l': return Prop_Ltl;
    case 'i': return Prop_Invar;
    case 's': return Prop_Psl;
    case 'q': return Prop_Compute;
    default: return Prop_NoType;
  }
}

// ------------------------------------------------------------ show_property

int UsageShowProperty(VamorEnv* env) {
  return print_usage(
      env, {"usage: show_property [-h] [ [[-c | -l | -i | -q] [-u | -t | -f]] | [-n index] | [-P name] ] \n",
            "\t\t [-m | -o file] [-F format]\n", "  -h \t\tPrints the command usage.\n",
            "  -c \t\tPrints only CTL properties.\n", "  -l \t\tPrints only LTL properties.\n",
            "  -i \t\tPrints only INVAR properties.\n", "  -q \t\tPrints only quantitative properties (COMPUTE).\n",
            "  -u \t\tPrints only unchecked properties.\n",
            "  -t \t\tPrints only those properties found to be true.\n",
            "  -f \t\tPrints only those properties found to be false.\n",
            "  -n index\tPrints out the property numbered \"index\".\n",
            "  -P name\tPrints out the property named \"name\".\n",
            "  -m \t\tPipes output through the program specified by the \"PAGER\"\n",
            "    \t\tenvironment variable if defined, else through UNIX \"more\".\n",
            "  -o file\tWrites the generated output to \"file\".\n",
            "  -F format\tPrints in given format. Use '-F help' to see available formats.\n",
            "  -s \t\tPrints the number of stored properties.\n"});
}

// Collects a filter (type and status) or a single index, then an output target and a format, and
// leaves the selection itself to PropDb_print_list. For example "-l -f" passes Prop_Ltl,
// Prop_False and index -1.
int CommandShowProperty(VamorEnv* env, int argc, char** argv) {
  PropDb_ptr db = prop_db(env);
  Prop_Type type = Prop_NoType;
  Prop_Status status = Prop_NoStatus;
  int index = -1;
  bool use_more = false, count = false;
  std::string out_file;
  bool has_file = false;
  int format = PROPDB_PRINT_FMT_TABULAR;
  // The scanner keeps its place in variables shared by all commands (util_optind, util_optarg), so
  // it has to be reset before a new argument list is read.
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "hlciqutfn:vmo:F:sP:")) != EOF;) {
    switch (c) {
      case 'c': case 'l': case 'i': case 'q':
        // One type at most, and none beside an index. The cases for -n and -P test the same from
        // their side, so the clash is found in either order.
        if (index != -1 || type != Prop_NoType) return UsageShowProperty(env);
        type = type_of_letter(c);
        break;
      case 'u': case 't': case 'f':
        // Status is independent of type, so -l -u is accepted while -u -t is refused.
        if (index != -1 || status != Prop_NoStatus) return UsageShowProperty(env);
        status = c == 'u' ? Prop_Unchecked : c == 't' ? Prop_True : Prop_False;
        break;
      case 'n':
        if (status != Prop_NoStatus || type != Prop_NoType || index != -1) return UsageShowProperty(env);
        // An index that cannot be resolved ends the command with 1 but without the usage text,
        // since the options themselves were well formed.
        index = PropDb_get_prop_index_from_string(db, util_optarg);
        if (index == -1) return 1;
        break;
      case 'P':
        if (status != Prop_NoStatus || type != Prop_NoType || index != -1) return UsageShowProperty(env);
        index = named_index(env, db, util_optarg, "'");
        if (index == -1) return 1;
        break;
      case 'm':
        // The pager and a file exclude each other; the test stands here and under -o because
        // either option may come first. Repeating -m is harmless, repeating -o is refused.
        if (has_file) return UsageShowProperty(env);
        use_more = true;
        break;
      case 'o':
        if (use_more || has_file) return UsageShowProperty(env);
        // The file name is tested while options are still being read, so a refused name ends the
        // command before a pager or file is opened.
        if (!CompileOutput_file_given(env, util_optarg)) return 1;
        out_file = util_optarg;
        has_file = true;
        break;
      case 'F':
        // Help ends the command at once with 0: options after it are not read and no model is
        // needed.
        if (std::strcmp(util_optarg, "help") == 0) {
          StreamMgr_print_error(streams(env), "Available formats are: %s, %s\n", "xml", "tabular");
          return 0;
        }
        if (std::strcmp(util_optarg, "tabular") == 0) format = PROPDB_PRINT_FMT_TABULAR;
        else if (std::strcmp(util_optarg, "xml") == 0) format = PROPDB_PRINT_FMT_XML;
        else {
          StreamMgr_print_error(streams(env), "Format '%s' is not valid, use '-F help'to see the valid formats.\n",
                                util_optarg);
          return 1;
        }
        break;
      case 's': count = true; break;
      default: return UsageShowProperty(env);
    }
  }
  // Leftover words are refused, since every input of this command comes through an option.
  if (argc != util_optind) return UsageShowProperty(env);
  if (Compile_check_if_flattening_was_built(env, err_file(env))) return 1;
  FILE* pager = nullptr;
  // The pipe is opened only after all option and model tests, so an early return before this point
  // has no pager to close.
  if (use_more && (pager = Cmd_open_pipe(env, 1)) == nullptr) return 1;
  // The pager is closed on every way out.
  struct Close {
    // Null when -m was not given, hence the test before closing.
    FILE* f;
    ~Close() {
      if (f != nullptr) Cmd_close_pipe(f);
    }
  } close{pager};
  // A file is written aside and takes its name only when the whole list
  // was written: a full disk left a list cut short, and success.
  CompileOutput output(env, has_file ? out_file : std::string());
  // With a pager the output object is neither opened nor asked for its file; the list goes to the
  // pipe.
  if (pager == nullptr && !output.open()) return 1;
  const int rc = PropDb_print_list(db, count, format, type, status, index, pager != nullptr ? pager : output.file());
  // A failed listing returns before the commit, so the requested file does not take its name. With
  // a pager there is nothing to commit and the result of the listing is the result of the command.
  if (rc != 0 || pager != nullptr) return rc;
  return output.commit() ? 0 : 1;
}

// ------------------------------------------------------------- add_property

int UsageAddProperty(VamorEnv* env) {
  return print_usage(
      env, {"usage: add_property [-h] [(-c | -l | -i | -s | -q) -p \"formula\" [IN context] ] [-n \"name\"]\n",
            "  -h \t\tPrints the command usage.\n", "  -c \t\tAdds a CTL property.\n",
            "  -l \t\tAdds an LTL property.\n", "  -i \t\tAdds an INVAR property.\n",
            "  -s \t\tAdds a PSL property.\n", "  -q \t\tAdds a quantitative (COMPUTE) property.\n",
            "  -p \"formula\"\tThe property to be added. It must be of the type specified.\n",
            "  -n \"name\"\tSets the name of the property to \"name\"\n"});
}

// Reads a type, a formula and an optional name, and lets PropDb_prop_parse_and_add parse and store
// them. The formula may follow -p or stand alone as the last word.
int CommandAddProperty(VamorEnv* env, int argc, char** argv) {
  PropDb_ptr db = prop_db(env);
  Prop_Type type = Prop_NoType;
  const char* formula = nullptr;
  const char* name_text = nullptr;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "hlcisqp:n:")) != EOF;) {
    switch (c) {
      case 'c': case 'l': case 'i': case 's': case 'q':
        // The type letter has to come before -p: once a formula is held, a letter is refused, and
        // -p without a type is refused below.
        if (type != Prop_NoType || formula != nullptr) return UsageAddProperty(env);
        type = type_of_letter(c);
        break;
      case 'p':
        if (type == Prop_NoType || formula != nullptr) return UsageAddProperty(env);
        formula = util_optarg;
        break;
      case 'n':
        if (name_text != nullptr) return UsageAddProperty(env);
        name_text = util_optarg;
        break;
      default: return UsageAddProperty(env);
    }
  }
  // Without -p exactly one free word must remain, and it is the formula; with -p none may remain.
  // So "-l -p f g" is a usage error.
  if (formula == nullptr) {
    if (argc - util_optind != 1) return UsageAddProperty(env);
    formula = argv[util_optind];
  } else if (argc != util_optind) {
    return UsageAddProperty(env);
  }
  // Stays null when -n is absent, and is then passed on as null.
  node_ptr name = nullptr;
  if (name_text != nullptr) {
    node_ptr parsed = nullptr;
    // Both a failing parse and an empty result are caught here, because the next step takes the
    // car of the parsed node.
    if (Parser_read_identifier_expr_from_string(env, name_text, &parsed) != 0 || parsed == nullptr) {
      StreamMgr_print_error(streams(env), "Parsing error: expected a property name.\n");
      return UsageAddProperty(env);
    }
    // The name is brought into its contextual form, starting from a null context, before the
    // lookup, and that same node is later stored with the property. Looking up the raw text
    // instead would compare a different thing.
    name = Compile_ConcatContexts(env, nullptr, car(parsed));
    // Here -1 is the good answer: the name is still free. Any other index means a duplicate, and
    // nothing is added.
    if (PropDb_get_prop_name_index(db, name) != -1) {
      StreamMgr_print_error(streams(env), "The property database already contains a property named \"");
      // The name is a node, not a string, so it needs the printer and "%N"; that is why the
      // message is written in three pieces.
      StreamMgr_nprint_error(streams(env), wff_printer(env), "%N", name);
      StreamMgr_print_error(streams(env), "\"\n");
      return 1;
    }
  }
  // Needed for the form without -p, where no earlier test has asked for a type.
  if (type == Prop_NoType) return UsageAddProperty(env);
  if (Compile_check_if_flattening_was_built(env, err_file(env))) return 1;
  auto* st = static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
  // The database reports failure as index -1; any other index counts as success.
  return PropDb_prop_parse_and_add(db, st, formula, type, name) == -1 ? 1 : 0;
}

// ----------------------------------------------------------- check_property

int UsageCheckProperty(VamorEnv* env) {
  return print_usage(
      env, {"usage: check_property [-h]\n       [-n number |  -P \"name\"] | [-c | -l | -i | -s | -q [-p \"formula\"]]\n",
            "  -h \t\t Prints the command usage.\n", "  -n number \t Checks property number.\n",
            "  -P \"name\" \t Checks property name.\n", "  -c \t\t Checks CTL properties.\n",
            "  -l \t\t Checks LTL properties.\n", "  -i \t\t Checks INVAR properties.\n",
            "  -s \t\t Checks PSL properties.\n", "  -q \t\t Checks COMPUTE properties.\n",
            "  -p \"formula\"\t Checks the given formula.\n"});
}

// Accepts one property by number or name, or a type with an optional formula, and passes all of it
// to PropDb_check_property, with -1, null or Prop_NoType for whatever was not given.
int CommandCheckProperty(VamorEnv* env, int argc, char** argv) {
  PropDb_ptr db = prop_db(env);
  Prop_Type type = Prop_NoType;
  const char* formula = nullptr;
  int index = -1;
  bool named = false;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "hn:p:clisqP:")) != EOF;) {
    switch (c) {
      case 'c': case 'l': case 'i': case 's': case 'q':
        // A type letter cannot join an index, because the index already fixes the property and
        // with it the type.
        if (type != Prop_NoType || index != -1) return UsageCheckProperty(env);
        type = type_of_letter(c);
        break;
      case 'n':
        if (type != Prop_NoType || formula != nullptr || index != -1 || named) return UsageCheckProperty(env);
        index = PropDb_get_prop_index_from_string(db, util_optarg);
        if (index == -1) return 1;
        break;
      case 'P':
        if (type != Prop_NoType || formula != nullptr || index != -1 || named) return UsageCheckProperty(env);
        index = named_index(env, db, util_optarg, "\"");
        if (index == -1) return 1;
        named = true;
        break;
      case 'p':
        // A formula needs its type first, since the type is passed along with the text. "-l -p f"
        // is accepted, "-p f -l" is not.
        if (type == Prop_NoType || formula != nullptr || index != -1) return UsageCheckProperty(env);
        formula = util_optarg;
        break;
      default: return UsageCheckProperty(env);
    }
  }
  if (argc != util_optind) return UsageCheckProperty(env);
  // Checking asks for a built model, while listing and adding ask only for the flattening.
  if (Compile_check_if_model_was_built(env, err_file(env), false)) return 1;
  return PropDb_check_property(db, type, formula, index);
}

// ------------------------------------------------ convert_property_to_invar

int UsageConvertPropertyToInvar(VamorEnv* env, const char* command) {
  // The command name comes from argv[0], so the usage line shows the word the command was called
  // by.
  StreamMgr* s = streams(env);
  StreamMgr_print_error(s, "For each model property that is convertible to an invarspec,\n"
                           "convert it and add it to the property database.\n");
  StreamMgr_print_error(s, "usage: %s [-n number | -P \"name\" |\n       -p \"(G next-expr | AG next-expr)\"]\n",
                        command);
  StreamMgr_print_error(s, "  -h \t\t Prints the command usage.\n");
  StreamMgr_print_error(s, "  -n number \t Convert CTL or LTL property with index ``number''.\n");
  StreamMgr_print_error(s, "  -P \"name\" \t Convert CTL or LTL property named ``name''.\n");
  StreamMgr_print_error(s, "  -p \"formula\" \t Convert the given CTL or LTL formula.\n");
  return 1;
}

// Gathers the chosen properties in a list, converts them in one call and then frees what it
// created. Without an option the whole database is taken.
int CommandConvertPropertyToInvar(VamorEnv* env, int argc, char** argv) {
  PropDb_ptr db = prop_db(env);
  int index = -1;
  const char* formula = nullptr;
  // One flag for all three options, so a second choice of any kind is refused, even the same one
  // repeated.
  bool chosen = false;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "hn:p:P:")) != EOF;) {
    switch (c) {
      case 'n':
        if (chosen) return UsageConvertPropertyToInvar(env, argv[0]);
        chosen = true;
        index = PropDb_get_prop_index_from_string(db, util_optarg);
        if (index == -1) return 1;
        break;
      case 'P':
        if (chosen) return UsageConvertPropertyToInvar(env, argv[0]);
        chosen = true;
        index = named_index(env, db, util_optarg, "\"");
        if (index == -1) return 1;
        break;
      case 'p':
        if (chosen) return UsageConvertPropertyToInvar(env, argv[0]);
        chosen = true;
        formula = util_optarg;
        break;
      default: return UsageConvertPropertyToInvar(env, argv[0]);
    }
  }
  if (argc != util_optind) return UsageConvertPropertyToInvar(env, argv[0]);
  // Reading the model is enough here; this test comes after the options, so usage errors are
  // reported even without a model.
  if (!CompileStatus_get_read_model(Compile_get_status(env))) {
    StreamMgr_print_error(streams(env), "A model must be read before. Use command read_model\n");
    return 1;
  }
  ItemList* list = ItemList_create();
  Prop_ptr parsed = nullptr;
  // Parsing and conversion can raise errors that unwind. Keeping both inside the protected body,
  // with the list and the parsed property declared outside, lets the clean-up below run in either
  // case.
  const bool ok = ErrorMgr_protect(errmgr(env), [&] {
    if (formula != nullptr) {
      // The text does not say whether it is CTL (AG p) or LTL (G p): a
      // formula that starts with AG is read as CTL, any other as LTL; the
      // conversion accepts only those two shapes anyway.
      parsed = prop_parse_convertible_formula(env, formula);
      if (parsed != nullptr) ItemList_new_end(list, parsed, nullptr);
    } else if (index != -1) {
      ItemList_new_end(list, PropDb_get_prop_at_index(db, index), nullptr);
    } else {
      // The list is complete before conversion begins, so invariants that conversion adds to the
      // database are not themselves taken up.
      for (int i = 0; i < PropDb_get_size(db); ++i) ItemList_new_end(list, PropDb_get_prop_at_index(db, i), nullptr);
    }
    // The returned indices are not needed by this command, but the list holding them has to be
    // freed here.
    ItemList* indices = PropDb_convert_props_to_invar(db, list);
    ItemList_free(indices);
  });
  ItemList_free(list);
  // Only the property parsed from -p belongs to this function. Those fetched by index belong to
  // the database and must not be destroyed.
  if (parsed != nullptr) Prop_destroy(parsed);
  // A formula that did not parse leaves the list empty, and the protected body may still end
  // normally, so this case needs its own failure result.
  if (formula != nullptr && parsed == nullptr) return 1;
  return ok ? 0 : 1;
}

}  // namespace

// Builds a free-standing property from text; the caller destroys it. Returns null when the text
// does not parse.
Prop_ptr prop_parse_convertible_formula(VamorEnv* env, const char* text) {
  size_t i = 0;
  while (text[i] == ' ' || text[i] == '\t') ++i;
  // For "  AG p" the loop stops at i = 2 and the type is CTL; "G p" gives LTL. The full text,
  // blanks included, still goes to the parser.
  const Prop_Type type = std::strncmp(text + i, "AG", 2) == 0 ? Prop_Ctl : Prop_Ltl;
  node_ptr expr = prop_parse_formula(env, text, type);
  if (expr == nullptr) return nullptr;
  // A formula without a context gets a null one, so the property is always created from a CONTEXT
  // node.
  if (node_get_type(expr) != CONTEXT) expr = NodeMgr_find_node(NodeMgr_get(env), CONTEXT, nullptr, expr);
  return Prop_create_from_expr(env, expr, type);
}

// The names registered here must match the list in Prop_remove_commands.
void Prop_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "show_property", CommandShowProperty, 0, true);
  Cmd_add_command(env, "add_property", CommandAddProperty, 0, true);
  Cmd_add_command(env, "check_property", CommandCheckProperty, 0, true);
  Cmd_add_command(env, "convert_property_to_invar", CommandConvertPropertyToInvar, 0, true);
}

void Prop_remove_commands(VamorEnv* env) {
  // Removal stops at the first name that cannot be removed, leaving the later ones untouched.
  for (const char* name : {"show_property", "add_property", "check_property", "convert_property_to_invar"})
    if (!Cmd_remove_command(env, name)) return;
}
