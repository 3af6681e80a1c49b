// The one place that talks to the Firebird client library (its OO interface) and translates its
// status vectors into EFirebirdError.
#include "platform/data/Connection.h"

#include <firebird/Interface.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>

#include "platform/data/DbError.h"

namespace platform::data {

using platform::rtl::Currency;
using namespace Firebird;

namespace {

constexpr int kDateOffset = 15018;             // ISC_DATE (days since 17/11/1858) of 30/12/1899
constexpr double kTimeUnitsPerDay = 864000000;  // ISC_TIME counts 1/10000 s
constexpr unsigned kCsUtf8 = 4;
constexpr unsigned kCsOctets = 1;
constexpr size_t kStatementCache = 128;

IMaster* Master() {
  static IMaster* master = fb_get_master_interface();
  return master;
}

// One status object per call, disposed with it.
struct Status {
  IStatus* status = Master()->getStatus();
  ThrowStatusWrapper wrapper{status};
  ~Status() { status->dispose(); }
  ThrowStatusWrapper* operator&() { return &wrapper; }
};

// Any code of the vector saying that the link to the server or the attachment is gone.
bool ConnectionLost(const intptr_t* v) {
  if (!v) return false;
  while (*v != isc_arg_end) {
    intptr_t kind = v[0];
    if (kind == isc_arg_gds) {
      switch (v[1]) {
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_lost_db_connection:
        case isc_att_shutdown:
        case isc_shutdown:
        case isc_bad_db_handle:  // the client let go of an attachment whose link died
          return true;
        default: break;
      }
    }
    v += kind == isc_arg_cstring ? 3 : 2;
  }
  return false;
}

// The one translation of a status vector into our exception: the server's text, its first code.
EFirebirdError Translate(IStatus* status) {
  char buffer[4096];
  Master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, status);
  std::string message = buffer;
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  const intptr_t* errors = status->getErrors();
  long code = 0;
  if (errors && errors[0] == isc_arg_gds) code = static_cast<long>(errors[1]);
  int sqlCode = errors ? static_cast<int>(isc_sqlcode(errors)) : 0;
  if (message.empty()) message = "Erro do banco de dados";
  return EFirebirdError(message, code, sqlCode, ConnectionLost(errors));
}

template <typename F>
auto Guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const FbException& e) {
    throw Translate(e.getStatus());
  }
}

// At its first attach the engine takes SIGINT and SIGTERM for a shutdown of its own, which
// leaves the program running on connections it cut. An attach runs with those signals held and
// their handlers put back after it, so ending the program stays the program's own business (a
// signal that came meanwhile is delivered then).
class ProgramSignals {
 public:
  ProgramSignals() {
    sigemptyset(&held_);
    for (int s : kSignals) sigaddset(&held_, s);
    pthread_sigmask(SIG_BLOCK, &held_, &before_);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], nullptr, &handlers_[i]);
  }
  ~ProgramSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &handlers_[i], nullptr);
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  ProgramSignals(const ProgramSignals&) = delete;
  ProgramSignals& operator=(const ProgramSignals&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  sigset_t held_{}, before_{};
  struct sigaction handlers_[std::size(kSignals)] {};
};

uint64_t NextOpenNumber() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

int BytesPerChar(unsigned charSet) {
  switch (charSet & 0xFF) {
    case kCsUtf8: return 4;
    case 3: return 3;  // UNICODE_FSS
    default: return 1;
  }
}

TFieldType ColumnType(unsigned sqlType, int scale, int subType) {
  switch (sqlType) {
    case SQL_TEXT:
    case SQL_VARYING: return TFieldType::ftString;
    case SQL_SHORT: return scale < 0 ? TFieldType::ftBCD : TFieldType::ftSmallint;
    case SQL_LONG: return scale < 0 ? TFieldType::ftBCD : TFieldType::ftInteger;
    case SQL_INT64: return scale < 0 ? (scale >= -4 ? TFieldType::ftBCD : TFieldType::ftFloat) : TFieldType::ftLargeint;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return TFieldType::ftFloat;
    case SQL_TYPE_DATE: return TFieldType::ftDate;
    case SQL_TYPE_TIME: return TFieldType::ftTime;
    case SQL_TIMESTAMP: return TFieldType::ftDateTime;
    case SQL_BLOB: return subType == 1 ? TFieldType::ftMemo : TFieldType::ftBlob;
    case SQL_BOOLEAN: return TFieldType::ftBoolean;
    default: return TFieldType::ftString;
  }
}

int64_t ReadScaled(const unsigned char* p, unsigned sqlType) {
  switch (sqlType) {
    case SQL_SHORT: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case SQL_LONG: { int32_t v; std::memcpy(&v, p, 4); return v; }
    default: { int64_t v; std::memcpy(&v, p, 8); return v; }
  }
}

Currency ScaledToCurrency(int64_t v, int scale) {
  // scale is -4..0: raw units of 1/10000.
  int64_t raw = v;
  for (int k = scale; k > -4; --k) raw *= 10;
  return Currency::FromRaw(raw);
}

}  // namespace

bool IsValidIdentifier(const std::string& name) {
  if (name.empty() || name.size() > 63) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  });
}

std::string QuoteIdentifier(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// ---- Transactions kept between commits that follow each other closely ----
//
// The commit of an explicit transaction that came soon after the one before it is sent as a commit
// retaining: the work is committed as by a commit, and the server goes on with a new transaction (a
// new number, the same parameters) that the next StartTransaction takes without a request of its own.
// A retained transaction carries the oldest snapshot of the one its chain began with, which holds
// back the server's garbage collection: so a chain lasts at most kChainLife from its first start (the
// commit after that is a commit), and a transaction left kept is ended by the process's keeper thread
// when its chain's time is up, whether or not another one came.
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kChainLife = std::chrono::milliseconds(500);
// A commit is retained only when the transaction started this soon after the commit before it.
constexpr auto kCloseStart = std::chrono::milliseconds(250);

}  // namespace

