#include "framework/KestrovaRoutines.h"
#include "framework/OptionsStoreCache.h"
#include "framework/OptionsStoreLock.h"

#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "platform/core/TextFile.h"
#include "platform/core/WholeFile.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataPacket.h"
#include "platform/richtext/RichText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <sys/stat.h>

namespace fw {
namespace {

const QStringList kPlainTextKeys = {QStringLiteral("AutoPostList"), QStringLiteral("AutoExpList"), QStringLiteral("GSTMap")};

std::chrono::milliseconds lockWait{5000};

[[noreturn]] void throwCreateError(const QString &fileName, const QString &reason)
{
    throw plat::EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason));
}

void restrictToKey(plat::ClientDataSet &table, const QString &key)
{
    table.setFilter(QStringLiteral("Upper(Description)=%1 ").arg(plat::QuotedStr(plat::UpperCase(key))));
    table.setFiltered(true);
    table.first();
}

// The current record, read from its stored TYPE and DESCRIPTION; no record
// reads empty and is no rich-text option.
bool isRichTextOption(const plat::ClientDataSet &table)
{
    if (table.isEmpty() && table.state() == plat::DataSetState::Browse)
        return false;
    const QString type = table.fieldByName(QStringLiteral("TYPE"))->asString();
    const QString description = table.fieldByName(QStringLiteral("DESCRIPTION"))->asString();
    return type == QLatin1String("Memo") && !kPlainTextKeys.contains(description);
}

QString contentText(const plat::ClientDataSet &table)
{
    if (table.isEmpty())
        return {};
    const plat::Field *content = table.fieldByName(QStringLiteral("CONTENT"));
    return content->kind() == plat::FieldKind::Blob ? plat::DecodeAnsi(content->asBytes()) : content->asString();
}

// The code page has no room for some characters; storing '?' in their place
// would lose them without a word.
QByteArray ansiBytes(const QString &text, const QString &key)
{
    if (!plat::CharactersOutsideAnsi(text).isEmpty())
        throw plat::EConvertError(
            QStringLiteral("The value of the option '%1' holds characters that the Windows-1252 code page cannot store").arg(key));
    return plat::EncodeAnsi(text);
}

void setContent(plat::ClientDataSet &table, const QString &text, const QString &key)
{
    plat::Field *content = table.fieldByName(QStringLiteral("CONTENT"));
    if (content->kind() == plat::FieldKind::Blob)
        content->setAsBytes(ansiBytes(text, key));
    else
        content->setAsString(text);
}

QString valueText(const plat::Variant &value)
{
    return value.isEmptyOrNull() ? QString() : value.toString();
}

// The running program file without its extension. Program files here have
// none, and the name would then be the program itself: that is refused.
QString defaultTarget()
{
    const QString program = QCoreApplication::applicationFilePath();
    const QFileInfo info(program);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        throwCreateError(program, QStringLiteral("It is the running program file."));
    return info.path() + u'/' + name.left(dot);
}

} // namespace

std::chrono::milliseconds OptionsLockWait()
{
    return lockWait;
}

// Declared for the tests alone (tests/framework/OptionsLockWait.h), so that
// the program itself cannot change the wait.
void SetOptionsLockWaitForTests(std::chrono::milliseconds wait)
{
    lockWait = wait;
}

// The lock beside the store's real file, so that every name of one store
// shares it.
plat::FileLock LockStore(const QString &fileName)
{
    const QString real = QFileInfo(fileName).canonicalFilePath();
    const QFileInfo store(real.isEmpty() ? QFileInfo(fileName).absoluteFilePath() : real);
    const QString lockName = store.path() + QStringLiteral("/.") + store.fileName() + QStringLiteral(".lock");
    // Whoever may use the store may take its lock. A store not there (gone
    // in the meantime, or yet to be made by the options window) gets the
    // usual bits.
    struct stat st {};
    const mode_t permissions = ::stat(QFile::encodeName(store.filePath()).constData(), &st) == 0 ? st.st_mode & 0666 : 0644;
    const std::chrono::milliseconds wait = OptionsLockWait();
    std::optional<plat::FileLock> lock = plat::FileLock::take(lockName, permissions, wait);
    if (!lock)
        throwCreateError(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()),
                         QStringLiteral("Could not take the lock \"%1\" within %2 seconds; nothing was written.")
                             .arg(QDir::toNativeSeparators(lockName), QString::number(double(wait.count()) / 1000.0)));
    return std::move(*lock);
}

