/*
 * Keeps records in memory behind a cursor, lets one row at a time be edited in a buffer, and
 * reports changes to the attached data sources. A field stores no value: it reads and writes
 * through its dataset, which picks the calculated values, the row being read, the edit buffer or
 * the current record. Post moves the buffer into the store and marks the record, so changes can
 * later be counted, merged or cancelled. A dataset must be open to move, and in edit or insert
 * state before a data field is set; moving posts a pending edit first.
 */
#include "platform/data/DataSet.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/data/DataSource.h"
#include "platform/data/DbError.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Exception.h"

namespace platform::data {

using platform::rtl::Currency;

namespace {

// Functions that return a reference to a value give this one when there is none, so it has to
// outlive their calls.
const Variant kNull;

// The semicolon added at the end flushes the last name. "A; B C,,D" gives "A", "B C" and "D":
// outer spaces are trimmed, inner ones kept, and empty parts dropped.
std::vector<std::string> SplitNames(const std::string& names) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : names + ";") {
    if (c == ';' || c == ',') {
      size_t b = cur.find_first_not_of(' ');
      if (b != std::string::npos) out.push_back(cur.substr(b, cur.find_last_not_of(' ') - b + 1));
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

}  // namespace

namespace detail {

namespace {
// Folds a to z alone, whatever the locale, and leaves the bytes of UTF-8 sequences untouched.
inline unsigned char AsciiUpper(char c) {
  return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
}
}  // namespace

// Names are equal when their bytes are, apart from ASCII case; accented letters in different case
// stay different. NameHash must give equal hashes wherever this returns true, so the two have to
// change together.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

// Eight characters at a time, each with bit 0x20 set: a letter hashes as its lower case, so names
// SameName takes as equal hash alike.
size_t NameHash::operator()(std::string_view name) const {
  // Setting the bit also folds some characters that are not letters, such as '@' and '`'. That
  // costs at most a shared hash, since NameIndex::Slot still compares the names.
  constexpr uint64_t kFold = 0x2020202020202020ull;
  // The length goes into the start value because the last block is padded: after folding, a zero
  // byte looks like a space, so "ab" and "ab " would otherwise hash alike.
  uint64_t h = name.size() * 0x9E3779B97F4A7C15ull;
  auto mix = [&h](uint64_t w) {
    h = (h ^ (w | kFold)) * 0xFF51AFD7ED558CCDull;
    // Brings high bits down, as Slot picks its place from the low bits of the hash.
    h ^= h >> 29;
  };
  size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, name.data() + i, 8);
    mix(w);
  }
  uint64_t w = 0;
  // Copies the zero to seven characters left over; the rest of the word stays zero.
  std::memcpy(&w, name.data() + i, name.size() - i);
  mix(w);
  return static_cast<size_t>(h);
}

void NameIndex::Clear() {
  entries_.clear();
  slots_.clear();
}

// The slot holding the name, or the empty slot where it would go.
size_t NameIndex::Slot(std::string_view name, size_t hash) const {
  // The mask works because the number of slots is a power of two: 16, doubled by each Grow. There
  // must be at least one slot, which Set and Find see to before calling.
  size_t mask = slots_.size() - 1;
  for (size_t s = hash & mask;; s = (s + 1) & mask) {
    // A slot holds the entry's index plus one, so that zero can mean empty. The search ends
    // because Set keeps at least half of the slots empty.
    int e = slots_[s];
    if (e == 0) return s;
    const Entry& entry = entries_[static_cast<size_t>(e - 1)];
    if (entry.hash == hash && (entry.name == name || SameName(entry.name, name))) return s;
  }
}

// Entries keep their places and their stored hashes; just the slots are made anew, since a larger
// mask sends the same hash elsewhere.
void NameIndex::Grow() {
  slots_.assign(std::max<size_t>(16, slots_.size() * 2), 0);
  for (size_t e = 0; e < entries_.size(); ++e) slots_[Slot(entries_[e].name, entries_[e].hash)] = static_cast<int>(e + 1);
}

void NameIndex::Set(const std::string& name, int value) {
  // Must come before Slot is asked, as growing moves the slots. Sixteen slots take eight entries:
  // for the ninth, 9 * 2 = 18 exceeds 16 and the table goes to 32. The first call makes the table
  // itself.
  if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
  size_t hash = NameHash()(name);
  size_t s = Slot(name, hash);
  // A known name, in whatever ASCII case, gets the new value but keeps its entry and first
  // spelling. So the number of entries is the number of different names, which TDataSet::FieldsFit
  // relies on.
  if (slots_[s] != 0) {
    entries_[static_cast<size_t>(slots_[s] - 1)].value = value;
    return;
  }
  entries_.push_back({name, hash, value});
  slots_[s] = static_cast<int>(entries_.size());
}

int NameIndex::Find(std::string_view name) const {
  // Also guards the empty table, where Slot's mask would wrap round to a huge number.
  if (entries_.empty()) return -1;
  int e = slots_[Slot(name, NameHash()(name))];
  return e == 0 ? -1 : entries_[static_cast<size_t>(e - 1)].value;
}

}  // namespace detail

// ---- TField ----

TField::TField(TDataSet& dataSet, TFieldDef def, int index) : dataSet_(dataSet), index_(index), def_(std::move(def)) {}

// The texts last made for a few values, each in the slot its value falls in. They hold while the field
// keeps its type and display format, the path it took (formatted or plain) and the number separators.
struct TField::TextMemo {
  static constexpr int kBits = 6;
  struct Slot {
    // Needed because zero is a real key: without the flag, an unused slot would answer for the
    // value 0 with an empty text.
    bool used = false;
    uint64_t key = 0;
    std::string text;
  };
  // Matches none of the kinds DisplayText passes, so the first call sets the conditions.
  int kind = -1;
  TFieldType type = TFieldType::ftUnknown;
  std::string format;
  char decimal = 0;
  char thousand = 0;
  Slot slots[1 << kBits];
};

TField::~TField() = default;

// Like the other setters here, changes the field's own description and raises fieldsEdited_. The
// dataset's copy in fieldDefs_ is then out of step, and KeepFields brings it up to date at the
// next open.
void TField::SetRequired(bool v) {
  def_.required = v;
  dataSet_.fieldsEdited_ = true;
}

void TField::SetReadOnly(bool v) {
  def_.readOnly = v;
  dataSet_.fieldsEdited_ = true;
}

void TField::SetProviderFlags(unsigned flags) {
  def_.providerFlags = flags;
  dataSet_.fieldsEdited_ = true;
}

void TField::SetDisplayFormat(const std::string& format) {
  def_.displayFormat = format;
  dataSet_.fieldsEdited_ = true;
}

void TField::SetDisplayLabel(const std::string& label) {
  def_.displayLabel = label;
  dataSet_.fieldsEdited_ = true;
}

