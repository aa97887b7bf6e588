// Every verification and every post gives the focus back to the main window
// and is followed by one login check, whether the progress window took the
// focus from it or not.
#include "ActionsSupport.h"

#include "bizapp/CallLog.h"
#include "shell/fmMainUnit.h"
#include "shell/fmProgressBarUnit.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QWindow>

using namespace acttest;

namespace {

class RunEnd : public ImportRun {
protected:
    void TearDown() override
    {
        fmProgressBar->setAttribute(Qt::WA_DontShowOnScreen, false);
        ImportRun::TearDown();
    }

    struct AfterClick {
        int checks = 0;                    // login checks the click and the return ran
        bool progressHadTheFocus = false;
        bool focusCameBack = false;        // to the main window, by the program's own doing
    };
    static AfterClick afterClick(QPushButton *button)
    {
        AfterClick after;
        const QMetaObject::Connection seen = QObject::connect(
            qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, [&after](QWindow *w) {
                after.progressHadTheFocus = after.progressHadTheFocus || (w && w == fmProgressBar->windowHandle());
            });
        bizapp::CallLog::Recording recording;
        button->click();
        after.focusCameBack = waitForMainFocus();
        settle();
        QObject::disconnect(seen);
        after.checks = static_cast<int>(bizapp::CallLog::statements().count(QStringLiteral("SELECT * FROM SY_PROFILE")));
        return after;
    }
};

TEST_F(RunEnd, EveryVerificationAndPostIsFollowedByOneCheck)
{
    struct Case {
        const char *name;
        bool post;
        bool progressShownOnScreen;   // off screen it cannot take the focus
    };
    const Case cases[] = {
        {"verification, the progress window took the focus", false, true},
        {"verification, the main window kept the focus", false, false},
        {"post, the progress window took the focus", true, true},
        {"post, the main window kept the focus", true, false},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TImportWindow *w = openInvoiceWithDocument(QStringLiteral("IV%1").arg(++number, 4, 10, QLatin1Char('0')));
        ASSERT_NE(w, nullptr);
        if (c.post)
            w->btnVerify->click();
        fmMain->activateWindow();
        ASSERT_TRUE(waitForMainFocus());
        settle();

        fmProgressBar->setAttribute(Qt::WA_DontShowOnScreen, !c.progressShownOnScreen);
        const AfterClick after = afterClick(c.post ? w->btnPost : w->btnVerify);
        EXPECT_EQ(after.progressHadTheFocus, c.progressShownOnScreen);
        EXPECT_TRUE(after.focusCameBack);
        EXPECT_EQ(after.checks, 1);
        EXPECT_FALSE(fmProgressBar->isVisible());
        EXPECT_TRUE(w->btnPost->isEnabled());

        fmProgressBar->setAttribute(Qt::WA_DontShowOnScreen, false);
        fmMain->dxbb_CloseAllClick();
        settle();
    }
    EXPECT_EQ(dialogs->messages(), QStringList({"Done", "Done"}));
}

} // namespace
