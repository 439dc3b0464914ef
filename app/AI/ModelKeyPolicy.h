#pragma once

class QUrl;

namespace kelvra {

// Where an API key may travel: over https to any host, over plain http only to this machine
// (a loopback address or "localhost"), so that a key never crosses a network in the clear. A
// request elsewhere goes without its key; a local server that needs none keeps working.
class ModelKeyPolicy final {
public:
    ModelKeyPolicy() = delete;

    static bool maySendKey(const QUrl& url);
};

} // namespace kelvra
