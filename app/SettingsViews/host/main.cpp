// A plain window with the keyboard-shortcut page over the real settings, and a search field that
// stands in for the settings window's: focusing it makes the search active, as the page expects.

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include "AppModel/AppModel.h"
#include "Settings/SettingsStore.h"
#include "SettingsViews/KeyboardSettingsSection.h"
#include "SettingsViews/SettingsSearchHost.h"

using namespace kelvra;

namespace {

// Tells the host when the stand-in search field takes or loses the focus.
class SearchFocus final : public QObject {
public:
    explicit SearchFocus(SettingsSearchHost& host) : m_host(host) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            m_host.noteSearchInteraction();
            m_host.setSettingsSearchActive(true);
        } else if (event->type() == QEvent::FocusOut) {
            m_host.setSettingsSearchActive(false);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    SettingsSearchHost& m_host;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    auto store = std::make_unique<SettingsStore>();
    AppSettings settings = QCoro::waitFor(store->load());
    AppModel app(std::move(settings), std::move(store));

    SettingsSearchHost host;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Keyboard"));
    auto* layout = new QVBoxLayout(&window);
    auto* search = new QLineEdit(&window);
    search->setPlaceholderText(QStringLiteral("Search settings"));
    SearchFocus focus(host);
    search->installEventFilter(&focus);
    layout->addWidget(search);
    auto* scroll = new QScrollArea(&window);
    scroll->setWidgetResizable(true);
    scroll->setWidget(new KeyboardSettingsSection(app, &host));
    layout->addWidget(scroll, 1);
    window.resize(820, 900);
    window.show();
    return application.exec();
}
