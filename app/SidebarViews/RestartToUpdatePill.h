#pragma once

#include <QAbstractButton>

#include "DesignSystem/SpringValue.h"
#include "Theme/Theme.h"
#include "Updates/BuildInfo.h"

namespace kelvra {

class LaserRing;

// The full-width pill that appears once a different build is installed on disk: the product mark
// and "Restart to update" in mint on a green capsule, with a light running round its outline
// every 2.6 s. Pressing it relaunches into the installed build. Shown by the sidebar's update strip.
class RestartToUpdatePill final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int pillHeight = 30;

    RestartToUpdatePill(Theme theme, BuildInfo build, QWidget* parent = nullptr);

    void setTheme(Theme theme);
    void setBuild(BuildInfo build);
    const BuildInfo& build() const { return m_build; }
    LaserRing* laser() const { return m_laser; }

    // The theme's green mixed 30 % toward white.
    static Color mint(const Theme& theme);
    // "<display name> is installed — click to relaunch into it".
    static QString toolTipFor(const BuildInfo& build);
    // Draws the product mark (a chevron and a bar) into a square.
    static void paintMark(QPainter& painter, const QRectF& square, const QColor& color);

    QSize sizeHint() const override { return {200, pillHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme m_theme;
    BuildInfo m_build;
    LaserRing* m_laser = nullptr;
    SpringValue m_hover;
    SpringValue m_press;
};

} // namespace kelvra
