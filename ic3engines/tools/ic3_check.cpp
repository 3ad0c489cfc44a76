// ic3-check [-m MODE] [-v LEVEL] [-s] [-p] [-o section.key=value]... [-w] FILE
// Reads an annotated SMT-LIB v2 transition system and proves each of its
// properties with the engine that the mode (default 0) and the model
// select, through the IC3 engines' C interface. One line per property:
// "N safe", "N unsafe" or "N unknown"; with -w the invariant (one clause a
// line) or the counterexample (one state a line) follows, with -s the
// statistics, with -p (without -m) the portfolio's account of its engines
// on the error stream: for each its processor time, how often it was held
// to its share, the largest depth up to which it showed the last property
// it checked free of counterexamples, and whether it won. A Horn-clause script (logic HORN) is
// answered "sat" (safe), "unsat" or "unknown" instead, as CHC solvers
// answer. Without -m a file is checked by several engines, each in a child
// process, and the first verdict on every property counts: concrete IC3
// (mode 0) leads, bounded model checking (mode 4), IC3 with implicit
// abstraction (mode 1) and the same from a reset state run beside it on
// shares of the processor time it takes, CTIGAR (mode 5) when one of the
// provers ends without a verdict; a purely Boolean system by bounded model
// checking beside Boolean IC3. Exit status: 0 every property holds, 1 one
// is violated, 2 one is undecided (and none violated; a refinement that
// found no new predicate leaves its property so), 3 an error.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ic3engines/drev_ic3.h"
#include "ic3engines/ic3_handle.h"
#include "ic3engines/model_manager.h"
#include "smt/api/c_api_internal.h"
#include "smt/parsers/term_printer.h"
#include "smt/utils/file_stream.h"

