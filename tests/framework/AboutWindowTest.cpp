// The about window: its title rule, its history file and how it closes.
#include "framework/ModalWindow.h"
#include "framework/fmAboutUnit.h"
#include "platform/core/Errors.h"
#include "platform/ui/Application.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

using fw::TfmAbout;

namespace {

class AboutWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The title is saved so that TearDown can put it back.
        oldTitle = plat::Application::instance().title();
        // History files live under the program's folder; each test uses a
        // folder of its own there and removes it afterwards.
        folder = QStringLiteral("about-test-%1").arg(QCoreApplication::applicationPid());
        programDir = QDir(QCoreApplication::applicationDirPath());
    }
    void TearDown() override
    {
        plat::Application::instance().setTitle(oldTitle);
        // TearDown also clears the modal runner and removes the test's history folder.
        fw::SetModalRunner({});
        QDir(programDir.filePath(folder)).removeRecursively();
    }

    void WriteHistory(const QByteArray &rtf)
    {
        // A failed ASSERT here ends only this helper, not the test that called it.
        ASSERT_TRUE(programDir.mkpath(folder));
        testsupport::writeBytes(programDir.filePath(folder + "/History.rtf"), rtf);
    }

    QString oldTitle;
    QString folder;
    QDir programDir;
};

TEST_F(AboutWindow, TheTitleIsShortenedTo38CharactersWithTheWholeTitleAsItsHint)
{
    struct Case {
        QString title;
        QString shown;
    };
    // Titles of up to 38 characters show whole. This 50-character one keeps its first 17 and last
    // 18 characters around "...": 17 + 3 + 18 = 38. The tooltips always carry the full title.
    const QString fifty = "Kestrova Financial Accounting Mirandel Text Import";
    const QString exact = QString(38, 'x');
    const Case cases[] = {
        {"Short title", "Short title"},
        {exact, exact},
        {fifty, fifty.left(17) + "..." + fifty.right(18)},
    };
    for (const Case &c : cases) {
        plat::Application::instance().setTitle(c.title);
        TfmAbout w;
        EXPECT_EQ(w.lbAppName->text(), c.shown);
        EXPECT_EQ(w.lbAppName->toolTip(), c.title);
        EXPECT_EQ(w.edHistory->toolTip(), c.title + " History");
    }
}

TEST_F(AboutWindow, AMissingHistoryFileIsAFileErrorAndNoWindow)
{
    bool shown = false;
    // The runner only records that a dialog would run. A missing file must throw EFOpenError,
    // naming the path under the program folder with native separators, before any window runs.
    fw::SetModalRunner([&](QDialog &) {
        shown = true;
        return 0;
    });
    const QString expected = QDir::toNativeSeparators(programDir.filePath(folder + "/History.rtf"));
    try {
        // The name is relative to the program folder and uses a backslash.
        fw::ShowAbout(folder + "\\History.rtf");
        FAIL() << "no error";
    } catch (const plat::EFOpenError &e) {
        EXPECT_TRUE(e.message().startsWith("Cannot open file \"" + expected + "\".")) << e.message().toStdString();
    }
    EXPECT_FALSE(shown);

    WriteHistory("{\\rtf1\\ansi Now there.\\par}");
    fw::ShowAbout(folder + "\\History.rtf");
    EXPECT_TRUE(shown);
}

TEST_F(AboutWindow, TheHistoryIsShownAsRichTextAndOkClosesTheFramelessWindow)
{
    WriteHistory("{\\rtf1\\ansi{\\b Version 1.3.0}\\par {\\i First release.}\\par}");
    QPointer<QDialog> seen;
    QString text;
    bool bold = false, frameless = false, closedByOk = false;
    // Inside the runner the dialog still exists. The runner reads its text and format, shows it
    // and clicks OK, which must hide it with an Accepted result.
    fw::SetModalRunner([&](QDialog &d) {
        seen = &d;
        auto &w = static_cast<TfmAbout &>(d);
        text = w.edHistory->toPlainText();
        const QTextBlock first = w.edHistory->document()->firstBlock();
        bold = first.begin().fragment().charFormat().fontWeight() >= QFont::Bold;
        frameless = w.windowFlags().testFlag(Qt::FramelessWindowHint);
        w.show();
        w.BtnOk->click();
        closedByOk = !w.isVisible() && w.result() == QDialog::Accepted;
        return w.result();
    });
    fw::ShowAbout(folder + "\\History.rtf");
    EXPECT_EQ(text, "Version 1.3.0\nFirst release.");
    EXPECT_TRUE(bold);
    EXPECT_TRUE(frameless);
    EXPECT_TRUE(closedByOk);
    // After ShowAbout returns the dialog has been destroyed, so the guarded pointer is null.
    EXPECT_TRUE(seen.isNull());
}

TEST_F(AboutWindow, TheCopyrightSignLiesInTheGapOfTheCreditLine)
{
    TfmAbout w;
    const QString line = w.lbCopyright->text();
    const QString lead = fw::CreditLeadWord();
    // The credit line holds five spaces after its lead word, and the © label must lie within the
    // pixel span of those spaces.
    ASSERT_TRUE(line.startsWith(lead + "     ")) << line.toStdString();
    const QFontMetrics fm(w.lbCopyright->font());
    const int gapLeft = w.lbCopyright->x() + fm.horizontalAdvance(lead);
    const int gapRight = w.lbCopyright->x() + fm.horizontalAdvance(lead + "     ");
    EXPECT_GE(w.lbSymbol->x(), gapLeft);
    EXPECT_LE(w.lbSymbol->x() + w.lbSymbol->width(), gapRight);
    EXPECT_EQ(w.lbSymbol->text(), QString(QChar(0x00A9)));
}

} // namespace
