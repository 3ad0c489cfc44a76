// Trace labels: "trace.state" names of steps.
#include "core/trace/TraceLabel.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/trace/traceInt.h"

using namespace trace_int;

// Packs a trace index and a state index into one shared node and reads them back, and turns text
// such as "2.-1" into such a node by parsing it, checking the int range and passing 0-based
// numbers to the same constructor.
TraceLabel TraceLabel_create(VamorEnv* env, int trace_index, int state_index) {
  NodeMgr_ptr nm = nodes(env);
  return NodeMgr_find_node(nm, DOT, NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(trace_index), nullptr),
                           NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(state_index), nullptr));
}

int TraceLabel_get_trace(TraceLabel self) { return NODE_TO_INT(car(car(self))); }
int TraceLabel_get_state(TraceLabel self) { return NODE_TO_INT(car(cdr(self))); }

TraceLabel TraceLabel_create_from_string(VamorEnv* env, const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return TRACE_LABEL_INVALID;
  // strtol reports overflow through errno and does not clear it on success, so a stale value has
  // to go first.
  errno = 0;
  char* end = nullptr;
  const long trace = std::strtol(p, &end, 10);
  if (errno != 0 || trace > INT_MAX) return TRACE_LABEL_INVALID;
  p = end;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '.') return TRACE_LABEL_INVALID;
  ++p;
  while (*p == ' ' || *p == '\t') ++p;
  if (!(std::isdigit(static_cast<unsigned char>(*p)) ||
        (*p == '-' && std::isdigit(static_cast<unsigned char>(p[1])))))
    return TRACE_LABEL_INVALID;
  errno = 0;
  const long state = std::strtol(p, &end, 10);
  // The lower bound leaves room for the subtraction of 1 below, which would overflow on INT_MIN.
  if (errno != 0 || state > INT_MAX || state < INT_MIN + 1) return TRACE_LABEL_INVALID;
  p = end;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '\0') return TRACE_LABEL_INVALID;
  // "2.3" gives (1, 2) and "2.-1" gives (1, -2). "2.0" also parses, to state -1, which
  // TraceMgr_is_valid_trace_label refuses.
  return TraceLabel_create(env, static_cast<int>(trace) - 1, static_cast<int>(state) - 1);
}