namespace {

int usage()
{
    std::cerr << "usage: ic3-check [-m MODE] [-v LEVEL] [-s] [-p] [-o section.key=value]... [-w] FILE\n";
    return 3;
}

std::string text(drev::TermManager *tm, drev_term t)
{
    drev::SmtLib2TermPrinterNoDefines p(tm, nullptr, "");
    std::ostringstream out;
    p.print_term_on_one_line(out, static_cast<const drev::Term *>(t.impl));
    return out.str();
}

// What an engine of the portfolio has shown so far, in memory it shares
// with the portfolio: the property it is checking and the largest depth up
// to which that property has no counterexample (-1 for none yet). Concrete
// IC3 shows a depth once its frame of that depth satisfies the property,
// bounded model checking once its unrolling of that depth does.
struct Progress {
    std::atomic<int> property{-1};
    std::atomic<int> depth{-1};
};
// Other processes read and write it: no lock may hide behind an atomic.
static_assert(std::atomic<int>::is_always_lock_free);

void note_depth(int depth, void *data)
{
    std::atomic<int> &shown = static_cast<Progress *>(data)->depth;
    for (int d = shown.load(); d < depth && !shown.compare_exchange_weak(d, depth);) {
    }
}

struct Settings {
    std::vector<std::pair<std::string, std::string>> options;
    // where a child of the portfolio reports its depths (null elsewhere)
    Progress *progress = nullptr;
    bool witness = false, stats = false, horn = false;
    // the portfolio's account of its engines, on the error stream
    bool report = false;
    int verbosity = 0;
    const char *file = nullptr;
};

// Checks every property of the file in one mode; prints the answers and
// returns the exit status.
int run(const Settings &settings, int mode)
{
    const auto &options = settings.options;
    const bool witness = settings.witness, stats = settings.stats, horn = settings.horn;
    const int verbosity = settings.verbosity;
    const char *file = settings.file;
    drev_config cfg = drev_create_config();
    drev_env env = drev_create_env(cfg);
    drev_destroy_config(cfg);
    drev_ic3_handle *h = drev_ic3_create(env);
    int status = 0;
    auto error = [&](const std::string &what) {
        std::cerr << "ic3-check: " << what << "\n";
        status = 3;
    };
    // The options and the verbosity first: reading a Horn-clause script
    // already translates it (section "horn") and logs what it did.
    if (!h) {
        error("cannot create the IC3 interface");
    } else {
        drev_ic3_set_verbosity(h, verbosity);
    }
    for (const auto &o : options) {
        if (status == 0 && drev_ic3_set_option(h, o.first.c_str(), o.second.c_str()) != 0) {
            error(drev_ic3_last_error_message(h));
        }
    }
    // What the model file is refused for names the file and a line: the
    // reader's own line where it has one, else the last line, where the
    // reader stood when the model as a whole (its state variables, init,
    // properties) was checked.
    auto model_error = [&](const std::string &what) {
        std::string m = std::string(file) + ": " + what;
        if (what.find(" (line: ") == std::string::npos)
            m += " (line: " + std::to_string(drev::last_line_of_file(file)) + ")";
        error(m);
    };
    if (status == 0 && settings.progress && drev_ic3_set_search_bound_callback(h, note_depth, settings.progress) != 0)
        error(drev_ic3_last_error_message(h));
    FILE *in = status == 0 ? std::fopen(file, "r") : nullptr;
    if (status == 0 && !in) {
        error(std::string("cannot open ") + file + ": " + std::strerror(errno));
    } else if (status == 0 && drev_ic3_read_model_file(h, in) != 0) {
        model_error(drev_ic3_last_error_message(h));
    }
    if (in) std::fclose(in);
    if (status == 0 && drev_ic3_init(h, mode) != 0) model_error(drev_ic3_last_error_message(h));
    drev::TermManager *tm = env.impl ? drev::capi::tmgr(env) : nullptr;
    bool violated = false, undecided = false;
    int n = status == 0 ? drev_ic3_num_properties(h) : 0;
    if (status == 0 && n == 0) {
        model_error("no property to check");
    }
    for (int i = 0; i < n && status == 0; ++i) {
        if (settings.progress) {
            settings.progress->depth = -1;
            settings.progress->property = i;
        }
        int r = drev_ic3_prove(h, i);
        // Verdicts go under the indices the file gives its properties.
        const std::string label = std::to_string(size_t(i) < h->property_labels.size() ? h->property_labels[i] : i);
        if (r == 0 || r == 1) {
            if (horn) {
                std::cout << (r == 0 ? "sat" : "unsat") << "\n";
            } else {
                std::cout << label << (r == 0 ? " safe" : " unsafe") << "\n";
            }
            violated |= r == 1;
            if (witness) {
                drev_term *w = drev_ic3_witness(h);
                if (!w) {
                    error(drev_ic3_last_error_message(h));
                    break;
                }
                // Runs of terms, each closed by a null; a null right after a
                // null ends the array.
                size_t k = 0;
                for (int step = 0; w[k].impl; ++step) {
                    std::cout << (r == 0 ? "clause" : "step") << " " << step << ":";
                    for (; w[k].impl; ++k) std::cout << " " << text(tm, w[k]);
                    std::cout << "\n";
                    ++k;
                }
                std::free(w);
            }
        } else if (r == -4) {
            std::cout << (horn ? "unknown" : label + " unknown") << "\n";
            undecided = true;
        } else if (r == -5 || horn) {
            // An engine that gives up (a refinement without new predicates:
            // it can neither follow its abstract counterexample on the
            // system nor rule it out) leaves the property undecided, and so
            // does any failure a CHC problem.
            std::cout << (horn ? "unknown" : label + " unknown") << "\n";
            std::cerr << "ic3-check: " << drev_ic3_last_error_message(h) << "\n";
            undecided = true;
        } else {
            error(drev_ic3_last_error_message(h));
            break;
        }
        if (stats) {
            char **s = drev_ic3_get_stats(h);
            if (s) {
                for (size_t k = 0; s[k]; k += 2) {
                    std::cout << "  " << s[k] << " " << s[k + 1] << "\n";
                    std::free(s[k]);
                    std::free(s[k + 1]);
                }
                std::free(s);
            }
        }
    }
    std::cout.flush();
    drev_ic3_destroy(h);
    if (env.impl) drev_destroy_env(env);
    if (status) return status;
    return violated ? 1 : undecided ? 2 : 0;
}

// Whether every term of the model read from the file is Boolean: every
// mode but bounded model checking then runs the same Boolean IC3, and one
// prover is enough. False also when the file cannot be read (the prover
// reports why).
bool boolean_model(const char *file)
{
    drev_config cfg = drev_create_config();
    drev_env env = drev_create_env(cfg);
    drev_destroy_config(cfg);
    bool boolean = false;
    if (drev_ic3_handle *h = drev_ic3_create(env)) {
        FILE *in = std::fopen(file, "r");
        if (in && drev_ic3_read_model_file(h, in) == 0) {
            drev::TermManager *tm = drev::capi::tmgr(env);
            auto is_bool = [&](const drev::Term *s) { return s->get_type() == tm->get_bool_type(); };
            auto all_boolean = [&](drev_term t) {
                return !t.impl || drev::ic3::visit_term_dag(static_cast<const drev::Term *>(t.impl), is_bool);
            };
            boolean = all_boolean(drev_ic3_get_init(h)) && all_boolean(drev_ic3_get_trans(h));
            for (int i = 0, n = drev_ic3_num_properties(h); boolean && i < n; ++i)
                boolean = all_boolean(drev_ic3_get_property(h, i));
        }
        if (in) std::fclose(in);
        drev_ic3_destroy(h);
    }
    if (env.impl) drev_destroy_env(env);
    return boolean;
}

// The resident memory of a process in bytes (0 when it cannot be read).
long resident_bytes(pid_t pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * sysconf(_SC_PAGESIZE);
}

// The processor time (user and system) a process has taken, in seconds; 0
// when it cannot be read. The fields after the command name, which may
// itself hold spaces and parentheses, are found after the last ')'.
double cpu_seconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 1));
    // state, ppid, pgrp, session, tty, tpgid, flags, minflt, cminflt,
    // majflt, cmajflt, then utime and stime
    std::string skip;
    for (int k = 0; k < 11; ++k) fields >> skip;
    unsigned long long user = 0, system = 0;
    if (!(fields >> user >> system)) return 0;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

