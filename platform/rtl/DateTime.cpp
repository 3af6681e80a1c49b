// Dates and times: calendar, text forms, arithmetic.
#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

namespace platform::rtl {

namespace {

constexpr int64_t kMsPerDay = 86400000;

// Days from 1899-12-30 to the civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, which puts the leap day last and keeps it out of the month
  // arithmetic.
  y -= m <= 2;
  // An era is 400 years or 146097 days; the adjustment makes the division round down for negative
  // years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year; (153 * m + 2) / 5 gives the days before month m, with March as 0.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the year is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 -
  // 719468 is 0, and the shift makes it 25569.
  return era * 146097 + static_cast<int64_t>(doe) - 719468 + 25569;  // 25569 = 1970-01-01
}

// The inverse of DaysFromCivil, by the same March-based eras. Day 60 has doe 109571, yoe 299, doy
// 364 and mp 11, which is 28 February 1900.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468 - 25569;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

// A linear millisecond count: calendar day * ms per day + time of day, rounded to the ms.
int64_t ToMs(TDateTime dt) {
  // Before day zero the fraction still counts forward within its day: -1.25 is 06:00 on day -1, so
  // the parts are separated and the fraction loses its sign.
  double day = std::trunc(dt);
  double frac = std::fabs(dt - day);
  // Rounding may reach a full 86400000, and the sum below then carries into the next day.
  int64_t ms = std::llround(frac * kMsPerDay);
  return static_cast<int64_t>(day) * kMsPerDay + ms;
}

// Rebuilds the form ToMs reads. For -64800000 the day rounds down to -1 and the rest is 21600000,
// so the result is -1 - 0.25 = -1.25.
TDateTime FromMs(int64_t ms) {
  int64_t day = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
  int64_t rest = ms - day * kMsPerDay;
  double time = static_cast<double>(rest) / kMsPerDay;
  return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

// The day (calendar index) and ms of the day.
void Split(TDateTime dt, int64_t& day, int64_t& msOfDay) {
  // Going through the rounded count keeps day and time consistent: 23:59:59.9996 becomes 00:00 of
  // the following day, not hour 24.
  int64_t ms = ToMs(dt);
  day = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
  msOfDay = ms - day * kMsPerDay;
}

TDateTime Compose(int64_t day, int64_t msOfDay) { return FromMs(day * kMsPerDay + msOfDay); }

int Sign(int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int MonthDays(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month out of range has 0 days instead of indexing outside the table.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
  // The month is checked before MonthDays is asked, and date is left untouched on failure.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > MonthDays(year, month)) return false;
  date = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)));
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Argumento inválido para codificar data");
  return d;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) return false;
  // A fraction of a day: 06:00 is 21600000 / 86400000 = 0.25.
  time = static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / kMsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime t;
  if (!TryEncodeTime(hour, min, sec, msec, t)) throw EConvertError("Argumento inválido para codificar hora");
  return t;
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
  int64_t d, ms;
  Split(date, d, ms);
  CivilFromDays(d, year, month, day);
}

// Split yields a time of day from 0 to 86399999 ms even for dates before day zero, so no field
// comes out negative.
void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec) {
  int64_t d, ms;
  Split(time, d, ms);
  msec = static_cast<int>(ms % 1000);
  sec = static_cast<int>(ms / 1000 % 60);
  min = static_cast<int>(ms / 60000 % 60);
  hour = static_cast<int>(ms / 3600000);
}

TDateTime Now() {
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&secs, &local);
  // The fields are local time, with the milliseconds taken from the clock reading. A leap second
  // of 60 is held at 59, because EncodeDateTime refuses it.
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(ms % 1000));
}

TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

