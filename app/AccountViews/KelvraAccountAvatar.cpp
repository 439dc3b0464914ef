#include "AccountViews/KelvraAccountAvatar.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/DesignPaint.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

// Pictures are small and few; one manager on the main thread serves every avatar.
QNetworkAccessManager& network() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

// Avatar pictures are a few kilobytes; a reply larger than this is no picture.
constexpr qint64 kPictureLimit = 8 * 1024 * 1024;

} // namespace

KelvraAccountAvatar::KelvraAccountAvatar(std::optional<QUrl> imageURL, QString initials, Shape shape, double size,
                                         Theme theme, QWidget* parent)
    : QWidget(parent), m_initials(std::move(initials)), m_shape(shape), m_size(size), m_theme(std::move(theme)) {
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Only pictures from the network: the network manager would also read local files.
    if (imageURL && imageURL->isValid() && (imageURL->scheme() == u"https" || imageURL->scheme() == u"http"))
        load(*imageURL);
}

double KelvraAccountAvatar::initialsPointSize(double size) {
    return std::max(0.38 * size, 8.0);
}

double KelvraAccountAvatar::cornerRadius(Shape shape, double size) {
    return shape == Shape::organization ? 0.26 * size : size / 2;
}

QPainterPath KelvraAccountAvatar::outline(Shape shape, const QRectF& rect) {
    QPainterPath path;
    if (shape == Shape::person) {
        path.addEllipse(rect);
    } else {
        const double radius = cornerRadius(shape, rect.width());
        path.addRoundedRect(rect, radius, radius);
    }
    return path;
}

QSize KelvraAccountAvatar::sizeHint() const {
    return {int(std::ceil(m_size)), int(std::ceil(m_size))};
}

void KelvraAccountAvatar::load(const QUrl& url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = network().get(request);
    // The reply dies with the avatar: a picture arriving late has nowhere to go.
    m_reply->setParent(this);
    connect(m_reply, &QNetworkReply::finished, this, &KelvraAccountAvatar::finishLoad);
}

void KelvraAccountAvatar::finishLoad() {
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    QImage image;
    if (reply->error() == QNetworkReply::NoError && reply->bytesAvailable() <= kPictureLimit)
        image.loadFromData(reply->readAll());
    if (image.isNull()) {
        emit pictureFailed();
        return;
    }
    m_picture = std::move(image);
    update();
    emit pictureLoaded();
}

void KelvraAccountAvatar::paint(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath shape = outline(m_shape, rect);
    painter.setClipPath(shape);
    painter.fillRect(rect, neutral(m_theme, m_theme.isDark ? 0.08 : 0.07));
    if (m_picture.isNull()) {
        // The initials shrink to 60 % of their size before they are cut, never wrapped.
        QFont font = DesignPaint::font(initialsPointSize(rect.width()), QFont::DemiBold);
        const double full = font.pointSizeF();
        for (double scale = 1.0; scale >= 0.6 - 1e-9; scale -= 0.05) {
            font.setPointSizeF(full * scale);
            if (QFontMetricsF(font).horizontalAdvance(m_initials) <= rect.width())
                break;
        }
        painter.setFont(font);
        painter.setPen(withOpacity(m_theme.foreground, 0.55));
        const QString shown = QFontMetricsF(font).elidedText(m_initials, Qt::ElideRight, rect.width());
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, shown);
    } else {
        // Fill the square, keeping the aspect ratio and cropping what overflows.
        const QSizeF scaled = QSizeF(m_picture.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(rect.center().x() - scaled.width() / 2, rect.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        painter.drawImage(target, m_picture);
    }
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(neutral(m_theme, 0.12), 1));
    painter.drawPath(outline(m_shape, rect.adjusted(0.5, 0.5, -0.5, -0.5)));
    painter.restore();
}

void KelvraAccountAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(0, 0, m_size, m_size));
}

} // namespace kelvra

#include "moc_KelvraAccountAvatar.cpp"
