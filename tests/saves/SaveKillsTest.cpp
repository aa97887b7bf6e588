// A process killed in the middle of a loop of saves, many times over: the
// file it saves always reads, and holds a value one of the saves wrote whole.
#include "Savers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <random>

namespace {

using testsupport::writeBytes;

constexpr int kKills = 50;

class KilledSaves : public ::testing::TestWithParam<Saver> {};

TEST_P(KilledSaves, LeaveAFileThatAlwaysReads)
{
    const Saver &saver = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("target");
    writeBytes(path, saver.start());
    const auto seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(0, 30);
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    const QRegularExpression whole(QStringLiteral("^v\\d+:x*$"));

    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(::testing::Message() << "kill " << kill);
        QProcess child;
        child.start(QStringLiteral(SAVE_LOOP), {QString::fromLatin1(saver.name), path});
        ASSERT_TRUE(child.waitForReadyRead(30000)) << child.readAllStandardError().toStdString();
        QThread::msleep(delayMs(random));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(30000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the loop ended by itself: "
                                                           << child.readAllStandardError().toStdString();

        QString value;
        ASSERT_NO_THROW(value = saver.read(path));
        const QRegularExpressionMatch m = whole.match(value);
        ASSERT_TRUE(m.hasMatch()) << value.left(80).toStdString();
        const long n = value.mid(1, value.indexOf(u':') - 1).toLong();
        EXPECT_EQ(value, ValueOfSave(n));
    }

    // What the kills left beside the file is a temporary file of the save's
    // own pattern, and a save a minute later removes all of them. A lock
    // file stays, and a killed holder's lock went with it.
    const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    ASSERT_TRUE(names.contains(QStringLiteral("target")));
    for (const QString &name : names) {
        if (saver.kept.contains(name))
            continue;
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\.target\\.tmp-[A-Za-z0-9]{6}$")).match(name).hasMatch())
            << name.toStdString();
        QFile leftover(dir.filePath(name));
        ASSERT_TRUE(leftover.open(QIODevice::ReadWrite));
        ASSERT_TRUE(leftover.setFileTime(QDateTime::currentDateTime().addSecs(-61), QFileDevice::FileModificationTime));
    }
    EXPECT_LE(names.size() - saver.kept.size(), kKills);
    saver.save(path, QStringLiteral("after"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), saver.kept);
    EXPECT_EQ(saver.read(path), QStringLiteral("after"));
}

INSTANTIATE_TEST_SUITE_P(EachSaver, KilledSaves, ::testing::ValuesIn(Savers()),
                         [](const ::testing::TestParamInfo<Saver> &info) { return std::string(info.param.name); });

} // namespace
