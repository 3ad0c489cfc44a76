/* What the property package needs of the engines and machines built beside
   it: the BDD and BE machines and the BDD checks (CTL, LTL, invariants,
   COMPUTE).  Each engine receives the environment and the property and
   writes status, number and trace into it. */
#ifndef CORE_PROP_PROP_ENGINES_H
#define CORE_PROP_PROP_ENGINES_H

#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/be/BeFsm.h"
#include "core/ltl/ltl.h"
#include "core/mc/mcCheck.h"

#endif
