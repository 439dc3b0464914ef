#include "SidebarViews/SidebarAccountMenu.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "Account/KelvraAccountController.h"
#include "Account/KelvraInitials.h"
#include "AccountViews/KelvraAccountAvatar.h"
#include "AppModel/AppModel.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/SymbolIcon.h"
#include "SidebarViews/AccountMenuRow.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

using Shape = KelvraAccountAvatar::Shape;

QString userInitials(const KelvraUser& user) {
    return KelvraInitials::make({user.firstName, user.lastName}, user.email);
}

// The user's avatar, name and e-mail address, 14 points in from every side.
class MenuHeader final : public QWidget {
public:
    MenuHeader(const KelvraUser& user, const Theme& theme, QWidget* parent)
        : QWidget(parent), m_name(user.displayName()), m_email(SidebarAccountMenu::emailLine(user)), m_theme(theme) {
        m_avatar = new KelvraAccountAvatar(user.imageURL, userInitials(user), Shape::person, 36, theme, this);
        setFixedHeight(14 + 36 + 14);
        m_avatar->move(14, 14);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFont nameFont = DesignPaint::font(13, QFont::DemiBold);
        const QFont emailFont = DesignPaint::font(11, QFont::Normal);
        const QFontMetricsF nameMetrics(nameFont);
        const QFontMetricsF emailMetrics(emailFont);
        const double left = 14 + 36 + 11;
        const double available = std::max(0.0, width() - 14 - left);
        const double textHeight = nameMetrics.height() + (m_email ? 2 + emailMetrics.height() : 0);
        double top = (height() - textHeight) / 2;
        painter.setFont(nameFont);
        painter.setPen(m_theme.foreground.toQColor());
        painter.drawText(QRectF(left, top, available, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(m_name, Qt::ElideMiddle, available));
        if (m_email) {
            top += nameMetrics.height() + 2;
            painter.setFont(emailFont);
            painter.setPen(withOpacity(m_theme.foreground, 0.35));
            painter.drawText(QRectF(left, top, available, emailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             emailMetrics.elidedText(*m_email, Qt::ElideMiddle, available));
        }
    }

private:
    QString m_name;
    std::optional<QString> m_email;
    Theme m_theme;
    KelvraAccountAvatar* m_avatar;
};

// A section's heading: upper case, spaced, faint; 8 points in, 4 above and below.
class MenuSectionLabel final : public QWidget {
public:
    MenuSectionLabel(QString title, const Theme& theme, QWidget* parent)
        : QWidget(parent), m_title(title.toUpper()), m_theme(theme) {
        setFixedHeight(int(std::ceil(QFontMetricsF(font()).height() + 8)));
    }

    static QFont font() {
        QFont result = DesignPaint::font(9.5, QFont::DemiBold);
        result.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
        return result;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(withOpacity(m_theme.foreground, 0.35));
        painter.drawText(QRectF(8, 4, width() - 16, height() - 8), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    }

private:
    QString m_title;
    Theme m_theme;
};

// The failed switch's message beside a warning triangle in the theme's red, wrapped, never cut.
class MenuErrorLabel final : public QWidget {
public:
    MenuErrorLabel(QString message, const Theme& theme, QWidget* parent)
        : QWidget(parent), m_message(std::move(message)), m_theme(theme) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    static constexpr double symbol = 11;
    static constexpr double gap = 6;
    static constexpr double horizontal = 14;
    static constexpr double below = 10;

    const QString& message() const { return m_message; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(std::ceil(textRect(width).height() + below)); }
    QSize sizeHint() const override { return {int(SidebarAccountMenu::menuWidth), heightForWidth(int(SidebarAccountMenu::menuWidth))}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor red = m_theme.ansiNormal[1].toQColor();
        const QRectF text = textRect(width());
        SymbolIcon::paint(painter, QRectF(horizontal, 0, symbol, QFontMetricsF(font()).height()),
                          QStringLiteral("exclamationmark.triangle.fill"), symbol, red);
        painter.setFont(font());
        painter.setPen(red);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_message);
    }

private:
    static QFont font() { return DesignPaint::font(11, QFont::Normal); }
    QRectF textRect(int width) const {
        const double left = horizontal + symbol + gap;
        const double available = std::max(1.0, width - left - horizontal);
        const QRectF bounds = QFontMetricsF(font()).boundingRect(QRectF(0, 0, available, 1e6),
                                                                  Qt::AlignLeft | Qt::TextWordWrap, m_message);
        return QRectF(left, 0, available, bounds.height());
    }

    QString m_message;
    Theme m_theme;
};

// A full-width hairline: white or black at 12 %, dimmed to 70 % of that.
class MenuSeparator final : public QWidget {
public:
    MenuSeparator(const Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), neutral(m_theme, 0.12 * 0.7)); }

private:
    Theme m_theme;
};

