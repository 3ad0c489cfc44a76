/*
 * Turns node trees into text on a file, a writer function or a string buffer. The master offers a
 * node to its registered printers in turn, and the first that can print it sends its text back
 * through print_string, so column and indentation are tracked in one place. PlanPrinter adds the
 * loop for printers that describe a node as a list of items, and returns subtrees it cannot print
 * to the master. Stream kind, column and indent stack stay in the master between calls, so
 * set_stream_type comes first and reset_stream after it.
 */
#include <cstdlib>
#include <cstring>

#include "core/node/node_env.h"
#include "core/node/printers/printers.h"

/* ------------------------------------------------------------ master printer */

FILE* MasterPrinter::current_file() const {
  // String and function streams have no file and give nullptr, so callers pick the file kinds
  // before using the result.
  switch (kind_) {
    case STREAM_TYPE_DEFAULT:
    case STREAM_TYPE_STDOUT: return node_env_output_file(env());
    case STREAM_TYPE_STDERR: return node_env_error_file(env());
    case STREAM_TYPE_FILE: return file_;
    default: return nullptr;
  }
}

bool MasterPrinter::write_piece(const char* piece, size_t len) {
  switch (kind_) {
    case STREAM_TYPE_DEFAULT:
    case STREAM_TYPE_STDOUT:
    case STREAM_TYPE_STDERR:
    case STREAM_TYPE_FILE:
      // fprintf returns 0 for an empty text, which the test below would report as a failed write.
      if (len == 0) return true;
      // The length is not passed on: output runs to the terminating NUL, so piece must end exactly
      // at len.
      return std::fprintf(current_file(), "%s", piece) > 0;
    case STREAM_TYPE_FUNCTION:
      // The writer reports success with a nonzero value. It is also called for empty pieces,
      // unlike the file kinds.
      return writer_(piece, writer_arg_) != 0;
    case STREAM_TYPE_STRING:
      buffer_.append(piece, len);
      return true;
    default:
      node_env_internal_error(env(), "MasterPrinter::print_string: Invalid stream type\n");
  }
}

// Splits the text at newlines so that each one can be followed by the current indentation. With 4
// on top of the indent stack, "a\nbc" is written as "a", a newline, four spaces and "bc", and
// column_ ends at 6. The first failed write stops the loop, leaving column_ at what was counted so
// far.
bool MasterPrinter::print_string(const char* text) {
  const char* p = text;
  while (true) {
    const char* nl = std::strchr(p, '\n');
    const size_t len = nl == nullptr ? std::strlen(p) : static_cast<size_t>(nl - p);
    // The copy gives the piece its own terminating NUL, which write_piece relies on for files.
    std::string piece(p, len);
    if (!write_piece(piece.c_str(), len)) return false;
    column_ += static_cast<int>(len);
    if (nl == nullptr) return true;
    const int n = indent_.empty() ? 0 : indent_.back();
    if (!write_piece("\n", 1)) return false;
    for (int i = 0; i < n; ++i) {
      if (!write_piece(" ", 1)) return false;
    }
    column_ = n;
    p = nl + 1;
  }
}

void MasterPrinter::set_stream_type(int kind, void* stream, void* arg) {
  switch (kind) {
    case STREAM_TYPE_DEFAULT:
    case STREAM_TYPE_STDOUT:
    case STREAM_TYPE_STDERR:
      break;
    case STREAM_TYPE_STRING:
      // Text is dropped only on entering string mode. Selecting it again keeps what has been
      // collected, and reset_stream is what empties it then.
      if (kind_ != STREAM_TYPE_STRING) buffer_.clear();
      break;
    case STREAM_TYPE_FILE:
      // The file is taken over, not just borrowed: close_stream closes it unless it is the
      // environment's output or error file.
      file_ = static_cast<FILE*>(stream);
      break;
    case STREAM_TYPE_FUNCTION:
      // For this kind the stream argument carries a function pointer, and arg is handed to it on
      // each write.
      writer_ = reinterpret_cast<MasterPrinterWriter>(stream);
      writer_arg_ = arg;
      break;
    default:
      node_env_internal_error(env(), "MasterPrinter::set_stream_type: Invalid stream type\n");
  }
  // Assigned last because the string case above compares with the previous kind.
  kind_ = kind;
}

