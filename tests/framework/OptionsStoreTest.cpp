/*
 * Tests the options store: fw::ReadOption and fw::WriteOption work on an XML table built by
 * StoreText from records of SEQ, TYPE, DESCRIPTION and CONTENT, finding a key by DESCRIPTION
 * without regard to case. The stored TYPE and key decide whether CONTENT is rich text, a new key
 * gets the smallest free SEQ and goes last, and a failed read or write leaves the file's bytes as
 * they were. Writes take a lock file named "." + store name + ".lock" in the store's real folder.
 * Some tests start option_writes processes through StartOptionWrites to hold that lock or write at
 * the same time, and one shortens the lock wait and puts the old wait back. SaveDataSetXml,
 * GetFieldValueList, NextFreeNumber and RichTextToPlain are checked as well.
 */
#include "framework/KestrovaRoutines.h"

#include "OptionsLockWait.h"
#include "OptionWrites.h"
#include "StoreFile.h"
#include "platform/core/Errors.h"
#include "platform/core/TextFile.h"
#include "platform/dataset/ClientDataSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using plat::Variant;

namespace {

using testsupport::readBytes;
using testsupport::writeBytes;

// CONTENT bytes as the store's code page holds them, for records written by hand.
QByteArray Ansi(const char *s) { return plat::EncodeAnsi(QString::fromUtf8(s)); }

// Each test gets its own temporary folder, with the store at a fixed name inside it.
class OptionsStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Overwrites the whole store with exactly these records.
    void Store(const std::vector<StoreRecord> &records) { writeBytes(path, StoreText(records)); }
    QByteArray Bytes() const { return readBytes(path); }
    // Root may write any file, so the write runs as "nobody" in a child
    // process, which must fail with exactly this saving error.
    void ExpectWriteAsNobodyFailsWith(const QString &expected)
    {
        // EXPECT_EXIT runs the block in a child process, so dropping to uid and gid 65534 cannot
        // touch the test process. Exit 2 means the switch failed, 3 a saving error with other
        // text, and 4 no error at all. Only 0, the expected message, passes. The message goes to
        // stderr to help when a case fails.
        EXPECT_EXIT(
            {
                if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                    _exit(2);
                try {
                    fw::WriteOption(path, "TaxCodeSR", Variant("S1"), "String");
                } catch (const plat::EFCreateError &e) {
                    std::fprintf(stderr, "%s\n", e.what());
                    _exit(e.message() == expected ? 0 : 3);
                }
                _exit(4);
            },
            ::testing::ExitedWithCode(0), "");
    }
    // The text of the saving error of a write, "<no error>" when there is none.
    QString WriteError()
    {
        // Runs one String write of TaxCodeSR and turns its EFCreateError into text; any other
        // exception passes through.
        try {
            fw::WriteOption(path, "TaxCodeSR", Variant("S1"), "String");
        } catch (const plat::EFCreateError &e) {
            return e.message();
        }
        return "<no error>";
    }
    // The CONTENT of the record at a position of the file, as the table reads it.
    QByteArray ContentAt(int row) const
    {
        // Loads a fresh table on each call, so it shows what is on disk and not a cached copy. row
        // counts from 0, while recNo counts from 1.
        plat::ClientDataSet t;
        t.loadFromFile(path);
        t.setRecNo(row + 1);
        return t.fieldByName("CONTENT")->asBytes();
    }

    QTemporaryDir dir;
    QString path = dir.filePath("KestrovaMirandelImpOptions");
};

} // namespace

// A read of a missing key returns "" and must leave the file byte for byte unchanged.
TEST_F(OptionsStore, AKeyThatIsNotThereReadsEmptyAndAddsNothing)
{
    Store({{1, "String", "TaxCodeSR", "SR"}});
    const QByteArray before = Bytes();
    EXPECT_EQ(fw::ReadOption(path, "TaxCodeZRL"), "");
    EXPECT_EQ(Bytes(), before);
}

TEST_F(OptionsStore, KeysMatchWithoutRegardToCase)
{
    Store({{1, "String", "TaxCodeSR", "SR"}, {2, "String", "LastProject", "P-01"}});
    EXPECT_EQ(fw::ReadOption(path, "lastproject"), "P-01");
    EXPECT_EQ(fw::ReadOption(path, "LASTPROJECT"), "P-01");
}

