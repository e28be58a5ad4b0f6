#include "vnta/Output.h"

#include "VintoraCore/PHP/SpacedPath.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

void writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written <= 0)
            return;
        done += written;
    }
}

bool standardOutputIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

} // namespace

qsizetype characters(const QString& text)
{
    return text.toUcs4().size();
}

void say(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void sayNow(const QString& line)
{
    say(line);
    std::fflush(stdout);
}

int sayError(const QString& message)
{
    say("Error: " + message);
    return 1;
}

void writeStdout(const QString& text)
{
    std::fflush(stdout);
    writeAll(STDOUT_FILENO, text.toUtf8());
}

void warn(const QString& line)
{
    writeAll(STDERR_FILENO, line.toUtf8() + '\n');
}

QString pad(const QString& text, qsizetype width)
{
    const qsizetype length = characters(text);
    return length >= width ? text : text + QString(width - length, u' ');
}

QStringList tableLines(const QStringList& headers, const QList<QStringList>& rows, const QList<qsizetype>& widths)
{
    QList<qsizetype> columns;
    for (qsizetype column = 0; column < headers.size(); ++column) {
        if (widths.value(column) > 0) {
            columns.append(widths[column]);
            continue;
        }
        qsizetype widest = characters(headers[column]);
        for (const QStringList& row : rows)
            widest = std::max(widest, characters(row.value(column)));
        columns.append(widest + 1);
    }
    const auto line = [&](const QStringList& cells) {
        QString text;
        for (qsizetype column = 0; column < cells.size(); ++column)
            text += column + 1 < cells.size() ? pad(cells[column], columns.value(column)) : cells[column];
        return text;
    };
    const QString header = line(headers);
    QStringList lines{header, QString(characters(header), u'-')};
    for (const QStringList& row : rows)
        lines.append(line(row));
    return lines;
}

QChar spinnerFrame(qsizetype shown)
{
    static constexpr char16_t frames[] = u"⠋⠙⠹⠸⠼⠴⠦⠧⠇⠏";
    return QChar(frames[shown % 10]);
}

QString spinnerClearing(const QString& label)
{
    return u'\r' + QString(characters(label) + 3, u' ') + u'\r';
}

void withSpinner(const QString& label, const std::function<void()>& work)
{
    if (!standardOutputIsTerminal()) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable stopped;
    bool done = false;
    std::thread spinner([&] {
        std::unique_lock lock(mutex);
        for (qsizetype shown = 0; !done; ++shown) {
            writeStdout(u'\r' + spinnerFrame(shown) + u' ' + label);
            stopped.wait_for(lock, std::chrono::milliseconds(80), [&] { return done; });
        }
    });
    const auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        stopped.notify_one();
        spinner.join();
        if (standardOutputIsTerminal())
            writeStdout(spinnerClearing(label));
    };
    try {
        work();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void warnAboutSpaces(const QString& path)
{
    if (const auto nudge = SpacedPath::nudge(path, {}))
        say("Warning: " + SpacedPath::warning + " Suggested: " + nudge->suggestion);
}
