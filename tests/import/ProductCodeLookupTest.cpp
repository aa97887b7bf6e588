// Verification's item lookup in the notes (option "MirandelCodeAsItemCode"
// = 0) with product codes that are no plain text: empty, holding pattern
// characters, holding control characters. The statements are those the
// stand-in received.
#include "ActionsSupport.h"

#include "bizapp/CallLog.h"
#include "shell/fmMainUnit.h"

#include <QPushButton>

using namespace acttest;
using imptest::DetailFields;
using imptest::HeaderFields;

namespace {

class ProductCodeLookup : public ImportRun {
protected:
    // Loads one document with one line of that product code, verifies it,
    // and gives the statements sent that look items up by their notes.
    QStringList verifyProduct(const QString &product)
    {
        TImportWindow *w = openFromMenu(QStringLiteral("Invoice 2..."));
        window = w;
        if (!w)
            return {};
        DetailFields d;
        d.product = product;
        loadLines(w, {HeaderFields{}}, {d});
        return verify(w).filter(QStringLiteral("FROM ST_Item WHERE NOTE"));
    }
    QString lineField(const char *name) const { return column(*window->cdsDetail, name).join(u'|'); }
    QString mark() const { return column(*window->cdsMain, "Checked").join(u'|'); }

    TImportWindow *window = nullptr;
};

TEST_F(ProductCodeLookup, AnEmptyCodeFindsNoItemWithoutAStatement)
{
    EXPECT_EQ(verifyProduct(QString()), QStringList());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(lineField("Status"), "No Item Code Found\r\n");
    EXPECT_EQ(lineField("ItemCode"), "");
    EXPECT_EQ(mark(), "F");
}

TEST_F(ProductCodeLookup, PatternCharactersInACodeMatchThemselves)
{
    // MIR-1002's note MD100002 matches "MD_00002" when "_" is a wildcard.
    rowsOf("INSERT INTO ST_ITEM (Code, Description, NOTE) VALUES ('MIR-U01', 'Old code', 'was MD_00002 until 2019')");
    struct Case {
        const char *product;
        const char *sent;
        const char *itemCode;
        const char *status;
    } cases[] = {
        {"MD_00002", "SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD!_00002%' ESCAPE '!' ", "MIR-U01", "Ok\r\n"},
        {"MD%00003", "SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD!%00003%' ESCAPE '!' ", "", "No Item Code Found\r\n"},
        {"MD!00004", "SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD!!00004%' ESCAPE '!' ", "", "No Item Code Found\r\n"},
        {"MD100005", "SELECT Code FROM ST_Item WHERE NOTE LIKE '%MD100005%' ", "MIR-1005", "Ok\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.product);
        EXPECT_EQ(verifyProduct(QString::fromLatin1(c.product)), QStringList(QString::fromLatin1(c.sent)));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(lineField("ItemCode"), c.itemCode);
        EXPECT_EQ(lineField("Status"), c.status);
        fmMain->dxbb_CloseAllClick();
        settle();
    }
}

TEST_F(ProductCodeLookup, ACodeWithAControlCharacterIsSentWholeAndFindsNoItem)
{
    const QString code = QStringLiteral("MD1\x01" "0001");
    EXPECT_EQ(verifyProduct(code),
              QStringList(QStringLiteral("SELECT Code FROM ST_Item WHERE NOTE LIKE '%") + code + QStringLiteral("%' ")));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(lineField("Status"), "No Item Code Found\r\n");
    EXPECT_EQ(mark(), "F");
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join(u'\n').toStdString();
}

TEST_F(ProductCodeLookup, ACodeWithANulIsRefusedByTheServerNotCut)
{
    const QString code = QStringLiteral("MD1") + QChar(0) + QStringLiteral("0001");
    const QString sent = QStringLiteral("SELECT Code FROM ST_Item WHERE NOTE LIKE '%") + code + QStringLiteral("%' ");
    const QString refusal = QStringLiteral("The statement holds a NUL character (character %1 of its text), which SQL "
                                           "text cannot hold; it was not run")
                                .arg(sent.indexOf(QChar(0)) + 1);
    EXPECT_EQ(verifyProduct(code), QStringList(sent));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(dialogs->messages(), QStringList(refusal));
    // As much of it as the line's 50 characters of status hold.
    EXPECT_EQ(lineField("Status"), (refusal + "\r\n").left(50));
    EXPECT_FALSE(window->btnPost->isEnabled()) << "the run stopped before its end";
}

} // namespace
