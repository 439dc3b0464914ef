#pragma once

#include <QMargins>
#include <QWidget>
#include <utility>

#include "DesignSystem/ShadowCache.h"
#include "Theme/Theme.h"

namespace kelvra {

// The translucent panel under floating bars, legends and pills: a frosted fill tinted from the
// theme, a rim that fades from top to bottom, and two soft shadows (a wide one and a tight one).
// There is no system glass here, so the panel always takes the material-and-tint look. The
// widget is larger than the panel by shadowMargins() so the shadows are not cut off; the panel
// itself is panelRect().
class GlassPanel final : public QWidget {
    Q_OBJECT
public:
    GlassPanel(Theme theme, double cornerRadius, double rimEmphasis, QWidget* parent = nullptr);

    // Puts a view inside the panel (replacing any earlier one).
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    QRectF panelRect() const;

    // The theme background lifted toward white (dark) or black (light).
    static Color panelTint(const Theme& theme);
    // The wide shadow and the tight one.
    static std::pair<ShadowSpec, ShadowSpec> shadows(const Theme& theme);
    static QMargins shadowMargins();
    // Draws the panel's shadows and background in `panel`; the rim goes on top of the content.
    static void paintBackground(QPainter& painter, const QRectF& panel, const Theme& theme, double cornerRadius);
    static void paintRim(QPainter& painter, const QRectF& panel, const Theme& theme, double cornerRadius,
                         double rimEmphasis);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    class Rim;

    Theme m_theme;
    double m_cornerRadius;
    double m_rimEmphasis;
    QWidget* m_content = nullptr;
    QWidget* m_rim = nullptr;
};

// Wraps `content` in a glass panel (the usual call: corner radius 12, rim 1).
GlassPanel* glassPanel(QWidget* content, const Theme& theme, double cornerRadius, double rim);

} // namespace kelvra
