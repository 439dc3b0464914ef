#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <QFontMetricsF>
#include <QPainter>

#include <functional>
#include <memory>
#include <type_traits>

#include "Blocks/KeyMonitor.h"
#include "DesignSystem/ButtonBody.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/GhostButtonStyle.h"
#include "DesignSystem/KeyCap.h"
#include "Theme/Theme.h"

namespace kelvra {

// Pieces both modal cards over the panes (the open-link dialog and the close confirmation) are
// built from: the medallion at the top, the tinted glow behind the card's head, the footer band,
// the small checkbox and buttons that carry a key hint beside their text.
namespace ModalCardParts {

// The medallion's look: a blurred disc of `tint` behind an icon disc, with a small badge.
struct Medallion {
    Theme theme;
    Color tint;
    QString symbol;
    double symbolPoints = 21;
    double glowOpacity = 0.18;
    QString badgeSymbol;
};
// 74 points square (the glow's frame); the layout gives it padding above and below.
QWidget* medallion(const Medallion& look, double paddingTop, double paddingBottom);

// The radial glow behind the head of a card: `tint` at `opacity` at the middle of the top edge,
// fading out at `radius`, within a band `height` high. Drawn under the card's content.
void paintHeadGlow(QPainter& painter, double width, const Color& tint, double opacity, double radius, double height);

// The body of a card, everything inside its glass panel, `width` wide: it draws the head glow
// and then `underlay` (what lies under the card's controls) before its children.
class CardBody final : public QWidget {
public:
    struct HeadGlow {
        Color tint;
        double opacity;
        double radius;
        double height;
    };
    CardBody(int width, HeadGlow glow, std::function<void(QPainter&)> underlay = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HeadGlow m_glow;
    std::function<void(QPainter&)> m_underlay;
};

// The hairline above a footer: white 0.07 in a dark theme, black 0.08 in a light one.
QColor hairline(const Theme& theme);

// A footer band: the faint neutral at 0.04 × 0.45 under the content, the hairline on top.
class FooterBand final : public QWidget {
public:
    FooterBand(Theme theme, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme m_theme;
};

// A small checkbox with its label, the box tinted with the accent when ticked.
class CardCheckbox final : public QAbstractButton {
public:
    CardCheckbox(const QString& text, Theme theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme m_theme;
};

// The key monitor of a modal card, installed (with the modal key capture) while the card is shown
// and removed when it is hidden or goes. A child of the card.
class ShownKeyMonitor final : public QObject {
public:
    ShownKeyMonitor(QWidget* card, KeyMonitor::Handler handler);
    bool isInstalled() const { return m_monitor != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyMonitor::Handler m_handler;
    std::unique_ptr<KeyMonitor> m_monitor;
};

// A text in the design fonts, in a colour of the theme's foreground at an opacity.
QWidget* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

// A button of one of the design styles whose label is its text followed, 7 points on, by a hint:
// a key cap or a small bold text at 0.7 of the label's colour.
template <class Style>
class HintedButton final : public ButtonBody {
public:
    enum class Hint { keyCap, text };

    HintedButton(Style style, const QString& text, Hint hint, QString hintText, QWidget* parent = nullptr)
        : ButtonBody(Style::gatesHoverOnEnabled, parent), m_style(std::move(style)), m_hint(hint),
          m_hintText(std::move(hintText)) {
        setText(text);
    }

protected:
    QSizeF frameSize() const override {
        const QSizeF base = m_style.frameSize({text(), {}});
        return {base.width() + 7 + hintSize().width(), std::max(base.height(), hintSize().height() + 2 * Style::paddingY)};
    }
    int bleed() const override { return Style::bleed; }
    void paintButton(QPainter& painter, const QRectF& frame) const override;

private:
    QFont textFont() const;
    QSizeF hintSize() const;

    Style m_style;
    Hint m_hint;
    QString m_hintText;
};

template <class Style>
QFont HintedButton<Style>::textFont() const {
    return DesignPaint::font(Style::fontPoints, std::is_same_v<Style, GhostButtonStyle> ? QFont::Medium : QFont::DemiBold);
}

template <class Style>
QSizeF HintedButton<Style>::hintSize() const {
    if (m_hint == Hint::keyCap)
        return KeyCap::frameSize(m_hintText);
    return QFontMetricsF(DesignPaint::font(9, QFont::Bold)).size(Qt::TextSingleLine, m_hintText);
}

template <class Style>
void HintedButton<Style>::paintButton(QPainter& painter, const QRectF& frame) const {
    // The style draws the body; the label and its hint follow its look (colour, press scale).
    m_style.paint(painter, frame, ButtonLabel{}, state());
    const auto look = m_style.look(state());
    painter.save();
    painter.setOpacity(painter.opacity() * look.opacity);
    DesignPaint::scaleAbout(painter, frame, look.scale);
    const QFont font = textFont();
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
    const QSizeF hint = hintSize();
    double x = frame.center().x() - (textWidth + 7 + hint.width()) / 2;
    painter.setFont(font);
    painter.setPen(look.text);
    painter.drawText(QRectF(x, frame.top(), textWidth + 1, frame.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    x += textWidth + 7;
    const QRectF hintRect(x, frame.center().y() - hint.height() / 2, hint.width(), hint.height());
    if (m_hint == Hint::keyCap) {
        KeyCap::paint(painter, hintRect, m_hintText, m_style.theme);
    } else {
        QColor colour = look.text;
        colour.setAlphaF(colour.alphaF() * 0.7f);
        painter.setFont(DesignPaint::font(9, QFont::Bold));
        painter.setPen(colour);
        painter.drawText(hintRect, Qt::AlignCenter, m_hintText);
    }
    painter.restore();
}

} // namespace ModalCardParts
} // namespace kelvra
