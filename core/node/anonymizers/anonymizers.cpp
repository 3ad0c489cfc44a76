/*
 * Replaces identifiers in expression trees by generated atoms and can turn the result back, using
 * one two-way map for both directions. An expression goes through rewrite, which asks is_id where
 * to stop, gets names from translate, and keeps finished subtrees in one memo per direction. Map
 * keys are normalised sources, so lookups by source must normalise first. The map can be printed
 * as text lines and read again; reading gathers the pairs in a separate map and then merges them
 * through import_map, which refuses conflicts. The functions at the end forward to the methods.
 */
#include "core/node/anonymizers/anonymizers.h"

#include <cstdio>
#include <string>

#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/utils/utils.h"

/* --------------------------------------------------------------- LRU memo */

node_ptr NodeLruMemo::lookup(node_ptr key) {
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  // Splicing moves the list node without invalidating iterators, so the entry in index_ stays
  // right while the key becomes the most recent.
  order_.splice(order_.begin(), order_, it->second);
  return it->second->second;
}

void NodeLruMemo::insert(node_ptr key, node_ptr value) {
  // The constructor gives each memo half of memoization_size, so a size of 0 or 1 leaves both
  // without storage and every lookup misses.
  if (capacity_ == 0) return;
  auto it = index_.find(key);
  if (it != index_.end()) {
    it->second->second = value;
    order_.splice(order_.begin(), order_, it->second);
    return;
  }
  // Makes room before adding, so the size never passes capacity_. With capacity 2, inserting A and
  // B, looking up A and then inserting C drops B.
  if (order_.size() >= capacity_) {
    // The index entry must go first, because its key is read from the list node that pop_back
    // destroys.
    index_.erase(order_.back().first);
    order_.pop_back();
  }
  order_.emplace_front(key, value);
  index_[key] = order_.begin();
}

/* ------------------------------------------------------------------ bimap */

node_ptr NodeBiMap::image(node_ptr src) const {
  auto it = forward_.find(src);
  return it == forward_.end() ? nullptr : it->second;
}

node_ptr NodeBiMap::source(node_ptr anon) const {
  auto it = backward_.find(anon);
  return it == backward_.end() ? nullptr : it->second;
}

void NodeBiMap::put(node_ptr src, node_ptr anon) {
  // The first image of a source wins, and a later put for it changes nothing. The anonymous side
  // is not checked here; fresh_anonymous and import_map test it beforehand to keep the map
  // one-to-one.
  if (forward_.count(src) != 0) return;
  forward_[src] = anon;
  backward_[anon] = src;
  pairs_.emplace_back(src, anon);
}

/* ------------------------------------------------------------- anonymizer */

NodeAnonymizerBase::NodeAnonymizerBase(VamorEnv* env, const char* default_prefix,
                                       size_t memoization_size)
    : EnvObject(env),
      expr_memo_(memoization_size / 2),
      back_memo_(memoization_size / 2),
      memoization_size_(memoization_size),
      default_prefix_(default_prefix != nullptr ? default_prefix : "x") {}

node_ptr NodeAnonymizerBase::normalize(node_ptr n) {
  return MasterNormalizer_normalize_node(MasterNormalizer_get(env()), n);
}

// Not pure virtual, so a subclass lacking its own version still compiles and reaches this message
// at run time.
bool NodeAnonymizerBase::is_id(node_ptr) {
  std::printf(
      "Error: NodeAnonymizerBase is an abstract class and method is_id has to be implemented by "
      "the subclasses");
  std::fflush(stdout);
  UTILS_UNREACHABLE("core/node/anonymizers/NodeAnonymizerBase");
}

bool NodeAnonymizerBase::is_leaf(node_ptr n) { return node_is_leaf(n) || is_id(n); }

std::string NodeAnonymizerBase::build_anonymous(node_ptr, const char* prefix) {
  // The counter is shared by all prefixes and advances on each call: with default x, an empty
  // prefix first gives x1 and prefix y then gives y2.
  const std::string p = (prefix == nullptr || *prefix == '\0') ? default_prefix_ : prefix;
  return p + std::to_string(counter_++);
}

