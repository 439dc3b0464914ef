#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <optional>
#include <vector>

#include "Presets/PresetPaneType.h"
#include "Theme/Theme.h"

namespace kelvra {

// The small picture of a pane layout on preset and worktree cards: one coloured cell per pane in
// its kind's brand colour, laid out as the launched grid would be.
class MiniGridThumbnail final : public QWidget {
    Q_OBJECT
public:
    // An entry of nullopt is an empty slot.
    using PaneTypes = std::vector<std::optional<PresetPaneType>>;

    struct Cell {
        QRectF rect;
        std::optional<QColor> fill; // nothing: a clear cell that only keeps the grid's shape
    };

    MiniGridThumbnail(PaneTypes paneTypes, Theme theme, std::optional<Color> cellTint, double width, double height,
                      QWidget* parent = nullptr);

    static constexpr double gap = 2.5;
    static constexpr double cornerRadius = 2;

    static std::vector<Cell> cells(const PaneTypes& paneTypes, const Theme& theme,
                                   const std::optional<Color>& cellTint, double width, double height);
    static void paint(QPainter& painter, const QPointF& origin, const std::vector<Cell>& cells);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaneTypes m_paneTypes;
    Theme m_theme;
    std::optional<Color> m_cellTint;
    double m_width;
    double m_height;
};

} // namespace kelvra
