/*
 * Exercises the data layer against a Firebird database: bound values are sent through TSQLQuery or
 * TSQLConnection::Execute, read back, and compared with what was sent. Tests on the shared fixture
 * work through its con_ and open a second TSQLConnection on DatabasePath() where it matters what
 * another session sees or changes. Transaction tests depend on timing and on the order of begin,
 * read and commit, so their steps can't be rearranged freely. The statement parser is tested on
 * text alone, and the connect timeout against a local socket that stands in for a server.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DbError.h"
#include "platform/data/Query.h"
#include "tests/platform/data/DataTestSupport.h"

using namespace platform::data;
using platform::rtl::Currency;

namespace {

// Adds to the database suite the rows that a user record refers to.
class ConnectionTest : public datatest::DatabaseSuite {
 protected:
  // Inserts a municipality and then the store that carries its code, in that order so the store
  // never points to a missing row. The municipality code is derived from the store's: AddStore(7)
  // writes 2304407 and store 7. A second call with the same code would insert the same pair again.
  void AddStore(int code) {
    TSQLQuery q(con_);
    q.SetSQL("insert into MUNICIPIOS (MUN_CODIGO, MUN_NOME) values (:C, 'Fortaleza')");
    q.ParamByName("C").SetAsInteger(2304400 + code);
    q.ExecSQL();
    q.SetSQL("insert into LOJAS (LOJ_CODIGO, LOJ_NOME, MUN_CODIGO) values (:L, 'Loja', :C)");
    q.ParamByName("L").SetAsInteger(code);
    q.ParamByName("C").SetAsInteger(2304400 + code);
    q.ExecSQL();
  }
};

TEST_F(ConnectionTest, AccentedTextRoundTripsThroughTheWin1252Database) {
  TSQLQuery q(con_);
  // The dash and the euro sign exist in Windows-1252 but not in ISO 8859-1, so a conversion
  // through the wrong single-byte set would show here. In UTF-8 the accented letters take two
  // bytes and these two signs three.
  const std::string name = "João Ávila Çedilha — pão, maçã € ºª";
  q.SetSQL("insert into CLIENTES (CLI_CODIGO, CLI_NOME) values (:C, :N)");
  q.ParamByName("C").SetAsInteger(501);
  q.ParamByName("N").SetAsString(name);
  q.ExecSQL();
  // Comparing octet_length with char_length exposes UTF-8 bytes stored unconverted: the text would
  // still read back equal, but the byte count would exceed the character count.
  q.SetSQL("select CLI_NOME, octet_length(CLI_NOME) as BYTES, char_length(CLI_NOME) as CHARS from CLIENTES where CLI_CODIGO = :C");
  q.ParamByName("C").SetAsInteger(501);
  q.Open();
  EXPECT_EQ(q.FieldByName("CLI_NOME").AsString(), name);
  // Stored as one byte per character in the database's own character set.
  EXPECT_EQ(q.FieldByName("BYTES").AsInteger(), q.FieldByName("CHARS").AsInteger());

  // The query object is reused with new text, and the key is now a literal, so :N is the one
  // parameter left to bind.
  q.SetSQL("insert into CLIENTES (CLI_CODIGO, CLI_NOME) values (502, :N)");
  q.ParamByName("N").SetAsString("漢字");
  try {
    q.ExecSQL();
    FAIL() << "text outside WIN1252 was accepted";
  } catch (const EFirebirdError& e) {
    // The message must name the transliteration failure, so that an error of another kind, such as
    // a missing table, doesn't pass for the expected refusal.
    EXPECT_NE(e.Message().find("transliterate"), std::string::npos) << e.Message();
  }
}

TEST_F(ConnectionTest, TypesRoundTripAsParametersAndColumns) {
  // The user inserted below belongs to store 7, so that store has to exist first.
  AddStore(7);
  TSQLQuery q(con_);
  q.SetSQL("insert into USUARIOS (USU_CODIGO, USU_APELIDO, LOJ_CODIGO, USU_DTABERT, USU_HRABERT, USU_PERCDESCPDV, "
           "USU_TEMPLATE_1) values (:U, :A, :L, :D, :H, :P, :T)");
  // Builds 512 bytes holding each byte value twice. Zero bytes would cut the value short if it
  // were handled as a C string, and the high ones would change if a character set conversion
  // touched a binary blob.
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += bytes;
  q.ParamByName("U").SetAsInteger(70);
  q.ParamByName("A").SetAsString("CAIXA");
  q.ParamByName("L").SetAsInteger(7);
  q.ParamByName("D").SetAsDate(45658);  // 01/01/2025
  // A time is a fraction of a day: 13:45:30 is 49530 seconds, and 49530 / 86400 is about 0.57326.
  q.ParamByName("H").SetAsTime((13 * 3600 + 45 * 60 + 30) / 86400.0);
  // The raw value counts ten-thousandths, so 123457 is 12.3457; all four decimals are significant
  // and a loss of scale would show.
  q.ParamByName("P").SetAsCurrency(Currency::FromRaw(123457));
  q.ParamByName("T").SetAsBlob(bytes);
  EXPECT_EQ(q.ExecSQL(), 1);
  // USU_SITUACAO and USU_DTFECH were not in the insert, so they show what the database itself put
  // there: 'A' and NULL.
  q.SetSQL("select USU_DTABERT, USU_HRABERT, USU_PERCDESCPDV, USU_TEMPLATE_1, USU_SITUACAO, USU_DTFECH from USUARIOS where USU_CODIGO = 70");
  q.Open();
  EXPECT_EQ(q.FieldByName("USU_DTABERT").DataType(), TFieldType::ftDate);
  EXPECT_EQ(q.FieldByName("USU_DTABERT").AsString(), "01/01/2025");
  EXPECT_EQ(q.FieldByName("USU_HRABERT").AsString(), "13:45:30");
  EXPECT_EQ(q.FieldByName("USU_PERCDESCPDV").AsCurrency(), Currency::FromRaw(123457));
  EXPECT_EQ(q.FieldByName("USU_PERCDESCPDV").AsString(), "12,3457");
  EXPECT_EQ(q.FieldByName("USU_TEMPLATE_1").AsString(), bytes);
  EXPECT_EQ(q.FieldByName("USU_SITUACAO").AsString(), "A");  // CHAR(1) comes back without padding
  EXPECT_TRUE(q.FieldByName("USU_DTFECH").IsNull());
}

// A date-time before 30/12/1899 (negative day number) goes to the database and comes back
// unchanged, however often it makes the trip.
TEST_F(ConnectionTest, DatesBefore1899RoundTripUnchanged) {
  TSQLQuery q(con_);
  // The casts give both parameters a definite type, since a bare parameter in a select list has
  // none. RDB$DATABASE holds exactly one row, so the query works as an echo.
  q.SetSQL("select cast(:T as timestamp) as T, cast(:D as date) as D from RDB$DATABASE");
  // 29/12/1899 is the day before day zero and 30/12/1899 is day zero itself, so the values lie on
  // both sides of the sign change, where the time part is easily added in the wrong direction.
  for (const char* text : {"01/01/1800 12:00:00", "29/12/1899 06:30:15", "01/01/0001 23:59:59", "30/12/1899 18:00:00"}) {
    SCOPED_TRACE(text);
    double value = platform::rtl::StrToDateTime(text);
    // Each trip sends the value the previous one returned, so a small shift in one conversion
    // would add up instead of going unnoticed.
    for (int trip = 0; trip < 3; ++trip) {
      q.Close();
      q.ParamByName("T").SetAsDateTime(value);
      // The same value, time part included, is bound as a date; the time must be dropped without
      // moving the day, also for negative numbers. The first ten characters of the text,
      // dd/mm/yyyy, are what D must show.
      q.ParamByName("D").SetAsDate(value);
      q.Open();
      value = q.FieldByName("T").AsDateTime();
      EXPECT_EQ(q.FieldByName("T").AsString(), text);
      EXPECT_EQ(q.FieldByName("D").AsString(), std::string(text).substr(0, 10));
    }
  }
}

TEST_F(ConnectionTest, TextBlobsRoundTripAccentedText) {
  con_.ExecuteDirect("create table NOTAS (ID integer not null primary key, TEXTO blob sub_type text)");
  std::string text = "Observação: pão de açúcar, R$ 1.234,56 — ";
  // Adds 9000 characters, which are 15000 bytes in UTF-8, so the blob is both written and read in
  // several pieces and a two-byte letter may fall across a boundary.
  for (int i = 0; i < 3000; ++i) text += "ção";  // longer than one segment
  TSQLQuery q(con_);
  q.SetSQL("insert into NOTAS (ID, TEXTO) values (1, :T)");
  q.ParamByName("T").SetAsMemo(text);
  q.ExecSQL();
  q.SetSQL("insert into NOTAS (ID, TEXTO) values (2, :T)");
  // Binds the blob column as an ordinary string instead of a memo; both ways must store converted
  // text.
  q.ParamByName("T").SetAsString("curto: maçã");
  q.ExecSQL();
  q.SetSQL("select ID, TEXTO, char_length(TEXTO) as CHARS, octet_length(TEXTO) as BYTES from NOTAS order by ID");
  q.Open();
  EXPECT_EQ(q.FieldByName("TEXTO").DataType(), TFieldType::ftMemo);
  EXPECT_EQ(q.FieldByName("TEXTO").AsString(), text);
  EXPECT_EQ(q.FieldByName("CHARS").AsInteger(), q.FieldByName("BYTES").AsInteger());  // stored as WIN1252
  q.Next();
  EXPECT_EQ(q.FieldByName("TEXTO").AsString(), "curto: maçã");
}

TEST_F(ConnectionTest, TransactionGuardRollsBackUnlessCommitted) {
  {
    // The guard leaves its scope without a Commit, so its destructor has to undo the insert of 91.
    auto tx = con_.StartTransaction();
    con_.ExecuteDirect("insert into SITUACAO values (91, 'DESFEITA')");
    EXPECT_TRUE(con_.InTransaction());
  }
  // The rollback must also end the transaction on the connection, or the next StartTransaction
  // would meet one still open.
  EXPECT_FALSE(con_.InTransaction());
  {
    auto tx = con_.StartTransaction();
    con_.ExecuteDirect("insert into SITUACAO values (92, 'GRAVADA')");
    tx->Commit();
  }
  // A guard that outlives its connection does nothing.
  auto orphan = std::make_unique<TSQLConnection>();
  orphan->SetDatabase(DatabasePath());
  orphan->Open();
  auto tx = orphan->StartTransaction();
  // Destroys the connection while its guard is alive, the reverse of the usual order. The guard's
  // destructor on the next line must then not reach into the dead connection.
  orphan.reset();
  tx.reset();
  TSQLQuery q(con_);
  q.SetSQL("select SIT_CODIGO from SITUACAO where SIT_CODIGO in (91, 92)");
  q.Open();
  // Stops the test if the count is wrong, because the next line reads the current row. Row 92 was
  // committed and 91 rolled back, so one row remains.
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("SIT_CODIGO").AsInteger(), 92);
}

// Look-ups outside a transaction share one kept read-only transaction: each still sees what was
// committed before it, never what is not committed yet (and does not wait for it); the monitoring
// tables show the server as it is at each reading; a table this connection creates is read at once.
TEST_F(ConnectionTest, LookUpsOutsideATransactionSeeWhatWasCommittedBeforeEachOne) {
  // Runs a select and takes the first column of the first row. A missing row or a value that isn't
  // an int64_t throws, which fails the test instead of passing as zero.
  auto count = [this](const std::string& sql) { return std::get<int64_t>(con_.Execute(sql, {}, true).rows.at(0).at(0)); };
  const std::string situacao = "select count(*) from SITUACAO where SIT_CODIGO = 93";
  TSQLConnection other;
  other.SetDatabase(DatabasePath());
  other.Open();
  // This first look-up has to run before the other connection writes: it gets the kept transaction
  // going, so a snapshot frozen at this point would miss the row committed later.
  EXPECT_EQ(count(situacao), 0);
  {
    auto tx = other.StartTransaction();
    other.ExecuteDirect("insert into SITUACAO values (93, 'OUTRA')");
    // The row exists but is uncommitted. A look-up that waited for the writer would hang here,
    // since the commit comes only after it in this same thread.
    EXPECT_EQ(count(situacao), 0);
    tx->Commit();
  }
  EXPECT_EQ(count(situacao), 1);
  other.ExecuteDirect("delete from SITUACAO where SIT_CODIGO = 93");
  EXPECT_EQ(count(situacao), 0);

  // The number is taken while the connection is open, because it is needed after the close to look
  // for that attachment.
  const int64_t id = other.AttachmentId();
  const std::string ligada = "select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID = " + std::to_string(id);
  EXPECT_EQ(count(ligada), 1);
  other.Close();
  // The monitoring tables normally stay fixed within a transaction once read, so a kept
  // transaction could go on reporting the closed attachment.
  EXPECT_EQ(count(ligada), 0);
  EXPECT_TRUE(con_.WaitAttachmentGone(id, 5));

  // The table is created after the look-ups above, so the count below shows that the kept
  // transaction does not hide new metadata.
  con_.ExecuteDirect("create table LV_CONSULTAS (N integer)");
  con_.ExecuteDirect("insert into LV_CONSULTAS values (7)");
  EXPECT_EQ(count("select count(*) from LV_CONSULTAS"), 1);
}

TEST_F(ConnectionTest, ProceduresBlocksAndGenerators) {
  TSQLQuery q(con_);
  q.SetSQL("select RESULTADO from STRZERO(:T, :N)");
  q.ParamByName("T").SetAsString("42");
  q.ParamByName("N").SetAsInteger(6);
  q.Open();
  EXPECT_EQ(q.FieldByName("RESULTADO").AsString(), "000042");

  q.SetSQL("execute procedure G_LOGS(:U, :R, :D, :Q, :V, :DOC, :U2, :OP)");
  q.ParamByName("U").SetAsInteger(1);
  q.ParamByName("R").SetAsInteger(10);
  q.ParamByName("D").SetAsString("Estorno");
  q.ParamByName("Q").SetAsCurrency(Currency(1));
  // The value has five decimals and the log is compared at four: 12.34567 must come back as
  // 12.3457, raw 123457. Truncation would give 123456.
  q.ParamByName("V").SetAsFloat(12.34567);
  q.ParamByName("DOC").SetAsString("X");
  q.ParamByName("U2").SetAsInteger(2);
  q.ParamByName("OP").SetAsInteger(3);
  q.ExecSQL();
  q.SetSQL("select LOG_VALOR from LOGS where LOG_NOREGISTRO = 10");
  q.Open();
  EXPECT_EQ(q.FieldByName("LOG_VALOR").AsCurrency(), Currency::FromRaw(123457));

  // Header parameters become placeholders; the body's :variables stay.
  q.SetSQL("execute block (A integer = :A, B integer = :B) returns (S integer) as "
           "declare variable T integer; begin T = :A + :B; S = :T * 2; suspend; end");
  // These bind the two header placeholders. The body then computes 20 + 1 = 21 and returns 21 * 2
  // = 42; had its :A and :B been turned into placeholders too, the block would not run as written.
  q.ParamByName("A").SetAsInteger(20);
  q.ParamByName("B").SetAsInteger(1);
  q.Open();
  EXPECT_EQ(q.FieldByName("S").AsInteger(), 42);

  int64_t first = con_.GenId("GEN_NUMEROSDA");
  EXPECT_EQ(con_.GenId("GEN_NUMEROSDA"), first + 1);
  // Two ways to fail: a name that carries further SQL must end in EDatabaseError, and a
  // well-formed name of a generator that doesn't exist in the server's own EFirebirdError.
  EXPECT_THROW(con_.GenId("GEN_NUMEROSDA,1) from rdb$database; --"), EDatabaseError);
  EXPECT_THROW(con_.GenId("GEN_QUE_NAO_EXISTE"), EFirebirdError);
}

// Transactions that follow each other closely go on as one chain on the server (each commit a commit
// retaining, the next transaction what it left): each still commits and rolls back its own work only,
// each is a transaction of its own number, and the chain holds the oldest snapshot (the server's
// garbage collection) back for half a second at most, also when no transaction follows. A transaction
// that starts a while after the last commit leaves nothing behind its commit.
TEST_F(ConnectionTest, ClosePairsOfTransactionsHoldTheOldestSnapshotBackHalfASecondAtMost) {
  // A second connection does the observing, so that reading the counters neither joins nor extends
  // the chain of transactions on con_.
  TSQLConnection other;
  other.SetDatabase(DatabasePath());
  other.Open();
  // Converts the value to a 64-bit integer before taking it out, because these numbers may arrive
  // in another variant type than a count does.
  auto number = [](TSQLConnection& c, const std::string& sql) {
    return std::get<int64_t>(ConvertVariant(c.Execute(sql, {}, true).rows.at(0).at(0), TFieldType::ftLargeint));
  };
  auto oldestSnapshot = [&] { return number(other, "select MON$OLDEST_SNAPSHOT from MON$DATABASE"); };
  // Runs on con_ itself and is called while its transaction is open, so it returns that
  // transaction's number.
  auto current = [&] { return number(con_, "select current_transaction from RDB$DATABASE"); };
  auto written = [&](int code) {
    return number(other, "select count(*) from SITUACAO where SIT_CODIGO = " + std::to_string(code));
  };
  using Clock = std::chrono::steady_clock;
  // Polls every 20 ms. The condition is tested before the deadline, so it is evaluated at least
  // once, and a slow query can push the wait past the limit.
  auto waitFor = [](const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  };

  int64_t last = 0;
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    auto tx = con_.StartTransaction();
    const int64_t n = current();
    // Even when the server continues a chain, each transaction must show a higher number than the
    // one before it.
    EXPECT_GT(n, last);
    last = n;
    con_.ExecuteDirect("insert into SITUACAO values (" + std::to_string(70 + i) + ", 'CADEIA')");
    // One rollback in the middle of the chain: code 73 must be absent while 70 to 72, committed
    // before it, and 74 to 77, after it, are present. This shows that a rollback undoes no
    // neighbour's work.
    if (i == 3) tx->Rollback();
    else tx->Commit();
    EXPECT_EQ(written(70 + i), i == 3 ? 0 : 1);
  }
  // What the last commit left ends by itself.
  EXPECT_TRUE(waitFor([&] { return oldestSnapshot() > last; }, std::chrono::milliseconds(3000)));

  // A chain that keeps going is cut at half a second.
  int64_t first = 0;
  bool passed = false;
  const auto start = Clock::now();
  // The 10 ms pauses are far shorter than half a second, so the transactions keep following each
  // other closely for the whole 1.5 seconds.
  while (Clock::now() - start < std::chrono::milliseconds(1500)) {
    auto tx = con_.StartTransaction();
    // Keeps the number of the first transaction only; it is the mark the oldest snapshot has to
    // move past.
    if (first == 0) first = current();
    tx->Commit();
    // Looks only after a full second, twice the time a chain may last, which leaves room for a
    // slow machine. If each commit renewed the half second, the oldest snapshot would stay at the
    // first transaction and passed would remain false.
    if (Clock::now() - start > std::chrono::milliseconds(1000) && oldestSnapshot() > first) passed = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(passed);
  EXPECT_TRUE(waitFor([&] { return oldestSnapshot() > first; }, std::chrono::milliseconds(3000)));

  // Long after the last commit: a plain commit.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  {
    auto tx = con_.StartTransaction();
    last = current();
    con_.ExecuteDirect("insert into SITUACAO values (79, 'SOZINHA')");
    tx->Commit();
  }
  // Read at once, without waitFor: the 600 ms pause exceeds the half second, so this commit must
  // leave nothing behind that still holds the snapshot.
  EXPECT_GT(oldestSnapshot(), last);
  EXPECT_EQ(written(79), 1);
}

// The rows a write affected are asked of the server only where they are read: an update of the
// provider still finds a row that another terminal took away.
TEST_F(ConnectionTest, RowCountsAreAskedWhereTheyAreRead) {
  const std::vector<TBoundParam> code = {{TFieldType::ftInteger, Variant(int64_t{94})}};
  // The last argument turns the row count off: the insert happens, yet the result reports 0. The
  // update below leaves that argument out and gets the real count, 1.
  EXPECT_EQ(con_.Execute("insert into SITUACAO values (?, 'NOVA')", code, false, false).rowsAffected, 0);
  EXPECT_EQ(con_.Execute("update SITUACAO set SIT_DESCRICAO = 'X' where SIT_CODIGO = ?", code, false).rowsAffected, 1);
  EXPECT_EQ(con_.ExecuteDirect("update SITUACAO set SIT_DESCRICAO = 'Y' where SIT_CODIGO = 94"), 1);

  TSQLQuery q(con_);
  q.SetSQL("select SIT_CODIGO, SIT_DESCRICAO from SITUACAO where SIT_CODIGO = 94");
  // Declared in the order query, provider, client data set, so they are destroyed in reverse and
  // the data set never outlives the provider it points to.
  TDataSetProvider dsp(q);
  TClientDataSet cds;
  cds.SetProvider(&dsp);
  std::vector<std::string> refused;
  // Collects the message of each refused update and leaves the action as it was handed in.
  cds.OnReconcileError = [&](TClientDataSet&, const EReconcileError& e, TUpdateKind, TReconcileAction&) {
    refused.push_back(e.Message());
  };
  cds.Open();
  TSQLConnection other;
  other.SetDatabase(DatabasePath());
  other.Open();
  // The row goes away after cds has loaded it, so the edit below is made on a copy whose original
  // no longer exists.
  other.ExecuteDirect("delete from SITUACAO where SIT_CODIGO = 94");
  cds.Edit();
  cds.FieldByName("SIT_DESCRICAO").SetAsString("Z");
  cds.Post();
  // The update matches no row, and the provider can tell only from the count it asks for. Without
  // that count the lost edit would pass as applied; with it, one error is returned.
  EXPECT_EQ(cds.ApplyUpdates(0), 1);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0], "Registro não encontrado ou alterado por outro usuário");
}

// A statement kept prepared runs again with values of other kinds, lengths and NULLs, in any order,
// more kinds than it keeps messages for; a change of a table by this connection is seen at once by
// the statements it had prepared on it.
TEST_F(ConnectionTest, AKeptStatementTakesValuesOfAnyKindLengthOrNull) {
  con_.ExecuteDirect("create table KEPT (ID integer not null primary key, NOME varchar(40), QTD integer, "
                     "VALOR numeric(15,4), OBS blob sub_type text, QUANDO timestamp)");
  const std::string insert = "insert into KEPT (ID, NOME, QTD, VALOR, OBS, QUANDO) values (?, ?, ?, ?, ?, ?)";
  // A default-constructed Variant stands for SQL NULL throughout the cases below.
  const Variant null;
  const std::string accented = "ção pão maçã";  // more bytes than characters
  // Exactly 40 characters but 43 bytes in UTF-8, so it fits varchar(40) only if the length is
  // judged in the database's character set.
  const std::string fortyChars = std::string(37, 'x') + "çãé";
  std::string longMemo;
  for (int i = 0; i < 12000; ++i) longMemo += "ã";
  struct Case {
    Variant nome, qtd, valor, obs, quando;  // text given where a number is stored, a number for NOME
  };
  // The order is deliberate: lengths go up and down between 0 and 40, NULLs alternate with values,
  // and the last case repeats the kinds of the first after many others. A length or NULL flag left
  // over from the previous run would spoil the next row.
  const std::vector<Case> cases = {
      {Variant(std::string("a")), Variant(int64_t{1}), Variant(Currency::FromRaw(15)), Variant(std::string("m")), Variant(45658.5)},
      {Variant(std::string(16, 'b')), null, Variant(Currency(2)), null, null},
      {null, Variant(int64_t{3}), null, Variant(longMemo), Variant(45658.25)},
      {Variant(std::string(17, 'c')), Variant(int64_t{4}), Variant(Currency::FromRaw(-1)), Variant(std::string()), null},
      {Variant(accented), null, null, null, Variant(1.0)},
      {Variant(fortyChars), Variant(int64_t{6}), Variant(Currency(6)), Variant(accented), null},
      {Variant(std::string()), Variant(std::string("7")), Variant(std::string("7.5")), null, null},
      {Variant(int64_t{8}), Variant(int64_t{8}), null, null, null},
      {Variant(std::string(33, 'd')), null, Variant(Currency(9)), Variant(std::string(1, 'o')), Variant(-2.75)},
      {null, null, null, null, null},
      {Variant(std::string("a")), Variant(int64_t{11}), Variant(Currency::FromRaw(15)), Variant(std::string("m")), Variant(45658.5)},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // The declared type follows the value held: a number for NOME goes as ftUnknown, and text for
    // QTD or VALOR as ftString. A NULL keeps the type usual for its column.
    con_.Execute(insert,
                 {{TFieldType::ftInteger, Variant(int64_t(i + 1))},
                  {std::holds_alternative<int64_t>(c.nome) ? TFieldType::ftUnknown : TFieldType::ftString, c.nome},
                  {IsNull(c.qtd) || std::holds_alternative<int64_t>(c.qtd) ? TFieldType::ftInteger : TFieldType::ftString, c.qtd},
                  {IsNull(c.valor) || std::holds_alternative<Currency>(c.valor) ? TFieldType::ftBCD : TFieldType::ftString, c.valor},
                  {TFieldType::ftMemo, c.obs},
                  {TFieldType::ftDateTime, c.quando}},
                 false);
  }
  // Longer than the column: refused as before, and the statement still runs after it.
  EXPECT_THROW(con_.Execute(insert, {{TFieldType::ftInteger, Variant(int64_t{90})}, {TFieldType::ftString, Variant(fortyChars + "y")},
                                     {TFieldType::ftInteger, null}, {TFieldType::ftBCD, null}, {TFieldType::ftMemo, null},
                                     {TFieldType::ftDateTime, null}},
                            false),
               EFirebirdError);
  // One value for six placeholders has to be refused; the failed calls must leave no row, which
  // the row count below confirms.
  EXPECT_THROW(con_.Execute(insert, {{TFieldType::ftInteger, Variant(int64_t{91})}}, false), EDatabaseError);

  // Uses select * so that the same text has to describe one more column after the table is
  // altered.
  const std::string select = "select * from KEPT order by ID";
  TStatementResult r = con_.Execute(select, {}, true);
  ASSERT_EQ(r.rows.size(), cases.size());
  ASSERT_EQ(r.columns->size(), 6u);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const Case& c = cases[i];
    const std::vector<Variant>& row = r.rows[i];
    EXPECT_EQ(row[0], Variant(int64_t(i + 1)));
    // The column's type decides what comes back: the number 8 stored in NOME returns as the text
    // "8". In the same way the text "7" in QTD becomes 7, and "7.5" in VALOR becomes raw 75000.
    if (std::holds_alternative<int64_t>(c.nome)) EXPECT_EQ(row[1], Variant(std::string("8")));
    else EXPECT_EQ(row[1], c.nome);
    if (std::holds_alternative<std::string>(c.qtd)) EXPECT_EQ(row[2], Variant(int64_t{7}));
    else EXPECT_EQ(row[2], c.qtd);
    if (std::holds_alternative<std::string>(c.valor)) EXPECT_EQ(row[3], Variant(Currency::FromRaw(75000)));
    else EXPECT_EQ(row[3], c.valor);
    // Case 4 stores an empty memo and case 5 a NULL one, and the comparison keeps them apart:
    // empty text must not turn into NULL.
    EXPECT_EQ(row[4], c.obs);
    EXPECT_EQ(row[5], c.quando);
  }

  con_.ExecuteDirect("alter table KEPT add EXTRA varchar(3)");
  con_.Execute("update KEPT set EXTRA = ? where ID = 1", {{TFieldType::ftString, Variant(std::string("sim"))}}, false);
  // Same text as before the alter, so a statement still prepared on the old layout would return
  // six columns here.
  r = con_.Execute(select, {}, true);
  ASSERT_EQ(r.columns->size(), 7u);
  EXPECT_EQ((*r.columns)[6].name, "EXTRA");
  // The size is that of varchar(3), counted in characters, not the larger byte count a multi-byte
  // connection could report.
  EXPECT_EQ((*r.columns)[6].size, 3);
  ASSERT_EQ(r.rows.size(), cases.size());
  EXPECT_EQ(r.rows[0][6], Variant(std::string("sim")));
  EXPECT_EQ(r.rows[1][6], null);
}

TEST(ParseSqlParams, NamesOutsideLiteralsCommentsAndBlockBodies) {
  // Each case gives the input, the text expected for the server, and the names in the order of
  // their placeholders, in the case they were written. Colons in quotes, comments and block bodies
  // stay as they are; a ? already present is kept and still takes an entry in the list.
  struct Case {
    const char* text;
    const char* sql;
    std::vector<std::string> names;
  } cases[] = {
      {"select * from T where A = :A and B = :b", "select * from T where A = ? and B = ?", {"A", "b"}},
      {"select ':X' from T where A = :A -- :C\n", "select ':X' from T where A = ? -- :C\n", {"A"}},
      {"select /* :C */ \"A:B\" from T where X=?", "select /* :C */ \"A:B\" from T where X=?", {""}},
      {"EXECUTE BLOCK (P INTEGER = :P) AS DECLARE V INTEGER; BEGIN V = :P; END",
       "EXECUTE BLOCK (P INTEGER = ?) AS DECLARE V INTEGER; BEGIN V = :P; END", {"P"}},
      {"execute block as begin insert into T values (:x); end", "execute block as begin insert into T values (:x); end", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TParsedSql p = ParseSqlParams(c.text);
    EXPECT_EQ(p.sql, c.sql);
    EXPECT_EQ(p.names, c.names);
  }
}

