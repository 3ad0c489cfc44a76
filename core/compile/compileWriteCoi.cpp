// The command write_coi_model: models restricted to the cone of influence
// of properties (one per group of properties sharing a cone, or one for a
// chosen property, or one for the union of the cones), or only the lists of
// variables in those cones.
#include "core/compile/compileWriteCoi.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileInt.h"
#include "core/compile/compileOutput.h"
#include "core/compile/compileStages.h"
#include "core/compile/compileWrite.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/prop/PropDb.h"
#include "core/utils/OStream.h"
#include "core/utils/util.h"
#include "core/wff/ExprMgr.h"

using namespace compile_int;

namespace {

// Turns command options or a direct call into one or more outputs, each built from a cone set and
// a property set. The command handler parses options, then picks one of three routes: a single
// property, the union of the cones, or one output per group of properties sharing a cone. The
// routes meet in write_one, which opens the output, writes either the variable list or a reduced
// model, and commits last. The flat hierarchy must already be built, because the cones are
// computed from it. Sets are reference-managed by hand, so small structs with destructors release
// them on early returns.
PropDb_ptr prop_db(VamorEnv* env) { return static_cast<PropDb_ptr>(VamorEnv_get_value(env, ENV_PROP_DB)); }

/* Removes the assignments that flattening folded into a constraint. */
node_ptr drop_assignments(VamorEnv* env, node_ptr expr) {
  ExprMgr_ptr em = exprs(env);
  if (expr == nullptr) return ExprMgr_true(em);
  if (node_get_type(expr) == AND)
    return ExprMgr_and(em, drop_assignments(env, car(expr)), drop_assignments(env, cdr(expr)));
  if (node_get_type(expr) == EQDEF) return ExprMgr_true(em);
  return expr;
}

// The result 0 means that the type has no matching specification node; write_coi_model tests for
// it before it builds one.
int spec_node_type(Prop_Type t) {
  switch (t) {
    case Prop_Ctl: return SPEC;
    case Prop_Ltl: return LTLSPEC;
    case Prop_Psl: return PSLSPEC;
    case Prop_Invar: return INVARSPEC;
    case Prop_Compute: return COMPUTE;
    default: return 0;
  }
}

void print_prop(VamorEnv* env, Prop_ptr p, OStream* out) {
  Prop_print(p, out, get_prop_print_method(opts(env)));
}

void print_coi_vars(VamorEnv* env, Set_t cone, Set_t props, OStream* out) {
  FILE* f = OStream_get_stream(out);
  const char* word;
  // A single property is printed inline after "Property "; otherwise the properties are listed and
  // numbered from 1. An empty set also takes the plural branch, which can happen when no property
  // matches the requested type.
  if (Set_get_size(props) == 1) {
    OStream_printf(out, "Propert%s", "y ");
    print_prop(env, reinterpret_cast<Prop_ptr>(Set_iter_get_member(Set_get_first(props))), out);
    word = "has";
  } else {
    OStream_printf(out, "Propert%s", "ies\n");
    int k = 1;
    Set_Iterator_t it;
    SET_FOREACH(props, it) {
      OStream_printf(out, "\t%d) ", k++);
      print_prop(env, reinterpret_cast<Prop_ptr>(Set_iter_get_member(it)), out);
      OStream_printf(out, "\n");
    }
    word = "share";
  }
  OStream_printf(out, "%s COI:\n", word);
  OStream_printf(out, "   {\n   ");
  // The variables below go straight to the FILE behind this stream, so the header text is flushed
  // first to keep it ahead of them.
  OStream_flush(out);
  bool first = true;
  Set_Iterator_t it;
  SET_FOREACH(cone, it) {
    // The separator goes before every element but the first, so no comma trails the last one and
    // an empty cone leaves just the braces.
    if (!first) std::fputs(",\n   ", f);
    first = false;
    MasterPrinter_print_node(MasterPrinter_get_wff(env), f, Set_iter_get_member(it));
  }
  std::fputs("\n   }\n", f);
}

// Builds a scalar FSM over the cone, copies its constraints into a fresh hierarchy, then adds the
// cone's variables, their assignments and the given properties before printing it all as one main
// module.
void write_coi_model(VamorEnv* env, FlatHierarchy* fh, Set_t cone, Set_t props, OStream* out) {
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  array_t* layers = SymbTable_get_class_layer_names(st, nullptr);
  std::unique_ptr<FsmBuilder, void (*)(FsmBuilder*)> builder(FsmBuilder_create(env), FsmBuilder_destroy);
  // Locals are destroyed in reverse order: the model first, then this FSM, then the builder. The
  // hierarchy h is obtained from the FSM and is read until the assignments are copied, so the FSM
  // has to stay alive until then.
  std::unique_ptr<SexpFsm, void (*)(SexpFsm*)> fsm(FsmBuilder_create_scalar_sexp_fsm(builder.get(), fh, cone),
                                                   SexpFsm_destroy);
  FlatHierarchy* h = SexpFsm_get_hierarchy(fsm.get());
  // Assignments are stripped from init, invar and trans because the loop below enters them
  // separately, keyed by variable. Leaving them in would state them a second time as constraints.
  std::unique_ptr<FlatHierarchy, void (*)(FlatHierarchy*)> model(
      FlatHierarchy_create_from_members(st, drop_assignments(env, FlatHierarchy_get_init(h)),
                                        drop_assignments(env, FlatHierarchy_get_invar(h)),
                                        drop_assignments(env, FlatHierarchy_get_trans(h)),
                                        FlatHierarchy_get_input(h), FlatHierarchy_get_justice(h),
                                        FlatHierarchy_get_compassion(h)),
      FlatHierarchy_destroy);
  NodeMgr_ptr nm = NodeMgr_get(env);
  Set_Iterator_t it;
  SET_FOREACH(cone, it) {
    node_ptr v = Set_iter_get_member(it);
    FlatHierarchy_add_var(model.get(), v);
    // An assignment to the variable itself ends the search for that variable. Only without one are
    // its SMALLINIT and NEXT forms looked up, and either, both or neither may be present.
    if (node_ptr a = FlatHierarchy_lookup_assign(h, v)) {
      FlatHierarchy_insert_assign(model.get(), v, a);
      continue;
    }
    for (int kind : {SMALLINIT, NEXT}) {
      node_ptr form = NodeMgr_find_node(nm, kind, v, nullptr);
      if (node_ptr a = FlatHierarchy_lookup_assign(h, form)) FlatHierarchy_insert_assign(model.get(), form, a);
    }
  }
  // All five property lists start out empty, so the model carries just the properties passed in
  // and none from elsewhere in the hierarchy.
  FlatHierarchy_set_spec(model.get(), nullptr);
  FlatHierarchy_set_ltlspec(model.get(), nullptr);
  FlatHierarchy_set_invarspec(model.get(), nullptr);
  FlatHierarchy_set_pslspec(model.get(), nullptr);
  FlatHierarchy_set_compute(model.get(), nullptr);
  SET_FOREACH(props, it) {
    auto* p = reinterpret_cast<Prop_ptr>(Set_iter_get_member(it));
    const int type = spec_node_type(Prop_get_type(p));
    if (type == 0) {
      StreamMgr_print_error(streams(env), "Unhandled property \"");
      OStream* err = StreamMgr_get_error_ostream(streams(env));
      Prop_print(p, err, get_prop_print_method(opts(env)));
      OStream_flush(err);
      StreamMgr_print_error(streams(env), "\"\n");
      return;
    }
    // The expression is the left child and the property's name the right one. Each node is then
    // put at the front of its list, so properties visited as p, q are stored as q, p.
    node_ptr spec = NodeMgr_new_node(nm, type, Prop_get_expr(p), Prop_get_name(p));
    switch (type) {
      case SPEC: FlatHierarchy_set_spec(model.get(), NodeMgr_cons(nm, spec, FlatHierarchy_get_spec(model.get()))); break;
      case LTLSPEC: FlatHierarchy_set_ltlspec(model.get(), NodeMgr_cons(nm, spec, FlatHierarchy_get_ltlspec(model.get()))); break;
      case PSLSPEC: FlatHierarchy_set_pslspec(model.get(), NodeMgr_cons(nm, spec, FlatHierarchy_get_pslspec(model.get()))); break;
      case INVARSPEC: FlatHierarchy_set_invarspec(model.get(), NodeMgr_cons(nm, spec, FlatHierarchy_get_invarspec(model.get()))); break;
      default: FlatHierarchy_set_compute(model.get(), NodeMgr_cons(nm, spec, FlatHierarchy_get_compute(model.get()))); break;
    }
  }
  Compile_write_flat_fsm(env, OStream_get_stream(out), st, layers, "MODULE main", model.get(), true);
}

/* One output of the command: the named file, written through a temporary
   file and renamed once complete, or the environment's output stream. */
class CoiOutput {
 public:
  CoiOutput(VamorEnv* env, const std::string& name) : env_(env), file_(env, name), name_(name) {}
  ~CoiOutput() {
    // stream_ is set only when a named file was opened; the environment's stream is never stored
    // here and so is not destroyed. The FILE comes from file_, so the wrapper lets go of it before
    // being destroyed.
    if (stream_ != nullptr) {
      OStream_release_stream(stream_);
      OStream_destroy(stream_);
    }
  }
  CoiOutput(const CoiOutput&) = delete;
  CoiOutput& operator=(const CoiOutput&) = delete;
  // Returns null, with the error already reported, when the named file cannot be opened. An empty
  // name yields the environment's stream.
  OStream* open() {
    if (name_.empty()) return StreamMgr_get_output_ostream(streams(env_));
    if (!file_.open(false)) {
      StreamMgr_print_error(streams(env_), "Cannot open file '%s' for writing\n", name_.c_str());
      return nullptr;
    }
    stream_ = OStream_create(file_.file());
    return stream_;
  }
  // Flushing has to come first, so that text still buffered in the stream reaches the file before
  // file_ commits it. With an empty name there is nothing to commit and the result is true.
  bool commit(OStream* out) {
    OStream_flush(out);
    return name_.empty() || file_.commit();
  }

