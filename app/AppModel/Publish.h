#pragma once

#include <utility>

namespace kelvra {

// The one way an observable model writes a published field: willChange() while the old value is
// still visible, then the value, then the field's own signal.
template <class Owner, class T, class V> void publish(Owner& owner, T& field, V&& value, void (Owner::*changed)()) {
    emit owner.willChange();
    field = std::forward<V>(value);
    emit(owner.*changed)();
}

} // namespace kelvra
