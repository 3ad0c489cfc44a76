/*
 * Keeps a table of named options whose values are stored as text and converted only when they are
 * read. Registration builds an entry from a default text, a check function and a getter, plus a
 * list of allowed texts with codes for enum and bool options. A set normally passes the check,
 * then the triggers, and only then replaces the text; a read runs the triggers first and then
 * hands the text to the getter. Triggers can refuse a set or a reset, but their answer to a read
 * is ignored. Iteration uses a single generator kept in the handler, so two walks over the same
 * handler cannot overlap.
 */
#include "core/opt/OptsHandler.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "core/utils/OptsAccess.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/assoc.h"
#include "core/utils/avl.h"
#include "core/utils/st.h"
#include "core/utils/utils.h"
#include "core/utils/alloc.h"

static const char* const kSource = "core/opt/OptsHandler";

namespace {

// One callback with the argument it was added with; the argument is passed back on each call and
// stays the caller's to release.
struct OptionTrigger {
  Opts_TriggerFnType trigger;
  void* arg;
};

// The entry owns its three texts and the list of possible values, and option_free releases them.
// The args, its own and those of the triggers, are borrowed and never freed here.
struct OptionEntry {
  char* name = nullptr;
  // Kept as a separate copy from value, because store_value frees value on a change while the
  // default must survive for a later reset.
  char* default_value = nullptr;
  char* value = nullptr;
  // Null for options without a fixed set of values; when present, the list takes the place of arg
  // in calls to check and getter.
  OptionValue* possible_values = nullptr;
  bool is_public = false;
  Opts_CheckFnType check = nullptr;
  Opts_ReturnFnType getter = nullptr;
  OptionKind kind = GENERIC_OPTION;
  bool user_defined = false;
  std::vector<OptionTrigger> triggers; /* the top of the stack is the back */
  void* arg = nullptr;
};

char* copy_text(const char* text) { return text != nullptr ? strdup(text) : nullptr; }

void option_free(OptionEntry* entry) {
  std::free(entry->name);
  std::free(entry->default_value);
  std::free(entry->value);
  // The next pointer has to be read before the record is freed.
  OptionValue* v = entry->possible_values;
  while (v != nullptr) {
    OptionValue* next = v->next;
    std::free(v->text);
    std::free(v);
    v = next;
  }
  delete entry;
}

}  // namespace

class OptsHandler {
 public:
  // Supplies the key objects of the table, so it must outlive the table's entries.
  UStringMgr* strings = nullptr;
  hash_ptr table = nullptr;
  // The one iteration in progress, or null when none is.
  st_generator* generator = nullptr;
  // Length of the longest name ever registered, used to align the printed list. Unregistering does
  // not lower it, so the padding can be wider than the present names need.
  unsigned int longest_name = 0;
};

// The table is keyed by the string object that the handler's manager gives for the name, not by
// the characters passed in. Registration, lookup and removal must therefore all go through this
// same manager.
static OptionEntry* find_option(OptsHandler* self, const char* name) {
  UString* key = ustring_mgr_string_alloc(self->strings, name);
  return static_cast<OptionEntry*>(find_assoc(self->table, key));
}

/* The third argument of an option's check and get functions. */
static void* option_fun_arg(const OptionEntry* e) {
  return e->possible_values != nullptr ? static_cast<void*>(e->possible_values) : e->arg;
}

// These two adapters give the option getters the signatures that OptsAccess_install takes; the
// string one also narrows the result to const.
static int get_int_for_access(OptsHandler* opts, const char* name) {
  return OptsHandler_get_int_option_value(opts, name);
}

static const char* get_string_for_access(OptsHandler* opts, const char* name) {
  return OptsHandler_get_string_option_value(opts, name);
}

OptsHandler* OptsHandler_create() {
  OptsHandler* self = new OptsHandler();
  self->strings = ustring_mgr_init();
  self->table = new_assoc();
  OptsAccess_install(get_int_for_access, get_string_for_access);
  return self;
}

