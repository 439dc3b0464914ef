#include "Panes/PaneActivation.h"

#include <QObject>
#include <QVariant>

namespace kelvra::PaneActivationKey {

namespace {
constexpr const char* propertyName = "_kelvra_paneActivation";
}

PaneActivation read(const QObject* object) {
    for (const QObject* current = object; current; current = current->parent()) {
        const QVariant value = current->property(propertyName);
        if (value.isValid() && value.canConvert<PaneActivation>())
            return value.value<PaneActivation>();
    }
    return PaneActivation::none();
}

void write(QObject* object, const PaneActivation& activation) {
    if (object)
        object->setProperty(propertyName, QVariant::fromValue(activation));
}

void erase(QObject* object) {
    if (object)
        object->setProperty(propertyName, QVariant());
}

} // namespace kelvra::PaneActivationKey
