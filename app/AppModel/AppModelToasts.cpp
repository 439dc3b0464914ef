#include "AppModel/AppModel.h"

#include <algorithm>

#include "AppModel/Publish.h"

namespace kelvra {

void AppModel::showToast(std::string text, ToastOptions options) {
    auto toasts = m_toasts;
    const auto tagged = std::find_if(toasts.begin(), toasts.end(), [&](const Toast& toast) {
        return options.objectID && toast.objectID == options.objectID;
    });
    const bool hasAction = options.action.has_value();
    Uuid id;
    if (tagged != toasts.end()) {
        tagged->text = std::move(text);
        tagged->detail = std::move(options.detail);
        tagged->isPersistent = options.persistent;
        tagged->kind = options.kind;
        tagged->action = std::move(options.action);
        id = tagged->id;
    } else {
        id = Uuid::random();
        toasts.push_back({id, std::move(text), std::move(options.detail), options.persistent,
                          std::move(options.objectID), options.kind, std::move(options.action)});
    }
    publish(*this, m_toasts, std::move(toasts), &AppModel::toastsChanged);
    scheduleToastExpiry(id, options.persistent, hasAction);
}

// Only the latest showing's timer may remove a notice: an earlier one is replaced here, and a
// persistent showing cancels it, so a progress notice never vanishes before its result.
void AppModel::scheduleToastExpiry(const Uuid& id, bool persistent, bool hasAction) {
    if (persistent) {
        m_toastExpiry.erase(id);
        return;
    }
    auto& task = m_toastExpiry[id];
    if (!task)
        task = std::make_unique<ScheduledTask>(m_scheduler);
    task->start(hasAction ? toastWithActionLifetime : toastLifetime, [this, id] {
        dropToasts([&](const Toast& toast) { return toast.id == id; });
    });
}

void AppModel::removeToast(const std::string& objectID) {
    dropToasts([&](const Toast& toast) { return toast.objectID == objectID; });
}

void AppModel::dismissToast(const Uuid& id) {
    dropToasts([&](const Toast& toast) { return toast.id == id; });
}

void AppModel::dropToasts(const std::function<bool(const Toast&)>& matches) {
    std::vector<Toast> kept;
    for (const Toast& toast : m_toasts) {
        if (matches(toast))
            m_toastExpiry.erase(toast.id);
        else
            kept.push_back(toast);
    }
    if (kept.size() != m_toasts.size())
        publish(*this, m_toasts, std::move(kept), &AppModel::toastsChanged);
}

} // namespace kelvra
