// Reading scenario files: message sequences (MS) of processes, their
// conjunctions (MSC), the extended chart (ESMC) and abstraction hints,
// optionally through the preprocessors of "pp_list". The parse tree is a
// CONS list of definition nodes, newest first. The reader is not re-entrant.
#pragma once

#include "core/node/node.h"

class VamorEnv;

/* Node kinds of the parse tree (left / right children):
   MS((name . process), steps)   MSC(name, MS names)   ESMC(name, items)
   EVENT_ITEM(EVENT(name), EVENT_CONDITION(c))   NEXT_EVENT_CONDITION(c)
   ABSTRACTION(MS name, items)   PREDICATE / MIRROR / BOUND(NUMBER index, e) */
enum KorlixScenarioNodeType {
  SCENARIO_MS = 8201,
  SCENARIO_MSC = 8202,
  SCENARIO_ESMC = 8203,
  SCENARIO_EVENT_ITEM = 8204,
  SCENARIO_EVENT_CONDITION = 8205,
  SCENARIO_NEXT_EVENT_CONDITION = 8206,
  SCENARIO_ABSTRACTION = 8207,
  SCENARIO_PREDICATE = 8208,
  SCENARIO_MIRROR = 8209,
  SCENARIO_BOUND = 8210,
};

enum KorlixScenarioParseMode { KORLIX_SCENARIO_DEFINITIONS = 0, KORLIX_SCENARIO_COMMAND = 1 };

/* The result of the last successful parse. */
extern node_ptr korlix_scenario_parsed_tree;

/* Sets "input_file" to the path (kept afterwards, so later error headers
   name the scenario) and parses it; the definitions, or null on failure. */
node_ptr KorlixScenario_load(VamorEnv* env, const char* path);
int kor_lix_scenario_parse_file(VamorEnv* env, const char* path);
/* 0 on success, 1 when the parser refused the text. Opening, preprocessing
   and scanner errors go through the error manager ("Parser error"). */
int kor_lix_scenario_parse_file_in_mode(VamorEnv* env, const char* path, int mode);
int kor_lix_scenario_parse_string(VamorEnv* env, const char* text);
