#pragma once

#include <QObject>
#include <QVariant>

#include <optional>

namespace kelvra::InheritedValue {

// Values carried down a QObject tree, the way a container's environment reaches every view
// inside it: a value written on an object under a property name holds for it and all its
// descendants until a descendant writes its own. Header-only, so that views of any feature can
// read a value without linking the library that defines it.

// The value written on the object or its nearest ancestor; none when no object on the way up
// holds one of type T.
template <class T>
std::optional<T> read(const QObject* object, const char* propertyName) {
    for (const QObject* current = object; current; current = current->parent()) {
        const QVariant value = current->property(propertyName);
        if (value.isValid() && value.canConvert<T>())
            return value.value<T>();
    }
    return std::nullopt;
}

template <class T>
void write(QObject* object, const char* propertyName, const T& value) {
    if (object)
        object->setProperty(propertyName, QVariant::fromValue(value));
}

// Drops the value written on this object itself (ancestors' values show through again).
inline void erase(QObject* object, const char* propertyName) {
    if (object)
        object->setProperty(propertyName, QVariant());
}

} // namespace kelvra::InheritedValue

namespace kelvra {

// One key of the inherited environment: its property name and the value read where no object
// on the way up holds one.
template <class T>
struct InheritedKey final {
    const char* propertyName;
    T (*fallback)();

    T read(const QObject* object) const {
        return InheritedValue::read<T>(object, propertyName).value_or(fallback());
    }
    void write(QObject* object, const T& value) const { InheritedValue::write(object, propertyName, value); }
    // Drops the value written on this object itself (ancestors' values show through again).
    void erase(QObject* object) const { InheritedValue::erase(object, propertyName); }
};

} // namespace kelvra
