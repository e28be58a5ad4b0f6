#pragma once

#include <QString>

// `text` without the spaces and tabs at either end; line breaks stay, as typed fields and searches want them to.
QString trimmedOfSpacesAndTabs(const QString& text);
