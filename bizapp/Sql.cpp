/*
 * Wraps the SQLite C API for the server. A Connection opens the database file and runs text that
 * takes no parameters. A Statement prepares one statement from a UTF-8 buffer at a byte offset, is
 * bound, stepped and read column by column. A Transaction brackets work between BEGIN IMMEDIATE
 * and COMMIT or ROLLBACK. Statement text is checked for a NUL before SQLite sees it, and failures
 * of open, exec, prepare, bind and step become a ServerError carrying SQLite's message. A
 * Statement keeps a reference to its Connection, so the Connection must outlive it.
 */
#include "bizapp/Sql.h"

#include <sqlite3.h>

#include <cstring>

namespace bizapp {

namespace {

QString errorOf(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// SQLite reads statement text only up to a NUL: what follows would be cut
// off without a word, or leave a literal open. Such text is not run at all.
void refuseNul(const char *text, qsizetype size)
{
    const void *nul = std::memchr(text, 0, size_t(size));
    if (!nul)
        return;
    // The position is counted in decoded characters, not bytes: for the bytes of "é;" followed by
    // a NUL, the NUL is at byte 3, the prefix decodes to 2 characters, and the message names
    // character 3.
    const qsizetype at = QString::fromUtf8(text, static_cast<const char *>(nul) - text).size();
    throw ServerError(QStringLiteral("The statement holds a NUL character (character %1 of its text), which SQL "
                                     "text cannot hold; it was not run")
                          .arg(at + 1));
}

} // namespace

Connection::Connection(const QString &path, bool create) : m_path(path)
{
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still hands back a handle that carries the message and must be
        // closed; only without a handle is the bare result code described.
        const QString msg = m_db ? errorOf(m_db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw ServerError(QStringLiteral("Cannot open the company database \"%1\": %2").arg(path, msg));
    }
    sqlite3_extended_result_codes(m_db, 1);
    // A call that finds the database locked by another connection keeps retrying for up to 10000
    // ms before it fails.
    sqlite3_busy_timeout(m_db, 10000);
    // Foreign-key enforcement is a per-connection setting, so it must be switched on after every
    // open.
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    exec(QStringLiteral("PRAGMA journal_mode = WAL"));
}

Connection::~Connection()
{
    sqlite3_close_v2(m_db);
}

void Connection::exec(const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    refuseNul(utf8.constData(), utf8.size());
    char *err = nullptr;
    if (sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // sqlite3_exec allocates its own copy of the message, which sqlite3_free must release; the
        // connection's message is the fallback when none was given.
        const QString msg = err ? QString::fromUtf8(err) : errorOf(m_db);
        sqlite3_free(err);
        throw ServerError(msg);
    }
}

int64_t Connection::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }
int Connection::changes() const { return sqlite3_changes(m_db); }

Statement::Statement(Connection &db, const QString &sql) : Statement(db, sql.toUtf8(), 0) {}

Statement::Statement(Connection &db, const QByteArray &utf8, int offset) : m_db(db)
{
    const char *start = utf8.constData() + offset;
    refuseNul(start, utf8.size() - offset);
    const char *tail = nullptr;
    // The length is passed explicitly, and only the first statement found from start is compiled.
    const int rc = sqlite3_prepare_v2(db.handle(), start, int(utf8.size() - offset), &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        const QString msg = errorOf(db.handle());
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw ServerError(msg);
    }
    // The tail is measured from the start of the whole buffer, not from offset, so it can be
    // passed back as the next offset: "SELECT 1; SELECT 2" prepared at 0 gives 9. Text holding
    // only blanks or comments leaves m_stmt null.
    m_tail = tail ? int(tail - utf8.constData()) : int(utf8.size());
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK)
        throw ServerError(errorOf(m_db.handle()));
}

Statement &Statement::bind(int index, const QString &text)
{
    const QByteArray u = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because u is destroyed
    // when this method returns.
    check(sqlite3_bind_text(m_stmt, index, u.constData(), int(u.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement &Statement::bind(int index, int64_t value)
{
    check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    check(sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

Statement &Statement::bindBlob(int index, const QByteArray &bytes)
{
    check(sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement &Statement::bindNull(int index)
{
    check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

bool Statement::step()
{
    // A statement prepared from blanks or comments has no handle and yields no rows, so run() on
    // it does nothing.
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw ServerError(errorOf(m_db.handle()));
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    // Rewinds the statement so it can run again, and sets every parameter back to NULL so that a
    // value bound for one run cannot carry into the next.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }

QString Statement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QString Statement::columnDeclType(int i) const
{
    const char *t = sqlite3_column_decltype(m_stmt, i);
    return t ? QString::fromUtf8(t) : QString();
}

int Statement::columnType(int i) const { return sqlite3_column_type(m_stmt, i); }

QString Statement::text(int i) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    // The byte count is read after the text, so the whole value is kept even if it holds a NUL; a
    // NULL column gives a null QString.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i)) : QString();
}

int64_t Statement::integer(int i) const { return sqlite3_column_int64(m_stmt, i); }
double Statement::real(int i) const { return sqlite3_column_double(m_stmt, i); }

QByteArray Statement::blob(int i) const
{
    const void *p = sqlite3_column_blob(m_stmt, i);
    return p ? QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(m_stmt, i)) : QByteArray();
}

bool Statement::isNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }

Transaction::Transaction(Connection &db) : m_db(db)
{
    // IMMEDIATE takes the write lock at once, so a conflict with another writer shows here, after
    // the busy timeout, rather than at the first write.
    m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    // A destructor cannot raise; the error that brought us here is on its way
    // already, and when SQLite has rolled back by itself (disk full, I/O
    // error) this ROLLBACK finds no transaction, which is harmless.
    if (!m_done && !sqlite3_get_autocommit(m_db.handle()))
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    m_db.exec(QStringLiteral("COMMIT"));
    // m_done is set only after COMMIT succeeds, so after a failed COMMIT the destructor still
    // rolls back.
    m_done = true;
}

} // namespace bizapp