// The key is left alone because it belongs to the string manager, which is destroyed after the
// table.
static assoc_retval opts_handler_free_entry(void*, void* value, void*) {
  option_free(static_cast<OptionEntry*>(value));
  return ASSOC_DELETE;
}

void OptsHandler_destroy(OptsHandler* self) {
  // An iteration may still be open here; its generator refers to the table, so it goes first. The
  // entries, the table and the string manager follow in that order.
  if (self->generator != nullptr) st_free_gen(self->generator);
  clear_assoc_and_free_entries(self->table, opts_handler_free_entry);
  free_assoc(self->table);
  UStringMgr_destroy(self->strings);
  delete self;
}

// Copies the text, with null staying null, and takes over next, so lists are built by prepending.
OptionValue* ovl_rec_alloc(const char* text, int code, OptionValue* next) {
  OptionValue* v = static_cast<OptionValue*>(std::malloc(sizeof(OptionValue)));
  if (v == nullptr) {
    std::printf("ovl_rec_alloc: unable to allocate a value record.");
    UTILS_UNREACHABLE_IN(kSource, "ovl_rec_alloc");
  }
  v->next = next;
  v->text = copy_text(text);
  v->code = code;
  return v;
}

OptionValue* ovl_rec_list_copy(const OptionValue* list) {
  OptionValue* head = nullptr;
  // Holds the address of the link to fill next, which keeps the source order and needs no special
  // case for the first record.
  OptionValue** tail = &head;
  for (const OptionValue* v = list; v != nullptr; v = v->next) {
    *tail = ovl_rec_alloc(v->text, v->code, nullptr);
    tail = &(*tail)->next;
  }
  return head;
}

/* The common body of every registration. */
static bool option_alloc(OptsHandler* self, const char* name, const char* def,
                         OptionValue* possible_values, Opts_CheckFnType check,
                         Opts_ReturnFnType get, bool is_public, OptionKind kind,
                         bool user_defined, void* arg) {
  // This function owns possible_values from the moment it is called: the list ends up either in
  // the new entry or freed on a duplicate name. An existing option of that name is left as it was.
  UString* key = ustring_mgr_string_alloc(self->strings, name);
  if (find_assoc(self->table, key) != nullptr) {
    OptionValue* v = possible_values;
    while (v != nullptr) {
      OptionValue* next = v->next;
      std::free(v->text);
      std::free(v);
      v = next;
    }
    return false;
  }
  OptionEntry* e = new OptionEntry();
  e->name = copy_text(name);
  e->default_value = copy_text(def);
  // The default becomes the current value without passing through the check, and no trigger runs.
  // Whoever registers the option must supply a default that its getter can read.
  e->value = copy_text(def);
  e->possible_values = possible_values;
  e->is_public = is_public;
  e->check = check;
  e->getter = get;
  e->kind = kind;
  e->user_defined = user_defined;
  e->arg = arg;
  insert_assoc(self->table, key, e);
  const unsigned int len = static_cast<unsigned int>(std::strlen(name));
  if (len > self->longest_name) self->longest_name = len;
  return true;
}

// For options with their own conversion. Both functions must be non-null, since set and read call
// them without testing, and arg reaches them as the third argument because no value list is given.
bool OptsHandler_register_option(OptsHandler* self, const char* name, const char* def,
                                 Opts_CheckFnType check, Opts_ReturnFnType get,
                                 bool is_public, OptionKind kind, void* arg) {
  return option_alloc(self, name, def, nullptr, check, get, is_public, kind, false, arg);
}

bool OptsHandler_register_generic_option(OptsHandler* self, const char* name, const char* def,
                                         bool is_public) {
  return option_alloc(self, name, def, nullptr, opts_handler_check_generic_value,
                      opts_handler_get_generic_value, is_public, GENERIC_OPTION, false,
                      nullptr);
}

bool OptsHandler_register_user_option(OptsHandler* self, const char* name, const char* def) {
  return option_alloc(self, name, def, nullptr, opts_handler_check_generic_value,
                      opts_handler_get_generic_value, true, USER_OPTION, true, nullptr);
}