// Runs from 1 for Sunday to 7 for Saturday. Day 2, 1900-01-01, gives (2 + 7 + 6) % 7 = 1 and
// returns 2, a Monday; the extra 7 keeps days before zero from giving a negative remainder.
int DayOfWeek(TDateTime date) {
  int64_t d, ms;
  Split(date, d, ms);
  // 1899-12-30 was a Saturday (7).
  int64_t w = ((d % 7) + 7 + 6) % 7;  // 0 = Sunday
  return static_cast<int>(w) + 1;
}

// The ISO numbering, 1 for Monday to 7 for Sunday.
int DayOfTheWeek(TDateTime dt) {
  int w = DayOfWeek(dt) - 1;  // 0 = Sunday
  return w == 0 ? 7 : w;
}

TDateTime IncMonth(TDateTime date, int months) {
  int64_t d, ms;
  Split(date, d, ms);
  int y, m, day;
  CivilFromDays(d, y, m, day);
  // Months counted from year 0, with January as 0. November 2023 plus 3 is 24289, which splits
  // into year 2024 and index 1, February.
  int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
  // Rounds down, so that the month index below stays within 0 to 11 for a negative total too.
  int ny = static_cast<int>(total >= 0 ? total / 12 : (total - 11) / 12);
  int nm = static_cast<int>(total - static_cast<int64_t>(ny) * 12) + 1;
  // A day the target month lacks becomes its last one: 31 January 2024 plus one month is 29
  // February. The time of day is kept.
  int nd = day > MonthDays(ny, nm) ? MonthDays(ny, nm) : day;
  return Compose(DaysFromCivil(ny, static_cast<unsigned>(nm), static_cast<unsigned>(nd)), ms);
}

// Takes the day from one value and the time of day from the other. Plain addition would fail
// before day zero: -1 + 0.25 is -0.75, which reads as 18:00 on day 0, while this gives -1.25.
TDateTime ReplaceTime(TDateTime date, TDateTime time) {
  int64_t d, ms, td, tms;
  Split(date, d, ms);
  Split(time, td, tms);
  return Compose(d, tms);
}

// ---- DateUtils ----

TDateTime IncYear(TDateTime dt, int years) { return IncMonth(dt, years * 12); }
TDateTime IncWeek(TDateTime dt, int weeks) { return IncDay(dt, weeks * 7); }
// The Inc functions from here to IncMilliSecond add on the linear count, where one step has the
// same meaning on both sides of day zero.
TDateTime IncDay(TDateTime dt, int days) { return FromMs(ToMs(dt) + int64_t{days} * kMsPerDay); }
TDateTime IncHour(TDateTime dt, int64_t hours) { return FromMs(ToMs(dt) + hours * 3600000); }
TDateTime IncMinute(TDateTime dt, int64_t minutes) { return FromMs(ToMs(dt) + minutes * 60000); }
TDateTime IncSecond(TDateTime dt, int64_t seconds) { return FromMs(ToMs(dt) + seconds * 1000); }
TDateTime IncMilliSecond(TDateTime dt, int64_t msecs) { return FromMs(ToMs(dt) + msecs); }

// The order of the arguments does not matter, and both are rounded to the millisecond first.
int64_t MilliSecondsBetween(TDateTime a, TDateTime b) {
  int64_t d = ToMs(a) - ToMs(b);
  return d < 0 ? -d : d;
}
// This and the next three count completed units: 23 h 59 min apart is 23 hours and 0 days.
int64_t SecondsBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 1000; }
int64_t MinutesBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 60000; }
int64_t HoursBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 3600000; }
int64_t DaysBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / kMsPerDay; }

int YearOf(TDateTime dt) { int y, m, d; DecodeDate(dt, y, m, d); return y; }
int MonthOf(TDateTime dt) { int y, m, d; DecodeDate(dt, y, m, d); return m; }
int DayOf(TDateTime dt) { int y, m, d; DecodeDate(dt, y, m, d); return d; }
int HourOf(TDateTime dt) { int h, n, s, z; DecodeTime(dt, h, n, s, z); return h; }
int MinuteOf(TDateTime dt) { int h, n, s, z; DecodeTime(dt, h, n, s, z); return n; }
int SecondOf(TDateTime dt) { int h, n, s, z; DecodeTime(dt, h, n, s, z); return s; }
int MilliSecondOf(TDateTime dt) { int h, n, s, z; DecodeTime(dt, h, n, s, z); return z; }