struct Child {
    pid_t pid = -1;
    int out = -1, err = -1;
    std::string text, errors;
    int status = -1;
    bool started = false, stopped = false;
    int holds = 0; // how often it was stopped for having taken its share
    double cpu = 0; // the processor time it has taken (its last reading)
    bool ended() const { return started && pid < 0; }
    // A verdict on every property: all hold (status 0), or one is violated
    // and none was left undecided. A run that found one property violated
    // and left another unknown (bounded model checking on a file whose other
    // properties hold) decided less than a prover may.
    bool decided() const
    {
        if (status == 0) return true;
        if (status != 1) return false;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            size_t digits = line.find_first_not_of("0123456789");
            if (digits > 0 && digits != std::string::npos && line.compare(digits, std::string::npos, " unknown") == 0)
                return false;
        }
        return true;
    }
};

// The share of an engine that is never held.
constexpr double unhindered = std::numeric_limits<double>::infinity();

// An engine of the portfolio: a mode and options of its own, which the
// user's options given with -o override, and the processor time it may
// take beside the lead prover (see portfolio): `burst` seconds at once,
// then `share` seconds for every second the lead spends beyond `delay`.
// A share of `unhindered` lets it run at full speed from the start. A
// `standby` prover is only started when a prover has ended without a
// verdict, and then runs at full speed.
struct Engine {
    int mode;
    std::vector<std::pair<std::string, std::string>> options;
    double burst = 0, delay = 0, share = 1;
    bool standby = false;
    // With a `window` (at least 0), the burst beyond its first `reach`
    // seconds is only for the `window` depths past the one the lead has
    // shown: while the engine works at a depth further on, or at one the
    // lead has already shown free of counterexamples, it gets `reach` and
    // its share.
    int window = -1;
    double reach = 0;
    double allowance(double lead, bool in_window = true) const
    {
        if (share == unhindered) return unhindered;
        return (in_window ? burst : std::min(burst, reach)) + share * std::max(0.0, lead - delay);
    }
};

// A child process checking in one mode, its output and errors kept apart.
// The child dies with the parent (a time limit stops only the parent).
bool spawn(const Settings &given, const Engine &engine, Child &slot, const std::vector<Child> &kids, Progress *progress)
{
    Settings settings = given;
    settings.options = engine.options;
    settings.progress = progress;
    settings.options.insert(settings.options.end(), given.options.begin(), given.options.end());
    int mode = engine.mode;
    int o[2], e[2];
    if (pipe(o) != 0 || pipe(e) != 0) {
        std::cerr << "ic3-check: cannot create a pipe: " << std::strerror(errno) << "\n";
        return false;
    }
    std::cout.flush();
    std::cerr.flush();
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        std::cerr << "ic3-check: cannot fork: " << std::strerror(errno) << "\n";
        return false;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(3);
        dup2(o[1], 1);
        dup2(e[1], 2);
        for (int fd : {o[0], o[1], e[0], e[1]}) close(fd);
        for (const Child &k : kids) {
            if (k.out >= 0) close(k.out);
            if (k.err >= 0) close(k.err);
        }
        int r = run(settings, mode);
        std::cout.flush();
        std::cerr.flush();
        _exit(r);
    }
    close(o[1]);
    close(e[1]);
    slot.pid = pid;
    slot.out = o[0];
    slot.err = e[0];
    slot.started = true;
    return true;
}