bool OptsHandler_register_int_option(OptsHandler* self, const char* name, int def,
                                     bool is_public) {
  // The default is stored as text like any other value: -5 becomes "-5" and is parsed again on
  // each read.
  const std::string text = std::to_string(def);
  return option_alloc(self, name, text.c_str(), nullptr, opts_handler_check_int_value,
                      opts_handler_get_int_value, is_public, INTEGER_OPTION, false, nullptr);
}

bool OptsHandler_register_enum_option(OptsHandler* self, const char* name, const char* def,
                                      const Opts_EnumRec* values, int num_values,
                                      bool is_public) {
  OptionValue* list = nullptr;
  // Each record is put in front, so the list runs backwards: values a, b, c are stored as c, b, a.
  // If a text occurs twice, the search meets the later one first and its code is used. With no
  // values the list is null and the check refuses every text.
  for (int i = 0; i < num_values; ++i) list = ovl_rec_alloc(values[i].v, values[i].e, list);
  return option_alloc(self, name, def, list, opts_handler_check_enum_value,
                      opts_handler_get_enum_code, is_public, ENUM_OPTION, false, nullptr);
}

bool OptsHandler_register_bool_option(OptsHandler* self, const char* name, bool def,
                                      bool is_public) {
  // A bool option is an enum with the texts "0" and "1", so it shares the enum check and getter;
  // other spellings such as "true" are refused by the check.
  OptionValue* list = ovl_rec_alloc("0", 0, nullptr);
  list = ovl_rec_alloc("1", 1, list);
  return option_alloc(self, name, def ? "1" : "0", list, opts_handler_check_enum_value,
                      opts_handler_get_enum_code, is_public, BOOL_OPTION, false, nullptr);
}

// Frees the entry with its texts, so pointers obtained earlier from a generic option's getter or
// from Opts_Gen_next are no longer valid for it.
bool OptsHandler_unregister_option(OptsHandler* self, const char* name) {
  UString* key = ustring_mgr_string_alloc(self->strings, name);
  OptionEntry* e = static_cast<OptionEntry*>(remove_assoc(self->table, key));
  if (e == nullptr) return false;
  option_free(e);
  return true;
}

bool OptsHandler_is_option_registered(OptsHandler* self, const char* name) {
  return find_option(self, name) != nullptr;
}

bool OptsHandler_is_option_not_registered(OptsHandler* self, const char* name) {
  return find_option(self, name) == nullptr;
}

// An unknown option is of no kind, so all the queries built on this answer false for it.
static bool option_kind_is(OptsHandler* self, const char* name, OptionKind kind) {
  OptionEntry* e = find_option(self, name);
  return e != nullptr && e->kind == kind;
}

bool OptsHandler_is_generic_option(OptsHandler* self, const char* name) {
  return option_kind_is(self, name, GENERIC_OPTION);
}
bool OptsHandler_is_user_option(OptsHandler* self, const char* name) {
  return option_kind_is(self, name, USER_OPTION);
}
bool OptsHandler_is_int_option(OptsHandler* self, const char* name) {
  return option_kind_is(self, name, INTEGER_OPTION);
}
bool OptsHandler_is_enum_option(OptsHandler* self, const char* name) {
  return option_kind_is(self, name, ENUM_OPTION);
}
bool OptsHandler_is_bool_option(OptsHandler* self, const char* name) {
  return option_kind_is(self, name, BOOL_OPTION);
}
bool OptsHandler_is_option_public(OptsHandler* self, const char* name) {
  OptionEntry* e = find_option(self, name);
  return e != nullptr && e->is_public;
}