QString ReadOption(const QString &fileName, const QString &key)
{
    KeptStore &store = StoreOf(fileName);
    if (const auto known = store.values.constFind(key); known != store.values.cend())
        return known.value();
    plat::ClientDataSet &table = store.table;
    struct Unrestrict {
        plat::ClientDataSet &t;
        ~Unrestrict() { t.setFiltered(false); }
    } unrestrict{table};
    restrictToKey(table, key);
    const QString content = contentText(table);
    const QString value = isRichTextOption(table) ? RichTextToPlain(content) : content;
    store.values.insert(key, value);
    return value;
}

void WriteOption(const QString &fileName, const QString &key, const plat::Variant &value, const QString &optionType)
{
    // A store that is not there fails as its load does, and gets no lock file.
    if (!QFileInfo::exists(fileName))
        plat::ClientDataSet().loadFromFile(fileName);
    const plat::FileLock lock = LockStore(fileName);
    // Read under the lock and not from the readers' cache, so that the
    // records of the writer before are all here.
    plat::ClientDataSet table;
    table.loadFromFile(fileName);
    restrictToKey(table, key);
    const QString text = valueText(value);
    if (!table.isEmpty()) {
        const bool rich = isRichTextOption(table);
        table.edit();
        setContent(table, rich ? plat::PlainToRtf(text) : text, key);
    } else {
        table.setFiltered(false);
        const int seq = NextFreeNumber(table, QStringLiteral("Seq")).value_or(0);
        table.append();
        table.fieldByName(QStringLiteral("SEQ"))->setAsInteger(seq);
        table.fieldByName(QStringLiteral("TYPE"))->setAsString(optionType);
        table.fieldByName(QStringLiteral("DESCRIPTION"))->setAsString(key);
        const bool rich = isRichTextOption(table);
        setContent(table, rich ? plat::PlainToRtf(text) : text, key);
    }
    table.post();
    table.setFiltered(false);
    SaveDataSetXml(table, fileName);
}

void SaveDataSetXml(plat::ClientDataSet &table, const QString &fileName)
{
    table.mergeChangeLog();
    const QByteArray packet = table.dataPacket();
    SaveFormattedXml(QString::fromUtf8(packet), SaveTarget(fileName));
}

QString SaveTarget(const QString &fileName)
{
    return plat::Trim(fileName).isEmpty() ? defaultTarget() : fileName;
}

void SaveFormattedXml(const QString &xml, const QString &fileName)
{
    plat::WriteFileWhole(fileName, plat::FormatDataPacketXml(xml.toUtf8()));
}

std::optional<int> NextFreeNumber(plat::ClientDataSet &table, const QString &fieldName)
{
    const QStringList lines = GetFieldValueList(table, fieldName).split(QStringLiteral("\r\n"));
    const QSet<QString> taken(lines.begin(), lines.end());
    for (int i = 1; i <= 99999; ++i)
        if (!taken.contains(QString::number(i)))
            return i;
    return std::nullopt;
}

QString GetFieldValueList(plat::ClientDataSet &table, const QString &fieldName)
{
    const plat::Field *field = table.fieldByName(fieldName);
    QString list;
    table.first();
    while (!table.eof()) {
        list += field->value().toString();
        list += QStringLiteral("\r\n");
        table.next();
    }
    return list;
}

QString RichTextToPlain(const QString &richText)
{
    if (richText.isEmpty())
        return {};
    // The text goes to the reader as it is: a trip through the code page's
    // bytes would turn characters it lacks into '?'.
    return plat::Trim(plat::RtfToPlain(richText));
}

} // namespace fw
