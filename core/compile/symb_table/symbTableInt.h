// The symbol table's record, shared by the files that implement it.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/compile/symb_table/SymbTable.h"

class OptsHandler;
class StreamMgr;
class MasterPrinter;
class Logger;
class ErrorMgr;

class SymbTable : public EnvObject {
 public:
  explicit SymbTable(VamorEnv* env) : EnvObject(env) {}
  ~SymbTable() override;

  OptsHandler* opts = nullptr;
  StreamMgr* streams = nullptr;
  NodeMgr_ptr nodemgr = nullptr;
  MasterPrinter* printer = nullptr;
  Logger* logger = nullptr;
  ErrorMgr* errmgr = nullptr;
  SymbCache_ptr cache = nullptr;
  /* Categories of symbols and of the sub-expressions of DEFINE bodies.
     Entries that depend on declarations are forgotten when symbols are
     removed or declared again (see symb_table_category_invalidator). */
  std::unordered_map<node_ptr, SymbolCategory> categories;
  uint32_t temp_layer_counter = 0;
  NodeList_ptr layers = nullptr;
  /* Layer classes in creation order: name and its array of layer names. */
  std::vector<std::pair<std::string, array_t*>> classes;
  char* default_class = nullptr;
  std::unordered_map<std::string, SymbLayer_ptr> layer_by_name;
  uint64_t det_counter = 0;
  TypeChecker_ptr type_checker = nullptr;
  /* Memo tables of other packages, by name, with the function that frees
     an entry's value (null when the values are not owned). */
  std::unordered_map<std::string, std::pair<hash_ptr, ASSOC_ITER_FUN>> memos;
};

/* The printable name of a category. */
const char* symb_table_category_name(SymbolCategory category);

/* Empties the category memo (a remove and redeclare trigger). */
void symb_table_category_invalidator(SymbTable_ptr table, node_ptr symbol,
                                     SymbTableTriggerAction action, void* arg);
