#pragma once
// One open company database: what the server's members do to it. The
// automation objects and the admin tool both work through this class.
// Invariant: a document is written whole (master, lines, ledger entry) in one
// transaction, or not at all.
#include "bizapp/ResultSet.h"
#include "bizapp/Schema.h"
#include "bizapp/Sql.h"
#include "platform/core/Variant.h"
#include "platform/dataset/ClientDataSet.h"

#include <QString>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bizapp {

// Field values by column name, each already of its column's kind (see
// Company::documentFields), in the order they were first given.
using FieldValues = std::vector<std::pair<QString, plat::Variant>>;

struct DocumentDraft {
    QString type;                       // SL_SO, SL_IV or SL_CN
    FieldValues master;
    std::vector<FieldValues> lines;
};

struct PostedLine {
    int seq = 0;
    FieldValues values;                 // every column of the line table but the keys
};

struct PostedDocument {
    QString type;
    int64_t docKey = 0;
    FieldValues values;                 // every column of the master table but DocKey
    std::vector<PostedLine> lines;
};

class Company {
public:
    // Opens an existing company database; ServerError when there is none.
    explicit Company(const QString &dbPath);

    Connection &connection() { return m_db; }

    // Executes the text as given; the packet of its (last) query, Empty when
    // it held no query. ServerError with SQLite's message when it is refused.
    plat::Variant executeToPacket(const QString &sql);

    // The fields a business object's dataset offers: the master table's
    // columns without DocAmt (which the server works out), or the line
    // table's without Seq (which the server numbers).
    std::vector<plat::FieldDef> documentFields(const QString &docType, bool lines);

    // Stores the document; returns its DocKey. Refuses, naming the value, an
    // empty or used document number, an unknown customer and an unknown or
    // empty item code. DocKey and DtlKey values given are placeholders: the
    // server assigns the keys. A line without Amount but with UnitPrice gets
    // Amount = Qty x UnitPrice to 2 places (halves to even); DocAmt is the sum
    // of the lines' Amount.
    int64_t saveDocument(const DocumentDraft &draft);

    // Every column of a table as a field (from its declared type), read once
    // per connection.
    const std::vector<plat::FieldDef> &tableFields(const QString &table);

    // Every posted document, by type (SL_SO, SL_IV, SL_CN) and then DocKey.
    std::vector<PostedDocument> documents();

private:
    // The statement of the text, prepared on first use and kept with the
    // connection; reset when the guard that runs it ends.
    class Reused {
    public:
        explicit Reused(Statement &st) : m_st(st) {}
        ~Reused() { m_st.reset(); }
        Reused(const Reused &) = delete;
        Reused &operator=(const Reused &) = delete;
        Statement &operator*() const { return m_st; }
        Statement *operator->() const { return &m_st; }

    private:
        Statement &m_st;
    };
    Reused prepared(const QString &sql);
    bool rowExists(const QString &sql, const QString &value);
    int64_t insertRow(const QString &table, const FieldValues &given, const FieldValues &server);

    Connection m_db;
    // For the life of the connection: the tables' columns and the
    // statements of saving, so that a save prepares nothing.
    std::unordered_map<QString, std::vector<plat::FieldDef>> m_tableFields;
    std::unordered_map<QString, std::unique_ptr<Statement>> m_statements;
};

// Product of two decimals rounded half-even to scale; ServerError on overflow.
plat::Bcd multiplyBcd(const plat::Bcd &a, const plat::Bcd &b, int scale);

} // namespace bizapp