// The transaction a connection keeps after a commit retaining, shared with the keeper thread.
struct TKeptSlot {
  std::mutex mutex;
  std::condition_variable settled;
  ITransaction* transaction = nullptr;  // kept, in nobody's hands
  Clock::time_point end;                // when its chain's time is up
  bool ending = false;                  // the keeper is committing it

  // The kept transaction (nullptr when none), taken out of the keeper's reach; waits while the keeper
  // commits one.
  ITransaction* Take() {
    std::unique_lock<std::mutex> lock(mutex);
    settled.wait(lock, [this] { return !ending; });
    return std::exchange(transaction, nullptr);
  }
};

namespace {

// The process's one thread that commits kept transactions whose chain's time is up. It never ends
// (and is never joined); a process forked from this one starts its own at its first kept transaction.
class TKeeper {
 public:
  static TKeeper& Instance() {
    static TKeeper* keeper = new TKeeper;  // never destroyed: the thread may outlive static objects
    return *keeper;
  }

  // The slot's transaction is to be ended at end (unless taken before).
  void Watch(const std::shared_ptr<TKeptSlot>& slot, Clock::time_point end) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pid_ != ::getpid()) Launch();
    bool known = false;
    for (const auto& w : slots_)
      if (w.lock() == slot) known = true;
    if (!known) slots_.push_back(slot);
    // Woken only when it would otherwise wake later than this end.
    if (end < wakeAt_) {
      wakeAt_ = end;
      wake_.notify_one();
    }
  }

 private:
  TKeeper() { std::atexit([] { Instance().Stop(); }); }

  void Launch() {
    // The thread takes no signal of the program's.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
      std::thread([this] { Run(); }).detach();
    } catch (...) {
      pthread_sigmask(SIG_SETMASK, &before, nullptr);
      throw;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pid_ = ::getpid();
    wakeAt_ = Clock::time_point::max();
  }

  // At exit nothing more is committed (the client library is being torn down).
  void Stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    stopped_ = true;
    idle_.wait(lock, [this] { return !busy_; });
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (stopped_) return;
      const Clock::time_point now = Clock::now();
      Clock::time_point next = Clock::time_point::max();
      std::vector<std::pair<std::shared_ptr<TKeptSlot>, ITransaction*>> due;
      std::erase_if(slots_, [](const std::weak_ptr<TKeptSlot>& w) { return w.expired(); });
      for (const auto& w : slots_) {
        std::shared_ptr<TKeptSlot> slot = w.lock();
        if (!slot) continue;
        std::lock_guard<std::mutex> slotLock(slot->mutex);
        if (!slot->transaction) continue;
        if (slot->end <= now) {
          due.emplace_back(slot, std::exchange(slot->transaction, nullptr));
          slot->ending = true;
        } else {
          next = std::min(next, slot->end);
        }
      }
      if (due.empty()) {
        wakeAt_ = next;
        if (next == Clock::time_point::max()) wake_.wait(lock);
        else wake_.wait_until(lock, next);
        continue;
      }
      busy_ = true;
      lock.unlock();
      for (auto& [slot, transaction] : due) {
        try {
          Status st;
          transaction->commit(&st);
        } catch (const FbException&) {
          transaction->release();  // the link is gone: the next request finds it so
        }
        {
          std::lock_guard<std::mutex> slotLock(slot->mutex);
          slot->ending = false;
        }
        slot->settled.notify_all();
      }
      due.clear();
      lock.lock();
      busy_ = false;
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::vector<std::weak_ptr<TKeptSlot>> slots_;
  pid_t pid_ = 0;
  Clock::time_point wakeAt_ = Clock::time_point::max();  // when the thread wakes by itself next
  bool busy_ = false, stopped_ = false;
};

}  // namespace

// A prepared statement with what stays the same from one execute to the next: its kind, the
// parameters' declared types, the input messages built for the kinds of values given (a few, newest
// last), the output message and the column descriptions.
struct TPrepared {
  // An input message as the builder made it for one set of value kinds and string lengths.
  struct Input {
    std::vector<uint32_t> key;  // per parameter: the kind given (0: NULL) and the string length
    IMessageMetadata* meta = nullptr;
    unsigned length = 0;
    std::vector<unsigned> offsets, nullOffsets;
  };
  // How a column is read from the output message.
  struct Output {
    unsigned type = 0, offset = 0, nullOffset = 0, length = 0;
    bool octets = false;
  };
  static constexpr size_t kInputs = 8;

  IStatement* stmt = nullptr;
  unsigned type = 0;
  IMessageMetadata* declared = nullptr;
  std::vector<unsigned> declaredTypes;  // without the nullable bit
  std::vector<bool> declaredOctets;
  std::vector<Input> inputs;
  IMessageMetadata* outMeta = nullptr;
  unsigned outLength = 0;
  std::shared_ptr<const std::vector<TColumnInfo>> columns;
  std::vector<Output> outputs;

  TPrepared() = default;
  TPrepared(const TPrepared&) = delete;
  TPrepared& operator=(const TPrepared&) = delete;
  ~TPrepared() { Free(); }

