// The "Done" box at the end of a post comes while the progress window, which
// stays on top, is still shown: the box must stack above it.
#include "ActionsSupport.h"

#include "shell/fmProgressBarUnit.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

using namespace acttest;

namespace {

TEST_F(ImportRun, TheDoneBoxStacksAboveTheProgressWindowWhichHidesAfterIt)
{
    TImportWindow *w = openFromMenu(QStringLiteral("Invoice 2..."));
    ASSERT_NE(w, nullptr);
    loadLines(w, {imptest::HeaderFields{}}, {imptest::DetailFields{}});
    w->btnVerify->click();
    ASSERT_TRUE(w->btnPost->isEnabled());

    // The real box, answered as a person would: by its OK button.
    plat::Dialogs::install(nullptr);
    struct Seen {
        QString text;
        bool progressShown = false;
        QWindow *transientParent = nullptr;
    } seen;
    std::function<void()> answer = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, qApp, answer);
            return;
        }
        seen.text = box->text();
        seen.progressShown = fmProgressBar->isVisible();
        seen.transientParent = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
        box->button(QMessageBox::Ok)->click();
    };
    QTimer::singleShot(0, qApp, answer);
    w->btnPost->click();

    EXPECT_EQ(seen.text, "Done");
    EXPECT_TRUE(seen.progressShown);
    ASSERT_NE(fmProgressBar->windowHandle(), nullptr);
    EXPECT_EQ(seen.transientParent, fmProgressBar->windowHandle());
    EXPECT_FALSE(fmProgressBar->isVisible());
    EXPECT_EQ(postedDocuments().filter(QRegularExpression("^IV")).size(), 1);
}

} // namespace
