// A load that runs out of memory says which file it could not load and leaves
// the window as it was: the rows of the last load, their marks and status
// texts, the current document and both buttons.
//
// Each load runs in a child process whose address space is limited to a
// little more than it uses, so that the memory runs out for real; the files
// are large enough that reading or cutting them cannot fit.
#include "ActionsSupport.h"

#include "shell/fmMainUnit.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KESTROVA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTROVA_ASAN 1
#endif
#endif

using namespace acttest;
using imptest::DetailFields;
using imptest::HeaderFields;

namespace {

constexpr qint64 MB = 1024 * 1024;

// Reading a file and cutting it give the same message; the test tells them
// apart by whether the load got as far as cutting.
enum class Phase { Reading, Cutting };

struct Case {
    const char *name;
    bool largeDetail;   // else the header file is the large one
    qint64 room;        // address space the load is given beyond what the process uses
    Phase phase;        // where the memory runs out
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// A few values of a long list, for a message.
QString brief(const QStringList &values)
{
    const QStringList first = values.mid(0, 5);
    return QStringLiteral("%1 (%2 in all)").arg(first.join(u','), QString::number(values.size()));
}

// The room is less than the large file itself (reading fails), or enough to
// read it but far from what its rows need (cutting fails).
const Case kCases[] = {
    {"ReadingTheHeaderFile", false, 4 * MB, Phase::Reading},
    {"CuttingTheHeaderFile", false, 24 * MB, Phase::Cutting},
    {"ReadingTheDetailFile", true, 4 * MB, Phase::Reading},
    {"CuttingTheDetailFile", true, 24 * MB, Phase::Cutting},
};

qint64 addressSpaceInUse()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readLine().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

class OutOfMemoryLoad : public ImportRun, public ::testing::WithParamInterface<Case> {
protected:
    // Lines of one kind, written one at a time up to about that size.
    QString writeLarge(const QString &name, const QString &line, qint64 size)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray bytes = line.toLatin1() + "\r\n";
        for (qint64 written = 0; written < size; written += bytes.size())
            f.write(bytes);
        return path;
    }

    // What the window shows of its load.
    struct Seen {
        QStringList docNos, statuses, lineNos;
        QString current;
        bool verify = false, post = false;
    };
    Seen seen(TImportWindow *w)
    {
        Seen s;
        s.docNos = column(*w->cdsMain, "DocNo");
        s.statuses = column(*w->cdsMain, "Status");
        s.lineNos = allLines(w, "DocNo");
        s.current = w->cdsMain->fieldByName("DocNo")->asString();
        s.verify = w->btnVerify->isEnabled();
        s.post = w->btnPost->isEnabled();
        return s;
    }

    // Runs in the child: loads with the address space limited, then gives the
    // number of differences as its exit code, each told on stderr.
    [[noreturn]] void loadRunningOut(TImportWindow *w, const QString &header, const QString &detail,
                                     const QString &expectedMessage, const Seen &before)
    {
        // The rows are cut inside the main window's wait, which reads the
        // clock as it starts: a load that reads the clock has read both files.
        bool cutting = false;
        fmMain->setClock([&cutting] {
            cutting = true;
            return plat::DateTime();
        });
        struct rlimit old {};
        getrlimit(RLIMIT_AS, &old);
        struct rlimit limited = old;
        limited.rlim_cur = rlim_t(addressSpaceInUse() + GetParam().room);
        if (setrlimit(RLIMIT_AS, &limited) != 0)
            std::_Exit(100);
        load(w, header, detail);
        setrlimit(RLIMIT_AS, &old);

        int differences = 0;
        auto check = [&](bool same, const char *what, const QString &got) {
            if (!same) {
                ++differences;
                std::fprintf(stderr, "%s differs: %s\n", what, qPrintable(got));
            }
        };
        const Seen after = seen(w);
        const QStringList messages = dialogs->messages();
        check(messages == QStringList{expectedMessage}, "messages", messages.join(" / "));
        check(cutting == (GetParam().phase == Phase::Cutting), "phase",
              cutting ? "ran out while cutting" : "ran out while reading");
        check(after.docNos == before.docNos, "documents", brief(after.docNos));
        check(after.statuses == before.statuses, "status texts", brief(after.statuses));
        check(after.lineNos == before.lineNos, "lines", brief(after.lineNos));
        check(after.current == before.current, "current document", after.current);
        check(after.verify == before.verify, "btnVerify", after.verify ? "enabled" : "disabled");
        check(after.post == before.post, "btnPost", after.post ? "enabled" : "disabled");
        check(w->gvMain->rowCount() == before.docNos.size(), "document grid rows",
              QString::number(w->gvMain->rowCount()));
        std::fflush(stderr);
        std::_Exit(differences);
    }
};

TEST_P(OutOfMemoryLoad, NamesTheFileAndLeavesTheWindowAsItWas)
{
#ifdef KESTROVA_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than any limit a load could run out of";
#endif
    TImportWindow *w = openFromMenu(QStringLiteral("Invoice 2..."));
    ASSERT_NE(w, nullptr);
    std::vector<HeaderFields> headers(3);
    std::vector<DetailFields> details(3);
    for (int i = 0; i < 3; ++i) {
        headers[i].docNo = details[i].docNo = QStringLiteral("IV000%1").arg(i + 1);
    }
    loadLines(w, headers, details);
    w->btnVerify->click();
    ASSERT_TRUE(w->btnPost->isEnabled());
    goToDocument(w, QStringLiteral("IV0002"));
    const Seen before = seen(w);
    ASSERT_EQ(before.docNos, QStringList({"IV0001", "IV0002", "IV0003"}));
    ASSERT_EQ(before.current, QStringLiteral("IV0002"));
    dialogs->asked.clear();

    const QString headerLine = imptest::headerLine(imp::Layout::New, HeaderFields{});
    const QString detailLine = imptest::detailLine(imp::Layout::New, DetailFields{});
    const bool largeDetail = GetParam().largeDetail;
    const QString header = writeLarge("SLHDR.csv", headerLine, largeDetail ? 1 : 16 * MB);
    const QString detail = writeLarge("SLDTL.csv", detailLine, largeDetail ? 16 * MB : 1);
    const QString message =
        QStringLiteral("Not enough memory to load the file \"%1\".").arg(largeDetail ? detail : header);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(loadRunningOut(w, header, detail, message, before), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(, OutOfMemoryLoad, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
