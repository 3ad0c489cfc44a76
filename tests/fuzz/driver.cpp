// A mutation driver for the fuzz targets where libFuzzer is not used: it runs
// every given file (or every file of a given directory) once, then for the
// given time mutates randomly chosen corpus entries and runs the results.
// Usage: fuzz_<target> [-seconds N] [-seed N] [-max_len N] [-timeout N] PATH...
// A crash or an input that runs longer than the timeout leaves the input in
// "crash-input" or "timeout-input" in the working directory and ends the run
// abnormally, so that a test driver sees the failure.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_target.h"

namespace {

std::vector<uint8_t> current;  // the input being run, for the signal handlers

void save_current(const char *name) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  while (done < current.size()) {
    ssize_t n = write(fd, current.data() + done, current.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
}

void on_crash(int sig) {
  save_current("crash-input");
  const char msg[] = "fuzz driver: crash; input saved in crash-input\n";
  (void)!write(2, msg, sizeof msg - 1);
  signal(sig, SIG_DFL);
  raise(sig);
}

void on_timeout(int) {
  save_current("timeout-input");
  const char msg[] = "fuzz driver: timeout; input saved in timeout-input\n";
  (void)!write(2, msg, sizeof msg - 1);
  _exit(70);
}

void add_path(const std::string &path, std::vector<std::vector<uint8_t>> &corpus) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    DIR *d = opendir(path.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string &n : names) add_path(path + "/" + n, corpus);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Values and tokens that readers get wrong most often.
const char *const kTokens[] = {"0", "1", "-1", "4294967295", "4294967296", "2147483647", "2147483648",
                               "99999999999999999999", "\n", " ", "(", ")", "((((((((", "))))))))",
                               "--", "/--", "--/", "#", "\"", "%", "p cnf ", "aag ", "aig ", "_", "-"};

void mutate(std::vector<uint8_t> &d, std::mt19937_64 &rng, const std::vector<std::vector<uint8_t>> &corpus,
            size_t max_len) {
  auto pick = [&](size_t n) { return n ? size_t(rng() % n) : 0; };
  int rounds = 1 + int(rng() % 4);
  for (int k = 0; k < rounds; k++) {
    switch (rng() % 8) {
      case 0:  // flip a bit
        if (!d.empty()) d[pick(d.size())] ^= uint8_t(1u << (rng() % 8));
        break;
      case 1:  // set a random byte
        if (!d.empty()) d[pick(d.size())] = uint8_t(rng());
        break;
      case 2: {  // erase a range
        if (d.empty()) break;
        size_t at = pick(d.size()), n = 1 + pick(std::min<size_t>(16, d.size() - at));
        d.erase(d.begin() + long(at), d.begin() + long(std::min(d.size(), at + n)));
        break;
      }
      case 3: {  // duplicate a range
        if (d.empty()) break;
        size_t at = pick(d.size()), n = 1 + pick(std::min<size_t>(64, d.size() - at));
        std::vector<uint8_t> part(d.begin() + long(at), d.begin() + long(std::min(d.size(), at + n)));
        d.insert(d.begin() + long(pick(d.size() + 1)), part.begin(), part.end());
        break;
      }
      case 4:
      case 5: {  // insert a token
        const char *t = kTokens[pick(sizeof kTokens / sizeof *kTokens)];
        d.insert(d.begin() + long(pick(d.size() + 1)), t, t + std::strlen(t));
        break;
      }
      case 6: {  // splice in a piece of another corpus entry
        const std::vector<uint8_t> &o = corpus[pick(corpus.size())];
        if (o.empty()) break;
        size_t at = pick(o.size()), n = 1 + pick(std::min<size_t>(128, o.size() - at));
        d.insert(d.begin() + long(pick(d.size() + 1)), o.begin() + long(at),
                 o.begin() + long(std::min(o.size(), at + n)));
        break;
      }
      case 7:  // cut the end
        if (!d.empty()) d.resize(pick(d.size()));
        break;
    }
  }
  if (d.size() > max_len) d.resize(max_len);
}

void run_one(const std::vector<uint8_t> &d, unsigned timeout) {
  current = d;
  alarm(timeout);
  LLVMFuzzerTestOneInput(current.data(), current.size());
  alarm(0);
}

}  // namespace

int main(int argc, char **argv) {
  double seconds = 0;
  uint64_t seed = 1;
  size_t max_len = 4096;
  unsigned timeout = 20;
  std::vector<std::vector<uint8_t>> corpus;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-seconds" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (a == "-seed" && i + 1 < argc)
      seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "-max_len" && i + 1 < argc)
      max_len = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "-timeout" && i + 1 < argc)
      timeout = unsigned(std::atoi(argv[++i]));
    else
      add_path(a, corpus);
  }
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) signal(sig, on_crash);
  signal(SIGALRM, on_timeout);
  LLVMFuzzerInitialize(&argc, &argv);
  for (const auto &d : corpus) run_one(d, timeout);
  if (corpus.empty()) corpus.emplace_back();
  std::mt19937_64 rng(seed);
  size_t runs = corpus.size();
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::vector<uint8_t> d = corpus[size_t(rng() % corpus.size())];
    mutate(d, rng, corpus, max_len);
    run_one(d, timeout);
    runs++;
  }
  std::fprintf(stderr, "fuzz driver: %zu runs, no failure\n", runs);
  return 0;
}
