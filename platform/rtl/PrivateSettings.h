#pragma once
// Reads a group of keys from an INI file in the standard configuration places (the user's first,
// then the system's). Such a file may hold a password, so, like database clients with their
// password files, it is refused when group or others can read it.
#include "rtl/SysUtils.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace rtl {

RTL_EXCEPTION_CLASS(ESettingsError, Exception)

struct PrivateSettings {
    QString fileName;               // the file read
    QMap<QString, QString> values;  // key -> value, every key asked for
};

// `relativePath` like "velnure/station.ini". Raises ESettingsError naming the file and the key
// when the file or a key is missing, or when the file is readable by group or others.
// Values are never part of a message.
PrivateSettings ReadPrivateSettings(const QString& relativePath, const QString& group, const QStringList& keys);

}  // namespace rtl
