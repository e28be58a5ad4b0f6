// One line of a site's logs, read as each kind of log. A line keeps its text whatever it holds.
#include "FuzzInput.h"
#include "VintoraCore/Logs/LogParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString line = FuzzInput::text(data, size);
    for (const auto kind : {LogSource::Kind::apacheAccess, LogSource::Kind::apacheError, LogSource::Kind::nginxError,
                            LogSource::Kind::fpm, LogSource::Kind::php}) {
        const LogLine parsed = LogParser::parse(line, kind);
        FuzzInput::require(parsed.text == line && parsed.source == kind, "a line keeps its text and its source");
        if (parsed.time)
            FuzzInput::require(parsed.date()->isValid(), "a time read is a valid date");
    }
    return 0;
}
