/* Models restricted to the cone of influence of properties: one SMV model
   per group of properties that share a cone, or just the variables of each
   cone (command write_coi_model). */
#ifndef CORE_COMPILE_COMPILE_WRITE_COI_H
#define CORE_COMPILE_COMPILE_WRITE_COI_H

#include "core/prop/Prop.h"

class VamorEnv;
class FlatHierarchy;

/* Writes every group of properties of `type` (Prop_NoType: every property)
   that share a cone of influence, in ascending order of cone size: on the
   output stream, or in the files "<file_name>.0", "<file_name>.1", ...
   With `vars_only` only the variables of each cone are listed.  0, or 1
   when a file cannot be created (the groups written before stay). */
int Compile_write_properties_coi(VamorEnv* env, FlatHierarchy* hierarchy, Prop_Type type,
                                 bool vars_only, const char* file_name);

#endif
