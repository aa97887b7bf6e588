/*
 * Builds the field lists of an import window's documents table and lines table, each once, in
 * function-local statics. Three small helpers fill a FieldDef: a sized text field, a BCD number
 * with precision and scale, or a field of another kind with no size. The Create functions hand the
 * matching list to create, which rebuilds the table's fields in list order and opens it empty.
 * Every later call returns the same list, so the order written here is the order of the columns.
 */
#include "import/ImportTables.h"

namespace imp {

namespace {

using plat::FieldDef;
using plat::FieldKind;

// The size is the width in characters. The label goes to displayLabel and is empty unless one is
// given, as "Company" is for CODE.
FieldDef text(const char *name, int size, const char *label = "")
{
    FieldDef d;
    d.name = QString::fromLatin1(name);
    d.kind = FieldKind::String;
    d.size = size;
    d.displayLabel = QString::fromLatin1(label);
    return d;
}

// The precision goes into size and the scale into scale, so bcd("DOCAMT", 16, 2) is a 16-digit
// number with 2 decimals.
FieldDef bcd(const char *name, int precision, int scale)
{
    FieldDef d;
    d.name = QString::fromLatin1(name);
    d.kind = FieldKind::Bcd;
    d.size = precision;
    d.scale = scale;
    return d;
}

// Only the name and kind are set; size and scale keep whatever FieldDef starts with.
FieldDef plain(const char *name, FieldKind kind)
{
    FieldDef d;
    d.name = QString::fromLatin1(name);
    d.kind = kind;
    return d;
}

std::vector<FieldDef> makeDocumentFields()
{
    return {
        text("Checked", 1),
        plain("Status", FieldKind::Memo),
        plain("DocKey", FieldKind::Integer),
        text("DOCNO", 20),
        text("DOCNOEX", 20),
        plain("DOCDATE", FieldKind::Date),
        plain("POSTDATE", FieldKind::Date),
        text("CODE", 10, "Company"),
        text("COMPANYNAME", 100),
        text("ADDRESS1", 40),
        text("ADDRESS2", 40),
        text("ADDRESS3", 40),
        text("ADDRESS4", 40),
        text("PHONE1", 30),
        text("FAX1", 30),
        text("ATTENTION", 70),
        text("AREA", 10),
        text("AGENT", 10),
        text("PROJECT", 20, "Project"),
        text("TERMS", 10),
        text("CURRENCYCODE", 6),
        bcd("CURRENCYRATE", 14, 6),
        text("DESCRIPTION", 150),
        text("HADDS", 1),
        bcd("DOCAMT", 16, 2),
        text("VALIDITY", 150),
        text("DELIVERYTERM", 150),
        text("CC", 150),
        text("DOCREF1", 25),
        text("DOCREF2", 25),
        text("DOCREF3", 25),
        text("DOCREF4", 25),
        text("BRANCHNAME", 100),
        text("DADDRESS1", 40),
        text("DADDRESS2", 40),
        text("DADDRESS3", 40),
        text("DADDRESS4", 40),
        text("DATTENTION", 70),
        text("DPHONE1", 30),
        text("DFAX1", 30),
        text("TRANSFERABLE", 1),
        bcd("D_AMOUNT", 16, 2),
        text("P_PAYMENTMETHOD", 10),
        text("P_CHEQUENUMBER", 20),
        bcd("P_BANKCHARGE", 16, 2),
        bcd("P_AMOUNT", 16, 2),
    };
}

std::vector<FieldDef> makeLineFields()
{
    // DOCNO of a line is marked required, since the window ties each line to its document through
    // this field.
    FieldDef docNo = text("DOCNO", 20);
    docNo.required = true;
    // QTY_CA is the only field in either list that is given a display width.
    FieldDef qtyCases = bcd("QTY_CA", 15, 4);
    qtyCases.displayWidth = 16;
    return {
        text("CHECKED", 1),
        text("STATUS", 50),
        plain("DTLKEY", FieldKind::Integer),
        plain("DOCKEY", FieldKind::Integer),
        docNo,
        plain("SEQ", FieldKind::SmallInt),
        text("PROJECT", 20),
        text("DESCRIPTION", 80),
        text("STYLEID", 5),
        text("NUMBER", 5),
        text("ITEMCODE", 30),
        text("LOCATION", 20),
        text("DESCRIPTION2", 200),
        qtyCases,
        bcd("QTY_PCS", 15, 4),
        bcd("QTY", 15, 4),
        text("UOM", 10),
        bcd("RATE", 15, 4),
        bcd("SUOMQTY", 15, 4),
        bcd("UNITPRICE", 15, 4),
        plain("DELIVERYDATE", FieldKind::Date),
        text("DISC", 20),
        text("TAX", 10),
        bcd("TAXAMT", 15, 2),
        text("REMARK1", 200),
        text("REMARK2", 200),
        bcd("AMOUNT", 15, 2),
        text("ACCOUNT", 10),
        bcd("AMOUNTWITHTAX", 15, 2),
    };
}

// The table must be closed before its fields are cleared. createDataSet then opens it with no
// rows, and the field order is the order of defs.
void create(plat::ClientDataSet &table, const std::vector<FieldDef> &defs)
{
    table.close();
    table.clearFields();
    for (const FieldDef &d : defs)
        table.addField(d);
    table.createDataSet();
}

} // namespace

const std::vector<FieldDef> &DocumentFieldDefs()
{
    // The local static is built on the first call only (thread-safe since C++11), and the
    // reference stays valid for the rest of the program.
    static const std::vector<FieldDef> defs = makeDocumentFields();
    return defs;
}

const std::vector<FieldDef> &LineFieldDefs()
{
    static const std::vector<FieldDef> defs = makeLineFields();
    return defs;
}

void CreateDocumentsTable(plat::ClientDataSet &table)
{
    create(table, DocumentFieldDefs());
}

void CreateLinesTable(plat::ClientDataSet &table)
{
    create(table, LineFieldDefs());
}

} // namespace imp
