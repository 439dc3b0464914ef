#pragma once

#include <QWidget>
#include <optional>

#include "Theme/Theme.h"

namespace kelvra {

// The heading of panels, cards and settings sections: the text in spaced upper case, and an
// optional monospaced accessory 8 points after it. Nothing stretches it; callers add spacers.
class SectionLabel final : public QWidget {
    Q_OBJECT
public:
    SectionLabel(QString text, Theme theme, std::optional<QString> accessory, QWidget* parent = nullptr);

    static constexpr double spacing = 8;

    // The heading as shown (upper case).
    static QString shownText(const QString& text);
    static QFont headingFont();
    static QFont accessoryFont();
    // The heading's and the accessory's rectangles within a row of that height.
    struct Layout {
        QRectF heading;
        std::optional<QRectF> accessory;
        QSizeF size;
    };
    static Layout layout(const QString& text, const std::optional<QString>& accessory);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Theme m_theme;
    std::optional<QString> m_accessory;
};

} // namespace kelvra
