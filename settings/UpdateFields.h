#pragma once

#include <QString>

#include <optional>
#include <string>

// Names of the version and release-notes members of the update page for one platform.
struct UpdateFields
{
    std::string version;
    std::string content;
};

// Windows reads the "win_" pair, macOS (product "mac", kernel "darwin") the "mac_" pair;
// any other system reads none. Case-insensitive.
std::optional<UpdateFields> updateFieldsFor(const QString &productType, const QString &kernelType);
