#pragma once
// The company database: its tables, the demo company, and the two forms of the
// IsActive columns. From build 860 the accounting product keeps IsActive as a
// Boolean (declared BOOLEAN, stored 0/1, so "WHERE IsActive" works); older
// builds keep a one-character 'T'/'F' text.
#include "bizapp/Sql.h"

#include <QString>
#include <QStringList>

namespace bizapp {

inline constexpr int FirstBooleanBuild = 860;

enum class BooleanForm { Boolean, Text };
BooleanForm booleanFormForBuild(int buildNo);
QString booleanFormName(BooleanForm form);          // "Boolean" / "T/F text"

// The document types the server's business objects create, in listing order.
QStringList documentTypes();                        // SL_SO, SL_IV, SL_CN
QString detailTableOf(const QString &docType);      // SL_IVDTL ...
QString customerLedgerOf(const QString &docType);   // AR_IV, AR_CN; empty for SL_SO
// The table name spelt as the server keeps it, or empty when it is no document type.
QString canonicalDocumentType(const QString &name);

struct DemoOptions {
    BooleanForm form = BooleanForm::Boolean;
    // An older company keeps its profile in PROFILE instead of SY_PROFILE.
    bool oldProfileTable = false;
};

// Replaces whatever the database holds by the demo company (one transaction).
void createDemoCompany(Connection &db, const DemoOptions &options);

// The form the company's IsActive columns have now (from their declared type).
BooleanForm booleanFormOf(Connection &db);
// Rebuilds the tables with IsActive columns in the other form, keeping every
// row and turning true/'T' into 'T'/1 and the rest into 'F'/0. No-op when the
// company has that form already.
void convertBooleanForm(Connection &db, BooleanForm form);

} // namespace bizapp
