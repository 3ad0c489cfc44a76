// Running a piece of work on a thread with a large stack. The solver's
// explanation and evaluation walks recurse once per level of term nesting;
// a program that hands the solver user input (a script of terms nested
// 100,000 deep) runs it on a stack to match, as the command interpreter does.
#pragma once

#include <cstddef>
#include <functional>

namespace drev {

// The stack size the drivers give the solver: 512 MiB of address space,
// of which only the pages a deep walk touches are ever used.
constexpr size_t large_stack_size = size_t(512) << 20;

// Runs `work` on a new thread with a stack of `bytes` and returns its
// result; when no such thread can be made, runs it on the calling thread.
// An exception that leaves `work` is raised again in the caller.
int run_with_large_stack(const std::function<int()> &work, size_t bytes = large_stack_size);

} // namespace drev