node_ptr NodeAnonymizerBase::fresh_anonymous(node_ptr normalized_id, const char* prefix) {
  node_ptr anon;
  // A name may already be taken through import_map or insert_mapping: if x1 is, the next round
  // tries x2. An override of build_anonymous must vary its result between calls, or this loop
  // would not end.
  do {
    anon = node_env_find_atom(env(), build_anonymous(normalized_id, prefix).c_str());
  } while (map_.has_anonymous(anon));
  map_.put(normalized_id, anon);
  return anon;
}

node_ptr NodeAnonymizerBase::translate(node_ptr id, const char* prefix) {
  node_ptr norm = normalize(id);
  // A known identifier keeps its name, so repeated expressions are rewritten consistently.
  if (map_.has_source(norm)) return map_.image(norm);
  return fresh_anonymous(norm, prefix);
}

/* Rebuilds an expression with every identifier replaced, bottom-up with an
   explicit stack so that deep expressions need no deep recursion. */
node_ptr NodeAnonymizerBase::rewrite(node_ptr expr, bool back) {
  // The directions need separate memos because the same node can have a different result in each.
  NodeLruMemo& memo = back ? back_memo_ : expr_memo_;
  NodeMgr_ptr mgr = NodeMgr_get(env());
  // Maps a node without descending into it when possible.
  auto direct = [&](node_ptr n, node_ptr* out) {
    if (n == nullptr) { *out = nullptr; return true; }
    // Must come before the is_leaf test, which also accepts identifiers and would return them
    // unchanged. Going back, an identifier without an entry yields null.
    if (is_id(n)) {
      *out = back ? map_.source(normalize(n)) : translate(n, "");
      return true;
    }
    if (is_leaf(n)) { *out = n; return true; }
    node_ptr hit = memo.lookup(n);
    if (hit != nullptr) { *out = hit; return true; }
    return false;
  };
  node_ptr value;
  if (direct(expr, &value)) return value;
  // With done at 0 the frame waits for its right child, at 1 for its left, while right holds the
  // finished right result. Right goes first, so with a fresh map a + b names b x1 and a x2.
  struct Frame { node_ptr n; int done; node_ptr right; };
  std::vector<Frame> stack{{expr, 0, nullptr}};
  while (true) {
    Frame& f = stack.back();
    node_ptr child = f.done == 0 ? f.n->right : f.n->left;
    if (!direct(child, &value)) {
      // The push may move the vector's storage and leave f dangling, so child was copied out and
      // the loop fetches the frame again.
      stack.push_back({child, 0, nullptr});
      continue;
    }
    // Deliver the value, completing frames as long as both children are in.
    while (true) {
      // Fetched anew on each round, since a completed frame has been popped and its parent is now
      // on top.
      Frame& top = stack.back();
      if (top.done == 0) {
        top.right = value;
        top.done = 1;
        break;
      }
      node_ptr built = NodeMgr_find_node(mgr, top.n->type, value, top.right);
      // Has to precede pop_back, because top refers into the stack.
      memo.insert(top.n, built);
      stack.pop_back();
      if (stack.empty()) return built;
      // The finished node is now the child value its parent was waiting for.
      value = built;
    }
  }
}

// Enters a new name for each identifier not yet mapped, whereas map_back only reads the map.
node_ptr NodeAnonymizerBase::map_expr(node_ptr expr) { return rewrite(expr, false); }
node_ptr NodeAnonymizerBase::map_back(node_ptr expr) { return rewrite(expr, true); }

void NodeAnonymizerBase::insert_mapping(node_ptr src, node_ptr anon) { map_.put(normalize(src), anon); }
bool NodeAnonymizerBase::is_anonymous(node_ptr expr) { return map_.has_anonymous(normalize(expr)); }
bool NodeAnonymizerBase::is_source(node_ptr expr) { return map_.has_source(normalize(expr)); }

