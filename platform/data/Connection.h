// A connection to a Firebird database: the embedded engine for a plain file path, a server for
// "host:path" or "host/port:path". Text is UTF-8 on our side; the server converts to the database's
// character set.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/Value.h"

namespace platform::data {

class TSQLConnection;

// An explicit transaction. Statements of the connection run in the newest active transaction; the
// guard rolls back unless Commit was called. Closing the connection rolls back its open transactions;
// a guard left after that (or after the connection is gone) does nothing. A transaction that starts
// soon after the connection's last commit is committed with a commit retaining, and the next one
// takes what the server goes on with (see Connection.cpp): the same commit and parameters, one
// request fewer; such a chain lasts at most half a second.
class TTransaction {
 public:
  ~TTransaction();
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;

  void Commit();    // raises EFirebirdError when the server refuses; the transaction is then rolled back
  void Rollback();  // never raises
  bool Active() const { return active_; }

 private:
  friend class TSQLConnection;
  TTransaction(TSQLConnection& connection, void* handle);
  TSQLConnection& connection_;
  std::shared_ptr<bool> alive_;
  void* handle_;
  bool active_ = true;
  int64_t chainStart_ = 0;   // steady clock: when the server started the chain it belongs to
  bool closeStart_ = false;  // it started soon after the connection's last commit
};

// A parameter value as the statement layer binds it.
struct TBoundParam {
  TFieldType type = TFieldType::ftUnknown;
  Variant value;
};

// A column of a statement's result.
struct TColumnInfo {
  std::string name;      // the alias
  std::string relation;  // the table it comes from, empty for expressions
  std::string field;     // the column of that table
  TFieldType type = TFieldType::ftString;
  int size = 0;
  int scale = 0;
  bool nullable = true;
};

struct TStatementResult {
  // The statement's columns, one description shared by every run of the same prepared statement: the
  // same object while the statement stays prepared on the same attachment; a statement prepared again
  // (another text, a reconnection, a change of the metadata on this connection) has a new one.
  std::shared_ptr<const std::vector<TColumnInfo>> columns;
  std::vector<std::vector<Variant>> rows;
  int64_t rowsAffected = 0;  // of an INSERT, UPDATE, DELETE or EXECUTE PROCEDURE run with countRows
};

class TSQLConnection {
 public:
  TSQLConnection();
  ~TSQLConnection();
  TSQLConnection(const TSQLConnection&) = delete;
  TSQLConnection& operator=(const TSQLConnection&) = delete;

  // Connection parameters; they apply at the next Open.
  void SetDatabase(const std::string& database) { database_ = database; }
  const std::string& Database() const { return database_; }
  void SetUserName(const std::string& user) { user_ = user; }
  const std::string& UserName() const { return user_; }
  void SetPassword(const std::string& password) { password_ = password; }
  // Seconds to wait for a server to answer the connection (default 5).
  void SetConnectTimeout(int seconds) { connectTimeout_ = seconds; }
  int ConnectTimeout() const { return connectTimeout_; }
  void SetConnectionName(const std::string& name) { connectionName_ = name; }
  const std::string& ConnectionName() const { return connectionName_; }

  // Raises EFirebirdError with the client's or the server's message (server down, wrong password,
  // unknown file ...). The password never appears in a message.
  void Open();
  void Close();
  bool Connected() const;
  // A statement, transaction or commit found the link to the server gone (EFirebirdError with
  // ConnectionLost); cleared by Open and Close.
  bool Lost() const { return lost_; }
  // Drops the attachment (its transactions and statements are gone with it) and opens a new one with
  // the same parameters. Raises what Open raises; the connection is then closed.
  void Reconnect();
  // One round trip to the server: false (and Lost() when the link is gone) when it does not answer.
  bool Ping();
  // The server's number of the attachment opened last (CURRENT_CONNECTION); 0 before the first Open.
  int64_t AttachmentId() const { return attachmentId_; }
  // This process's own number for the attachment opened last, of any connection and database: a new
  // one at every Open; 0 before the first. What was taken from an attachment can be tied to it.
  uint64_t OpenNumber() const { return openNumber_; }
  // Waits (at most the seconds given) until the server no longer holds attachment id, so that what
  // that attachment had in hand (a commit in flight) is settled; false when it still holds it.
  bool WaitAttachmentGone(int64_t id, int seconds);
  void SetConnected(bool v) { v ? Open() : Close(); }

