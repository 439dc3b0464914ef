#include "Bundle/InfoPlist.h"

#include <QFile>
#include <QXmlStreamReader>

namespace kelvra {

namespace {

// Reads one value element the reader stands on (its start tag read) up to its end tag. The text
// of a <string> comes back; every other well-formed value gives an empty optional with `ok` set.
class PlistValueReader final {
public:
    explicit PlistValueReader(QXmlStreamReader& xml) : m_xml(xml) {}

    bool readValue(std::optional<QString>& text) {
        const QStringView name = m_xml.name();
        if (name == u"string") {
            text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            return !m_xml.hasError();
        }
        if (name == u"integer" || name == u"real" || name == u"date" || name == u"data") {
            m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            return !m_xml.hasError();
        }
        if (name == u"true" || name == u"false")
            return readEmpty();
        if (name == u"array")
            return readArray();
        if (name == u"dict")
            return readDict(nullptr);
        return false;
    }

    // Reads <key>…</key> value pairs up to </dict>; keeps text values when `texts` is given.
    bool readDict(QHash<QString, QString>* texts) {
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != u"key")
                return false;
            const QString key = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (m_xml.hasError() || !m_xml.readNextStartElement())
                return false;
            std::optional<QString> text;
            if (!readValue(text))
                return false;
            if (!texts)
                continue;
            // A later entry of the same key wins, whatever its type.
            if (text)
                texts->insert(key, *text);
            else
                texts->remove(key);
        }
        return !m_xml.hasError();
    }

private:
    bool readArray() {
        while (m_xml.readNextStartElement()) {
            std::optional<QString> ignored;
            if (!readValue(ignored))
                return false;
        }
        return !m_xml.hasError();
    }

    bool readEmpty() {
        if (m_xml.readNextStartElement())
            return false;
        return !m_xml.hasError();
    }

    QXmlStreamReader& m_xml;
};

} // namespace

std::optional<InfoPlist> InfoPlist::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return parse(bytes);
}

std::optional<InfoPlist> InfoPlist::parse(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != u"plist" || !xml.readNextStartElement() ||
        xml.name() != u"dict")
        return std::nullopt;
    InfoPlist plist;
    PlistValueReader reader(xml);
    if (!reader.readDict(&plist.m_texts))
        return std::nullopt;
    // Exactly one value under <plist>, and nothing after the document.
    if (xml.readNextStartElement() || xml.hasError())
        return std::nullopt;
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return std::nullopt;
    return plist;
}

std::optional<QString> InfoPlist::text(const QString& key) const {
    const auto it = m_texts.constFind(key);
    if (it == m_texts.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace kelvra
