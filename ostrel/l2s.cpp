#include "ostrel/l2s.h"

#include <map>

#include "ostrel/factory.h"

namespace ostrel {

L2S::L2S(const std::string &name, const Options &opts, Model &m, int32_t property)
    : inner_name(name), options(opts), source(&m), property_index(uint64_t(property)),
      model(std::make_unique<Model>()) {}

L2S::~L2S() {
  inner.reset();
  model.reset();
}

int L2S::prove() {
  return stop_on_interrupt([&]() -> int {
    if (!setup()) return 2;
    return inner->prove();
  });
}

std::vector<std::pair<std::string, std::string>> L2S::get_stats() {
  return inner ? inner->get_stats() : std::vector<std::pair<std::string, std::string>>{};
}

AigEdge L2S::fresh_var() { return model->aig().make_var(model->next_var_id++); }

AigEdge L2S::or_(AigEdge a, AigEdge b) { return aig_not(model->aig().make_and(aig_not(a), aig_not(b))); }

AigEdge L2S::equiv(AigEdge a, AigEdge b) {
  AigManager &m = model->aig();
  return or_(m.make_and(aig_not(a), aig_not(b)), m.make_and(a, b));
}

AigEdge L2S::all_equal(const std::vector<AigEdge> &a, const std::vector<AigEdge> &b) {
  AigEdge eq = model->aig().aig_true();
  for (size_t i = 0; i < a.size(); i++) eq = model->aig().make_and(eq, equiv(a[i], b[i]));
  return eq;
}

std::vector<AigEdge> L2S::next_of(const std::vector<AigEdge> &latches) {
  std::vector<AigEdge> out;
  out.reserve(latches.size());
  for (AigEdge l : latches) out.push_back(model->next(l));
  return out;
}

void L2S::add_guessed_shadows(size_t n) {
  for (size_t i = 0; i < n; i++) {
    AigEdge s = fresh_var();
    shadows.push_back(s);
    model->add_latch(s, s, s);
  }
}

AigEdge L2S::justice() { return aig_not(model->properties()[property_index].edge); }

bool L2S::setup() {
  if (property_index >= source->properties().size() || source->properties()[property_index].kind != 1) return false;
  const int32_t k = options.l2s_kind;
  if (k < 0 || k > 2) return false;
  // Inner prover first: it may refer to the model about to be replaced.
  inner.reset();
  model = std::make_unique<Model>();
  source->copy_to(*model);
  shadows.clear();
  save = 0;
  AigEdge bad = k == 0 ? encode_save() : k == 1 ? encode_guess_next() : encode_guess();
  model->add_property(aig_not(bad), 0);
  inner.reset(create_prover(inner_name, options, *model, int32_t(model->properties().size() - 1)));
  if (!inner) return false;
  if (callback) inner->set_search_bound_callback(callback);
  return true;
}

// Shadows copy the state whenever the input `save` is set; a loop is closed
// when the next state equals the saved one and J was seen since the save.
AigEdge L2S::encode_save() {
  AigManager &m = model->aig();
  const std::vector<AigEdge> latches = model->latches();
  save = fresh_var();
  model->add_input(save);
  for (AigEdge l : latches) {
    AigEdge s = fresh_var();
    shadows.push_back(s);
    model->add_latch(s, l, or_(m.make_and(aig_not(save), s), m.make_and(save, l)));
  }
  AigEdge j = justice();
  AigEdge t = fresh_var();
  model->add_latch(t, m.aig_false(), or_(j, m.make_and(aig_not(save), t)));
  return m.make_and(all_equal(next_of(latches), next_of(shadows)), model->next(t));
}

// Shadows hold a state guessed at the start; t: it has been visited; f: J
// seen at or after the first visit.
AigEdge L2S::encode_guess_next() {
  AigManager &m = model->aig();
  const std::vector<AigEdge> latches = model->latches();
  add_guessed_shadows(latches.size());
  AigEdge t = fresh_var();
  AigEdge eq = all_equal(latches, shadows);
  model->add_latch(t, m.aig_false(), or_(eq, t));
  AigEdge f = fresh_var();
  model->add_latch(f, m.aig_false(), or_(m.make_and(justice(), or_(eq, t)), f));
  return m.make_and(all_equal(next_of(latches), shadows), model->next(f));
}

AigEdge L2S::encode_guess() {
  AigManager &m = model->aig();
  const std::vector<AigEdge> latches = model->latches();
  add_guessed_shadows(latches.size());
  AigEdge eq = all_equal(latches, shadows);
  AigEdge t = fresh_var();
  model->add_latch(t, m.aig_false(), or_(eq, t));
  AigEdge f = fresh_var();
  model->add_latch(f, m.aig_false(), or_(m.make_and(justice(), or_(eq, t)), f));
  return m.make_and(eq, f);
}

int L2S::get_counterexample(std::vector<Cube> &out) {
  if (!inner) return -2;
  std::vector<Cube> trace;
  if (inner->get_counterexample(trace) != -1 || trace.empty()) return -2;
  // Values by variable id of each step.
  std::vector<std::map<int32_t, bool>> values(trace.size());
  for (size_t k = 0; k < trace.size(); k++)
    for (AigEdge e : trace[k]) values[k][aig_var(e)] = !aig_is_neg(e);
  auto value_at = [&values](size_t k, int32_t var) -> const bool * {
    auto it = values[k].find(var);
    return it == values[k].end() ? nullptr : &it->second;
  };
  const std::vector<AigEdge> &latches = source->latches();
  const size_t n = trace.size();
  int result = -2;
  // With the save input, the run returns to the state of the last step that
  // saved: the shadows hold it from the step after on, and a save in the
  // last step closes the loop on that step. That step is known when every
  // step after it says it does not save: the shadows' values of the last
  // step do not always tell it (a prover that checks the property some steps
  // ahead gave a last step with half of them, and the first step agreeing
  // with the rest was taken for the loop's).
  if (save)
    for (size_t k = n; k-- > 0;) {
      const bool *s = value_at(k, aig_var(save));
      if (!s) break;
      if (*s) {
        result = int(k);
        break;
      }
    }
  // Otherwise the loop starts at the first step in the state the run returns
  // to: the shadows' values (guessed shadows keep theirs all along, so any
  // step may give them; saved ones those of the last step).
  std::map<int32_t, bool> loop;
  if (result == -2)
    for (size_t i = 0; i < shadows.size() && i < latches.size(); i++)
      for (size_t k = n; k-- > 0;) {
        if (const bool *v = value_at(k, aig_var(shadows[i]))) {
          loop[aig_var(latches[i])] = *v;
          break;
        }
        if (save) break;
      }
  const int32_t limit = source->next_var_id;
  for (size_t k = 0; k < trace.size(); k++) {
    if (result == -2) {
      bool match = true;
      for (AigEdge l : latches) {
        const bool *a = value_at(k, aig_var(l));
        auto b = loop.find(aig_var(l));
        if (a && b != loop.end() && *a != b->second) match = false;
      }
      if (match) result = int(k);
    }
    Cube step;
    for (AigEdge e : trace[k]) {
      if (aig_var(e) >= limit) break;
      AigEdge v = source->aig().make_var(aig_var(e));
      step.push_back(aig_is_neg(e) ? aig_not(v) : v);
    }
    out.push_back(step);
  }
  if (options.l2s_kind == 2 && !out.empty()) out.pop_back();
  return result;
}

}  // namespace ostrel