  void Describe(ThrowStatusWrapper* st) {
    type = stmt->getType(st);
    declared = stmt->getInputMetadata(st);
    const unsigned count = declared->getCount(st);
    declaredTypes.resize(count);
    declaredOctets.resize(count);
    for (unsigned i = 0; i < count; ++i) {
      declaredTypes[i] = declared->getType(st, i) & ~1u;
      declaredOctets[i] = declared->getCharSet(st, i) == kCsOctets;
    }
    outMeta = stmt->getOutputMetadata(st);
    const unsigned outCount = outMeta->getCount(st);
    outLength = outMeta->getMessageLength(st);
    auto described = std::make_shared<std::vector<TColumnInfo>>(outCount);
    outputs.resize(outCount);
    for (unsigned i = 0; i < outCount; ++i) {
      TColumnInfo& c = (*described)[i];
      c.name = outMeta->getAlias(st, i);
      c.relation = outMeta->getRelation(st, i);
      c.field = outMeta->getField(st, i);
      Output& o = outputs[i];
      o.type = outMeta->getType(st, i) & ~1u;
      o.offset = outMeta->getOffset(st, i);
      o.nullOffset = outMeta->getNullOffset(st, i);
      o.length = outMeta->getLength(st, i);
      const unsigned charSet = outMeta->getCharSet(st, i);
      o.octets = charSet == kCsOctets;
      c.scale = -outMeta->getScale(st, i);
      c.type = ColumnType(o.type, -c.scale, outMeta->getSubType(st, i));
      if (c.type == TFieldType::ftString) c.size = static_cast<int>(o.length) / BytesPerChar(charSet);
      c.nullable = outMeta->isNullable(st, i);
    }
    columns = std::move(described);
  }

  void Free() {
    for (Input& in : inputs) in.meta->release();
    inputs.clear();
    if (declared) declared->release();
    if (outMeta) outMeta->release();
    declared = outMeta = nullptr;
    if (!stmt) return;
    try {
      Status st;
      stmt->free(&st);
    } catch (const FbException&) {
      stmt->release();
    }
    stmt = nullptr;
  }
};

struct TSQLConnection::Impl {
  IAttachment* attachment = nullptr;
  std::vector<ITransaction*> transactions;  // explicit ones, newest last
  std::map<std::string, std::unique_ptr<TPrepared>> statements;
  // The read-only read-committed transaction that SELECTs outside an explicit transaction run in,
  // kept from one to the next: each of them sees what was committed before it, as in a transaction of
  // its own, without starting and committing one (two round trips, and the server's transaction
  // counter, for every look-up). Such a transaction holds no version back from garbage collection.
  ITransaction* reader = nullptr;
  // The transaction kept after a commit retaining (see TKeptSlot), and when the last commit was sent.
  std::shared_ptr<TKeptSlot> kept = std::make_shared<TKeptSlot>();
  Clock::duration::rep keptChainStart = 0;  // when the kept transaction's chain began
  Clock::time_point lastCommit;

  ~Impl() { Detach(); }

  // Ends the kept transaction (it holds no work of its own).
  void DropKept() {
    ITransaction* tra = kept->Take();
    if (!tra) return;
    try {
      Status st;
      tra->rollback(&st);
    } catch (const FbException&) {
      tra->release();
    }
  }

  void DropReader() {
    if (!reader) return;
    try {
      Status st;
      reader->rollback(&st);
    } catch (const FbException&) {
      reader->release();
    }
    reader = nullptr;
  }

  void Detach() {
    DropReader();
    DropKept();
    Status st;
    statements.clear();
    for (auto it = transactions.rbegin(); it != transactions.rend(); ++it) {
      try {
        (*it)->rollback(&st);
      } catch (const FbException&) {
        (*it)->release();
      }
    }
    transactions.clear();
    if (attachment) {
      try {
        attachment->detach(&st);
      } catch (const FbException&) {
        attachment->release();
      }
      attachment = nullptr;
    }
  }

  ITransaction* Begin(bool readOnly) {
    Status st;
    const std::vector<unsigned char>& tpb = TransactionParameters(readOnly);
    return attachment->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data());
  }

  // The parameters of our two kinds of transaction, built once: read committed, record versions,
  // waiting at most 10 s on a locked row; read-only or read-write.
  static const std::vector<unsigned char>& TransactionParameters(bool readOnly) {
    static const std::vector<unsigned char> kinds[2] = {BuildTransactionParameters(false),
                                                        BuildTransactionParameters(true)};
    return kinds[readOnly ? 1 : 0];
  }

  static std::vector<unsigned char> BuildTransactionParameters(bool readOnly) {
    Status st;
    IXpbBuilder* tpb = Master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    try {
      tpb->insertTag(&st, readOnly ? isc_tpb_read : isc_tpb_write);
      tpb->insertTag(&st, isc_tpb_read_committed);
      tpb->insertTag(&st, isc_tpb_rec_version);
      tpb->insertTag(&st, isc_tpb_wait);
      tpb->insertInt(&st, isc_tpb_lock_timeout, 10);
      const unsigned char* bytes = tpb->getBuffer(&st);
      std::vector<unsigned char> out(bytes, bytes + tpb->getBufferLength(&st));
      tpb->dispose();
      return out;
    } catch (...) {
      tpb->dispose();
      throw;
    }
  }

  // The statement of the cache, or prepared now (a DDL one is not kept: owned then says so).
  TPrepared* Prepare(ITransaction* tra, const std::string& sql, std::unique_ptr<TPrepared>& owned) {
    auto it = statements.find(sql);
    if (it != statements.end()) return it->second.get();
    Status st;
    auto prepared = std::make_unique<TPrepared>();
    prepared->stmt = attachment->prepare(&st, tra, 0, sql.c_str(), SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
    prepared->Describe(&st);
    if (prepared->type == isc_info_sql_stmt_ddl) {
      owned = std::move(prepared);
      return owned.get();
    }
    if (statements.size() >= kStatementCache) statements.erase(statements.begin());
    TPrepared* kept = prepared.get();
    statements[sql] = std::move(prepared);
    return kept;
  }

  void ClearStatements() { statements.clear(); }

  std::string ReadBlob(ITransaction* tra, ISC_QUAD id) {
    Status st;
    IBlob* blob = attachment->openBlob(&st, tra, &id, 0, nullptr);
    std::string out;
    char buf[32768];
    for (;;) {
      unsigned len = 0;
      int rc = blob->getSegment(&st, sizeof buf, buf, &len);
      if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) out.append(buf, len);
      else break;
    }
    blob->close(&st);
    return out;
  }

  ISC_QUAD WriteBlob(ITransaction* tra, const std::string& data, bool text) {
    Status st;
    ISC_QUAD id;
    std::vector<unsigned char> bpb;
    if (text) bpb = {isc_bpb_version1, isc_bpb_source_type, 1, 1, isc_bpb_source_interp, 1, kCsUtf8, isc_bpb_target_type, 1, 1};
    IBlob* blob = attachment->createBlob(&st, tra, &id, static_cast<unsigned>(bpb.size()), bpb.empty() ? nullptr : bpb.data());
    for (size_t pos = 0; pos < data.size(); pos += 32768) {
      size_t n = std::min<size_t>(32768, data.size() - pos);
      blob->putSegment(&st, static_cast<unsigned>(n), data.data() + pos);
    }
    blob->close(&st);
    return id;
  }

  TStatementResult Run(ITransaction* tra, const std::string& sql, const std::vector<TBoundParam>& params, bool fetch,
                       bool singleton = false, bool count = true);
};