TEST_F(ConnectionTest, ErrorsCarryTheServersMessage) {
  TSQLQuery q(con_);
  q.SetSQL("select * from TABELA_INEXISTENTE");
  try {
    q.Open();
    FAIL();
  } catch (const EFirebirdError& e) {
    // The table's name appears in the message only if the server's detail is passed on, not just a
    // general error text.
    EXPECT_NE(e.Message().find("TABELA_INEXISTENTE"), std::string::npos) << e.Message();
    EXPECT_NE(e.ErrorCode(), 0);
  }
  TSQLConnection missing;
  missing.SetDatabase(DatabasePath() + ".nao-existe");
  EXPECT_THROW(missing.Open(), EFirebirdError);
  // A failed Open must leave the object closed, so that the caller can correct the settings and
  // try again.
  EXPECT_FALSE(missing.Connected());
}

// The program decides what SIGINT, SIGTERM and SIGHUP do: the engine's own handlers, taken at
// the first attach of the process (each test runs in a process of its own), would shut the engine
// down under a running program.
class ProgramSignalsTest : public datatest::DatabaseSuite {
 protected:
  // Leaves out the suite's own set-up, so that the test can install its handlers before it opens
  // the first connection itself.
  void SetUp() override {}
};

// The type that C and C++ guarantee can be written from a signal handler.
volatile sig_atomic_t sinaisRecebidos = 0;
void ContaSinal(int) { sinaisRecebidos = sinaisRecebidos + 1; }

