/*
 * Finds an INI file in the standard configuration places, checks that it is readable and closed to
 * group and others, then copies the requested keys of one group into a map. The checks run from
 * the file down to the single key, and the first that fails throws ESettingsError, so a caller
 * gets either every key or nothing.
 */
#include "rtl/PrivateSettings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace rtl {

PrivateSettings ReadPrivateSettings(const QString& relativePath, const QString& group, const QStringList& keys)
{
    const QString path = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, relativePath);
    if (path.isEmpty()) {
        const QString expected =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + relativePath;
        throw ESettingsError(QStringLiteral("The station settings file %1 does not exist. Create it with the "
                                            "group [%2] and the keys %3.")
                                 .arg(expected, group, keys.join(QStringLiteral(", "))));
    }
    const QFileInfo info(path);
    if (!info.isReadable())
        throw ESettingsError(QStringLiteral("The station settings file %1 cannot be read.").arg(path));
    // One of the two bits is enough to refuse: mode 640 sets ReadGroup and throws, 600 passes. The
    // test comes before the parse, so no value is read from a refused file.
    if (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        throw ESettingsError(QStringLiteral("The station settings file %1 holds a password and other users can "
                                            "read it. Make it readable by its owner only: chmod 600 %1")
                                 .arg(path));

    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw ESettingsError(QStringLiteral("The station settings file %1 is not a valid settings file.").arg(path));
    PrivateSettings result{path, {}};
    ini.beginGroup(group);
    for (const QString& key : keys) {
        // contains() tells a missing key from one that is present but empty; the latter is
        // accepted.
        if (!ini.contains(key))
            throw ESettingsError(QStringLiteral("The station settings file %1 has no key %2 in the group [%3].")
                                     .arg(path, key, group));
        result.values.insert(key, ini.value(key).toString());
    }
    return result;
}

}  // namespace rtl
