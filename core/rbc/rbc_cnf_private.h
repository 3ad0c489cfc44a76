// The polarity-aware conversion, called by Rbc_Convert2Cnf.
#ifndef CORE_RBC_RBC_CNF_PRIVATE_H
#define CORE_RBC_RBC_CNF_PRIVATE_H

#include "core/rbc/rbc_private.h"

int rbc_cnf_sheridan(RbcManager* m, Rbc* f, int polarity, Slist* clauses, Slist* vars, int* literal);

#endif