// Gives the caller a new array of newly copied texts, in list order, which is the reverse of the
// registration order for enum options. An unknown option, or one without a list, yields a count of
// 0 and still a non-null array, as at least one slot is allocated.
void OptsHandler_get_enum_option_values(OptsHandler* self, const char* name, char*** values,
                                        int* num_values) {
  OptionEntry* e = find_option(self, name);
  int n = 0;
  if (e != nullptr) {
    for (OptionValue* v = e->possible_values; v != nullptr; v = v->next) ++n;
  }
  char** array = static_cast<char**>(utils_malloc(sizeof(char*) * (n > 0 ? n : 1)));
  int i = 0;
  if (e != nullptr) {
    for (OptionValue* v = e->possible_values; v != nullptr; v = v->next) {
      array[i++] = copy_text(v->text);
    }
  }
  *values = array;
  *num_values = n;
}

node_ptr OptsHandler_get_enum_option_values_as_node(OptsHandler* self, VamorEnv* env,
                                                    const char* name, int* num_values) {
  NodeServices* services = NodeServices_require();
  // The atoms are built with the environment's string manager, not the handler's own, because they
  // become nodes of that environment.
  UStringMgr* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
  NodeMgr* nodemgr = static_cast<NodeMgr*>(VamorEnv_get_value(env, ENV_NODE_MGR));
  OptionEntry* e = find_option(self, name);
  node_ptr list = nullptr;
  int n = 0;
  if (e != nullptr) {
    for (OptionValue* v = e->possible_values; v != nullptr; v = v->next) {
      node_ptr text = reinterpret_cast<node_ptr>(ustring_mgr_string_alloc(strings, v->text));
      node_ptr atom = services->find_node(env, UTILS_NODE_ATOM, text, nullptr);
      // Consing in front reverses the stored list once more. Values registered as a, b, c are
      // stored as c, b, a and come out here as a, b, c. Without values the result is a null list.
      list = services->cons(nodemgr, atom, list);
      ++n;
    }
  }
  *num_values = n;
  return list;
}

/* Calls every trigger, top of the stack first, even after one refused;
   true when all accepted. */
static bool run_triggers(OptsHandler* self, OptionEntry* e, const char* value,
                         Trigger_Action action) {
  bool accepted = true;
  /* A trigger may add or remove triggers: walk a snapshot. */
  const std::vector<OptionTrigger> triggers = e->triggers;
  for (auto it = triggers.rbegin(); it != triggers.rend(); ++it) {
    // The entry's name and, on some paths, its stored value are passed without copying. A trigger
    // must leave the option registered, because the entry is used again after it returns.
    if (!it->trigger(self, e->name, value, action, it->arg)) accepted = false;
  }
  return accepted;
}

static void store_value(OptionEntry* e, const char* value) {
  // The copy is made before the old text is freed, so value may point into the text being
  // replaced.
  char* copy = copy_text(value);
  std::free(e->value);
  e->value = copy;
}

bool OptsHandler_set_option_value(OptsHandler* self, const char* name, const char* value) {
  OptionEntry* e = find_option(self, name);
  if (e == nullptr) return false;
  // Nothing is stored until both the check and all the triggers have accepted; while the triggers
  // run, the entry still holds the old value. They also run when the new text equals the old one.
  if (!e->check(self, value, option_fun_arg(e))) return false;
  if (!run_triggers(self, e, value, ACTION_SET)) return false;
  // The caller may pass the stored pointer itself, as a generic option's getter hands it out; the
  // text is then already in place.
  if (value == e->value) return true;
  store_value(e, value);
  return true;
}

bool OptsHandler_set_enum_option_value(OptsHandler* self, const char* name, const char* value) {
  return OptsHandler_set_option_value(self, name, value);
}

bool OptsHandler_set_int_option_value(OptsHandler* self, const char* name, int value) {
  const std::string text = std::to_string(value);
  return OptsHandler_set_option_value(self, name, text.c_str());
}

// Skips the check function, since the two texts used here are exactly those a bool option is
// registered with. The triggers can still refuse.
bool OptsHandler_set_bool_option_value(OptsHandler* self, const char* name, bool value) {
  OptionEntry* e = find_option(self, name);
  if (e == nullptr) return false;
  const char* text = value ? "1" : "0";
  if (!run_triggers(self, e, text, ACTION_SET)) return false;
  store_value(e, text);
  return true;
}