namespace {

// The length an input string is declared with: its own rounded up, so that the values of one
// parameter share a few input messages (the engine takes the value's own length from the message).
unsigned StringLength(size_t len) {
  constexpr size_t kMaxVarying = 32765;
  if (len > kMaxVarying) return static_cast<unsigned>(len);
  size_t declared = 16;
  while (declared < len) declared *= 2;
  return static_cast<unsigned>(std::min(declared, kMaxVarying));
}

// The input message for these kinds and lengths: kept with the statement, built at its first use.
const TPrepared::Input& InputFor(TPrepared& prepared, std::vector<uint32_t>&& key, const std::vector<TFieldType>& kinds) {
  auto& inputs = prepared.inputs;
  for (auto it = inputs.begin(); it != inputs.end(); ++it)
    if (it->key == key) return *it;
  Status st;
  const unsigned count = static_cast<unsigned>(kinds.size());
  IMetadataBuilder* builder = prepared.declared->getBuilder(&st);
  IMessageMetadata* meta = nullptr;
  try {
    for (unsigned i = 0; i < count; ++i) {
      const TFieldType t = kinds[i];
      switch (t) {
        case TFieldType::ftString:
          builder->setType(&st, i, SQL_VARYING);
          builder->setLength(&st, i, key[2 * i + 1]);
          builder->setCharSet(&st, i, prepared.declaredOctets[i] ? kCsOctets : kCsUtf8);
          builder->setScale(&st, i, 0);
          break;
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
          builder->setType(&st, i, SQL_INT64);
          builder->setLength(&st, i, 8);
          builder->setScale(&st, i, 0);
          break;
        case TFieldType::ftBCD:
          builder->setType(&st, i, SQL_INT64);
          builder->setLength(&st, i, 8);
          builder->setScale(&st, i, -4);
          break;
        case TFieldType::ftFloat:
          builder->setType(&st, i, SQL_DOUBLE);
          builder->setLength(&st, i, 8);
          builder->setScale(&st, i, 0);
          break;
        case TFieldType::ftBoolean:
          builder->setType(&st, i, SQL_BOOLEAN);
          builder->setLength(&st, i, 1);
          break;
        case TFieldType::ftDate:
          builder->setType(&st, i, SQL_TYPE_DATE);
          builder->setLength(&st, i, 4);
          break;
        case TFieldType::ftTime:
          builder->setType(&st, i, SQL_TYPE_TIME);
          builder->setLength(&st, i, 4);
          break;
        case TFieldType::ftDateTime:
          builder->setType(&st, i, SQL_TIMESTAMP);
          builder->setLength(&st, i, 8);
          break;
        case TFieldType::ftMemo:
        case TFieldType::ftBlob:
          builder->setType(&st, i, SQL_BLOB);
          builder->setLength(&st, i, 8);
          builder->setSubType(&st, i, t == TFieldType::ftMemo ? 1 : 0);
          builder->setCharSet(&st, i, t == TFieldType::ftMemo ? kCsUtf8 : 0);
          break;
        default: break;  // NULL: the declared type
      }
    }
    meta = builder->getMetadata(&st);
    builder->release();
    builder = nullptr;
    TPrepared::Input in;
    in.key = std::move(key);
    in.meta = meta;
    in.length = meta->getMessageLength(&st);
    in.offsets.resize(count);
    in.nullOffsets.resize(count);
    for (unsigned i = 0; i < count; ++i) {
      in.offsets[i] = meta->getOffset(&st, i);
      in.nullOffsets[i] = meta->getNullOffset(&st, i);
    }
    if (inputs.size() >= TPrepared::kInputs) {
      inputs.front().meta->release();
      inputs.erase(inputs.begin());
    }
    inputs.push_back(std::move(in));
    return inputs.back();
  } catch (...) {
    if (builder) builder->release();
    if (meta && (inputs.empty() || inputs.back().meta != meta)) meta->release();
    throw;
  }
}

}  // namespace