// Uses the day from Split, so a value within half a millisecond of midnight already belongs to the
// next day.
TDateTime DateOf(TDateTime dt) { int64_t d, ms; Split(dt, d, ms); return static_cast<double>(d); }
// Never negative: -1.25 gives 0.25.
TDateTime TimeOf(TDateTime dt) { int64_t d, ms; Split(dt, d, ms); return static_cast<double>(ms) / kMsPerDay; }
TDateTime StartOfTheDay(TDateTime dt) { return DateOf(dt); }
// The last representable millisecond of the day, 23:59:59.999.
TDateTime EndOfTheDay(TDateTime dt) { int64_t d, ms; Split(dt, d, ms); return Compose(d, kMsPerDay - 1); }

TDateTime StartOfTheMonth(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  // EncodeDate raises when the year falls outside 1 to 9999.
  return EncodeDate(y, m, 1);
}

TDateTime EndOfTheMonth(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return Compose(DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(MonthDays(y, m))), kMsPerDay - 1);
}

int DaysInMonth(TDateTime dt) { int y, m, d; DecodeDate(dt, y, m, d); return MonthDays(y, m); }
int DaysInAMonth(int year, int month) { return MonthDays(year, month); }

bool IsValidDate(int year, int month, int day) { TDateTime d; return TryEncodeDate(year, month, day, d); }

// Checks date and time before writing, so dt changes only on success.
bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec, TDateTime& dt) {
  TDateTime d, t;
  if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, min, sec, msec, t)) return false;
  // Compose places the time correctly for dates before day zero, where adding the two encoded
  // values would not.
  dt = Compose(static_cast<int64_t>(d), ((hour * 60 + min) * 60 + sec) * 1000 + msec);
  return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  TDateTime d = EncodeDate(year, month, day);
  // Called for its exception on a bad time; the result is not needed.
  EncodeTime(hour, min, sec, msec);
  return Compose(static_cast<int64_t>(d), ((hour * 60 + min) * 60 + sec) * 1000 + msec);
}

void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec) {
  DecodeDate(dt, year, month, day);
  DecodeTime(dt, hour, min, sec, msec);
}

// Compares calendar days after rounding to the millisecond, whatever the time of day.
bool SameDate(TDateTime a, TDateTime b) { return DateOf(a) == DateOf(b); }
// Two values that differ by less than the rounding can see are equal, which hides floating-point
// noise from earlier arithmetic.
bool SameDateTime(TDateTime a, TDateTime b) { return ToMs(a) == ToMs(b); }
int CompareDate(TDateTime a, TDateTime b) {
  int64_t da, ma, db, mb;
  Split(a, da, ma);
  Split(b, db, mb);
  // The sign is taken in 64 bits, so a large difference is not narrowed to int first.
  return Sign(da - db);
}
int CompareDateTime(TDateTime a, TDateTime b) { return Sign(ToMs(a) - ToMs(b)); }

