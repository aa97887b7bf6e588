// Every verification and every post is followed by one login check, once the
// main window has the focus again, whether the progress window took the
// focus from it or not.
#include "ActionsSupport.h"

#include "bizapp/CallLog.h"
#include "shell/fmMainUnit.h"
#include "shell/fmProgressBarUnit.h"

#include <QCoreApplication>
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

    static bool waitForMainFocus()
    {
        for (int i = 0; i < 100 && QGuiApplication::focusWindow() != fmMain->windowHandle(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return QGuiApplication::focusWindow() == fmMain->windowHandle();
    }
    // The login checks that a click on the button and the return to the main
    // window run; whether the progress window had the focus meanwhile.
    static int checksAfterClick(QPushButton *button, bool &progressHadTheFocus)
    {
        progressHadTheFocus = false;
        const QMetaObject::Connection seen = QObject::connect(
            qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, [&progressHadTheFocus](QWindow *w) {
                progressHadTheFocus = progressHadTheFocus || (w && w == fmProgressBar->windowHandle());
            });
        bizapp::CallLog::Recording recording;
        button->click();
        // Where the focus went with the progress window, the person clicks
        // the main window.
        if (!waitForMainFocus()) {
            fmMain->activateWindow();
            waitForMainFocus();
        }
        settle();
        QObject::disconnect(seen);
        return static_cast<int>(bizapp::CallLog::statements().count(QStringLiteral("SELECT * FROM SY_PROFILE")));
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
        TImportWindow *w = openFromMenu(QStringLiteral("Invoice 2..."));
        ASSERT_NE(w, nullptr);
        imptest::HeaderFields header;
        imptest::DetailFields detail;
        header.docNo = detail.docNo = QStringLiteral("IV%1").arg(++number, 4, 10, QLatin1Char('0'));
        loadLines(w, {header}, {detail});
        if (c.post)
            w->btnVerify->click();
        fmMain->activateWindow();
        ASSERT_TRUE(waitForMainFocus());
        settle();

        fmProgressBar->setAttribute(Qt::WA_DontShowOnScreen, !c.progressShownOnScreen);
        bool progressHadTheFocus = false;
        const int checks = checksAfterClick(c.post ? w->btnPost : w->btnVerify, progressHadTheFocus);
        EXPECT_EQ(progressHadTheFocus, c.progressShownOnScreen);
        EXPECT_EQ(checks, 1);
        EXPECT_FALSE(fmProgressBar->isVisible());
        EXPECT_TRUE(w->btnPost->isEnabled());

        fmProgressBar->setAttribute(Qt::WA_DontShowOnScreen, false);
        fmMain->dxbb_CloseAllClick();
        settle();
    }
    EXPECT_EQ(dialogs->messages(), QStringList({"Done", "Done"}));
}

} // namespace
