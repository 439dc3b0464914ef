#pragma once

#include <QObject>
#include <QUrl>

#include <vector>

namespace kelvra::test {

// Takes the place of the system's handler for the schemes it is registered for, and keeps what
// it was asked to open.
class OpenedUrls final : public QObject {
    Q_OBJECT

public:
    std::vector<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

} // namespace kelvra::test
