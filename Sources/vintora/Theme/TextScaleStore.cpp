#include "vintora/Theme/TextScaleStore.h"

#include "VintoraCore/Appearance/TextScale.h"
#include "vintora/Theme/AppDefaults.h"

#include <QSettings>

TextScaleStore::TextScaleStore(QSettings& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    bool ok = false;
    const double stored = m_defaults.value(TextScale::defaultsKey.toString()).toDouble(&ok);
    m_scale = TextScale::clamp(ok ? stored : TextScale::actualSize);
}

TextScaleStore& TextScaleStore::shared()
{
    static auto* store = new TextScaleStore(appDefaults());
    return *store;
}

void TextScaleStore::setScale(double scale)
{
    m_scale = TextScale::clamp(scale);
    m_defaults.setValue(TextScale::defaultsKey.toString(), m_scale);
    emit changed(m_scale);
}
