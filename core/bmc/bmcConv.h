// Conversion between booleanized expressions and untimed BEs, and back
// from BEs to expressions over timed variables (next operators).
#ifndef CORE_BMC_BMC_CONV_H
#define CORE_BMC_BMC_CONV_H

#include "core/be/be.h"
#include "core/node/node.h"
#include "core/utils/assoc.h"

class BeEnc;

be_ptr Bmc_Conv_Bexp2Be(BeEnc* enc, node_ptr bexp);
node_ptr Bmc_Conv_BexpList2BeList(BeEnc* enc, node_ptr bexp_list);
node_ptr Bmc_Conv_Be2Bexp(BeEnc* enc, be_ptr be);

class BddEnc;
/* A simple (current-state) or next expression written as text, as an
   untimed BE, booleanized through the BDD encoder when given; the parsed
   expression goes to `expr` when given. A text that does not parse or
   type-check stops the command through the error manager. */
be_ptr Bmc_Utils_simple_str_to_be(BeEnc* enc, BddEnc* bdd_enc, const char* text, node_ptr* expr = nullptr);
be_ptr Bmc_Utils_next_str_to_be(BeEnc* enc, BddEnc* bdd_enc, const char* text, node_ptr* expr = nullptr);

/* The memo table of that name ("bcbh", "btlh") kept on the encoder's symbol
   table. Its entries are BEs of the encoder's BE manager: the table is
   emptied whenever it is reached through another BE manager, so a memo
   never hands out a BE of a manager that no longer exists. */
hash_ptr Bmc_memo_hash(BeEnc* enc, const char* name);

#endif
