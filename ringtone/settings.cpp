// Reading the settings: the one reader of the keys, which records what it
// takes for the warnings where the settings are not in the usual form.

#include <array>
#include <vector>

#include "ringtone/reader.h"
#include "ringtone/report.h"
#include "ringtone/ringtone.h"

namespace {

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

bool IsKey(uint8_t c) {
  return c == 'b' || c == 'd' || c == 'o';
}

// The takes of one reading, kept without allocating for settings of the
// usual size.
struct TakeList {
  std::array<Take, 4> first;
  size_t count = 0;
  std::vector<Take> more;

  void Add(const Take& take) {
    if (count < first.size())
      first[count] = take;
    else
      more.push_back(take);
    ++count;
  }
  const Take& operator[](size_t i) const {
    return i < first.size() ? first[i] : more[i - first.size()];
  }
  std::vector<Take> All() const {
    std::vector<Take> all;
    for (size_t i = 0; i < count; ++i)
      all.push_back((*this)[i]);
    return all;
  }
};

// True when the takes are the settings in the usual form: distinct keys,
// each with '=' and plain digits, separated by single commas, nothing else,
// o among them, and values that play as written.
bool UsualSettings(const uint8_t* text, size_t start, size_t end,
                   const TakeList& takes, const Settings& settings) {
  unsigned seen = 0;
  size_t expected = start;
  for (size_t i = 0; i < takes.count; ++i) {
    const Take& take = takes[i];
    unsigned bit = take.key == 'b' ? 1u : take.key == 'd' ? 2u : 4u;
    if (take.at != expected || take.at + 2 >= end || (seen & bit) != 0 ||
        text[take.at + 1] != '=' || !take.number.digits ||
        !IsDigit(text[take.at + 2]))
      return false;
    seen |= bit;
    expected = take.number.end + 1;
    if (take.number.end != end && text[take.number.end] != ',')
      return false;
  }
  if (expected != end + 1 || (seen & 4u) == 0 || settings.defaultOctave == 0)
    return false;
  int32_t length = settings.defaultLength;
  int32_t beats = settings.beatsPerMinute;
  if ((seen & 2u) != 0 &&
      (length <= 0 || length > 32 || (length & (length - 1)) != 0))
    return false;
  return (seen & 1u) == 0 ||
         (beats > 3 && beats <= static_cast<int32_t>(kMicrosecondsPerMinute));
}

}  // namespace

Settings ReadSettings(const uint8_t* text, size_t size, size_t pos,
                      Report* report) {
  Settings settings;
  const size_t start = pos;
  TakeList takes;
  while (pos < size && text[pos] != ':') {
    uint8_t key = text[pos++];
    if (!IsKey(key))
      continue;
    // The byte behind a key is its separator, whatever it is; the number is
    // not skipped, its digits are passed over one by one by this loop.
    if (pos < size && text[pos] == ':' && !settings.colonTaken) {
      settings.colonTaken = true;
      settings.colonTakenAt = pos - 1;
    }
    ++pos;
    ParsedNumber number = ParseSettingNumber(text, size, pos);
    if (report != nullptr)
      takes.Add({key, pos - 2, number});
    if (key == 'b')
      settings.beatsPerMinute = number.value;
    else if (key == 'd')
      settings.defaultLength = number.value;
    else
      settings.defaultOctave = number.value;
  }
  settings.found = pos < size;
  settings.end = pos;
  if (!settings.found || report == nullptr ||
      UsualSettings(text, start, pos, takes, settings))
    return settings;
  ReportSettings(*report, start, pos, takes.All(), settings);
  return settings;
}
