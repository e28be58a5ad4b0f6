#include "VintoraCore/Setup/Recipe.h"

#include <QJsonArray>

#include <array>
#include <utility>

namespace {

using Kind = RecipeStep::Kind;

constexpr std::array<std::pair<Kind, const char*>, 12> keys{{
    {Kind::installHomebrew, "installHomebrew"},
    {Kind::shellProfile, "shellProfile"},
    {Kind::startApache, "startApache"},
    {Kind::administratorAccess, "administratorAccess"},
    {Kind::brewInstall, "brewInstall"},
    {Kind::configureApache, "configureApache"},
    {Kind::ensureApacheFCGI, "ensureApacheFCGI"},
    {Kind::startMailpit, "startMailpit"},
    {Kind::startMariaDB, "startMariaDB"},
    {Kind::createCertificate, "createCertificate"},
    {Kind::trustCertificate, "trustCertificate"},
    {Kind::note, "note"},
}};

QString keyOf(Kind kind)
{
    for (const auto& [each, key] : keys)
        if (each == kind)
            return QLatin1String(key);
    return {};
}

// The name of the payload's one text, for the kinds that have one.
QString payloadKey(Kind kind)
{
    return kind == Kind::brewInstall ? QStringLiteral("formula") : QStringLiteral("_0");
}

bool hasPayload(Kind kind)
{
    return kind == Kind::brewInstall || kind == Kind::note;
}

} // namespace

RecipeStep::RecipeStep(Kind kind)
    : m_kind(kind)
{
}

RecipeStep::RecipeStep(Kind kind, QString payload)
    : m_kind(kind)
    , m_payload(std::move(payload))
{
}

RecipeStep RecipeStep::brewInstall(const QString& formula)
{
    return {Kind::brewInstall, formula};
}

RecipeStep RecipeStep::note(const QString& text)
{
    return {Kind::note, text};
}

QString RecipeStep::title() const
{
    switch (m_kind) {
    case Kind::installHomebrew:
        return QStringLiteral("Install Homebrew");
    case Kind::shellProfile:
        return QStringLiteral("Add Homebrew to your shell profile");
    case Kind::startApache:
        return QStringLiteral("Start Apache (now and after every restart)");
    case Kind::administratorAccess:
        return QStringLiteral("Set up administrator access (asks for your Mac password)");
    case Kind::brewInstall:
        return QStringLiteral("Install ") + m_payload;
    case Kind::configureApache:
        return QStringLiteral("Configure Apache (ports 80/443, vhosts, user)");
    case Kind::ensureApacheFCGI:
        return QStringLiteral("Enable Apache PHP-FPM modules");
    case Kind::startMailpit:
        return QStringLiteral("Start the mail catcher (Mailpit)");
    case Kind::startMariaDB:
        return QStringLiteral("Start the database server (MariaDB)");
    case Kind::createCertificate:
        return QStringLiteral("Create the HTTPS certificate");
    case Kind::trustCertificate:
        return QStringLiteral("Trust the local certificate authority");
    case Kind::note:
        return m_payload;
    }
    return m_payload;
}

QJsonObject RecipeStep::toJson() const
{
    QJsonObject payload;
    if (hasPayload(m_kind))
        payload.insert(payloadKey(m_kind), m_payload);
    return {{keyOf(m_kind), payload}};
}

RecipeStep RecipeStep::fromJson(const QJsonObject& object)
{
    std::optional<Kind> found;
    int named = 0;
    for (const auto& [kind, key] : keys) {
        if (object.contains(QLatin1String(key))) {
            found = kind;
            ++named;
        }
    }
    if (named != 1)
        throw Error(QStringLiteral("Invalid number of keys found, expected one."));

    const QJsonValue value = object.value(keyOf(*found));
    if (!value.isObject())
        throw Error("The value of \"" + keyOf(*found) + "\" is not an object.");
    if (!hasPayload(*found))
        return RecipeStep(*found);

    const QJsonValue text = value.toObject().value(payloadKey(*found));
    if (!text.isString())
        throw Error("The step \"" + keyOf(*found) + "\" has no text \"" + payloadKey(*found) + "\".");
    return {*found, text.toString()};
}

QJsonObject Recipe::toJson() const
{
    QJsonArray list;
    for (const RecipeStep& step : steps)
        list.append(step.toJson());
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("steps"), list}};
}

Recipe Recipe::fromJson(const QJsonObject& object)
{
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue title = object.value(QStringLiteral("title"));
    const QJsonValue list = object.value(QStringLiteral("steps"));
    if (!id.isString() || !title.isString() || !list.isArray())
        throw Error(QStringLiteral("A recipe needs an id, a title and a list of steps."));

    Recipe recipe{id.toString(), title.toString(), {}};
    for (const QJsonValue& step : list.toArray()) {
        if (!step.isObject())
            throw Error(QStringLiteral("Invalid number of keys found, expected one."));
        recipe.steps.append(RecipeStep::fromJson(step.toObject()));
    }
    return recipe;
}

RecipeError::RecipeError(int index, RecipeStep step, QString failure)
    : Error("Step " + QString::number(index + 1) + " (" + step.title() + ") failed: " + failure)
    , m_index(index)
    , m_step(std::move(step))
    , m_failure(std::move(failure))
{
}

namespace RecipeRunner {

std::optional<RecipeError> run(const Recipe& recipe, RecipeExecuting& executor, const IsSatisfied& isSatisfied,
                               const Progress& progress)
{
    const auto total = static_cast<int>(recipe.steps.size());
    for (int index = 0; index < total; ++index) {
        const RecipeStep& step = recipe.steps.at(index);
        const auto report = [&](RecipeProgress::State state, const QString& message = {}) {
            progress({index, total, step, state, message});
        };
        if (isSatisfied(step)) {
            report(RecipeProgress::State::skipped);
            continue;
        }
        report(RecipeProgress::State::running);
        try {
            executor.execute(step);
        } catch (const std::exception& failure) {
            const QString message = messageOf(failure);
            report(RecipeProgress::State::failed, message);
            return RecipeError(index, step, message);
        }
        report(RecipeProgress::State::done);
    }
    return std::nullopt;
}

} // namespace RecipeRunner
