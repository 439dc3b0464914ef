#pragma once

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

#include "LaunchMenus/LaunchMenuEntry.h"
#include "Theme/Theme.h"

namespace kelvra {

class GlassPanel;
class MenuRow;

// Pieces the two launch menus are drawn with.
namespace LaunchMenuParts {

// One line of text in a design font and colour, cut with an ellipsis where it does not fit.
class MenuText final : public QWidget {
    Q_OBJECT
public:
    MenuText(QString text, double points, QFont::Weight weight, QColor color,
             Qt::TextElideMode elide = Qt::ElideRight, QWidget* parent = nullptr);
    const QString& text() const { return m_text; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
    Qt::TextElideMode m_elide;
};

// A symbol `points` high, centred in a box `frameWidth` wide, `leadingPadding` more on its left.
class SymbolMark final : public QWidget {
    Q_OBJECT
public:
    SymbolMark(QString symbol, double points, QColor color, int frameWidth, int leadingPadding = 0);
    const QString& symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_points;
    QColor m_color;
    int m_padding;
};

// The rule between sections: 1 high, white at 0.07 in a dark theme, black at 0.08 in a light one.
QWidget* hairline(const Theme& theme);
// A vertical stack, spacing 1, 4 of padding all round.
QWidget* section(QWidget* parent = nullptr);
// A line of secondary text with padding ("No agents detected").
QWidget* notice(const QString& text, double points, const Theme& theme, int sides, int ends);
// The icon of an entry at `size` in a frame: the agent's mark, else its symbol at size - 3.
QWidget* icon(const LaunchMenuEntry& entry, const QString& symbol, const Theme& theme, double size, int frameWidth);
// The content of a full (not compact) row of either menu: the mark or symbol and the title, the
// login label after an agent's title, or for a row pinned to another login an indented person
// symbol and the label alone; then the flexible space.
void addActionContent(MenuRow& row, const LaunchMenuEntry& entry, const QString& title, const QString& symbol,
                      const Theme& theme);

// Puts the freshly built `sections` at the end of the panel's `body` and sizes `body`, `panel` and
// `view` (the panel's holder) to their rows at once: the panel grows with its rows, never scrolls.
void fitToRows(QWidget* view, QWidget* panel, QWidget* body, QWidget* sections);
// The glass panel's own rectangle in `view`, without its shadow margins.
QRect panelGeometry(const QWidget* view, const GlassPanel* panel);

// The way a floating menu comes and goes: moved by 6 vertically, faded and scaled to 0.97 about
// one of its corners, all together. Entering animates the menu itself; leaving animates a picture
// of it in its place, so the menu (and its key handling) is gone at once.
class Transition final : public QObject {
public:
    static constexpr double slide = 6;
    static constexpr double scale = 0.97;
    // `fromAbove`: the menu comes down from 6 higher (else up from 6 lower); `pivot` the corner.
    static void enter(QWidget* menu, bool fromAbove, Qt::Corner pivot);
    static void leave(QWidget* menu, bool fromAbove, Qt::Corner pivot);
};

} // namespace LaunchMenuParts
} // namespace kelvra