bool OptsHandler_reset_option_value(OptsHandler* self, const char* name) {
  OptionEntry* e = find_option(self, name);
  if (e == nullptr) return false;
  // The triggers are shown the value about to be dropped, not the default that replaces it. One
  // refusal keeps the current value.
  if (!run_triggers(self, e, e->value, ACTION_RESET)) return false;
  // A null default leaves the option without text, which the readers below handle as a case of its
  // own.
  store_value(e, e->default_value);
  return true;
}

/* The converted current (or default) text after the read triggers ran; null
   when there is no text.  `found` tells whether the option exists. */
static void* read_value(OptsHandler* self, const char* name, bool use_default, bool* found,
                        bool* has_text) {
  OptionEntry* e = find_option(self, name);
  *found = e != nullptr;
  *has_text = false;
  if (e == nullptr) return nullptr;
  // Runs before the text is picked, so a trigger that sets the option on a read changes what this
  // read returns. The triggers see the current value even when the default was asked for.
  run_triggers(self, e, e->value, ACTION_GET);
  const char* text = use_default ? e->default_value : e->value;
  // The getter is never called with null; has_text stays false so that callers can tell this from
  // a getter that returned null.
  if (text == nullptr) return nullptr;
  *has_text = true;
  return e->getter(self, text, option_fun_arg(e));
}

static void* value_or_error(OptsHandler* self, const char* name, bool use_default) {
  bool found = false;
  bool has_text = false;
  void* v = read_value(self, name, use_default, &found, &has_text);
  // An unknown option gives the error marker, while a known one without text gives null.
  return found ? v : OPTS_VALUE_ERROR;
}

static int int_value(OptsHandler* self, const char* name, bool use_default) {
  bool found = false;
  bool has_text = false;
  void* v = read_value(self, name, use_default, &found, &has_text);
  // Three outcomes: the integer error value for an unknown option, 0 for one without text, and
  // otherwise the integer the getter packed into the pointer. The text "12" is parsed to 12,
  // packed, and unpacked here to 12.
  if (!found) return OPTS_VALUE_ERROR_INT;
  if (!has_text) return 0;
  return static_cast<int>(PTR_TO_INT(v));
}

static bool bool_value(OptsHandler* self, const char* name, bool use_default) {
  bool found = false;
  bool has_text = false;
  void* v = read_value(self, name, use_default, &found, &has_text);
  // An unknown option or one without text reads as true. Otherwise the code decides: "0" has code
  // 0, which is a null pointer and so false, and "1" has code 1 and is true.
  if (!found || !has_text) return true;
  return v != nullptr;
}

void* OptsHandler_get_option_value(OptsHandler* self, const char* name) {
  return value_or_error(self, name, false);
}
// Meant for options whose getter returns text. For a generic option the result is the stored text
// itself, not a copy, and it stays valid only until the value is changed or the option is removed.
char* OptsHandler_get_string_option_value(OptsHandler* self, const char* name) {
  return static_cast<char*>(value_or_error(self, name, false));
}
int OptsHandler_get_int_option_value(OptsHandler* self, const char* name) {
  return int_value(self, name, false);
}
// Returns the code registered with the current text, not the text.
int OptsHandler_get_enum_option_value(OptsHandler* self, const char* name) {
  return int_value(self, name, false);
}
bool OptsHandler_get_bool_option_value(OptsHandler* self, const char* name) {
  return bool_value(self, name, false);
}
void* OptsHandler_get_option_default_value(OptsHandler* self, const char* name) {
  return value_or_error(self, name, true);
}
char* OptsHandler_get_string_option_default_value(OptsHandler* self, const char* name) {
  return static_cast<char*>(value_or_error(self, name, true));
}
int OptsHandler_get_int_option_default_value(OptsHandler* self, const char* name) {
  return int_value(self, name, true);
}
int OptsHandler_get_enum_option_default_value(OptsHandler* self, const char* name) {
  return int_value(self, name, true);
}
bool OptsHandler_get_bool_option_default_value(OptsHandler* self, const char* name) {
  return bool_value(self, name, true);
}

