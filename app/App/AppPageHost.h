#pragma once

#include <QWidget>

#include "AppModel/AppPage.h"

namespace kelvra {

class AppModel;

// Shows one full-window page in place of the workspace area, filling all the space it is given.
// The root view makes a new host for each page shown, so a page comes back with fresh state.
// Pages whose views are not part of this build show their symbol and title.
class AppPageHost final : public QWidget {
    Q_OBJECT

public:
    AppPageHost(AppModel& app, AppPage page, QWidget* parent = nullptr);

    AppPage page() const { return m_page; }
    // The page view shown.
    QWidget* pageView() const { return m_view; }

private:
    AppPage m_page;
    QWidget* m_view;
};

// A page shown by its symbol, title and description alone, centred: the place of a page (or of
// the settings) whose own view is not part of this build.
class TitlePage final : public QWidget {
    Q_OBJECT

public:
    TitlePage(const Theme& theme, QString symbol, QString title, QString description, QColor tint,
              QWidget* parent = nullptr);
    QString title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme m_theme;
    QString m_symbol;
    QString m_title;
    QString m_description;
    QColor m_tint;
};

} // namespace kelvra
