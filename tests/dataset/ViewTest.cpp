// What rows a table shows: filter, index order and the master-detail link.
#include "TableHelpers.h"

#include <memory>

using namespace plat;
using namespace testutil;

namespace {

// ---------------------------------------------------------------- filter

struct FilterCase {
    // Case label. The instantiation's name lambda makes it the test's suffix, so each label must
    // be a valid and distinct test name.
    const char *name;
    const char *expression;
    QStringList seqs;   // visible SEQ values, or empty with an error
    // Expected error message. An empty string means the filter must be accepted.
    const char *error;
};

// Each parameter runs on a fresh fixture, so one case's filter never carries into the next.
class Filter : public TableTest, public ::testing::WithParamInterface<FilterCase> {
protected:
    void SetUp() override
    {
        // Rows 1 and 2 differ only in case, row 3 holds a quote, row 4 holds non-ASCII letters,
        // and row 5 has an empty DESCRIPTION, since addRow leaves a "" value unset.
        declare(ds, {field("SEQ", FieldKind::Integer), text("DESCRIPTION", 200)});
        addRow(ds, {"1", "LastProject"});
        addRow(ds, {"2", "lastproject"});
        addRow(ds, {"3", "O'Brien"});
        addRow(ds, {"4", "\xC3\xA9t\xC3\xA9"});   // été
        addRow(ds, {"5", ""});
    }
    ClientDataSet ds;
};

// An accepted expression must show exactly c.seqs and must have no expected error. A refused one
// must throw EDatabaseError from setFilter or setFiltered with exactly c.error.
TEST_P(Filter, ShowsTheMatchingRows)
{
    const FilterCase &c = GetParam();
    const QString before = ds.filter();
    try {
        ds.setFilter(QString::fromUtf8(c.expression));
        ds.setFiltered(true);
        EXPECT_EQ(walk(ds, "SEQ"), c.seqs);
        EXPECT_EQ(c.error, std::string());
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
        // A refused expression must leave the table unfiltered, so all five rows still count.
        EXPECT_EQ(ds.recordCount(), 5);
    }
    // Switching the filter off brings back every row, whichever path was taken above.
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 5);
}

