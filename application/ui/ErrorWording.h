#pragma once

#include <string>
#include <string_view>

namespace ventoral {

// An error as the panels show it: the words that name the original platform's mechanisms (its
// controller's keys, its IPC, its power tool) said in Linux words. The engine, the report and
// the helper keep the original words, which scripts read.
std::string inLinuxWords(std::string_view message);

} // namespace ventoral
