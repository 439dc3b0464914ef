#pragma once

namespace kelvra {

// Takes a view off screen and deletes it later, since the change that drops it may come from an
// event the view (or one inside it) is still handling; the pointer is cleared.
template <class View> void retireView(View*& view) {
    if (!view)
        return;
    view->hide();
    view->deleteLater();
    view = nullptr;
}

} // namespace kelvra
