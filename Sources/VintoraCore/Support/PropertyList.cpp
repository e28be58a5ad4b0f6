#include "VintoraCore/Support/PropertyList.h"

#include "VintoraCore/Support/Error.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <cctype>

namespace {

QString escaped(const QString& text)
{
    QString result = text;
    result.replace(u'&', QStringLiteral("&amp;"));
    result.replace(u'<', QStringLiteral("&lt;"));
    result.replace(u'>', QStringLiteral("&gt;"));
    return result;
}

QString isoDate(const QDateTime& moment)
{
    return moment.toUTC().toString(Qt::ISODate);
}

class Writer {
public:
    explicit Writer(const PropertyListLayout& layout)
        : m_layout(layout)
    {
    }

    QString written(const QVariant& value)
    {
        m_text = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
)");
        write(value, 0);
        m_text += QStringLiteral("</plist>\n");
        return m_text;
    }

private:
    void line(int depth, const QString& content) { m_text += m_layout.indent.repeated(depth) + content + u'\n'; }

    void element(int depth, const QString& name, const QString& content)
    {
        line(depth, u'<' + name + u'>' + content + QStringLiteral("</") + name + u'>');
    }

    void write(const QVariant& value, int depth)
    {
        switch (value.typeId()) {
        case QMetaType::QString:
            return element(depth, QStringLiteral("string"), escaped(value.toString()));
        case QMetaType::Bool:
            return line(depth, value.toBool() ? QStringLiteral("<true/>") : QStringLiteral("<false/>"));
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return element(depth, QStringLiteral("integer"), QString::number(value.toLongLong()));
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            return element(depth, QStringLiteral("integer"), QString::number(value.toULongLong()));
        case QMetaType::Double:
        case QMetaType::Float:
            return element(depth, QStringLiteral("real"),
                           QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
        case QMetaType::QDateTime:
            return element(depth, QStringLiteral("date"), isoDate(value.toDateTime()));
        case QMetaType::QByteArray:
            return element(depth, QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            return writeArray(value.toList(), depth);
        case QMetaType::QVariantMap:
            return writeDict(value.toMap(), depth);
        default:
            throw Error(QStringLiteral("A property list cannot hold a value of type %1").arg(value.typeName()),
                        Error::Written::nothing);
        }
    }

    void writeArray(const QVariantList& items, int depth)
    {
        if (items.isEmpty())
            return line(depth, QStringLiteral("<array/>"));
        line(depth, QStringLiteral("<array>"));
        for (const auto& item : items)
            write(item, depth + 1);
        line(depth, QStringLiteral("</array>"));
    }

    void writeDict(const QVariantMap& entries, int depth)
    {
        if (entries.isEmpty())
            return line(depth, QStringLiteral("<dict/>"));
        line(depth, QStringLiteral("<dict>"));
        for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
            element(depth + 1, QStringLiteral("key"), escaped(entry.key()));
            write(entry.value(), depth + 1);
        }
        line(depth, QStringLiteral("</dict>"));
    }

    const PropertyListLayout& m_layout;
    QString m_text;
};

class Reader {
public:
    explicit Reader(const QByteArray& xml)
        : m_xml(xml)
    {
    }

    QVariant read()
    {
        if (!nextElement() || m_xml.name() != u"plist")
            fail(QStringLiteral("it does not start with <plist>"));
        if (!nextElement())
            fail(QStringLiteral("<plist> is empty"));
        QVariant value = readValue();
        if (nextElement())
            fail(QStringLiteral("<plist> holds more than one value"));
        return value;
    }

private:
    [[noreturn]] void fail(const QString& why) const
    {
        throw Error(QStringLiteral("Not a property list: %1 (line %2)").arg(why).arg(m_xml.lineNumber()));
    }

    // Moves to the next start element inside the current one; false at its end.
    bool nextElement()
    {
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Characters:
                if (!m_xml.isWhitespace())
                    fail(QStringLiteral("text outside a value"));
                break;
            default:
                break;
            }
        }
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return false;
    }

    QString text()
    {
        const QString content = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return content;
    }

    QVariant readValue()
    {
        const QString name = m_xml.name().toString();
        if (name == u"string")
            return text();
        if (name == u"integer")
            return readInteger();
        if (name == u"real") {
            bool ok = false;
            const double value = text().trimmed().toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("a <real> that is no number"));
            return value;
        }
        if (name == u"true" || name == u"false") {
            if (!text().isEmpty())
                fail(QStringLiteral("a boolean with content"));
            return name == u"true";
        }
        if (name == u"date") {
            const QDateTime moment = QDateTime::fromString(text().trimmed(), Qt::ISODate);
            if (!moment.isValid())
                fail(QStringLiteral("a <date> that is no date"));
            return moment;
        }
        if (name == u"data") {
            // Tools wrap the base64 text and indent its lines.
            QByteArray encoded = text().toLatin1();
            encoded.removeIf([](char character) { return std::isspace(static_cast<unsigned char>(character)); });
            const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                fail(QStringLiteral("<data> that is not base64"));
            return *decoded;
        }
        if (name == u"array")
            return readArray();
        if (name == u"dict")
            return readDict();
        fail(QStringLiteral("an unknown element <%1>").arg(name));
    }

    QVariant readInteger()
    {
        const QString digits = text().trimmed();
        bool ok = false;
        const qint64 value = digits.toLongLong(&ok);
        if (ok)
            return value;
        const quint64 large = digits.toULongLong(&ok);
        if (!ok)
            fail(QStringLiteral("an <integer> that is no whole number"));
        return large;
    }

    QVariantList readArray()
    {
        QVariantList items;
        while (nextElement())
            items.append(readValue());
        return items;
    }

    QVariantMap readDict()
    {
        QVariantMap entries;
        while (nextElement()) {
            if (m_xml.name() != u"key")
                fail(QStringLiteral("a dict entry without <key>"));
            const QString key = text();
            if (!nextElement())
                fail(QStringLiteral("the key %1 has no value").arg(key));
            entries.insert(key, readValue());
        }
        return entries;
    }

    QXmlStreamReader m_xml;
};

} // namespace

QByteArray propertyListXml(const QVariant& value, const PropertyListLayout& layout)
{
    return Writer(layout).written(value).toUtf8();
}

QVariant readPropertyList(const QByteArray& xml)
{
    return Reader(xml).read();
}
