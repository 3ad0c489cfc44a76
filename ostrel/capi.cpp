#include "ostrel/capi.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

#include "aiger/aiger.h"
#include "ostrel/factory.h"

namespace {

class CSearchBoundCallback : public ostrel::Prover::SearchBoundCallback {
 public:
  CSearchBoundCallback(ostrel_search_bound_fn fn, void *data) : fn_(fn), data_(data) {}
  void operator()(int bound) override { fn_(bound, data_); }

 private:
  ostrel_search_bound_fn fn_;
  void *data_;
};

}  // namespace

struct ostrel_handle {
  ostrel::Model model;
  ostrel::Options options;
  // Every proof works on its own copy of the loaded model, so that provers
  // that extend their model (K-liveness) leave the handle's model as loaded.
  std::unique_ptr<ostrel::Model> proof_model;
  std::unique_ptr<ostrel::Prover> prover;
  int32_t status = -1;
  bool loaded = false;
  int32_t property = -1;
  std::string text;
  std::unique_ptr<ostrel::Prover::SearchBoundCallback> callback;
  std::vector<ostrel::Cube> lemmas;

  void run_prover(int32_t p);
};

void ostrel_handle::run_prover(int32_t p) {
  prover.reset();
  proof_model.reset();
  property = p;
  status = -1;
  proof_model = std::make_unique<ostrel::Model>();
  model.copy_to(*proof_model);
  // Lemmas are edges of the handle's model: rebuild them in the copy.
  std::vector<ostrel::Cube> lem;
  for (const ostrel::Cube &c : lemmas) {
    ostrel::Cube d;
    for (ostrel::AigEdge e : c) {
      ostrel::AigEdge v = proof_model->aig().make_var(ostrel::aig_var(e));
      d.push_back(ostrel::aig_is_neg(e) ? ostrel::aig_not(v) : v);
    }
    lem.push_back(d);
  }
  prover.reset(ostrel::create_prover(options.algorithm, options, *proof_model, p));
  if (!prover) return;
  if (callback) prover->set_search_bound_callback(callback.get());
  prover->set_initial_lemmas(lem);
  int r = prover->prove();
  status = r == 1 ? 0 : r == 0 ? 1 : 2;
}

extern "C" {

ostrel_handle *ostrel_create(void) {
  try {
    return new ostrel_handle;
  } catch (...) {
    return nullptr;
  }
}

void ostrel_destroy(ostrel_handle *h) {
  if (!h) return;
  h->callback.reset();
  h->prover.reset();
  h->proof_model.reset();
  delete h;
}

int ostrel_set_option(ostrel_handle *h, const char *name, const char *value) {
  if (!h || !name || !value) return -1;
  try {
    return h->options.set(name, value) ? 0 : -1;
  } catch (const ostrel::Options::error &) {
    return -1;
  }
}

const char *ostrel_get_option(ostrel_handle *h, const char *name) {
  if (!h || !name) return nullptr;
  try {
    h->text = h->options.get(name);
    return h->text.c_str();
  } catch (const ostrel::Options::error &) {
    return nullptr;
  }
}

static char *dup_text(const std::string &s) {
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
  if (!h || !record || h->loaded) return -1;
  try {
    if (h->model.load_aiger(record) != 1) return -1;
  } catch (...) {
    return -1;
  }
  h->loaded = true;
  if (h->options.verbosity > 0)
    std::cout << "initialized model with " << h->model.latches().size() << " latches, " << h->model.inputs().size()
              << " inputs and " << h->model.properties().size() << " properties" << std::endl;
  return 0;
}

int ostrel_prove(ostrel_handle *h, int32_t property) {
  if (!h || !h->loaded) return -1;
  if (uint32_t(property) >= h->model.properties().size()) return -1;
  try {
    h->run_prover(property);
  } catch (...) {
    h->status = -1;
    return -1;
  }
  return h->status;
}

int32_t *ostrel_get_witness(ostrel_handle *h) {
  if (!h || !h->prover) return nullptr;
  std::vector<ostrel::Cube> lists;
  int loop = -1;
  try {
    if (h->status == 1) {
      loop = h->prover->get_counterexample(lists);
      if (loop == -2) return nullptr;
    } else if (h->status == 0 || h->status == 2) {
      if (!h->prover->get_invariant(lists)) return nullptr;
    } else {
      return nullptr;
    }
  } catch (...) {
    return nullptr;
  }
  size_t size = 2;
  for (const ostrel::Cube &c : lists) size += std::max<size_t>(c.size(), 1) + 1;
  int32_t *out = static_cast<int32_t *>(std::malloc(sizeof(int32_t) * size));
  if (!out) return nullptr;
  size_t k = 0;
  if (h->status == 1 && loop >= 0) out[k++] = loop;
  const int32_t maxvar = h->model.aiger_maxvar;
  for (const ostrel::Cube &c : lists) {
    size_t start = k;
    for (ostrel::AigEdge e : c) {
      int32_t v = ostrel::aig_var(e);
      if (v > maxvar || v <= 0) continue;
      out[k++] = 2 * v + (ostrel::aig_is_neg(e) ? 1 : 0);
    }
    if (k == start) out[k++] = 1;
    out[k++] = 0;
  }
  out[k++] = 0;
  return out;
}

char **ostrel_get_stats(ostrel_handle *h) {
  if (!h || !h->prover) return nullptr;
  auto stats = h->prover->get_stats();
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
  if (!h || !lits) return -1;
  h->lemmas.clear();
  if (lits[0] == 0 && lits[1] == 0) return 0;
  h->lemmas.emplace_back();
  for (size_t i = 0;; i++) {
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
    if (c.empty()) return -1;
  return 0;
}

int ostrel_set_search_bound_callback(ostrel_handle *h, ostrel_search_bound_fn fn, void *user_data) {
  if (!h) return -1;
  h->callback.reset();
  if (fn) h->callback = std::make_unique<CSearchBoundCallback>(fn, user_data);
  return 0;
}

void ostrel_free(void *p) { std::free(p); }

}  // extern "C"
