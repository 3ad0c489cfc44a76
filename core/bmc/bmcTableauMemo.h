// The memo of both tableau translations: (formula, time, k, l) to the BE,
// keyed by a hash-consed CONS chain so equal keys are one node.
#ifndef CORE_BMC_BMC_TABLEAU_MEMO_H
#define CORE_BMC_BMC_TABLEAU_MEMO_H

#include "core/be/be.h"
#include "core/bmc/bmcConv.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/be/BeEnc.h"
#include "core/utils/ErrorMgr.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

class BmcTableauMemo {
 public:
  explicit BmcTableauMemo(BeEnc* enc)
      : nodes_(NodeMgr_get(enc->environment())), memo_(Bmc_memo_hash(enc, "btlh")) {}
  node_ptr key(node_ptr f, int t, int k, int l) const {
    node_ptr kl = NodeMgr_find_node(nodes_, CONS, NODE_FROM_INT(k), NODE_FROM_INT(l));
    return NodeMgr_find_node(nodes_, CONS, f, NodeMgr_find_node(nodes_, CONS, NODE_FROM_INT(t), kl));
  }
  be_ptr find(node_ptr key) const { return static_cast<be_ptr>(find_assoc(memo_, key)); }
  be_ptr store(node_ptr key, be_ptr value) const {
    insert_assoc(memo_, key, value);
    return value;
  }

 private:
  NodeMgr_ptr nodes_;
  hash_ptr memo_;
};

/* What both translations hold for one (k, l). */
struct BmcTableauBase {
  BmcTableauBase(BeEnc* enc, int k, int l)
      : enc_(enc), m_(BeEnc_get_be_manager(enc)), st_(BaseEnc_get_symb_table(enc)),
        err_(static_cast<ErrorMgr*>(VamorEnv_get_value(enc->environment(), ENV_ERROR_MANAGER))), memo_(enc),
        k_(k), l_(l), loop_(!Bmc_Utils_IsNoLoopback(l)) {}
  BeEnc* enc_;
  Be_Manager* m_;
  SymbTable_ptr st_;
  ErrorMgr* err_;
  BmcTableauMemo memo_;
  int k_, l_;
  bool loop_;
};

#endif
