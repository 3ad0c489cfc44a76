// A fixture model of tests/e2e/korlix/bmc taken through the pipeline to the
// monolithic machine, and the user's properties carried there.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "core/cmd/cmd.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "korlix_fixture.h"

class KorlixMonoTest : public KorlixTest {
 protected:
  /* A discrete network (compiled with -d) unless `hybrid`, which is untimed
     with global time; -r to async2sync with `avoid_global_stutter`. */
  void load(const std::string& model, bool avoid_global_stutter = false, bool hybrid = false) {
    load_text(model, read_source("tests/e2e/korlix/bmc/" + model), avoid_global_stutter, hybrid);
  }
  /* The same for a model given as text (written to the scratch folder as
     `name`). */
  void load_text(const std::string& name, const std::string& text, bool avoid_global_stutter, bool hybrid) {
    const std::string path = write_file(name, text);
    std::vector<std::string> lines = {"korlix_read_model -i " + path};
    if (hybrid) {
      lines.push_back("korlix_compile_model");
      lines.push_back("korlix_untime_network -m timed");
    } else {
      lines.push_back("korlix_compile_model -d");
    }
    lines.push_back(avoid_global_stutter ? "korlix_async2sync_network -r" : "korlix_async2sync_network");
    lines.push_back("korlix_net2mono");
    run_or_stop(lines);
    mono = KorlixTranslate_get_net2mono_env(env);
  }
  /* Property `index` of the user's model, carried into the monolithic
     environment. */
  Prop* prop(int index) {
    KorlixTranslateCompositeMap* map = KorlixTranslate_get_dst_map(env);
    Prop* p = PropDb_get_prop_at_index(static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB)), index);
    Prop* t = KorlixTranslate_translate_prop(env, nullptr, map, p);
    KorlixTranslateMap_destroy(map);
    return t;
  }
  VamorEnv* mono = nullptr;
};
