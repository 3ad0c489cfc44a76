// Whole-trace operations: copy, equality, concatenation and completeness.
#include <cstring>

#include "core/trace/Trace.h"
#include "core/trace/TraceStep.h"
#include "core/trace/traceInt.h"

using namespace trace_int;

// Copies, compares, joins and checks traces by walking their linked steps and the value arrays
// hung on them. A value array is indexed by a symbol's position within its section, and a null
// array or entry means no value. Two traces may order the same symbols differently, so comparison
// and joining first require equal languages and then translate positions through symbolIndex.
// Trace_copy leaves its source alone, whereas Trace_concat consumes its second trace.
#define TRACE_OPS_SRC "trace/TraceOps.cpp"

namespace {

// Copies position by position, so both traces must number the section's symbols alike; Trace_copy
// creates dst from the symbol list of src. An absent source array leaves the target as it is.
void copy_values(const Trace* src, node_ptr* from, Trace_ptr dst, node_ptr** to, TraceSection section) {
  if (from == nullptr) return;
  if (*to == nullptr) *to = trace_values_new(dst, section);
  for (unsigned i = 0; i < src->counts[section]; ++i) (*to)[i] = from[i];
}

// An absent array counts as all nulls, so it equals an array without values. Values are compared
// as node pointers. Just the symbols of a are visited, so same_language must have held first.
bool same_values(const Trace* a, const node_ptr* va, const Trace* b, const node_ptr* vb, TraceSection section) {
  // compared symbol by symbol: the two languages may list symbols apart
  for (unsigned i = 0; i < a->counts[section]; ++i) {
    node_ptr s = a->sectionSymbols[section][i];
    auto j = b->symbolIndex.find(s);
    if (j == b->symbolIndex.end()) return false;
    node_ptr x = va != nullptr ? va[i] : nullptr;
    node_ptr y = vb != nullptr ? vb[j->second] : nullptr;
    if (x != y) return false;
  }
  return true;
}

// Order does not matter. The equal lengths rule out extra symbols in b, which the loop over a's
// symbols would miss: {x, y} against {x, y, z} fails at once.
bool same_language(const Trace* a, const Trace* b) {
  if (NodeList_get_length(a->symbols) != NodeList_get_length(b->symbols)) return false;
  for (const auto& [s, section] : a->symbolSection) {
    auto it = b->symbolSection.find(s);
    if (it == b->symbolSection.end() || it->second != section) return false;
  }
  return true;
}

}  // namespace

// until_here is null for the whole trace, or the last step of self to include.
Trace_ptr Trace_copy(Trace_ptr self, TraceIter until_here, bool is_volatile) {
  Trace_ptr copy = self->allowBits
                       ? Trace_create_allow_bits(self->st, Trace_get_desc(self), self->type, self->symbols, is_volatile)
                       : Trace_create(self->st, Trace_get_desc(self), self->type, self->symbols, is_volatile);
  copy_values(self, self->frozenValues, copy, &copy->frozenValues, TRACE_SECTION_FROZEN_VAR);
  TraceIter to = Trace_first_iter(copy);
  for (TraceIter from = self->first; from != nullptr; from = from->next) {
    copy_values(self, from->state, copy, &to->state, TRACE_SECTION_STATE_VAR);
    copy_values(self, from->input, copy, &to->input, TRACE_SECTION_INPUT_VAR);
    // Relies on the seven define sections following TRACE_SECTION_STATE_DEFINE without a gap, in
    // the order of the defines array.
    for (int k = 0; k < 7; ++k)
      copy_values(self, from->defines[k], copy, &to->defines[k],
                  static_cast<TraceSection>(TRACE_SECTION_STATE_DEFINE + k));
    to->loopback = from->loopback;
    // Left before a step is appended, or the copy would end in an extra empty step.
    if (from == until_here || from->next == nullptr) break;
    to = Trace_append_step(copy);
  }
  // the transitional defines of the last copied step describe a transition
  // that the copy does not have
  if (until_here != nullptr && until_here->next != nullptr)
    for (int k = 1; k < 7; ++k) {
      delete[] copy->last->defines[k];
      copy->last->defines[k] = nullptr;
    }
  // Loopback flags are kept for a frozen trace, so the mark is set directly; the copy of an
  // unfrozen one starts with the flags cleared.
  if (self->frozen) {
    copy->frozen = true;
  } else {
    for (TraceIter s = copy->first; s != nullptr; s = s->next) s->loopback = false;
  }
  return copy;
}

// Compares language, frozen values, inputs, states and loopbacks. Defines, description, type and
// the frozen mark do not count, so traces that differ just there are equal.
bool Trace_equals(Trace_ptr self, Trace_ptr other) {
  if (self == other) return true;
  if (self == nullptr || other == nullptr) return false;
  if (self->length != other->length) return false;
  if (!same_language(self, other)) return false;
  if (!same_values(self, self->frozenValues, other, other->frozenValues, TRACE_SECTION_FROZEN_VAR)) return false;
  // The equal lengths checked above keep b from running out before a.
  for (TraceIter a = self->first, b = other->first; a != nullptr; a = a->next, b = b->next) {
    if (!same_values(self, a->input, other, b->input, TRACE_SECTION_INPUT_VAR)) return false;
    if (!same_values(self, a->state, other, b->state, TRACE_SECTION_STATE_VAR)) return false;
    if (Trace_step_is_loopback(self, a) != Trace_step_is_loopback(other, b)) return false;
  }
  return true;
}