QWidget* section(QWidget* parent, QVBoxLayout*& rows) {
    auto* box = new QWidget(parent);
    rows = new QVBoxLayout(box);
    rows->setContentsMargins(6, 6, 6, 6);
    rows->setSpacing(1);
    return box;
}

} // namespace

SidebarAccountMenu::SidebarAccountMenu(AppModel& app, KelvraAccountController& account, KelvraUser user, Theme theme,
                                       std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_app(app), m_account(account), m_user(std::move(user)), m_theme(std::move(theme)),
      m_close(std::move(close)), m_switcher(new AccountMenuSwitcher(account, m_close, this)),
      m_stack(new QVBoxLayout(this)) {
    setFixedWidth(int(menuWidth));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    m_stack->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_switcher, &AccountMenuSwitcher::changed, this, &SidebarAccountMenu::rebuild);
    connect(&m_account, &KelvraAccountController::snapshotChanged, this, &SidebarAccountMenu::rebuild);
    rebuild();
}

Color SidebarAccountMenu::background(const Theme& theme) {
    return theme.isDark ? theme.background.mixed(Color::grey(1), 0.07) : theme.background.mixed(Color::grey(0), 0.03);
}

std::optional<QString> SidebarAccountMenu::emailLine(const KelvraUser& user) {
    if (!user.email || *user.email == user.displayName())
        return std::nullopt;
    return user.email;
}

void SidebarAccountMenu::addSeparator() {
    m_stack->addWidget(new MenuSeparator(m_theme, this));
}

