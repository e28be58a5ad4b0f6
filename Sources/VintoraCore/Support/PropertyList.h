#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// XML property lists, the format of launchd's jobs, of Info.plist and of what `diskutil -plist` and `security`
// print. A value is a QVariant holding one of: QString, an integer (qint64 and the smaller ones), double, bool,
// QDateTime, QByteArray (data), QVariantList (array) and QVariantMap (dict). Binary property lists are not read.

struct PropertyListLayout {
    // One level of nesting; the top element and the <plist> line start in the first column.
    QString indent = QStringLiteral("\t");
};

// The document that holds `value`: the XML declaration, the property-list DOCTYPE, <plist version="1.0">, one
// element per line, and a final line feed. Dict keys come in sorted order. Throws `Error` for a value of a type
// that a property list cannot hold, so that nothing is left out in silence.
QByteArray propertyListXml(const QVariant& value, const PropertyListLayout& layout = {});

// The value of an XML property list. Throws `Error` when `xml` is not one.
QVariant readPropertyList(const QByteArray& xml);
