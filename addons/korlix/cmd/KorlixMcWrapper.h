// Model-checking wrappers: what every verification command of the hybrid
// add-on needs around its engine. A command is given properties of the
// user's model, in the environment where it was read and compiled, while the
// engine checks a translated model that lives in a child environment of the
// translation pipeline. A wrapper binds that environment, the map that
// carries properties into it, and the engine call; it translates each
// property, runs the engine on the copy, carries verdict and counterexample
// back, and prints the verdict on the user's property.
#pragma once

#include "core/utils/object.h"

class VamorEnv;
class Prop;
class KorlixTranslateMap;
struct Olist;

class KorlixMcWrapper : public EnvObject {
 public:
  explicit KorlixMcWrapper(VamorEnv* env);
  ~KorlixMcWrapper() override;

  /* Checks the list in order; 0 when every property was handled, 1 when an
     engine run asked to stop. */
  virtual int check_properties(Olist* props);
  /* Whether the engine refuses the list before anything is checked (with
     the message): the command then fails as one that never ran, and takes
     the formula it was given out of the property database again. */
  virtual bool refuses(Olist* props);
  /* Runs the engine on one translated property: 0 when the run completed,
     non-zero to stop the list. `bound` receives the bound the verdict line
     reports. The base has no engine: calling it is an internal error. */
  virtual int call_mc(Prop* translated, int* bound);
  /* Whether the discretisation over-approximated the continuous dynamics,
     so that a counterexample of the translated model may be spurious. */
  virtual bool uses_relational_abstraction();

  bool ready = false;
  VamorEnv* mc_env = nullptr;       /* not owned */
  KorlixTranslateMap* map = nullptr; /* owned */
};

/* The engine works on the monolithic machine, where the global SMT encoder
   lives; the map is the whole pipeline's. */
class KorlixSmtMcWrapper : public KorlixMcWrapper {
 public:
  explicit KorlixSmtMcWrapper(VamorEnv* env);
};

/* The engine works on the stuttering network of the discretisation step. */
class KorlixStutterMcWrapper : public KorlixMcWrapper {
 public:
  explicit KorlixStutterMcWrapper(VamorEnv* env);
  int check_properties(Olist* props) override;
  bool refuses(Olist* props) override;
};

int KorlixMcWrapper_check_properties(KorlixMcWrapper* self, Olist* props);
bool KorlixMcWrapper_refuses(KorlixMcWrapper* self, Olist* props);
bool KorlixMcWrapper_is_ready(const KorlixMcWrapper* self);
int KorlixMcWrapper_call_mc(KorlixMcWrapper* self, Prop* translated, int* bound);
void KorlixMcWrapper_destroy(KorlixMcWrapper* self);
void KorlixSmtMcWrapper_destroy(KorlixSmtMcWrapper* self);
void KorlixStutterMcWrapper_destroy(KorlixStutterMcWrapper* self);
