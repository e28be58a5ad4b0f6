#pragma once

#include "VintoraCore/Logs/LogSources.h"

#include <QList>
#include <QSet>
#include <QString>

// The lines of the log pane and its filters: the newest 5,000 lines shown, and while paused the newest 5,000 held
// back, so memory stays flat however chatty the logs are. Every line gets an id in arrival order that is never
// reused while the buffer lives.
class LogBuffer {
public:
    struct Entry {
        int id = 0;
        LogLine line;
        bool operator==(const Entry&) const = default;
    };

    static constexpr qsizetype limit = 5000;

    // A batch in time order, held back while paused.
    void receive(const QList<LogLine>& lines);
    // Resuming shows the held lines after the others.
    void togglePause();
    bool paused() const { return m_paused; }
    // Empties the shown and the held lines; ids go on where they were.
    void clear();

    LogLevel minLevel = LogLevel::debug;
    QSet<LogSource::Kind> hiddenKinds;
    // As typed; blanks at its ends do not count.
    QString filter;

    const QList<Entry>& entries() const { return m_entries; }
    const QList<LogLine>& held() const { return m_held; }
    int nextID() const { return m_nextID; }

    bool passes(const LogLine& line) const;
    QList<Entry> visible() const;
    // The visible lines as the clipboard gets them: one a line, no line end after the last.
    QString visibleText() const;
    // What the empty list says, `filesExist` when any of the followed files is there.
    QString emptyMessage(bool filesExist) const;

private:
    void append(const QList<LogLine>& lines);

    QList<Entry> m_entries;
    QList<LogLine> m_held;
    int m_nextID = 0;
    bool m_paused = false;
};

// The labels of the pane's level choices and kind chips.
struct LogLevelChoice {
    const char* label;
    LogLevel minimum;
};
inline constexpr LogLevelChoice logLevelChoices[] = {{"All levels", LogLevel::debug},
                                                     {"Notice+", LogLevel::notice},
                                                     {"Warning+", LogLevel::warning},
                                                     {"Error+", LogLevel::error}};
QString logKindLabel(LogSource::Kind kind);
