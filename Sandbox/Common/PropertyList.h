#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The XML form of a property list, as far as launchd jobs use it: dict, array, string, integer, real, true, false,
// date (kept as its text) and data (kept as its base64 text). Anything else, or malformed XML, is refused.
struct PropertyList;
struct PropertyEntry;
using PropertyArray = std::vector<PropertyList>;
using PropertyDictionary = std::vector<PropertyEntry>; // in the file's order

struct PropertyList {
    std::variant<bool, long long, double, std::string, PropertyArray, PropertyDictionary> value;

    const PropertyList* find(std::string_view key) const; // in a dictionary
    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }
};

struct PropertyEntry {
    std::string key;
    PropertyList value;
};

struct PropertyListError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

PropertyList parsePropertyList(std::string_view xml);
