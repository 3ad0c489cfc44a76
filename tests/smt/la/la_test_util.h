// Helpers of the arithmetic tests: running z3 or cvc5 on an SMT-LIB script
// (the oracle's answer is only compared with ours) and exact rational checks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace la_test {

// The first line the tool prints ("sat", "unsat", ...), or "" when it failed.
inline std::string run_oracle(const std::string &tool, const std::string &script)
{
    char path[] = "/tmp/korlix_la_XXXXXX.smt2";
    int fd = mkstemps(path, 5);
    if (fd < 0) return "";
    {
        std::string s = script;
        ssize_t w = write(fd, s.data(), s.size());
        (void)w;
        close(fd);
    }
    std::string cmd = tool + (tool == "cvc5" ? " --lang smt2 " : " ") + path + " 2>&1";
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    unlink(path);
    auto nl = out.find('\n');
    return nl == std::string::npos ? out : out.substr(0, nl);
}

inline bool have_tool(const std::string &tool)
{
    std::string cmd = "command -v " + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

} // namespace la_test
