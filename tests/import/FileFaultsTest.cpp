// Files that a distributor's system can produce with faults no single line
// shows, through load, verification and posting on the stand-in: a document
// number used twice (its copies marked again by hand too), a document without
// lines, lines without a document, and a verification that the server stops.
// Only the sound documents are posted, and nothing after a stopped
// verification; a sound file keeps its statements.
#include "ActionsSupport.h"

#include "bizapp/CallLog.h"
#include "bizapp/Home.h"
#include "platform/ui/LookupComboBox.h"
#include "shell/fmMainUnit.h"

#include <QPushButton>

using namespace acttest;
using imptest::DetailFields;
using imptest::HeaderFields;

namespace {

// Document and line statuses end in CRLF, as stored.
const QString kOk = QStringLiteral("Ok\r\n");
const QString kDuplicate = QStringLiteral("Duplicate Document No. in File\r\n");
const QString kNoLine = QStringLiteral("No Detail Line\r\n");
// A product code with a NUL character inside it; the server refuses any statement that holds it,
// which stops verification at that line.
const QString kNul = QStringLiteral("MD1") + QChar(0) + QStringLiteral("0002");
// The server's message for a rate column that holds text; the case that sets Rate to 'many'
// expects it.
const QString kBadRate = QStringLiteral("Column Rate holds \"many\", which is not a number");

// Builds a header with a number, a retailer and an amount, 20.00 by default; its other fields keep
// HeaderFields' defaults.
HeaderFields doc(const QString &docNo, const char *retailer, const char *amount = "20.00")
{
    HeaderFields h;
    h.docNo = docNo;
    h.retailer = retailer;
    h.a = amount;
    return h;
}

// Builds one detail line for a document; its other fields keep DetailFields' defaults.
DetailFields line(const QString &docNo, const QString &product)
{
    DetailFields d;
    d.docNo = docNo;
    d.product = product;
    return d;
}

// The import windows of the new layout that the cases run in, with the table
// of their duplicate check and their posted documents' description.
struct Window {
    // Caption of the menu entry that opens the window.
    const char *menu;
    // Table whose DocNo lookup is the duplicate check.
    const char *documents;
    // Description field of the posted header.
    const char *description;
    const char *prefix;   // of the cases' document numbers
};
// The two windows the cases run in; kInvoices is the default window for the helpers and for the
// cases.
const Window kInvoices{"Invoice 2...", "AR_IV", "Sales", "IV"};
const Window kSalesOrders{"Sales Order 2...", "SL_SO", "Sales Order", "SO"};

// What verification sends for a document of customer 300-A001, 300-B001 or
// 300-D001, and for a line of item MIR-1001, MIR-1002 or MIR-1004.
QStringList documentChecks(const QString &docNo, const char *retailer, const char *customer,
                           const Window &window = kInvoices)
{
    // The three statements in the order they are sent: the duplicate check in the window's table,
    // the customer found by the retailer in Remark, then that customer code confirmed. The
    // trailing spaces are part of the expected text.
    return {QStringLiteral("SELECT DocNo FROM %1 WHERE DocNo='%2'").arg(window.documents, docNo),
            QStringLiteral("SELECT Code FROM AR_Customer WHERE Upper(Remark) = '%1' ").arg(retailer),
            QStringLiteral("SELECT Code FROM AR_Customer WHERE Code='%1'").arg(customer)};
}

QStringList lineChecks(const QString &product, const char *item)
{
    // The product is looked up by a LIKE on NOTE, then the item's carton rate; the double space
    // and the trailing spaces must match exactly.
    return {QStringLiteral("SELECT Code FROM ST_Item WHERE NOTE LIKE '%") + product + QStringLiteral("%' "),
            QStringLiteral("SELECT Rate FROM ST_ITEM_UOM  WHERE Code='%1' AND UOM='CTN' ").arg(item)};
}

QString posted(const QString &docNo, const char *customer, const Window &window = kInvoices)
{
    // A posted header as postedDocuments() prints it; the total 20 comes from doc()'s default
    // amount.
    return QStringLiteral("%1|2023-12-31|%2|NULL|%3|20").arg(docNo, customer, window.description);
}

QString postedLine(const char *item)
{
    // A posted line of one carton at 20 with no tax, and NULL project and location.
    return QStringLiteral("  %1|1|CTN||SR|20|0|NULL|NULL|NULL|False|NULL").arg(item);
}

QString nulRefusal(const QString &statement)
{
    // The server's refusal names the NUL's position, 1-based: a NUL at index 40 is reported as
    // character 41.
    return QStringLiteral("The statement holds a NUL character (character %1 of its text), which SQL text cannot "
                          "hold; it was not run")
        .arg(statement.indexOf(QChar(0)) + 1);
}

class FileFaults : public ImportRun {
protected:
    // The boxes shown since the last call, as "kind: text"; file prompts aside.
    QStringList takeBoxes()
    {
        // Open-file prompts are skipped, and the list is cleared so that the next call sees only
        // the boxes shown after this one.
        QStringList out;
        for (const auto &a : dialogs->asked)
            if (a.kind != QLatin1String("open"))
                out << a.kind + QStringLiteral(": ") + a.text;
        dialogs->asked.clear();
        return out;
    }
    TImportWindow *importWindow(const Window &window = kInvoices)
    {
        // Project and location are cleared so every posted line shows NULL for them, as
        // postedLine() expects.
        TImportWindow *w = openFromMenu(QString::fromLatin1(window.menu));
        if (w) {
            w->edProject->setEditValue(plat::Variant::null());
            w->edLocation->setEditValue(plat::Variant::null());
        }
        return w;
    }
    // Ticks or clears each document's mark as the user does in the grid,
    // "TFT" for three documents; an empty text changes nothing.
    static void setMarks(TImportWindow *w, const QString &marks)
    {
        // An empty text changes no mark; any other text must have exactly one letter per document,
        // or the test stops here.
        if (marks.isEmpty())
            return;
        ASSERT_EQ(marks.size(), w->cdsMain->recordCount());
        int row = 0;
        // Each mark is written in its own edit and post, as a user would change one grid cell at a
        // time.
        for (w->cdsMain->first(); !w->cdsMain->eof(); w->cdsMain->next()) {
            w->cdsMain->edit();
            w->cdsMain->fieldByName(QStringLiteral("Checked"))->setAsString(marks.at(row++));
            w->cdsMain->post();
        }
        // Returns to the first document so the steps that follow start from a known row.
        w->cdsMain->first();
    }
};

TEST_F(FileFaults, OnlyTheSoundDocumentsArePosted)
{
    // Only the product lookup is kept; verification stops on it, so the rate lookup is never sent.
    const QString nulLookup = lineChecks(kNul, "").first();
    struct Case {
        const char *name;
        std::vector<HeaderFields> headers;
        std::vector<DetailFields> details;
        // What the load shows; the fields with defaults let the first cases stop after boxes.
        QStringList loadBoxes;
        QStringList sent;            // by verification
        QStringList statuses;        // of the documents
        QString marks;
        QStringList lineStatuses;    // of the lines that the documents show
        bool postEnabled;
        QStringList posted;
        QStringList boxes;           // of verification and posting
        QString marksBeforeVerify = {};   // set by the user after the load
        QString marksBeforePost = {};     // set by the user after verification
        const Window *window = &kInvoices;
        QString companyChange = {};       // made before the load
    };
    // Both copies of a number marked again after verification, one of them
    // unmarked before it too.
    auto markedAgain = [](const char *name, const Window &w) {
        auto no = [&w](int n) { return QString::fromLatin1(w.prefix) + QStringLiteral("%1").arg(n, 4, 10, QChar(u'0')); };
        return Case{name,
                    {doc(no(1), "R1001"), doc(no(2), "R1002"), doc(no(2), "R1004"), doc(no(3), "R1004"), doc(no(4), "R1001")},
                    {line(no(1), "MD100001"), line(no(2), "MD100002"), line(no(2), "MD100004"), line(no(3), "MD100004"),
                     line(no(4), "MD100001")},
                    {},
                    documentChecks(no(1), "R1001", "300-A001", w) + lineChecks("MD100001", "MIR-1001")
                        + documentChecks(no(3), "R1004", "300-D001", w) + lineChecks("MD100004", "MIR-1004")
                        + documentChecks(no(4), "R1001", "300-A001", w) + lineChecks("MD100001", "MIR-1001"),
                    {kOk, kDuplicate, kDuplicate, kOk, kOk},
                    "TFFTT",
                    {kOk, kDuplicate, kDuplicate, kDuplicate, kDuplicate, kOk, kOk},
                    true,
                    {posted(no(1), "300-A001", w), postedLine("MIR-1001"), posted(no(3), "300-D001", w),
                     postedLine("MIR-1004"), posted(no(4), "300-A001", w), postedLine("MIR-1001")},
                    {"information: Done"},
                    "TTFTT",
                    "TTTTT",
                    &w};
    };
    // Each case runs through load, verification and posting in its own fresh company and window.
    const Case cases[] = {
        {"a sound file keeps its statements",
         {doc("IV0001", "R1001"), doc("IV0002", "R1002")},
         {line("IV0001", "MD100001"), line("IV0002", "MD100002")},
         {},
         {"SELECT DocNo FROM AR_IV WHERE DocNo='IV0001'",
          "SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'R1001' ",
          "SELECT Code FROM AR_Customer WHERE Code='300-A001'",
          "SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD100001%' ",
          "SELECT Rate FROM ST_ITEM_UOM  WHERE Code='MIR-1001' AND UOM='CTN' ",
          "SELECT DocNo FROM AR_IV WHERE DocNo='IV0002'",
          "SELECT Code FROM AR_Customer WHERE Upper(Remark) = 'R1002' ",
          "SELECT Code FROM AR_Customer WHERE Code='300-B001'",
          "SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD100002%' ",
          "SELECT Rate FROM ST_ITEM_UOM  WHERE Code='MIR-1002' AND UOM='CTN' "},
         {kOk, kOk},
         "TT",
         {kOk, kOk},
         true,
         {posted("IV0001", "300-A001"), postedLine("MIR-1001"), posted("IV0002", "300-B001"), postedLine("MIR-1002")},
         {"information: Done"}},
        {"a number used twice: neither document is looked up, the run goes on past them",
         {doc("IV0001", "R1001"), doc("IV0002", "R1002"), doc("IV0002", "R1004"), doc("IV0003", "R1004")},
         {line("IV0001", "MD100001"), line("IV0002", "MD100002"), line("IV0002", "MD100004"),
          line("IV0003", "MD100004")},
         {},
         documentChecks("IV0001", "R1001", "300-A001") + lineChecks("MD100001", "MIR-1001")
             + documentChecks("IV0003", "R1004", "300-D001") + lineChecks("MD100004", "MIR-1004"),
         {kOk, kDuplicate, kDuplicate, kOk},
         "TFFT",
         // Each of the pair shows both lines of the number.
         {kOk, kDuplicate, kDuplicate, kDuplicate, kDuplicate, kOk},
         true,
         {posted("IV0001", "300-A001"), postedLine("MIR-1001"), posted("IV0003", "300-D001"), postedLine("MIR-1004")},
         {"information: Done"}},
        {"a document without lines: checked, unmarked, not posted",
         {doc("IV0001", "R1001"), doc("IV0002", "R1002", "5.00"), doc("IV0003", "R1004")},
         {line("IV0001", "MD100001"), line("IV0003", "MD100004")},
         {},
         documentChecks("IV0001", "R1001", "300-A001") + lineChecks("MD100001", "MIR-1001")
             + documentChecks("IV0002", "R1002", "300-B001") + documentChecks("IV0003", "R1004", "300-D001")
             + lineChecks("MD100004", "MIR-1004"),
         {kOk, kNoLine, kOk},
         "TFT",
         {kOk, kOk},
         true,
         {posted("IV0001", "300-A001"), postedLine("MIR-1001"), posted("IV0003", "300-D001"), postedLine("MIR-1004")},
         {"information: Done"}},
        {"lines without a document: told after the load, never shown or posted",
         {doc("IV0001", "R1001")},
         {line("IV0009", "MD100002"), line("IV0001", "MD100001"), line("IV0008", "MD100002"),
          line("IV0009", "MD100004")},
         {"information: 3 detail lines match no document in the header file: IV0008, IV0009."},
         documentChecks("IV0001", "R1001", "300-A001") + lineChecks("MD100001", "MIR-1001"),
         {kOk},
         "T",
         {kOk},
         true,
         {posted("IV0001", "300-A001"), postedLine("MIR-1001")},
         {"information: Done"}},
        {"a verification that the server stops: nothing is posted",
         {doc("IV0001", "R1001"), doc("IV0002", "R1002"), doc("IV0003", "R1004")},
         {line("IV0001", "MD100001"), line("IV0002", kNul), line("IV0003", "MD100004")},
         {},
         documentChecks("IV0001", "R1001", "300-A001") + lineChecks("MD100001", "MIR-1001")
             + documentChecks("IV0002", "R1002", "300-B001") + QStringList{nulLookup},
         // The document and the line where it stopped say why, the line in
         // as much as its 50 characters of status hold.
         {kOk, nulRefusal(nulLookup) + "\r\n", ""},
         "TTT",
         {kOk, (nulRefusal(nulLookup) + "\r\n").left(50), ""},
         false,
         {},
         {"error: " + nulRefusal(nulLookup)}},
        {"a rate that the server cannot read: the line stops the run after its \"Ok\", the lines before keep theirs",
         {doc("IV0001", "R1001"), doc("IV0002", "R1002"), doc("IV0003", "R1004")},
         {line("IV0001", "MD100001"), line("IV0002", "MD100001"), line("IV0002", "MD100002"),
          line("IV0002", "MD100004"), line("IV0003", "MD100004")},
         {},
         documentChecks("IV0001", "R1001", "300-A001") + lineChecks("MD100001", "MIR-1001")
             + documentChecks("IV0002", "R1002", "300-B001") + lineChecks("MD100001", "MIR-1001")
             + lineChecks("MD100002", "MIR-1002"),
         {kOk, kBadRate + "\r\n", ""},
         "TTT",
         {kOk, kOk, kBadRate + "\r\n", "", ""},
         false,
         {},
         {"error: " + kBadRate},
         {},
         {},
         &kInvoices,
         "UPDATE ST_ITEM_UOM SET Rate = 'many' WHERE Code = 'MIR-1002' AND UOM = 'CTN'"},
        markedAgain("invoices: repeated copies marked again are passed over, every later sound document is posted",
                    kInvoices),
        markedAgain("sales orders: the same", kSalesOrders),
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh demo company per case, so documents posted by an earlier case are not found as
        // existing ones.
        bizapp::Home::initDemoCompany();
        // A case's change to the company is run before its window opens.
        if (!c.companyChange.isEmpty())
            rowsOf(c.companyChange);
        TImportWindow *w = importWindow(*c.window);
        ASSERT_NE(w, nullptr);
        // Cleared so that takeBoxes() sees only the boxes of this load.
        dialogs->asked.clear();
        loadLines(w, c.headers, c.details);
        EXPECT_EQ(takeBoxes(), c.loadBoxes);
        // One row per header, copies of a number included; lines without a document add no row.
        EXPECT_EQ(column(*w->cdsMain, "DocNo").size(), int(c.headers.size()));
        EXPECT_TRUE(w->btnVerify->isEnabled());
        // Post stays disabled until a verification has run.
        EXPECT_FALSE(w->btnPost->isEnabled());
        setMarks(w, c.marksBeforeVerify);

        // verify() returns the statements that verification sent, which shows what was and was not
        // looked up.
        EXPECT_EQ(verify(w), c.sent);
        EXPECT_EQ(column(*w->cdsMain, "Status"), c.statuses);
        EXPECT_EQ(column(*w->cdsMain, "Checked").join(""), c.marks);
        // Line statuses of every document in turn; a repeated number's copies each show both of
        // its lines, so four lines give six statuses.
        EXPECT_EQ(allLines(w, "Status"), c.lineStatuses);
        EXPECT_EQ(w->btnPost->isEnabled(), c.postEnabled);

        // Marks changed by hand after verification, before posting.
        setMarks(w, c.marksBeforePost);
        w->btnPost->click();
        EXPECT_EQ(postedDocuments(), c.posted);
        EXPECT_EQ(takeBoxes(), c.boxes);
        // Closing all windows and settling leaves the next case to open its own window.
        fmMain->dxbb_CloseAllClick();
        settle();
    }
}

TEST_F(FileFaults, AStoppedVerificationDisablesPostUntilTheNextCompleteOne)
{
    TImportWindow *w = importWindow();
    ASSERT_NE(w, nullptr);
    loadLines(w, {doc("IV0001", "R1001"), doc("IV0002", "R1002")},
              {line("IV0001", "MD100001"), line("IV0002", kNul)});
    // IV0002 holds the NUL line; unmarked, it is passed over, so this verification reaches its end
    // and enables Post.
    goToDocument(w, "IV0002");
    w->ClearHighlighted1->trigger();
    verify(w);
    EXPECT_TRUE(w->btnPost->isEnabled()) << "the run reached its end";

    // Marked again, IV0002 stops verification at its line with one error box, and Post is
    // disabled.
    w->MarkAll1->trigger();
    verify(w);
    EXPECT_EQ(dialogs->messages().size(), 1);
    EXPECT_FALSE(w->btnPost->isEnabled()) << "IV0002 was never checked";
    // A click on the disabled button posts nothing.
    w->btnPost->click();
    EXPECT_EQ(postedDocuments(), QStringList());

    // The user corrects the product code in the lines grid.
    goToDocument(w, "IV0002");
    w->cdsDetail->edit();
    // Remark1 holds the line's product code; with a readable code the next verification completes
    // and enables Post.
    w->cdsDetail->fieldByName("Remark1")->setAsString("MD100002");
    w->cdsDetail->post();
    verify(w);
    EXPECT_EQ(column(*w->cdsMain, "Status"), (QStringList{kOk, kOk}));
    EXPECT_TRUE(w->btnPost->isEnabled());
    w->btnPost->click();
    EXPECT_EQ(postedDocuments(), (QStringList{posted("IV0001", "300-A001"), postedLine("MIR-1001"),
                                              posted("IV0002", "300-B001"), postedLine("MIR-1002")}));
    // The post ends with "Done", the last box shown.
    EXPECT_EQ(dialogs->messages().last(), "Done");
}

} // namespace
