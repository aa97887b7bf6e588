// The "Done" box at the end of a post comes while the progress window, which
// stays on top, is still shown: the box must stack above it. Once it is
// closed, the focus goes back to the main window, which the progress window
// hides after the box, and the login check follows.
#include "ActionsSupport.h"

#include "bizapp/CallLog.h"
#include "shell/fmMainUnit.h"
#include "shell/fmProgressBarUnit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

using namespace acttest;

namespace {

// Answers the real box, once it is up and has the focus, as a person would:
// by its OK button; look sees it first. The caller deletes the poll once it
// is done waiting.
QPointer<QTimer> answerTheBoxByOk(std::function<void(QMessageBox &)> look)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, look = std::move(look)] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->windowHandle() || QGuiApplication::focusWindow() != box->windowHandle())
            return;
        poll->stop();
        poll->deleteLater();
        look(*box);
        box->button(QMessageBox::Ok)->click();
    });
    poll->start(10);
    return poll;
}

QWidget *widgetOf(const QWindow *window)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (window && w->windowHandle() == window)
            return w;
    return nullptr;
}

TEST_F(ImportRun, TheDoneBoxStacksAboveTheProgressWindowWhichHidesAfterIt)
{
    TImportWindow *w = openFromMenu(QStringLiteral("Invoice 2..."));
    ASSERT_NE(w, nullptr);
    loadLines(w, {imptest::HeaderFields{}}, {imptest::DetailFields{}});
    w->btnVerify->click();
    ASSERT_TRUE(w->btnPost->isEnabled());

    plat::Dialogs::install(nullptr);
    struct Seen {
        QString text;
        bool progressShown = false;
        QWindow *transientParent = nullptr;
    } seen;
    const QPointer<QTimer> poll = answerTheBoxByOk([&seen](QMessageBox &box) {
        seen.text = box.text();
        seen.progressShown = fmProgressBar->isVisible();
        seen.transientParent = box.windowHandle() ? box.windowHandle()->transientParent() : nullptr;
    });
    w->btnPost->click();
    delete poll.data();

    EXPECT_EQ(seen.text, "Done");
    EXPECT_TRUE(seen.progressShown);
    ASSERT_NE(fmProgressBar->windowHandle(), nullptr);
    EXPECT_EQ(seen.transientParent, fmProgressBar->windowHandle());
    EXPECT_FALSE(fmProgressBar->isVisible());
    EXPECT_EQ(postedDocuments().filter(QRegularExpression("^IV")).size(), 1);
}

// No window manager hands the focus on here: the program must.
TEST_F(ImportRun, TheClosedDoneBoxGivesTheFocusBackToTheMainWindowWhichChecksTheLogin)
{
    struct Case {
        const char *name;
        bool progressShownOnScreen;   // off screen it cannot take the focus
    };
    const Case cases[] = {
        {"the progress window had the focus before the box", true},
        {"the main window had the focus before the box", false},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString docNo = QStringLiteral("IV%1").arg(++number, 4, 10, QLatin1Char('0'));
        TImportWindow *w = openInvoiceWithDocument(docNo);
        ASSERT_NE(w, nullptr);
        w->btnVerify->click();
        ASSERT_TRUE(w->btnPost->isEnabled());
        fmMain->activateWindow();
        ASSERT_TRUE(waitForMainFocus());
        settle();

        plat::Dialogs::install(nullptr);
        fmProgressBar->setAttribute(Qt::WA_DontShowOnScreen, !c.progressShownOnScreen);
        bool progressHadTheFocus = false;
        bool boxHadTheFocus = false;
        const QMetaObject::Connection seen = QObject::connect(
            qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, [&](QWindow *f) {
                progressHadTheFocus = progressHadTheFocus || (f && f == fmProgressBar->windowHandle());
                boxHadTheFocus = boxHadTheFocus || qobject_cast<QMessageBox *>(widgetOf(f));
            });
        const QPointer<QTimer> poll = answerTheBoxByOk([](QMessageBox &) {});
        bizapp::CallLog::Recording recording;
        w->btnPost->click();
        delete poll.data();
        const bool focusCameBack = waitForMainFocus();
        settle();
        QObject::disconnect(seen);

        EXPECT_EQ(progressHadTheFocus, c.progressShownOnScreen);
        EXPECT_TRUE(boxHadTheFocus);
        EXPECT_FALSE(fmProgressBar->isVisible());
        EXPECT_TRUE(focusCameBack);
        EXPECT_EQ(static_cast<int>(bizapp::CallLog::statements().count(QStringLiteral("SELECT * FROM SY_PROFILE"))), 1);
        EXPECT_EQ(postedDocuments().filter(QRegularExpression("^" + docNo)).size(), 1);

        fmProgressBar->setAttribute(Qt::WA_DontShowOnScreen, false);
        auto scripted = std::make_unique<plat::ScriptedDialogs>();
        dialogs = scripted.get();
        plat::Dialogs::install(std::move(scripted));
        fmMain->dxbb_CloseAllClick();
        settle();
    }
}

} // namespace