TEST_F(ProgramSignalsTest, TheProgramsHandlersOutliveTheEnginesFirstAttach) {
  const int sinais[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction acao {}, antes[3];
  acao.sa_handler = ContaSinal;
  sigemptyset(&acao.sa_mask);
  // Saves the previous handlers in antes, to be put back at the end of the test.
  for (int i = 0; i < 3; ++i) sigaction(sinais[i], &acao, &antes[i]);
  TSQLConnection con;
  con.SetDatabase(DatabasePath());
  con.Open();
  for (int s : sinais) {
    struct sigaction agora {};
    // With a null new action, sigaction only reports the handler in force and changes nothing.
    sigaction(s, nullptr, &agora);
    EXPECT_EQ(agora.sa_handler, &ContaSinal) << s;
  }
  // Raise returns only after the handler has run, so the counter can be read directly; exactly 1
  // also rules out a handler called twice.
  raise(SIGTERM);
  EXPECT_EQ(sinaisRecebidos, 1);
  // The connection still works after the signal.
  TSQLQuery q(con);
  q.SetSQL("select count(*) as N from RDB$DATABASE");
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 1);
  q.Close();
  con.Close();
  for (int i = 0; i < 3; ++i) sigaction(sinais[i], &antes[i], nullptr);
}

// A server that accepts the TCP connection and never answers.
TEST(ConnectionTimeout, SilentServerFailsWithinTheTimeout) {
  testsupport::UsePrivateFirebirdEnvironment();
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The port stays zero from the initialisation, so the system picks a free one; getsockname reads
  // it back for the connection string.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Nothing calls accept. The system completes the TCP handshake for connections waiting in the
  // queue, so the client connects and then waits for an answer that never comes.
  ASSERT_EQ(::listen(fd, 4), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  TSQLConnection con;
  con.SetDatabase("127.0.0.1/" + std::to_string(ntohs(addr.sin_port)) + ":/srv/DADOS.FDB");
  con.SetPassword("segredo");
  con.SetConnectTimeout(2);
  auto start = std::chrono::steady_clock::now();
  try {
    con.Open();
    // Records the failure without returning, so the socket is still closed below.
    ADD_FAILURE() << "connected to a silent server";
  } catch (const EFirebirdError& e) {
    EXPECT_FALSE(e.Message().empty());
    // The password set above must not appear in the error text, which may end up in a log or on a
    // screen.
    EXPECT_EQ(e.Message().find("segredo"), std::string::npos);
  }
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
  // The bound is far above the 2 seconds configured, so a slow machine doesn't fail the test while
  // a real hang does.
  EXPECT_LT(seconds, 15) << "the connection hung";
  ::close(fd);
}

}  // namespace