  // Starts an explicit transaction (read committed, waiting at most 10 s on a locked row).
  std::unique_ptr<TTransaction> StartTransaction();
  bool InTransaction() const;

  // Runs one statement with '?' placeholders. Outside an explicit transaction it runs in a transaction
  // of its own, committed on success. fetch: read every row of a SELECT or the output of EXECUTE
  // PROCEDURE. countRows: ask the server for the rows affected (a round trip of its own); a caller that
  // does not read rowsAffected passes false. Raises EFirebirdError.
  TStatementResult Execute(const std::string& sql, const std::vector<TBoundParam>& params, bool fetch,
                           bool countRows = true);
  // A SELECT that returns at most one row (FIRST 1, a whole key), in one request and without a cursor;
  // rows holds that row, or nothing when there is none. Otherwise as Execute with fetch; a SELECT that
  // returns more than one row raises EFirebirdError.
  TStatementResult ExecuteSingleRow(const std::string& sql, const std::vector<TBoundParam>& params);
  // A statement without parameters; returns the rows affected.
  int64_t ExecuteDirect(const std::string& sql);
  // Next value of a generator (gen_id(name, increment)). The name must be an identifier of the rules of
  // IsValidIdentifier; anything else raises EDatabaseError before any SQL is built.
  int64_t GenId(const std::string& generator, int64_t increment = 1);

  // Creates the database file (page size 8192, dialect 3, the given default character set) and leaves
  // the connection open on it.
  void CreateDatabase(const std::string& defaultCharSet);

  // Run around every commit of an explicit transaction: before it is sent, and once the server
  // confirmed it (logs and tests watch commits through them).
  std::function<void()> BeforeCommit, AfterCommit;
  // Runs once when Lost() becomes true.
  std::function<void()> OnConnectionLost;

  // The link is taken as up without a round trip of its own: the next request checks it. A look-up
  // outside an explicit transaction (read-only, it writes nothing) checks it by itself; any other
  // request is preceded by a ping. When the link is found gone, OnConnectionLost runs, then
  // OnLinkCheckFailed: true when it opened the connection again, and the request then goes to the new
  // attachment (a look-up runs once more); otherwise the request raises the lost link. Given up by
  // that request, Ping, Open and Close.
  void CheckLinkAtNextRequest();
  std::function<bool()> OnLinkCheckFailed;

  struct Impl;

 private:
  friend class TTransaction;
  template <typename F>
  auto Watched(F&& f) -> decltype(f());
  TStatementResult Run(const std::string& sql, const std::vector<TBoundParam>& params, bool fetch,
                       bool singleton = false, bool count = true);
  void MarkLost();
  // The check owed by CheckLinkAtNextRequest, by a ping; reopen: OnLinkCheckFailed may reconnect.
  void CheckLink(bool reopen);
  bool lost_ = false;
  bool checkLink_ = false;
  int64_t attachmentId_ = 0;
  uint64_t openNumber_ = 0;
  std::string database_;
  std::string user_ = "SYSDBA";
  std::string password_;
  std::string connectionName_;
  int connectTimeout_ = 5;
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // false once the connection is destroyed
};

// Firebird identifiers that may be written into SQL text: a letter, then letters, digits, '_' or '$',
// at most 63 characters (upper or lower case, no quotes).
bool IsValidIdentifier(const std::string& name);
// A name for SQL text, in double quotes (a quote inside doubled).
std::string QuoteIdentifier(const std::string& name);

}  // namespace platform::data
