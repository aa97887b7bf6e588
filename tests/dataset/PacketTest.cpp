// The XML data packet: the options store's exact bytes, every field kind there
// and back, re-indenting, damaged packets and files.
#include "TableHelpers.h"

#include "platform/dataset/DataPacket.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace plat;
using namespace testutil;

namespace {

class PacketTest : public TableTest {
protected:
    // The four fields used by the options store: SEQ, TYPE, DESCRIPTION and a blob CONTENT.
    static void optionsStore(ClientDataSet &ds)
    {
        declare(ds, {field("SEQ", FieldKind::Integer), text("TYPE", 10), text("DESCRIPTION", 200),
                     field("CONTENT", FieldKind::Blob)});
    }
};

// The exact one-line form that dataPacket produces. Text values escape &, quotes and angle
// brackets, and the second row has no CONTENT attribute because its blob is empty.
const char OneLineStore[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>)"
    R"(<FIELD attrname="SEQ" fieldtype="i4"/><FIELD attrname="TYPE" fieldtype="string" WIDTH="10"/>)"
    R"(<FIELD attrname="DESCRIPTION" fieldtype="string" WIDTH="200"/>)"
    R"(<FIELD attrname="CONTENT" fieldtype="bin.hex" SUBTYPE="Binary"/></FIELDS><PARAMS/></METADATA>)"
    R"(<ROWDATA><ROW SEQ="1" TYPE="String" DESCRIPTION="TaxCodeSR" CONTENT="U1I="/>)"
    R"(<ROW SEQ="3" TYPE="Memo" DESCRIPTION="Tom &amp; &quot;Jerry&quot; &lt;x&gt;"/></ROWDATA></DATAPACKET>)";

// The same packet after re-indenting: each line ends in CRLF, and each level is indented by two
// more spaces.
const char IndentedStore[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<DATAPACKET Version=\"2.0\">\r\n"
    "  <METADATA>\r\n"
    "    <FIELDS>\r\n"
    "      <FIELD attrname=\"SEQ\" fieldtype=\"i4\"/>\r\n"
    "      <FIELD attrname=\"TYPE\" fieldtype=\"string\" WIDTH=\"10\"/>\r\n"
    "      <FIELD attrname=\"DESCRIPTION\" fieldtype=\"string\" WIDTH=\"200\"/>\r\n"
    "      <FIELD attrname=\"CONTENT\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>\r\n"
    "    </FIELDS>\r\n"
    "    <PARAMS/>\r\n"
    "  </METADATA>\r\n"
    "  <ROWDATA>\r\n"
    "    <ROW SEQ=\"1\" TYPE=\"String\" DESCRIPTION=\"TaxCodeSR\" CONTENT=\"U1I=\"/>\r\n"
    "    <ROW SEQ=\"3\" TYPE=\"Memo\" DESCRIPTION=\"Tom &amp; &quot;Jerry&quot; &lt;x&gt;\"/>\r\n"
    "  </ROWDATA>\r\n"
    "</DATAPACKET>\r\n";

TEST_F(PacketTest, OptionsStoreBytes)
{
    ClientDataSet ds;
    optionsStore(ds);
    addRow(ds, {"1", "String", "TaxCodeSR", "SR"});
    addRow(ds, {"3", "Memo", "Tom & \"Jerry\" <x>", ""});
    EXPECT_EQ(ds.dataPacket(), QByteArray(OneLineStore));
    EXPECT_EQ(FormatDataPacketXml(ds.dataPacket()), QByteArray(IndentedStore));

    ClientDataSet empty;
    optionsStore(empty);
    // With no rows, ROWDATA closes itself.
    EXPECT_TRUE(FormatDataPacketXml(empty.dataPacket()).endsWith("    <PARAMS/>\r\n  </METADATA>\r\n  <ROWDATA/>\r\n</DATAPACKET>\r\n"));
}

TEST_F(PacketTest, IndentedStoreReadsBackWithItsFields)
{
    ClientDataSet ds;
    // Reading the indented form and writing it out again gives the one-line form. Kinds and sizes
    // come from the metadata, and the cursor starts on record 1.
    ds.setData(IndentedStore);
    EXPECT_EQ(ds.dataPacket(), QByteArray(OneLineStore));
    ASSERT_EQ(ds.fieldCount(), 4);
    EXPECT_EQ(ds.fieldByName("Description")->kind(), FieldKind::String);
    EXPECT_EQ(ds.fieldByName("Description")->size(), 200);
    EXPECT_EQ(ds.fieldByName("Content")->kind(), FieldKind::Blob);
    EXPECT_EQ(ds.fieldByName("Content")->asString(), "SR");
    EXPECT_EQ(ds.recNo(), 1);
}

TEST_F(PacketTest, EveryKindGoesThereAndBack)
{
    ClientDataSet ds;
    FieldDef s = text("S", 10, true);
    declare(ds, {s, field("M", FieldKind::Memo), field("B", FieldKind::Blob), field("I2", FieldKind::SmallInt),
                 field("I4", FieldKind::Integer), field("L", FieldKind::Boolean), field("F", FieldKind::Float),
                 field("N", FieldKind::Bcd, 15, 4), field("D", FieldKind::Date), field("T", FieldKind::DateTime)});
    const QString memo = QString::fromUtf8("line1\r\nline2 \xC3\xBC \xF0\x9F\x98\x80");
    ds.append();
    ds.fields(0)->setAsString(QStringLiteral("a\tb\r\n\x01\"<&"));
    ds.fields(1)->setAsString(memo);
    ds.fields(2)->setAsBytes(QByteArray("\x00\x01\x02\xff", 4));
    ds.fields(3)->setAsInteger(-32768);
    ds.fields(4)->setAsInteger(2147483647);
    ds.fields(5)->setAsBoolean(true);
    ds.fields(6)->setAsFloat(0.1);
    ds.fields(7)->setAsString("-12345678901.2345");
    ds.fields(8)->setAsDateTime(DateTime(-1.0));
    // The fraction is 66615123 ms into the day, which is 18:30:15.123; it is written below as
    // T18:30:15123.
    ds.fields(9)->setAsDateTime(DateTime(45322.0 + (66615123.0 / 86400000.0)));
    ds.post();
    addRow(ds, {"x"});

    const QByteArray packet = ds.dataPacket();
    // Memo goes out as bin.hex with SUBTYPE Text, and the required flag appears as
    // required="true".
    EXPECT_TRUE(packet.contains(
        R"(<FIELD attrname="S" fieldtype="string" WIDTH="10" required="true"/>)"
        R"(<FIELD attrname="M" fieldtype="bin.hex" SUBTYPE="Text"/><FIELD attrname="B" fieldtype="bin.hex" SUBTYPE="Binary"/>)"
        R"(<FIELD attrname="I2" fieldtype="i2"/><FIELD attrname="I4" fieldtype="i4"/><FIELD attrname="L" fieldtype="boolean"/>)"
        R"(<FIELD attrname="F" fieldtype="r8"/><FIELD attrname="N" fieldtype="fixed" WIDTH="15" DECIMALS="4"/>)"
        R"(<FIELD attrname="D" fieldtype="date"/><FIELD attrname="T" fieldtype="dateTime"/></FIELDS>)"))
        << packet.constData();
    // Tab, CR, LF and control character 1 in text become numeric references; the memo is the
    // Base64 of its UTF-8 bytes; day -1.0 is written 18991229. The second row has only S, so every
    // other attribute is left out.
    EXPECT_TRUE(packet.contains(R"(<ROW S="a&#9;b&#13;&#10;&#1;&quot;&lt;&amp;" M=")" + memo.toUtf8().toBase64()
                                + R"(" B="AAEC/w==" I2="-32768" I4="2147483647" L="TRUE" F="0.1" N="-12345678901.2345" )"
                                  R"(D="18991229" T="20240131T18:30:15123"/><ROW S="x"/>)"))
        << packet.constData();

    ClientDataSet back;
    // Reading the re-indented packet must give back the same bytes, kinds, required flags and
    // values for both rows.
    back.setData(FormatDataPacketXml(packet));
    EXPECT_EQ(back.dataPacket(), packet);
    ASSERT_EQ(back.fieldCount(), ds.fieldCount());
    for (int f = 0; f < ds.fieldCount(); ++f) {
        EXPECT_EQ(back.fields(f)->def().kind, ds.fields(f)->def().kind) << f;
        EXPECT_EQ(back.fields(f)->def().required, ds.fields(f)->def().required) << f;
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(back.valueAt(r, f), ds.valueAt(r, f)) << f << " " << r;
    }
}

TEST_F(PacketTest, AnyWhitespaceBetweenElementsAndAttributes)
{
    ClientDataSet ds;
    // A byte order mark, single quotes, tabs, line breaks, spaces around "=" and a comment must
    // all be accepted.
    ds.setData("\xEF\xBB\xBF<?xml version='1.0'?>\n\t<DATAPACKET\tVersion = '2.0' >\r"
               "<METADATA> <FIELDS>\n<FIELD  attrname='A'\nfieldtype='i4' /></FIELDS><!-- note --><PARAMS/>\n</METADATA>"
               "<ROWDATA>\n\n<ROW A='5'/>\t</ROWDATA>  </DATAPACKET>\n\n");
    EXPECT_EQ(column(ds, "A"), QStringList{"5"});
}

TEST_F(PacketTest, RowStates)
{
    const QByteArray head = R"(<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="A" fieldtype="i4"/></FIELDS></METADATA><ROWDATA>)";
    ClientDataSet ds;
    // Rows with RowState 2 and 6 are not loaded; those with 4 or no RowState are.
    ds.setData(head + R"(<ROW RowState="4" A="1"/><ROW RowState="2" A="2"/><ROW RowState="6" A="3"/><ROW A="4"/></ROWDATA></DATAPACKET>)");
    EXPECT_EQ(column(ds, "A"), (QStringList{"1", "4"}));
    // RowState 8 makes the whole packet fail with the change-log message.
    EXPECT_EQ(messageOf<EDatabaseError>([&] { ds.setData(head + R"(<ROW RowState="8" A="1"/></ROWDATA></DATAPACKET>)"); }),
              "Cannot read the data packet: row 1 belongs to a change log of edited records, which is not supported");
}

struct DamagedCase {
    const char *name;
    QByteArray packet;
    const char *message;   // after "Cannot read the data packet: "
};

// Builds a minimal packet from the FIELD elements and ROW elements passed in.
QByteArray withField(const char *fieldXml, const char *rowXml = "")
{
    return QByteArray(R"(<DATAPACKET Version="2.0"><METADATA><FIELDS>)") + fieldXml + "</FIELDS><PARAMS/></METADATA><ROWDATA>"
            + rowXml + "</ROWDATA></DATAPACKET>";
}

class DamagedPacket : public TableTest, public ::testing::WithParamInterface<DamagedCase> {};

// A failed read must leave the earlier field and row in place, so each case checks that "kept"
// survived.
TEST_P(DamagedPacket, FailsAndLeavesTheTableAsItWas)
{
    ClientDataSet ds;
    declare(ds, {text("KEEP", 10)});
    addRow(ds, {"kept"});
    const QString message = messageOf<EDatabaseError>([&] { ds.setData(GetParam().packet); });
    EXPECT_EQ(message, QStringLiteral("Cannot read the data packet: ") + QString::fromUtf8(GetParam().message));
    EXPECT_EQ(ds.fieldCount(), 1);
    EXPECT_EQ(column(ds, "KEEP"), QStringList{"kept"});
}

// Lines and columns count from 1, and so do field and row numbers; an empty ROW still counts, so
// SmallIntRange fails at row 2. Field names are compared without case, so 'a' repeats 'A'. Extra
// decimals are refused here, not rounded as they are on a field write.
INSTANTIATE_TEST_SUITE_P(
    Packets, DamagedPacket,
    ::testing::Values(
        DamagedCase{"Empty", "", "no root element (line 1, column 1)"},
        DamagedCase{"NotXml", "Name=Value\r\n", "text outside the root element (line 1, column 1)"},
        DamagedCase{"NotUtf8", "<DATAPACKET \xff/>", "the text is not valid UTF-8"},
        DamagedCase{"DeclarationWithoutVersion", "<?xml ?><DATAPACKET/>", "XML declaration without a version (line 1, column 9)"},
        DamagedCase{"WrongRoot", "<?xml version=\"1.0\"?>\n<PACKET/>", "the root element is 'PACKET', not 'DATAPACKET'"},
        DamagedCase{"Unclosed", "<DATAPACKET><METADATA>", "element 'METADATA' is not closed (line 1, column 23)"},
        DamagedCase{"Mismatched", "<DATAPACKET>\n<METADATA></FIELDS>", "end tag 'FIELDS' does not match 'METADATA' (line 2, column 20)"},
        DamagedCase{"DocumentType", "<!DOCTYPE x [<!ENTITY a 'b'>]><DATAPACKET/>", "document type declarations are not accepted (line 1, column 1)"},
        DamagedCase{"UnknownEntity", "<DATAPACKET Version=\"&v;\"/>", "unknown entity reference (line 1, column 23)"},
        DamagedCase{"TextContent", "<DATAPACKET>x</DATAPACKET>", "text inside element 'DATAPACKET' (line 1, column 13)"},
        DamagedCase{"NoMetadata", "<DATAPACKET><ROWDATA/></DATAPACKET>", "unexpected element 'ROWDATA' in DATAPACKET"},
        DamagedCase{"NoAttrName", withField(R"(<FIELD fieldtype="i4"/>)"), "field 1 has no attrname"},
        DamagedCase{"UnknownFieldType", withField(R"(<FIELD attrname="X" fieldtype="nested"/>)"), "field 'X' has an unknown fieldtype \"nested\""},
        DamagedCase{"NoWidth", withField(R"(<FIELD attrname="S" fieldtype="string"/>)"), "field 'S' has no WIDTH"},
        DamagedCase{"TwiceDeclared", withField(R"(<FIELD attrname="A" fieldtype="i4"/><FIELD attrname="a" fieldtype="i2"/>)"), "field 'a' is declared twice"},
        DamagedCase{"TextTooLong", withField(R"(<FIELD attrname="S" fieldtype="string" WIDTH="3"/>)", R"(<ROW S="abcd"/>)"),
                    "row 1: \"abcd\" is not a valid text value for field 'S'"},
        DamagedCase{"NotAnInteger", withField(R"(<FIELD attrname="I" fieldtype="i4"/>)", R"(<ROW I="1.5"/>)"),
                    "row 1: \"1.5\" is not a valid 32-bit integer value for field 'I'"},
        DamagedCase{"SmallIntRange", withField(R"(<FIELD attrname="I" fieldtype="i2"/>)", R"(<ROW/><ROW I="40000"/>)"),
                    "row 2: \"40000\" is not a valid 16-bit integer value for field 'I'"},
        DamagedCase{"BadBase64", withField(R"(<FIELD attrname="B" fieldtype="bin.hex" SUBTYPE="Binary"/>)", R"(<ROW B="QQ=A"/>)"),
                    "row 1: \"QQ=A\" is not a valid Base64 value for field 'B'"},
        DamagedCase{"BadDate", withField(R"(<FIELD attrname="D" fieldtype="date"/>)", R"(<ROW D="20240230"/>)"),
                    "row 1: \"20240230\" is not a valid date value for field 'D'"},
        DamagedCase{"TooManyPlaces", withField(R"(<FIELD attrname="N" fieldtype="fixed" WIDTH="15" DECIMALS="2"/>)", R"(<ROW N="1.234"/>)"),
                    "row 1: \"1.234\" is not a valid fixed-point value for field 'N'"},
        DamagedCase{"UnknownColumn", withField(R"(<FIELD attrname="A" fieldtype="i4"/>)", R"(<ROW A="1" X="2"/>)"),
                    "row 1 has a value for the unknown field 'X'"}),
    [](const auto &info) { return std::string(info.param.name); });

// A text attribute that is present and empty is an empty text, one that is
// missing is no value; both go back out as they came. Blobs know no empty value.
TEST_F(PacketTest, EmptyTextAndNoValueStayApart)
{
    // S and M are text, B is a blob; the first row has all three present and empty, and the second
    // row has none.
    const QByteArray packet = withField(
        R"(<FIELD attrname="S" fieldtype="string" WIDTH="5"/><FIELD attrname="M" fieldtype="bin.hex" SUBTYPE="Text"/>)"
        R"(<FIELD attrname="B" fieldtype="bin.hex" SUBTYPE="Binary"/>)",
        R"(<ROW S="" M="" B=""/><ROW/>)");
    ClientDataSet ds;
    ds.setData(packet);
    ASSERT_EQ(ds.recordCount(), 2);
    for (const char *name : {"S", "M"}) {
        SCOPED_TRACE(name);
        Field *f = ds.fieldByName(name);
        ds.first();
        EXPECT_FALSE(f->isNull());
        EXPECT_EQ(f->value(), Variant(QString()));
        EXPECT_EQ(f->value().type(), VarType::BStr);
        EXPECT_EQ(f->asString(), QString());
        ds.next();
        EXPECT_TRUE(f->isNull());
        EXPECT_EQ(f->value().type(), VarType::Null);
    }
    ds.first();
    // An empty blob attribute loads as null and is left out when the packet is written, while S
    // and M go back out as empty attributes.
    EXPECT_TRUE(ds.fieldByName("B")->isNull());
    EXPECT_TRUE(ds.dataPacket().endsWith(R"(<ROWDATA><ROW S="" M=""/><ROW/></ROWDATA></DATAPACKET>)")) << ds.dataPacket().constData();

    ClientDataSet back;
    back.setData(FormatDataPacketXml(ds.dataPacket()));
    // The formatted packet reads back to exactly the same bytes, so the difference between empty
    // and missing survives both forms.
    EXPECT_EQ(back.dataPacket(), ds.dataPacket());

    // Editing another field keeps the empty text; assigning an empty text makes it no value.
    ds.first();
    ds.edit();
    ds.fieldByName("B")->setAsBytes("x");
    ds.post();
    EXPECT_FALSE(ds.fieldByName("S")->isNull());
    ds.edit();
    ds.fieldByName("S")->setAsString("");
    ds.fieldByName("M")->setValue(Variant(QString()));
    ds.post();
    // Both a blank setAsString and an empty QString value store null, as on any field write.
    EXPECT_TRUE(ds.fieldByName("S")->isNull());
    EXPECT_TRUE(ds.fieldByName("M")->isNull());
}

TEST_F(PacketTest, SetEmptyTextGivesAnEmptyAttributeToTextFieldsOnly)
{
    ClientDataSet ds;
    declare(ds, {text("S", 5, true), field("M", FieldKind::Memo), field("I", FieldKind::Integer)});
    // setEmptyText needs Edit or Insert state and works only on text fields; the Integer field is
    // refused.
    EXPECT_EQ(messageOf<EDatabaseError>([&] { ds.fieldByName("S")->setEmptyText(); }), "Dataset not in edit or insert mode");
    ds.append();
    ds.fieldByName("S")->setEmptyText();
    ds.fieldByName("M")->setEmptyText();
    EXPECT_EQ(messageOf<EDatabaseError>([&] { ds.fieldByName("I")->setEmptyText(); }), "Field 'I' does not hold text");
    ds.post();   // an empty text is a value for the required check
    EXPECT_FALSE(ds.fieldByName("S")->isNull());
    EXPECT_TRUE(ds.dataPacket().endsWith(R"(<ROWDATA><ROW S="" M=""/></ROWDATA></DATAPACKET>)")) << ds.dataPacket().constData();
}

TEST(FormatDataPacketXml, ReindentsAnyElementTree)
{
    // Re-indenting keeps the declaration, drops comments, processing instructions and
    // whitespace-only text, and writes attributes with double quotes and escaped ampersands.
    EXPECT_EQ(FormatDataPacketXml("<?xml version=\"1.0\" standalone=\"yes\"?><!-- c --><A x='1 &amp; 2'><B/><C> <D/></C><?pi data?></A>"),
              QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<A x=\"1 &amp; 2\">\r\n  <B/>\r\n  <C>\r\n    <D/>\r\n  </C>\r\n</A>\r\n"));
    // No declaration is added when the input has none.
    EXPECT_EQ(FormatDataPacketXml("<A/>"), QByteArray("<A/>\r\n"));
    // An element that is never closed makes formatting throw instead of returning text.
    EXPECT_THROW(FormatDataPacketXml("<A>"), EDatabaseError);
}

TEST_F(PacketTest, Files)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath("KestrovaMirandelImpOptions");
    ClientDataSet ds;
    // A missing file gives an open error with the path in native separators, and the failed load
    // does not create the file.
    EXPECT_EQ(messageOf<EFOpenError>([&] { ds.loadFromFile(missing); }),
              QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(QDir::toNativeSeparators(missing)));
    EXPECT_FALSE(QFile::exists(missing));

    optionsStore(ds);
    addRow(ds, {"1", "String", "TaxCodeSR", "SR"});
    ds.saveToFile(missing);
    ClientDataSet back;
    back.loadFromFile(missing);
    EXPECT_EQ(back.dataPacket(), ds.dataPacket());
    // Saving into a folder that does not exist is a create error.
    EXPECT_THROW(ds.saveToFile(dir.filePath("no/such/folder/file")), EFCreateError);
}

} // namespace
