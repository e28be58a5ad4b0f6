#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A whole number of nothing but digits, zero or more; none for anything else.
std::optional<long long> wholeNumber(const std::string& text);

// The word after an option that takes one; calls the usage when the command line ends first.
using OptionValue = std::function<std::string()>;

// Hands each option to `take`, which reads its value, if it has one, through the second argument, and answers false
// for an option it does not know. What follows `--` is the command, returned. An unknown option or a missing value
// calls `usage`, which must not return.
std::vector<std::string> readOptions(std::span<char*> arguments, void (*usage)(),
                                     const std::function<bool(const std::string&, const OptionValue&)>& take);
