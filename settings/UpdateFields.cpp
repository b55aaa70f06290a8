/*
 * Maps a system's product and kernel type names, matched as substrings regardless of case, to that
 * platform's pair of update-page member names, or to none.
 */
#include "UpdateFields.h"

std::optional<UpdateFields> updateFieldsFor(const QString &productType, const QString &kernelType)
{
    if (productType.contains(QLatin1String("windows"), Qt::CaseInsensitive))
        return UpdateFields{"win_version", "win_new_content"};
    if (productType.contains(QLatin1String("mac"), Qt::CaseInsensitive) &&
        kernelType.contains(QLatin1String("darwin"), Qt::CaseInsensitive))
        return UpdateFields{"mac_version", "mac_new_content"};
    return std::nullopt;
}