TStatementResult TSQLConnection::Impl::Run(ITransaction* tra, const std::string& sql,
                                           const std::vector<TBoundParam>& params, bool fetch, bool singleton,
                                           bool countRows) {
  Status st;
  std::unique_ptr<TPrepared> uncached;  // freed on the way out
  TPrepared& prepared = *Prepare(tra, sql, uncached);
  IStatement* stmt = prepared.stmt;
  const unsigned type = prepared.type;

  // Input message in the types of our values; the engine converts to the parameters' own types.
  const unsigned count = static_cast<unsigned>(prepared.declaredTypes.size());
  if (count != params.size())
    throw EDatabaseError("O comando espera " + std::to_string(count) + " parâmetro(s) e recebeu " +
                         std::to_string(params.size()));
  std::vector<TFieldType> kinds(count, TFieldType::ftUnknown);
  std::vector<Variant> values(count);
  std::vector<uint32_t> key(2 * count, 0);
  for (unsigned i = 0; i < count; ++i) {
    const TBoundParam& p = params[i];
    if (IsNull(p.value)) continue;
    TFieldType t = p.type;
    if (t == TFieldType::ftUnknown) {
      const Variant& v = p.value;
      t = std::holds_alternative<std::string>(v)  ? TFieldType::ftString
          : std::holds_alternative<int64_t>(v)    ? TFieldType::ftLargeint
          : std::holds_alternative<double>(v)     ? TFieldType::ftFloat
          : std::holds_alternative<Currency>(v)   ? TFieldType::ftBCD
                                                  : TFieldType::ftBoolean;
    }
    const unsigned declaredType = prepared.declaredTypes[i];
    if ((t == TFieldType::ftString || t == TFieldType::ftMemo) && declaredType == SQL_BLOB) t = TFieldType::ftMemo;
    if (t == TFieldType::ftMemo && declaredType != SQL_BLOB) t = TFieldType::ftString;
    kinds[i] = t;
    values[i] = ConvertVariant(p.value, t == TFieldType::ftSmallint || t == TFieldType::ftInteger ? TFieldType::ftLargeint : t);
    key[2 * i] = static_cast<uint32_t>(t) + 1;
    if (t == TFieldType::ftString) key[2 * i + 1] = StringLength(std::get<std::string>(values[i]).size());
  }
  const TPrepared::Input& input = InputFor(prepared, std::move(key), kinds);
  IMessageMetadata* inMeta = input.meta;
  std::vector<unsigned char> in(input.length);
  for (unsigned i = 0; i < count; ++i) {
    unsigned char* p = in.data() + input.offsets[i];
    int16_t* null = reinterpret_cast<int16_t*>(in.data() + input.nullOffsets[i]);
    if (kinds[i] == TFieldType::ftUnknown) {
      *null = -1;
      continue;
    }
    *null = 0;
    TFieldType t = kinds[i];
    const Variant& v = values[i];
    switch (t) {
      case TFieldType::ftString: {
        const std::string& s = std::get<std::string>(v);
        uint16_t len = static_cast<uint16_t>(s.size());
        std::memcpy(p, &len, 2);
        std::memcpy(p + 2, s.data(), s.size());
        break;
      }
      case TFieldType::ftSmallint:
      case TFieldType::ftInteger:
      case TFieldType::ftLargeint: {
        int64_t x = std::get<int64_t>(v);
        std::memcpy(p, &x, 8);
        break;
      }
      case TFieldType::ftBCD: {
        int64_t x = std::get<Currency>(v).Raw();
        std::memcpy(p, &x, 8);
        break;
      }
      case TFieldType::ftFloat: {
        double x = std::get<double>(v);
        std::memcpy(p, &x, 8);
        break;
      }
      case TFieldType::ftBoolean: *p = std::get<bool>(v) ? 1 : 0; break;
      case TFieldType::ftDate: {
        ISC_DATE d = static_cast<ISC_DATE>(std::trunc(std::get<double>(v))) + kDateOffset;
        std::memcpy(p, &d, 4);
        break;
      }
      case TFieldType::ftTime:
      case TFieldType::ftDateTime: {
        // The day is the integer part and the time of day the fraction's size, also before
        // 30/12/1899, where the day number is negative.
        double x = std::get<double>(v);
        double days = std::trunc(x);
        int64_t units = std::llround(std::fabs(x - days) * kTimeUnitsPerDay);
        if (units >= static_cast<int64_t>(kTimeUnitsPerDay)) {
          units -= static_cast<int64_t>(kTimeUnitsPerDay);
          days += 1;
        }
        ISC_TIME tm = static_cast<ISC_TIME>(units);
        if (t == TFieldType::ftTime) {
          std::memcpy(p, &tm, 4);
        } else {
          ISC_TIMESTAMP ts{static_cast<ISC_DATE>(days) + kDateOffset, tm};
          std::memcpy(p, &ts, 8);
        }
        break;
      }
      case TFieldType::ftMemo:
      case TFieldType::ftBlob: {
        ISC_QUAD id = WriteBlob(tra, std::get<std::string>(v), t == TFieldType::ftMemo);
        std::memcpy(p, &id, sizeof id);
        break;
      }
      default: break;
    }
  }

  TStatementResult result;
  result.columns = prepared.columns;
  const std::vector<TColumnInfo>& columns = *prepared.columns;
  IMessageMetadata* outMeta = prepared.outMeta;
  const unsigned outCount = static_cast<unsigned>(prepared.outputs.size());
  std::vector<unsigned char> out(prepared.outLength);
  auto readRow = [&]() {
    std::vector<Variant> row(outCount);
    for (unsigned i = 0; i < outCount; ++i) {
      const TPrepared::Output& o = prepared.outputs[i];
      const unsigned char* p = out.data() + o.offset;
      int16_t null;
      std::memcpy(&null, out.data() + o.nullOffset, 2);
      if (null) continue;
      const TColumnInfo& c = columns[i];
      const unsigned t = o.type;
      switch (t) {
        case SQL_VARYING: {
          uint16_t len;
          std::memcpy(&len, p, 2);
          row[i].emplace<std::string>(reinterpret_cast<const char*>(p + 2), len);
          break;
        }
        case SQL_TEXT: {
          // Without the blanks that pad a text to its declared length (binary text keeps them).
          size_t len = o.length;
          if (!o.octets)
            while (len > 0 && p[len - 1] == ' ') --len;
          row[i].emplace<std::string>(reinterpret_cast<const char*>(p), len);
          break;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
          int64_t v = ReadScaled(p, t);
          if (c.type == TFieldType::ftBCD) row[i] = ScaledToCurrency(v, -c.scale);
          else if (c.type == TFieldType::ftFloat) row[i] = static_cast<double>(v) * std::pow(10.0, -c.scale);
          else row[i] = v;
          break;
        }
        case SQL_FLOAT: { float f; std::memcpy(&f, p, 4); row[i] = static_cast<double>(f); break; }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: { double d; std::memcpy(&d, p, 8); row[i] = d; break; }
        case SQL_TYPE_DATE: { ISC_DATE d; std::memcpy(&d, p, 4); row[i] = static_cast<double>(d - kDateOffset); break; }
        case SQL_TYPE_TIME: { ISC_TIME tm; std::memcpy(&tm, p, 4); row[i] = tm / kTimeUnitsPerDay; break; }
        case SQL_TIMESTAMP: {
          ISC_TIMESTAMP ts;
          std::memcpy(&ts, p, 8);
          const double days = static_cast<double>(static_cast<int64_t>(ts.timestamp_date) - kDateOffset);
          const double time = ts.timestamp_time / kTimeUnitsPerDay;
          row[i] = days < 0 ? days - time : days + time;
          break;
        }
        case SQL_BOOLEAN: row[i] = *p != 0; break;
        case SQL_BLOB: {
          ISC_QUAD id;
          std::memcpy(&id, p, sizeof id);
          row[i] = ReadBlob(tra, id);
          break;
        }
        default: break;
      }
    }
    return row;
  };

  if (singleton && type == isc_info_sql_stmt_select) {
    // One row, in one round trip (no cursor opened and fetched); the server says when there is none.
    bool found = true;
    try {
      stmt->execute(&st, tra, inMeta, in.data(), outMeta, out.data());
    } catch (const FbException& e) {
      const intptr_t* errors = e.getStatus()->getErrors();
      if (!errors || errors[0] != isc_arg_gds || errors[1] != isc_stream_eof) throw;
      found = false;
    }
    if (found) result.rows.push_back(readRow());
  } else if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
    IResultSet* rs = stmt->openCursor(&st, tra, inMeta, in.data(), outMeta, 0);
    try {
      if (fetch) {
        while (rs->fetchNext(&st, out.data()) == IStatus::RESULT_OK) result.rows.push_back(readRow());
      }
      rs->close(&st);
    } catch (...) {
      rs->release();
      throw;
    }
  } else {
    stmt->execute(&st, tra, inMeta, in.data(), outCount ? outMeta : nullptr, outCount ? out.data() : nullptr);
    if (outCount && fetch) result.rows.push_back(readRow());
    if (type == isc_info_sql_stmt_ddl) {
      ClearStatements();
      if (tra != reader) DropReader();  // the look-ups start again after a change of the metadata
    }
  }
  // The count is a request of its own to the server.
  if (countRows && (type == isc_info_sql_stmt_insert || type == isc_info_sql_stmt_update ||
                    type == isc_info_sql_stmt_delete || type == isc_info_sql_stmt_exec_procedure))
    result.rowsAffected = static_cast<int64_t>(stmt->getAffectedRecords(&st));
  return result;
}