// Gives the text for a key, calling make just when the slot holds no text for that key. The key
// must identify the value fully, and anything else make depends on must be among the conditions
// compared here, or an old text would come back.
template <typename Make>
std::string TField::Remembered(int kind, uint64_t key, const Make& make) const {
  const platform::rtl::TFormatSettings& fs = platform::rtl::FormatSettings;
  if (!memo_) memo_ = std::make_unique<TextMemo>();
  TextMemo& m = *memo_;
  if (m.kind != kind || m.type != def_.type || m.decimal != fs.DecimalSeparator || m.thousand != fs.ThousandSeparator ||
      m.format != def_.displayFormat) {
    // One changed condition makes the remembered texts wrong, so the slots are marked unused;
    // their strings are overwritten later.
    for (auto& slot : m.slots) slot.used = false;
    m.kind = kind;
    m.type = def_.type;
    m.format = def_.displayFormat;
    m.decimal = fs.DecimalSeparator;
    m.thousand = fs.ThousandSeparator;
  }
  // The top six bits of the product choose among 64 slots: key 0 falls in slot 0 and key 1 in slot
  // 39. Two keys in one slot replace each other, which costs a new call of make but not a wrong
  // text, as the key is compared.
  TextMemo::Slot& slot = m.slots[(key * 0x9E3779B97F4A7C15ull) >> (64 - TextMemo::kBits)];
  if (!slot.used || slot.key != key) {
    slot.text = make();
    slot.key = key;
    slot.used = true;
  }
  return slot.text;
}

// The reference points into the dataset's buffer, calculated values or record. Don't hold it
// across a write, a post or a move of the cursor; copy the value, as SetValue does.
const Variant& TField::Value() const { return dataSet_.ReadValue(index_); }
bool TField::IsNull() const { return platform::data::IsNull(Value()); }

std::string TField::AsString() const { return VariantToText(Value(), def_.type); }

// Null reads as zero here, and likewise as zero, an empty amount or false in the readers below;
// callers that must tell the difference have to ask IsNull.
int64_t TField::AsLargeInt() const {
  const Variant& v = Value();
  if (platform::data::IsNull(v)) return 0;
  return std::get<int64_t>(ConvertVariant(v, TFieldType::ftLargeint));
}

int TField::AsInteger() const { return static_cast<int>(AsLargeInt()); }

double TField::AsFloat() const {
  const Variant& v = Value();
  if (platform::data::IsNull(v)) return 0;
  return std::get<double>(ConvertVariant(v, TFieldType::ftFloat));
}

Currency TField::AsCurrency() const {
  const Variant& v = Value();
  if (platform::data::IsNull(v)) return Currency();
  return std::get<Currency>(ConvertVariant(v, TFieldType::ftBCD));
}

platform::rtl::TDateTime TField::AsDateTime() const {
  const Variant& v = Value();
  if (platform::data::IsNull(v)) return 0;
  return std::get<double>(ConvertVariant(v, TFieldType::ftDateTime));
}

bool TField::AsBoolean() const {
  const Variant& v = Value();
  if (platform::data::IsNull(v)) return false;
  return std::get<bool>(ConvertVariant(v, TFieldType::ftBoolean));
}

// A display format counts just when there is no OnGetText handler and the value is not null.
// Otherwise the plain text is made and handed to the handler, if there is one.
std::string TField::DisplayText() const {
  // Keeps the texts of the three ways apart in the memo: the same 64 bits can be the key of a
  // double and of an amount.
  enum { kFormattedFloat, kFormattedCurrency, kPlainCurrency };
  if (!OnGetText && !def_.displayFormat.empty() && !IsNull()) {
    switch (def_.type) {
      case TFieldType::ftSmallint:
      case TFieldType::ftInteger:
      case TFieldType::ftLargeint:
      case TFieldType::ftFloat: {
        double d = AsFloat();
        uint64_t bits;
        // The bit pattern is the key, not the number, so 0.0 and -0.0 are remembered apart, as
        // their texts may differ.
        std::memcpy(&bits, &d, sizeof bits);
        return Remembered(kFormattedFloat, bits, [&] { return platform::rtl::FormatFloat(def_.displayFormat, d); });
      }
      case TFieldType::ftBCD: {
        Currency c = AsCurrency();
        return Remembered(kFormattedCurrency, static_cast<uint64_t>(c.Raw()),
                          [&] { return platform::rtl::FormatCurr(def_.displayFormat, c); });
      }
      case TFieldType::ftDate:
      case TFieldType::ftTime:
      case TFieldType::ftDateTime:
        return platform::rtl::FormatDateTime(def_.displayFormat, AsDateTime());
      // Other types have no use for the format and go on to the plain text below.
      default:
        break;
    }
  }
  // A money value's plain text (AsString's) is remembered too.
  const Variant& v = Value();
  std::string text = std::holds_alternative<Currency>(v)
                         ? Remembered(kPlainCurrency, static_cast<uint64_t>(std::get<Currency>(v).Raw()),
                                      [&] { return VariantToText(v, def_.type); })
                         : VariantToText(v, def_.type);
  // The last argument tells the handler what the text is for: true here for display, false in
  // Text().
  if (OnGetText) OnGetText(const_cast<TField&>(*this), text, true);
  return text;
}

std::string TField::Text() const {
  std::string text = AsString();
  if (OnGetText) OnGetText(const_cast<TField&>(*this), text, false);
  return text;
}

// Emptying a number, date or boolean makes it null, since an empty text is no value of those
// types. For string, memo and blob columns the empty text is itself a value and is kept.
void TField::SetAsString(const std::string& v) {
  if (v.empty() && def_.type != TFieldType::ftString && def_.type != TFieldType::ftMemo &&
      def_.type != TFieldType::ftBlob) {
    SetValue(Variant());
  } else {
    SetValue(Variant(v));
  }
}

