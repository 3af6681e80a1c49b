// Date and time arithmetic of the design's date unit, exact to the millisecond.
#pragma once

#include <cstdint>

#include "platform/rtl/SysUtils.h"

namespace platform::rtl {

TDateTime IncYear(TDateTime dt, int years = 1);
TDateTime IncWeek(TDateTime dt, int weeks = 1);
TDateTime IncDay(TDateTime dt, int days = 1);
TDateTime IncHour(TDateTime dt, int64_t hours = 1);
TDateTime IncMinute(TDateTime dt, int64_t minutes = 1);
TDateTime IncSecond(TDateTime dt, int64_t seconds = 1);
TDateTime IncMilliSecond(TDateTime dt, int64_t msecs = 1);

// Whole units between the two moments, never negative (a day less a millisecond is 0 days).
int64_t DaysBetween(TDateTime a, TDateTime b);
int64_t HoursBetween(TDateTime a, TDateTime b);
int64_t MinutesBetween(TDateTime a, TDateTime b);
int64_t SecondsBetween(TDateTime a, TDateTime b);
int64_t MilliSecondsBetween(TDateTime a, TDateTime b);

int YearOf(TDateTime dt);
int MonthOf(TDateTime dt);
int DayOf(TDateTime dt);
int HourOf(TDateTime dt);
int MinuteOf(TDateTime dt);
int SecondOf(TDateTime dt);
int MilliSecondOf(TDateTime dt);
// 1 = Monday ... 7 = Sunday.
int DayOfTheWeek(TDateTime dt);

TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
TDateTime StartOfTheDay(TDateTime dt);
TDateTime EndOfTheDay(TDateTime dt);  // 23:59:59.999
TDateTime StartOfTheMonth(TDateTime dt);
TDateTime EndOfTheMonth(TDateTime dt);
int DaysInMonth(TDateTime dt);
int DaysInAMonth(int year, int month);

// Raises EConvertError as EncodeDate/EncodeTime.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec, TDateTime& dt);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec);
bool IsValidDate(int year, int month, int day);

bool SameDate(TDateTime a, TDateTime b);
bool SameDateTime(TDateTime a, TDateTime b);  // equal to the millisecond
int CompareDate(TDateTime a, TDateTime b);
int CompareDateTime(TDateTime a, TDateTime b);

// Seconds since 1970-01-01 00:00 of the same clock (no time zone applied).
int64_t DateTimeToUnix(TDateTime dt);
TDateTime UnixToDateTime(int64_t seconds);

}  // namespace platform::rtl
