#pragma once
// A small wrapper of one SQLite database file: statements with bound parameters only (no
// text is ever spliced into SQL), RAII for handles, KwError on failure. Not thread-safe:
// the owner serialises access.

#include <QByteArray>
#include <QString>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement {
public:
  SqliteStatement(sqlite3 *db, const char *sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement &) = delete;
  SqliteStatement &operator=(const SqliteStatement &) = delete;

  // Parameters are numbered from 1.
  SqliteStatement &bind(int index, const QString &text);
  SqliteStatement &bind(int index, qint64 value);
  SqliteStatement &bind(int index, int value) { return bind(index, qint64(value)); }
  SqliteStatement &bindBlob(int index, const QByteArray &bytes);
  // Steps once: true when a row is available.
  bool step();
  // Runs to completion (statements without rows).
  void run();

  QString text(int column) const;
  qint64 integer(int column) const;
  QByteArray blob(int column) const;

private:
  sqlite3 *m_db;
  sqlite3_stmt *m_stmt = nullptr;
};

class SqliteDb {
public:
  explicit SqliteDb(const QString &path);
  ~SqliteDb();
  SqliteDb(const SqliteDb &) = delete;
  SqliteDb &operator=(const SqliteDb &) = delete;

  void exec(const char *sql);
  SqliteStatement prepare(const char *sql) { return SqliteStatement(m_db, sql); }
  qint64 changes() const;
  // The rowid of the last row inserted.
  qint64 lastInsertRowId() const;
  // Runs a statement list in one transaction: BEGIN IMMEDIATE, work, COMMIT; a KwError or
  // any other exception of work rolls it back and goes on.
  void transaction(const std::function<void()> &work);
  // Called with a statement's SQL text before it runs (each statement of exec too, BEGIN
  // and COMMIT included). Tests end the process there to try a crash at every statement;
  // the hook must not throw. Empty: none.
  void setStatementHook(std::function<void(const char *sql)> hook);

private:
  sqlite3 *m_db = nullptr;
  std::function<void(const char *)> m_statementHook;
};
