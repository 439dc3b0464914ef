#pragma once

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <limits>
#include <vector>

namespace kelvra {

// Where a flow arrangement puts its children, and the size it takes.
struct FlowArrangement final {
    QSizeF size;
    std::vector<QPointF> origins;
};

// The wrapping container of chips and tags: children in order, left to right at their ideal
// size, starting a new row when the next one would pass the width. Keeps no cache; every pass
// measures every child, so it suits short lists.
class FlowLayout final : public QLayout {
    Q_OBJECT
public:
    static constexpr double unbounded = std::numeric_limits<double>::infinity();

    FlowLayout(double spacing, double rowSpacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    // Lays out children of the given ideal sizes in a width (`unbounded` for one row). A child
    // that ends exactly at the width stays on its row; one on an empty row never wraps. The size
    // is the given width when finite, else the widest row.
    static FlowArrangement arrange(double width, const std::vector<QSizeF>& sizes, double spacing, double rowSpacing);

    // The layout's size for a proposed width (nothing proposed = unbounded).
    QSizeF sizeThatFits(double proposedWidth) const;

    double horizontalSpacingValue() const { return m_spacing; }
    double rowSpacing() const { return m_rowSpacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSizeF> idealSizes() const;

    double m_spacing;
    double m_rowSpacing;
    QList<QLayoutItem*> m_items;
};

} // namespace kelvra
