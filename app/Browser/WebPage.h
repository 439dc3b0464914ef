#pragma once

#include <QString>
#include <QUrl>

namespace kelvra {

// One page of the web engine module, as the browser model sees it. Made by `WebEngine` and owned
// by the model it was made for; main thread only.
class WebPage {
public:
    virtual ~WebPage() = default;

    // Starts loading `url`, ending any load still running.
    virtual void load(const QUrl& url) = 0;
    // The address shown: the committed page's, or the one a load is opening.
    virtual QUrl url() const = 0;
    // The page's title as the engine reports it (the address while the page names none).
    virtual QString title() const = 0;
    // From a load's start until the engine reports the latest load finished, well or not.
    virtual bool isLoading() const = 0;
};

} // namespace kelvra