// For {4, 1, 2} the new record gets 3, the smallest unused number, even though 4 is the largest.
// With no gap it gets max + 1, and in an empty store it gets 1. It is appended after the existing
// records, with the TYPE passed and the value text unchanged. Each case rewrites the store first.
TEST_F(OptionsStore, ANewKeyTakesTheSmallestFreeNumberAndGoesLast)
{
    const struct {
        const char *name;
        std::vector<int> seqs;
        int expected;
    } cases[] = {
        {"a gap", {4, 1, 2}, 3},
        {"no gap", {1, 2, 3}, 4},
        {"empty store", {}, 1},
    };
    for (const auto &c : cases) {
        std::vector<StoreRecord> records;
        for (int seq : c.seqs)
            records.push_back({seq, "String", QString("Key%1").arg(seq), "v"});
        Store(records);
        fw::WriteOption(path, "New_Key", Variant("ZRL"), "Integer");
        records.push_back({c.expected, "Integer", "New_Key", "ZRL"});
        EXPECT_EQ(Bytes(), StoreText(records)) << c.name;
    }
}

// With 1 to 99999 all taken, the added record gets SEQ 0. It still goes last, so the table ends
// with 100000 records.
TEST_F(OptionsStore, WhenEveryNumberIsTakenTheNewRecordGetsZero)
{
    std::vector<StoreRecord> records;
    for (int seq = 1; seq <= 99999; ++seq)
        records.push_back({seq, "String", QString("K%1").arg(seq), ""});
    Store(records);
    fw::WriteOption(path, "One_More", Variant("x"), "String");
    plat::ClientDataSet t;
    t.loadFromFile(path);
    ASSERT_EQ(t.recordCount(), 100000);
    t.last();
    EXPECT_EQ(t.fieldByName("SEQ")->asInteger(), 0);
    EXPECT_EQ(t.fieldByName("DESCRIPTION")->asString(), "One_More");
}

// A new Memo key is stored as rich text, and the read gives its plain text with the outer blanks
// trimmed.
TEST_F(OptionsStore, AMemoOptionIsStoredAsRichTextAndReadBackTrimmed)
{
    Store({{1, "String", "TaxCodeSR", "SR"}});
    fw::WriteOption(path, "LastProject", Variant("  C:\\Projects\\Alpha  "), "Memo");
    EXPECT_TRUE(ContentAt(1).startsWith("{\\rtf")) << ContentAt(1).toStdString();
    EXPECT_EQ(fw::ReadOption(path, "LastProject"), "C:\\Projects\\Alpha");

    // The record's TYPE is already Memo, so this String write is still stored as rich text.
    fw::WriteOption(path, "LastProject", Variant("Beta"), "String");
    EXPECT_TRUE(ContentAt(1).startsWith("{\\rtf")) << "the stored type decides, not the one passed";
    EXPECT_EQ(fw::ReadOption(path, "LastProject"), "Beta");
}

// TaxCodeSR is stored as String, so passing Memo changes nothing: blanks and the tab are kept
// exactly, both in CONTENT and on reading.
TEST_F(OptionsStore, APlainOptionReadsBackExactly)
{
    Store({{1, "String", "TaxCodeSR", "SR"}});
    fw::WriteOption(path, "TaxCodeSR", Variant("  S R\t "), "Memo");
    EXPECT_EQ(ContentAt(0), "  S R\t ");
    EXPECT_EQ(fw::ReadOption(path, "TaxCodeSR"), "  S R\t ");
}

// Rich text needs a stored TYPE of exactly "Memo", so a hand-edited "String" or a lowercase "memo"
// stays plain. The keys GSTMap, AutoPostList and AutoExpList are kept plain, but only in that
// exact case, so "gstmap" becomes rich. Only a rich value comes back trimmed.
TEST_F(OptionsStore, TheStoredTypeAndKeyDecideWhatIsRichText)
{
    const struct {
        const char *name;
        StoreRecord record;
        bool rich;
    } cases[] = {
        {"Memo changed to String by hand", {1, "String", "LastProject", ""}, false},
        {"GSTMap", {1, "Memo", "GSTMap", ""}, false},
        {"AutoPostList", {1, "Memo", "AutoPostList", ""}, false},
        {"AutoExpList", {1, "Memo", "AutoExpList", ""}, false},
        {"gstmap in lower case", {1, "Memo", "gstmap", ""}, true},
        {"memo in lower case", {1, "memo", "LastLocation", ""}, false},
    };
    for (const auto &c : cases) {
        Store({c.record});
        fw::WriteOption(path, c.record.description, Variant(" SR=S1 "), "Memo");
        EXPECT_EQ(ContentAt(0).startsWith("{\\rtf"), c.rich) << c.name;
        EXPECT_EQ(fw::ReadOption(path, c.record.description), c.rich ? "SR=S1" : " SR=S1 ") << c.name;
    }
}