// ---- TTransaction ----

TTransaction::TTransaction(TSQLConnection& connection, void* handle)
    : connection_(connection), alive_(connection.alive_), handle_(handle) {}

TTransaction::~TTransaction() { Rollback(); }

void TTransaction::Commit() {
  if (!active_ || !*alive_ || !connection_.impl_) throw EDatabaseError("A transação não está ativa");
  auto& list = connection_.impl_->transactions;
  auto it = std::find(list.begin(), list.end(), static_cast<ITransaction*>(handle_));
  active_ = false;
  if (it == list.end()) throw EDatabaseError("A transação não está ativa");
  list.erase(it);
  ITransaction* tra = static_cast<ITransaction*>(handle_);
  if (connection_.BeforeCommit) connection_.BeforeCommit();
  TSQLConnection::Impl& impl = *connection_.impl_;
  const Clock::time_point now = Clock::now();
  // Retained when it came close after the commit before it, its chain is young and it is the only one.
  bool retain = closeStart_ && list.empty() && now - Clock::time_point(Clock::duration(chainStart_)) < kChainLife;
  if (retain) {
    std::lock_guard<std::mutex> lock(impl.kept->mutex);
    retain = impl.kept->transaction == nullptr && !impl.kept->ending;
  }
  try {
    Status st;
    if (retain) tra->commitRetaining(&st);
    else tra->commit(&st);
  } catch (const FbException& e) {
    EFirebirdError error = Translate(e.getStatus());
    if (error.ConnectionLost()) connection_.MarkLost();
    try {
      Status st;
      tra->rollback(&st);
    } catch (const FbException&) {
      tra->release();
    }
    throw error;
  }
  impl.lastCommit = now;
  if (retain) {
    const Clock::time_point end = Clock::time_point(Clock::duration(chainStart_)) + kChainLife;
    {
      std::lock_guard<std::mutex> lock(impl.kept->mutex);
      impl.kept->transaction = tra;
      impl.kept->end = end;
      impl.keptChainStart = chainStart_;
    }
    try {
      TKeeper::Instance().Watch(impl.kept, end);
    } catch (const std::exception&) {
      // Nobody would end it: ended now (the work is committed whatever happens here).
      if (ITransaction* left = impl.kept->Take()) {
        try {
          Status st;
          left->commit(&st);
        } catch (const FbException&) {
          left->release();
        }
      }
    }
  }
  if (connection_.AfterCommit) connection_.AfterCommit();
}

