/*
 * Walks the XML once, tracking the depth of open elements other than keys, and returns the string
 * that directly follows the wanted key. Text that does not parse as XML ends the walk with an
 * empty result.
 */
#include "VintoraCore/Platform/RunningApplications.h"

#include <QXmlStreamReader>

QString bundleIdentifierIn(const QByteArray& infoPlist)
{
    // Only the top-level dictionary's entry counts: a nested one belongs to something else.
    QXmlStreamReader reader(infoPlist);
    int depth = 0;
    bool identifierNext = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement && reader.name() != u"key") {
            --depth;
            identifierNext = false;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == u"key") {
            // The plist element makes the depth 1 and its dictionary 2.
            identifierNext = depth == 2 && reader.readElementText() == u"CFBundleIdentifier";
            continue;
        }
        if (identifierNext && reader.name() == u"string")
            return reader.readElementText();
        ++depth;
        identifierNext = false;
    }
    return {};
}