bool NodeAnonymizerBase::print_map(FILE* out) {
  MasterPrinter printer(env());
  printer.register_walker(new PrinterNonAmbiguousDot(env()));
  // read_map skips the first line unread, so this header must stay a single line.
  std::fprintf(out, "ORIGINAL ID %s ANONYMOUS ID\n", ":");
  // With no pairs, only the header is written and the result stays false.
  bool ok = false;
  for (const auto& pair : map_.pairs()) {
    ok = MasterPrinter_print_node(&printer, out, pair.first);
    std::fprintf(out, ":");
    ok = MasterPrinter_print_node(&printer, out, pair.second) && ok;
    std::fprintf(out, "\n");
  }
  std::fflush(out);
  return ok;
}

namespace {

/* One name of a map-file line: "." is a DOT of the next two names, ","
   stands for a null child, any other run of characters is an ATOM. */
node_ptr parse_name(VamorEnv* env, const std::string& s, size_t& pos) {
  if (pos >= s.size()) return nullptr;
  if (s[pos] == '.') {
    ++pos;
    // The two reads must be separate statements in this order, since each advances pos and C++
    // leaves the evaluation order of call arguments open. For example, .a.b,c becomes DOT(a,
    // DOT(b, c)).
    node_ptr left = parse_name(env, s, pos);
    node_ptr right = parse_name(env, s, pos);
    return NodeMgr_find_node(NodeMgr_get(env), DOT, left, right);
  }
  if (s[pos] == ',') {
    ++pos;
    return nullptr;
  }
  const size_t end = s.find_first_of(",.", pos);
  const std::string text = s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
  pos = end == std::string::npos ? s.size() : end;
  // The comma only ends the atom and is consumed; a dot is left in place because it starts the
  // next name.
  if (pos < s.size() && s[pos] == ',') ++pos;
  return node_env_find_atom(env, text.c_str());
}

node_ptr parse_part(VamorEnv* env, const std::string& s) {
  size_t pos = 0;
  return parse_name(env, s, pos);
}

}  // namespace

int NodeAnonymizerBase::read_map(FILE* in) {
  std::vector<std::string> lines;
  std::string line;
  // An int, so that EOF stays distinct from every byte value.
  int c;
  while ((c = std::fgetc(in)) != EOF) {
    line += static_cast<char>(c);
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    }
  }
  // Keeps a last line that has no newline.
  if (!line.empty()) lines.push_back(line);
  // Pairs are collected apart, so a malformed line returns 1 before map_ is touched.
  NodeBiMap pairs;
  for (size_t k = 1; k < lines.size(); ++k) {  // the first line is the header
    const std::string& l = lines[k];
    const size_t colon = l.find(':');
    if (colon == std::string::npos) return 1;
    const std::string src = l.substr(0, colon);
    // Stopping at the carriage return lets files with CRLF endings work: in a:x1 the name is cut
    // to x1 either way. Stopping at a colon exposes a second one, which is refused below.
    const size_t end = l.find_first_of(":\r\n", colon + 1);
    const std::string anon = l.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
    if (anon.empty() || (end != std::string::npos && l[end] == ':')) return 1;
    node_ptr s = parse_part(env(), src);
    node_ptr a = parse_part(env(), anon);
    // An empty source text, as in :x1, parses to null and is refused.
    if (s == nullptr || a == nullptr) return 1;
    pairs.put(s, a);
  }
  return import_map(pairs);
}

int NodeAnonymizerBase::import_map(const NodeBiMap& other) {
  for (const auto& pair : other.pairs()) {
    node_ptr src = normalize(pair.first);
    if (map_.has_source(src)) {
      // With a mapped to x1, importing the same pair again passes, while a with x2 or b with x1
      // returns 1.
      if (map_.image(src) != pair.second) return 1;
    } else if (map_.has_anonymous(pair.second)) {
      return 1;
    }
    map_.put(src, pair.second);
  }
  return 0;
}

// A whole DOT tree counts as one identifier, so a.b gets a single name. The node must not be null;
// rewrite filters null out first.
bool NodeAnonymizerDot::is_id(node_ptr n) { return n->type == DOT || n->type == ATOM; }

/* ---------------------------------------------------------- map printer */

PrinterNonAmbiguousDot::PrinterNonAmbiguousDot(VamorEnv* env)
    : PlanPrinter(env, "", ATOM, DOT - ATOM + 1, true) {}