 private:
  VamorEnv* env_;
  CompileOutput file_;
  std::string name_;
  OStream* stream_ = nullptr;
};

/* Writes one cone with its properties on `name` (empty: the output). */
int write_one(VamorEnv* env, FlatHierarchy* fh, Set_t cone, Set_t props, bool vars_only,
              const std::string& name) {
  CoiOutput output(env, name);
  OStream* out = output.open();
  if (out == nullptr) return 1;
  if (vars_only) print_coi_vars(env, cone, props, out);
  else write_coi_model(env, fh, cone, props, out);
  return output.commit(out) ? 0 : 1;
}

// Releases a cone and its set of properties on every way out.
struct ReleaseSets {
  // These are references because write_grouped reassigns both sets while it gathers properties;
  // the destructor must release the final values, not the initial empty sets.
  Set_t& cone;
  Set_t& props;
  ~ReleaseSets() {
    Set_release(cone);
    Set_release(props);
  }
};

// Cones {a, b} and {b, c} give one output over {a, b, c} that holds both properties. When no
// property matches the type, one output is still written, with both sets empty.
int write_grouped(VamorEnv* env, FlatHierarchy* fh, Prop_Type type, bool vars_only, const std::string& name) {
  PropDb_ptr db = prop_db(env);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  Set_t cone = Set_make_empty();
  Set_t props = Set_make_empty();
  ReleaseSets release{cone, props};
  for (int i = 0; i < PropDb_get_size(db); ++i) {
    Prop_ptr p = PropDb_get_prop_at_index(db, i);
    // Prop_NoType acts as a wildcard that admits every property.
    if (type != Prop_NoType && Prop_get_type(p) != type) continue;
    Set_t c = Prop_compute_cone_of_influence(p, fh, st);
    cone = Set_union(cone, c);
    Set_release(c);
    props = Set_add_member(props, reinterpret_cast<node_ptr>(p));
  }
  return write_one(env, fh, cone, props, vars_only, name);
}

int usage_write_coi_model(VamorEnv* env) {
  for (const char* l :
       {"usage: write_coi_model [-h] [-o filename] [-n \"index\" | -p \"expr\"| -P \"name\"] [-c | -l | -i | -s | -q] [-C] [-g]\n",
        "  -h \t\tPrints the command usage.\n",
        "  -n idx\tWrites COI model for property with index \"idx\"\n",
        "  -p expr\tWrites COI model for the given property. The property type has to be specified\n",
        "  -P name\tWrites COI model for property named \"name\"\n",
        "  -C \t\tOnly print the list of variables in the COI\n",
        "  -g \t\tGroups properties COI and generates one model\n",
        "  -i \t\tWrite COI model only for INVAR properties\n",
        "  -l \t\tWrite COI model only for LTL properties\n",
        "  -s \t\tWrite COI model only for PSL properties\n",
        "  -q \t\tWrite COI model only for COMPUTE properties\n",
        "  -c \t\tWrite COI model only for CTL properties\n",
        "  -o filename\tWrites output to \"filename\".\n"})
    StreamMgr_print_error(streams(env), "%s", l);
  return 1;
}

Prop_Type type_of_option(int c) {
  switch (c) {
    case 'c': return Prop_Ctl;
    case 'l': return Prop_Ltl;
    case 's': return Prop_Psl;
    case 'i': return Prop_Invar;
    case 'q': return Prop_Compute;
    default: return Prop_NoType;
  }
}

int CommandWriteCoiModel(VamorEnv* env, int argc, char** argv) {
  std::string file, expr;
  bool has_file = false, has_expr = false, vars_only = false, grouped = false;
  int index = -1;
  Prop_Type type = Prop_NoType;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "ho:p:P:n:qclisCg")) != EOF;) {
    // Computed afresh for each option from the ones before it, so a second -n, -P or -p is
    // rejected whichever came first.
    const bool chosen = index >= 0 || has_expr;
    switch (c) {
      case 'o':
        if (has_file) return usage_write_coi_model(env);
        if (!CompileOutput_file_given(env, util_optarg)) return 1;
        file = util_optarg;
        has_file = true;
        break;
      case 'n':
      case 'P':
        // An index or a name already determines the property's type, so a type option is refused
        // beside it; the type cases below make the same check for the opposite order.
        if (chosen || type != Prop_NoType) return usage_write_coi_model(env);
        index = c == 'n' ? PropDb_get_prop_index_from_string(prop_db(env), util_optarg)
                         : PropDb_prop_parse_name(prop_db(env), util_optarg);
        if (index < 0) {
          if (c == 'P') StreamMgr_print_error(streams(env), "No property named \"%s\"\n", util_optarg);
          return 1;
        }
        break;
      case 'p':
        if (chosen) return usage_write_coi_model(env);
        expr = util_optarg;
        has_expr = true;
        break;
      case 'c':
      case 'l':
      case 's':
      case 'i':
      case 'q':
        if (index >= 0 || type != Prop_NoType) return usage_write_coi_model(env);
        type = type_of_option(c);
        break;
      case 'C':
        // -C and -g exclude each other in either order, and repeating one is an error too.
        if (vars_only || grouped) return usage_write_coi_model(env);
        vars_only = true;
        break;
      case 'g':
        if (grouped || vars_only) return usage_write_coi_model(env);
        grouped = true;
        break;
      default:
        return usage_write_coi_model(env);
    }
  }
  if (argc != util_optind) return usage_write_coi_model(env);
  if (Compile_check_if_flattening_was_built(env, StreamMgr_get_error_stream(streams(env)))) return 1;
  auto* fh = static_cast<FlatHierarchy*>(VamorEnv_get_value(env, ENV_FLAT_HIERARCHY));
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  // Parsing waits until all options are read, since the type may follow the expression, as in -p
  // "expr" -l. The property is added to the database and its index then takes the same route as
  // -n.
  if (has_expr) {
    if (type == Prop_NoType) {
      StreamMgr_print_error(streams(env),
                            "No property type specified. Use one of the -l, -i, -s, -c or -q options\n");
      return usage_write_coi_model(env);
    }
    index = PropDb_prop_parse_and_add(prop_db(env), st, expr.c_str(), type, nullptr);
    if (index < 0) return 1;
  }
  // Starts as failure, so only a writer that ran to its end can turn it into 0. If the protected
  // block fails, 1 is returned whatever status holds.
  int status = 1;
  const bool ok = ErrorMgr_protect(errmgr(env), [&] {
    if (index >= 0) {
      Prop_ptr p = PropDb_get_prop_at_index(prop_db(env), index);
      Set_t cone = Prop_compute_cone_of_influence(p, fh, st);
      Set_t props = Set_make_singleton(reinterpret_cast<node_ptr>(p));
      ReleaseSets release{cone, props};
      status = write_one(env, fh, cone, props, vars_only, file);
    } else if (grouped) {
      status = write_grouped(env, fh, type, vars_only, file);
    } else {
      status = Compile_write_properties_coi(env, fh, type, vars_only, has_file ? file.c_str() : nullptr);
    }
  });
  return ok ? status : 1;
}

}  // namespace

