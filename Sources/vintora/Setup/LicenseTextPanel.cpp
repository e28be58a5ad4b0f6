#include "vintora/Setup/LicenseTextPanel.h"

#include "vintora/Theme/Look.h"

LicenseTextPanel::LicenseTextPanel(const QString& text, QWidget* parent)
    : QPlainTextEdit(text, parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAccessibleName(QStringLiteral("License text"));
    Look::shared().watch(this, [this] {
        const Look& look = Look::shared();
        const Theme theme = look.theme();
        setFont(look.font({.size = 11, .monospaced = true}));
        document()->setDocumentMargin(look.rem(12));
        setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 8px; }")
                          .arg(theme.colour(ThemeToken::fieldBg).name(QColor::HexArgb),
                               theme.colour(ThemeToken::fieldBorder).name(QColor::HexArgb)));
    });
}