// Sets the column counter without writing any padding, with a negative column counting as 0.
// Clearing the indent stack also drops levels left behind by a print that failed between a push
// and its pop.
void MasterPrinter::reset_stream(int column) {
  column_ = column < 0 ? 0 : column;
  indent_.clear();
  if (kind_ == STREAM_TYPE_STRING) buffer_.clear();
}

bool MasterPrinter::flush_stream() {
  switch (kind_) {
    case STREAM_TYPE_STDOUT:
    case STREAM_TYPE_STDERR:
    case STREAM_TYPE_FILE:
      return std::fflush(current_file()) == 0;
    default:
      return true;
  }
}

void MasterPrinter::close_stream() {
  if (kind_ == STREAM_TYPE_STRING) {
    buffer_.clear();
  } else if (kind_ == STREAM_TYPE_FILE) {
    // The environment's own files stay open, since others go on writing to them through the
    // environment.
    if (file_ != node_env_output_file(env()) && file_ != node_env_error_file(env())) {
      std::fclose(file_);
    }
    file_ = nullptr;
  }
  // Back on the default kind, a second close finds nothing to release.
  kind_ = STREAM_TYPE_DEFAULT;
}

void MasterPrinter::pop_indent() {
  if (indent_.empty()) node_env_internal_error(env(), "printout failure: empty indentation stack!");
  indent_.pop_back();
}

bool MasterPrinter::print_node(node_ptr n, int priority) {
  // The first match wins, so the order of the walkers decides when two printers accept the same
  // kind. Every walker must be a PrinterBase for the cast to hold.
  for (NodeWalker_ptr w : walkers()) {
    PrinterBase_ptr p = static_cast<PrinterBase_ptr>(w);
    if (p->can_print(n)) return PrinterBase_print_node(p, n, priority);
  }
  return true;  // no printer for this kind: nothing printed
}

MasterPrinter_ptr MasterPrinter_create(VamorEnv* env) { return new MasterPrinter(env); }

bool MasterPrinter_print_node_at_column(MasterPrinter_ptr self, FILE* out, node_ptr n, int column) {
  // The kind must be set before the reset, which looks at it to decide whether to empty the
  // buffer. The master stays on this file after the call.
  self->set_stream_type(STREAM_TYPE_FILE, out, nullptr);
  self->reset_stream(column);
  if (!self->print_node(n, 0)) return false;
  return self->flush_stream();
}

bool MasterPrinter_print_node(MasterPrinter_ptr self, FILE* out, node_ptr n) {
  return MasterPrinter_print_node_at_column(self, out, n, 0);
}

bool MasterPrinter_fprint_node(MasterPrinter_ptr self, FILE* out, node_ptr n) {
  return MasterPrinter_print_node_at_column(self, out, n, 0);
}

char* MasterPrinter_sprint_node_at_column(MasterPrinter_ptr self, node_ptr n, int column) {
  self->set_stream_type(STREAM_TYPE_STRING, nullptr, nullptr);
  self->reset_stream(column);
  if (!self->print_node(n, 0)) return nullptr;
  // The copy outlives the buffer, which the next reset empties. The caller releases it with free;
  // a failed print gives nullptr instead.
  return strdup(self->string_buffer());
}

char* MasterPrinter_sprint_node(MasterPrinter_ptr self, node_ptr n) {
  return MasterPrinter_sprint_node_at_column(self, n, 0);
}

char* MasterPrinter_sprint(MasterPrinter_ptr self, node_ptr n) {
  return MasterPrinter_sprint_node_at_column(self, n, 0);
}

bool MasterPrinter_print_node_on_stream(MasterPrinter_ptr self, node_ptr n) {
  // Writes to whatever stream is set and continues at the present column and indentation, so
  // several calls can build up one text.
  return self->print_node(n, 0);
}

bool MasterPrinter_print_string(MasterPrinter_ptr self, const char* text) {
  return self->print_string(text);
}

