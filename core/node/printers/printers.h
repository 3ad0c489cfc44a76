// Printers: the master printer owns the stream, the column and the
// indentation stack; the printer walkers registered in it write node trees
// through it (the model language on one line or with indented case
// expressions, and a debugging s-expression form).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/node/NodeWalker.h"

class PrinterBase;
typedef PrinterBase* PrinterBase_ptr;

/* Stream kinds of a master printer. */
enum MasterPrinterStreamType {
  STREAM_TYPE_DEFAULT = 0,
  STREAM_TYPE_STDOUT = 1,
  STREAM_TYPE_STDERR = 2,
  STREAM_TYPE_STRING = 3,
  STREAM_TYPE_FILE = 4,
  STREAM_TYPE_FUNCTION = 5
};

/* The writer of stream kind 5: answers 0 on failure. */
typedef int (*MasterPrinterWriter)(const char* text, void* arg);

#define WFF_PRINTER_KEY "+(_wff_printer"
#define IWFF_PRINTER_KEY "+)_iwff_printer"
#define SEXP_PRINTER_KEY "+*_sexp_printer"
#define NORMALIZER_KEY "++_normalizer"

class MasterPrinter : public MasterNodeWalker {
 public:
  explicit MasterPrinter(VamorEnv* env) : MasterNodeWalker(env) {}

  bool print_string(const char* text);
  void set_stream_type(int kind, void* stream, void* arg);
  void reset_stream(int column);
  bool flush_stream();
  void close_stream();
  void push_indent() { indent_.push_back(column_); }
  void pop_indent();
  int stream_type() const { return kind_; }
  const char* string_buffer() const { return buffer_.c_str(); }
  int column() const { return column_; }
  /* Dispatches a node to the first printer that handles it. */
  bool print_node(node_ptr n, int priority);

 private:
  bool write_piece(const char* piece, size_t len);
  FILE* current_file() const;

  int kind_ = STREAM_TYPE_DEFAULT;
  FILE* file_ = nullptr;
  MasterPrinterWriter writer_ = nullptr;
  void* writer_arg_ = nullptr;
  std::vector<int> indent_;  // top at the back
  int column_ = 0;
  std::string buffer_;
};
typedef MasterPrinter* MasterPrinter_ptr;

class PrinterBase : public NodeWalker {
 public:
  PrinterBase(VamorEnv* env, const char* name, int first, uint64_t count,
              bool handles_null = false)
      : NodeWalker(env, name, first, count, handles_null) {}
  /* Prints a node of this printer's kinds; false when a write failed. */
  virtual bool print_node(node_ptr n, int priority);
  MasterPrinter_ptr master_printer() const { return static_cast<MasterPrinter_ptr>(master()); }
  bool print_string(const char* text) { return master_printer()->print_string(text); }
  /* The "no value" marker goes to printers that take null. */
  bool can_print(node_ptr n) const;
};

/* What one node prints as: texts, subterms at a priority, and changes of the
   indentation, in order. Printers that describe nodes this way print trees of
   any depth without recursion over their own kinds. */
class PrintPlan {
 public:
  enum Kind : unsigned char { TEXT, NODE, PUSH_INDENT, POP_INDENT };
  struct Item {
    Kind kind;
    int priority;
    node_ptr n;
    std::string text;
  };
  void text(std::string s) { items_.push_back({TEXT, 0, nullptr, std::move(s)}); }
  void node(node_ptr n, int priority) { items_.push_back({NODE, priority, n, std::string()}); }
  void push_indent() { items_.push_back({PUSH_INDENT, 0, nullptr, std::string()}); }
  void pop_indent() { items_.push_back({POP_INDENT, 0, nullptr, std::string()}); }
  std::vector<Item>& items() { return items_; }

 private:
  std::vector<Item> items_;
};

class PlanPrinter : public PrinterBase {
 public:
  using PrinterBase::PrinterBase;
  bool print_node(node_ptr n, int priority) override;

 protected:
  /* Describes how a node of this printer's kinds prints. */
  virtual void expand(node_ptr n, int priority, PrintPlan& plan) = 0;
};

class PrinterWffCore : public PlanPrinter {
 public:
  PrinterWffCore(VamorEnv* env, const char* name);

 protected:
  void expand(node_ptr n, int priority, PrintPlan& plan) override;
  void expand_case(node_ptr n, PrintPlan& plan);
};

class PrinterIWffCore : public PrinterWffCore {
 public:
  PrinterIWffCore(VamorEnv* env, const char* name) : PrinterWffCore(env, name) {}

 protected:
  void expand(node_ptr n, int priority, PrintPlan& plan) override;
};

class PrinterSexpCore : public PlanPrinter {
 public:
  PrinterSexpCore(VamorEnv* env, const char* name);

 protected:
  void expand(node_ptr n, int priority, PrintPlan& plan) override;
};

MasterPrinter_ptr MasterPrinter_create(VamorEnv* env);
bool MasterPrinter_print_node(MasterPrinter_ptr self, FILE* out, node_ptr n);
bool MasterPrinter_print_node_at_column(MasterPrinter_ptr self, FILE* out, node_ptr n, int column);
bool MasterPrinter_fprint_node(MasterPrinter_ptr self, FILE* out, node_ptr n);
/* Newly allocated text (release with free), or null when printing failed. */
char* MasterPrinter_sprint_node(MasterPrinter_ptr self, node_ptr n);
char* MasterPrinter_sprint(MasterPrinter_ptr self, node_ptr n);
char* MasterPrinter_sprint_node_at_column(MasterPrinter_ptr self, node_ptr n, int column);
bool MasterPrinter_print_node_on_stream(MasterPrinter_ptr self, node_ptr n);
bool MasterPrinter_print_string(MasterPrinter_ptr self, const char* text);
void MasterPrinter_set_stream_type(MasterPrinter_ptr self, int kind, void* stream, void* arg);
void MasterPrinter_reset_stream(MasterPrinter_ptr self, int column);
bool MasterPrinter_flush_stream(MasterPrinter_ptr self);
void MasterPrinter_close_stream(MasterPrinter_ptr self);
void MasterPrinter_push_indent(MasterPrinter_ptr self);
void MasterPrinter_pop_indent(MasterPrinter_ptr self);
int MasterPrinter_get_stream_type(MasterPrinter_ptr self);
const char* MasterPrinter_get_string_buffer(MasterPrinter_ptr self);
bool master_printer_print_node(MasterPrinter_ptr self, node_ptr n, int priority);
bool print_node_on_output(VamorEnv* env, node_ptr n);
bool print_sexp_on_output(VamorEnv* env, node_ptr n);

PrinterBase_ptr PrinterBase_create(VamorEnv* env, const char* name, int first, uint64_t count);
bool PrinterBase_print_node(PrinterBase_ptr self, node_ptr n, int priority);
bool printer_base_throw_print_node(PrinterBase_ptr self, node_ptr n, int priority);
bool PrinterBase_print_string(PrinterBase_ptr self, const char* text);
PrinterBase_ptr PrinterWffCore_create(VamorEnv* env, const char* name);
PrinterBase_ptr PrinterIWffCore_create(VamorEnv* env, const char* name);
PrinterBase_ptr PrinterSexpCore_create(VamorEnv* env, const char* name);
PrinterBase_ptr PrinterPsl_create(VamorEnv* env, const char* name);
