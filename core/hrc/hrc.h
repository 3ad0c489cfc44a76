/* The hierarchy package: writing the module-instance hierarchy back as SMV
   modules, and its shell commands. */
#ifndef CORE_HRC_HRC_H
#define CORE_HRC_HRC_H

#include <cstdio>

#include "core/node/Set.h"
#include "core/node/node.h"

class VamorEnv;
class HrcNode;

/* The formats of the hierarchy dumps. */
enum HrcDumpFormat { HRC_DUMP_FORMAT_INVALID = 0, HRC_DUMP_FORMAT_DEBUG = 1,
                     HRC_DUMP_FORMAT_SMV = 2, HRC_DUMP_FORMAT_XML = 3 };

/* "debug", "smv" or "xml"; null for any other value. */
const char* Hrc_dump_format_to_name(int format);
/* The exact (case-sensitive) name of a format, or 0. */
int Hrc_dump_format_from_name(const char* name);
/* "debug, smv, xml". */
const char* Hrc_dump_format_names();

/* What a sub-hierarchy needs of its surroundings, gathered when it is
   localised: its variables, DEFINEs and the formal parameters (shared
   names) with their actual parameters.  The record owns its sets. */
struct HrcLocalizationInfo {
  NodeMgr_ptr nodes;
  Set_t variables;
  Set_t defines;
  Set_t formal_parameters;
  Set_t actual_parameters;
};
HrcLocalizationInfo* HrcLocalizationInfo_create(NodeMgr_ptr nodes);
void HrcLocalizationInfo_destroy(HrcLocalizationInfo* self);
void HrcLocalizationInfo_add_variable(HrcLocalizationInfo* self, node_ptr name);
void HrcLocalizationInfo_add_define(HrcLocalizationInfo* self, node_ptr name);
void HrcLocalizationInfo_add_parameter(HrcLocalizationInfo* self, node_ptr formal, node_ptr actual);
bool HrcLocalizationInfo_is_parameter(HrcLocalizationInfo* self, node_ptr name);
NodeMgr_ptr HrcLocalizationInfo_get_node_manager(HrcLocalizationInfo* self);
Set_t HrcLocalizationInfo_get_variables(HrcLocalizationInfo* self);
Set_t HrcLocalizationInfo_get_defines(HrcLocalizationInfo* self);
Set_t HrcLocalizationInfo_get_formal_parameters(HrcLocalizationInfo* self);
Set_t HrcLocalizationInfo_get_actual_parameters(HrcLocalizationInfo* self);

/* A new instance name for `node`: its module name, joined with the printed
   `suffix` as "module_suffix" when given; every "." and double quote
   becomes "_", and a name that held a double quote is quoted. */
node_ptr hrc_node_make_instance_name(HrcNode* node, node_ptr suffix);
/* The members of `names` that lie strictly below `prefix` (the prefix is
   reached by following left children at least once), in set order. */
Set_t hrc_utils_filter_names_by_prefix(Set_t names, node_ptr prefix);
/* `name` with `prefix` removed from its innermost left end. */
node_ptr hrc_utils_remove_name_prefix(NodeMgr_ptr nodes, node_ptr name, node_ptr prefix);

/* Writes `root` and, once each, the module of every instance below it.
   With `append_suffix`, "_hrc" is appended to every module name but the
   root's and to the module type of every instance.  Returns 0. */
int Hrc_write_model_smv(HrcNode* root, FILE* out, bool append_suffix);

/* Dumps the environment's hierarchy in `format` on `out`, which the dump
   closes unless it is the environment's output or error stream (or
   `keep_stream` is set).  0, or 1 when an error ended the dump. */
int Hrc_dump_model(VamorEnv* env, int format, FILE* out, bool append_suffix, bool use_indentation,
                   bool keep_stream = false);

/* Registers / removes "hrc_write_model" and "hrc_dump_model". */
void Hrc_add_commands(VamorEnv* env);
void Hrc_remove_commands(VamorEnv* env);

#endif