// Appends the steps of *other to self and destroys the rest of it, setting the caller's pointer to
// null. With a null *other, self is just thawed and returned.
Trace_ptr Trace_concat(Trace_ptr self, Trace_ptr* other) {
  Trace_thaw(self);
  Trace_ptr t2 = *other;
  if (t2 == nullptr) return self;
  VamorEnv* env = self->environment();
  if (!same_language(self, t2))
    ErrorMgr_internal_error(errmgr(env), "%s:%d:%s: Trace languages mismatch detected. [L(t1) != L(t2)]",
                            TRACE_OPS_SRC, __LINE__, __func__);
  // A registered trace belongs to the manager, which would be left with a dangling pointer once
  // the trace is destroyed here.
  if (Trace_is_registered(t2))
    ErrorMgr_internal_error(errmgr(env), "%s:%d:%s: Cannot concatenate a registered trace", TRACE_OPS_SRC,
                            __LINE__, __func__);
  for (unsigned i = 0; i < self->counts[TRACE_SECTION_FROZEN_VAR]; ++i) {
    node_ptr s = self->sectionSymbols[TRACE_SECTION_FROZEN_VAR][i];
    // self's own value wins; the other trace fills in what is missing.
    if (self->frozenValues[i] == nullptr) self->frozenValues[i] = t2->frozenValues[t2->symbolIndex[s]];
  }
  // Steps move over only when both traces index their sections alike; the
  // languages are equal, so the indexes are rebuilt when the order differs.
  TraceStep* head = t2->first;
  // The first step of t2 stays behind, so lengths add up: 2 and 3 give length 5, that is 6 steps.
  TraceStep* moved = head->next;
  for (TraceStep* s = moved; s != nullptr; s = s->next) {
    auto remap = [&](node_ptr*& arr, TraceSection section) {
      if (arr == nullptr) return;
      node_ptr* fresh = trace_values_new(self, section);
      for (unsigned i = 0; i < t2->counts[section]; ++i)
        fresh[self->symbolIndex[t2->sectionSymbols[section][i]]] = arr[i];
      // If self orders x, y and t2 orders y, x, entry 0 of the old array goes to entry 1 of the
      // new one. The old array can go once its values are moved.
      delete[] arr;
      arr = fresh;
    };
    remap(s->state, TRACE_SECTION_STATE_VAR);
    remap(s->input, TRACE_SECTION_INPUT_VAR);
    for (int k = 0; k < 7; ++k) remap(s->defines[k], static_cast<TraceSection>(TRACE_SECTION_STATE_DEFINE + k));
  }
  if (moved != nullptr) {
    moved->prev = self->last;
    self->last->next = moved;
    self->last = t2->last;
    self->length += t2->length;
    // t2 is cut back to its first step, so that destroying it does not free the steps now linked
    // into self.
    head->next = nullptr;
    t2->last = head;
    t2->length = 0;
  }
  Trace_destroy(t2);
  *other = nullptr;
  return self;
}

// True when each step has a value for each of vars, inputs of the first step excepted. With report
// set it prints at most one problem per step, and the result is the same without it.
bool Trace_is_complete(Trace_ptr self, NodeList_ptr vars, bool report) {
  StreamMgr* s = streams(self->environment());
  bool result = true;
  int n = 1;
  for (TraceIter step = self->first; step != nullptr; step = step->next, ++n) {
    for (ListIter_ptr i = NodeList_first_iter(vars); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
      node_ptr v = NodeList_elem_at(vars, i);
      // Tested before the section and value lookups, which are for symbols of the trace's
      // language.
      if (!Trace_symbol_in_language(self, v)) {
        if (report) {
          StreamMgr_print_error(s, "Variable does not belong to trace language : ");
          StreamMgr_nprint_error(s, wff_printer(self->environment()), "%N\n", v);
        }
        result = false;
        break;
      }
      // An input belongs to the transition into its step, and nothing leads into the first one.
      if (step == self->first && trace_symbol_get_section(self, v) == TRACE_SECTION_INPUT_VAR) continue;
      if (Trace_step_get_value(self, step, v) != nullptr) {
        // With vars x, y and y missing at steps 2 and 3, step 2 is reported; at step 3 the check
        // stops at x, which has a value.
        if (!result) break;  // after a failure only the first needed value is looked at
        continue;
      }
      if (report) {
        StreamMgr_print_error(s, "Trace is missing a value for variable at step %d : ", n);
        StreamMgr_nprint_error(s, wff_printer(self->environment()), "%N\n", v);
      }
      result = false;
      break;
    }
  }
  return result;
}