// The order is fixed: refuse read-only, convert, round, write, validate, then report. A calculated
// field passes the read-only test because OnCalcFields fills it through here. A failed conversion
// leaves the old value in place.
void TField::SetValue(const Variant& v) {
  if (def_.readOnly && !def_.calculated) throw EDatabaseError("Field '" + def_.name + "' cannot be modified");
  Variant converted = ConvertVariant(v, def_.type);
  // Amounts carry four decimals, so a scale of four or more needs no rounding; a scale of zero is
  // left as it comes.
  if (def_.type == TFieldType::ftBCD && !platform::data::IsNull(converted) && def_.scale > 0 && def_.scale < 4) {
    // Keep the column's decimals, rounding halves away from zero.
    int64_t step = 1;
    for (int k = def_.scale; k < 4; ++k) step *= 10;
    int64_t raw = std::get<Currency>(converted).Raw();
    // With scale 2 the step is 100. Raw 12350 (1.2350) gives 12400 / 100 = 124, so 1.24; raw
    // -12350 gives -124, so -1.24. Integer division cuts towards zero, so half a step is added
    // with the sign of the value.
    int64_t q = (raw >= 0 ? raw + step / 2 : raw - step / 2) / step;
    converted = Currency::FromRaw(q * step);
  }
  Variant old;
  // Copied before the write, because Value() refers to the very place that is about to be
  // overwritten.
  if (OnValidate) old = Value();
  dataSet_.WriteValue(index_, converted);
  // The check runs after the write so that the handler reads the new value from the field. If it
  // throws, the old value goes back straight through WriteValue, with no further check, and
  // OnChange is not called.
  if (OnValidate) {
    try {
      OnValidate(*this);
    } catch (...) {
      // A check may have cancelled the edit itself; then there is no value to restore.
      if (dataSet_.State() == TDataSetState::dsEdit || dataSet_.State() == TDataSetState::dsInsert)
        dataSet_.WriteValue(index_, old);
      throw;
    }
  }
  if (OnChange) OnChange(*this);
  // Comes last, so calculated fields and data sources see the value that passed the check and any
  // change OnChange made.
  dataSet_.FieldChanged(*this);
}

void TField::FocusControl() { dataSet_.DataEvent(TDataEvent::deFocusControl, this); }

// The value before the changes not yet merged: the snapshot for a modified record, null for an
// inserted one, and otherwise the stored value. It does not look at the edit buffer, so during the
// first edit of a row it still gives the value from before it.
Variant TField::OldValue() const {
  detail::Record* r = dataSet_.CurrentRecord();
  if (!r || def_.calculated) return Variant();
  if (r->status == TUpdateStatus::usModified && static_cast<size_t>(index_) < r->original.size())
    return r->original[static_cast<size_t>(index_)];
  if (r->status == TUpdateStatus::usInserted) return Variant();
  return r->values[static_cast<size_t>(index_)];
}

// ---- records ----

namespace detail {

// Numbers start at 1, which leaves 0 free for "no stamp" in DisplayRowStamp. Relaxed order is
// enough, since the numbers just have to differ, not order other memory.
uint64_t NextStamp() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Values and nested sets run parallel to the columns. A dataset column gets its own empty set with
// its columns, which ReadRows fills without testing the pointer; other columns keep a null pointer
// there.
std::shared_ptr<Record> NewRecord(const std::vector<TFieldDef>& defs) {
  auto r = std::make_shared<Record>();
  r->values.Change().resize(defs.size());
  r->nested.resize(defs.size());
  for (size_t i = 0; i < defs.size(); ++i)
    if (defs[i].type == TFieldType::ftDataSet) {
      r->nested[i] = std::make_shared<RecordSet>();
      if (defs[i].nestedDefs) r->nested[i]->defs = *defs[i].nestedDefs;
    }
  return r;
}

// Copies the columns from `from` up to but not including `to`, both cut to what exists: with five
// columns, 3 to 9 gives columns 3 and 4. Each row must have at least that many values. Nested sets
// and change states are not carried over.
std::shared_ptr<RecordSet> ColumnsOf(const RecordSet& set, size_t from, size_t to) {
  auto part = std::make_shared<RecordSet>();
  to = std::min(to, set.defs.size());
  from = std::min(from, to);
  auto first = static_cast<std::ptrdiff_t>(from), last = static_cast<std::ptrdiff_t>(to);
  part->defs.assign(set.defs.begin() + first, set.defs.begin() + last);
  for (const auto& rec : set.rows) {
    auto r = std::make_shared<Record>();
    r->values.Change().assign(rec->values.begin() + first, rec->values.begin() + last);
    r->nested.resize(r->values.size());
    part->rows.push_back(std::move(r));
  }
  return part;
}

// Compares column by column and goes to the next one while values are equal. Nulls come first.
// Records with fewer values than the column asked for count as null there.
void SortRecords(RecordSet& set, const std::vector<size_t>& columns) {
  auto less = [&](const std::shared_ptr<Record>& a, const std::shared_ptr<Record>& b) {
    for (size_t i : columns) {
      const Variant& x = i < a->values.size() ? a->values[i] : kNull;
      const Variant& y = i < b->values.size() ? b->values[i] : kNull;
      if (IsNull(x) || IsNull(y)) {
        if (IsNull(x) != IsNull(y)) return IsNull(x);
        continue;
      }
      int c = 0;
      if (auto sx = std::get_if<std::string>(&x)) {
        const std::string& sy = std::get<std::string>(y);
        c = platform::rtl::AnsiCompareText(*sx, sy);
        // Texts that compare equal without regard to case are ordered by their bytes, so that
        // differently written texts get a definite order.
        if (c == 0) c = sx->compare(sy) < 0 ? -1 : sx->compare(sy) > 0 ? 1 : 0;
      } else {
        c = x < y ? -1 : y < x ? 1 : 0;
      }
      if (c != 0) return c < 0;
    }
    return false;
  };
  // A stable sort leaves rows that are equal in the given columns in their former order.
  std::stable_sort(set.rows.begin(), set.rows.end(), less);
}

// The list of dataset columns is kept in the set itself, for callers that walk many rows. It is
// used again while defs has the same storage and size and the listed columns are still datasets;
// otherwise it is rebuilt. The reference returned is good until then.
const std::vector<size_t>& NestedColumns(const RecordSet& set) {
  bool known = set.nestedColumnsOf == set.defs.data() && set.nestedColumnsCount == set.defs.size();
  for (size_t i = 0; known && i < set.nestedColumns.size(); ++i)
    known = set.defs[set.nestedColumns[i]].type == TFieldType::ftDataSet;
  if (!known) {
    set.nestedColumns.clear();
    for (size_t i = 0; i < set.defs.size(); ++i)
      if (set.defs[i].type == TFieldType::ftDataSet) set.nestedColumns.push_back(i);
    set.nestedColumnsOf = set.defs.data();
    set.nestedColumnsCount = set.defs.size();
  }
  return set.nestedColumns;
}

// A modified master row with two changed detail rows counts as three. Nested sets of deleted rows
// are counted too. A row inserted and deleted before a merge is not, because Delete does not keep
// it.
int ChangeCount(const RecordSet& set) {
  const std::vector<size_t>& columns = NestedColumns(set);
  int n = static_cast<int>(set.deleted.size());
  auto count = [&n](const RecordSet& nested) { n += ChangeCount(nested); };
  for (const auto& r : set.rows) {
    if (r->status != TUpdateStatus::usUnmodified) ++n;
    EachNested(*r, columns, count);
  }
  for (const auto& r : set.deleted) EachNested(*r, columns, count);
  return n;
}

bool HasChanges(const RecordSet& set) {
  if (!set.deleted.empty()) return true;
  const std::vector<size_t>& columns = NestedColumns(set);
  // Goes from the last row back and stops at the first change, so appended rows are met at once.
  // Nested sets of deleted rows need no look, since a deleted row has already answered.
  for (auto r = set.rows.rbegin(); r != set.rows.rend(); ++r) {
    if ((*r)->status != TUpdateStatus::usUnmodified) return true;
    bool any = false;
    EachNested(**r, columns, [&any](const RecordSet& nested) { any = any || HasChanges(nested); });
    if (any) return true;
  }
  return false;
}

// Takes the present values as the new starting point, at all nested levels: no snapshots, no
// deleted records, every row unmodified. Nothing can be cancelled back past this.
void MergeChanges(RecordSet& set) {
  const std::vector<size_t>& columns = NestedColumns(set);
  set.deleted.clear();
  for (auto& r : set.rows) {
    r->status = TUpdateStatus::usUnmodified;
    r->original.clear();
    EachNested(*r, columns, [](RecordSet& nested) { MergeChanges(nested); });
  }
}

// Inserted rows are dropped, modified ones get their snapshot back, and deleted ones return at the
// end, not at their old places: rows A, B, C with B deleted come back as A, C, B.
void CancelChanges(RecordSet& set) {
  std::vector<std::shared_ptr<Record>> rows;
  for (auto& r : set.rows) {
    if (r->status == TUpdateStatus::usInserted) continue;
    if (r->status == TUpdateStatus::usModified) r->values = r->original;
    r->original.clear();
    r->status = TUpdateStatus::usUnmodified;
    rows.push_back(r);
  }
  for (auto& r : set.deleted) {
    // The record's status now says deleted, so the snapshot tells what to restore;
    // TDataSet::Delete makes sure there is one.
    if (r->status == TUpdateStatus::usModified || !r->original.empty()) r->values = r->original;
    r->original.clear();
    r->status = TUpdateStatus::usUnmodified;
    rows.push_back(r);
  }
  set.deleted.clear();
  set.rows = std::move(rows);
  const std::vector<size_t>& columns = NestedColumns(set);
  // Done after the rows are put together, so the nested sets of restored rows are taken back as
  // well.
  for (auto& r : set.rows) EachNested(*r, columns, [](RecordSet& nested) { CancelChanges(nested); });
}

}  // namespace detail

