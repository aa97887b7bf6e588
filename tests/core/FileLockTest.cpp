// The lock between processes on a lock file of its own. Two open files of one
// lock file conflict like two processes do, so most of it shows in one
// process.
#include "platform/core/Errors.h"
#include "platform/core/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

class FileLock : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    static mode_t Bits(const QString &file)
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(07777);
    }

    QTemporaryDir dir;
    QString path = dir.filePath(".store.lock");
};

TEST_F(FileLock, OneHolderAtATimeAndTheFileStays)
{
    std::optional<plat::FileLock> first = plat::FileLock::take(path, 0600, 0ms);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(plat::FileLock::take(path, 0600, 50ms).has_value()) << "held by the first";
    first.reset();
    EXPECT_TRUE(QFileInfo::exists(path)) << "a released lock keeps its file";
    EXPECT_TRUE(plat::FileLock::take(path, 0600, 0ms).has_value()) << "released with its holder";
}

TEST_F(FileLock, ANewLockFileGetsTheBitsGivenAndAnOldOneKeepsItsOwn)
{
    const mode_t mask = ::umask(077);
    const std::optional<plat::FileLock> made = plat::FileLock::take(path, 0644, 0ms);
    ::umask(mask);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(Bits(path), mode_t(0644)) << "the umask does not narrow them";

    const QString old = dir.filePath(".old.lock");
    QFile file(old);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0444), 0);
    EXPECT_TRUE(plat::FileLock::take(old, 0666, 0ms).has_value()) << "a lock file that may only be read serves";
    EXPECT_EQ(Bits(old), mode_t(0444));
}

TEST_F(FileLock, ALockFileThatCannotBeOpenedFailsWithItsName)
{
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_TRUE(QFile::link(elsewhere, path));
    const struct {
        const char *name;
        QString path;
        const char *reason;
    } cases[] = {
        {"a missing folder", dir.filePath("no-such-folder/.store.lock"), "No such file or directory"},
        {"a link in its place", path, "Too many levels of symbolic links"},
    };
    for (const auto &c : cases) {
        QString message = QStringLiteral("<no error>");
        try {
            plat::FileLock::take(c.path, 0600, 0ms);
        } catch (const plat::EFCreateError &e) {
            message = e.message();
        }
        EXPECT_EQ(message, QStringLiteral("Cannot create file \"%1\". %2").arg(c.path, c.reason)) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(elsewhere)) << "the link was not followed";
}

} // namespace
