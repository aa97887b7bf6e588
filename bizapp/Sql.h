#pragma once
// Thin RAII layer over the SQLite C API for the stand-in server: one connection,
// prepared statements with bound parameters, and a transaction guard that rolls
// back unless committed. Every failure raises ServerError with SQLite's message.
// Statement text is passed at its full length; text holding a NUL, which
// SQLite would read only up to there, is refused before any of it runs.
#include "bizapp/ServerError.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

namespace bizapp {

class Connection {
public:
    // Opens (creating when asked) the database file; WAL journal, foreign keys
    // on, and a busy timeout so that two server objects can share one company.
    Connection(const QString &path, bool create);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return m_db; }
    const QString &path() const { return m_path; }
    // Runs statements that take no parameters and return nothing of interest.
    void exec(const QString &sql);
    int64_t lastInsertRowId() const;
    int changes() const;

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
};

class Statement {
public:
    // Prepares the first statement of sql; tail() gives what follows it.
    Statement(Connection &db, const QString &sql);
    Statement(Connection &db, const QByteArray &utf8, int offset);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isEmpty() const { return m_stmt == nullptr; }   // only blanks or comments
    int tailOffset() const { return m_tail; }            // byte offset after this statement

    Statement &bind(int index, const QString &text);    // 1-based
    Statement &bind(int index, int64_t value);
    Statement &bind(int index, double value);
    Statement &bindBlob(int index, const QByteArray &bytes);
    Statement &bindNull(int index);

    bool step();                                         // true while a row is ready
    void run();                                          // steps to the end
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    QString columnDeclType(int i) const;                 // empty for an expression
    int columnType(int i) const;                         // SQLITE_INTEGER, ...
    QString text(int i) const;
    int64_t integer(int i) const;
    double real(int i) const;
    QByteArray blob(int i) const;
    bool isNull(int i) const;

    sqlite3_stmt *handle() const { return m_stmt; }

private:
    void check(int rc) const;
    Connection &m_db;
    sqlite3_stmt *m_stmt = nullptr;
    int m_tail = 0;
};

// BEGIN IMMEDIATE on construction; ROLLBACK on destruction unless commit() ran.
class Transaction {
public:
    explicit Transaction(Connection &db);
    ~Transaction();
    void commit();

private:
    Connection &m_db;
    bool m_done = false;
};

} // namespace bizapp
