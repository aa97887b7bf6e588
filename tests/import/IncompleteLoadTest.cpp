// A load that a failure ended leaves the rows cut before the failure in view,
// but neither verification nor posting can take them: a header line that
// fails leaves the documents without the lines of the detail file.
#include "ActionsSupport.h"

#include "bizapp/CallLog.h"

#include <QPushButton>

using namespace acttest;
using imptest::DetailFields;
using imptest::HeaderFields;

namespace {

class IncompleteLoad : public ImportRun {
protected:
    // Builds one header line for each of IV0001, IV0002 and IV0003; only the third line takes
    // thirdDate, because the list already holds two lines when IV0003 is built, so a bad date
    // stops the load after two documents have been cut.
    QStringList headerFile(const QString &thirdDate)
    {
        QStringList lines;
        for (const char *no : {"IV0001", "IV0002", "IV0003"}) {
            HeaderFields h;
            h.docNo = no;
            if (lines.size() == 2)
                h.date = thirdDate;
            lines << imptest::headerLine(imp::Layout::New, h);
        }
        return lines;
    }
    // One detail line for each of the same three document numbers, with default fields, so the
    // detail file itself never causes a failure.
    QStringList detailFile()
    {
        QStringList lines;
        for (const char *no : {"IV0001", "IV0002", "IV0003"}) {
            DetailFields d;
            d.docNo = no;
            lines << imptest::detailLine(imp::Layout::New, d);
        }
        return lines;
    }
};

TEST_F(IncompleteLoad, KeepsItsRowsInViewAndSendsNothingToVerifyOrPost)
{
    TImportWindow *w = openFromMenu(QStringLiteral("Invoice 2..."));
    ASSERT_NE(w, nullptr);
    const QString detail = writeLines(dir.filePath("d.csv"), detailFile());
    // A good load is verified first so that Post starts enabled; the later checks then show that
    // the failed load turned it off.
    load(w, writeLines(dir.filePath("good.csv"), headerFile("12312023")), detail);
    w->btnVerify->click();
    ASSERT_TRUE(w->btnPost->isEnabled());
    // Cleared so that the count below holds only the prompts of the failing load.
    dialogs->asked.clear();

    // "2023-12-31" is not in mmddyyyy form, so the IV0003 header line fails after IV0001 and
    // IV0002 are in the table.
    load(w, writeLines(dir.filePath("bad.csv"), headerFile("2023-12-31")), detail);
    ASSERT_EQ(dialogs->asked.size(), 3u);
    EXPECT_EQ(dialogs->asked[2].kind, "error");   // right after the two file prompts
    EXPECT_EQ(dialogs->messages(), QStringList({"Incorrect Date format - mmddyyyy."}));
    EXPECT_EQ(column(*w->cdsMain, "DocNo"), QStringList({"IV0001", "IV0002"}));
    EXPECT_EQ(w->gvMain->rowCount(), 2);
    // The detail file is never read after the header failure, so no document has lines.
    EXPECT_EQ(allLines(w, "DocNo"), QStringList());
    EXPECT_FALSE(w->btnVerify->isEnabled());
    EXPECT_FALSE(w->btnPost->isEnabled());

    {
        // Disabled buttons ignore clicks, so no server call is logged while recording.
        bizapp::CallLog::Recording recording;
        w->btnVerify->click();
        w->btnPost->click();
        EXPECT_EQ(bizapp::CallLog::described(), QStringList());
    }
    EXPECT_EQ(postedDocuments(), QStringList());

    // Loading good files again brings back all lines and Verify, but Post waits for a new
    // verification.
    load(w, writeLines(dir.filePath("good.csv"), headerFile("12312023")), detail);
    EXPECT_EQ(allLines(w, "DocNo"), QStringList({"IV0001", "IV0002", "IV0003"}));
    EXPECT_TRUE(w->btnVerify->isEnabled());
    EXPECT_FALSE(w->btnPost->isEnabled());
}

} // namespace
