/*
 * Locates the program's folder and keeps its settings file, creating the folder, a demo company
 * database and default settings on first use. settings reads the file fresh on each call. login,
 * logout, setBuildNo and initDemoCompany load it through loadSettings, which runs that first-use
 * setup beforehand, then change keys and save it back.
 */
#include "bizapp/Home.h"

#include "bizapp/IniFile.h"
#include "bizapp/Schema.h"
#include "bizapp/ServerError.h"
#include "bizapp/Sql.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace bizapp {

namespace {

// File name relative to the folder; databasePathFrom also uses it when the settings name no
// database.
const QString kDefaultDatabase = QStringLiteral("company.db");

QString ensureFolder()
{
    const QString dir = Home::folder();
    if (!QDir().mkpath(dir))
        throw ServerError(QStringLiteral("Cannot create the stand-in's folder \"%1\"").arg(dir));
    return dir;
}

QString databasePathFrom(const IniFile &ini)
{
    // An absolute Database value is used as is; a relative one is resolved against the folder, not
    // the working directory.
    const QString name = ini.value(QStringLiteral("Company"), QStringLiteral("Database")).value_or(kDefaultDatabase);
    return QFileInfo(name).isAbsolute() ? name : QDir(Home::folder()).absoluteFilePath(name);
}

void createDemo(const QString &dbPath, int buildNo, bool oldProfileTable)
{
    Connection db(dbPath, true);
    DemoOptions options;
    options.form = booleanFormForBuild(buildNo);
    options.oldProfileTable = oldProfileTable;
    createDemoCompany(db, options);
}

IniFile loadSettings()
{
    // Called for its side effects, creating the folder, database and settings file when missing;
    // its result is discarded.
    Home::settings();   // first use
    return IniFile::load(Home::settingsFile());
}

} // namespace

QString Home::folder()
{
    // A set environment variable wins, cleaned of redundant separators; otherwise a subfolder of
    // the platform's generic data location.
    const QString env = qEnvironmentVariable("KESTROVA_BIZAPP_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kestrova-bizapp");
}

QString Home::settingsFile()
{
    return QDir(folder()).absoluteFilePath(QStringLiteral("bizapp.ini"));
}

Settings Home::settings()
{
    ensureFolder();
    // Only when the settings file is missing: an existing company.db is kept, and the defaults
    // point at it.
    if (!QFileInfo::exists(settingsFile())) {
        IniFile ini = IniFile::load(settingsFile());
        ini.addComment(QStringLiteral("; Settings of the stand-in accounting server Kestrova.BizApp; kestrova-bizapp changes them."));
        const QString db = QDir(folder()).absoluteFilePath(kDefaultDatabase);
        if (!QFileInfo::exists(db))
            createDemo(db, DemoBuildNo, false);
        ini.setValue(QStringLiteral("Company"), QStringLiteral("Database"), kDefaultDatabase);
        ini.setValue(QStringLiteral("Login"), QStringLiteral("User"), QString::fromLatin1(DemoUser));
        ini.setValue(QStringLiteral("Server"), QStringLiteral("BuildNo"), QString::number(DemoBuildNo));
        ini.save();
    }
    const IniFile ini = IniFile::load(settingsFile());
    Settings s;
    s.database = databasePathFrom(ini);
    s.user = ini.value(QStringLiteral("Login"), QStringLiteral("User")).value_or(QString());
    // A missing BuildNo falls back to the demo build; one that is present but not numeric raises
    // instead.
    const QString build = ini.value(QStringLiteral("Server"), QStringLiteral("BuildNo")).value_or(QString::number(DemoBuildNo));
    bool ok = false;
    s.buildNo = build.toInt(&ok);
    if (!ok)
        throw ServerError(QStringLiteral("The build number \"%1\" in \"%2\" is not a whole number").arg(build, settingsFile()));
    return s;
}

void Home::login(const QString &user)
{
    const QString name = user.trimmed();
    // The settings file is kept line by line, so a line break in the name would split the value
    // into another line of the file.
    if (name.isEmpty() || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
        throw ServerError(QStringLiteral("A user name must be one line of text, not empty"));
    IniFile ini = loadSettings();
    ini.setValue(QStringLiteral("Login"), QStringLiteral("User"), name);
    ini.save();
}

void Home::logout()
{
    IniFile ini = loadSettings();
    ini.setValue(QStringLiteral("Login"), QStringLiteral("User"), QString());
    ini.save();
}

void Home::setBuildNo(int buildNo)
{
    if (buildNo < 1)
        throw ServerError(QStringLiteral("The build number must be 1 or more, not %1").arg(buildNo));
    // The database is converted before the new number is saved, so a failing conversion leaves the
    // old number in the file; the inner block closes the connection before the save.
    IniFile ini = loadSettings();
    {
        Connection db(databasePathFrom(ini), false);
        convertBooleanForm(db, booleanFormForBuild(buildNo));
    }
    ini.setValue(QStringLiteral("Server"), QStringLiteral("BuildNo"), QString::number(buildNo));
    ini.save();
}

void Home::initDemoCompany(int buildNo, bool oldProfileTable)
{
    if (buildNo < 1)
        throw ServerError(QStringLiteral("The build number must be 1 or more, not %1").arg(buildNo));
    IniFile ini = loadSettings();
    // Uses the database the settings name, and only after it is built rewrites the login and
    // build.
    createDemo(databasePathFrom(ini), buildNo, oldProfileTable);
    ini.setValue(QStringLiteral("Login"), QStringLiteral("User"), QString::fromLatin1(DemoUser));
    ini.setValue(QStringLiteral("Server"), QStringLiteral("BuildNo"), QString::number(buildNo));
    ini.save();
}

} // namespace bizapp
