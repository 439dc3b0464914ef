#pragma once

#include <QImage>
#include <QNetworkReply>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

#include "Theme/Theme.h"


namespace kelvra {

// A person's or an organisation's picture, or its initials while no picture is loaded: a square
// of `size` points, a circle for a person and a rounded square for an organisation, with a faint
// outline. The picture loads once, asynchronously; a failed load leaves the initials. Created by
// the account screens, which fix its size and initials; hidden from accessibility.
class KelvraAccountAvatar final : public QWidget {
    Q_OBJECT

public:
    enum class Shape { person, organization };

    KelvraAccountAvatar(std::optional<QUrl> imageURL, QString initials, Shape shape, double size, Theme theme,
                        QWidget* parent = nullptr);

    // max(0.38 × size, 8) points.
    static double initialsPointSize(double size);
    // 0.26 × size for an organisation; a person is a circle.
    static double cornerRadius(Shape shape, double size);
    // The outline of the avatar within `rect`.
    static QPainterPath outline(Shape shape, const QRectF& rect);
    // Draws the whole avatar into `rect` (the chip's badge is drawn the same way).
    void paint(QPainter& painter, const QRectF& rect) const;

    const QString& initials() const { return m_initials; }
    bool hasPicture() const { return !m_picture.isNull(); }
    bool isLoading() const { return m_reply != nullptr; }

    QSize sizeHint() const override;

signals:
    // The picture arrived and is shown.
    void pictureLoaded();
    // Loading ended without a picture; the initials stay.
    void pictureFailed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load(const QUrl& url);
    void finishLoad();

    QString m_initials;
    Shape m_shape;
    double m_size;
    Theme m_theme;
    QImage m_picture;
    QPointer<QNetworkReply> m_reply;
};

} // namespace kelvra
