// Master and core logic recognizers.
#include "core/wff/LogicRecognizer.h"

#include "core/node/NodePkg.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Finds the logic kind of an expression by recursive descent, with the answers for compound nodes
// kept in the master's hash table. A query enters at MasterLogicRecognizer_recognize, which tries
// the memo and then dispatches to a registered walker. The core walker recurses directly on nodes
// it can handle and goes back through the master for the rest, so all share one memo. A bare
// master has no walker registered by this code and answers LOGIC_UNKNOWN with a warning until one
// is added.
ErrorMgr* errmgr_of(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}
StreamMgr* streams_of(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}

// A CONTEXT node from find_node is unique for its operands, so the same pair gives the same key
// pointer. Expression e in context c therefore shares its entry with the node CONTEXT(c, e) in the
// null context, which has the same kind.
node_ptr memo_key(MasterLogicRecognizer_ptr self, node_ptr expr, node_ptr context) {
  if (context == nullptr) return expr;
  return NodeMgr_find_node(NodeMgr_get(self->env()), CONTEXT, context, expr);
}

}  // namespace

MasterLogicRecognizer::MasterLogicRecognizer(VamorEnv* env) : MasterNodeWalker(env), memo(new_assoc()) {}

MasterLogicRecognizer::~MasterLogicRecognizer() { free_assoc(memo); }

LogicRecognizerBase::LogicRecognizerBase(VamorEnv* env, const char* name, int first, uint64_t count)
    : NodeWalker(env, name, first, count, false) {}

int LogicRecognizerBase::recognize(node_ptr, node_ptr) {
  ErrorMgr_internal_error(errmgr_of(env()), "%s: Pure virtual method\n", "logic_recognizer_base_recognize");
}

LogicRecognizerCore::LogicRecognizerCore(VamorEnv* env)
    : LogicRecognizerBase(env, "Core WFF Logic Recognizer", NODE_EXPR_FIRST, NODE_EXPR_END - NODE_EXPR_FIRST) {}

int LogicRecognizerCore::recognize(node_ptr e, node_ptr context) {
  MasterLogicRecognizer_ptr master = static_cast<MasterLogicRecognizer_ptr>(this->master());
  auto sub = [&](node_ptr x, node_ptr ctx) {
    return can_handle(x) ? recognize(x, ctx) : MasterLogicRecognizer_dispatch(master, x, ctx);
  };
  switch (node_get_type(e)) {
    // These return before the memo is consulted. ARRAY, DOT and BIT count as leaves: their
    // operands are not visited.
    case FAILURE: case ARRAY: case TWODOTS: case FALSE: case TRUE: case SELF: case ATOM: case NUMBER:
    case DOT: case BIT: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
    case NUMBER_REAL: case NUMBER_EXP: case UWCONST: case SWCONST: case COUNT:
      return LOGIC_PROPOSITIONAL;
    // The node's own context replaces the one passed in; the two are not combined.
    case CONTEXT:
      return sub(cdr(e), car(e));
    // A temporal operator settles the kind by itself, with no look at its operands: G over a CTL
    // formula is still LOGIC_LTL.
    case EU: case AU: case EBU: case ABU: case EX: case AX: case EF: case AF: case EG: case AG:
    case EBF: case EBG: case ABF: case ABG:
      return LOGIC_CTL;
    case S: case U: case T: case V: case X: case G: case F: case Y: case Z: case H: case O:
      return LOGIC_LTL;
    case NEXT:
      return LOGIC_NEXT;
    default:
      break;
  }
  // Real kinds start at 1, so the 0 of an absent entry can only mean a miss.
  if (int hit = MasterLogicRecognizer_lookup_memo(master, e, context)) return hit;
  const int type = node_get_type(e);
  int kind;
  // The range tests depend on the numeric order of the node types: a type added inside one of
  // these ranges is treated as a binary operator.
  if (type == CASE || type == COLON || type == IFTHENELSE || (type >= IMPLIES && type <= AND) ||
      (type >= EQUAL && type <= DIVIDE) || (type >= LSHIFT && type <= CONCATENATION) || type == EXTEND ||
      type == WAREAD || type == WAWRITE || type == WRESIZE) {
    kind = MasterLogicRecognizer_merge(master, sub(car(e), context), sub(cdr(e), context));
  } else if (type == NOT || type == UMINUS || (type >= CAST_BOOL && type <= CAST_UNSIGNED) ||
             type == WSIZEOF || type == CAST_TOINT) {
    kind = sub(car(e), context);
  } else {
    StreamMgr_nprint_error(streams_of(env()), MasterPrinter_get_sexp(env()),
                           "Internal Error: unhandled operator in expr \n%N\n", e);
    ErrorMgr_exit(errmgr_of(env()), 1);
  }
  // A kind of 5 from an operand wins the maximum and is stored too, so register walkers before the
  // first query: a later one does not change stored answers.
  MasterLogicRecognizer_insert_memo(master, e, context, kind);
  return kind;
}

