// Entry times: extended-timestamp values (Unix seconds) and the DOS date and time, both from local time.

#include <ctime>
#include <limits>

#include "archive/writer_internal.h"

namespace {

bool LocalCalendar(std::int64_t time, std::tm& fields) {
  const auto t = static_cast<std::time_t>(time);
  return localtime_r(&t, &fields) != nullptr;
}

}  // namespace

std::uint32_t ClampedUnixTime(std::int64_t time) {
  std::tm fields{};
  if (!LocalCalendar(time, fields))
    return ClampedUnixTime(time < 0 ? 0 : std::numeric_limits<std::int32_t>::max());
  const int year = fields.tm_year + 1900;
  if (year >= 1970 && year <= 2037) return static_cast<std::uint32_t>(time);
  fields.tm_year = year < 1970 ? 70 : 137;
  fields.tm_mon = year < 1970 ? 0 : 11;
  fields.tm_mday = year < 1970 ? 1 : 31;
  // Let the C library decide whether daylight saving applies on the clamped date, so the stored value
  // is that local date at the file's own time of day.
  fields.tm_isdst = -1;
  return static_cast<std::uint32_t>(mktime(&fields));
}

std::uint32_t DosDateTime(std::int64_t time) {
  constexpr std::uint32_t kEarliest = (0u << 25 | 1u << 21 | 1u << 16);                 // 1980-01-01 00:00:00
  constexpr std::uint32_t kLatest = (127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u);  // 2107-12-31 23:59:58
  std::tm fields{};
  if (!LocalCalendar(time, fields)) return time < 0 ? kEarliest : kLatest;
  const int year = fields.tm_year + 1900;
  if (year < 1980) return kEarliest;
  if (year > 2107) return kLatest;
  const auto date = static_cast<std::uint32_t>((year - 1980) << 9 | (fields.tm_mon + 1) << 5 | fields.tm_mday);
  const auto clock = static_cast<std::uint32_t>(fields.tm_hour << 11 | fields.tm_min << 5 | fields.tm_sec / 2);
  return date << 16 | clock;
}

EntryTimes TimesOfFile(std::int64_t lastWrite, std::int64_t lastAccess, std::int64_t creation) {
  EntryTimes times;
  times.lastWrite = ClampedUnixTime(lastWrite);
  times.lastAccess = ClampedUnixTime(lastAccess);
  times.creation = ClampedUnixTime(creation);
  const std::uint32_t dos = DosDateTime(lastWrite);
  times.dosTime = static_cast<std::uint16_t>(dos);
  times.dosDate = static_cast<std::uint16_t>(dos >> 16);
  return times;
}

EntryTimes TimesOfNow() {
  const std::int64_t now = std::time(nullptr);
  return TimesOfFile(now, now, now);
}
