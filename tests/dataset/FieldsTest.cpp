// Field kinds: conversions on write, cutting, rounding, ranges, lookup by name,
// required fields and defaults.
#include "TableHelpers.h"

using namespace plat;
using namespace testutil;

namespace {

// One write case: a field definition, the value written, and either the text read back after post
// or the error message; exactly one of the two is set.
struct WriteCase {
    const char *name;
    FieldDef def;
    Variant input;
    QString text;    // asString afterwards
    QString error;   // or the error's message
};

class FieldWrite : public TableTest, public ::testing::WithParamInterface<WriteCase> {};

// The value is written to a new record and posted. If it throws, only the message is compared; if
// it does not, the text must match and the case must expect no error.
TEST_P(FieldWrite, StoresTheConvertedValue)
{
    const WriteCase &c = GetParam();
    ClientDataSet ds;
    declare(ds, {c.def});
    ds.append();
    try {
        ds.fields(0)->setValue(c.input);
        ds.post();
        EXPECT_EQ(ds.fields(0)->asString(), c.text);
        EXPECT_EQ(c.error, QString());
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), c.error);
    }
}

// Returns a copy of the definition with its default value set.
FieldDef withDefault(FieldDef f, Variant v)
{
    f.defaultValue = v;
    return f;
}

// Worked rounding: at 4 places 2.50005 is a tie, so half to even gives 2.5000, shown "2.5";
// 2.50015 rounds up to 2.5002; 0.125 at 2 places gives 0.12. Currency raw 12355 is 1.2355, which
// gives 1.24. Width 4 with 2 places allows up to 99.99. An empty text is stored as null, and a
// date keeps only the day part of 45322.75.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldWrite,
    ::testing::Values(
        WriteCase{"TextIsCut", text("T", 5), Variant("ABCDEFG"), "ABCDE", {}},
        WriteCase{"TextEmptyIsNull", text("T", 5), Variant(""), "", {}},
        WriteCase{"MemoIsNotCut", field("M", FieldKind::Memo), Variant(QString(300, u'x')), QString(300, u'x'), {}},
        WriteCase{"BlobFromTextIsAnsi", field("B", FieldKind::Blob), Variant(QStringLiteral("\u00C4B")), QStringLiteral("\u00C4B"), {}},
        WriteCase{"IntegerFromText", field("I", FieldKind::Integer), Variant("-42"), "-42", {}},
        WriteCase{"IntegerBadText", field("I", FieldKind::Integer), Variant("12x"), {}, "'12x' is not a valid integer value"},
        WriteCase{"SmallIntOutOfRange", field("S", FieldKind::SmallInt), Variant(40000), {},
                  "40000 is not a valid value for field 'S'. The allowed range is -32768 to 32767"},
        WriteCase{"BooleanPrefix", field("L", FieldKind::Boolean), Variant("t"), "True", {}},
        WriteCase{"BooleanBadText", field("L", FieldKind::Boolean), Variant("yes"), {}, "'yes' is not a valid boolean value"},
        WriteCase{"FloatFromText", field("F", FieldKind::Float), Variant("1.5"), "1.5", {}},
        WriteCase{"BcdHalfToEvenDown", field("Q", FieldKind::Bcd, 15, 4), Variant("2.50005"), "2.5", {}},
        WriteCase{"BcdHalfToEvenUp", field("Q", FieldKind::Bcd, 15, 4), Variant("2.50015"), "2.5002", {}},
        WriteCase{"BcdFromDouble", field("A", FieldKind::Bcd, 15, 2), Variant(0.125), "0.12", {}},
        WriteCase{"BcdFromCurrency", field("A", FieldKind::Bcd, 15, 2), Variant(Currency::fromRaw(12355)), "1.24", {}},
        WriteCase{"BcdBadText", field("A", FieldKind::Bcd, 15, 2), Variant("1,5"), {}, "1,5 is not a valid BCD value"},
        WriteCase{"BcdTooWide", field("A", FieldKind::Bcd, 4, 2), Variant("123.4"), {},
                  "123.4 is not a valid value for field 'A'. The allowed range is -99.99 to 99.99"},
        WriteCase{"DateFromText", field("D", FieldKind::Date), Variant("31/01/2024"), "31/01/2024", {}},
        WriteCase{"DateDropsTime", field("D", FieldKind::Date), Variant(DateTime(45322.75)), "31/01/2024", {}},
        WriteCase{"DateBadText", field("D", FieldKind::Date), Variant("31/02/2024"), {}, "'31/02/2024' is not a valid date"},
        WriteCase{"DateTimeFromText", field("W", FieldKind::DateTime), Variant("31/01/2024 18:30"), "31/01/2024 18:30:00", {}},
        WriteCase{"NullClears", field("I", FieldKind::Integer), Variant::null(), "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

class FieldsTest : public TableTest {};

TEST_F(FieldsTest, NamesMatchWithoutRegardToCase)
{
    ClientDataSet ds;
    declare(ds, {text("DocNo", 20)});
    // Name lookup ignores case in both calls; findField returns nullptr for an unknown name, while
    // fieldByName throws.
    EXPECT_EQ(ds.fieldByName("DOCNO"), ds.fields(0));
    EXPECT_EQ(ds.findField("docno"), ds.fields(0));
    EXPECT_EQ(ds.findField("Nope"), nullptr);
    EXPECT_EQ(messageOf<EDatabaseError>([&] { ds.fieldByName("Nope"); }), "Field 'Nope' not found");
}

TEST_F(FieldsTest, RequiredFieldIsCheckedAtPostAndTheRecordStaysOpen)
{
    ClientDataSet ds;
    declare(ds, {text("DOCNO", 20, true), text("NOTE", 10)});
    ds.append();
    ds.fieldByName("Note")->setAsString("x");
    // The required check runs at post, and the record stays in Insert so the missing value can be
    // added and posted again.
    EXPECT_EQ(messageOf<EDatabaseError>([&] { ds.post(); }), "Field 'DOCNO' must have a value");
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    ds.fieldByName("DocNo")->setAsString("D1");
    ds.post();
    EXPECT_EQ(column(ds, "DOCNO"), QStringList{"D1"});
}

TEST_F(FieldsTest, WritingNeedsEditOrInsertState)
{
    ClientDataSet ds;
    declare(ds, {text("T", 5)});
    // A new table is in Browse state, so any field write is refused.
    EXPECT_EQ(messageOf<EDatabaseError>([&] { ds.fields(0)->setAsString("a"); }), "Dataset not in edit or insert mode");
}

TEST_F(FieldsTest, DefaultValueFillsANewRecord)
{
    ClientDataSet ds;
    declare(ds, {withDefault(text("TYPE", 10), Variant("String")), field("SEQ", FieldKind::Integer)});
    ds.append();
    // The default fills TYPE when the record is appended; SEQ has no default and stays null.
    EXPECT_EQ(ds.fieldByName("TYPE")->asString(), "String");
    EXPECT_TRUE(ds.fieldByName("SEQ")->isNull());
}

TEST_F(FieldsTest, TypedReadsOfANullFieldGiveZeroValues)
{
    ClientDataSet ds;
    declare(ds, {field("A", FieldKind::Bcd, 15, 2)});
    addRow(ds, {""});
    Field *f = ds.fields(0);
    EXPECT_EQ(f->value().type(), VarType::Null);
    EXPECT_EQ(f->asFloat(), 0.0);
    // Reading null as BCD gives zero with the field's scale of 2, not a null value.
    EXPECT_EQ(f->asBcd(), Bcd(0, 2));
    EXPECT_EQ(f->asString(), "");
}

TEST_F(FieldsTest, BcdValueKeepsTheFieldScale)
{
    ClientDataSet ds;
    declare(ds, {field("AMOUNT", FieldKind::Bcd, 15, 2)});
    // "12.345" is cut to the field's 2 places as 12.34, a tie rounded to the even digit; as
    // Currency it is raw 123400.
    addRow(ds, {"12.345"});
    EXPECT_EQ(ds.fields(0)->value(), Variant(Bcd(1234, 2)));
    EXPECT_EQ(ds.fields(0)->asCurrency(), Currency::fromRaw(123400));
}

} // namespace