MasterLogicRecognizer_ptr MasterLogicRecognizer_create_bare(VamorEnv* env) { return new MasterLogicRecognizer(env); }

MasterLogicRecognizer_ptr MasterLogicRecognizer_create(VamorEnv* env) {
  MasterLogicRecognizer_ptr self = MasterLogicRecognizer_create_bare(env);
  self->register_walker(LogicRecognizerCore_create(env));
  return self;
}

void MasterLogicRecognizer_destroy(MasterLogicRecognizer_ptr self) { Object_destroy(self); }

int MasterLogicRecognizer_recognize(MasterLogicRecognizer_ptr self, node_ptr expr, node_ptr context) {
  if (int hit = MasterLogicRecognizer_lookup_memo(self, expr, context)) return hit;
  return MasterLogicRecognizer_dispatch(self, expr, context);
}

int MasterLogicRecognizer_dispatch(MasterLogicRecognizer_ptr self, node_ptr expr, node_ptr context) {
  // The first walker that accepts the node wins, so registration order matters if ranges overlap.
  for (NodeWalker_ptr w : self->walkers()) {
    if (w->can_handle(expr))
      return LogicRecognizerBase_recognize(static_cast<LogicRecognizerBase_ptr>(w), expr, context);
  }
  StreamMgr* streams = streams_of(self->env());
  StreamMgr_print_error(streams, "Warning: no compatible logic recognizer found for expression:\n");
  StreamMgr_nprint_error(streams, MasterPrinter_get_wff(self->env()), "%N", expr);
  StreamMgr_print_error(streams, "\n");
  StreamMgr_nprint_error(streams, MasterPrinter_get_sexp(self->env()), "%N", expr);
  return LOGIC_UNKNOWN;
}

// Relies on the order of LogicKind: next(a) & b merges 2 with 1 into 2, and LTL with CTL gives 4.
int MasterLogicRecognizer_merge(MasterLogicRecognizer_ptr, int a, int b) { return a > b ? a : b; }

void MasterLogicRecognizer_insert_memo(MasterLogicRecognizer_ptr self, node_ptr expr, node_ptr context,
                                       int kind) {
  insert_assoc(self->memo, memo_key(self, expr, context), PTR_FROM_INT(kind));
}

int MasterLogicRecognizer_lookup_memo(MasterLogicRecognizer_ptr self, node_ptr expr, node_ptr context) {
  return static_cast<int>(reinterpret_cast<intptr_t>(find_assoc(self->memo, memo_key(self, expr, context))));
}

int LogicRecognizerBase_recognize(LogicRecognizerBase_ptr self, node_ptr expr, node_ptr context) {
  return self->recognize(expr, context);
}

LogicRecognizerBase_ptr LogicRecognizerCore_create(VamorEnv* env) { return new LogicRecognizerCore(env); }
