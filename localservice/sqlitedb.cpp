/*
 * Wraps a SQLite connection and its prepared statements, and raises SQLite's failures with its own
 * message text. A statement is prepared, bound, then stepped; the column readers give the row of
 * the last step that returned true. There is no reset, so parameters have to be bound before the
 * first step. Statements must be destroyed before their SqliteDb closes the connection.
 */
#include "localservice/sqlitedb.h"

#include "foundation/kwerror.h"

#include <sqlite3.h>

namespace {

[[noreturn]] void fail(sqlite3 *db, const char *what) {
  kwRaise(QStringLiteral("SQLite %1: %2")
              .arg(QLatin1String(what), QString::fromUtf8(db ? sqlite3_errmsg(db) : "no db")));
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql) : m_db(db) {
  if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
    fail(db, "prepare");
}

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(m_stmt);
}

SqliteStatement &SqliteStatement::bind(int index, const QString &text) {
  const QByteArray utf8 = text.toUtf8();
  // SQLITE_TRANSIENT makes SQLite copy the bytes, as utf8 is gone when bind returns.
  if (sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) !=
      SQLITE_OK)
    fail(m_db, "bind");
  return *this;
}

SqliteStatement &SqliteStatement::bind(int index, qint64 value) {
  if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
    fail(m_db, "bind");
  return *this;
}

SqliteStatement &SqliteStatement::bindBlob(int index, const QByteArray &bytes) {
  if (sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
    fail(m_db, "bind");
  return *this;
}

bool SqliteStatement::step() {
  const int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_ROW)
    return true;
  if (rc == SQLITE_DONE)
    return false;
  fail(m_db, "step");
}

void SqliteStatement::run() {
  while (step()) {
  }
}

QString SqliteStatement::text(int column) const {
  const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
  // The byte count is asked for after the text, so it counts UTF-8 bytes. An SQL NULL gives a null
  // QString.
  return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
}

qint64 SqliteStatement::integer(int column) const {
  return sqlite3_column_int64(m_stmt, column);
}

QByteArray SqliteStatement::blob(int column) const {
  // SQLite gives a null pointer for a zero-length blob too, so it reads the same as NULL.
  const void *p = sqlite3_column_blob(m_stmt, column);
  return p ? QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(m_stmt, column))
           : QByteArray();
}

SqliteDb::SqliteDb(const QString &path) {
  if (sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    QString why = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory");
    // A failed open can still leave a handle, and the destructor does not run when a constructor
    // throws, so it is closed here. The message is copied first because it belongs to the handle.
    sqlite3_close(m_db);
    m_db = nullptr;
    kwRaise(QStringLiteral("SQLite open %1: %2").arg(path, why));
  }
  sqlite3_busy_timeout(m_db, 5000);
}

SqliteDb::~SqliteDb() {
  sqlite3_close(m_db);
}

void SqliteDb::exec(const char *sql) {
  char *err = nullptr;
  if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    const QString why = QString::fromUtf8(err ? err : "?");
    sqlite3_free(err);
    kwRaise(QStringLiteral("SQLite exec: ") + why);
  }
}

qint64 SqliteDb::changes() const {
  return sqlite3_changes(m_db);
}

qint64 SqliteDb::lastInsertRowId() const {
  return sqlite3_last_insert_rowid(m_db);
}

void SqliteDb::transaction(const std::function<void()> &work) {
  // Stands outside the try because a failed BEGIN leaves nothing to roll back. A nested call fails
  // here, since SQLite does not nest BEGIN.
  exec("BEGIN IMMEDIATE");
  try {
    work();
    exec("COMMIT");
  } catch (...) {
    // Called directly instead of through exec, so that a failing rollback cannot replace the
    // exception being rethrown.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void SqliteDb::setStatementHook(std::function<void(const char *sql)> hook) {
  m_statementHook = std::move(hook);
  if (!m_statementHook) {
    sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
    return;
  }
  // SQLite keeps this as the context; the pointer stays valid because a SqliteDb cannot be copied
  // or moved.
  sqlite3_trace_v2(
      m_db, SQLITE_TRACE_STMT,
      [](unsigned, void *context, void *statement, void *) -> int {
        const auto *self = static_cast<SqliteDb *>(context);
        if (self->m_statementHook)
          self->m_statementHook(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
        return 0;
      },
      this);
}
