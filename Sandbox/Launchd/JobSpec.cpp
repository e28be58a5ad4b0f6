#include "Launchd/JobSpec.h"

#include "Common/PropertyList.h"

#include <algorithm>
#include <charconv>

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

bool JobSpec::comesBackAfter(int waitStatus) const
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

} // namespace

JobSpec readJobSpec(std::string_view xml)
{
    const auto list = parsePropertyList(xml);
    const auto* entries = list.as<PropertyDictionary>();
    if (!entries)
        refuse("the property list is not a dictionary");

    JobSpec spec;
    for (const auto& [key, value] : *entries) {
        if (key == "Label") {
            spec.label = string(value, key);
        } else if (key == "Program") {
            spec.program = string(value, key);
            spec.programGiven = true;
        } else if (key == "ProgramArguments") {
            const auto* items = value.as<PropertyArray>();
            if (!items)
                refuse("ProgramArguments must be an array");
            for (const auto& item : *items)
                spec.arguments.push_back(string(item, key));
        } else if (key == "EnvironmentVariables") {
            const auto* variables = value.as<PropertyDictionary>();
            if (!variables)
                refuse("EnvironmentVariables must be a dictionary");
            for (const auto& [name, text] : *variables)
                spec.environment.emplace_back(name, string(text, name));
        } else if (key == "StandardInPath") {
            spec.standardIn = string(value, key);
        } else if (key == "StandardOutPath") {
            spec.standardOut = string(value, key);
        } else if (key == "StandardErrorPath") {
            spec.standardError = string(value, key);
        } else if (key == "WorkingDirectory") {
            spec.workingDirectory = string(value, key);
        } else if (key == "UserName") {
            spec.userName = string(value, key);
        } else if (key == "GroupName") {
            spec.groupName = string(value, key);
        } else if (key == "RunAtLoad") {
            spec.runAtLoad = boolean(value, key);
        } else if (key == "StartOnMount") {
            spec.startOnMount = boolean(value, key);
        } else if (key == "AbandonProcessGroup") {
            spec.abandonProcessGroup = boolean(value, key);
        } else if (key == "KeepAlive") {
            spec.keepAlive = keepAlive(value);
        } else if (key == "ThrottleInterval") {
            spec.throttle = seconds(value, key);
        } else if (key == "ExitTimeOut") {
            spec.exitTimeout = seconds(value, key);
        } else if (std::ranges::find(acceptedWithoutEffect, key) == std::end(acceptedWithoutEffect)) {
            refuse("the key " + key + " is not supported here");
        }
    }
    if (spec.label.empty())
        refuse("no Label");
    if (spec.program.empty() && spec.arguments.empty())
        refuse("neither Program nor ProgramArguments");
    if (spec.program.empty())
        spec.program = spec.arguments.front();
    if (spec.arguments.empty())
        spec.arguments.push_back(spec.program);
    return spec;
}
