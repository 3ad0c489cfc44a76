// The circuit manager's record, shared by the circuit sources.
#ifndef CORE_RBC_RBC_PRIVATE_H
#define CORE_RBC_RBC_PRIVATE_H

#include <unordered_map>
#include <vector>

#include "core/rbc/rbc.h"

struct RbcManager {
  VamorEnv* env;
  DagManager* dag;
  std::vector<Rbc*> varTable;  // entry i: the variable of index i, or none
  Rbc* one;
  Rbc* zero;
  std::unordered_map<Rbc*, int> var2cnf;  // variable vertex -> its own index
  std::unordered_map<Rbc*, int> fun2cnf;  // other vertex -> fresh CNF variable
  std::unordered_map<int, Rbc*> cnf2var;
  std::unordered_map<int, Rbc*> cnf2fun;  // also auxiliary variables -> marker
  int maxUnchanged;
  int maxCnfVariable;
  int varsMade;
};

class ErrorMgr;
ErrorMgr* rbc_error_mgr(const RbcManager* m);

#endif