// ---- TDataSet ----

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
  // Walks a copy, so that a source leaving the dataset does not disturb the loop.
  std::vector<TDataSource*> sources = dataSources_;
  for (TDataSource* source : sources) source->SetDataSet(nullptr);
}

void TDataSet::DataEvent(TDataEvent event, TField* field) {
  // Events are dropped while controls are disabled, not kept for later. deUpdateRecord still
  // passes, because Post relies on it to collect what the sources hold.
  if (disableCount_ > 0 && event != TDataEvent::deUpdateRecord) return;
  // A source may leave (its screen closed) while another one reacts.
  detail::EachMember(dataSources_, sourceChanges_, [&](TDataSource* source) { source->Notify(event, field); });
}

void TDataSet::DisableControls() { ++disableCount_; }

// Calls pair with DisableControls and may be nested; one too many is ignored. The last one sends a
// single deDataSetChange in place of the events dropped meanwhile.
void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ == 0) DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::UpdateRecord() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
    throw EDatabaseError("Dataset not in edit or insert mode");
  DataEvent(TDataEvent::deUpdateRecord);
}

void TDataSet::FieldChanged(TField& field) {
  // Values set by OnCalcFields come through here too: without this test they would start another
  // calculation. While another row is read, its values are no change of the current one.
  if (calculating_ || readValues_ != nullptr) return;
  bool editing = state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert;
  bool recalculated = false;
  // Just a data field starts a recalculation. The event for the changed field goes out first,
  // after the calculation, and then one for each calculated field.
  if (editing && !field.Calculated() && OnCalcFields && calculatedCount_ > 0) {
    CalculateFields();
    recalculated = true;
  }
  DataEvent(TDataEvent::deFieldChange, &field);
  if (recalculated)
    for (auto& f : fields_)
      if (f->Calculated()) DataEvent(TDataEvent::deFieldChange, f.get());
}

void TDataSet::InternalRefresh() { throw EDatabaseError("Este conjunto de dados não pode ser lido novamente"); }