// Upper and field names match in any case and around blanks, a trailing blank is ignored, and ''
// inside a literal stands for one quote. Upper changes only A to Z, so 'éTé' matches the stored
// été. Without Upper the match is exact, '' matches the row with no value, and a quoted literal
// compares with a typed field. A blank expression shows all rows; anything else is refused with
// the text as given.
INSTANTIATE_TEST_SUITE_P(
    Forms, Filter,
    ::testing::Values(
        FilterCase{"UpperWithTrailingBlank", "Upper(Description)='LASTPROJECT' ", {"1", "2"}, ""},
        FilterCase{"UpperSpelledLower", "upper ( description ) = 'LASTPROJECT'", {"1", "2"}, ""},
        FilterCase{"QuoteDoubled", "Upper(Description)='O''BRIEN' ", {"3"}, ""},
        FilterCase{"UpperOnlyOfAToZ", "Upper(Description)='\xC3\xA9T\xC3\xA9'", {"4"}, ""},
        FilterCase{"PlainIsExact", "DESCRIPTION='lastproject'", {"2"}, ""},
        FilterCase{"PlainEmptyMatchesNoValue", "DESCRIPTION=''", {"5"}, ""},
        FilterCase{"TypedField", "SEQ='3'", {"3"}, ""},
        FilterCase{"NoMatch", "Upper(Description)='NONE' ", {}, ""},
        FilterCase{"EmptyShowsAll", "  ", {"1", "2", "3", "4", "5"}, ""},
        FilterCase{"UnknownField", "Upper(Nope)='X'", {}, "Field 'Nope' not found"},
        FilterCase{"UnclosedLiteral", "Description='X", {}, "Invalid filter expression: Description='X"},
        FilterCase{"UnquotedLiteral", "Description=X", {}, "Invalid filter expression: Description=X"},
        FilterCase{"OtherFunction", "Lower(Description)='x'", {}, "Invalid filter expression: Lower(Description)='x'"},
        FilterCase{"TrailingText", "Description='x' and", {}, "Invalid filter expression: Description='x' and"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- index order

class IndexOrder : public TableTest {
protected:
    void SetUp() override
    {
        // Rows tie on DOCNO (two A, two B) and on DOCNO;SEQ (the two A 9 rows). Row 3 leaves AMT
        // and WHEN null, and row 5 has an empty DOCNO. Dates read as dd/MM/yyyy under the
        // fixture's settings.
        declare(ds, {text("DOCNO", 20), field("SEQ", FieldKind::Integer), field("AMT", FieldKind::Bcd, 15, 2),
                     field("WHEN", FieldKind::Date), text("TAG", 5)});
        addRow(ds, {"B", "10", "-1.5", "02/01/2024", "b10"});
        addRow(ds, {"A", "9", "2", "01/01/2024", "a9"});
        addRow(ds, {"B", "9", "", "", "b9"});
        addRow(ds, {"A", "9", "-10", "03/01/2024", "a9x"});
        addRow(ds, {"", "1", "0.5", "31/12/2023", "none"});
    }
    ClientDataSet ds;
};

TEST_F(IndexOrder, OrdersByTypedKeysAndKeepsRecordOrderForTies)
{
    struct Case {
        const char *index;
        QStringList tags;
    };
    // Keys compare by field type. DOCNO;Seq puts b9 before b10 since 9 < 10 as numbers, Amt runs
    // null, -10, -1.5, 0.5, 2, and when;tag puts null first and 31/12/2023 before the 2024 dates.
    // Equal keys keep record order, so under DocNo a9 (record 2) comes before a9x (record 4) and
    // b10 before b9. "" returns to record order.
    const Case cases[] = {
        {"DocNo", {"none", "a9", "a9x", "b10", "b9"}},
        {"DOCNO;Seq", {"none", "a9", "a9x", "b9", "b10"}},
        {"Amt", {"b9", "a9x", "b10", "none", "a9"}},
        {"when;tag", {"b9", "none", "a9", "b10", "a9x"}},
        {"", {"b10", "a9", "b9", "a9x", "none"}},
    };
    // Each order is read both by position with valueAt and by walking the cursor, and the two must
    // agree.
    for (const Case &c : cases) {
        ds.setIndexFieldNames(QString::fromUtf8(c.index));
        EXPECT_EQ(column(ds, "TAG"), c.tags) << c.index;
        EXPECT_EQ(walk(ds, "TAG"), c.tags) << c.index;
    }
    // A list with an unknown field throws and is not kept, so the index names stay as they were.
    EXPECT_EQ(messageOf<EDatabaseError>([&] { ds.setIndexFieldNames("DocNo;Nope"); }), "Field 'Nope' not found");
    EXPECT_EQ(ds.indexFieldNames(), "");
}

TEST_F(IndexOrder, KeepsTheCurrentRecordAndPlacesNewAndEditedRows)
{
    // Record 2 in record order is a9, and it stays current when the index is set.
    ds.setRecNo(2);   // a9
    ds.setIndexFieldNames("DOCNO;SEQ");
    EXPECT_EQ(ds.fieldByName("TAG")->asString(), "a9");
    // The posted row sorts in at position 2, after the empty DOCNO, and stays current.
    addRow(ds, {"A", "5", "", "", "a5"});
    EXPECT_EQ(ds.recNo(), 2);
    // last() is b10. Its new DOCNO "0" sorts after "" and before "A", so after post the row moves
    // to position 2 and the cursor follows it.
    ds.last();
    ds.edit();
    ds.fieldByName("DOCNO")->setAsString("0");
    ds.post();
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(column(ds, "TAG"), (QStringList{"none", "b10", "a5", "a9", "a9x", "b9"}));
}

TEST_F(IndexOrder, RowsAppendedWhileControlsAreDisabledSortIn)
{
    ds.setIndexFieldNames("DocNo");
    // With controls disabled, each posted row still sorts in at once. For example, the cursor ends
    // on the last A at position 5, after "", a9, a9x and the first new A.
    ds.disableControls();
    for (const char *doc : {"C", "A", "D", "A"})
        addRow(ds, {doc, "0", "", "", doc});
    EXPECT_EQ(ds.recordCount(), 9);
    EXPECT_EQ(ds.recNo(), 5);   // the last A
    ds.enableControls();
    EXPECT_EQ(column(ds, "DOCNO"), (QStringList{"", "A", "A", "A", "A", "B", "B", "C", "D"}));
    ds.setIndexFieldNames("");
    // Clearing the index shows record order, with the four new rows last in the order appended.
    EXPECT_EQ(column(ds, "TAG"), (QStringList{"b10", "a9", "b9", "a9x", "none", "C", "A", "D", "A"}));
}

// ---------------------------------------------------------------- master-detail

class MasterDetail : public TableTest {
protected:
    void SetUp() override
    {
        // Main holds three documents. Detail has lines only for D1 and D2, mixed in record order,
        // and none for D3. A line's DOCNO is required.
        declare(main, {text("DOCNO", 20)});
        declare(detail, {text("DOCNO", 20, true), text("ITEM", 10)});
        dsMain.setDataSet(&main);
        for (const char *d : {"D1", "D2", "D3"})
            addRow(main, {d});
        addRow(detail, {"D2", "x"});
        addRow(detail, {"D1", "a"});
        addRow(detail, {"D2", "y"});
        addRow(detail, {"D1", "b"});
        // Detail is indexed and linked on DocNo, so it shows only lines whose DOCNO equals the
        // current master record's DOCNO.
        detail.setIndexFieldNames("DocNo");
        detail.setMasterFields("DocNo");
        detail.setMasterSource(&dsMain);
    }
    // Walking leaves the detail cursor at eof.
    QStringList items() { return walk(detail, "ITEM"); }

    ClientDataSet main;
    ClientDataSet detail;
    DataSource dsMain;
};

TEST_F(MasterDetail, ShowsTheCurrentDocumentsLinesAndFollowsEveryMove)
{
    struct Move {
        const char *name;
        std::function<void(ClientDataSet &)> op;
        QStringList items;
    };
    // The moves run in order on one master, each starting from where the last one left it. A new
    // document with no number shows no lines, typing D2 before post shows D2's lines, and cancel
    // returns to D1. Renaming D1 to D9 leaves D1's lines behind.
    const Move moves[] = {
        {"first", [](ClientDataSet &m) { m.first(); }, {"a", "b"}},
        {"next", [](ClientDataSet &m) { m.next(); }, {"x", "y"}},
        {"no lines", [](ClientDataSet &m) { m.last(); }, {}},
        {"recNo", [](ClientDataSet &m) { m.setRecNo(1); }, {"a", "b"}},
        {"new document", [](ClientDataSet &m) { m.append(); }, {}},
        {"its number typed", [](ClientDataSet &m) { m.fields(0)->setAsString("D2"); }, {"x", "y"}},
        {"cancelled", [](ClientDataSet &m) { m.cancel(); }, {"a", "b"}},
        {"number edited", [](ClientDataSet &m) {
             m.edit();
             m.fields(0)->setAsString("D9");
             m.post();
         }, {}},
    };
    for (const Move &m : moves) {
        m.op(main);
        EXPECT_EQ(items(), m.items) << m.name;
        // recordCount counts only the linked lines.
        EXPECT_EQ(detail.recordCount(), int(m.items.size())) << m.name;
    }
}

TEST_F(MasterDetail, InsertingTakesTheMastersKeyAndStaysInView)
{
    main.setRecNo(3);
    // Appending on the detail fills DOCNO from the current master record, D3.
    detail.append();
    EXPECT_EQ(detail.fieldByName("DOCNO")->asString(), "D3");
    detail.fieldByName("ITEM")->setAsString("z");
    detail.post();
    // The posted line matches the link, so it stays in view, and D1 still shows only its own
    // lines.
    EXPECT_EQ(items(), QStringList{"z"});
    main.first();
    EXPECT_EQ(items(), (QStringList{"a", "b"}));
}

TEST_F(MasterDetail, UnlinkedShowsAllLinesInIndexOrder)
{
    // Empty master fields drop the link, so all lines show in DocNo order: a and b before x and y.
    detail.setMasterFields("");
    EXPECT_EQ(items(), (QStringList{"a", "b", "x", "y"}));
    // Field names match in any case, so DOCNO links again on DocNo.
    detail.setMasterFields("DOCNO");
    main.setRecNo(2);
    EXPECT_EQ(items(), (QStringList{"x", "y"}));
}

TEST_F(MasterDetail, FollowsAlsoWhileTheMastersControlsAreDisabled)
{
    // The master moves while its controls are disabled, yet the detail must already follow.
    main.disableControls();
    main.setRecNo(2);
    EXPECT_EQ(items(), (QStringList{"x", "y"}));
    main.enableControls();
}

// A master move reaches the detail as exactly one reset, with no row or current signals. An edit
// posted without changing DOCNO sends the detail nothing.
TEST_F(MasterDetail, OneResetPerDocumentMove)
{
    SignalLog log(detail);
    main.setRecNo(2);
    EXPECT_EQ(log.take(), QStringList{"reset"});
    main.edit();
    main.post();
    EXPECT_EQ(log.take(), QStringList());
}

TEST_F(MasterDetail, LinkEndsWithTheMaster)
{
    // A second master holding only D2, owned here so the test can destroy it partway through.
    auto other = std::make_unique<ClientDataSet>();
    declare(*other, {text("DOCNO", 20)});
    addRow(*other, {"D2"});
    DataSource src;
    src.setDataSet(other.get());
    detail.setMasterSource(&src);
    EXPECT_EQ(items(), (QStringList{"x", "y"}));
    // Destroying the master clears the source's data set and drops the link, so every line shows
    // again in index order.
    other.reset();
    EXPECT_EQ(src.dataSet(), nullptr);
    EXPECT_EQ(items(), (QStringList{"a", "b", "x", "y"}));
}

TEST_F(MasterDetail, StaysRightAfterManyMovesAndChangesOfTheLines)
{
    // Enough moves that the link keeps an index of its own, then changes
    // that shift the lines under it.
    for (int i = 0; i < 40; ++i)
        main.setRecNo(1 + i % 3);
    main.setRecNo(2);
    EXPECT_EQ(items(), (QStringList{"x", "y"}));
    main.setRecNo(1);
    // The master is on D1, so the line's empty DOCNO is filled with D1, which is why D1 later
    // lists c.
    addRow(detail, {"", "c"});
    main.setRecNo(2);
    EXPECT_EQ(items(), (QStringList{"x", "y"}));
    detail.first();
    // This deletes x, the first D2 line.
    detail.deleteRecord();
    for (int i = 0; i < 40; ++i)
        main.setRecNo(1 + i % 3);
    main.setRecNo(1);
    EXPECT_EQ(items(), (QStringList{"a", "b", "c"}));
    main.setRecNo(2);
    EXPECT_EQ(items(), QStringList{"y"});
    // Moving y to D3 takes it out of D2's view at once and into D3's.
    detail.edit();
    detail.fieldByName("DOCNO")->setAsString("D3");
    detail.post();
    EXPECT_EQ(items(), QStringList());
    main.setRecNo(3);
    EXPECT_EQ(items(), QStringList{"y"});
}

TEST_F(MasterDetail, RefusesACircleAndUnknownMasterFields)
{
    DataSource dsDetail;
    dsDetail.setDataSet(&detail);
    // Detail already follows main through dsMain, so main following detail would close a loop. An
    // unknown master field is refused as well, and the old list is kept spelled as it was set.
    EXPECT_EQ(messageOf<EDatabaseError>([&] { main.setMasterSource(&dsDetail); }), "Circular datalinks are not allowed");
    EXPECT_EQ(messageOf<EDatabaseError>([&] { detail.setMasterFields("Nope"); }), "Field 'Nope' not found");
    EXPECT_EQ(detail.masterFields(), "DocNo");
}

} // namespace
