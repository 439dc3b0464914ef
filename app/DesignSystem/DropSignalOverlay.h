#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <optional>

#include "Theme/Theme.h"

namespace kelvra {

// The overlay shown over a drop target while something is dragged onto it: a tinted veil, a
// dashed glowing border and a glass pill naming what the drop will do. The caller shows it while
// its drop target is hovered; it fades in and out and lets the drop reach the view beneath.
class DropSignalOverlay final : public QWidget {
    Q_OBJECT
public:
    struct Content {
        Theme theme;
        Color tint;
        QString icon; // a symbol name
        QString title;
        std::optional<QString> subtitle;
        bool compact = false;
        double cornerRadius = 12;
    };

    // The pill's geometry, relative to the overlay.
    struct PillLayout {
        QRectF pill;
        QRectF iconTile;
        QRectF title;
        std::optional<QRectF> subtitle;
    };

    explicit DropSignalOverlay(Content content, QWidget* parent = nullptr);

    // Fades in (shows) or out (then hides).
    void fadeIn();
    void fadeOut();
    double fade() const { return m_fade; }

    // The subtitle line appears only when the overlay is not compact and the subtitle has text.
    static bool showsSubtitle(const Content& content);
    static PillLayout pillLayout(const Content& content, const QRectF& bounds);
    static void paint(QPainter& painter, const QRectF& bounds, const Content& content);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Content m_content;
    double m_fade = 0;
    QVariantAnimation m_fadeAnimation;
};

} // namespace kelvra
