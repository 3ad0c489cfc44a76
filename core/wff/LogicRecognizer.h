// The logic recognizer: whether an expression has no temporal operator (1),
// uses next (2), is LTL (3) or CTL (4); 5 when no recognizer handles it.
// Kinds combine by maximum.  The master dispatches to the registered
// recognizers and memoises answers per expression and context.
#pragma once

#include "core/node/NodeWalker.h"
#include "core/utils/assoc.h"

enum LogicKind {
  LOGIC_NONE = 0,
  LOGIC_PROPOSITIONAL = 1,
  LOGIC_NEXT = 2,
  LOGIC_LTL = 3,
  LOGIC_CTL = 4,
  LOGIC_UNKNOWN = 5
};

class MasterLogicRecognizer : public MasterNodeWalker {
 public:
  explicit MasterLogicRecognizer(VamorEnv* env);
  ~MasterLogicRecognizer() override;
  hash_ptr memo;
};
typedef MasterLogicRecognizer* MasterLogicRecognizer_ptr;

class LogicRecognizerBase : public NodeWalker {
 public:
  LogicRecognizerBase(VamorEnv* env, const char* name, int first, uint64_t count);
  /* The kind of `expr` in `context`; the base has none (internal error). */
  virtual int recognize(node_ptr expr, node_ptr context);
};
typedef LogicRecognizerBase* LogicRecognizerBase_ptr;

class LogicRecognizerCore : public LogicRecognizerBase {
 public:
  explicit LogicRecognizerCore(VamorEnv* env);
  int recognize(node_ptr expr, node_ptr context) override;
};

MasterLogicRecognizer_ptr MasterLogicRecognizer_create(VamorEnv* env);
MasterLogicRecognizer_ptr MasterLogicRecognizer_create_bare(VamorEnv* env);
void MasterLogicRecognizer_destroy(MasterLogicRecognizer_ptr self);
int MasterLogicRecognizer_recognize(MasterLogicRecognizer_ptr self, node_ptr expr, node_ptr context);
int MasterLogicRecognizer_dispatch(MasterLogicRecognizer_ptr self, node_ptr expr, node_ptr context);
int MasterLogicRecognizer_merge(MasterLogicRecognizer_ptr self, int a, int b);
void MasterLogicRecognizer_insert_memo(MasterLogicRecognizer_ptr self, node_ptr expr, node_ptr context,
                                       int kind);
int MasterLogicRecognizer_lookup_memo(MasterLogicRecognizer_ptr self, node_ptr expr, node_ptr context);
int LogicRecognizerBase_recognize(LogicRecognizerBase_ptr self, node_ptr expr, node_ptr context);
LogicRecognizerBase_ptr LogicRecognizerCore_create(VamorEnv* env);