// A Memo record whose CONTENT is not rich text is read as that text, trimmed of blanks and the
// line break.
TEST_F(OptionsStore, ARichTextOptionHoldingPlainTextReadsItTrimmed)
{
    Store({{1, "Memo", "LastLocation", Ansi("  typed by hand\r\n")}});
    EXPECT_EQ(fw::ReadOption(path, "LastLocation"), "typed by hand");
}

// Of two records whose keys differ only in case, the first in table order is the one read and
// updated. The second keeps its value, and the stored key keeps its spelling rather than taking
// the one passed.
TEST_F(OptionsStore, OfTwoKeysDifferingInCaseTheFirstIsReadAndWritten)
{
    Store({{1, "String", "UOM_Cases", "CTN"}, {2, "String", "uom_cases", "BOX"}});
    EXPECT_EQ(fw::ReadOption(path, "Uom_Cases"), "CTN");
    fw::WriteOption(path, "uom_cases", Variant("PKT"), "String");
    EXPECT_EQ(Bytes(), StoreText({{1, "String", "UOM_Cases", "PKT"}, {2, "String", "uom_cases", "BOX"}}));
}

// The quote is matched as an ordinary character, so "DON'T" finds Don't. A key that contains
// quotes and operator words matches no record, and "don't" updates Don't without touching Dont.
TEST_F(OptionsStore, AKeyWithASingleQuoteMatchesLiterally)
{
    Store({{1, "String", "Don't", "x"}, {2, "String", "Dont", "y"}});
    EXPECT_EQ(fw::ReadOption(path, "DON'T"), "x");
    EXPECT_EQ(fw::ReadOption(path, "Dont' OR 'A'='A"), "");
    fw::WriteOption(path, "don't", Variant("z"), "String");
    EXPECT_EQ(Bytes(), StoreText({{1, "String", "Don't", "z"}, {2, "String", "Dont", "y"}}));
}

