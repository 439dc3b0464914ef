// The design gallery: every control, panel and backdrop of the design system in a few themes.

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "DesignSystem/AuroraIconButtonStyle.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DropSignalOverlay.h"
#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/GhostButtonStyle.h"
#include "DesignSystem/GlassPanel.h"
#include "DesignSystem/IconButtonStyle.h"
#include "DesignSystem/InputBox.h"
#include "DesignSystem/KeyCap.h"
#include "DesignSystem/LaserRing.h"
#include "DesignSystem/MeshBackdrop.h"
#include "DesignSystem/MiniGridThumbnail.h"
#include "DesignSystem/PanelHeaderChrome.h"
#include "DesignSystem/PrimaryButtonStyle.h"
#include "DesignSystem/SectionLabel.h"

using namespace kelvra;

namespace {

// A column of one theme: the animated mesh behind everything, the controls above it.
class ThemeColumn final : public QWidget {
public:
    explicit ThemeColumn(const Theme& theme) : m_theme(theme) {
        auto* backdrop = new AnimatedMeshBackdrop(theme, 1.0, this);
        backdrop->lower();
        m_backdrop = backdrop;

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 0, 16, 16);
        layout->setSpacing(10);

        auto* headerRow = new QWidget;
        auto* headerLayout = new QHBoxLayout(headerRow);
        headerLayout->setContentsMargins(12, 8, 8, 8);
        headerLayout->addWidget(new SectionLabel(QString::fromStdString(theme.name), theme, QStringLiteral("7 items")));
        headerLayout->addStretch();
        headerLayout->addWidget(new IconButtonBody({theme, 26}, QStringLiteral("sidebar.left")));
        headerLayout->addWidget(new IconButtonBody({theme, 26}, QStringLiteral("gearshape")));
        auto* chrome = new PanelHeaderChrome(headerRow, theme);
        layout->addWidget(chrome);

        layout->addWidget(new SectionLabel(QStringLiteral("Buttons"), theme, std::nullopt));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(2);
        buttons->addWidget(new PrimaryButtonBody({theme, theme.accent}, QStringLiteral("Launch")));
        auto* disabledPrimary = new PrimaryButtonBody({theme, theme.accent}, QStringLiteral("Off"));
        disabledPrimary->setEnabled(false);
        buttons->addWidget(disabledPrimary);
        buttons->addWidget(new GhostButtonBody({theme}, QStringLiteral("Cancel")));
        auto* hoveredGhost = new GhostButtonBody({theme}, QStringLiteral("Hover"));
        buttons->addWidget(hoveredGhost);
        m_hoverTargets.push_back(hoveredGhost);
        buttons->addStretch();
        layout->addLayout(buttons);

        auto* icons = new QHBoxLayout;
        icons->setSpacing(4);
        icons->addWidget(new IconButtonBody({theme, 26}, QStringLiteral("plus")));
        auto* hoveredIcon = new IconButtonBody({theme, 26}, QStringLiteral("magnifyingglass"));
        icons->addWidget(hoveredIcon);
        m_hoverTargets.push_back(hoveredIcon);
        auto* disabledIcon = new IconButtonBody({theme, 26}, QStringLiteral("trash"));
        disabledIcon->setEnabled(false);
        icons->addWidget(disabledIcon);
        const Color tint = theme.accent;
        icons->addWidget(new AuroraIconButtonBody({theme, tint, 30, false, 14}, QStringLiteral("mic")));
        auto* hoveredAurora = new AuroraIconButtonBody({theme, tint, 30, false, 14}, QStringLiteral("sparkles"));
        icons->addWidget(hoveredAurora);
        m_hoverTargets.push_back(hoveredAurora);
        icons->addWidget(new AuroraIconButtonBody({theme, tint, 30, true, 14}, QStringLiteral("mic.fill")));
        icons->addStretch();
        auto* swatches = new QLabel;
        QPixmap strip(3 * 18, 12);
        strip.fill(Qt::transparent);
        {
            QPainter p(&strip);
            for (int i = 0; i < 3; ++i)
                p.drawPixmap(i * 18, 0, DS::menuSwatch(theme.ansiNormal[static_cast<std::size_t>(i + 1)], 12));
        }
        swatches->setPixmap(strip);
        icons->addWidget(swatches);
        layout->addLayout(icons);

