#include "Updates/BuildInfo.h"

namespace kelvra {

QString BuildInfo::displayName() const {
    if (version && !version->isEmpty())
        return QStringLiteral("Kelvra ") + *version;
    return QStringLiteral("build ") + hash.value_or(QStringLiteral("unknown"));
}

} // namespace kelvra
