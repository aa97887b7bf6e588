#pragma once
// The three savers of the program, each on a file of its own kind: the
// options store (WriteOption), a table saved to a file and the stand-in's
// settings. Each can start its file, save a value into it and read the value
// back through its own reader.
#include "bizapp/IniFile.h"
#include "framework/KestrovaRoutines.h"
#include "platform/dataset/ClientDataSet.h"
#include "tests/framework/StoreFile.h"

#include <QString>
#include <QStringList>
#include <ostream>
#include <vector>

struct Saver {
    const char *name;
    QByteArray (*start)();                                 // the file's first bytes
    void (*save)(const QString &path, const QString &value);
    QString (*read)(const QString &path);                  // the value, or an error
    QStringList kept;   // what a save leaves in the folder of "target", as QDir lists it
};

inline const std::vector<Saver> &Savers()
{
    static const std::vector<Saver> savers = {
        {"OptionsStore",
         [] { return StoreText({{1, "String", "TaxCodeSR", "SR"}, {2, "Memo", "LastProject", "{\\rtf1 first}"}}); },
         [](const QString &path, const QString &value) {
             fw::WriteOption(path, QStringLiteral("LastProject"), plat::Variant(value), QStringLiteral("Memo"));
         },
         [](const QString &path) { return fw::ReadOption(path, QStringLiteral("LastProject")); },
         {QStringLiteral(".target.lock"), QStringLiteral("target")}},
        {"TableFile",
         [] { return StoreText({{1, "String", "TaxCodeSR", "first"}}); },
         [](const QString &path, const QString &value) {
             plat::ClientDataSet table;
             table.loadFromFile(path);
             table.edit();
             table.fieldByName(QStringLiteral("CONTENT"))->setAsBytes(value.toLatin1());
             table.post();
             table.saveToFile(path);
         },
         [](const QString &path) {
             plat::ClientDataSet table;
             table.loadFromFile(path);
             return QString::fromLatin1(table.fieldByName(QStringLiteral("CONTENT"))->asBytes());
         },
         {QStringLiteral("target")}},
        {"StandInSettings",
         [] { return QByteArray("; settings\n[Company]\nDatabase=company.db\n[Login]\nUser=first\n"); },
         [](const QString &path, const QString &value) {
             bizapp::IniFile ini = bizapp::IniFile::load(path);
             ini.setValue(QStringLiteral("Login"), QStringLiteral("User"), value);
             ini.save();
         },
         [](const QString &path) {
             return bizapp::IniFile::load(path).value(QStringLiteral("Login"), QStringLiteral("User")).value_or(QStringLiteral("<none>"));
         },
         {QStringLiteral("target")}},
    };
    return savers;
}

// The value of the nth save of a loop: "v<n>:" and up to 2,999 letters.
inline QString ValueOfSave(long n)
{
    return QStringLiteral("v%1:").arg(n) + QString(int(n * 7919 % 3000), u'x');
}

inline void PrintTo(const Saver &saver, std::ostream *os)
{
    *os << saver.name;
}

// Readable texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral("|")).toStdString() << '}';
}
