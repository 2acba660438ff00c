#pragma once
// Code pages the process mapped once and may not need again (a library's start-up, a compiler run)
// given back to the kernel, so they stop counting as resident until touched again.
#include <cstddef>
#include <string>

namespace CodePages {

// Unmaps the resident pages of every clean code mapping of a file (read and execute, private,
// no page of it written): the next use maps them again from the page cache, unchanged. A mapping
// with a page written (a debugger's breakpoint) is left alone. Returns the bytes unmapped; 0 where
// the system has no such listing. `smapsPath` is for tests.
std::size_t Release(const std::string& smapsPath = "/proc/self/smaps");

}  // namespace CodePages