void PrinterNonAmbiguousDot::expand(node_ptr n, int, PrintPlan& plan) {
  if (n == nullptr || n == NODE_NO_VALUE) return;
  switch (n->type) {
    case ATOM: {
      std::string text = node_env_atom_text(n);
      // The right child of an atom becomes a numeric suffix, so a with 3 prints as a_3.
      if (n->right != nullptr) text += "_" + std::to_string(NODE_TO_INT(n->right));
      plan.text(std::move(text));
      return;
    }
    case NUMBER:
      plan.text(std::to_string(NODE_TO_INT(n->left)));
      return;
    case DOT:
      plan.text(".");
      plan.node(n->left, 0);
      // The comma ends the left name. A DOT on the right needs none, as its own leading dot does
      // that. A null right child prints nothing after the comma, giving .a, for DOT(a, null).
      if (n->right == nullptr || n->right->type != DOT) plan.text(",");
      plan.node(n->right, 0);
      return;
    default:
      node_env_internal_error_fmt(env(), "%s: not supported type = %d",
                                  "printer_anon_map_entry_print_node", n->type);
  }
}

/* ------------------------------------------------------- procedural API */

NodeAnonymizerDot_ptr NodeAnonymizerDot_create(VamorEnv* env, const char* default_prefix,
                                               size_t memoization_size) {
  return new NodeAnonymizerDot(env, default_prefix, memoization_size);
}
// The destructor is virtual, so deleting through the base pointer also destroys a subclass object
// properly.
void NodeAnonymizerBase_destroy(NodeAnonymizerBase_ptr self) { delete self; }
void NodeAnonymizerDot_destroy(NodeAnonymizerDot_ptr self) { delete self; }
node_ptr NodeAnonymizerBase_map_expr(NodeAnonymizerBase_ptr self, node_ptr expr) {
  return self->map_expr(expr);
}
node_ptr node_anonymizer_base_map_expr(NodeAnonymizerBase_ptr self, node_ptr expr) {
  return self->map_expr(expr);
}
node_ptr NodeAnonymizerBase_map_back(NodeAnonymizerBase_ptr self, node_ptr expr) {
  return self->map_back(expr);
}
node_ptr NodeAnonymizerBase_map_back_expr(NodeAnonymizerBase_ptr self, node_ptr expr) {
  return self->map_back(expr);
}
void NodeAnonymizerBase_translate_id(NodeAnonymizerBase_ptr self, node_ptr id) {
  // The name is dropped here, but the mapping remains; the empty prefix selects the default one.
  self->translate(id, "");
}
void NodeAnonymizerBase_insert_mapping(NodeAnonymizerBase_ptr self, node_ptr src, node_ptr anon) {
  self->insert_mapping(src, anon);
}
bool NodeAnonymizerBase_is_anonymous(NodeAnonymizerBase_ptr self, node_ptr expr) {
  return self->is_anonymous(expr);
}
bool node_anonymizer_base_is_anonymous(NodeAnonymizerBase_ptr self, node_ptr expr) {
  return self->is_anonymous(expr);
}
bool NodeAnonymizerBase_is_source(NodeAnonymizerBase_ptr self, node_ptr expr) {
  return self->is_source(expr);
}
bool node_anonymizer_base_is_source(NodeAnonymizerBase_ptr self, node_ptr expr) {
  return self->is_source(expr);
}
bool NodeAnonymizerBase_is_map_empty(NodeAnonymizerBase_ptr self) { return self->map().size() == 0; }
size_t NodeAnonymizerBase_get_map_size(NodeAnonymizerBase_ptr self) { return self->map().size(); }
bool NodeAnonymizerBase_print_map(NodeAnonymizerBase_ptr self, FILE* out) {
  return self->print_map(out);
}
// Returns 0 on success and 1 when the text is malformed or conflicts with the current map.
int NodeAnonymizerBase_read_map(NodeAnonymizerBase_ptr self, FILE* in) { return self->read_map(in); }
int NodeAnonymizerBase_import_map(NodeAnonymizerBase_ptr self, const NodeBiMap& map) {
  return self->import_map(map);
}
PrinterBase_ptr PrinterNonAmbiguousDot_create(VamorEnv* env) {
  return new PrinterNonAmbiguousDot(env);
}