void TDataSet::Refresh() {
  CheckActive();
  // Settles a pending edit while its row still exists; InternalRefresh may replace the rows.
  CheckBrowseMode();
  int recNo = RecNo();
  InternalRefresh();
  int count = RecordCount();
  // Keeps the position, not the record: row 5 of a set that now has 3 rows gives clamp(4, 0, 2) =
  // 2, the last one. With no rows both limits are 0.
  cursor_ = std::clamp(recNo - 1, 0, std::max(0, count - 1));
  bof_ = cursor_ == 0;
  eof_ = count == 0;
  ActiveRowChanged();
  DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::RowsChanged() {
  // For rows changed from outside: the cursor stays where it was if that is still a row, or goes
  // to the last one.
  cursor_ = std::clamp(cursor_, 0, std::max(0, RecordCount() - 1));
  bof_ = eof_ = IsEmpty();
  ActiveRowChanged();
  DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::SortRows(const std::vector<TField*>& fields) {
  CheckActive();
  CheckBrowseMode();
  // The record is remembered by its address, which sorting does not change because just the shared
  // pointers move. The loop below finds it again, so the cursor stays on the same record at its
  // new place.
  detail::Record* current = CurrentRecord();
  std::vector<size_t> columns;
  for (TField* f : fields) columns.push_back(static_cast<size_t>(f->Index()));
  detail::SortRecords(*store_, columns);
  for (size_t r = 0; r < store_->rows.size(); ++r)
    if (store_->rows[r].get() == current) cursor_ = static_cast<int>(r);
  ActiveRowChanged();
  DataEvent(TDataEvent::deDataSetChange);
}

// Must follow the same rule as Post, so that the new row is shown where it will be stored: at the
// end when appending or when there are no rows, otherwise before the current row.
int TDataSet::InsertRow() const {
  return appending_ || !store_ || store_->rows.empty() ? RecordCount() : cursor_;
}

int TDataSet::DisplayRowCount() const { return RecordCount() + (state_ == TDataSetState::dsInsert ? 1 : 0); }

// Gives -1 where no row is active, closed or empty, and the place of the new row while inserting.
int TDataSet::DisplayRow() const {
  if (state_ == TDataSetState::dsInactive) return -1;
  if (state_ == TDataSetState::dsInsert) return InsertRow();
  return IsEmpty() ? -1 : cursor_;
}

// While another row is read, the field values are not those of the cursor's row, so an edit, post
// or move begun then would mix the two.
void TDataSet::CheckNotReading() const {
  if (readValues_ != nullptr) throw EDatabaseError("Operação não permitida durante a leitura de outra linha");
}

// Runs read() with the fields showing the given display row, without moving the cursor or sending
// events. Rows count from 0 and include the one being inserted, whose values are still in the
// buffer.
void TDataSet::ReadDisplayRow(int row, const std::function<void()>& read) {
  CheckActive();
  if (row < 0 || row >= DisplayRowCount()) throw EDatabaseError("Linha fora do conjunto de dados: " + std::to_string(row));
  const std::vector<Variant>* values;
  detail::Record* record = nullptr;
  bool ownCalc = true;  // the row being edited, or the current one, keeps the calculated values it has
  bool inserting = state_ == TDataSetState::dsInsert;
  int insertAt = inserting ? InsertRow() : -1;
  if (inserting && row == insertAt) {
    values = &buffer_;
  } else {
    // Rows below the one being inserted are displayed one further down: with the new row at 2,
    // display row 3 is stored row 2, while rows 0 and 1 are themselves.
    size_t r = static_cast<size_t>(inserting && row > insertAt ? row - 1 : row);
    record = store_->rows[r].get();
    // During an insert no stored row is the current one: calc_ then belongs to the new row, so a
    // stored row needs its own calculation.
    bool current = static_cast<int>(r) == cursor_ && !inserting;
    values = current && state_ == TDataSetState::dsEdit ? &buffer_ : &record->values.Get();
    // Without calculated fields there is nothing of the row's own to work out.
    ownCalc = current || calculatedCount_ == 0;
  }
  // Puts the former reading state back when the block is left, also if read() or a calculation
  // throws. It restores the saved values instead of clearing them, so a read inside another read
  // works.
  struct Restore {
    TDataSet& ds;
    const std::vector<Variant>* values;
    detail::Record* record;
    int recNo;
    std::vector<Variant> calc;
    bool swapped;
    ~Restore() {
      ds.readValues_ = values;
      ds.readRecord_ = record;
      ds.readRecNo_ = recNo;
      if (swapped) ds.calc_ = std::move(calc);
    }
  } restore{*this, readValues_, readRecord_, readRecNo_, {}, !ownCalc};
  if (!ownCalc) restore.calc = calc_;
  readValues_ = values;
  readRecord_ = record;
  readRecNo_ = row + 1;
  // Must follow the assignments above, because OnCalcFields reads the row's data through
  // readValues_.
  if (!ownCalc) CalculateFields();
  read();
}

// Lets a caller see whether a displayed row may have changed since last time. Zero means there is
// no stamp to rely on: no such row, or a row whose values are in the edit buffer, where writes do
// not touch the record's stamp.
uint64_t TDataSet::DisplayRowStamp(int row) const {
  if (!Active() || row < 0 || row >= DisplayRowCount()) return 0;
  if (state_ == TDataSetState::dsInsert) {
    int insertAt = InsertRow();
    if (row == insertAt) return 0;
    // The same shift as in ReadDisplayRow: below the new row, the stored row is one less.
    if (row > insertAt) --row;
  } else if (state_ == TDataSetState::dsEdit && row == cursor_) {
    return 0;
  }
  return store_->rows[static_cast<size_t>(row)]->values.Stamp();
}

void TDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

// fieldDefs_, fields_ and fieldIndex_ share one numbering, and that index is also the column of
// the value. They must grow together, here and in BuildFields.
TField& TDataSet::AddFieldDef(const TFieldDef& def) {
  if (Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
  if (FindField(def.name)) throw EDatabaseError("Duplicate field name '" + def.name + "'");
  fieldDefs_.push_back(def);
  int index = static_cast<int>(fields_.size());
  fields_.push_back(std::make_unique<TField>(*this, def, index));
  fieldIndex_.Set(def.name, index);
  CountCalculated();
  return *fields_.back();
}

// Destroys the TField objects, so references taken from AddFieldDef or FieldByName no longer hold.
void TDataSet::ClearFields() {
  if (Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
  fieldDefs_.clear();
  fields_.clear();
  fieldIndex_.Clear();
  calculatedCount_ = 0;
  fieldsEdited_ = false;
}

void TDataSet::CountCalculated() {
  calculatedCount_ = static_cast<int>(
      std::count_if(fieldDefs_.begin(), fieldDefs_.end(), [](const TFieldDef& d) { return d.calculated; }));
}

// Finds the name without regard to ASCII case and gives a null pointer when it is unknown;
// FieldByName throws instead.
TField* TDataSet::FindField(const std::string& name) const {
  int i = fieldIndex_.Find(name);
  return i < 0 ? nullptr : fields_[static_cast<size_t>(i)].get();
}

TField& TDataSet::FieldByName(const std::string& name) const {
  TField* f = FindField(name);
  if (!f) throw EDatabaseError("Field '" + name + "' not found");
  return *f;
}

// Merges the defs read from the source with the fields declared before Open: declared data fields keep
// their events and flags; calculated fields go after the data fields of the store.
void TDataSet::BuildFields(const std::vector<TFieldDef>& defs) {
  // When the declared fields already match, the TField objects themselves are kept, so pointers to
  // them survive closing and opening. The rebuild below makes new objects.
  if (FieldsFit(defs)) {
    KeepFields(defs);
    return;
  }
  // Keeps the former fields alive to the end of the method: `declared` points into them, and their
  // handlers are copied from there.
  std::vector<std::unique_ptr<TField>> old = std::move(fields_);
  fields_.clear();
  fieldIndex_.Clear();
  fieldDefs_.clear();
  std::unordered_map<std::string, TField*, detail::NameHash, detail::NameEqual> declared;
  for (auto& f : old) declared[f->FieldName()] = f.get();
  auto add = [&](TFieldDef def) {
    int index = static_cast<int>(fields_.size());
    auto field = std::make_unique<TField>(*this, def, index);
    if (auto it = declared.find(def.name); it != declared.end()) {
      TField* prev = it->second;
      field->OnValidate = prev->OnValidate;
      field->OnChange = prev->OnChange;
      field->OnGetText = prev->OnGetText;
      if (!def.calculated) {
        TFieldDef d = field->Def();
        d.providerFlags = prev->ProviderFlags();
        // Checks just add up: a field declared required or read-only stays so even if the column
        // is not.
        d.required = d.required || prev->Required();
        d.readOnly = d.readOnly || prev->ReadOnly();
        if (d.displayFormat.empty()) d.displayFormat = prev->DisplayFormat();
        if (d.displayLabel.empty()) d.displayLabel = prev->Def().displayLabel;
        // The merged description goes in through the constructor, so the field is made a second
        // time and its handlers have to be copied again.
        field = std::make_unique<TField>(*this, d, index);
        field->OnValidate = prev->OnValidate;
        field->OnChange = prev->OnChange;
        field->OnGetText = prev->OnGetText;
      }
    }
    fieldIndex_.Set(def.name, index);
    fieldDefs_.push_back(field->Def());
    fields_.push_back(std::move(field));
  };
  for (const auto& d : defs) add(d);
  // A calculated field whose name a column now has is not added again; the column takes its place.
  for (auto& f : old)
    if (f->Calculated() && fieldIndex_.Find(f->FieldName()) < 0) add(f->Def());
  CountCalculated();
  fieldsEdited_ = false;
}

// The fields fit the columns when they are the columns' names in the same places, each name once,
// followed by calculated fields alone: the rebuild would then give back the same fields, in the same
// places, with the same events.
bool TDataSet::FieldsFit(const std::vector<TFieldDef>& defs) const {
  // The index stores a repeated name once, so equal sizes show that the names differ from one
  // another.
  if (fields_.size() < defs.size() || fieldIndex_.Size() != fields_.size() || fieldDefs_.size() != fields_.size())
    return false;
  for (size_t i = 0; i < defs.size(); ++i) {
    const TFieldDef& have = fields_[i]->Def();
    if (have.calculated || defs[i].calculated || have.name != defs[i].name) return false;
  }
  for (size_t i = defs.size(); i < fields_.size(); ++i)
    if (!fields_[i]->Calculated()) return false;
  return true;
}

namespace {

// Compares every member KeepFields may change. One added to TFieldDef and assigned there must be
// added here too, or fieldDefs_ would miss its change. nestedDefs are compared as pointers, so two
// lists read separately count as different even with the same content.
bool SameDef(const TFieldDef& a, const TFieldDef& b) {
  return a.name == b.name && a.type == b.type && a.size == b.size && a.scale == b.scale && a.required == b.required &&
         a.readOnly == b.readOnly && a.calculated == b.calculated && a.providerFlags == b.providerFlags &&
         a.nestedDefs == b.nestedDefs && a.originTable == b.originTable && a.originField == b.originField &&
         a.displayFormat == b.displayFormat && a.displayLabel == b.displayLabel;
}

// Writes just on a difference, and raises `changed` without ever clearing it, so one flag can
// gather many assignments.
template <typename T>
void Assign(T& to, const T& from, bool& changed) {
  if (to == from) return;
  to = from;
  changed = true;
}

}  // namespace

// What BuildFields gives a declared data field, done in place: the column's description, with the
// field's provider flags, its checks (required, read-only) added to the column's, and its display format
// and label where the column has none.
void TDataSet::KeepFields(const std::vector<TFieldDef>& defs) {
  // fieldDefs_ mirrors the fields' descriptions: it needs making again only where one of them changed.
  bool changed = fieldsEdited_;
  for (size_t i = 0; i < defs.size(); ++i) {
    const TFieldDef& column = defs[i];
    TFieldDef& d = fields_[i]->def_;
    Assign(d.type, column.type, changed);
    Assign(d.size, column.size, changed);
    Assign(d.scale, column.scale, changed);
    if (column.required) Assign(d.required, true, changed);
    if (column.readOnly) Assign(d.readOnly, true, changed);
    Assign(d.originTable, column.originTable, changed);
    Assign(d.originField, column.originField, changed);
    Assign(d.nestedDefs, column.nestedDefs, changed);
    if (!column.displayFormat.empty()) Assign(d.displayFormat, column.displayFormat, changed);
    if (!column.displayLabel.empty()) Assign(d.displayLabel, column.displayLabel, changed);
  }
  // Goes over all fields, not just the columns: a setter may have changed a calculated field,
  // which the loop above does not visit.
  if (changed) {
    for (size_t i = 0; i < fields_.size(); ++i)
      if (!SameDef(fieldDefs_[i], fields_[i]->Def())) fieldDefs_[i] = fields_[i]->Def();
    CountCalculated();
  }
  fieldsEdited_ = false;
}

// Without a store the dataset gets an empty one with these columns. The store is taken over after
// the fields are built, so a failure there leaves the former one in place.
void TDataSet::SetData(const std::vector<TFieldDef>& defs, std::shared_ptr<detail::RecordSet> store) {
  if (!store) {
    store = std::make_shared<detail::RecordSet>();
    store->defs = defs;
  }
  BuildFields(defs);
  store_ = std::move(store);
}

void TDataSet::SetStore(std::shared_ptr<detail::RecordSet> store) {
  // The buffer belongs to a row of the old store, so the edit is dropped before the exchange, not
  // posted into the new one.
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) Cancel();
  store_ = std::move(store);
  ResetCursor();
}

// With rows, just bof_ is set on the first one; without rows both ends are. Open passes false
// because it sends its own event afterwards.
void TDataSet::ResetCursor(bool notify) {
  cursor_ = 0;
  bof_ = true;
  eof_ = RecordCount() == 0;
  ActiveRowChanged();
  if (notify && Active()) DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::Open() {
  if (Active()) return;
  if (BeforeOpen) BeforeOpen(*this);
  InternalOpen();
  // If InternalOpen brought no store, the declared fields make an empty one. They are passed as a
  // copy, because BuildFields clears fieldDefs_ while it still reads its argument.
  if (!store_) SetData(std::vector<TFieldDef>(fieldDefs_), nullptr);
  // Set before ResetCursor, which calculates fields just in browse state.
  state_ = TDataSetState::dsBrowse;
  ResetCursor(false);
  DataEvent(TDataEvent::deUpdateState);
  if (AfterOpen) AfterOpen(*this);
}

// An edit in progress is dropped, not posted: the buffer is cleared with the rest. The state goes
// to inactive first, so reading a field from then on throws instead of reaching for rows that are
// going away.
void TDataSet::Close() {
  if (!Active()) return;
  if (BeforeClose) BeforeClose(*this);
  state_ = TDataSetState::dsInactive;
  buffer_.clear();
  calc_.clear();
  InternalClose();
  store_.reset();
  cursor_ = 0;
  eof_ = bof_ = true;
  DataEvent(TDataEvent::deUpdateState);
  if (AfterClose) AfterClose(*this);
}

int TDataSet::RecordCount() const { return store_ ? static_cast<int>(store_->rows.size()) : 0; }

// During ReadDisplayRow this is the row being read, or null for the one being inserted. Otherwise
// it is the row under the cursor, even in insert state, where the new record does not exist yet.
detail::Record* TDataSet::CurrentRecord() const {
  if (readValues_ != nullptr) return readRecord_;
  if (!store_ || store_->rows.empty()) return nullptr;
  return store_->rows[static_cast<size_t>(cursor_)].get();
}

// The sources are tried in a fixed order: calculated values, the row being read, the edit buffer,
// the stored record. The row being read comes before the buffer so that other rows can be shown
// during an edit.
const Variant& TDataSet::ReadValue(int index) const {
  if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
  size_t i = static_cast<size_t>(index);
  // Without calculated fields no description needs looking at.
  if (calculatedCount_ > 0 && fieldDefs_[i].calculated) return i < calc_.size() ? calc_[i] : kNull;
  if (readValues_ != nullptr) return i < readValues_->size() ? (*readValues_)[i] : kNull;
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return buffer_[i];
  detail::Record* r = CurrentRecord();
  if (!r || i >= r->values.size()) return kNull;
  return r->values[i];
}

void TDataSet::WriteValue(int index, const Variant& v) {
  size_t i = static_cast<size_t>(index);
  // While another row is read, writes are let through just for OnCalcFields.
  if (readValues_ != nullptr && !calculating_) CheckNotReading();
  if (calculatedCount_ > 0 && fieldDefs_[i].calculated) {
    // Calculated values may be written by OnCalcFields in any state, and by others just during an
    // edit. They go to calc_ and never into the record.
    if (!calculating_ && state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
      throw EDatabaseError("Dataset not in edit or insert mode");
    if (calc_.size() < fieldDefs_.size()) calc_.resize(fieldDefs_.size());
    calc_[i] = v;
    return;
  }
  // Holds for OnCalcFields too: it cannot change a data field while browsing.
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
    throw EDatabaseError("Dataset not in edit or insert mode");
  buffer_[i] = v;
}

void TDataSet::CalculateFields() {
  // Only calculated fields read calc_.
  if (calculatedCount_ == 0) return;
  // Starts from nulls, so that a field the handler leaves alone does not keep the value of another
  // row.
  calc_.assign(fieldDefs_.size(), Variant());
  bool editing = readValues_ == nullptr && (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert);
  // With no row to calculate from, the values stay null. An insert counts as a row, since its
  // values are in the buffer.
  if (!OnCalcFields || (!editing && readValues_ == nullptr && !CurrentRecord())) return;
  // Tells WriteValue to accept the writes and FieldChanged to ignore them. It has to be taken back
  // on an exception as well, or later writes would pass for calculated ones.
  calculating_ = true;
  try {
    OnCalcFields(*this);
  } catch (...) {
    calculating_ = false;
    throw;
  }
  calculating_ = false;
}

void TDataSet::ActiveRowChanged() {
  // During an edit nothing is done here: StartEdit and FieldChanged do the calculating then.
  if (Active() && state_ == TDataSetState::dsBrowse) CalculateFields();
}

void TDataSet::SetRecNo(int recNo) {
  // Comes before the range test because posting an insert adds a row. A number outside the range
  // leaves the cursor alone, but the edit has been posted by then.
  CheckBrowseMode();
  if (recNo < 1 || recNo > RecordCount()) return;
  cursor_ = recNo - 1;
  eof_ = bof_ = false;
  Scrolled();
}

// The calculated fields are renewed first, so sources and AfterScroll already see the new row's
// values.
void TDataSet::Scrolled() {
  ActiveRowChanged();
  DataEvent(TDataEvent::deDataSetScroll);
  if (AfterScroll) AfterScroll(*this);
}

void TDataSet::First() {
  CheckActive();
  CheckBrowseMode();
  cursor_ = 0;
  bof_ = true;
  eof_ = RecordCount() == 0;
  Scrolled();
}

void TDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  cursor_ = std::max(0, RecordCount() - 1);
  eof_ = true;
  bof_ = RecordCount() == 0;
  Scrolled();
}

void TDataSet::Next() {
  CheckActive();
  CheckBrowseMode();
  if (cursor_ + 1 < RecordCount()) {
    ++cursor_;
    bof_ = false;
    Scrolled();
  } else {
    // The cursor stays on the last row and no scroll event is sent. A loop over the rows thus
    // meets the last one before eof_ turns true. Prior does the same with bof_ at the other end.
    eof_ = true;
  }
}

void TDataSet::Prior() {
  CheckActive();
  CheckBrowseMode();
  if (cursor_ > 0) {
    --cursor_;
    eof_ = false;
    Scrolled();
  } else {
    bof_ = true;
  }
}

// Searches from the first row, whatever the cursor's place, and moves to the first match. Without
// one the cursor stays, though a pending edit has been posted.
bool TDataSet::Locate(const std::string& keyFields, const std::vector<Variant>& values, TLocateOptions options) {
  CheckActive();
  CheckBrowseMode();
  std::vector<std::string> names = SplitNames(keyFields);
  if (names.size() != values.size()) throw EDatabaseError("Locate: número de campos e valores diferente");
  std::vector<TField*> keys;
  std::vector<Variant> wanted;
  for (size_t k = 0; k < names.size(); ++k) {
    TField& f = FieldByName(names[k]);
    keys.push_back(&f);
    // Brought to the column's type, so that the comparisons below are between values of the same
    // kind.
    wanted.push_back(IsNull(values[k]) ? values[k] : ConvertVariant(values[k], f.DataType()));
    // The text looked for is upper-cased once, not once per row.
    if (options.loCaseInsensitive)
      if (auto* text = std::get_if<std::string>(&wanted.back())) *text = platform::rtl::AnsiUpperCase(*text);
  }
  auto textMatch = [&](const std::string& have, const std::string& w) {
    // For a partial key the stored text is compared over the length of the key: "Sil" finds
    // "Silva", "Silva" does not find "Sil", and an empty key matches any text.
    if (!options.loCaseInsensitive) return options.loPartialKey ? have.compare(0, w.size(), w) == 0 : have == w;
    std::string h = platform::rtl::AnsiUpperCase(have);
    return options.loPartialKey ? h.compare(0, w.size(), w) == 0 : h == w;
  };
  for (size_t row = 0; row < store_->rows.size(); ++row) {
    const auto& rec = *store_->rows[row];
    bool match = true;
    for (size_t k = 0; k < keys.size() && match; ++k) {
      size_t idx = static_cast<size_t>(keys[k]->Index());
      // Calculated values are not stored in the rows, so a key on such a field matches nothing.
      if (keys[k]->Calculated()) {
        match = false;
        break;
      }
      const Variant& have = rec.values[idx];
      // Null matches null and nothing else, not even an empty text.
      if (IsNull(wanted[k]) || IsNull(have)) {
        match = IsNull(wanted[k]) && IsNull(have);
      } else if (std::holds_alternative<std::string>(have)) {
        match = textMatch(std::get<std::string>(have), std::get<std::string>(wanted[k]));
      } else {
        match = have == wanted[k];
      }
    }
    if (match) {
      cursor_ = static_cast<int>(row);
      eof_ = bof_ = false;
      Scrolled();
      return true;
    }
  }
  return false;
}

void TDataSet::StartEdit(bool inserting, bool append) {
  CheckActive();
  CheckNotReading();
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  // Posts an earlier edit before the buffer is used for a new one.
  CheckBrowseMode();
  BeforeModify();
  if (inserting) {
    if (BeforeInsert) BeforeInsert(*this);
    buffer_.assign(fieldDefs_.size(), Variant());
    calc_.assign(fieldDefs_.size(), Variant());
    appending_ = append;
    state_ = TDataSetState::dsInsert;
    try {
      DataEvent(TDataEvent::deUpdateState);
      DataEvent(TDataEvent::deDataSetChange);
      if (OnNewRecord) OnNewRecord(*this);
      CalculateFields();
    } catch (...) {
      // If a source, OnNewRecord or the calculation fails, the insert is undone as if it had not
      // begun. No stored row was touched; calc_ had been cleared for the new row, so it is worked
      // out again for the current one.
      state_ = TDataSetState::dsBrowse;
      buffer_.clear();
      CalculateFields();
      DataEvent(TDataEvent::deUpdateState);
      DataEvent(TDataEvent::deDataSetChange);
      throw;
    }
    if (AfterInsert) AfterInsert(*this);
  } else {
    detail::Record* r = CurrentRecord();
    if (!r) {
      // Editing an empty dataset turns into appending its first row.
      StartEdit(true, true);
      return;
    }
    if (BeforeEdit) BeforeEdit(*this);
    // The edit works on a copy, so Cancel just has to drop it and the stored row stays readable
    // through OldValue.
    buffer_ = r->values;
    state_ = TDataSetState::dsEdit;
    DataEvent(TDataEvent::deUpdateState);
    if (AfterEdit) AfterEdit(*this);
  }
}

void TDataSet::Append() { StartEdit(true, true); }
void TDataSet::Insert() { StartEdit(true, false); }
void TDataSet::Edit() {
  // Without this, StartEdit would post the edit in progress and begin another.
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
  StartEdit(false, false);
}

// Settles pending work before the cursor moves or rows change. The details go first, while the
// master row they belong to is still the same. If Post throws, the caller's move does not happen.
void TDataSet::CheckBrowseMode() {
  CheckNotReading();
  PostDetails();
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) Post();
}

void TDataSet::Post() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
    throw EDatabaseError("Dataset not in edit or insert mode");
  CheckNotReading();
  // Comes first, so that BeforePost and the test for required values see what the sources still
  // had to write.
  UpdateRecord();
  if (BeforePost) BeforePost(*this);
  for (size_t i = 0; i < fieldDefs_.size(); ++i) {
    const TFieldDef& d = fields_[i]->Def();
    // An error up to here leaves the state and the buffer as they are, so the user can correct the
    // row and post again. Dataset columns are passed over because their rows live in the record's
    // nested sets, not in the buffer.
    if (d.required && !d.calculated && d.type != TFieldType::ftDataSet && IsNull(buffer_[i]))
      throw EDatabaseError("Field '" + d.name + "' must have a value");
  }
  if (state_ == TDataSetState::dsInsert) {
    auto rec = detail::NewRecord(store_->defs);
    rec->status = TUpdateStatus::usInserted;
    // With the cursor on row 2, Insert stores the new record at 2 and moves the old one to 3;
    // Append, or an empty set, stores it at the end. The cursor goes to the new record in both
    // cases.
    size_t at = appending_ || store_->rows.empty() ? store_->rows.size() : static_cast<size_t>(cursor_);
    store_->rows.insert(store_->rows.begin() + static_cast<long>(at), rec);
    cursor_ = static_cast<int>(at);
    // The edit buffer is dropped below: its values move into the row.
    std::vector<Variant>& values = rec->values.Change();
    // The buffer also has places for calculated fields, which come after the store's columns; the
    // shorter length leaves them out.
    for (size_t i = 0; i < values.size() && i < buffer_.size(); ++i) values[i] = std::move(buffer_[i]);
  } else {
    detail::Record* r = CurrentRecord();
    // A post without a difference leaves the record as it was, so it does not count as a change.
    bool changed = false;
    for (size_t i = 0; i < r->values.size(); ++i)
      if (!(r->values[i] == buffer_[i])) changed = true;
    if (changed) {
      // The snapshot is taken at the first change alone: later posts must not replace the values
      // CancelChanges and OldValue go back to. An inserted record stays inserted and needs none.
      if (r->status == TUpdateStatus::usUnmodified) {
        r->original = r->values;
        r->status = TUpdateStatus::usModified;
      }
      std::vector<Variant>& values = r->values.Change();
      for (size_t i = 0; i < values.size(); ++i) values[i] = std::move(buffer_[i]);
    }
  }
  // Set before the calculation and the events below: ActiveRowChanged works in browse state, and
  // listeners must read the stored row, not the emptied buffer.
  state_ = TDataSetState::dsBrowse;
  buffer_.clear();
  eof_ = bof_ = false;
  ActiveRowChanged();
  DataEvent(TDataEvent::deUpdateState);
  DataEvent(TDataEvent::deDataSetChange);
  if (AfterPost) AfterPost(*this);
}

// The store was not touched by the edit, so dropping the buffer is enough, for an insert too. In
// browse state the call does nothing.
void TDataSet::Cancel() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  CheckNotReading();
  if (BeforeCancel) BeforeCancel(*this);
  state_ = TDataSetState::dsBrowse;
  buffer_.clear();
  eof_ = RecordCount() == 0;
  ActiveRowChanged();
  DataEvent(TDataEvent::deUpdateState);
  DataEvent(TDataEvent::deDataSetChange);
  if (AfterCancel) AfterCancel(*this);
}

void TDataSet::Delete() {
  CheckActive();
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  // A row being inserted is not stored yet, so deleting it means giving it up; the delete events
  // do not run.
  if (state_ == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  CheckBrowseMode();
  BeforeModify();
  if (IsEmpty()) throw EDatabaseError("Cannot perform this operation on an empty dataset");
  if (BeforeDelete) BeforeDelete(*this);
  // Holds the record while it is taken out of the rows, so it can still go to the deleted list.
  auto rec = store_->rows[static_cast<size_t>(cursor_)];
  store_->rows.erase(store_->rows.begin() + cursor_);
  // A record that was never merged vanishes without trace. Others are kept with a snapshot: a
  // modified one already has it, an unmodified one takes its present values, so CancelChanges can
  // bring both back.
  if (rec->status != TUpdateStatus::usInserted) {
    if (rec->status == TUpdateStatus::usUnmodified) rec->original = rec->values;
    rec->status = TUpdateStatus::usDeleted;
    store_->deleted.push_back(rec);
  }
  // The next row moves up under the cursor. After deleting the last of three rows, the cursor goes
  // from 2 to 1; in an emptied set it stays 0.
  if (cursor_ >= RecordCount()) cursor_ = std::max(0, RecordCount() - 1);
  eof_ = RecordCount() == 0;
  bof_ = RecordCount() == 0;
  ActiveRowChanged();
  DataEvent(TDataEvent::deDataSetChange);
  if (AfterDelete) AfterDelete(*this);
}

// With no current record, as in an empty set, the answer is unmodified.
TUpdateStatus TDataSet::UpdateStatus() const {
  detail::Record* r = CurrentRecord();
  return r ? r->status : TUpdateStatus::usUnmodified;
}

}  // namespace platform::data
