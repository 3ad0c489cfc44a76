// The input of one file parse of a flex scanner: the file itself, standard
// input, or the pipe of the last preprocessor of "pp_list". The destructor
// frees the scanner buffer and closes the stream (never standard input),
// the pipe and the preprocessors' temporary files, on every way out of a
// parse. `Scanner` names the generated scanner's functions:
//   static void set_input(FILE*);  static void* create_buffer(FILE*, int);
//   static void switch_to(void*);  static void restart(FILE*);
//   static void delete_buffer(void*);
#pragma once

#include <cstdio>
#include <string>

#include "core/parser/ParserPreprocess.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"

template <class Scanner>
class ParserFileInput {
 public:
  static const int BUFFER_SIZE = 16384;

  explicit ParserFileInput(VamorEnv* env) : env_(env), chain_(env) {}
  ~ParserFileInput() { close(); }
  ParserFileInput(const ParserFileInput&) = delete;
  ParserFileInput& operator=(const ParserFileInput&) = delete;

  /* Where the preprocessors' intermediate files go (empty: beside the file). */
  void set_temp_dir(const std::string& directory) { chain_.set_temp_dir(directory); }

  /* Opens the input; failures are reported through the error manager. */
  void open(const char* filename) {
    std::string pp_list;
    if (parser_get_pp_list(env_, pp_list)) {
      stream_ = chain_.open(filename, pp_list);
      from_chain_ = true;
    } else if (filename != nullptr) {
      stream_ = parser_open_input_file(env_, filename);
    } else {
      stream_ = stdin;
    }
    Scanner::set_input(stream_);
    buffer_ = Scanner::create_buffer(stream_, BUFFER_SIZE);
    Scanner::switch_to(buffer_);
    Scanner::restart(stream_);
  }

  void close() {
    if (buffer_ != nullptr) {
      Scanner::delete_buffer(buffer_);
      buffer_ = nullptr;
    }
    if (from_chain_) {
      chain_.close();  // closes the pipe it handed out
    } else if (stream_ != nullptr && stream_ != stdin) {
      std::fclose(stream_);
    }
    stream_ = nullptr;
    from_chain_ = false;
    Scanner::set_input(nullptr);
  }

 private:
  VamorEnv* env_;
  ParserPreprocessorChain chain_;
  FILE* stream_ = nullptr;
  void* buffer_ = nullptr;
  bool from_chain_ = false;
};
