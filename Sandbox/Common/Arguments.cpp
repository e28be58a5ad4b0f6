/*
 * Walks the command line word by word, handing options to the caller until `--` or the end, and
 * reads whole numbers strictly.
 */
#include "Common/Arguments.h"

#include <charconv>

std::optional<long long> wholeNumber(const std::string& text)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

std::vector<std::string> readOptions(std::span<char*> arguments, void (*usage)(),
                                     const std::function<bool(const std::string&, const OptionValue&)>& take)
{
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string option = arguments[at];
        if (option == "--")
            return {arguments.begin() + std::ptrdiff_t(at) + 1, arguments.end()};
        // Asking for the value moves `at` on, so the loop skips that word; a value never asked for
        // is read as the next option.
        const OptionValue value = [&]() -> std::string {
            if (at + 1 >= arguments.size())
                usage();
            return arguments[++at];
        };
        if (!take(option, value))
            usage();
    }
    return {};
}
