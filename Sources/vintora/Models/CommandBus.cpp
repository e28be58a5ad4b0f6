#include "vintora/Models/CommandBus.h"

CommandBus& CommandBus::shared()
{
    static auto* bus = new CommandBus;
    return *bus;
}

void CommandBus::post(Command command)
{
    m_pending = command;
    emit posted(command);
}

void CommandBus::clear()
{
    m_pending.reset();
}

std::optional<Command> CommandBus::take()
{
    return std::exchange(m_pending, std::nullopt);
}
