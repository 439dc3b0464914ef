#pragma once

#include <QFont>
#include <QLabel>

#include <utility>
#include <vector>

namespace kelvra {

// A word-wrapped label that measures its height for a width once per text, format and font.
// QLabel lays its text out again for every question, and a layout that is activated asks several
// times per pass, at more than one width: inside a list that relays out on every line of
// streaming output, that was most of the layout's cost. Made by the view that shows it, like any
// label.
class WrappedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit WrappedLabel(QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

    // How many widths are remembered for one text; the oldest goes first.
    static constexpr std::size_t rememberedWidths = 8;

private:
    struct Measured {
        QString text;
        Qt::TextFormat format = Qt::PlainText;
        QFont font;
        // Width and height, oldest first.
        std::vector<std::pair<int, int>> heights;
    };
    mutable Measured m_measured;
};

} // namespace kelvra
