// The grids during verification and posting: they stand where the walk
// ended, the documents grid moves during a post only with the progress
// window, and outside a walk the grids follow every move of the tables.
#include "ActionsSupport.h"

#include "shell/fmMainUnit.h"
#include "shell/fmProgressBarUnit.h"

#include <QPushButton>

#include <utility>

using namespace acttest;
using imptest::DetailFields;
using imptest::HeaderFields;

namespace {

// Adds to ImportRun a builder for documents that are already verified, and two checks of where the
// grids stand against their tables once a walk is over.
class Follow : public ImportRun {
protected:
    // Documents IV0001 to IV0005 of two lines each, verified.
    TImportWindow *verifiedDocuments(int count = 5, const QString &prefix = QStringLiteral("IV"))
    {
        // The window is opened through its menu entry by caption, so it gets the same context as a
        // window the user opens.
        TImportWindow *w = openFromMenu(QStringLiteral("Invoice 2..."));
        std::vector<HeaderFields> headers;
        std::vector<DetailFields> lines;
        // Each document number is the prefix plus the index, padded to four digits with zeros:
        // prefix "VA" with i = 1 gives "VA0001", and i = 12 gives "VA0012". Each header gets two
        // detail lines carrying its DocNo, so every document has lines to link.
        for (int i = 1; i <= count; ++i) {
            HeaderFields h;
            h.docNo = prefix + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
            // 40.00 is the sum of the two lines at the DetailFields default gross of 20.00, so the
            // header amount agrees with its lines.
            h.a = "40.00";
            headers.push_back(h);
            for (int l = 0; l < 2; ++l) {
                DetailFields d;
                d.docNo = h.docNo;
                lines.push_back(d);
            }
        }
        loadLines(w, headers, lines);
        // Verification runs before the window is returned, so callers start from verified
        // documents.
        w->btnVerify->click();
        return w;
    }
    // The document number of the documents grid's current row, and whether
    // each grid's current row is its table's current record.
    static QString documentShown(TImportWindow *w)
    {
        // With no current row the helper returns "(none)" and never calls displayText on row -1,
        // so a failed comparison still prints readable text.
        const QModelIndex c = w->gvMain->currentIndex();
        return c.isValid() ? w->gvMain->displayText(c.row(), w->gvMainDocNo->index()) : QStringLiteral("(none)");
    }
    static bool gridsOnTheirRecords(TImportWindow *w)
    {
        // Both grids must agree with their tables at the same time: the documents grid with
        // cdsMain and the lines grid with cdsDetail.
        return w->gvMain->recordOfRow(w->gvMain->currentIndex().row()) == w->cdsMain->currentRow()
            && w->gvDetail->recordOfRow(w->gvDetail->currentIndex().row()) == w->cdsDetail->currentRow();
    }
};

TEST_F(Follow, TheGridsStandWhereEachWalkEnded)
{
    // Each case gives a name for the messages, the walk to run, and the document number on which
    // the table and the grid must end.
    struct Case {
        const char *name;
        std::function<void(TImportWindow *)> run;
        const char *document;
    };
    const std::vector<Case> cases = {
        {"verification", [](TImportWindow *w) { w->btnVerify->click(); }, "VA0001"},
        {"complete post", [](TImportWindow *w) { w->btnPost->click(); }, "PB0005"},
        {"post refused at the third document", [](TImportWindow *w) {
             // With every mark cleared, only RC0003 is checked, and the first post runs on it
             // alone. The second post, with all documents marked again and started from the first
             // record, is the one refused at RC0003, where the walk must stop.
             w->ClearAll1->trigger();
             goToDocument(w, QStringLiteral("RC0003"));
             w->cdsMain->edit();
             w->cdsMain->fieldByName(QStringLiteral("Checked"))->setAsString(QStringLiteral("T"));
             w->cdsMain->post();
             w->btnPost->click();
             w->MarkAll1->trigger();
             w->cdsMain->first();
             w->btnPost->click();
         }, "RC0003"},
    };
    for (const Case &c : cases) {
        // The prefix is the first two characters of the expected document, so each case builds its
        // own numbers. "PB0005" gives prefix "PB" and documents PB0001 to PB0005, one of which is
        // the expected end.
        TImportWindow *w = verifiedDocuments(5, QString::fromLatin1(c.document).left(2));
        // Starting on record 3 means the verification and complete-post cases only pass if the
        // walk moves the cursor to VA0001 or PB0005.
        w->cdsMain->setRecNo(3);
        c.run(w);
        // The dialog messages are added to the failure text, so a refused walk shows what the
        // program reported.
        EXPECT_EQ(w->cdsMain->fieldByName(QStringLiteral("DocNo"))->asString(), QString::fromLatin1(c.document)) << c.name << " " << dialogs->messages().join(" / ").toStdString();
        EXPECT_EQ(documentShown(w), QString::fromLatin1(c.document)) << c.name;
        EXPECT_TRUE(gridsOnTheirRecords(w)) << c.name;
        // Once the walk returns, neither grid may still have a follow pending.
        EXPECT_FALSE(w->gvMain->followingDeferred()) << c.name;
        EXPECT_FALSE(w->gvDetail->followingDeferred()) << c.name;
        // All windows are closed and the queue settled between cases, so each case starts with a
        // fresh window.
        fmMain->dxbb_CloseAllClick();
        settle();
    }
}

TEST_F(Follow, DuringAPostTheDocumentsGridMovesOnlyWithTheProgressWindow)
{
    // Thirty documents give the post many steps, so the check below sees many moves.
    TImportWindow *w = verifiedDocuments(30);
    QStringList moves;
    // Each focus change of the documents grid is logged with the progress window's title at that
    // moment.
    QObject::connect(w->gvMain, &plat::ui::GridTableView::focusedRowChanged, w, [&moves, w](int row) {
        const QString shown = w->gvMain->displayText(row, w->gvMainDocNo->index());
        moves << shown + " at \"" + fmProgressBar->windowTitle() + "\"";
    });
    w->btnPost->click();
    ASSERT_FALSE(moves.isEmpty());
    for (const QString &m : std::as_const(moves)) {
        // The first word of an entry is the document shown. A move passes only when the title
        // names that same document, e.g. "IV0007 at \"Posting Document No :- IV0007\"".
        const QString docNo = m.section(' ', 0, 0);
        EXPECT_EQ(m, docNo + " at \"Posting Document No :- " + docNo + "\"");
    }
    // The last move lands on the last of the thirty documents.
    EXPECT_EQ(moves.last().section(' ', 0, 0), "IV0030");
}

TEST_F(Follow, OutsideAWalkTheGridsFollowEveryMove)
{
    TImportWindow *w = verifiedDocuments();
    // The complete post ends the walk, so every move from here on is outside one.
    w->btnPost->click();
    // The order 2, 4, 1 moves both forward and back.
    for (int recNo : {2, 4, 1}) {
        w->cdsMain->setRecNo(recNo);
        // Documents were numbered in record order, so record 4 must show "IV0004".
        EXPECT_EQ(documentShown(w), QStringLiteral("IV%1").arg(recNo, 4, 10, QLatin1Char('0')));
        // Moving the lines table checks that the lines grid follows as well.
        w->cdsDetail->last();
        EXPECT_TRUE(gridsOnTheirRecords(w)) << recNo;
    }
}

} // namespace