// A read of a missing store throws EFOpenError naming the path. A write throws too and must not
// create the file.
TEST_F(OptionsStore, AMissingFileFailsAndIsNotCreated)
{
    try {
        fw::ReadOption(path, "TaxCodeSR");
        FAIL() << "no error";
    } catch (const plat::EFOpenError &e) {
        EXPECT_TRUE(e.message().contains(path)) << e.what();
    }
    EXPECT_THROW(fw::WriteOption(path, "TaxCodeSR", Variant("SR"), "String"), plat::EFOpenError);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(OptionsStore, ADamagedFileFailsAndIsLeftAsItWas)
{
    // The store cut to its first 300 bytes cannot be parsed: both calls throw EDatabaseError, and
    // the write must leave the bytes as they were.
    const QByteArray damaged = StoreText({{1, "String", "TaxCodeSR", "SR"}}).left(300);
    writeBytes(path, damaged);
    EXPECT_THROW(fw::ReadOption(path, "TaxCodeSR"), plat::EDatabaseError);
    EXPECT_THROW(fw::WriteOption(path, "TaxCodeSR", Variant("X"), "String"), plat::EDatabaseError);
    EXPECT_EQ(Bytes(), damaged);
}

TEST_F(OptionsStore, ARecordWithoutSeqStopsAnAddingWrite)
{
    // A record without SEQ makes an adding write throw EVariantError before anything is written.
    // Updating that same record works, because an update needs no new number.
    Store({{1, "String", "TaxCodeSR", "SR"}, {std::nullopt, "String", "TaxCodeZRL", "ZRL"}});
    const QByteArray before = Bytes();
    EXPECT_THROW(fw::WriteOption(path, "UOM_Cases", Variant("CTN"), "String"), plat::EVariantError);
    EXPECT_EQ(Bytes(), before);

    fw::WriteOption(path, "TaxCodeZRL", Variant("Z"), "String");
    EXPECT_EQ(fw::ReadOption(path, "TaxCodeZRL"), "Z") << "an update needs no number";
}

TEST_F(OptionsStore, NullAndEmptyValues)
{
    Store({{1, "String", "TaxCodeSR", "SR"}, {2, "Memo", "LastProject", ""}});
    // A null String value reads back as "", and a null Memo value is still stored as a rich-text
    // document.
    fw::WriteOption(path, "TaxCodeSR", Variant::null(), "String");
    fw::WriteOption(path, "LastProject", Variant::null(), "Memo");
    EXPECT_EQ(fw::ReadOption(path, "TaxCodeSR"), "");
    EXPECT_TRUE(ContentAt(1).startsWith("{\\rtf")) << "a rich-text option keeps a document of one empty line";
    EXPECT_EQ(fw::ReadOption(path, "LastProject"), "");
}

TEST_F(OptionsStore, TextOutsideTheCodePage)
{
    Store({{1, "String", "TaxCodeSR", "SR"}, {2, "Memo", "LastLocation", ""}});
    const QString text = QString::fromUtf8("Škoda — €5 Ωμέγα");
    const QByteArray before = Bytes();
    // A String option is stored in the code page, so a character outside it throws EConvertError
    // and nothing is written.
    EXPECT_THROW(fw::WriteOption(path, "TaxCodeSR", Variant(text), "String"), plat::EConvertError);
    EXPECT_EQ(Bytes(), before) << "no character is lost without a word";

    // A Memo option is rich text, so the same text survives and reads back unchanged.
    fw::WriteOption(path, "LastLocation", Variant(text), "Memo");
    EXPECT_EQ(fw::ReadOption(path, "LastLocation"), text);
    // These characters do fit the code page, so they are stored one byte each and decode back to
    // the same text.
    fw::WriteOption(path, "TaxCodeSR", Variant(QString::fromUtf8("€ Škoda")), "String");
    EXPECT_EQ(ContentAt(0), QByteArray("\x80 \x8akoda"));
    EXPECT_EQ(fw::ReadOption(path, "TaxCodeSR"), QString::fromUtf8("€ Škoda"));
}

TEST_F(OptionsStore, AWriteReplacesTheFileAndKeepsItsPermissions)
{
    Store({{1, "String", "TaxCodeSR", "SR"}});
    const QFileDevice::Permissions perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, perms));
    fw::WriteOption(path, "TaxCodeSR", Variant("S1"), "String");
    // The file is replaced, not rewritten, yet it keeps its mode. The mask 0x7077 takes Qt's
    // owner, group and other bits and leaves out the bits that describe the current user.
    EXPECT_EQ(QFileInfo(path).permissions() & QFileDevice::Permissions(0x7077), perms);
    // Afterwards only the store and its lock file remain. The lock file gets the store's
    // permissions, so whoever may use the store may also take the lock.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{".KestrovaMirandelImpOptions.lock", "KestrovaMirandelImpOptions"}))
        << "no temporary file is left behind, and the lock file stays";
    EXPECT_EQ(QFileInfo(dir.filePath(".KestrovaMirandelImpOptions.lock")).permissions() & QFileDevice::Permissions(0x7077), perms)
        << "whoever may use the store may take its lock";
}

// Through a symbolic link the write replaces the file it points to, and the link itself stays. The
// lock is named after the real file, so every name of one store shares one lock.
TEST_F(OptionsStore, AStoreLinkedElsewhereIsWrittenThroughTheLink)
{
    const QString real = dir.filePath("real-store");
    writeBytes(real, StoreText({{1, "String", "TaxCodeSR", "SR"}}));
    ASSERT_TRUE(QFile::link(real, path));
    fw::WriteOption(path, "TaxCodeSR", Variant("S2"), "String");
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(readBytes(real), StoreText({{1, "String", "TaxCodeSR", "S2"}}));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(".real-store.lock"))) << "every name of the store shares one lock";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(".KestrovaMirandelImpOptions.lock")));
}

TEST_F(OptionsStore, AFileThatMayNotBeWrittenFailsWithTheSavingError)
{
    Store({{1, "String", "TaxCodeSR", "SR"}});
    const QByteArray before = Bytes();
    // The store is read-only for everyone while the folder is open to all. Only the file's own
    // mode can stop the write, and the error must name the store.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
    ExpectWriteAsNobodyFailsWith(QString("Cannot create file \"%1\". Permission denied").arg(path));
    EXPECT_EQ(Bytes(), before);
}

// A target in a folder that does not exist throws EFCreateError starting with the target's path;
// the rest of the message is left open.
TEST_F(OptionsStore, AMissingFolderFailsWithTheSavingError)
{
    plat::ClientDataSet t;
    writeBytes(path, StoreText({{1, "String", "TaxCodeSR", "SR"}}));
    t.loadFromFile(path);
    const QString target = dir.filePath("no-such-folder/store");
    try {
        fw::SaveDataSetXml(t, target);
        FAIL() << "no error";
    } catch (const plat::EFCreateError &e) {
        EXPECT_TRUE(e.message().startsWith(QString("Cannot create file \"%1\". ").arg(target))) << e.what();
    }
}

