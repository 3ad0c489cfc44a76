// The fairness filter.
#include "core/bmc/bmcCheck.h"

#include <string>

#include "core/bmc/bmcRunInt.h"
#include "core/node/NodePkg.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/LogicRecognizer.h"

// Walks the list once, keeping the formulae that the recognizer classes as propositional and
// collecting the positions of the others, then logs at most one warning, worded for one offender
// or for several. The caller's list is only read.
node_ptr Bmc_CheckFairnessListForPropositionalFormulae(VamorEnv* env, node_ptr list) {
  auto* recognizer =
      static_cast<MasterLogicRecognizer_ptr>(VamorEnv_get_value(env, ENV_MASTER_LOGIC_RECOGNIZER));
  NodeMgr_ptr nodes = NodeMgr_get(env);
  node_ptr kept = nullptr;
  std::string indexes;
  int offending = 0;
  int index = 0;
  for (node_ptr l = list; l != nullptr; l = cdr(l), ++index) {
    if (MasterLogicRecognizer_recognize(recognizer, car(l), nullptr) != LOGIC_PROPOSITIONAL) {
      // The count doubles as the separator test: offenders at positions 0 and 2 give the text "0,
      // 2".
      if (offending++ > 0) indexes += ", ";
      indexes += std::to_string(index);
    } else {
      // Consing at the front builds the result backwards, so the reversal at the end is what
      // restores the input order.
      kept = NodeMgr_cons(nodes, car(l), kept);
    }
  }
  if (offending == 1)
    bmc_log(env, 0,
            "Warning!\n  One offending fairness formula contains one or more temporal operators.\n  The offending "
            "formula has been found at index [%s] into the fairness list.\n  (The first formula is located at "
            "index zero.)\n  The invalid formula will be ignored.\n",
            indexes.c_str());
  else if (offending > 1)
    bmc_log(env, 0,
            "Warning!\n  %d offending fairness formulae contain one or more temporal operators.\n  The offending "
            "formulae have been found at indexes [%s] into the fairness list.\n  (The first formula is located at "
            "index zero.)\n  All invalid formulae will be ignored.\n",
            offending, indexes.c_str());
  return node_list_reverse_in_place(kept);
}
