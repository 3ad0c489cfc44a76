// Option set of the IC3 library: typed fields plus a table of command-line
// style names with one-letter aliases.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel {

class Options {
 public:
  class error : public std::exception {
   public:
    explicit error(std::string msg) : msg_(std::move(msg)) {}
    const char *what() const noexcept override { return msg_.c_str(); }

   private:
    std::string msg_;
  };

  struct Entry {
    int kind;  // 0 integer, 1 flag, 2 text
    int32_t Options::*int_field = nullptr;
    uint8_t Options::*flag_field = nullptr;
    std::string Options::*text_field = nullptr;
    std::string help;
    int32_t least = INT32_MIN, most = INT32_MAX;  // the values an integer may take
  };

  Options();
  Options(const Options &o);
  Options &operator=(const Options &o);
  ~Options() = default;

  bool set(const std::string &name, const std::string &value);
  std::string get(const std::string &name) const;
  void usage(std::ostream &out, const std::string &heading) const;
  std::vector<std::string> parse(const std::vector<std::string> &args);
  std::vector<std::string> parse(int argc, const char *const *argv);

  int32_t seed = 42;
  std::string algorithm = "ic3";
  std::string solver = "minisat";
  uint8_t ic3_relind = 1;
  uint8_t ic3_stack = 0;
  uint8_t ic3_cubegen = 1;
  uint8_t ic3_indgen_core = 1;
  int32_t verbosity = 0;
  // The frontier query asks for a bad state itself, without looking ahead;
  // the frame slots' predecessor queries (simplified, and deciding only the
  // cones they need) then find the states one step before it. With one
  // step of lookahead the frontier query, over an unsimplified unrolling,
  // was most of some runs (pdtpmsvsar: 12.8 s of 13.9 s in 888 queries,
  // 0.5 s without), and four steps more so (eijkbs4863, cal87). Against
  // berkeley-abc's pdr in one run, CPU ratios on the shared AIGER sets (29
  // models): median 0.35, worst 1.26, against 0.33 and 4.79 with one step;
  // on the 6 harder ones median 0.54, worst 0.77, against 0.59 and 0.90.
  int32_t ic3_unroll = 0;
  int32_t ic3_sat_reset = -1;
  int32_t ic3_max_solvers = 1;
  uint8_t sat_preproc = 1;
  uint8_t cnf_algo = 0;
  uint8_t ic3_indgen_mic = 0;
  int32_t ic3_indgen_mic_up = 0;
  uint8_t ic3_indgen_mic_ctg = 1;
  int32_t ic3_indgen_order = 1;
  int32_t ic3_indgen_mic_down = 3;
  int32_t ic3_indgen_iter_max = -1;
  int32_t maxdepth = 0;
  int32_t bmc_mindepth = 0;
  uint8_t bmc_incr_unroll = 1;
  uint8_t aic3_ref_bmc = 1;
  uint8_t simpl = 0;
  int32_t simpl_td = 0;
  int32_t tsim_max_steps = 200;
  int32_t simpl_td_min = 0;
  uint8_t td_check_by_bmc = 1;
  int32_t simpl_td_factor = 100;
  uint8_t ic3_klive_bmc = 1;
  int32_t simpl_live_extract = 0;
  int32_t simpl_live_extract_max = 0;
  int32_t ic3_sat_approx = 0;
  int32_t itp_bad_window = 3;
  int32_t l2s_kind = 0;
  int32_t ic3_klive_max = 0;
  std::string paramic3_params_list;
  uint8_t paramic3_monotonic = 0;
  uint8_t paramic3_monotonic_gen = 0;
  int32_t paramic3_monotonic_atmost = 0;

  std::vector<Entry> entries;
  std::map<std::string, int> index;

 private:
  void add_int(int32_t Options::*field, const std::string &name, const std::string &help,
               int32_t least = INT32_MIN, int32_t most = INT32_MAX);
  void add_bool(uint8_t Options::*field, const std::string &name, const std::string &help);
  void add_string(std::string Options::*field, const std::string &name, const std::string &help);
  void add_alias(const std::string &name, const std::string &alias);
  std::string value_text(const Entry &e) const;
};

}  // namespace ostrel