int Compile_write_properties_coi(VamorEnv* env, FlatHierarchy* hierarchy, Prop_Type type,
                                 bool vars_only, const char* file_name) {
  NodeList_ptr groups = PropDb_get_coi_grouped_properties(prop_db(env), hierarchy);
  // Each list element is a pair with the cone on the left and the property set on the right. Both
  // sets are released before their pair node is freed, and the list goes last. This also runs when
  // a failed write returns early.
  struct Release {
    NodeList_ptr groups;
    VamorEnv* env;
    ~Release() {
      ListIter_ptr it;
      NODE_LIST_FOREACH(groups, it) {
        node_ptr g = NodeList_elem_at(groups, it);
        Set_release(reinterpret_cast<Set_t>(car(g)));
        Set_release(reinterpret_cast<Set_t>(cdr(g)));
        NodeMgr_free_node(NodeMgr_get(env), g);
      }
      NodeList_destroy(groups);
    }
  } release{groups, env};
  int n = 0;
  ListIter_ptr it;
  NODE_LIST_FOREACH(groups, it) {
    node_ptr g = NodeList_elem_at(groups, it);
    auto cone = reinterpret_cast<Set_t>(car(g));
    // The matching properties go into a new set, so the group's own set stays intact for the
    // release above.
    Set_t kept = Set_make_empty();
    Set_Iterator_t p;
    SET_FOREACH(reinterpret_cast<Set_t>(cdr(g)), p) {
      auto* prop = reinterpret_cast<Prop_ptr>(Set_iter_get_member(p));
      if (type == Prop_NoType || Prop_get_type(prop) == type) kept = Set_add_member(kept, Set_iter_get_member(p));
    }
    // A group with no property of the requested type is skipped without using up a number: if the
    // second of three groups has none, the files end in .0 and .1, with no gap.
    if (Set_is_empty(kept)) {
      Set_release(kept);
      continue;
    }
    /* the group number is written in full: a thousandth group is name.1000;
       "-" is the standard output, where the groups follow each other */
    const bool numbered = file_name != nullptr && std::strcmp(file_name, "-") != 0;
    // For file_name "out" the first written group goes to "out.0". An empty string makes write_one
    // use the environment's output stream.
    const std::string name = numbered ? std::string(file_name) + "." + std::to_string(n) : "";
    const int status = write_one(env, hierarchy, cone, kept, vars_only, name);
    Set_release(kept);
    if (status != 0) return 1;
    ++n;
  }
  return 0;
}

void compile_add_coi_commands(VamorEnv* env) {
  Cmd_add_command(env, "write_coi_model", CommandWriteCoiModel, 0, true);
}
