/*
 * Wraps the model, options and provers in an opaque handle behind plain C functions. A model is
 * loaded once, then ostrel_prove() has run_prover() choose the model to work on, build a prover
 * and store its verdict; the witness and statistics calls read from that prover, which stays alive
 * until the next proof or the handle's end. Failures are generally reported as -1 or null, with a
 * text kept in the handle.
 */
#include "ostrel/capi.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "aiger/aiger.h"
#include "ostrel/factory.h"
#include "ostrel/live_extract.h"
#include "ostrel/simplifier.h"

namespace {

// Adapts a C function pointer to the prover's callback interface and hands the caller's data
// pointer back unchanged.
class CSearchBoundCallback : public ostrel::Prover::SearchBoundCallback {
 public:
  CSearchBoundCallback(ostrel_search_bound_fn fn, void *data) : fn_(fn), data_(data) {}
  void operator()(int bound) override { fn_(bound, data_); }

 private:
  ostrel_search_bound_fn fn_;
  void *data_;
};

}  // namespace

// Everything one C client works with. The members depend on one another, so the order in which
// they are released matters.
struct ostrel_handle {
  ostrel::Model model;
  ostrel::Options options;
  // The model of the last proof when no simplifier made one: provers that
  // extend their model (K-liveness, liveness constraint extraction) work on
  // this copy, so the handle's model stays as loaded for the next proof.
  std::unique_ptr<ostrel::Model> proof_model;
  std::unique_ptr<ostrel::Prover> prover;
  // -1 before a proof or after a failure, 0 for proved, 1 for a counterexample, 2 for undecided.
  int32_t status = -1;
  bool loaded = false;
  int32_t property = -1;
  // Backs the pointer that ostrel_get_option() returns, so the next successful call replaces that
  // text.
  std::string text;
  std::unique_ptr<ostrel::Prover::SearchBoundCallback> callback;
  std::unique_ptr<ostrel::Simplifier> simplifier;
  std::vector<ostrel::Cube> lemmas;
  // Text of the last failure of a call on this handle.
  std::string error;

  void run_prover(int32_t p);
  // Returns -1 so that a caller can record the reason and leave in one statement. Later successes
  // do not clear the text.
  int fail(const std::string &why) {
    error = why;
    return -1;
  }
};

void ostrel_handle::run_prover(int32_t p) {
  // A prover may hold a reference to its model, as BMC does, so it goes before the objects that
  // own the models.
  prover.reset();
  simplifier.reset();
  proof_model.reset();
  property = p;
  status = -1;
  const bool live = model.properties()[size_t(p)].kind == 1;
  ostrel::Model *target = nullptr;
  if (options.simpl || options.simpl_td > 0 || options.simpl_td_min > 0) {
    // Lemmas speak about the loaded model; a simplified model may lack their
    // latches or constrain them differently.
    if (!lemmas.empty()) throw std::runtime_error("initial lemmas cannot be used with model simplification");
    simplifier = std::make_unique<ostrel::Simplifier>(options, model);
    target = &simplifier->simplified_model();
    if (simplifier->decomposition_depth() > 0) {
      // The decomposed model starts after the prefix: check the prefix first.
      if (options.td_check_by_bmc && !live) {
        // The user's own minimum depth could skip bounds inside the prefix, so it is reset to 0.
        // With a decomposition depth of 4, bounds 0 to 4 are checked.
        ostrel::Options o = options;
        o.bmc_mindepth = 0;
        o.maxdepth = simplifier->decomposition_depth();
        prover.reset(ostrel::create_prover("bmc", o, *target, p));
        if (prover && prover->prove() == 0) {
          // The BMC prover is kept here because ostrel_get_witness() will ask it for the trace.
          status = 1;
          return;
        }
        prover.reset();
      }
      target = &simplifier->decomposed_model();
    }
  } else {
    proof_model = std::make_unique<ostrel::Model>();
    model.copy_to(*proof_model);
    target = proof_model.get();
  }
  // Extraction may extend the target model, so it runs before the prover is built on it.
  if (live && options.simpl_live_extract > 0) ostrel::LiveExtract(options, *target).run(uint32_t(p));
  prover.reset(ostrel::create_prover(options.algorithm, options, *target, p));
  if (!prover) throw std::runtime_error("no prover for algorithm `" + options.algorithm + "' in this build");
  if (callback) prover->set_search_bound_callback(callback.get());
  if (!lemmas.empty()) {
    // Lemmas are edges of the handle's model: rebuild them in the proof's copy.
    std::vector<ostrel::Cube> lem;
    for (const ostrel::Cube &c : lemmas) {
      lem.emplace_back();
      // The variable number carries over unchanged and the low bit of the edge keeps the negation.
      for (ostrel::AigEdge e : c) lem.back().push_back(target->aig().make_var(ostrel::aig_var(e)) ^ (e & 1));
    }
    prover->set_initial_lemmas(lem);
  }
  int r = prover->prove();
  // Provers answer 1 for proved and 0 for a counterexample; the C interface swaps the two and maps
  // the rest to 2.
  status = r == 1 ? 0 : r == 0 ? 1 : 2;
}