// Saving writes the table as it now stands. Record 2 (B) is deleted, A gets new CONTENT, and a
// record appended without CONTENT is saved with "". A DESCRIPTION holding &, < and > must match
// what StoreText writes for it.
TEST_F(OptionsStore, SavingATableWritesItsWholeContent)
{
    Store({{1, "String", "A", "a"}, {2, "String", "B", "b"}, {3, "String", "C", "c"}});
    plat::ClientDataSet t;
    t.loadFromFile(path);
    t.setRecNo(2);
    t.deleteRecord();
    t.first();
    t.edit();
    t.fieldByName("CONTENT")->setAsBytes("a2");
    t.post();
    t.append();
    t.fieldByName("SEQ")->setAsInteger(7);
    t.fieldByName("TYPE")->setAsString("String");
    t.fieldByName("DESCRIPTION")->setAsString("D & <E>");
    t.post();
    const QString target = dir.filePath("copy");
    fw::SaveDataSetXml(t, target);
    EXPECT_EQ(readBytes(target), StoreText({{1, "String", "A", "a2"}, {3, "String", "C", "c"}, {7, "String", "D & <E>", ""}}));
}

// A blank name means the program file without its extension. Here that is the running program
// itself, so the save must be refused with this message and leave the program's bytes unchanged.
TEST_F(OptionsStore, ABlankNameNeverOverwritesTheProgramFile)
{
    // Program files here have no extension, so the name without it is the
    // program itself.
    Store({{1, "String", "TaxCodeSR", "SR"}});
    plat::ClientDataSet t;
    t.loadFromFile(path);
    const QString program = QCoreApplication::applicationFilePath();
    const QByteArray programBytes = readBytes(program);
    try {
        fw::SaveDataSetXml(t, "  ");
        FAIL() << "no error";
    } catch (const plat::EFCreateError &e) {
        EXPECT_EQ(e.message(), QString("Cannot create file \"%1\". It is the running program file.").arg(program));
    }
    EXPECT_EQ(readBytes(program), programBytes);
}

// Four writes cover a String key, Memo keys holding backslashes and quotes, and GSTMap. The result
// must match the golden file byte for byte.
TEST_F(OptionsStore, TheFileAfterWritesMatchesTheGoldenStore)
{
    writeBytes(path, readBytes(QStringLiteral(FRAMEWORK_TEST_DATA "/starting_store.xml")));
    fw::WriteOption(path, "TaxCodeSR", Variant("SR6"), "String");
    fw::WriteOption(path, "LastProject", Variant("C:\\Mirandel\\2024 \"Q1\""), "Memo");
    fw::WriteOption(path, "LastLocation", Variant("D:\\Imports"), "Memo");
    fw::WriteOption(path, "GSTMap", Variant("SR=S6|ZRL=Z0"), "Memo");
    EXPECT_EQ(Bytes(), readBytes(QStringLiteral(FRAMEWORK_TEST_DATA "/golden_store.xml")));
}

// Values come in table order, each followed by CRLF, and field names match in any case. Listing
// leaves the cursor at eof. For SEQ 4, 1 and 2 the free number is 3, and an unknown field throws
// EDatabaseError.
TEST(FieldValueList, ValuesInTableOrderAndTheFreeNumber)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("store");
    writeBytes(path, StoreText({{4, "String", "A", ""}, {1, "String", "B", ""}, {2, "String", "C", ""}}));
    plat::ClientDataSet t;
    t.loadFromFile(path);
    EXPECT_EQ(fw::GetFieldValueList(t, "seq"), "4\r\n1\r\n2\r\n");
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(fw::GetFieldValueList(t, "Description"), "A\r\nB\r\nC\r\n");
    EXPECT_EQ(fw::NextFreeNumber(t, "Seq"), 3);
    EXPECT_THROW(fw::GetFieldValueList(t, "NoSuchField"), plat::EDatabaseError);
}

