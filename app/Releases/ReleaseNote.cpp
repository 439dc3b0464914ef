#include "Releases/ReleaseNote.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <unicode/udat.h>

#include <limits>
#include <memory>

namespace kelvra {

namespace {

// An integer as a date piece: digits with an optional sign, in the range of an int.
std::optional<int> pieceNumber(const QString& piece) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(piece).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = piece.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

struct DateFormatCloser {
    void operator()(UDateFormat* format) const { udat_close(format); }
};

} // namespace

std::optional<QDate> ReleaseNote::day() const {
    std::vector<int> numbers;
    for (const QString& piece : date.split(QLatin1Char('-'), Qt::SkipEmptyParts))
        if (const auto number = pieceNumber(piece))
            numbers.push_back(*number);
    if (numbers.size() != 3)
        return std::nullopt;
    const QDate result(numbers[0], numbers[1], numbers[2]);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

QString ReleaseNote::displayDate(const char* locale) const {
    const auto calendarDay = day();
    if (!calendarDay)
        return date;
    // The day is formatted at its midnight in UTC, in UTC, so no time zone moves it.
    static const UChar utc[] = u"UTC";
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UDateFormat, DateFormatCloser> format(
        udat_open(UDAT_NONE, UDAT_LONG, locale, utc, -1, nullptr, 0, &status));
    if (U_FAILURE(status))
        return date;
    const UDate when = static_cast<UDate>(QDateTime(*calendarDay, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    UChar text[128];
    const int32_t length = udat_format(format.get(), when, text, 128, nullptr, &status);
    if (U_FAILURE(status))
        return date;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

} // namespace kelvra