// A refuting mode runs beside a list of proving modes, each in a child
// process; the first child that ends with a verdict on every property (see
// Child::decided) wins and the others are stopped. The provers complement
// each other (which one is fast differs from problem to problem), but most
// problems are decided by the first of them about as fast as by any, and
// every second the others spend beside it counts in the processor time
// of the whole. So the first prover of the list still running leads and
// runs unhindered; the time it (and every prover before it that ended) has
// taken is the lead time, and every other engine gets the processor time
// its Engine allows for the lead time reached: it is started once that is
// above zero, stopped (SIGSTOP) while it has taken as much, and continued
// when the lead time has grown. The children report the depths they have
// shown free of counterexamples (Progress); an engine with a window takes
// its burst only for the depths just past the lead's: bounded model
// checking past the depth the lead has reached repeats no work of the
// lead, but far past it on a safe system its unrolling is what the lead's
// proof will make useless, and at a depth the lead has shown free of
// counterexamples it can find none (on approx.4 it went on with its
// burst at depth 1, a hard query there, after concrete IC3 had shown
// depth 1 free of them). A prover that ends without a verdict
// (undecided, or an engine failure such as a refinement that finds no new
// predicate) passes the lead to the next and starts the next standby
// prover; when the last prover has ended so, its answer stands, since the
// refuter alone could never prove the system safe.
int portfolio(const Settings &settings, const Engine &refuter, const std::vector<Engine> &provers)
{
    std::vector<Engine> engines{refuter};
    engines.insert(engines.end(), provers.begin(), provers.end());
    std::vector<Child> kids(engines.size());
    // Each child reports its depths into its own entry of a shared page.
    const size_t shared_bytes = engines.size() * sizeof(Progress);
    void *shared = mmap(nullptr, shared_bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        std::cerr << "ic3-check: cannot map shared memory: " << std::strerror(errno) << "\n";
        return 3;
    }
    struct Unmap {
        void *at;
        size_t bytes;
        ~Unmap() { munmap(at, bytes); }
    } unmap{shared, shared_bytes};
    Progress *progress = static_cast<Progress *>(shared);
    for (size_t i = 0; i < engines.size(); ++i) new (&progress[i]) Progress;
    std::vector<bool> released(engines.size());
    for (size_t i = 0; i < engines.size(); ++i) released[i] = !engines[i].standby;
    int winner = -1, partial = -1, last_ended = -1;
    auto next_memory_check = std::chrono::steady_clock::now();
    auto stop_all = [&] {
        for (Child &c : kids) {
            if (c.pid > 0) {
                kill(c.pid, SIGKILL);
                waitpid(c.pid, nullptr, 0);
            }
            if (c.out >= 0) close(c.out);
            if (c.err >= 0) close(c.err);
        }
    };
    while (winner < 0) {
        // The lead: the first prover not ended; the lead time: what it and
        // the provers that ended before it have taken.
        size_t lead = 0;
        double lead_time = 0;
        for (size_t i = 1; i < kids.size(); ++i) {
            if (kids[i].pid > 0) kids[i].cpu = std::max(kids[i].cpu, cpu_seconds(kids[i].pid));
            if (lead == 0 && released[i] && !kids[i].ended()) lead = i;
            if (lead == 0 || lead == i) lead_time += kids[i].cpu;
        }
        if (lead == 0) {
            // every prover ended without a verdict
            winner = partial >= 0 ? partial : last_ended;
            break;
        }
        bool throttled = false;
        for (size_t i = 0; i < kids.size(); ++i) {
            Child &c = kids[i];
            if (!released[i] || c.ended()) continue;
            if (i == 0 && c.pid > 0) c.cpu = std::max(c.cpu, cpu_seconds(c.pid));
            // The depth the engine works at against the one the lead has
            // shown, while both check the same property.
            bool in_window = true;
            if (engines[i].window >= 0 && progress[i].property.load() == progress[lead].property.load()) {
                const int at = progress[i].depth.load() + 1, shown = progress[lead].depth.load();
                in_window = at > shown && at <= shown + engines[i].window;
            }
            const double allowed =
                i == lead || engines[i].standby ? unhindered : engines[i].allowance(lead_time, in_window);
            if (allowed < unhindered) throttled = true;
            if (!c.started) {
                if (allowed > 0 && !spawn(settings, engines[i], c, kids, &progress[i])) {
                    stop_all();
                    return 3;
                }
            } else if (!c.stopped && c.cpu >= allowed) {
                kill(c.pid, SIGSTOP);
                c.stopped = true;
                ++c.holds;
            } else if (c.stopped && c.cpu < allowed) {
                kill(c.pid, SIGCONT);
                c.stopped = false;
            }
        }
        std::vector<pollfd> fds;
        std::vector<std::pair<size_t, bool>> who;
        for (size_t i = 0; i < kids.size(); ++i) {
            if (kids[i].out >= 0) fds.push_back({kids[i].out, POLLIN, 0}), who.push_back({i, false});
            if (kids[i].err >= 0) fds.push_back({kids[i].err, POLLIN, 0}), who.push_back({i, true});
        }
        if (fds.empty()) break;
        // Engines held to a share are looked at every 20 ms (the parent's
        // readings of /proc then cost about a hundredth of a second for
        // every second).
        int wait_ms = throttled ? 20 : -1;
        // Bounded model checking on a safe system unrolls for as long as it
        // runs, and on the sally systems its unrolling grew to gigabytes
        // (2.3 GB after 30 s on om1 3_3 agreement, where each prover stays
        // below 45 MB and z3 takes 70 MB). Its violations come early and
        // small (the unsafe systems of the shared CHC set at depths found
        // within a second, below 20 MB), so the refuter is ended once it
        // holds more than twice the memory of the largest prover and more
        // than 64 MB; its memory is looked at every 100 ms.
        if (kids[0].pid > 0 && !provers.empty()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= next_memory_check) {
                next_memory_check = now + std::chrono::milliseconds(100);
                long largest = 0;
                for (size_t i = 1; i < kids.size(); ++i)
                    if (kids[i].pid > 0) largest = std::max(largest, resident_bytes(kids[i].pid));
                if (resident_bytes(kids[0].pid) > std::max(2 * largest, 64L << 20)) kill(kids[0].pid, SIGKILL);
            }
            wait_ms = wait_ms < 0 ? 100 : std::min(wait_ms, 100);
        }
        if (poll(fds.data(), fds.size(), wait_ms) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (size_t k = 0; k < fds.size() && winner < 0; ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            size_t idx = who[k].first;
            Child &c = kids[idx];
            char buf[4096];
            ssize_t n = read(fds[k].fd, buf, sizeof buf);
            if (n > 0) {
                (who[k].second ? c.errors : c.text).append(buf, size_t(n));
                continue;
            }
            close(fds[k].fd);
            (who[k].second ? c.err : c.out) = -1;
            if (c.out >= 0 || c.err >= 0) continue;
            c.cpu = std::max(c.cpu, cpu_seconds(c.pid));
            int st = 0;
            waitpid(c.pid, &st, 0);
            c.pid = -1;
            c.status = WIFEXITED(st) ? WEXITSTATUS(st) : 3;
            // Of the runs without a full verdict, one that found a violation
            // says the most (the exit status is then 1 whatever the rest).
            if (!c.decided() && c.status == 1 && (partial < 0 || kids[partial].status != 1)) partial = int(idx);
            if (c.decided()) {
                winner = int(idx);
            } else if (idx > 0) {
                last_ended = int(idx);
                // a prover (the refuter is the first child) gave up: the
                // next standby prover takes its place
                for (size_t i = 1; i < kids.size(); ++i) {
                    if (!released[i]) {
                        released[i] = true;
                        break;
                    }
                }
            }
        }
    }
    stop_all();
    if (settings.report) {
        for (size_t i = 0; i < kids.size(); ++i) {
            std::cerr << "portfolio: mode " << engines[i].mode;
            for (const auto &o : engines[i].options) std::cerr << " " << o.first << "=" << o.second;
            if (!kids[i].started) {
                std::cerr << ": not started\n";
                continue;
            }
            char cpu[32];
            std::snprintf(cpu, sizeof cpu, "%.2f", kids[i].cpu);
            std::cerr << ": " << cpu << " s, held " << kids[i].holds << " times, depth " << progress[i].depth.load()
                      << ", " << (int(i) == winner ? "won" : kids[i].ended() ? "ended" : "stopped") << "\n";
        }
    }
    if (winner < 0) {
        std::cerr << "ic3-check: no engine answered\n";
        return 3;
    }
    std::cout << kids[winner].text;
    std::cerr << kids[winner].errors;
    return kids[winner].status;
}
} // namespace