// Whole seconds since 1970-01-01, rounded down: 1 ms before it is -1, not 0. No time zone is
// applied, so the value is read as it stands.
int64_t DateTimeToUnix(TDateTime dt) {
  int64_t ms = ToMs(dt) - int64_t{25569} * kMsPerDay;
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

TDateTime UnixToDateTime(int64_t seconds) { return FromMs(seconds * 1000 + int64_t{25569} * kMsPerDay); }

// ---- text forms ----

namespace {

// Pads with zeros on the left; a number already wider than that is kept whole.
std::string Pad(int v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

char Up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Expands a format string by taking runs of the same letter, in either case, as one token whose
// length picks the form. Tokens that stand for a whole format from fs call this function again
// with depth + 1; at depth 2 they add nothing, so formats that refer to each other cannot recurse
// without end.
void AppendFormat(std::string& out, std::string_view f, TDateTime dt, const TFormatSettings& fs, int depth) {
  int y, mo, d, h, n, s, z;
  DecodeDateTime(dt, y, mo, d, h, n, s, z);
  char last = 0;
  std::size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    char tok = Up(c);
    std::size_t count = 1;
    while (i + count < f.size() && Up(f[i + count]) == tok && tok >= 'A' && tok <= 'Z') ++count;
    if (tok >= 'A' && tok <= 'Z') {
      // M means minutes when the previous letter token was the hour: in "hh:mm" the colon does not
      // reset last. The token then counts as N, so another M after it is a month again.
      if (tok == 'M' && last == 'H') tok = 'N';
    }
    switch (tok) {
      case 'Y':
        // One or two letters give the two-digit year, three or more the four-digit one.
        out += count <= 2 ? Pad(y % 100, 2) : Pad(y, 4);
        break;
      case 'M':
        if (count == 1) out += std::to_string(mo);
        else if (count == 2) out += Pad(mo, 2);
        else if (count == 3) out += fs.ShortMonthNames[mo - 1];
        else out += fs.LongMonthNames[mo - 1];
        break;
      // One to four letters give the day number or a weekday name; five insert the short date
      // format and six or more the long one.
      case 'D':
        if (count == 1) out += std::to_string(d);
        else if (count == 2) out += Pad(d, 2);
        else if (count == 3) out += fs.ShortDayNames[DayOfWeek(dt) - 1];
        else if (count == 4) out += fs.LongDayNames[DayOfWeek(dt) - 1];
        else if (depth < 2) AppendFormat(out, count == 5 ? fs.ShortDateFormat : fs.LongDateFormat, dt, fs, depth + 1);
        break;
      case 'H':
        out += count == 1 ? std::to_string(h) : Pad(h, 2);
        break;
      case 'N':
        out += count == 1 ? std::to_string(n) : Pad(n, 2);
        break;
      case 'S':
        out += count == 1 ? std::to_string(s) : Pad(s, 2);
        break;
      case 'Z':
        // Fewer than three letters print the milliseconds without padding, so 7 ms is "7", and
        // "007" with three.
        out += count < 3 ? std::to_string(z) : Pad(z, 3);
        break;
      case 'T':
        // "yyyy-mm-ddThh:nn:ss": a lone T right before the hour is the ISO separator, not a time.
        if (count == 1 && i + 1 < f.size() && Up(f[i + 1]) == 'H') {
          out += 'T';
          break;
        }
        // A single T uses the short time format, a longer run the long one.
        if (depth < 2) AppendFormat(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, fs, depth + 1);
        break;
      case 'C':
        if (depth < 2) {
          AppendFormat(out, fs.ShortDateFormat, dt, fs, depth + 1);
          // Midnight is left out, so a pure date prints without a time.
          if (TimeOf(dt) != 0) {
            out += ' ';
            AppendFormat(out, fs.LongTimeFormat, dt, fs, depth + 1);
          }
        }
        break;
      case '/':
        out += fs.DateSeparator;
        break;
      case ':':
        out += fs.TimeSeparator;
        break;
      case '"':
      case '\'': {
        // Text up to the matching quote is copied as it stands; without a closing quote it runs to
        // the end of the format.
        std::size_t end = f.find(c, i + 1);
        if (end == std::string_view::npos) end = f.size();
        out += f.substr(i + 1, end - i - 1);
        count = end + 1 - i;
        // There is no closing quote to step over, so i lands exactly on the end.
        if (end == f.size()) count = end - i;
        break;
      }
      default:
        out.append(f.substr(i, count));
        break;
    }
    // Separators and quoted text leave last alone, which lets the minute rule look past them.
    if (tok >= 'A' && tok <= 'Z') last = tok;
    i += count;
  }
}

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime dt, const TFormatSettings& fs) {
  std::string out;
  // An empty format means "c": short date, then the time unless it is midnight.
  AppendFormat(out, format.empty() ? std::string_view("c") : format, dt, fs, 0);
  return out;
}

std::string DateToStr(TDateTime d, const TFormatSettings& fs) { return FormatDateTime(fs.ShortDateFormat, d, fs); }
std::string TimeToStr(TDateTime t, const TFormatSettings& fs) { return FormatDateTime(fs.LongTimeFormat, t, fs); }
std::string DateTimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime("c", dt, fs); }

