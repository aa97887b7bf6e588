// The application object's guard and hints, the screen cursor, and the
// dialogs seam's filter conversion and boxes.
#include "UiTestSupport.h"

#include "platform/core/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenCursor.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using plat::Application;
using plat::Cursor;
using plat::Screen;

TEST(Application, GuardTurnsAnErrorInAHandlerIntoOneMessage)
{
    uitest::ScopedDialogs dialogs;
    QPushButton button;
    int after = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, plat::guarded([] {
        throw plat::EConvertError(QStringLiteral("'1,5' is not a valid floating point value"));
    }));
    QObject::connect(&button, &QPushButton::clicked, &button, [&] { ++after; });
    button.click();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("'1,5' is not a valid floating point value")});
    EXPECT_EQ(after, 1);   // the event went on; nothing crossed the loop
}

TEST(Application, GuardReportsWhetherTheHandlerFailed)
{
    uitest::ScopedDialogs dialogs;
    EXPECT_TRUE(Application::instance().guard([] {}));
    EXPECT_FALSE(Application::instance().guard([] { throw std::runtime_error("disk full"); }));
    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(dialogs->asked[0].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs->asked[0].text, QStringLiteral("disk full"));
}

TEST(Application, HintFollowsStatusTipsAndClearsWhenLeft)
{
    Application &app = Application::instance();
    app.setHint(QString());
    QSignalSpy changed(&app, &Application::hintChanged);
    QPushButton button;
    button.setStatusTip(QStringLiteral("Exit or Quits the application..."));

    QStatusTipEvent enter(button.statusTip());
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(app.hint(), QStringLiteral("Exit or Quits the application..."));
    QApplication::sendEvent(&button, &enter);          // the same hint again: no change
    QStatusTipEvent leave{QString()};
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(app.hint(), QString());
    EXPECT_EQ(changed.count(), 2);
}

TEST(Application, IdleFiresWhenTheLoopWaits)
{
    QSignalSpy idle(&Application::instance(), &Application::idle);
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GE(idle.count(), 1);
}

TEST(Application, TitleIsKept)
{
    Application::instance().setTitle(QStringLiteral("Kestrova Financial Accounting Mirandel Text Import"));
    EXPECT_EQ(Application::instance().title(), QStringLiteral("Kestrova Financial Accounting Mirandel Text Import"));
}

// Runs last in this file: the flag stays set for the rest of the run.
TEST(Application, ZTerminateBeforeTheLoopEndsItAtOnce)
{
    Application::instance().terminate();
    EXPECT_TRUE(Application::instance().terminated());
    EXPECT_EQ(Application::instance().run(), 0);
    uitest::Flush();
}

// --- screen cursor

namespace {

// The shape on top of Qt's override stack, or -1 when none is up (so a
// Default after several settings proves that only one was ever up).
int overrideShape()
{
    const QCursor *c = QGuiApplication::overrideCursor();
    return c ? int(c->shape()) : -1;
}

} // namespace

TEST(ScreenCursor, IsOneValueNotAStack)
{
    struct Step {
        Cursor set;
        int shape;
    };
    // A wait wrapper sets the SQL-wait cursor, the routine inside it sets
    // the hourglass and then the default, the wrapper finds the default.
    const Step steps[] = {
        {Cursor::SqlWait, int(Qt::BusyCursor)},
        {Cursor::HourGlass, int(Qt::WaitCursor)},
        {Cursor::HourGlass, int(Qt::WaitCursor)},
        {Cursor::Default, -1},
        {Cursor::Default, -1},
        {Cursor::HourGlass, int(Qt::WaitCursor)},
        {Cursor::SqlWait, int(Qt::BusyCursor)},
        {Cursor::Default, -1},
    };
    for (const Step &s : steps) {
        Screen::setCursor(s.set);
        EXPECT_EQ(Screen::cursor(), s.set);
        EXPECT_EQ(overrideShape(), s.shape);
    }
}

// --- dialogs seam

