#pragma once

#include "Theme/Theme.h"

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace kelvra {

// A briefing drawn from its Markdown blocks (BriefingMarkdown), stacked 10 points apart; every
// text wraps and can be selected; links are styled but not opened. Shown by the recycle review's
// Preview.
class BriefingMarkdownView final : public QWidget {
    Q_OBJECT
public:
    BriefingMarkdownView(QString text, Theme theme, QWidget* parent = nullptr);

    // Reads the text again and rebuilds the blocks.
    void setText(QString text);
    const QString& text() const { return m_text; }

private:
    void rebuild();

    QString m_text;
    Theme m_theme;
    QVBoxLayout* m_layout = nullptr;
};

} // namespace kelvra