        auto* keys = new QHBoxLayout;
        keys->setSpacing(6);
        keys->addWidget(new KeyCap(QStringLiteral("Ctrl+K"), theme));
        keys->addWidget(new KeyCap(QStringLiteral("Ctrl+Shift+T"), theme));
        keys->addWidget(new KeyCap(QStringLiteral("Esc"), theme));
        keys->addStretch();
        layout->addLayout(keys);

        auto* field = new QLineEdit;
        field->setPlaceholderText(QStringLiteral("Ask the copilot…"));
        layout->addWidget(new InputBox(field, theme));

        layout->addWidget(new SectionLabel(QStringLiteral("Chips"), theme, std::nullopt));
        auto* chips = new QWidget;
        auto* flow = new FlowLayout(6, 6, chips);
        for (const char* text : {"claude", "codex", "terminal", "browser", "ollama", "opencode", "droid", "grok"})
            flow->addWidget(new GhostButtonBody({theme}, QString::fromLatin1(text)));
        layout->addWidget(chips);

        auto* thumbs = new QHBoxLayout;
        thumbs->setSpacing(10);
        using P = PresetPaneType;
        thumbs->addWidget(new MiniGridThumbnail({P::codex, P::claude}, theme, std::nullopt, 64, 40));
        thumbs->addWidget(new MiniGridThumbnail({P::codex, P::codex, P::codex, P::claude, P::claude}, theme,
                                                std::nullopt, 64, 40));
        thumbs->addWidget(new MiniGridThumbnail({P::browser, std::nullopt, P::terminal, P::droid, P::openCode,
                                                 P::kimi, P::ollama, P::grok, P::cursor, P::codex, P::claude},
                                                theme, std::nullopt, 64, 40));
        thumbs->addStretch();
        layout->addLayout(thumbs);

        auto* pillContent = new QLabel(QStringLiteral("Glass panel · 3 agents working"));
        pillContent->setStyleSheet(QStringLiteral("color: %1; padding: 10px 14px;")
                                       .arg(theme.foreground.toQColor().name()));
        layout->addWidget(glassPanel(pillContent, theme, 12, 1));

        auto* drop = new QWidget;
        drop->setMinimumHeight(120);
        auto* dropLayout = new QGridLayout(drop);
        dropLayout->setContentsMargins(0, 0, 0, 0);
        auto* overlay = new DropSignalOverlay({theme, theme.accent, QStringLiteral("arrow.down.doc"),
                                               QStringLiteral("Drop to attach"),
                                               QStringLiteral("~/work/kelvra/app/Theme/gallery/main.cpp"), false, 12},
                                              drop);
        dropLayout->addWidget(overlay, 0, 0);
        m_overlay = overlay;
        auto* ring = new LaserRing(theme.accent, 12, 2, 3, drop);
        dropLayout->addWidget(ring, 0, 0);
        layout->addWidget(drop);
        layout->addStretch();
    }

    void hoverTargets() {
        m_overlay->fadeIn();
        for (ButtonBody* body : m_hoverTargets) {
            QEnterEvent enter(body->frameRect().center(), body->mapToGlobal(body->frameRect().center()),
                              body->mapToGlobal(body->frameRect().center()));
            QApplication::sendEvent(body, &enter);
            body->finishAnimations();
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        m_backdrop->setGeometry(rect());
    }

private:
    Theme m_theme;
    QWidget* m_backdrop = nullptr;
    DropSignalOverlay* m_overlay = nullptr;
    std::vector<ButtonBody*> m_hoverTargets;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QString screenshot;
    const QStringList arguments = application.arguments();
    if (const auto index = arguments.indexOf(QStringLiteral("--screenshot")); index >= 0 && index + 1 < arguments.size())
        screenshot = arguments.at(index + 1);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Kelvra design gallery"));
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    std::vector<ThemeColumn*> columns;
    for (const char* name : {"Dark", "Light", "Tokyo Night", "Sakura Bloom"}) {
        auto* column = new ThemeColumn(Theme::named(name));
        row->addWidget(column, 1);
        columns.push_back(column);
    }
    window.resize(1520, 820);
    window.show();
    for (ThemeColumn* column : columns)
        column->hoverTargets();

    if (!screenshot.isEmpty()) {
        QTimer::singleShot(800, &application, [&] {
            window.grab().save(screenshot);
            application.quit();
        });
    }
    return application.exec();
}