// Built anew whenever the snapshot or the switching state changes. The old widgets go later: a
// row's click may be what led here.
void SidebarAccountMenu::rebuild() {
    while (QLayoutItem* item = m_stack->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_organizationRows.clear();
    m_rows.clear();
    m_error = nullptr;

    m_stack->addWidget(new MenuHeader(m_user, m_theme, this));
    const KelvraAccountSnapshot& snapshot = m_account.snapshot();
    if (snapshot.organizationsEnabled) {
        addSeparator();
        QVBoxLayout* rows = nullptr;
        QWidget* box = section(this, rows);
        rows->addWidget(new MenuSectionLabel(QStringLiteral("Organizations"), m_theme, box));
        const auto addOrganization = [&](QWidget* avatar, const QString& title, const QString& caption,
                                         const AccountMenuSwitcher::Target& target) {
            auto* row = new AccountMenuRow(title, caption, avatar, m_theme, box);
            connect(row, &QAbstractButton::clicked, m_switcher, [switcher = m_switcher, target] { switcher->choose(target); });
            rows->addWidget(row);
            m_rows.push_back(row);
            m_organizationRows.emplace_back(row, target);
        };
        addOrganization(new KelvraAccountAvatar(m_user.imageURL, userInitials(m_user), Shape::person, 20, m_theme),
                        QStringLiteral("Personal account"), QStringLiteral("Only you"), std::nullopt);
        for (const KelvraMembership& membership : snapshot.memberships) {
            const KelvraOrganization& organization = membership.organization;
            addOrganization(new KelvraAccountAvatar(organization.imageURL,
                                                    KelvraInitials::make({organization.name}, std::nullopt),
                                                    Shape::organization, 20, m_theme),
                            organization.name, membership.roleName, organization.id);
        }
        if (snapshot.canCreateOrganization) {
            auto* create = new AccountMenuRow(QStringLiteral("New organization…"), QStringLiteral("plus"), std::nullopt,
                                              m_theme, box);
            connect(create, &QAbstractButton::clicked, this, [this] {
                m_close();
                m_app.openSettings(SettingsCategory::account);
            });
            rows->addWidget(create);
            m_rows.push_back(create);
        }
        m_stack->addWidget(box);
    }
    if (m_switcher->errorMessage()) {
        m_error = new MenuErrorLabel(*m_switcher->errorMessage(), m_theme, this);
        m_stack->addWidget(m_error);
    }

    addSeparator();
    QVBoxLayout* settingsRows = nullptr;
    QWidget* settings = section(this, settingsRows);
    auto* accountSettings = new AccountMenuRow(QStringLiteral("Account settings"), QStringLiteral("person.crop.circle"),
                                               std::nullopt, m_theme, settings);
    connect(accountSettings, &QAbstractButton::clicked, this, [this] {
        m_close();
        m_app.openSettings(SettingsCategory::account);
    });
    // The row shows the chord of the menu command; it binds no key itself.
    auto* allSettings = new AccountMenuRow(QStringLiteral("Settings"), QStringLiteral("gearshape"),
                                           QStringLiteral("Ctrl+,"), m_theme, settings);
    connect(allSettings, &QAbstractButton::clicked, this, [this] {
        m_close();
        m_app.openSettings(std::nullopt);
    });
    settingsRows->addWidget(accountSettings);
    settingsRows->addWidget(allSettings);
    m_rows.push_back(accountSettings);
    m_rows.push_back(allSettings);
    m_stack->addWidget(settings);

    addSeparator();
    QVBoxLayout* signOutRows = nullptr;
    QWidget* signOutBox = section(this, signOutRows);
    auto* signOut = new AccountMenuRow(QStringLiteral("Sign out"), QStringLiteral("rectangle.portrait.and.arrow.right"),
                                       std::nullopt, m_theme, signOutBox);
    connect(signOut, &QAbstractButton::clicked, m_switcher, &AccountMenuSwitcher::signOut);
    signOutRows->addWidget(signOut);
    m_rows.push_back(signOut);
    m_stack->addWidget(signOutBox);
    refreshRows();
    // Shown at once rather than on the layout's next turn, so the menu never draws empty.
    for (int i = 0; i < m_stack->count(); ++i)
        if (QWidget* widget = m_stack->itemAt(i)->widget())
            widget->setVisible(true);
    m_stack->activate();
}

void SidebarAccountMenu::refreshRows() {
    for (auto& [row, target] : m_organizationRows) {
        const bool selected = m_switcher->isSelected(target);
        AccountMenuRow::Trailing trailing = AccountMenuRow::Trailing::none;
        if (m_switcher->isSwitching(target))
            trailing = AccountMenuRow::Trailing::spinner;
        else if (selected)
            trailing = AccountMenuRow::Trailing::checkmark;
        row->setState(selected, trailing);
    }
}

std::vector<AccountMenuRow*> SidebarAccountMenu::rows() const {
    return m_rows;
}

AccountMenuRow* SidebarAccountMenu::row(const QString& title) const {
    for (AccountMenuRow* candidate : rows())
        if (candidate->title() == title)
            return candidate;
    return nullptr;
}

std::optional<QString> SidebarAccountMenu::shownError() const {
    if (!m_error)
        return std::nullopt;
    return static_cast<MenuErrorLabel*>(m_error)->message();
}

void SidebarAccountMenu::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), background(m_theme).toQColor());
}

} // namespace kelvra

#include "moc_SidebarAccountMenu.cpp"
