#pragma once

#include <QString>

// `text` without the spaces and tabs at its ends. Line breaks stay: they are part of what was typed or read.
QString trimmedBlanks(const QString& text);