// Empty input gives "", and text that is not RTF comes back trimmed. The font table and control
// words do not show, paragraphs are joined by CRLF with the last break dropped, and a hex escape
// or an escaped brace becomes its character.
TEST(RichTextToPlain, PlainTextOfADocument)
{
    const struct {
        const char *name;
        const char *input;
        const char *expected;
    } cases[] = {
        {"empty", "", ""},
        {"plain text comes back trimmed", "  not rich \r\n", "not rich"},
        {"one paragraph", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20  Alpha \\par\r\n}", "Alpha"},
        {"two paragraphs", "{\\rtf1\\ansi Alpha\\par Beta\\par}", "Alpha\r\nBeta"},
        {"escaped characters", "{\\rtf1\\ansi caf\\'e9 \\{x\\}\\par}", "caf\xc3\xa9 {x}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fw::RichTextToPlain(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.name;
}

namespace {

// Sets both the access and the modification time to t, to the nanosecond, and throws if the system
// call fails.
void SetModified(const QString &path, const struct timespec &t)
{
    const struct timespec times[2] = {t, t};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        throw std::runtime_error("cannot set the time of " + path.toStdString());
}

} // namespace

// A read parses the store again only when it changed; every change, of any
// of its marks, is seen.
TEST_F(OptionsStore, EveryChangeToTheFileIsSeenByTheNextRead)
{
    // Each case starts from its own file, holding SR1 with time old. The first change moves only
    // the nanoseconds, the second keeps the time but changes the size, and the third swaps in
    // another file of the same size and time by rename.
    const struct timespec old = {1700000000, 123456789};
    const struct timespec oneNanosecondLater = {1700000000, 123456790};
    const struct {
        const char *name;
        std::function<void(const QString &path, const QString &other)> change;
        const char *expected;   // nullptr: the read fails
    } cases[] = {
        {"rewritten in place, same size, time a nanosecond later",
         [&](const QString &p, const QString &) {
             writeBytes(p, StoreText({{1, "String", "TaxCodeSR", "SR2"}}));
             SetModified(p, oneNanosecondLater);
         },
         "SR2"},
        {"rewritten in place, longer, time kept",
         [&](const QString &p, const QString &) {
             writeBytes(p, StoreText({{1, "String", "TaxCodeSR", "SR22"}}));
             SetModified(p, old);
         },
         "SR22"},
        {"replaced by another file of the same size and time",
         [&](const QString &p, const QString &other) {
             writeBytes(other, StoreText({{1, "String", "TaxCodeSR", "SR2"}}));
             SetModified(other, old);
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(p).constData()), 0);
         },
         "SR2"},
        {"removed",
         [&](const QString &p, const QString &) { ASSERT_TRUE(QFile::remove(p)); },
         nullptr},
    };
    for (const auto &c : cases) {
        // Each case works on a file named after it, so no case sees a store that an earlier one
        // cached.
        const QString p = dir.filePath(QString::fromLatin1(c.name));
        writeBytes(p, StoreText({{1, "String", "TaxCodeSR", "SR1"}}));
        SetModified(p, old);
        // The second read can be served from what the first parsed, so the change below is tested
        // against a cached store.
        ASSERT_EQ(fw::ReadOption(p, "TaxCodeSR"), "SR1") << c.name;
        ASSERT_EQ(fw::ReadOption(p, "TaxCodeSR"), "SR1") << c.name;
        c.change(p, dir.filePath("other"));
        if (c.expected)
            EXPECT_EQ(fw::ReadOption(p, "TaxCodeSR"), c.expected) << c.name;
        else
            EXPECT_THROW(fw::ReadOption(p, "TaxCodeSR"), plat::EFOpenError) << c.name;
    }
}

// A file written a moment ago may be written again within the same tick of
// the file system's clock, leaving every mark as it was.
TEST_F(OptionsStore, ARecentFileChangedWithoutItsMarksMovingIsSeen)
{
    // "SR1" and "SR2" have the same length, so once the time is set back nothing visible in the
    // file's stat has moved. The read must still see SR2.
    Store({{1, "String", "TaxCodeSR", "SR1"}});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    ASSERT_EQ(fw::ReadOption(path, "TaxCodeSR"), "SR1");
    Store({{1, "String", "TaxCodeSR", "SR2"}});
    SetModified(path, st.st_mtim);
    EXPECT_EQ(fw::ReadOption(path, "TaxCodeSR"), "SR2");
}

