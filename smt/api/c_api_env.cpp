// C interface: configurations, environments, errors, callbacks installed on
// an environment, garbage collection, texts, version and statistics.
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>

#include "smt/api/c_api_internal.h"
#include "smt/utils/option_parser.h"

#ifndef DREV_REVISION
// Carries the part of the C interface that deals with configurations, environments, their
// callbacks and the strings handed to the caller. A configuration handle wraps a ConfigRecord
// whose setter collects options; create_env applies them and builds an EnvRecord around the new
// environment. Later calls reach that record through its handle, and those run under guarded leave
// their failure text in last_error. A mutex-protected table counts the environments on each term
// manager, raised at creation, lowered at destruction and read before garbage collection. Strings
// are returned as malloc blocks for drev_free.
#define DREV_REVISION "000000000000"
#endif

using namespace drev;
using namespace drev::capi;

namespace drev::capi {

// Must run inside a catch handler: the bare throw re-raises the exception being handled so that
// the clauses below can sort it by type. With no active exception it would end the program.
std::string describe_current_exception() noexcept
{
    try {
        throw;
    } catch (const Exception &e) {
        // Fetching the message can itself throw, so it has its own try and falls back to a short
        // fixed text.
        try {
            return e.message();
        } catch (...) {
            return "out of memory";
        }
    } catch (const std::bad_alloc &) {
        return "out of memory";
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

void store_error(EnvRecord *r, const std::string &message) noexcept
{
    try {
        r->last_error = message;
    } catch (...) {
        // If the assignment fails, the old text is dropped, so a message from an earlier error is
        // not taken for this one.
        r->last_error.clear();
    }
}

void *malloc_block(size_t bytes)
{
    // malloc(0) may return null, which the next line would report as a failure; asking for one
    // byte keeps empty arrays valid. The memory comes from malloc because drev_free releases it
    // with free.
    void *p = std::malloc(bytes ? bytes : 1);
    if (!p) throw Exception("malloc() failed");
    return p;
}

char *copy_string(const std::string &s)
{
    // One extra byte holds the terminator: "abc" takes 4 bytes.
    char *p = static_cast<char *>(malloc_block(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// Keeps the order of the input; an empty vector still gives a non-null block, which the caller
// frees.
drev_term *term_array(const std::vector<const Term *> &terms)
{
    auto *a = static_cast<drev_term *>(malloc_block(terms.size() * sizeof(drev_term)));
    for (size_t i = 0; i < terms.size(); ++i) a[i] = mk(terms[i]);
    return a;
}

} // namespace drev::capi

namespace {

// How many environment handles use each term manager: garbage collection is
// refused while another environment shares it.
std::mutex users_mutex;
std::map<const TermManager *, int> term_manager_users;

void add_user(const TermManager *tm)
{
    std::lock_guard<std::mutex> lock(users_mutex);
    ++term_manager_users[tm];
}

void remove_user(const TermManager *tm)
{
    std::lock_guard<std::mutex> lock(users_mutex);
    auto it = term_manager_users.find(tm);
    // The entry is erased when its count reaches zero, so a later term manager at the same address
    // starts counting afresh.
    if (it != term_manager_users.end() && --it->second <= 0) term_manager_users.erase(it);
}

int users_of(const TermManager *tm)
{
    std::lock_guard<std::mutex> lock(users_mutex);
    auto it = term_manager_users.find(tm);
    return it == term_manager_users.end() ? 0 : it->second;
}

ConfigRecord *cfg_rec(drev_config c)
{
    return static_cast<ConfigRecord *>(c.impl);
}

ConfigRecord *new_config_record()
{
    // register_options can throw after the allocation; the record is deleted before the exception
    // goes on.
    auto *r = new ConfigRecord();
    try {
        r->setter.register_options();
    } catch (...) {
        delete r;
        throw;
    }
    return r;
}

// Shared creation path: a null `shared` selects the Environment constructor that takes the
// configuration alone. A null configuration gives a null handle with nothing printed, while an
// exception is reported on stderr under the caller's name.
drev_env create_env(drev_config cfg, TermManager *shared, const char *caller)
{
    ConfigRecord *c = cfg_rec(cfg);
    if (!c) return drev_env{nullptr};
    EnvRecord *r = nullptr;
    try {
        // Options gathered by the setter reach the configuration here, so this must come before
        // the Environment constructor is given it.
        c->setter.apply(c->config);
        r = new EnvRecord();
        r->environment = shared ? new Environment(c->config, shared) : new Environment(c->config);
        // Counted only once the environment exists, since tm() asks the environment for its
        // manager. drev_destroy_env takes the count back.
        add_user(r->tm());
        return drev_env{r};
    } catch (...) {
        // the caller has no environment to read a message from: say why here
        std::string why = describe_current_exception();
        std::cerr << caller << ": " << why << std::endl;
        if (r) {
            delete r->environment;
            delete r;
        }
    }
    return drev_env{nullptr};
}

drev_config read_config(std::istream &in)
{
    ConfigRecord *r = nullptr;
    try {
        r = new_config_record();
        r->setter.read_config_file(in, 2);
        return drev_config{r};
    } catch (...) {
        // Frees a half-read configuration; r is still null if creating the record failed, and
        // deleting null does nothing.
        delete r;
    }
    return drev_config{nullptr};
}

} // namespace

extern "C" {

drev_config drev_create_config(void)
{
    return unguarded_message(drev_config{nullptr}, [] { return drev_config{new_config_record()}; });
}

drev_config drev_create_default_config(const char *logic)
{
    if (!logic) return drev_config{nullptr};
    ConfigRecord *r = nullptr;
    try {
        r = new_config_record();
        r->setter.load_default_config();
        r->setter.select_section(logic);
        return drev_config{r};
    } catch (...) {
        delete r;
    }
    return drev_config{nullptr};
}

drev_config drev_parse_config_file(FILE *f)
{
    if (!f) return drev_config{nullptr};
    try {
        std::string text;
        char buf[8192];
        // Collects the file from its current position in pieces: 20000 bytes arrive as 8192, 8192
        // and 3616, then a zero count ends the loop. The file stays open for the caller.
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::istringstream in(text);
        return read_config(in);
    } catch (...) {
    }
    return drev_config{nullptr};
}

drev_config drev_parse_config_string(const char *text)
{
    if (!text) return drev_config{nullptr};
    try {
        std::istringstream in{std::string(text)};
        return read_config(in);
    } catch (...) {
    }
    return drev_config{nullptr};
}

int drev_set_option(drev_config cfg, const char *key, const char *value)
{
    ConfigRecord *r = cfg_rec(cfg);
    if (!r || !key || !value) return -1;
    // There is no environment to hold a message here, so a rejected option is known by the -1
    // alone.
    return unguarded_message(-1, [&] {
        r->setter.set_option(key, value, 0);
        return 0;
    });
}

void drev_destroy_config(drev_config cfg)
{
    delete cfg_rec(cfg);
}

drev_env drev_create_env(drev_config cfg)
{
    return create_env(cfg, nullptr, "drev_create_env");
}

drev_env drev_create_shared_env(drev_config cfg, drev_env sibling)
{
    // The sibling is checked first because tmgr dereferences its record.
    if (!rec(sibling)) return drev_env{nullptr};
    return create_env(cfg, capi::tmgr(sibling), "drev_create_shared_env");
}

void drev_destroy_env(drev_env e)
{
    EnvRecord *r = rec(e);
    if (!r) return;
    try {
        if (r->environment) {
            // Uncounting needs tm(), which reads the environment, so it has to precede the delete.
            remove_user(r->tm());
            delete r->environment;
        }
    } catch (...) {
    }
    // The adaptor goes after the environment it was installed in, so the environment's destructor
    // never runs with a freed engine.
    delete r->external_dpll;
    delete r;
}

int drev_reset_env(drev_env e)
{
    return guarded(e, -1, [](EnvRecord &r) {
        r.environment->reset();
        return 0;
    });
}

// Points into the record: the text is valid until another error is stored or the environment is
// destroyed, and must not be passed to drev_free. A successful call does not clear it.
const char *drev_last_error_message(drev_env e)
{
    EnvRecord *r = rec(e);
    return r ? r->last_error.c_str() : "";
}

void drev_free(void *p)
{
    std::free(p);
}

int drev_set_termination_test(drev_env e, drev_termination_callback cb, void *user_data)
{
    EnvRecord *r = rec(e);
    if (!r) return -1;
    try {
        r->termination_test.callback = cb;
        r->termination_test.user_data = user_data;
        // The environment gets the address of a member of the record, which outlives it in
        // drev_destroy_env. Calling again overwrites the same object, and a null callback makes
        // stop_requested answer false.
        r->environment->set_termination_test(&r->termination_test);
        return 0;
    } catch (...) {
    }
    return -1;
}

int drev_set_external_dpll_engine(drev_env e, drev_ext_dpll_interface *ext)
{
    return guarded(e, -1, [ext](EnvRecord &r) {
        // the C table has the layout of the engine layer's callback table
        auto *table = reinterpret_cast<drev_external_dpll_table *>(ext);
        auto *adaptor = new CExternalDpllInterface(table);
        try {
            // The new adaptor is installed before the previous one is deleted. If installing
            // throws, the new one is freed and the record still owns the old one.
            r.environment->set_external_dpll_engine(adaptor);
        } catch (...) {
            delete adaptor;
            throw;
        }
        delete r.external_dpll;
        r.external_dpll = adaptor;
        return 0;
    });
}

int drev_external_dpll_backtrack(drev_ext_dpll_worker w, int level)
{
    return drev_external_dpll_cancel(w, level);
}

int drev_gc_env(drev_env e, drev_term *keep, size_t n)
{
    return guarded(e, -1, [&](EnvRecord &r) {
        // With one shared sibling the count is 2 and collection is refused, because the other
        // environment's terms are not in `keep`. Once one of the two is destroyed the count is 1
        // and the call goes through.
        if (users_of(r.tm()) > 1)
            throw Environment::error("garbage collection refused: the term manager is shared with another "
                                     "environment");
        std::unordered_set<const Term *> kept;
        // A null handle in `keep` makes T throw, so the call fails before anything is collected.
        for (size_t i = 0; i < n; ++i) kept.insert(T(keep[i]));
        r.environment->gc(kept);
        return 0;
    });
}

char *drev_term_repr(drev_term t)
{
    if (!t.impl) return nullptr;
    // Takes no environment, so a failure shows only as null, with no message stored.
    return unguarded_message<char *>(nullptr, [&] { return copy_string(term_to_string(T(t))); });
}

char *drev_decl_get_name(drev_decl d)
{
    if (!d.impl) return nullptr;
    return unguarded_message<char *>(nullptr, [&] { return copy_string(S(d)->get_name()); });
}

char *drev_decl_repr(drev_decl d)
{
    if (!d.impl) return nullptr;
    return unguarded_message<char *>(nullptr, [&] {
        // Joins name and type with a colon, as in "x:" followed by the type's text.
        return copy_string(std::string(S(d)->get_name()) + ":" + S(d)->get_type()->to_string());
    });
}

char *drev_type_repr(drev_type t)
{
    if (!t.impl) return nullptr;
    return unguarded_message<char *>(nullptr, [&] { return copy_string(Ty(t)->to_string()); });
}

char *drev_get_version(void)
{
    return unguarded_message<char *>(nullptr, [] {
        std::ostringstream os;
        // The date and time are those of compiling this source. The check on gmp_version matters
        // because streaming a null char pointer is undefined.
        os << "Drevlin5" << " version " << DREV_REVISION << " (" << __DATE__ << " " << __TIME__ << ", gmp "
           << (gmp_version ? gmp_version : "") << ", gcc " << __GNUC__ << "." << __GNUC_MINOR__ << "."
           << __GNUC_PATCHLEVEL__ << ", 64-bit)";
        return copy_string(os.str());
    });
}

char *drev_get_search_stats(drev_env e)
{
    return guarded<char *>(e, nullptr, [](EnvRecord &r) {
        std::ostringstream os;
        r.environment->print_search_stats(os, "");
        return copy_string(os.str());
    });
}

} // extern "C"
