#include "Kit/FakeRunner.h"

#include "VintoraCore/Support/CommandFailed.h"

FakeRunner& FakeRunner::on(const QString& pattern, const QString& output)
{
    return on(pattern, [output](const QString&) { return output; });
}

FakeRunner& FakeRunner::failOn(const QString& pattern, const QString& detail)
{
    return on(pattern, [detail](const QString&) -> QString { throw CommandFailed(detail); });
}

FakeRunner& FakeRunner::on(const QString& pattern, Reply reply)
{
    std::lock_guard lock(m_mutex);
    m_rules.append({pattern, std::move(reply)});
    return *this;
}

QString FakeRunner::run(const QString& command)
{
    Reply reply;
    {
        std::lock_guard lock(m_mutex);
        m_commands.append(command);
        for (const auto& rule : std::as_const(m_rules)) {
            if (command.contains(rule.pattern)) {
                reply = rule.reply;
                break;
            }
        }
    }
    return reply ? reply(command) : QString();
}

QStringList FakeRunner::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

QStringList FakeRunner::commandsWith(const QString& pattern) const
{
    return commands().filter(pattern);
}