namespace {

// Lock files live in the store's real folder, so expected lock paths are built from the folder
// with its links resolved.
QString RealPath(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

// Processes writing new keys at the same time, each waiting for the lock as
// long as the program does: each write reads the records the others wrote
// before it, none is lost and no writer gives up.
TEST_F(OptionsStore, WritersInSeveralProcessesLoseNoRecordAndNoneGivesUp)
{
    // Each writer adds c.writes keys, named its prefix plus 1 to n, whose value is "value of " +
    // key.
    const struct {
        const char *name;
        int processes;
        int writes;
    } cases[] = {
        {"two processes", 2, 60},
        {"sixteen processes", 16, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Store({{1, "String", "TaxCodeSR", "SR"}});
        std::vector<QString> prefixes;
        std::vector<std::unique_ptr<QProcess>> writers;
        // A writer reports ready before it writes, so every process is running before any is told
        // to go.
        for (int i = 0; i < c.processes; ++i) {
            prefixes.push_back(QString("Writer%1_").arg(i + 1));
            writers.push_back(std::make_unique<QProcess>());
            ASSERT_TRUE(StartOptionWrites(*writers.back(), {"write", path, prefixes.back(), QString::number(c.writes)}));
        }
        // The "go" lines are sent one after another, so the processes write at the same time and
        // contend for the lock.
        for (const auto &writer : writers) {
            writer->write("go\n");
            ASSERT_TRUE(writer->waitForBytesWritten(30000));
        }
        for (const auto &writer : writers) {
            // Each writer must end normally with code 0 and print nothing on stderr, so no writer
            // gave up waiting for the lock.
            ASSERT_TRUE(writer->waitForFinished(300000));
            EXPECT_EQ(writer->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(writer->readAllStandardError().toStdString(), "");
            EXPECT_EQ(writer->exitCode(), 0);
        }

        std::string lost;
        for (const QString &prefix : prefixes) {
            for (int i = 1; i <= c.writes; ++i) {
                const QString key = prefix + QString::number(i);
                if (fw::ReadOption(path, key) != "value of " + key)
                    lost += ' ' + key.toStdString();
            }
        }
        EXPECT_EQ(lost, "");
        plat::ClientDataSet t;
        t.loadFromFile(path);
        // Besides every key being readable, the count must be exactly 1 + processes × writes, for
        // example 1 + 16 × 100 = 1601. Every SEQ must differ, so no two writers took the same free
        // number.
        const int records = 1 + c.processes * c.writes;
        EXPECT_EQ(t.recordCount(), records);
        const QStringList seqs = fw::GetFieldValueList(t, "SEQ").split("\r\n", Qt::SkipEmptyParts);
        EXPECT_EQ(QSet<QString>(seqs.begin(), seqs.end()).size(), records) << "every record has a number of its own";
    }
}

TEST_F(OptionsStore, AWriteWhileAnotherProcessHoldsTheLockFailsOnceTheWaitRunsOut)
{
    Store({{1, "String", "TaxCodeSR", "SR"}});
    const QByteArray before = Bytes();
    const QString lockFile = RealPath(dir.path()) + "/.KestrovaMirandelImpOptions.lock";
    QProcess holder;
    // The holder takes the lock file at its real path and keeps it until its input is closed.
    ASSERT_TRUE(StartOptionWrites(holder, {"hold", lockFile}));

    // The guard saves the current wait when it is made and sets it back when the test ends, even
    // after a failed ASSERT.
    const auto restore = qScopeGuard([saved = fw::OptionsLockWait()] { fw::SetOptionsLockWaitForTests(saved); });
    fw::SetOptionsLockWaitForTests(std::chrono::milliseconds(200));
    // A wait of 200 ms shows as "0.2 seconds". The error names both the store and the lock file,
    // and the store's bytes stay unchanged.
    EXPECT_EQ(WriteError(), QString("Cannot create file \"%1\". Could not take the lock \"%2\" within 0.2 seconds; "
                                    "nothing was written.")
                                .arg(path, lockFile));
    EXPECT_EQ(Bytes(), before);

    // Closing its input lets the holder release the lock and exit. The next write must then get
    // the lock at once.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitCode(), 0) << holder.readAllStandardError().toStdString();
    fw::WriteOption(path, "TaxCodeSR", Variant("S1"), "String");
    EXPECT_EQ(fw::ReadOption(path, "TaxCodeSR"), "S1") << "a released lock is had at once";
}

// A backup or sync tool that rewrites the folder by rename replaces the lock
// file while a writer waits; another writer locks the new file at once. The
// waiter must write only once that one lets go.
TEST_F(OptionsStore, AWriterWhoseLockFileWasReplacedWritesOnlyOnceTheNewFilesHolderLetsGo)
{
    Store({{1, "String", "TaxCodeSR", "SR"}});
    const QByteArray before = Bytes();
    const QString lockFile = RealPath(dir.path()) + "/.KestrovaMirandelImpOptions.lock";
    QProcess first;
    ASSERT_TRUE(StartOptionWrites(first, {"hold", lockFile}));
    QProcess writer;
    ASSERT_TRUE(StartOptionWrites(writer, {"write", path, "Late", "1"}));
    writer.write("go\n");
    ASSERT_TRUE(writer.waitForBytesWritten(30000));
    // The writer must be waiting on this lock file, identified by its inode, before the file is
    // moved away.
    const unsigned long long oldFile = testsupport::inodeOf(lockFile);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::lockAwaited(oldFile); }, 20000));

    // The rename leaves the waiter on a file that no longer sits at the path, and the second
    // holder locks the new file there.
    ASSERT_TRUE(QFile::rename(lockFile, lockFile + ".old"));
    QProcess second;
    ASSERT_TRUE(StartOptionWrites(second, {"hold", lockFile}));
    const unsigned long long newFile = testsupport::inodeOf(lockFile);
    // Releasing the first holder frees the old file's lock. The writer must notice the path now
    // names another file and go on waiting for that file's lock.
    first.closeWriteChannel();
    ASSERT_TRUE(first.waitForFinished(30000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return writer.state() == QProcess::NotRunning || testsupport::lockAwaited(newFile); }, 20000));
    // Still running with the store unchanged means the writer did not write under the old file's
    // lock.
    EXPECT_EQ(writer.state(), QProcess::Running) << "the writer took the lock of a file no longer at the path";
    EXPECT_EQ(Bytes(), before);