TEST(Dialogs, FilterBecomesQtForm)
{
    struct Case {
        const char *vcl;
        const char *qt;
    };
    const Case cases[] = {
        {"Text File (*.txt)|*.txt|All Files (*.*)|*.*", "Text File (*.txt);;All Files (*)"},
        {"All File|*.*", "All File (*)"},
        {"Data|*.dat;*.txt", "Data (*.dat *.txt)"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(plat::ToQtFilter(QString::fromUtf8(c.vcl)), QString::fromUtf8(c.qt)) << c.vcl;
}

TEST(Dialogs, ScriptedDialogsAnswerInOrderAndRecord)
{
    plat::ScriptedDialogs d;
    d.fileAnswers = {QStringLiteral("/tmp/h.txt"), std::nullopt};
    d.confirmAnswers = {false};
    plat::OpenFileRequest req;
    req.title = QStringLiteral("Select the Header file...");
    EXPECT_EQ(d.openFile(nullptr, req), std::optional<QString>(QStringLiteral("/tmp/h.txt")));
    EXPECT_EQ(d.openFile(nullptr, req), std::nullopt);
    EXPECT_EQ(d.openFile(nullptr, req), std::nullopt);   // nothing left: cancel
    EXPECT_FALSE(d.confirm(nullptr, QStringLiteral("Delete record?")));
    EXPECT_TRUE(d.confirm(nullptr, QStringLiteral("Delete record?")));
    d.showInformation(nullptr, QStringLiteral("Done"));
    ASSERT_EQ(d.asked.size(), 6u);
    EXPECT_EQ(d.asked[0].text, QStringLiteral("Select the Header file..."));
    EXPECT_EQ(d.messages(), QStringList{QStringLiteral("Done")});
}

// Texts from files and the server hold what would be markup: a box shows
// them as they are.
TEST(Dialogs, BoxesShowTheirTextAsPlainText)
{
    plat::Dialogs::install(nullptr);   // the real boxes
    struct Kind {
        const char *name;
        std::function<void(const QString &)> show;
    };
    const Kind kinds[] = {
        {"error", [](const QString &m) { plat::Dialogs::current().showError(nullptr, m); }},
        {"information", [](const QString &m) { plat::Dialogs::current().showInformation(nullptr, m); }},
        {"confirmation", [](const QString &m) { EXPECT_TRUE(plat::Dialogs::current().confirm(nullptr, m)); }},
    };
    for (const Kind &k : kinds) {
        for (const char *text : {"<b>x</b>", "&amp;", "a<br>b", "Document No <IV0001> not found"}) {
            SCOPED_TRACE(std::string(k.name) + ": " + text);
            struct Shown {
                bool seen = false;
                QString label;
                Qt::TextFormat format = Qt::AutoText;
            } shown;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &poll, [&poll, &shown] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box || !box->isVisible())
                    return;
                poll.stop();
                shown.seen = true;
                if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
                    shown.label = label->text();
                    shown.format = label->textFormat();
                }
                box->button(QMessageBox::Ok)->click();
            });
            poll.start(10);
            k.show(QString::fromUtf8(text));
            EXPECT_TRUE(shown.seen);
            EXPECT_EQ(shown.label, QString::fromUtf8(text));
            EXPECT_EQ(shown.format, Qt::PlainText);
        }
    }
}

namespace {

// Runs the events until the window has the focus, for as long as a loaded
// machine may take; whether it has it.
bool waitFor(const QWindow *w)
{
    return QTest::qWaitFor([w] { return QGuiApplication::focusWindow() == w; }, 20000);
}

// Shows the window and gives it the focus; whether it has it.
bool showWithTheFocus(QWidget &w)
{
    w.show();
    w.activateWindow();
    return waitFor(w.windowHandle());
}

} // namespace

TEST(Application, AWindowThatGoesWithTheFocusHandsItBackToItsOwner)
{
    (void)plat::Application::instance();
    struct Case {
        const char *name;
        bool popupHadTheFocus;   // closed in the same turn, just before the window
    };
    for (const Case c : {Case{"the window had the focus", false}, Case{"its pop-up had the focus", true}}) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        ASSERT_TRUE(showWithTheFocus(owner));

        auto *dialog = new QWidget(&owner, Qt::Dialog);
        ASSERT_TRUE(showWithTheFocus(*dialog));

        auto *popup = new QWidget(dialog, Qt::Popup);
        if (c.popupHadTheFocus) {
            ASSERT_TRUE(showWithTheFocus(*popup));
            popup->hide();
        }
        dialog->hide();
        delete dialog;
        waitFor(owner.windowHandle());
        EXPECT_EQ(QGuiApplication::focusWindow(), owner.windowHandle());
    }
}

// A box of the progress window, which hides right after it: the focus goes
// to the window that was active when the box came, or, where that was the
// progress window, to the one active when that came.
TEST(Application, AWindowThatGoesWithTheFocusHandsItToTheWindowActiveWhenItCame)
{
    (void)plat::Application::instance();
    struct Case {
        const char *name;
        bool progressTakesTheFocus;   // off screen it cannot
    };
    for (const Case c : {Case{"the main window had the focus", false}, Case{"the progress window had it", true}}) {
        SCOPED_TRACE(c.name);
        QWidget main;
        ASSERT_TRUE(showWithTheFocus(main));

        QWidget progress(nullptr, Qt::Dialog);
        progress.setAttribute(Qt::WA_DontShowOnScreen, !c.progressTakesTheFocus);
        if (c.progressTakesTheFocus)
            ASSERT_TRUE(showWithTheFocus(progress));
        else
            progress.show();

        auto *box = new QWidget(&progress, Qt::Dialog);
        ASSERT_TRUE(showWithTheFocus(*box));
        box->hide();
        delete box;
        progress.hide();
        waitFor(main.windowHandle());
        EXPECT_EQ(QGuiApplication::focusWindow(), main.windowHandle());
    }
}