// Bypasses the getter and returns the raw text, so it works for any kind: an integer option
// holding 12 gives "12". The caller owns the copy. Null means the option is unknown, while a
// missing text comes back as the word NULL.
static char* text_copy(OptsHandler* self, const char* name, bool use_default) {
  OptionEntry* e = find_option(self, name);
  if (e == nullptr) return nullptr;
  run_triggers(self, e, e->value, ACTION_GET);
  const char* text = use_default ? e->default_value : e->value;
  return copy_text(text != nullptr ? text : "NULL");
}

char* OptsHandler_get_option_value_copy(OptsHandler* self, const char* name) {
  return text_copy(self, name, false);
}
char* OptsHandler_get_option_default_value_copy(OptsHandler* self, const char* name) {
  return text_copy(self, name, true);
}

bool OptsHandler_add_option_trigger(OptsHandler* self, const char* name,
                                    Opts_TriggerFnType trigger, void* arg) {
  OptionEntry* e = find_option(self, name);
  if (e == nullptr) return false;
  // Added at the top of the stack, so the newest trigger is called first. The same function may be
  // added more than once.
  e->triggers.push_back({trigger, arg});
  return true;
}

bool OptsHandler_remove_option_trigger(OptsHandler* self, const char* name,
                                       Opts_TriggerFnType trigger) {
  OptionEntry* e = find_option(self, name);
  if (e == nullptr) return false;
  // Searches from the top and removes one match only, comparing the function and not its arg. With
  // triggers A, B, A, removing A leaves A, B.
  for (auto it = e->triggers.rbegin(); it != e->triggers.rend(); ++it) {
    if (it->trigger == trigger) {
      // A reverse iterator's base lies one element past the one it refers to, and erase needs a
      // forward iterator; stepping once before taking the base gives the matching element.
      e->triggers.erase(std::next(it).base());
      return true;
    }
  }
  return false;
}

void Opts_Gen_init(OptsHandler* self) {
  // Starting a walk drops any walk still open on this handler. Code called during a walk must
  // therefore not start another one, which copying, printing and test generation all do.
  if (self->generator != nullptr) st_free_gen(self->generator);
  self->generator = st_init_gen(self->table);
  if (self->generator == nullptr) {
    std::printf("Opts_GenInit: Unable to allocate generator");
    UTILS_UNREACHABLE_IN(kSource, "Opts_Gen_init");
  }
}

// Hands out pointers into the entry, not copies, and the raw text without running triggers or the
// getter. False means the end of the table or that no walk was started.
bool Opts_Gen_next(OptsHandler* self, char** name, char** value) {
  void* key = nullptr;
  void* entry = nullptr;
  if (self->generator == nullptr || !st_gen(self->generator, &key, &entry)) return false;
  OptionEntry* e = static_cast<OptionEntry*>(entry);
  *name = e->name;
  *value = e->value;
  return true;
}

void Opts_Gen_free(OptsHandler* self) {
  if (self->generator != nullptr) st_free_gen(self->generator);
  self->generator = nullptr;
}

void OptsHandler_copy_into(OptsHandler* src, OptsHandler* dest) {
  Opts_Gen_init(src);
  char* name = nullptr;
  char* value = nullptr;
  while (Opts_Gen_next(src, &name, &value)) {
    OptionEntry* s = find_option(src, name);
    OptionEntry* d = find_option(dest, name);
    if (d == nullptr) {
      // A missing option is registered from the source's default and without its triggers. The
      // value list is copied because each entry frees its own.
      option_alloc(dest, name, s->default_value, ovl_rec_list_copy(s->possible_values),
                   s->check, s->getter, s->is_public, s->kind, s->user_defined, nullptr);
      d = find_option(dest, name);
    }
    // Only a differing text is set, and it goes through the destination's own check and triggers;
    // a refusal there leaves its value and is not reported. If either side has no text, the
    // destination is left as it is.
    if (d->value != nullptr && value != nullptr && std::strcmp(d->value, value) != 0) {
      OptsHandler_set_option_value(dest, name, value);
    }
  }
  Opts_Gen_free(src);
}