namespace {

// Stops after 9 digits, so v cannot overflow an int; further digits stay unread and make the
// caller's next check fail. Returns false if there was no digit at i.
bool ReadNumber(std::string_view s, std::size_t& i, int& v, int& digits) {
  v = 0;
  digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 9) {
    v = v * 10 + (s[i++] - '0');
    ++digits;
  }
  return digits > 0;
}

void SkipBlanks(std::string_view s, std::size_t& i) {
  while (i < s.size() && s[i] == ' ') ++i;
}

// Reads a date at i; leaves i after it.
bool ParseDate(std::string_view s, std::size_t& i, const TFormatSettings& fs, TDateTime& out) {
  // Order of the fields from the short date format.
  std::string order;
  // The first appearance of each letter sets the order: "yyyy-mm-dd" gives YMD and "dd/mm/yyyy"
  // gives DMY.
  for (char c : fs.ShortDateFormat) {
    char u = Up(c);
    if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) order += u;
  }
  // A format that lacks one of the three fields falls back to day, month, year.
  if (order.size() != 3) order = "DMY";
  SkipBlanks(s, i);
  int values[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
  int count = 0;
  // Reads up to three numbers and stops where the separator is missing. A separator with no number
  // after it fails the whole date.
  for (; count < 3; ++count) {
    if (count > 0) {
      if (i >= s.size() || s[i] != fs.DateSeparator) break;
      ++i;
    }
    if (!ReadNumber(s, i, values[count], digits[count])) return false;
  }
  int y = 0, m = 0, d = 0;
  bool haveYear = count == 3;
  if (count == 2) {
    // Two numbers are day and month in the order of the format, and the year is the current one.
    order.erase(order.find('Y'), 1);
  } else if (count != 3) {
    // One number alone is no date, which lets TryStrToDateTime try the text as a time.
    return false;
  }
  int yearDigits = 0;
  for (int k = 0; k < count; ++k) {
    if (order[static_cast<std::size_t>(k)] == 'D') d = values[k];
    else if (order[static_cast<std::size_t>(k)] == 'M') m = values[k];
    else { y = values[k]; yearDigits = digits[k]; }
  }
  int currentYear = YearOf(Now());
  if (!haveYear) {
    y = currentYear;
  } else if (yearDigits <= 2) {
    // One or two digits start in the current century and may shift by one. With a window of 50 in
    // 2024, 99 becomes 2099, lies beyond 2074 and ends as 1999; in 2060, 05 becomes 2005, lies
    // before 2010 and ends as 2105.
    y += currentYear / 100 * 100;
    if (fs.TwoDigitYearCenturyWindow > 0 && y < currentYear - fs.TwoDigitYearCenturyWindow) y += 100;
    else if (fs.TwoDigitYearCenturyWindow > 0 && y > currentYear + (100 - fs.TwoDigitYearCenturyWindow)) y -= 100;
  }
  // Impossible dates such as 31/02 are refused here, not while reading.
  return TryEncodeDate(y, m, d, out);
}

