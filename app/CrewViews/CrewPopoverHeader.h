#pragma once

#include <QString>
#include <QWidget>

#include "Theme/Theme.h"

namespace kelvra {

// The header line of the crew popovers: a command ("$ crew", "$ mail") in the accent colour, a
// "// " comment shortened in the middle, and a count pill at the trailing edge. Created by the
// roster and the mail popover, which set its texts on every render.
class CrewPopoverHeader final : public QWidget {
public:
    CrewPopoverHeader(QString command, QWidget* parent = nullptr);

    void setContent(const Theme& theme, QString comment, int count);
    const QString& comment() const { return m_comment; }
    int count() const { return m_count; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_command;
    QString m_comment;
    int m_count = 0;
    Theme m_theme;
};

} // namespace kelvra
