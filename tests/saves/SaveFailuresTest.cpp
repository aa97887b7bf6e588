// Every saver, with each step of its save made to fail with each errno:
// the save raises an error that names the file and the system's reason, and
// the old file stays byte for byte as it was, with no temporary file left.
#include "Savers.h"
#include "tests/core/FileFaults.h"

#include "platform/core/Errors.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

namespace {

using testsupport::readBytes;
using testsupport::writeBytes;

// Which content a failed save must leave at the target: the old bytes, or the new value when the
// failure came after the rename.
enum class Leaves { OldFile, NewFile };

struct Step {
    const char *name;
    FileStep step;
    // 1 means the first call of the step. The Open and Fsync rows with 2 hit the second call,
    // which their messages show belongs to the folder, after the temporary file's.
    int nth;                                 // which call of the step fails
    std::optional<std::size_t> writeBudget;  // bytes written before the failure
    // The test replaces {folder} with the temporary folder and {reason} with strerror of the
    // errno. Most rows are the bare reason.
    const char *reasonFormat;                // of {folder} and {reason}
    Leaves leaves;
};

// The rows follow the order of a save: make the temporary file, set its mode, write, sync, close,
// open the folder, rename over the target, sync the folder. Only the folder sync comes after the
// rename, so it alone leaves the new file in place.
const Step kSteps[] = {
    {"TempCreation", FileStep::Open, 1, {}, "No temporary file can be made in the folder \"{folder}\": {reason}", Leaves::OldFile},
    {"Permissions", FileStep::Fchmod, 1, {}, "{reason}", Leaves::OldFile},
    {"Write", FileStep::Write, 1, {}, "{reason}", Leaves::OldFile},
    {"WriteAfter1024Bytes", FileStep::Write, 1, 1024, "{reason}", Leaves::OldFile},
    {"Sync", FileStep::Fsync, 1, {}, "{reason}", Leaves::OldFile},
    {"Close", FileStep::Close, 1, {}, "{reason}", Leaves::OldFile},
    {"FolderOpen", FileStep::Open, 2, {}, "{reason}", Leaves::OldFile},
    {"Rename", FileStep::Rename, 1, {}, "{reason}", Leaves::OldFile},
    {"FolderSync", FileStep::Fsync, 2, {},
     "The file was replaced, but the folder \"{folder}\" could not be synced, so a system crash may undo the change: {reason}",
     Leaves::NewFile},
};

const int kErrnos[] = {ENOSPC, EFBIG, EIO};

const char *ErrnoName(int err)
{
    // Names only the three errnos of kErrnos; any other value would also print as EIO.
    return err == ENOSPC ? "ENOSPC" : err == EFBIG ? "EFBIG" : "EIO";
}

// Lets gtest print a step by its name instead of its bytes.
void PrintTo(const Step &step, std::ostream *os)
{
    *os << step.name;
}

using Param = std::tuple<Saver, Step, int>;

class FailedSave : public ::testing::TestWithParam<Param> {};

TEST_P(FailedSave, RaisesTheReasonAndLeavesTheFileWhole)
{
    const auto &[saver, step, err] = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("target");
    const QByteArray before = saver.start();
    writeBytes(path, before);
    // 2000 characters exceed the 1024-byte budget, so the WriteAfter1024Bytes row fails partway
    // through the content.
    const QString value(2000, u'n');   // more than the write budget

    // Stays as this text when no EFCreateError is raised, so the comparison below fails with a
    // readable value.
    QString message = QStringLiteral("<no error>");
    {
        // The fault lives only for this block, so the reads below run without it.
        FileFault fault(step.step, err, step.nth, step.writeBudget);
        try {
            saver.save(path, value);
        } catch (const plat::EFCreateError &e) {
            message = e.message();
        }
    }
    const QString reason = QString(step.reasonFormat)
                               .replace(QStringLiteral("{folder}"), dir.path())
                               .replace(QStringLiteral("{reason}"), QString::fromLocal8Bit(std::strerror(err)));
    // The message is the target path followed by the step's reason, e.g. Cannot create file
    // "…/target". followed by the strerror text.
    EXPECT_EQ(message, QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
    if (step.leaves == Leaves::OldFile) {
        EXPECT_EQ(readBytes(path), before);
        // The saver's own reader must still find the value its start bytes hold.
        EXPECT_EQ(saver.read(path), QStringLiteral("first"));
    } else {
        EXPECT_EQ(saver.read(path), value);
    }
    // Only the files the saver always keeps remain, so no temporary file is left after any
    // failure.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), saver.kept);
}

INSTANTIATE_TEST_SUITE_P(
    EachSaverStepAndErrno, FailedSave,
    ::testing::Combine(::testing::ValuesIn(Savers()), ::testing::ValuesIn(kSteps), ::testing::ValuesIn(kErrnos)),
    [](const ::testing::TestParamInfo<Param> &info) {
        // Test names join saver, step and errno, e.g. OptionsStore_Rename_EIO.
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name + "_" +
               ErrnoName(std::get<2>(info.param));
    });

} // namespace
