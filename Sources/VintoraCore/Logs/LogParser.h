#pragma once

#include "VintoraCore/Logs/LogSources.h"

// Reads the time and severity of one log line by the format of the program that wrote it: Apache's combined access
// log (which nginx writes too), Apache's and nginx's error logs, the PHP-FPM master's log and PHP's error log. A line
// that matches nothing keeps its text, with no date and the level `info`. Any thread.
namespace LogParser {

LogLine parse(const QString& line, LogSource::Kind kind);

} // namespace LogParser