    // Once the second holder lets go, the writer finishes and its key is in the store.
    second.closeWriteChannel();
    ASSERT_TRUE(second.waitForFinished(30000));
    ASSERT_TRUE(writer.waitForFinished(30000));
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    EXPECT_EQ(fw::ReadOption(path, "Late1"), "value of Late1");
}

TEST_F(OptionsStore, AFolderThatTakesNoLockFileFailsWithItsNameAndWritesNothing)
{
    Store({{1, "String", "TaxCodeSR", "SR"}});
    const QByteArray before = Bytes();
    // The store is readable and writable by everyone, but the folder only allows reading and
    // listing, so no lock file can be created. The error must name the lock file, not the store.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions(0x6666)));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x5555)));
    // Puts back owner rights on the folder so the temporary folder can be removed afterwards.
    const auto writable = qScopeGuard([&] { QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7700)); });
    ExpectWriteAsNobodyFailsWith(QString("Cannot create file \"%1\". Permission denied")
                                     .arg(RealPath(dir.path()) + "/.KestrovaMirandelImpOptions.lock"));
    EXPECT_EQ(Bytes(), before);
}

// The open of a named pipe would wait for a writer, and a link is not
// followed: either is refused at once.
TEST_F(OptionsStore, ALockFileThatIsNotARegularFileFailsWithItsNameAndWritesNothing)
{
    const QString lockFile = RealPath(dir.path()) + "/.KestrovaMirandelImpOptions.lock";
    const QString elsewhere = dir.filePath("elsewhere");
    // Each case puts something other than a regular file at the lock path: a named pipe, or a
    // symbolic link to a name that does not exist.
    const struct {
        const char *name;
        std::function<bool()> make;
        const char *reason;
    } cases[] = {
        {"a named pipe", [&] { return ::mkfifo(QFile::encodeName(lockFile).constData(), 0600) == 0; },
         "It is a named pipe, not a regular file."},
        {"a symbolic link", [&] { return QFile::link(elsewhere, lockFile); }, "It is a symbolic link, not a regular file."},
    };
    for (const auto &c : cases) {
        Store({{1, "String", "TaxCodeSR", "SR"}});
        const QByteArray before = Bytes();
        ASSERT_TRUE(c.make()) << c.name;
        // The error names the lock file and gives the reason. The store stays unchanged, and the
        // lock entry is removed before the next case.
        EXPECT_EQ(WriteError(), QString("Cannot create file \"%1\". %2").arg(lockFile, c.reason)) << c.name;
        EXPECT_EQ(Bytes(), before) << c.name;
        ASSERT_TRUE(QFile::remove(lockFile)) << c.name;
    }
    // Had the link been followed, the lock would have created the file it points to.
    EXPECT_FALSE(QFileInfo::exists(elsewhere)) << "the link was not followed";
}
