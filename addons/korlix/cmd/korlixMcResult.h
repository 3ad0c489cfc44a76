// The verdict line of a verification command on the user's property, with
// its counterexample trace.
#pragma once

class VamorEnv;
class Prop;

/* "-- ", the property by its type, and what its status and trace say;
   `bound` is the bound reported when there is no verdict. */
void kor_lix_utils_print_mc_result(VamorEnv* env, Prop* prop, int bound);
