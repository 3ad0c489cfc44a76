// History substitution of command lines.
#include "core/cmd/cmd.h"
#include "core/cmd/cmdInt.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

const char* const HIST_CHAR_KEY = "cmdhistchr";

bool is_word_sep(char c) { return c == ' ' || c == '\t' || c == '\n' || c == ';'; }

char history_char(VamorEnv* env) {
  if (VamorEnv_has_value(env, HIST_CHAR_KEY))
    return static_cast<char>(reinterpret_cast<intptr_t>(VamorEnv_get_value(env, HIST_CHAR_KEY)));
  return '%';
}

}  // namespace

char Cmd_history_char(VamorEnv* env) { return history_char(env); }

bool cmd_history_get_word(const std::string& text, int selector, std::string& word) {
  // Word boundaries: runs of separators.
  std::vector<std::pair<size_t, size_t>> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_word_sep(text[i])) ++i;
    if (i >= text.size()) break;
    size_t s = i;
    while (i < text.size() && !is_word_sep(text[i])) ++i;
    words.emplace_back(s, i);
  }
  if (selector == -1) {
    if (words.empty()) return false;
    word = text.substr(words.back().first);
    return true;
  }
  if (selector == -2) {
    if (words.size() < 2) return false;
    word = text.substr(words[1].first);
    return true;
  }
  if (selector < 0 || static_cast<size_t>(selector) >= words.size()) return false;
  word = text.substr(words[selector].first, words[selector].second - words[selector].first);
  return true;
}

bool Cmd_history_substitute(VamorEnv* env, const std::string& line,
                            std::string& result, bool* changed) {
  StreamMgr* streams = cmd_streams(env);
  OptsHandler_ptr opts = cmd_opts(env);
  char c = history_char(env);
  *changed = false;

  size_t start = 0;
  while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
  if (start == line.size()) {
    result = line;
    return true;
  }
  const std::vector<std::string>& hist = Cmd_get_history(env);
  const std::string* last = hist.empty() ? nullptr : &hist.back();

  if (line[start] == '^') {
    size_t second = line.find('^', start + 1);
    std::string old_text, new_text;
    if (second != std::string::npos) {
      old_text = line.substr(start + 1, second - start - 1);
      new_text = line.substr(second + 1);
    }
    size_t pos = std::string::npos;
    if (second != std::string::npos && last != nullptr) pos = last->find(old_text);
    if (pos == std::string::npos) {
      StreamMgr_print_error(streams, "Modifier failed\n");
      return false;
    }
    result = *last;
    result.replace(pos, old_text.size(), new_text);
    *changed = true;
    return true;
  }

  if (OptsHandler_is_option_registered(opts, "history_char")) {
    std::string hc = opts_value_copy(opts, "history_char");
    if (!hc.empty()) {
      c = hc[0];
      VamorEnv_set_value(env, HIST_CHAR_KEY, reinterpret_cast<void*>(static_cast<intptr_t>(c)));
    }
  }

  std::string out;
  bool escaped = false;
  const size_t n = line.size();
  for (size_t i = 0; i < n;) {
    if (line[i] != c) {
      if (line[i] == '\\' && i + 1 < n && line[i + 1] == c) {
        out += c;
        i += 2;
        escaped = true;
        continue;
      }
      out += line[i++];
      continue;
    }
    // A history reference.
    if (hist.empty()) {
      StreamMgr_print_error(streams, "Event %d not found\n", 0);
      return false;
    }
    const int nev = static_cast<int>(hist.size());
    size_t j = i + 1;
    char sel = j < n ? line[j] : '\0';
    if (sel == c) {
      out += *last;
      i = j + 1;
    } else if (sel == '$') {
      std::string w;
      if (cmd_history_get_word(*last, -1, w)) out += w;
      i = j + 1;
    } else if (sel == '*') {
      std::string w;
      if (cmd_history_get_word(*last, -2, w)) out += w;
      i = j + 1;
    } else if (sel == ':' && j + 1 < n && std::isdigit(static_cast<unsigned char>(line[j + 1]))) {
      size_t k = j + 1;
      int num = 0;
      while (k < n && std::isdigit(static_cast<unsigned char>(line[k]))) num = num * 10 + (line[k++] - '0');
      std::string w;
      if (!cmd_history_get_word(*last, num, w)) {
        StreamMgr_print_error(streams, "Bad %c arg selector\n", c);
        return false;
      }
      out += w;
      i = k;
    } else if (sel == '-') {
      size_t k = j + 1;
      int num = 0;
      bool any = false;
      while (k < n && std::isdigit(static_cast<unsigned char>(line[k]))) {
        num = num * 10 + (line[k++] - '0');
        any = true;
      }
      if (!any || num == 0 || num > nev) {
        StreamMgr_print_error(streams, "Event %d not found\n", nev - num + 1);
        return false;
      }
      out += hist[nev - num];
      i = k;
    } else if (std::isdigit(static_cast<unsigned char>(sel))) {
      size_t k = j;
      long num = 0;
      while (k < n && std::isdigit(static_cast<unsigned char>(line[k]))) {
        if (num < 1000000000) num = num * 10 + (line[k] - '0');
        ++k;
      }
      if (num == 0 || num > nev) {
        StreamMgr_print_error(streams, "Event %ld not found\n", num);
        return false;
      }
      out += hist[num - 1];
      i = k;
    } else {
      size_t k = j;
      while (k < n && !is_word_sep(line[k])) ++k;
      std::string prefix = line.substr(j, k - j);
      const std::string* found = nullptr;
      for (int e = nev - 1; e >= 0; --e)
        if (hist[e].compare(0, prefix.size(), prefix) == 0) {
          found = &hist[e];
          break;
        }
      if (found == nullptr) {
        StreamMgr_print_error(streams, "Event not found: %s\n", prefix.c_str());
        return false;
      }
      out += *found;
      i = k;
    }
    *changed = true;
  }
  result = (*changed || escaped) ? out : line;
  return true;
}
