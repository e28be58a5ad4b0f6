#include "Launchd/JobDefinition.h"

#include "Common/PropertyList.h"

#include <algorithm>
#include <charconv>
#include <map>

#include <sys/wait.h>

std::optional<Domain> Domain::parse(std::string_view text)
{
    if (text == "system")
        return Domain{};
    for (const auto& [prefix, kind] : {std::pair{"gui/", Kind::gui}, std::pair{"user/", Kind::user}}) {
        if (!text.starts_with(prefix))
            continue;
        const auto digits = text.substr(std::string_view(prefix).size());
        uid_t uid = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), uid);
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size())
            return std::nullopt;
        return Domain{kind, uid};
    }
    return std::nullopt;
}

std::string Domain::name() const
{
    switch (kind) {
    case Kind::system:
        return "system";
    case Kind::gui:
        return "gui/" + std::to_string(uid);
    case Kind::user:
        return "user/" + std::to_string(uid);
    }
    return {};
}

bool JobDefinition::comesBackAfter(int waitStatus) const
{
    const bool succeeded = WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
    switch (keepAlive) {
    case KeepAlive::never:
        return false;
    case KeepAlive::always:
        return true;
    case KeepAlive::afterFailure:
        return !succeeded;
    case KeepAlive::afterSuccess:
        return succeeded;
    }
    return false;
}

namespace {

constexpr std::string_view acceptedWithoutEffect[] = {
    "ProcessType", "LimitLoadToSessionType", "Nice",         "LowPriorityIO", "LowPriorityBackgroundIO",
    "Disabled",    "EnableTransactions",     "LegacyTimers", "SessionCreate", "Umask",
};

[[noreturn]] void refuse(const std::string& why)
{
    throw PropertyListError(why);
}

const std::string& string(const PropertyList& value, std::string_view key)
{
    if (const auto* text = value.as<std::string>())
        return *text;
    refuse(std::string(key) + " must be a string");
}

bool boolean(const PropertyList& value, std::string_view key)
{
    if (const auto* flag = value.as<bool>())
        return *flag;
    refuse(std::string(key) + " must be true or false");
}

std::chrono::seconds seconds(const PropertyList& value, std::string_view key)
{
    const auto* number = value.as<long long>();
    if (!number || *number < 0)
        refuse(std::string(key) + " must be a whole number of seconds");
    return std::chrono::seconds(*number);
}

KeepAlive keepAlive(const PropertyList& value)
{
    if (const auto* flag = value.as<bool>())
        return *flag ? KeepAlive::always : KeepAlive::never;
    const auto* conditions = value.as<PropertyDictionary>();
    if (!conditions || conditions->size() != 1 || conditions->front().key != "SuccessfulExit")
        refuse("KeepAlive must be true, false or a dictionary with only SuccessfulExit");
    return boolean(conditions->front().value, "SuccessfulExit") ? KeepAlive::afterSuccess : KeepAlive::afterFailure;
}

std::vector<std::string> strings(const PropertyList& value, std::string_view key)
{
    const auto* items = value.as<PropertyArray>();
    if (!items)
        refuse(std::string(key) + " must be an array");
    std::vector<std::string> texts;
    for (const auto& item : *items)
        texts.push_back(string(item, key));
    return texts;
}

std::vector<std::pair<std::string, std::string>> variables(const PropertyList& value, std::string_view key)
{
    const auto* entries = value.as<PropertyDictionary>();
    if (!entries)
        refuse(std::string(key) + " must be a dictionary");
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [name, text] : *entries)
        pairs.emplace_back(name, string(text, name));
    return pairs;
}

using Reader = void (*)(JobDefinition&, const PropertyList&, std::string_view key);

// What each key launchd knows sets; the keys of `acceptedWithoutEffect` are not in here.
const std::map<std::string, Reader, std::less<>>& readers()
{
    static const std::map<std::string, Reader, std::less<>> table{
        {"Label", [](JobDefinition& job, const PropertyList& v, std::string_view k) { job.label = string(v, k); }},
        {"Program",
         [](JobDefinition& job, const PropertyList& v, std::string_view k) {
             job.program = string(v, k);
             job.programGiven = true;
         }},
        {"ProgramArguments",
         [](JobDefinition& job, const PropertyList& v, std::string_view k) { job.arguments = strings(v, k); }},
        {"EnvironmentVariables",
         [](JobDefinition& job, const PropertyList& v, std::string_view k) { job.environment = variables(v, k); }},
        {"StandardInPath",
         [](JobDefinition& job, const PropertyList& v, std::string_view k) { job.standardIn = string(v, k); }},
        {"StandardOutPath",
         [](JobDefinition& job, const PropertyList& v, std::string_view k) { job.standardOut = string(v, k); }},
        {"StandardErrorPath",
         [](JobDefinition& job, const PropertyList& v, std::string_view k) { job.standardError = string(v, k); }},
        {"WorkingDirectory",
         [](JobDefinition& job, const PropertyList& v, std::string_view k) { job.workingDirectory = string(v, k); }},
        {"UserName",
         [](JobDefinition& job, const PropertyList& v, std::string_view k) { job.userName = string(v, k); }},
        {"GroupName",
         [](JobDefinition& job, const PropertyList& v, std::string_view k) { job.groupName = string(v, k); }},
        {"RunAtLoad",
         [](JobDefinition& job, const PropertyList& v, std::string_view k) { job.runAtLoad = boolean(v, k); }},
        {"StartOnMount",
         [](JobDefinition& job, const PropertyList& v, std::string_view k) { job.startOnMount = boolean(v, k); }},
        {"AbandonProcessGroup", [](JobDefinition& job, const PropertyList& v,
                                   std::string_view k) { job.abandonProcessGroup = boolean(v, k); }},
        {"KeepAlive",
         [](JobDefinition& job, const PropertyList& v, std::string_view) { job.keepAlive = keepAlive(v); }},
        {"ThrottleInterval",
         [](JobDefinition& job, const PropertyList& v, std::string_view k) { job.throttle = seconds(v, k); }},
        {"ExitTimeOut",
         [](JobDefinition& job, const PropertyList& v, std::string_view k) { job.exitTimeout = seconds(v, k); }},
    };
    return table;
}

} // namespace

JobDefinition readJobDefinition(std::string_view xml)
{
    const auto list = parsePropertyList(xml);
    const auto* entries = list.as<PropertyDictionary>();
    if (!entries)
        refuse("the property list is not a dictionary");

    JobDefinition definition;
    for (const auto& [key, value] : *entries) {
        if (const auto reader = readers().find(key); reader != readers().end())
            reader->second(definition, value, key);
        else if (std::ranges::find(acceptedWithoutEffect, key) == std::end(acceptedWithoutEffect))
            refuse("the key " + key + " is not supported here");
    }
    if (definition.label.empty())
        refuse("no Label");
    if (definition.program.empty() && definition.arguments.empty())
        refuse("neither Program nor ProgramArguments");
    if (definition.program.empty())
        definition.program = definition.arguments.front();
    if (definition.arguments.empty())
        definition.arguments.push_back(definition.program);
    return definition;
}
