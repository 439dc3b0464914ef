#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace kelvra {

// The top-level dictionary of an installed build's Contents/Info.plist (an XML property list the
// install writes). Only text values are kept: a key whose value is a number, a date, a list or
// another dictionary reads as absent, like a missing key.
class InfoPlist final {
public:
    // Files larger than this are not property lists of ours.
    static constexpr qint64 maxBytes = 1024 * 1024;

    // Nothing when the file cannot be read or is not a property list whose top level is a
    // dictionary.
    static std::optional<InfoPlist> read(const QString& path);
    static std::optional<InfoPlist> parse(const QByteArray& bytes);

    std::optional<QString> text(const QString& key) const;

private:
    QHash<QString, QString> m_texts;
};

} // namespace kelvra
