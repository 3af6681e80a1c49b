/*
 * Checks dates kept as a double that counts days from 30 December 1899, with the time of day as
 * the fraction. The tests build values with the Encode functions, then move, compare, format or
 * parse them, and mostly check the result as text or against another encoded value. Before day
 * zero the fraction still counts forward within its day, so plain subtraction of two serials goes
 * wrong there. Formatting and parsing use Brazilian settings unless a TFormatSettings is passed.
 * Invalid text or parts raise EConvertError with the exact message.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/Raises.h"

namespace platform::rtl {
namespace {

TEST(DateTime, SerialNumbersAsTheDesign) {
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_DOUBLE_EQ(EncodeDate(2024, 2, 29), 45351);
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 29), -1);
  EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  // Day -1 at 06:00 is -1.25, not -0.75: the sign belongs to the day and the fraction is added to
  // its size.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  int y, m, d, h, n, s, z;
  DecodeDateTime(-1.25, y, m, d, h, n, s, z);
  EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}), (std::vector<int>{1899, 12, 29, 6, 0, 0, 0}));
  // 23:59:59.9996 rounds to the next day, not to a 24th hour.
  DecodeDateTime(EncodeDate(2024, 12, 31) + 0.9999999999, y, m, d, h, n, s, z);
  EXPECT_EQ((std::vector<int>{y, m, d, h, n, s}), (std::vector<int>{2025, 1, 1, 0, 0, 0}));
  EXPECT_RAISES(EncodeDate(2023, 2, 29), EConvertError, "Argumento inválido para codificar data");
  EXPECT_RAISES(EncodeTime(24, 0, 0, 0), EConvertError, "Argumento inválido para codificar hora");
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 12, 22)), 1);  // a Sunday
  // The two functions number the week differently: DayOfWeek starts at Sunday = 1, DayOfTheWeek at
  // Monday = 1, so the same Sunday is 1 and 7.
  EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 12, 22)), 7);
}

TEST(DateTime, Arithmetic) {
  // The 31st is chosen because the months reached below are shorter: the day is cut back to the
  // last one that exists, 29, 30 or 28, and the time is kept.
  TDateTime t = EncodeDateTime(2024, 1, 31, 10, 30, 0, 0);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", IncMonth(t)), "2024-02-29 10:30");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", IncMonth(t, -2)), "2023-11-30");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", IncMonth(t, 13)), "2025-02-28");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", IncDay(t, 1)), "2024-02-01 10:30");
  EXPECT_EQ(FormatDateTime("hh:nn:ss", IncSecond(t, -31)), "10:29:29");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh", IncHour(t, 14)), "2024-02-01 00");
  // The later date comes first and the answer is still positive, so the order of the arguments
  // doesn't matter.
  EXPECT_EQ(DaysBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 1)), 29);
  // Whole days only: one millisecond short of a day counts as 0.
  EXPECT_EQ(DaysBetween(t, IncMilliSecond(IncDay(t), -1)), 0);
  // The serials are -1.5 and 1, and subtracting them would give 2.5. The real span from noon on
  // the 29th to midnight on the 31st is 1.5 days, hence 1.
  EXPECT_EQ(DaysBetween(EncodeDateTime(1899, 12, 29, 12, 0, 0, 0), EncodeDate(1899, 12, 31)), 1);  // across day 0
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 12, 0, 0, 0), -1.5);
  EXPECT_EQ(MinutesBetween(t, IncMinute(t, 90)), 90);
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", EndOfTheMonth(t)), "31/01/2024 23:59:59.999");
  EXPECT_EQ(DateTimeToUnix(EncodeDate(1970, 1, 2)), 86400);
  // 25569 is the serial of 1 January 1970, where Unix time starts.
  EXPECT_DOUBLE_EQ(UnixToDateTime(0), 25569);
  EXPECT_TRUE(SameDate(t, DateOf(t)));
  EXPECT_EQ(CompareDateTime(t, IncMilliSecond(t)), -1);
}

TEST(FormatDateTime, Patterns) {
  // Single-digit parts and 45 milliseconds show the padding: zzz gives 045 where z gives 45, and
  // dd gives 05 where d gives 5.
  TDateTime t = EncodeDateTime(2024, 3, 5, 7, 8, 9, 45);
  struct Case { const char* pattern; const char* expected; };
  const Case cases[] = {
      {"dd/mm/yyyy", "05/03/2024"},
      {"DD/MM/YYYY hh:nn:ss", "05/03/2024 07:08:09"},
      {"yyyy-mm-dd\"T\"hh:nn:ss", "2024-03-05T07:08:09"},
      {"yyyy-mm-ddThh:nn:ss", "2024-03-05T07:08:09"},
      {"yyyymmddhhnnss", "20240305070809"},
      {"yyyymmddhhmmss", "20240305070809"},  // mm right after hh is the minute
      {"YYMM", "2403"},
      {"dd/mm/yy hh:nn:ss:zzz", "05/03/24 07:08:09:045"},
      {"DD/MM/YYYY - hh:nn:ss", "05/03/2024 - 07:08:09"},
      {"d/m/yy h:n:s z", "5/3/24 7:8:9 45"},
      {"hh:mm", "07:08"},
      {"dddd, d 'de' mmmm", "terça-feira, 5 de março"},
      {"ddd mmm", "ter mar"},
      {"c", "05/03/2024 07:08:09"},
      {"ddddd t", "05/03/2024 07:08"},
      {"'dd' dd", "dd 05"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(FormatDateTime(c.pattern, t), c.expected);
  }
  // With no time of day, the text stops after the date instead of adding 00:00:00.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "05/03/2024");
  TFormatSettings dash;
  dash.DateSeparator = '-';
  // The slash in a pattern stands for the date separator, so changing the setting changes the
  // output with the same pattern.
  EXPECT_EQ(FormatDateTime("dd/mm", t, dash), "05-03");
}

TEST(DateTime, TextToDate) {
  EXPECT_DOUBLE_EQ(StrToDate("05/03/2024"), EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(StrToDate(" 5/3/2024 "), EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(StrToDate("05/03/24"), EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(StrToDateTime("05/03/2024 07:08:09"), EncodeDateTime(2024, 3, 5, 7, 8, 9, 0));
  EXPECT_DOUBLE_EQ(StrToDateTime("05/03/2024"), EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(StrToTime("07:08"), EncodeTime(7, 8, 0, 0));
  // The digits after the point are a fraction of a second, so .5 is 500 milliseconds and not 5.
  EXPECT_DOUBLE_EQ(StrToTime("07:08:09.5"), EncodeTime(7, 8, 9, 500));
  TFormatSettings us;
  // The order of day and month is taken from this format, so 03/05 is read as 5 March here and
  // would be 3 May by default.
  us.ShortDateFormat = "mm/dd/yyyy";
  EXPECT_DOUBLE_EQ(StrToDate("03/05/2024", us), EncodeDate(2024, 3, 5));
  // A day that doesn't exist in its month gives the default back instead of an exception, and is
  // not carried over into March.
  EXPECT_DOUBLE_EQ(StrToDateDef("31/02/2024", -1), -1);
  EXPECT_RAISES(StrToDate("2024-03-05"), EConvertError, "'2024-03-05' não é uma data válida");
  EXPECT_RAISES(StrToTime("25:00"), EConvertError, "'25:00' não é uma hora válida");
  EXPECT_RAISES(StrToDateTime("05/03/2024 x"), EConvertError, "'05/03/2024 x' não é uma data e hora válida");
}

TEST(DateTime, NowIsTodayAndTheClockRuns) {
  TDateTime a = Now();
  EXPECT_GT(a, EncodeDate(2020, 1, 1));
  // If midnight passes after a is read, its day no longer matches today's, so Date() is then
  // compared with a second reading of itself.
  EXPECT_DOUBLE_EQ(Date(), DateOf(Now()) == DateOf(a) ? DateOf(a) : Date());
  EXPECT_GE(Time(), 0);
  // The time alone is a fraction of a day, so it stays below 1.
  EXPECT_LT(Time(), 1);
}

}  // namespace
}  // namespace platform::rtl
