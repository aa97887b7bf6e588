// While a window verifies or posts, its message processing lets input
// through: clicks, commands and close requests that arrive then are ignored,
// and the run goes on undisturbed.
#include "ActionsSupport.h"

#include "bizapp/CallLog.h"
#include "platform/ui/GridTableView.h"
#include "platform/ui/LookupComboBox.h"
#include "shell/fmMainUnit.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace acttest;

namespace {

class BusyRun : public ImportRun {
protected:
    // What the user tries while the run of w is under way: its buttons,
    // menu entries, grid and editors, closing it, and the main window's
    // commands that close or arrange its children.
    void tryEverything(TImportWindow *w)
    {
        runningSeen = w->actionRunning();
        QTest::mouseClick(w->btnPost, Qt::LeftButton);
        QTest::mouseClick(w->btnGetFile, Qt::LeftButton);
        w->btnPost->click();
        w->btnVerify->click();
        w->btnGetFile->click();
        w->MarkAll1->trigger();
        w->ClearAll1->trigger();
        w->MarkHighlighted1->trigger();
        w->ClearHighlighted1->trigger();
        QTest::keyClick(w->gvMain, Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClick(w->gvMain, Qt::Key_Space);
        QTest::keyClicks(w->edProject, "P-SOUTH");
        w->close();
        fmMain->dxbb_CloseAllClick();
        fmMain->dxbb_Exit->trigger();
        fmMain->close();
        fmMain->WindowCascade1->trigger();
        fmMain->WindowTileHorizontal1->trigger();
        fmMain->WindowMinimizeAll1->trigger();
        fmMain->WindowArrange1->trigger();
    }

    // Three good invoices, verified once.
    TImportWindow *verifiedWindow()
    {
        TImportWindow *w = openFromMenu(QStringLiteral("Invoice 2..."));
        std::vector<imptest::HeaderFields> headers(3);
        std::vector<imptest::DetailFields> details(3);
        for (int i = 0; i < 3; ++i) {
            headers[i].docNo = details[i].docNo = QStringLiteral("IV000%1").arg(i + 1);
            headers[i].a = details[i].gross = "20.00";
        }
        loadLines(w, headers, details);
        w->btnVerify->click();
        w->cdsMain->first();
        return w;
    }

    QStringList askedKinds() const
    {
        QStringList out;
        for (const auto &a : dialogs->asked)
            out << a.kind;
        return out;
    }

    bool runningSeen = false;
};

TEST_F(BusyRun, DuringVerificationNothingElseOfTheWindowStartsAndNothingClosesIt)
{
    QPointer<TImportWindow> idle = openFromMenu(QStringLiteral("Credit Note 2..."));
    QPointer<TImportWindow> w = verifiedWindow();
    ASSERT_TRUE(idle && w);
    const QStringList marks = column(*w->cdsMain, "Checked");
    const QRect bounds = w->geometry();
    const QRect idleBounds = idle->geometry();
    const plat::Variant project = w->edProject->editValue();
    dialogs->asked.clear();

    duringNextMessages([&] { tryEverything(w); });
    bizapp::CallLog::Recording recording;
    w->btnVerify->click();
    settle();

    EXPECT_TRUE(runningSeen);
    ASSERT_TRUE(w);
    ASSERT_TRUE(idle);
    EXPECT_TRUE(fmMain->isVisible());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());
    EXPECT_FALSE(idle->isMinimized());
    EXPECT_EQ(w->geometry(), bounds);
    EXPECT_EQ(idle->geometry(), idleBounds);
    EXPECT_EQ(w->cdsMain->recordCount(), 3);
    EXPECT_EQ(column(*w->cdsMain, "Checked"), marks);
    EXPECT_EQ(w->edProject->editValue(), project);
    EXPECT_TRUE(askedKinds().isEmpty()) << askedKinds().join(",").toStdString();
    for (const bizapp::CallRecord &r : bizapp::CallLog::records())
        EXPECT_NE(r.object, "BizApp.BizObjects") << "no post ran";
    // The one run went through every document.
    EXPECT_EQ(bizapp::CallLog::statements().count("SELECT DocNo FROM AR_IV WHERE DocNo='IV0003'"), 1);

    // Once the run has ended, the window takes input again.
    QTest::mouseClick(w->btnPost, Qt::LeftButton);
    EXPECT_EQ(dialogs->messages(), QStringList{"Done"});
    EXPECT_EQ(postedDocuments().size(), 6);
}

TEST_F(BusyRun, DuringPostingASecondPostOrAMarkingCommandDoesNotStart)
{
    QPointer<TImportWindow> w = verifiedWindow();
    ASSERT_TRUE(w);
    dialogs->asked.clear();
    duringNextMessages([&] { tryEverything(w); });
    bizapp::CallLog::Recording recording;
    w->btnPost->click();
    settle();

    EXPECT_TRUE(runningSeen);
    ASSERT_TRUE(w);
    EXPECT_TRUE(fmMain->isVisible());
    EXPECT_EQ(askedKinds(), QStringList{"information"});
    EXPECT_EQ(dialogs->messages(), QStringList{"Done"});
    EXPECT_EQ(bizapp::CallLog::described().count("SL_IV call Save()"), 3);
    EXPECT_EQ(column(*w->cdsMain, "Checked"), (QStringList{"T", "T", "T"}));
    EXPECT_EQ(rowsOf("SELECT DocNo FROM SL_IV ORDER BY DocNo"), (QStringList{"IV0001", "IV0002", "IV0003"}));

    // Once the run has ended, Close All closes the window again.
    EXPECT_FALSE(w->actionRunning());
    fmMain->dxbb_CloseAllClick();
    settle();
    EXPECT_FALSE(w);
}

} // namespace
