/*
 * Checks where ReadPrivateSettings looks for an ini file and when it refuses one. Each check first
 * creates a SettingsDirs, which points the XDG variables at two empty temporary directories, then
 * writes files there and reads them by relative name. Refusals arrive as ESettingsError, which
 * failure() turns into text to compare.
 */
#include "rtl/PrivateSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rtl;

namespace {

// Has to stay alive while settings are read: the directories are deleted with it, but the
// environment variables keep their values.
struct SettingsDirs {
    QTemporaryDir user, system;
    SettingsDirs()
    {
        qputenv("XDG_CONFIG_HOME", user.path().toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", system.path().toLocal8Bit());
    }
    static QString write(const QTemporaryDir& dir, const QByteArray& text, QFileDevice::Permissions perms)
    {
        QDir(dir.path()).mkpath(QStringLiteral("app"));
        const QString path = dir.path() + QStringLiteral("/app/s.ini");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        f.close();
        // Set last, so that the file ends up with exactly these permissions whatever the process
        // umask gave it.
        f.setPermissions(perms);
        return path;
    }
};

const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// The order matters to a test below: with the whole group missing, the message names Connection,
// the first key.
const QStringList keys{QStringLiteral("Connection"), QStringLiteral("User"), QStringLiteral("Password")};
const QByteArray complete = "[Database]\nConnection=localhost:/srv/exam.fdb\nUser=EXAM\nPassword=s3cret\n";

QString failure(const QString& rel)
{
    try {
        ReadPrivateSettings(rel, QStringLiteral("Database"), keys);
    } catch (const ESettingsError& e) {
        // An error message must not reveal the password, even when the file holding it was read.
        EXPECT_FALSE(e.Message().contains(QStringLiteral("s3cret")));
        return e.Message();
    }
    // No exception gives an empty string, which fails the caller's text checks.
    return QString();
}

}  // namespace

TEST(PrivateSettings, ReadsUserFileBeforeSystemFile)
{
    SettingsDirs dirs;
    SettingsDirs::write(dirs.system, "[Database]\nConnection=sys\nUser=u\nPassword=p\n", ownerOnly);
    // The user directory is still empty, so the system file is used.
    auto s = ReadPrivateSettings(QStringLiteral("app/s.ini"), QStringLiteral("Database"), keys);
    EXPECT_EQ(s.values.value(QStringLiteral("Connection")), QStringLiteral("sys"));

    const QString user = SettingsDirs::write(dirs.user, complete, ownerOnly);
    s = ReadPrivateSettings(QStringLiteral("app/s.ini"), QStringLiteral("Database"), keys);
    EXPECT_EQ(s.fileName, user);
    EXPECT_EQ(s.values.value(QStringLiteral("Connection")), QStringLiteral("localhost:/srv/exam.fdb"));
    EXPECT_EQ(s.values.value(QStringLiteral("Password")), QStringLiteral("s3cret"));
}

TEST(PrivateSettings, RefusesWithAMessageNamingFileAndKey)
{
    struct Case { const char* name; QByteArray text; QFileDevice::Permissions perms; const char* expected; };
    const Case cases[] = {
        {"missing file", QByteArray(), ownerOnly, "does not exist"},
        {"missing key", "[Database]\nConnection=x\nPassword=s3cret\n", ownerOnly, "no key User in the group [Database]"},
        {"missing group", "[Station]\nConnection=x\nUser=u\nPassword=s3cret\n", ownerOnly, "no key Connection"},
        {"readable by others", complete, ownerOnly | QFileDevice::ReadOther, "chmod 600"},
        {"readable by group", complete, ownerOnly | QFileDevice::ReadGroup, "readable by its owner only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsDirs dirs;
        // Empty text stands for no file at all.
        if (!c.text.isEmpty())
            SettingsDirs::write(dirs.user, c.text, c.perms);
        const QString message = failure(QStringLiteral("app/s.ini"));
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.expected))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("s.ini"))) << message.toStdString();
    }
}
