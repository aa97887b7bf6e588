// Replacing a file whole: what a successful save leaves and what each kind of
// failure leaves, on files in a temporary folder.
#include "FileFaults.h"
#include "platform/core/Errors.h"
#include "platform/core/WholeFile.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::messageOf;
using testsupport::writeBytes;

// Fixture for the whole-file tests: each test gets a fresh temporary folder, and path names the
// file "store" inside it, which does not exist until a test writes it.
class WholeFile : public ::testing::Test {
protected:
    // If the folder could not be made, every path below would point nowhere, so the test stops
    // here.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    static QByteArray Read(const QString &file)
    {
        QFile f(file);
        // On a failed open this returns the marker text instead of an empty array, so a missing
        // file never passes as an expected empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    QStringList Names() const
    {
        // Hidden files are listed too, because every leftover temporary name starts with a dot;
        // the list is sorted by name, so tests compare it with sorted lists.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    static void Age(const QString &file, int seconds)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Moves the modification time back by the given number of seconds; the leftover-cleanup
        // test uses 61 to pass a one-minute threshold.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
    }

    QTemporaryDir dir;
    // dir is declared before path, so it is built first and filePath already has a valid folder to
    // join to.
    QString path = dir.filePath("store");
};

TEST_F(WholeFile, ANewFileGetsTheBytesAndTheUsualPermissions)
{
    const mode_t mask = ::umask(022);
    plat::WriteFileWhole(path, "new\r\nbytes");
    ::umask(mask);
    EXPECT_EQ(Read(path), QByteArray("new\r\nbytes"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // Only "store" is left in the folder, so no temporary file survived a successful save.
    EXPECT_EQ(Names(), QStringList{"store"});
}

TEST_F(WholeFile, AReplacedFileKeepsItsPermissionBits)
{
    writeBytes(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    // An empty byte array is written here, so the replacement is an empty file that still carries
    // the 0640 bits set above.
    plat::WriteFileWhole(path, "");
    EXPECT_EQ(Read(path), QByteArray());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(WholeFile, AChainOfLinksIsFollowedToTheFileItNames)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    writeBytes(dir.filePath("real/store"), "old");
    // Both link targets are relative and resolve against the folder that holds the link: store
    // points to middle, and middle points to real/store.
    ASSERT_EQ(::symlink("real/store", QFile::encodeName(dir.filePath("middle")).constData()), 0);
    ASSERT_EQ(::symlink("middle", QFile::encodeName(path).constData()), 0);
    plat::WriteFileWhole(path, "new");
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath("middle")).isSymLink());
    EXPECT_EQ(Read(dir.filePath("real/store")), QByteArray("new"));
    // Both links are still links and the real folder holds only "store", so the bytes landed in
    // the final target and no temporary file was left beside it.
    EXPECT_EQ(QDir(dir.filePath("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"store"});
}

TEST_F(WholeFile, ASaveRemovesItsOwnLeftoversOnceTheyAreAMinuteOld)
{
    // Only names of the form ".store.tmp-" plus six characters that are older than a minute are
    // expected to go; these two match.
    const QStringList old = {".store.tmp-AbC123", ".store.tmp-zzzzzz"};
    // Each kept name misses one condition: young1 is not aged, toolong has seven characters after
    // the dash, one names another file, and one has no leading dot.
    const QStringList kept = {".store.tmp-young1", ".store.tmp-toolong", ".other.tmp-AbC123", "store.tmp-AbC123"};
    for (const QString &name : old + kept) {
        writeBytes(dir.filePath(name), "left over");
        // Every name except young1 is aged 61 seconds, one second past the minute.
        if (name != ".store.tmp-young1")
            Age(dir.filePath(name), 61);
    }
    plat::WriteFileWhole(path, "new");
    QStringList expected = kept;
    expected << "store";
    expected.sort();
    EXPECT_EQ(Names(), expected);
}

TEST_F(WholeFile, AFolderIsNoFile)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("store"));
    // A folder sitting at the target path is reported through the create error, with the system's
    // text for that case.
    EXPECT_EQ(messageOf<plat::EFCreateError>([&] { plat::WriteFileWhole(path, "new"); }),
              QString("Cannot create file \"%1\". Is a directory").arg(path));
}

TEST_F(WholeFile, AMissingFolderIsNamed)
{
    const QString target = dir.filePath("none/store");
    // When the parent folder is missing, the message names that folder as well as the target.
    EXPECT_EQ(messageOf<plat::EFCreateError>([&] { plat::WriteFileWhole(target, "new"); }),
              QString("Cannot create file \"%1\". No temporary file can be made in the folder \"%2\": No such file or directory")
                  .arg(target, dir.filePath("none")));
}

// Root may write anywhere, so these run as "nobody" in a child process.
TEST_F(WholeFile, WhatMayNotBeWrittenIsNotWritten)
{
    // One case per denied write: the file and folder modes to set before the attempt, and the
    // exact error text expected.
    struct Case {
        const char *name;
        mode_t fileMode;
        mode_t folderMode;
        QString expected;
    };
    // A 0444 file in an open folder is refused at the file; a 0666 file in a 0555 folder is
    // refused because no temporary file can be made beside it.
    const Case cases[] = {
        {"read-only file", 0444, 0777, QString("Cannot create file \"%1\". Permission denied").arg(path)},
        {"folder that takes no new file", 0666, 0555,
         QString("Cannot create file \"%1\". No temporary file can be made in the folder \"%2\": Permission denied")
             .arg(path, dir.path())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is opened to 0777 first, because the previous case may have left it at 0555,
        // and the old bytes could not be written then.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        writeBytes(path, "old bytes");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.fileMode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), c.folderMode), 0);
        // The body runs in a child process. A root child switches to group and user 65534 and
        // exits 2 if it cannot; it exits 3 if the message differs and 0 only when it matches.
        EXPECT_EXIT(
            {
                if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                    _exit(2);
                _exit(messageOf<plat::EFCreateError>([&] { plat::WriteFileWhole(path, "new"); }) == c.expected ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "");
        // Back in the parent, the old bytes and the lone "store" entry show that the refused save
        // changed nothing.
        EXPECT_EQ(Read(path), QByteArray("old bytes"));
        EXPECT_EQ(Names(), QStringList{"store"});
        // Modes are reopened so the next case can start and the temporary folder can be removed
        // afterwards.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    }
}

TEST_F(WholeFile, ADiskThatFillsUpInTheMiddleLeavesTheOldFile)
{
    // The old file has 9400 bytes and the new one 9500, so a write that fails partway must not
    // shorten or mix the old contents.
    writeBytes(path, QByteArray(9400, 'o'));
    // Both errno values are checked in turn; each FileFault lives for one iteration only, so the
    // second case starts without the first case's fault.
    for (int err : {ENOSPC, EFBIG}) {
        FileFault full(FileStep::Write, err, 1, 4096);
        EXPECT_EQ(messageOf<plat::EFCreateError>([&] { plat::WriteFileWhole(path, QByteArray(9500, 'n')); }),
                  QString("Cannot create file \"%1\". %2").arg(path, QString::fromLocal8Bit(strerror(err))));
        EXPECT_EQ(Read(path), QByteArray(9400, 'o'));
        EXPECT_EQ(Names(), QStringList{"store"});
    }
}

TEST_F(WholeFile, AnInterruptedWriteIsCarriedOn)
{
    writeBytes(path, "old");
    // The first write fails with EINTR; the save must still finish with all 5000 bytes.
    FileFault interrupted(FileStep::Write, EINTR, 1);
    plat::WriteFileWhole(path, QByteArray(5000, 'a'));
    EXPECT_EQ(Read(path), QByteArray(5000, 'a'));
    // The two counted calls are the interrupted write and the one that was tried again.
    EXPECT_EQ(FileFault::Calls(), 2);
}

TEST_F(WholeFile, AFolderThatCannotBeSyncedAfterTheRenameIsReported)
{
    writeBytes(path, "old");
    // Only the second fsync fails, and the message says the file was already replaced, so the
    // rename had happened by then.
    FileFault fault(FileStep::Fsync, EIO, 2);
    EXPECT_EQ(messageOf<plat::EFCreateError>([&] { plat::WriteFileWhole(path, "new"); }),
              QString("Cannot create file \"%1\". The file was replaced, but the folder \"%2\" could not be synced, so a "
                      "system crash may undo the change: Input/output error")
                  .arg(path, dir.path()));
    EXPECT_EQ(FileFault::Calls(), 2);
    // Even with the folder sync failing, the new bytes are in place and no temporary file remains.
    EXPECT_EQ(Read(path), QByteArray("new"));
    EXPECT_EQ(Names(), QStringList{"store"});
}

} // namespace
