#include "Account/KelvraUser.h"

#include <QStringList>

namespace kelvra {

QString KelvraUser::displayName() const {
    QStringList parts;
    for (const auto& part : {firstName, lastName}) {
        if (!part)
            continue;
        const QString trimmed = part->trimmed();
        if (!trimmed.isEmpty())
            parts << trimmed;
    }
    if (!parts.isEmpty())
        return parts.join(u' ');
    if (email)
        return *email;
    return QStringLiteral("Kelvra account");
}

} // namespace kelvra
