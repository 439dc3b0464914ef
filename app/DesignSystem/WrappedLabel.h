#pragma once

#include <QFont>
#include <QLabel>

namespace kelvra {

// A word-wrapped label that measures its height for a width once per text, format and font.
// QLabel lays its text out again for every question, and a layout that is activated asks several
// times per pass: inside a list that relays out on every line of streaming output, that was most
// of the layout's cost. Made by the view that shows it, like any label.
class WrappedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit WrappedLabel(QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

private:
    struct Measured {
        int width = -1;
        QString text;
        Qt::TextFormat format = Qt::PlainText;
        QFont font;
        int height = 0;
    };
    mutable Measured m_measured;
};

} // namespace kelvra