void TTransaction::Rollback() {
  if (!active_) return;
  active_ = false;
  if (!*alive_ || !connection_.impl_) return;
  auto& list = connection_.impl_->transactions;
  auto it = std::find(list.begin(), list.end(), static_cast<ITransaction*>(handle_));
  if (it == list.end()) return;
  list.erase(it);
  ITransaction* tra = static_cast<ITransaction*>(handle_);
  try {
    Status st;
    tra->rollback(&st);
  } catch (const FbException&) {
    tra->release();
  }
}

// ---- TSQLConnection ----

TSQLConnection::TSQLConnection() = default;
TSQLConnection::~TSQLConnection() {
  Close();
  *alive_ = false;
}

bool TSQLConnection::Connected() const { return impl_ && impl_->attachment; }

namespace {

IXpbBuilder* BuildDpb(ThrowStatusWrapper* st, const std::string& user, const std::string& password, int timeout) {
  IXpbBuilder* dpb = Master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
  dpb->insertString(st, isc_dpb_user_name, user.c_str());
  if (!password.empty()) dpb->insertString(st, isc_dpb_password, password.c_str());
  dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
  dpb->insertInt(st, isc_dpb_sql_dialect, 3);
  if (timeout > 0) dpb->insertInt(st, isc_dpb_connect_timeout, timeout);
  return dpb;
}

}  // namespace