int main(int argc, char **argv)
{
    std::vector<std::pair<std::string, std::string>> options;
    bool witness = false, stats = false, mode_given = false, report = false;
    int mode = 0, verbosity = 0;
    const char *file = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-w") {
            witness = true;
        } else if (a == "-s") {
            stats = true;
        } else if (a == "-p") {
            report = true;
        } else if ((a == "-o" || a == "-m" || a == "-v") && i + 1 < argc) {
            std::string v = argv[++i];
            if (a == "-m" || a == "-v") {
                char *end = nullptr;
                errno = 0;
                long n = std::strtol(v.c_str(), &end, 10);
                if (v.empty() || *end || errno == ERANGE || n < INT_MIN || n > INT_MAX) return usage();
                // the engines' modes: refused here, before the model is
                // read, rather than as a fault of the model
                if (a == "-m" && (n < 0 || n > 5)) {
                    std::cerr << "ic3-check: unknown mode: " << v << "\n";
                    return 3;
                }
                (a == "-m" ? mode : verbosity) = static_cast<int>(n);
                mode_given |= a == "-m";
                continue;
            }
            size_t eq = v.find('=');
            if (eq == std::string::npos) {
                std::cerr << "ic3-check: option without a value: " << v << "\n";
                return 3;
            }
            options.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else if (!file) {
            file = argv[i];
        } else {
            return usage();
        }
    }
    if (!file) return usage();
    // before anything reads it: a directory threw from the first read
    if (const std::string problem = drev::input_file_problem(file); !problem.empty()) {
        std::cerr << "ic3-check: cannot open " << file << ": " << problem << "\n";
        return 3;
    }
    Settings settings;
    settings.options = options;
    settings.witness = witness;
    settings.stats = stats;
    settings.report = report;
    settings.verbosity = verbosity;
    settings.file = file;
    // A Horn-clause problem gets the answers of CHC solvers: sat when the
    // clauses have a model (the system is safe), unsat when they have none.
    bool &horn = settings.horn;
    {
        // Read with the C library: the stream library's buffer throws on a
        // read error (an I/O error of the device, a file of /proc), which
        // nothing here would catch.
        std::string text;
        FILE *f = std::fopen(file, "r");
        if (f) {
            char chunk[1 << 16];
            for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, got);
        }
        const int read_errno = !f ? errno : std::ferror(f) ? (errno != 0 ? errno : EIO) : 0;
        if (f) std::fclose(f);
        if (read_errno != 0) {
            std::cerr << "ic3-check: cannot read " << file << ": " << std::strerror(read_errno) << "\n";
            return 3;
        }
        for (size_t p = text.find("set-logic"); p != std::string::npos && !horn; p = text.find("set-logic", p + 1)) {
            size_t q = text.find_first_not_of(" \t\r\n", p + 9);
            horn = q != std::string::npos && text.compare(q, 4, "HORN") == 0 &&
                   (q + 4 == text.size() || text[q + 4] == ')' || std::isspace(static_cast<unsigned char>(text[q + 4])));
        }
    }
    // The provers, each the fast one on some problems: concrete IC3 (on
    // systems whose invariant is a few of their own atoms, where the
    // abstraction refines step after step), IC3 with implicit abstraction,
    // the same from a reset state before the initial states (init's atoms
    // are then no predicates: on systems whose init has many atoms each of
    // them costs in every query, and few are needed), and CTIGAR when one
    // of them gives up. Concrete IC3 leads: it is the fast one, or near
    // it, on most systems of a few seconds (om1 3_3 and 3_4 agreement,
    // simple_startup2.2, s_disj_ite_05, scenario2_sanity_check, fourslot,
    // approx.4). Each other engine gets a share of what it spends:
    // - bounded model checking 0.3 s at once, then a tenth: the violations
    //   of the unsafe systems of the shared CHC set lie at depths it
    //   reaches in 0.01-0.3 s (approx_hybrid.6.c the deepest, where
    //   concrete IC3 takes 4 s), and on a safe system it would otherwise
    //   burn a processor for as long as the provers run. Beyond its first
    //   0.05 s that 0.3 s is only for the two depths past the one the
    //   lead has shown free of counterexamples: the violations at depth 1
    //   (approx_hybrid.6.c, scenario3, scenario2_strict), 3 and 6
    //   (two_faulty_relays, tte_synchro) lie there, or come there within a
    //   fraction of a second of the lead, while on fourslot it unrolled
    //   five to ten depths past the lead's proof and took 0.1-0.35 s where
    //   it now takes 0.05-0.1 s; violations far deeper and cheap
    //   (s_split_14 and 29 at depths 100 and 101, the thermostats of the
    //   transition-system benchmark) fall within the first 0.05 s, and
    //   deeper dear ones within its tenth of the lead's time;
    // - IC3 with abstraction 0.1 s at once, then a quarter of the lead's
    //   time past its first 0.2 s: it decides the small systems where
    //   concrete IC3 hangs (a few relations in one system, dillig02_m;
    //   real points as cubes, the ratchet of the tests) in a tenth of a
    //   second, or in a few tenths on a loaded machine, which on a tenth
    //   of the lead's time took it 2-3 s. Those of the CHC set that it
    //   wins (hcai, frolloc_lifo_prop1, const_mod_1, loop__break_single)
    //   take it at most 0.06 s, within the first 0.1 s; on the sally
    //   systems that the lead decides in a few tenths (approx.4 in 0.5 s,
    //   simple_startup2.2 in 0.4 s) the quarter of the lead's first 0.2 s
    //   was work lost beside it;
    // - the prover from the reset state nothing in the lead's first 1.5 s,
    //   then half: it is the only one that proves scenario2_revised_strict
    //   and fault_free_convergence (5 and 6.5 s alone), so that both are
    //   decided after 11.5 and 14.5 s of the lead's time, and on om1 3_3
    //   and 3_4 agreement, which concrete IC3 decides in 2 and 4.5-5.5 s,
    //   it adds a quarter second and half of the rest, where running
    //   beside it from the first second added all of that.
    // Running every prover at once cost the sum of their times up to the
    // first verdict (om1 3_3 agreement 4.4-5.6 s of CPU against z3's
    // 3.3-4.3 s, approx.4 2.2 s against 0.8-1.1 s).
    // The prover from the reset state has its solvers split rational
    // equalities: the negation of x = y becomes the lemma x < y OR x > y
    // instead of a disequality the simplex keeps (the solver's own default,
    // which the engines' solver configurations turn off). Its hard queries
    // on the sally systems, transitions that assign reals by equalities
    // under many cases, then take two to five times fewer conflicts
    // (scenario2_revised_strict in a fifth of the time, om1 3_3 agreement
    // in a quarter); small problems take a little longer. The other
    // provers keep the engines' setting: on the same systems they lose as
    // much as they gain (fault_free_convergence runs out of time).
    // A transition system (VMT) gets the same portfolio: concrete IC3 alone
    // can take minutes on small systems over the reals that implicit
    // abstraction decides at once, and the other way round. On a Boolean
    // system every prover is the same Boolean IC3, which runs alone beside
    // bounded model checking, both at full speed.
    if (!mode_given) {
        if (!horn && boolean_model(file))
            return portfolio(settings, {4, {}, 0, 0, unhindered}, {{0, {}, 0, 0, unhindered}});
        const std::pair<std::string, std::string> split{"drevlin.theory.la.split_rat_eq", "true"};
        Engine refuter{4, {}, 0.3, 0, 0.1};
        refuter.window = 2;
        refuter.reach = 0.05;
        const std::vector<Engine> provers{
            {0, {}},
            {1, {}, 0.1, 0.2, 0.25},
            {1, {split, {"tarmel.add_initial_reset", "true"}}, 0, 1.5, 0.5},
            {5, {}, 0, 0, 0, true},
        };
        return portfolio(settings, refuter, provers);
    }
    return run(settings, mode);
}