extern "C" {

ostrel_handle *ostrel_create(void) {
  try {
    // No exception may cross into C code, so a failed construction becomes null.
    return new ostrel_handle;
  } catch (...) {
    return nullptr;
  }
}

void ostrel_destroy(ostrel_handle *h) {
  if (!h) return;
  h->callback.reset();
  // Released by hand because a plain delete destroys members in reverse order of declaration: the
  // simplifier would go before the prover that may still refer to its model.
  h->prover.reset();
  h->simplifier.reset();
  h->proof_model.reset();
  delete h;
}

int ostrel_set_option(ostrel_handle *h, const char *name, const char *value) {
  if (!h) return -1;
  if (!name || !value) return h->fail("missing option name or value");
  try {
    // An option can be refused by a false result or by an exception; both end as -1 with a text.
    return h->options.set(name, value) ? 0 : h->fail(std::string("option `") + name + "' not accepted");
  } catch (const ostrel::Options::error &e) {
    return h->fail(e.what());
  }
}

const char *ostrel_get_option(ostrel_handle *h, const char *name) {
  if (!h) return nullptr;
  if (!name) {
    h->fail("missing option name");
    return nullptr;
  }
  try {
    h->text = h->options.get(name);
    return h->text.c_str();
  } catch (const ostrel::Options::error &e) {
    h->fail(e.what());
    return nullptr;
  }
}

static char *dup_text(const std::string &s) {
  // Uses malloc because the client releases the copy through ostrel_free(); the extra byte holds
  // the terminating zero.
  char *p = static_cast<char *>(std::malloc(s.size() + 1));
  if (p) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

char *ostrel_usage(ostrel_handle *h) {
  if (!h) return nullptr;
  std::ostringstream o;
  h->options.usage(o, "");
  return dup_text(o.str());
}

int ostrel_load_aiger(ostrel_handle *h, aiger_record *record) {
  if (!h) return -1;
  if (!record) return h->fail("no AIGER record to load");
  if (h->loaded) return h->fail("a model is already loaded");
  try {
    if (h->model.load_aiger(record) != 1) return h->fail("the AIGER record cannot be loaded");
  } catch (const std::exception &e) {
    return h->fail(std::string("the AIGER record cannot be loaded: ") + e.what());
  } catch (...) {
    return h->fail("the AIGER record cannot be loaded");
  }
  // Set only after a successful load; from then on the handle refuses another model.
  h->loaded = true;
  if (h->options.verbosity > 0)
    std::cout << "initialized model with " << h->model.latches().size() << " latches, " << h->model.inputs().size()
              << " inputs and " << h->model.properties().size() << " properties" << std::endl;
  return 0;
}

int ostrel_prove(ostrel_handle *h, int32_t property) {
  if (!h) return -1;
  if (!h->loaded) return h->fail("no model loaded");
  // The cast turns a negative index into a huge one, -1 into 4294967295, so one comparison rejects
  // both ends.
  if (uint32_t(property) >= h->model.properties().size())
    return h->fail("no property " + std::to_string(property) + " in the model");
  try {
    h->run_prover(property);
  } catch (const ostrel::Interrupted &) {
    // A stop request is no failure: the proof ends without a verdict, and the
    // prover (when one had been made) keeps its statistics for the caller.
    h->status = 2;
  } catch (const std::bad_alloc &) {
    // bad_alloc is itself a std::exception, so its handler has to come before the general one.
    h->status = -1;
    return h->fail("out of memory");
  } catch (const std::exception &e) {
    h->status = -1;
    return h->fail(e.what());
  } catch (...) {
    h->status = -1;
    return h->fail("the proof failed");
  }
  return h->status;
}

// Returns a malloc'ed array of zero-terminated literal lists closed by one more 0: the steps of a
// counterexample, or the cubes of an invariant. Null means there is none or that building it
// failed.
int32_t *ostrel_get_witness(ostrel_handle *h) {
  if (!h || !h->prover) return nullptr;
  std::vector<ostrel::Cube> lists;
  int loop = -1;
  try {
    if (h->status == 1) {
      loop = h->prover->get_counterexample(lists);
      if (loop == -2) return nullptr;
      if (h->simplifier) {
        std::vector<ostrel::Cube> steps;
        // The result needs its own vector, since complete_counterexample() clears its output
        // before reading the trace.
        h->simplifier->complete_counterexample(uint32_t(h->property), lists, loop, steps, loop);
        lists.swap(steps);
      } else if (h->proof_model && h->proof_model->properties()[size_t(h->property)].kind != 1) {
        // Throws if replaying the trace misses the violation; the handlers below turn that into
        // null.
        ostrel::settle_safety_trace(*h->proof_model, uint32_t(h->property), lists);
      }
    } else if (h->status == 0 || h->status == 2) {
      // An invariant of a simplified model may rely on the latches that
      // simplification fixed or merged: it is no invariant of the loaded model.
      if (h->simplifier && h->simplifier->changed()) {
        h->fail("no invariant of the loaded model: the proof ran on a simplified model");
        return nullptr;
      }
      if (!h->prover->get_invariant(lists)) return nullptr;
    } else {
      return nullptr;
    }
  } catch (const std::exception &e) {
    h->fail(e.what());
    return nullptr;
  } catch (...) {
    h->fail("the witness cannot be built");
    return nullptr;
  }
  // Two slots cover the loop index and the final 0. Lists of 3 and 0 literals add 4 and 2, giving
  // 8.
  size_t size = 2;
  for (const ostrel::Cube &c : lists) size += std::max<size_t>(c.size(), 1) + 1;
  int32_t *out = static_cast<int32_t *>(std::malloc(sizeof(int32_t) * size));
  if (!out) return nullptr;
  size_t k = 0;
  // The index is written for a lasso only, so the reader must know whether the trace loops before
  // parsing.
  if (h->status == 1 && loop >= 0) out[k++] = loop;
  const int32_t maxvar = h->model.aiger_maxvar;
  for (const ostrel::Cube &c : lists) {
    size_t start = k;
    for (ostrel::AigEdge e : c) {
      int32_t v = ostrel::aig_var(e);
      if (v > maxvar || v <= 0) continue;
      // Variable 3 becomes 6, or 7 when negated.
      out[k++] = 2 * v + (ostrel::aig_is_neg(e) ? 1 : 0);
    }
    // A list left empty, also by the filter above, gets the literal 1; a bare 0 would read as the
    // end of the array.
    if (k == start) out[k++] = 1;
    out[k++] = 0;
  }
  out[k++] = 0;
  return out;
}

char **ostrel_get_stats(ostrel_handle *h) {
  if (!h || !h->prover) return nullptr;
  auto stats = h->prover->get_stats();
  // Names and values alternate and a null ends the array, so two statistics take five pointers.
  // The array and each string are separate allocations for the client to free.
  char **out = static_cast<char **>(std::malloc(sizeof(char *) * (2 * stats.size() + 1)));
  if (!out) return nullptr;
  size_t k = 0;
  for (const auto &kv : stats) {
    out[k++] = dup_text(kv.first);
    out[k++] = dup_text(kv.second);
  }
  out[k] = nullptr;
  return out;
}

int ostrel_set_initial_lemmas(ostrel_handle *h, const int32_t *lits) {
  if (!h) return -1;
  if (!lits) return h->fail("no lemma list");
  // Each call replaces the earlier lemmas, and a list that starts with two zeros just removes
  // them.
  h->lemmas.clear();
  if (lits[0] == 0 && lits[1] == 0) return 0;
  h->lemmas.emplace_back();
  for (size_t i = 0;; i++) {
    // For 6 9 0 4 0 0 the cubes are {3, not 4} and {2}: a single 0 opens the next cube, a second
    // one ends the list.
    int32_t l = lits[i];
    if (l == 0) {
      if (lits[i + 1] == 0) break;
      h->lemmas.emplace_back();
      continue;
    }
    ostrel::AigEdge v = h->model.aig().make_var(l / 2);
    h->lemmas.back().push_back((l & 1) ? ostrel::aig_not(v) : v);
  }
  for (const ostrel::Cube &c : h->lemmas)
    if (c.empty()) return h->fail("empty initial lemma");
  return 0;
}

int ostrel_set_search_bound_callback(ostrel_handle *h, ostrel_search_bound_fn fn, void *user_data) {
  if (!h) return -1;
  // A null function just removes the callback. A new one reaches a prover at the next
  // ostrel_prove().
  h->callback.reset();
  if (fn) h->callback = std::make_unique<CSearchBoundCallback>(fn, user_data);
  return 0;
}

// Matches the malloc calls behind the usage text, witness and statistics.
void ostrel_free(void *p) { std::free(p); }

// The pointer may go stale at the next failure, which reassigns the text.
const char *ostrel_last_error(ostrel_handle *h) { return h ? h->error.c_str() : nullptr; }

}  // extern "C"