void TSQLConnection::Open() {
  if (Connected()) return;
  if (database_.empty()) throw EDatabaseError("Banco de dados não informado");
  auto impl = std::make_unique<Impl>();
  ProgramSignals signals;
  Guarded([&] {
    Status st;
    IXpbBuilder* dpb = BuildDpb(&st, user_, password_, connectTimeout_);
    IProvider* provider = Master()->getDispatcher();
    try {
      impl->attachment = provider->attachDatabase(&st, database_.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    } catch (...) {
      dpb->dispose();
      provider->release();
      throw;
    }
    dpb->dispose();
    provider->release();
  });
  impl_ = std::move(impl);
  lost_ = false;
  openNumber_ = NextOpenNumber();
  TStatementResult r = Execute("select current_connection from RDB$DATABASE", {}, true);
  attachmentId_ = std::get<int64_t>(r.rows.at(0).at(0));
}

bool TSQLConnection::WaitAttachmentGone(int64_t id, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    TStatementResult r = Execute("select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID = ?",
                                 {{TFieldType::ftLargeint, Variant(id)}}, true);
    if (std::get<int64_t>(r.rows.at(0).at(0)) == 0) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool TSQLConnection::Ping() {
  checkLink_ = false;
  if (!Connected()) return false;
  try {
    Status st;
    impl_->attachment->ping(&st);
    return true;
  } catch (const FbException& e) {
    if (Translate(e.getStatus()).ConnectionLost()) MarkLost();
    return false;
  }
}

void TSQLConnection::Reconnect() {
  Close();
  Open();
}

template <typename F>
auto TSQLConnection::Watched(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const EFirebirdError& e) {
    if (e.ConnectionLost()) MarkLost();
    throw;
  }
}

void TSQLConnection::MarkLost() {
  if (lost_) return;
  lost_ = true;
  if (OnConnectionLost) OnConnectionLost();
}

void TSQLConnection::CreateDatabase(const std::string& defaultCharSet) {
  Close();
  if (database_.empty()) throw EDatabaseError("Banco de dados não informado");
  auto impl = std::make_unique<Impl>();
  ProgramSignals signals;
  Guarded([&] {
    Status st;
    IXpbBuilder* dpb = BuildDpb(&st, user_, password_, connectTimeout_);
    dpb->insertInt(&st, isc_dpb_page_size, 8192);
    dpb->insertString(&st, isc_dpb_set_db_charset, defaultCharSet.c_str());
    IProvider* provider = Master()->getDispatcher();
    try {
      impl->attachment = provider->createDatabase(&st, database_.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    } catch (...) {
      dpb->dispose();
      provider->release();
      throw;
    }
    dpb->dispose();
    provider->release();
  });
  impl_ = std::move(impl);
  openNumber_ = NextOpenNumber();
}

void TSQLConnection::Close() {
  checkLink_ = false;
  if (impl_) {
    impl_->Detach();
    impl_.reset();
  }
  lost_ = false;
}

std::unique_ptr<TTransaction> TSQLConnection::StartTransaction() {
  if (!Connected()) throw EDatabaseError("Conexão com o banco de dados não está aberta");
  if (std::exchange(checkLink_, false)) CheckLink(impl_->transactions.empty());
  const Clock::time_point now = Clock::now();
  const bool closeStart = impl_->lastCommit != Clock::time_point() && now - impl_->lastCommit < kCloseStart;
  // The one a commit retaining left (no request), or a new one.
  ITransaction* tra = impl_->kept->Take();
  Clock::duration::rep chainStart = impl_->keptChainStart;
  if (!tra) {
    tra = Watched([&] { return Guarded([&] { return impl_->Begin(false); }); });
    chainStart = now.time_since_epoch().count();
  }
  impl_->transactions.push_back(tra);
  auto guard = std::unique_ptr<TTransaction>(new TTransaction(*this, tra));
  guard->chainStart_ = chainStart;
  guard->closeStart_ = closeStart;
  return guard;
}

bool TSQLConnection::InTransaction() const { return Connected() && !impl_->transactions.empty(); }

TStatementResult TSQLConnection::Execute(const std::string& sql, const std::vector<TBoundParam>& params, bool fetch,
                                         bool countRows) {
  return Watched([&] { return Run(sql, params, fetch, false, countRows); });
}

namespace {

// The text starts with SELECT (after blanks and comments).
bool StartsWithSelect(const std::string& sql) {
  size_t i = 0;
  for (;;) {
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    if (sql.compare(i, 2, "--") == 0) {
      i = sql.find('\n', i);
      if (i == std::string::npos) return false;
    } else if (sql.compare(i, 2, "/*") == 0) {
      i = sql.find("*/", i);
      if (i == std::string::npos) return false;
      i += 2;
    } else {
      break;
    }
  }
  if (sql.size() < i + 6) return false;
  for (size_t k = 0; k < 6; ++k)
    if (std::toupper(static_cast<unsigned char>(sql[i + k])) != "SELECT"[k]) return false;
  return sql.size() == i + 6 || !std::isalnum(static_cast<unsigned char>(sql[i + 6]));
}

// The text reads the server's monitoring tables (MON$...).
bool Monitoring(const std::string& sql) {
  for (size_t i = sql.find('$'); i != std::string::npos; i = sql.find('$', i + 1))
    if (i >= 3 && std::toupper(static_cast<unsigned char>(sql[i - 3])) == 'M' &&
        std::toupper(static_cast<unsigned char>(sql[i - 2])) == 'O' &&
        std::toupper(static_cast<unsigned char>(sql[i - 1])) == 'N')
      return true;
  return false;
}

}  // namespace

namespace {

// A statement in a transaction of its own, committed on success.
TStatementResult RunAlone(TSQLConnection::Impl& impl, bool readOnly, const std::string& sql,
                          const std::vector<TBoundParam>& params, bool fetch, bool count = true) {
  ITransaction* tra = Guarded([&] { return impl.Begin(readOnly); });
  try {
    TStatementResult r = Guarded([&] { return impl.Run(tra, sql, params, fetch, false, count); });
    Guarded([&] {
      Status st;
      tra->commit(&st);
    });
    return r;
  } catch (...) {
    try {
      Status st;
      tra->rollback(&st);
    } catch (const FbException&) {
      tra->release();
    }
    throw;
  }
}

}  // namespace

TStatementResult TSQLConnection::Run(const std::string& sql, const std::vector<TBoundParam>& params, bool fetch,
                                     bool singleton, bool count) {
  if (!Connected()) throw EDatabaseError("Conexão com o banco de dados não está aberta");
  const bool check = std::exchange(checkLink_, false);
  if (!impl_->transactions.empty()) {
    if (check) CheckLink(false);
    return Guarded([&] { return impl_->Run(impl_->transactions.back(), sql, params, fetch, singleton, count); });
  }
  // Outside a transaction a SELECT runs in the kept read-only one (a write transaction's commit is
  // marked on disk, and waits for it, even when it changed nothing). The monitoring tables are read
  // in a transaction of their own: they show the server as it was when a transaction first read them.
  // A SELECT that writes after all (a selectable procedure) runs again in a write transaction.
  if (StartsWithSelect(sql)) {
    try {
      if (Monitoring(sql)) {
        if (check) CheckLink(true);
        return RunAlone(*impl_, true, sql, params, fetch);
      }
      auto lookUp = [&] {
        return Guarded([&] {
          if (!impl_->reader) impl_->reader = impl_->Begin(true);
          try {
            return impl_->Run(impl_->reader, sql, params, fetch, singleton);
          } catch (const FbException&) {
            // Whatever went wrong, the next look-up starts from a transaction of its own.
            impl_->DropReader();
            throw;
          }
        });
      };
      if (!check) return lookUp();
      try {
        return lookUp();
      } catch (const EFirebirdError& e) {
        // A read-only look-up writes nothing: the link it found gone is the check's finding.
        if (!e.ConnectionLost()) throw;
        MarkLost();
        if (!OnLinkCheckFailed || !OnLinkCheckFailed() || !Connected()) throw;
      }
      TStatementResult r = lookUp();  // on the new attachment
      checkLink_ = false;            // it has just answered
      return r;
    } catch (const EFirebirdError& e) {
      if (e.ErrorCode() != isc_read_only_trans) throw;
    }
  } else if (check) {
    CheckLink(true);
  }
  return RunAlone(*impl_, false, sql, params, fetch, count);
}

void TSQLConnection::CheckLinkAtNextRequest() {
  if (Connected()) checkLink_ = true;
}

void TSQLConnection::CheckLink(bool reopen) {
  if (!Connected()) return;
  try {
    Status st;
    impl_->attachment->ping(&st);
    return;
  } catch (const FbException& e) {
    EFirebirdError error = Translate(e.getStatus());
    if (!error.ConnectionLost()) return;  // it answered
    MarkLost();
    if (reopen && OnLinkCheckFailed && OnLinkCheckFailed() && Connected()) return;
    throw error;
  }
}


TStatementResult TSQLConnection::ExecuteSingleRow(const std::string& sql, const std::vector<TBoundParam>& params) {
  return Watched([&] { return Run(sql, params, true, true); });
}

int64_t TSQLConnection::ExecuteDirect(const std::string& sql) { return Execute(sql, {}, false).rowsAffected; }

int64_t TSQLConnection::GenId(const std::string& generator, int64_t increment) {
  if (!IsValidIdentifier(generator)) throw EDatabaseError("Nome de gerador inválido: '" + generator + "'");
  const std::string sql = "select gen_id(" + generator + ", " + std::to_string(increment) + ") as NEW_GEN from RDB$DATABASE";
  // A generator's step is not undone by a rollback: the link is checked first, never by the step itself.
  if (std::exchange(checkLink_, false)) Watched([&] { CheckLink(true); });
  TStatementResult r = Watched([&] { return Run(sql, {}, true, true); });
  return std::get<int64_t>(r.rows.at(0).at(0));
}

}  // namespace platform::data