void MasterPrinter_set_stream_type(MasterPrinter_ptr self, int kind, void* stream, void* arg) {
  self->set_stream_type(kind, stream, arg);
}
void MasterPrinter_reset_stream(MasterPrinter_ptr self, int column) { self->reset_stream(column); }
bool MasterPrinter_flush_stream(MasterPrinter_ptr self) { return self->flush_stream(); }
void MasterPrinter_close_stream(MasterPrinter_ptr self) { self->close_stream(); }
void MasterPrinter_push_indent(MasterPrinter_ptr self) { self->push_indent(); }
void MasterPrinter_pop_indent(MasterPrinter_ptr self) { self->pop_indent(); }
int MasterPrinter_get_stream_type(MasterPrinter_ptr self) { return self->stream_type(); }
const char* MasterPrinter_get_string_buffer(MasterPrinter_ptr self) {
  return self->string_buffer();
}
bool master_printer_print_node(MasterPrinter_ptr self, node_ptr n, int priority) {
  return self->print_node(n, priority);
}

bool print_node_on_output(VamorEnv* env, node_ptr n) {
  MasterPrinter_ptr p = static_cast<MasterPrinter_ptr>(node_env_get_value(env, WFF_PRINTER_KEY));
  return MasterPrinter_print_node(p, node_env_output_file(env), n);
}

bool print_sexp_on_output(VamorEnv* env, node_ptr n) {
  MasterPrinter_ptr p = static_cast<MasterPrinter_ptr>(node_env_get_value(env, SEXP_PRINTER_KEY));
  return MasterPrinter_print_node(p, node_env_output_file(env), n);
}

/* ------------------------------------------------------------- printer base */

bool PrinterBase::print_node(node_ptr, int) {
  node_env_internal_error(env(), "PrinterBase: Pure virtual method print_node not implemented\n");
}

bool PrinterBase::can_print(node_ptr n) const {
  // The marker is compared by address before can_handle sees the pointer.
  if (n == NODE_NO_VALUE) return handles_null();
  return can_handle(n);
}

PrinterBase_ptr PrinterBase_create(VamorEnv* env, const char* name, int first, uint64_t count) {
  return new PrinterBase(env, name, first, count);
}

bool PrinterBase_print_node(PrinterBase_ptr self, node_ptr n, int priority) {
  // Printers receive the transformed node, while can_print was asked about the node as it stood
  // before.
  return self->print_node(self->apply_transformers(n), priority);
}

bool printer_base_throw_print_node(PrinterBase_ptr self, node_ptr n, int priority) {
  if (self->can_print(n)) return PrinterBase_print_node(self, n, priority);
  return master_printer_print_node(self->master_printer(), n, priority);
}

bool PrinterBase_print_string(PrinterBase_ptr self, const char* text) {
  return self->print_string(text);
}

/* ------------------------------------------------------------- plan printer */

bool PlanPrinter::print_node(node_ptr n, int priority) {
  // The agenda holds what is still to be printed, the next item at the back.
  std::vector<PrintPlan::Item> agenda;
  // One plan serves all expansions and is emptied before each, so items of an earlier node are not
  // scheduled twice.
  PrintPlan plan;
  // Expands one node and pushes its items in reverse, so the first is popped first: "(", a, ")"
  // goes in as ")", a, "(". Nested nodes of this printer therefore grow the agenda and not the
  // call stack.
  auto schedule = [&](node_ptr m, int prio) {
    plan.items().clear();
    expand(m, prio, plan);
    auto& items = plan.items();
    for (auto it = items.rbegin(); it != items.rend(); ++it) agenda.push_back(std::move(*it));
  };
  // The root is not transformed here, because PrinterBase_print_node has already done it; nodes
  // met later are transformed as they are popped.
  schedule(n, priority);
  MasterPrinter_ptr master = master_printer();
  while (!agenda.empty()) {
    // The item is moved out before the pop, as schedule may push and reallocate the agenda while
    // it is still in use.
    PrintPlan::Item item = std::move(agenda.back());
    agenda.pop_back();
    switch (item.kind) {
      case PrintPlan::TEXT:
        if (!master->print_string(item.text.c_str())) return false;
        break;
      case PrintPlan::PUSH_INDENT:
        master->push_indent();
        break;
      case PrintPlan::POP_INDENT:
        master->pop_indent();
        break;
      case PrintPlan::NODE:
        if (can_print(item.n)) {
          schedule(apply_transformers(item.n), item.priority);
        } else if (!master->print_node(item.n, item.priority)) {
          return false;
        }
        break;
    }
  }
  return true;
}
