// What the dynamics code asks of the SMT add-on and of the hybrid add-on's
// utilities: the SMT encoder, its stack over a symbol table, model
// enumeration, and fresh flag variables.
#pragma once

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/models/drevModels.h"
#include "addons/korlix/utils/korlixFlagsUtils.h"
#include "addons/korlix/utils/korlixSmtUtils.h"