// Reads hours and minutes, then optional seconds and an optional fraction that needs the seconds
// before it.
bool ParseTime(std::string_view s, std::size_t& i, const TFormatSettings& fs, TDateTime& out) {
  SkipBlanks(s, i);
  int h = 0, n = 0, sec = 0, ms = 0, digits = 0;
  if (!ReadNumber(s, i, h, digits)) return false;
  if (i >= s.size() || s[i] != fs.TimeSeparator) return false;
  ++i;
  if (!ReadNumber(s, i, n, digits)) return false;
  if (i < s.size() && s[i] == fs.TimeSeparator) {
    ++i;
    if (!ReadNumber(s, i, sec, digits)) return false;
    // A point is accepted besides the decimal separator of the settings.
    if (i < s.size() && (s[i] == '.' || s[i] == fs.DecimalSeparator)) {
      ++i;
      if (!ReadNumber(s, i, ms, digits) || digits > 3) return false;
      // The digits are a decimal fraction: ".5" is 500 ms and ".05" is 50 ms. More than three
      // digits are refused above.
      for (int k = digits; k < 3; ++k) ms *= 10;
    }
  }
  return TryEncodeTime(h, n, sec, ms, out);
}

// Takes i by value, so skipping trailing blanks does not move the caller's position.
bool AtEnd(std::string_view s, std::size_t i) {
  SkipBlanks(s, i);
  return i == s.size();
}

}  // namespace

// Trailing text other than blanks makes it fail, and v is then left as it was.
bool TryStrToDate(std::string_view s, TDateTime& v, const TFormatSettings& fs) {
  std::size_t i = 0;
  TDateTime d;
  if (!ParseDate(s, i, fs, d) || !AtEnd(s, i)) return false;
  v = d;
  return true;
}

bool TryStrToTime(std::string_view s, TDateTime& v, const TFormatSettings& fs) {
  std::size_t i = 0;
  TDateTime t;
  if (!ParseTime(s, i, fs, t) || !AtEnd(s, i)) return false;
  v = t;
  return true;
}

// Accepts a date, a date followed by a time, or a time alone, which gives a value on day zero. A
// date without a time means midnight.
bool TryStrToDateTime(std::string_view s, TDateTime& v, const TFormatSettings& fs) {
  std::size_t i = 0;
  TDateTime d, t = 0;
  if (!ParseDate(s, i, fs, d)) {
    // The failed date attempt may have consumed digits, so the time is read again from the start.
    i = 0;
    if (!ParseTime(s, i, fs, t) || !AtEnd(s, i)) return false;
    v = t;
    return true;
  }
  if (!AtEnd(s, i)) {
    if (!ParseTime(s, i, fs, t) || !AtEnd(s, i)) return false;
  }
  // Joined by ReplaceTime and not by addition, for the sake of dates before day zero.
  v = ReplaceTime(d, t);
  return true;
}

TDateTime StrToDate(std::string_view s, const TFormatSettings& fs) {
  TDateTime v;
  if (!TryStrToDate(s, v, fs)) throw EConvertError("'" + std::string(s) + "' não é uma data válida");
  return v;
}

// Returns def for unreadable text instead of raising, unlike StrToDate.
TDateTime StrToDateDef(std::string_view s, TDateTime def, const TFormatSettings& fs) {
  TDateTime v;
  return TryStrToDate(s, v, fs) ? v : def;
}

TDateTime StrToTime(std::string_view s, const TFormatSettings& fs) {
  TDateTime v;
  if (!TryStrToTime(s, v, fs)) throw EConvertError("'" + std::string(s) + "' não é uma hora válida");
  return v;
}

// Raises EConvertError with the offending text quoted when TryStrToDateTime refuses it.
TDateTime StrToDateTime(std::string_view s, const TFormatSettings& fs) {
  TDateTime v;
  if (!TryStrToDateTime(s, v, fs)) throw EConvertError("'" + std::string(s) + "' não é uma data e hora válida");
  return v;
}

TDateTime StrToDateTimeDef(std::string_view s, TDateTime def, const TFormatSettings& fs) {
  TDateTime v;
  return TryStrToDateTime(s, v, fs) ? v : def;
}

}  // namespace platform::rtl