// Ignores case, so the printed list is sorted regardless of how names are capitalised.
static int opts_name_compare(const void* a, const void* b) {
  return strcasecmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

// First collects the wanted options into a sorted tree, then prints from it, because the table's
// own order is not alphabetical. The stored texts are shown as they are, without running triggers.
void OptsHandler_print_all_options(OptsHandler* self, FILE* file, bool print_private) {
  avl_tree* sorted = avl_init_table(opts_name_compare);
  Opts_Gen_init(self);
  char* name = nullptr;
  char* value = nullptr;
  while (Opts_Gen_next(self, &name, &value)) {
    if (print_private || find_option(self, name)->is_public) avl_insert(sorted, name, value);
  }
  Opts_Gen_free(self);
  avl_generator* gen = avl_init_gen(sorted, AVL_FORWARD);
  void* key = nullptr;
  void* text = nullptr;
  while (avl_gen(gen, &key, &text)) {
    const char* n = static_cast<const char*>(key);
    const char* v = static_cast<const char*>(text);
    std::fprintf(file, "%s ", n);
    // Aligns the values: with a longest name of 12, a name of 4 letters gets 9 extra spaces, and
    // with the space on either side the value starts after 15 characters. Longest_name is never
    // below a registered name's length, so the subtraction cannot wrap.
    const size_t pad = self->longest_name - std::strlen(n) + 1;
    for (size_t i = 0; i < pad; ++i) std::fputc(' ', file);
    if (v != nullptr) {
      std::fprintf(file, " \"%s\"\n", v);
    } else {
      std::fprintf(file, " NULL\n");
    }
  }
  avl_free_gen(gen);
  // The tree only borrowed its names and values from the entries, so no functions to free them are
  // given.
  avl_free_table(sorted, nullptr, nullptr);
}

void OptsHandler_generate_test(OptsHandler* self, FILE* file, bool gen_unset) {
  std::fprintf(file, gen_unset ? "COMMAND unset\n" : "COMMAND set\n");
  std::fprintf(file, "MODELS nomodelneeded\n");
  std::fprintf(file, gen_unset ? "OPTS {\"-h\", FAIL[usage: unset]}\n"
                               : "OPTS {\"-h\", FAIL[usage: set]}\n");
  std::fprintf(file, "OPTS ");

  // Each case is itself the format string and must hold exactly one %s, which receives the option
  // name.
  auto lines = [file](const char* name, std::initializer_list<const char*> cases) {
    for (const char* c : cases) std::fprintf(file, c, name);
  };

  Opts_Gen_init(self);
  char* name = nullptr;
  char* value = nullptr;
  while (Opts_Gen_next(self, &name, &value)) {
    OptionEntry* e = find_option(self, name);
    if (!e->is_public) continue;
    if (gen_unset) {
      lines(name, {" {%s, PASS[]}\n|"});
      continue;
    }
    const std::string n = name;
    // Options with their own test cases are matched by name before the tests on kind; placed after
    // them, such an option could be caught by the general cases of its kind. User options match no
    // branch and get no lines.
    if (n == "output_word_format") {
      lines(name, {" {%s 2, PASS[]}\n|", " {%s 8, PASS[]}\n|", " {%s 10, PASS[]}\n|",
                   " {%s 16, PASS[]}\n|", " {%s 1, FAIL[]}\n|", " {%s 7, FAIL[]}\n|"});
    } else if (n == "sat_solver") {
      lines(name, {" {%s zchaff, PASS[]}\n|", " {%s minisat, PASS[]}\n|",
                   " {%s iamnotasatsolver, FAIL[]}\n|"});
    } else if (n == "pp_list") {
      lines(name, {" {%s m4, PASS[]}\n|", " {%s \"m4 cpp\", PASS[]}\n|",
                   " {%s \"cpp\", PASS[]}\n|"});
    } else if (n == "bmc_loopback") {
      lines(name, {" {%s \"*\", PASS[]}\n|"});
    } else if (n == "bmc_inc_invar_alg") {
      lines(name, {" {%s zigzag, PASS[]}\n|", " {%s dual, PASS[]}\n|",
                   " {%s falsification, PASS[]}\n|"});
    } else if (n == "bmc_invar_alg") {
      lines(name, {" {%s classic, PASS[]}\n|", " {%s een-sorensson, PASS[]}\n|"});
    } else if (e->kind == BOOL_OPTION) {
      lines(name, {" {%s, PASS[]}\n|", " {%s 1, PASS[]}\n|", " {%s 0, PASS[]}\n|",
                   " {%s 2, FAIL[]}\n|"});
    } else if (e->kind == ENUM_OPTION) {
      // Every allowed text gives a passing case; this needs two arguments, so it cannot go through
      // the lines helper.
      for (OptionValue* v = e->possible_values; v != nullptr; v = v->next) {
        std::fprintf(file, " {%s %s, PASS[]}\n|", name, v->text);
      }
      lines(name, {" {%s __i_am_not_valid__, FAIL[]}\n|"});
    } else if (e->kind == INTEGER_OPTION) {
      lines(name, {" {%s 1, PASS[]}\n|", " {%s 2, PASS[]}\n|", " {%s 3, PASS[]}\n|",
                   " {%s NaN, FAIL[]}\n|"});
    } else if (e->kind == GENERIC_OPTION) {
      lines(name, {" {%s \"\", PASS[]}\n|", " {%s \"custom_string\", PASS[]}\n|"});
    }
  }
  Opts_Gen_free(self);
}

bool opts_handler_check_generic_value(OptsHandler*, const char*, void*) { return true; }

void* opts_handler_get_generic_value(OptsHandler*, const char* value, void*) {
  // Returns the very pointer it was given, which read_value takes from the entry.
  return const_cast<char*>(value);
}

/* Base-10 reading with the platform's conversion; true when nothing
   follows the number (the empty text reads as 0) and it is an int's (a
   larger one was taken cut to 32 bits). */
static bool read_int(const char* value, long* result) {
  char* end = nullptr;
  // strtol sets errno only on failure, so an earlier error has to be cleared for the range test to
  // mean anything.
  errno = 0;
  *result = std::strtol(value, &end, 10);
  // "12x" stops at the x and fails, and "2147483648" fails as one above the int range. The errno
  // test covers platforms where long is itself 32 bits and strtol clamps to its limit.
  return *end == '\0' && errno != ERANGE && *result >= INT32_MIN && *result <= INT32_MAX;
}

bool opts_handler_check_int_value(OptsHandler*, const char* value, void*) {
  if (value == nullptr) return false;
  long n = 0;
  return read_int(value, &n);
}

void* opts_handler_get_int_value(OptsHandler*, const char* value, void*) {
  long n = 0;
  // Reachable for a registered option too, since a default text is not checked at registration.
  if (value == nullptr || !read_int(value, &n)) return OPTS_VALUE_ERROR;
  return PTR_FROM_INT(static_cast<int32_t>(n));
}

bool opts_handler_check_enum_value(OptsHandler*, const char* value, void* arg) {
  if (value == nullptr) return false;
  for (OptionValue* v = static_cast<OptionValue*>(arg); v != nullptr; v = v->next) {
    // Exact, case-sensitive comparison against the list that option_fun_arg passed in; records
    // without text never match.
    if (v->text != nullptr && std::strcmp(v->text, value) == 0) return true;
  }
  return false;
}

// Uses the same search as the check, so a text the check accepted has a code here. The first match
// in the list decides, and the error marker is returned when there is none.
void* opts_handler_get_enum_code(OptsHandler*, const char* value, void* arg) {
  if (value == nullptr) return OPTS_VALUE_ERROR;
  for (OptionValue* v = static_cast<OptionValue*>(arg); v != nullptr; v = v->next) {
    if (v->text != nullptr && std::strcmp(v->text, value) == 0) return PTR_FROM_INT(v->code);
  }
  return OPTS_VALUE_ERROR;
}
