/*
 * Keeps the chosen palette ID and the last known system appearance, and derives the palette to
 * show from the two. Both a new choice and a real change of the system's appearance emit changed
 * once the new state is stored, so listeners can call resolved at once. The stored choice is read
 * at construction only.
 */
#include "vintora/Theme/ThemeStore.h"

#include "VintoraCore/Appearance/ThemeCatalog.h"
#include "vintora/Theme/AppDefaults.h"
#include "vintora/Theme/DefaultsWatcher.h"

#include <QSettings>

ThemeStore::ThemeStore(QSettings& defaults, std::function<bool()> systemIsDark, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_readSystemIsDark(std::move(systemIsDark))
    , m_themes(Theme::builtIns())
    , m_systemIsDark(m_readSystemIsDark())
{
    // A stored ID that matches no theme falls back to following the system, while the stored value
    // itself stays as it is.
    const QString systemID = ThemeCatalog::systemID.toString();
    QString stored = m_defaults.value(defaultsKey, systemID).toString();
    const bool known = std::any_of(m_themes.cbegin(), m_themes.cend(), [&](const Theme& t) { return t.id == stored; });
    m_selectedID = known ? stored : systemID;
}

ThemeStore& ThemeStore::shared()
{
    static auto* store = [] {
        auto* made = new ThemeStore(appDefaults(), [] { return readSystemIsDark(appDefaults()); });
        connect(new DefaultsWatcher(appDefaults(), made), &DefaultsWatcher::changed, made,
                &ThemeStore::systemAppearanceChanged);
        return made;
    }();
    return *store;
}

void ThemeStore::setSelectedID(const QString& id)
{
    m_selectedID = id;
    m_defaults.setValue(defaultsKey, id);
    emit changed();
}

std::optional<Theme> ThemeStore::selected() const
{
    for (const Theme& theme : m_themes) {
        if (theme.id == m_selectedID)
            return theme;
    }
    return std::nullopt;
}

Theme ThemeStore::resolved() const
{
    if (auto theme = selected())
        return *theme;
    return m_systemIsDark ? Theme::dark() : Theme::light();
}

void ThemeStore::systemAppearanceChanged()
{
    const bool dark = m_readSystemIsDark();
    // Asking again with the same answer emits nothing, which spares listeners a needless update.
    if (dark == m_systemIsDark)
        return;
    m_systemIsDark = dark;
    emit changed();
}

bool ThemeStore::readSystemIsDark(const QSettings& defaults)
{
    return defaults.value(QStringLiteral("AppleInterfaceStyle")).toString() == QLatin1String("Dark");
}
