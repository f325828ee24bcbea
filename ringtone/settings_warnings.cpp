// Warnings about the name and the settings: made from what the reader of
// the settings took, against the settings as their writer wrote them, item
// by comma-separated item.

#include <algorithm>
#include <string>
#include <vector>

#include "midi/layout.h"
#include "ringtone/reader.h"
#include "ringtone/report.h"

namespace {

// White space, as a number may have before it.
bool IsSpace(uint8_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsKey(uint8_t c) {
  return c == 'b' || c == 'd' || c == 'o';
}

// One comma-separated setting as its writer wrote it.
struct Item {
  size_t from;     // first byte that is not a space
  size_t to;       // behind the last one
  uint8_t key;     // the lower-case key it starts with, or 0
  bool upperCase;  // that key is written in upper case
  bool hasNumber;  // a number follows the key (after '=' or letters)
  int32_t number;
  const Take* own;  // the reader's take of its key, if it took it
  size_t takes;     // keys the reader took inside it
};

// What a value of `key` does to what plays, for a message.
std::string Effect(uint8_t key, int32_t value) {
  if (key == 'b') {
    // The tempo event holds only so much: beyond it the file's own limit
    // plays, as the tempo warning says.
    uint32_t tempo = kMicrosecondsPerMinute / static_cast<uint32_t>(value);
    if (tempo > kMaxTempo)
      return "it plays at about 3.6 beats per minute, the slowest a MIDI "
             "file holds";
    if (tempo < 1)
      return "it plays at 60000000 beats per minute, the fastest a MIDI file "
             "holds";
    return "it plays at " + std::to_string(value) + " beats per minute";
  }
  if (key == 'd')
    return "notes without a length last " +
           LengthName(kWholeNoteTicks / static_cast<uint32_t>(value));
  std::string effect = "every note without an octave digit is in octave " +
                       std::to_string(value);
  if (value == 0)
    effect += " (MIDI 0 to 11)";
  return effect;
}

// The start of a message about a key read from inside other text.
std::string Holds(const std::string& quotedItem, uint8_t key, int32_t value) {
  std::string name(1, static_cast<char>(key));
  return "the settings' " + quotedItem + " holds " +
         (key == 'o' ? "an " : "a ") + name + ", read as " + name + "=" +
         std::to_string(value) + ": ";
}

// What a value of `key` would be, for comparing with what is used.
std::string Meant(uint8_t key, int32_t value) {
  if (key == 'd')
    return LengthName(kWholeNoteTicks / static_cast<uint32_t>(value));
  return std::to_string(value);
}

// The value used for a key's setting as given.
int32_t Used(uint8_t key, int32_t value) {
  if (key == 'b')
    return BeatsUsed(value);
  return key == 'd' ? LengthUsed(value) : value;
}

std::vector<Item> ItemsOf(const uint8_t* text, size_t start, size_t end,
                          const std::vector<Take>& takes) {
  std::vector<Item> items;
  size_t i = start;
  while (i <= end) {
    size_t stop = i;
    while (stop < end && text[stop] != ',')
      ++stop;
    size_t from = i;
    size_t to = stop;
    while (from < to && IsSpace(text[from]))
      ++from;
    while (to > from && IsSpace(text[to - 1]))
      --to;
    if (from < to) {
      Item item{from, to, 0, false, false, 0, nullptr, 0};
      uint8_t first = text[from];
      uint8_t lower = first >= 'A' && first <= 'Z'
                          ? static_cast<uint8_t>(first - 'A' + 'a')
                          : first;
      if (IsKey(lower)) {
        item.key = lower;
        item.upperCase = first != lower;
        // The number the writer gave: after the key, any letters (as in
        // "bpm"), spaces and one '='.
        size_t j = from + 1;
        while (j < to && ((text[j] >= 'a' && text[j] <= 'z') ||
                          (text[j] >= 'A' && text[j] <= 'Z')))
          ++j;
        while (j < to && text[j] == ' ')
          ++j;
        if (j < to && text[j] == '=')
          ++j;
        ParsedNumber number = ParseSettingNumber(text, to, j);
        item.hasNumber = number.digits;
        item.number = number.value;
      }
      items.push_back(item);
    }
    i = stop + 1;
  }
  // Items and takes are both in text order: one walk pairs them.
  size_t t = 0;
  for (Item& item : items) {
    while (t < takes.size() && takes[t].at < item.from)
      ++t;
    for (size_t u = t; u < takes.size() && takes[u].at < item.to; ++u) {
      ++item.takes;
      if (takes[u].at == item.from)
        item.own = &takes[u];
    }
    // A key whose number the reader found behind a byte other than '=',
    // as in "d:8", gives the number its writer wrote.
    if (!item.hasNumber && item.own != nullptr && item.own->number.digits) {
      item.hasNumber = true;
      item.number = item.own->number.value;
    }
  }
  return items;
}

const Item* ItemHolding(const std::vector<Item>& items, size_t at) {
  for (const Item& item : items) {
    if (at >= item.from && at < item.to)
      return &item;
  }
  return nullptr;
}

// The key's last take, which gives its value.
const Take* LastTake(const std::vector<Take>& takes, uint8_t key) {
  const Take* last = nullptr;
  for (const Take& take : takes) {
    if (take.key == key)
      last = &take;
  }
  return last;
}

std::string QuotedItem(const Report& report, const Item& item) {
  return QuotedText(report, item.from, item.to);
}

TextSpan PlaceOf(const Item& item) {
  return TextSpan{item.from, item.to - item.from};
}

// Whether `key`=`value`, written so, draws no warning of its own: a
// written length, a tempo a MIDI file holds, an octave other than 0 whose
// notes lie in the MIDI range. Only such a setting is offered as a fix.
bool PlaysAsWritten(uint8_t key, int32_t value) {
  if (key == 'd')
    return value > 0 && value <= 32 && (value & (value - 1)) == 0;
  if (key == 'b')
    return value > 3 && value <= static_cast<int32_t>(kMicrosecondsPerMinute);
  return value >= 1 && value <= 9;
}

// One key's settings, as read and as written.
struct KeySettings {
  uint8_t key;
  int32_t used;          // the value the conversion uses
  const Take* last;      // the reader's last take of the key, which counts
  const Item* lastItem;  // the item that holds it
  std::vector<const Item*> written;  // the items that start with the key
};

// The key given more than once, with different values: the last one
// counts. Returns whether that is said.
bool ReportRepeated(Report& report, const KeySettings& k) {
  std::vector<const Item*> given;
  bool differ = false;
  for (const Item* item : k.written) {
    if (item->own != nullptr) {
      differ = differ || (!given.empty() && item->own->number.value !=
                                                given[0]->own->number.value);
      given.push_back(item);
    }
  }
  for (size_t n = 1; differ && n < given.size(); ++n)
    Warn(
        report, WarningKind::kRepeatedKey, PlaceOf(*given[n]),
        [&] {
          return std::string(1, static_cast<char>(k.key)) + " is given " +
                 std::to_string(given.size()) + " times: the last, " +
                 QuotedItem(report, *given.back()) +
                 ", counts: " + Effect(k.key, k.used);
        },
        k.key);
  return differ;
}

// The key's last setting as written, `meant`, against what is used.
// Returns whether anything is said.
bool ReportAsWritten(Report& report, const KeySettings& k) {
  const uint8_t key = k.key;
  const int32_t used = k.used;
  const Take* last = k.last;
  const Item* lastItem = k.lastItem;
  const Item& meant = *k.written.back();
  auto quoted = [&](const Item& item) { return QuotedItem(report, item); };
  // Where the key is written again, writing this one right would give it
  // twice: no fix is offered; nor where its value would draw a warning.
  std::string fix = k.written.size() > 1 || !PlaysAsWritten(key, meant.number)
                        ? std::string()
                        : ": write " + std::string(1, static_cast<char>(key)) +
                              "=" + std::to_string(meant.number);
  if (!meant.hasNumber) {
    if (key == 'o' && !(last && last->at != meant.from))
      return false;
    Warn(
        report, WarningKind::kNoNumber, PlaceOf(meant),
        [&] { return quoted(meant) + " has no number: " + Effect(key, used); },
        key);
    return true;
  }
  if (Used(key, meant.number) == used) {
    if (key == 'o' || meant.number > 0)
      return false;
    Warn(
        report, WarningKind::kZeroSetting, PlaceOf(meant),
        [&] {
          return quoted(meant) +
                 " is read as the default: " + Effect(key, used);
        },
        key);
    return true;
  }
  std::string instead = ", not " + Meant(key, Used(key, meant.number));
  if (last != nullptr && lastItem != &meant && lastItem != nullptr &&
      last->at > meant.from) {
    Warn(
        report, WarningKind::kKeyInText, PlaceOf(*lastItem),
        [&] {
          return Holds(quoted(*lastItem), key, last->number.value) +
                 Effect(key, used) + instead;
        },
        key);
  } else if (last != nullptr && lastItem == &meant && last->at != meant.from) {
    Warn(
        report, WarningKind::kKeyInText, PlaceOf(meant),
        [&] {
          std::string effect = Effect(key, used);
          if (key == 'b')
            return quoted(meant) + " " + effect.substr(3) + instead + fix;
          return quoted(meant) + ": " + effect + instead + fix;
        },
        key);
  } else if (meant.upperCase) {
    Warn(
        report, WarningKind::kSettingNotRead, PlaceOf(meant),
        [&] {
          return quoted(meant) +
                 " is not read: keys are lower-case: " + Effect(key, used) +
                 instead + fix;
        },
        key);
  } else if (meant.own != nullptr) {
    Warn(
        report, WarningKind::kSettingNotRead, PlaceOf(meant),
        [&] {
          return quoted(meant) + " reads as " + static_cast<char>(key) + "=" +
                 std::to_string(meant.own->number.value) + ": " +
                 Effect(key, used) + instead + fix;
        },
        key);
  } else {
    Warn(
        report, WarningKind::kSettingNotRead, PlaceOf(meant),
        [&] {
          return quoted(meant) + " is not read: " + Effect(key, used) +
                 instead + fix;
        },
        key);
  }
  return true;
}

// A key read from inside other text, where none is written as a setting.
// A length or tempo read as 0 is the default, as if never given. Returns
// whether that is said.
bool ReportKeyInOtherText(Report& report, const KeySettings& k) {
  if (!k.written.empty() || k.last == nullptr || k.lastItem == nullptr ||
      (k.key != 'o' && k.used == Used(k.key, 0)))
    return false;
  Warn(
      report, WarningKind::kKeyInText, PlaceOf(*k.lastItem),
      [&] {
        return Holds(QuotedItem(report, *k.lastItem), k.key,
                     k.last->number.value) +
               Effect(k.key, k.used);
      },
      k.key);
  return true;
}

// A default length no written length gives.
void ReportOddLength(Report& report, const KeySettings& k, TextSpan where) {
  int32_t used = k.used;
  if ((used & (used - 1)) == 0 && used <= 32)
    return;
  Warn(
      report, WarningKind::kOddLength, where,
      [&] {
        return (k.lastItem ? QuotedItem(report, *k.lastItem) + ": n"
                           : std::string("N")) +
               "otes without a length last " +
               LengthName(kWholeNoteTicks / static_cast<uint32_t>(used)) +
               ", which no written length gives: lengths are 1, 2, 4, 8, 16 "
               "or 32";
      },
      'd');
}

// A tempo beyond what a MIDI file holds.
void ReportTempoOutOfRange(Report& report, const KeySettings& k,
                           TextSpan where) {
  uint32_t tempo = kMicrosecondsPerMinute / static_cast<uint32_t>(k.used);
  if (tempo <= kMaxTempo && tempo >= 1)
    return;
  Warn(report, WarningKind::kTempoOutOfRange, where, [&] {
    // What plays, as every message about the tempo says it, and on the slow
    // side what was asked.
    return (k.lastItem ? QuotedItem(report, *k.lastItem)
                       : std::string("the tempo")) +
           " " + Effect('b', k.used).substr(3) +
           (tempo > kMaxTempo ? ", not " + std::to_string(k.used) : "");
  });
}

// Notes without an octave digit in octave 0, where nothing else says so.
void ReportOctaveZero(Report& report, const KeySettings& k, size_t start,
                      size_t end) {
  if (k.lastItem == nullptr)
    Warn(
        report, WarningKind::kOctaveZero, {start, end - start},
        [&] { return "the settings have no o: " + Effect('o', 0); }, 'o');
  else
    Warn(
        report, WarningKind::kOctaveZero, PlaceOf(*k.lastItem),
        [&] { return QuotedItem(report, *k.lastItem) + ": " + Effect('o', 0); },
        'o');
}

// A ':' inside the name ends it early: the settings then hold the rest of
// the name, and the real settings are read as notes. Seen as settings
// without a '=' followed by a ':' that has one before it. Returns the
// offset behind that ':', or 0.
size_t RealSettingsEnd(const uint8_t* text, size_t size, size_t start,
                       size_t end) {
  if (std::find(text + start, text + end, '=') != text + end)
    return 0;
  const uint8_t* colon = std::find(text + end + 1, text + size, ':');
  if (colon == text + size || std::find(text + end + 1, colon, '=') == colon)
    return 0;
  return static_cast<size_t>(colon - text) + 1;
}

}  // namespace

void ReportSettings(Report& report, size_t start, size_t end,
                    const std::vector<Take>& takes, const Settings& settings) {
  const uint8_t* text = report.text;
  if (size_t real = RealSettingsEnd(text, report.size, start, end); real != 0) {
    Warn(report, WarningKind::kColonInName, {start - 1, 1}, [&] {
      return "the name seems to hold a ':': the settings are read from " +
             QuotedText(report, start, end) + ", and " +
             QuotedText(report, end + 1, real) + " as notes";
    });
    Explain(report, real);
    return;
  }
  std::vector<Item> items = ItemsOf(text, start, end, takes);
  for (uint8_t key : {'d', 'o', 'b'}) {
    int32_t value = key == 'b'   ? settings.beatsPerMinute
                    : key == 'd' ? settings.defaultLength
                                 : settings.defaultOctave;
    KeySettings k{key, Used(key, value), LastTake(takes, key), nullptr, {}};
    k.lastItem = k.last ? ItemHolding(items, k.last->at) : nullptr;
    for (const Item& item : items) {
      if (item.key == key)
        k.written.push_back(&item);
    }
    bool said = ReportRepeated(report, k);
    if (!said && !k.written.empty())
      said = ReportAsWritten(report, k);
    else if (!said)
      said = ReportKeyInOtherText(report, k);
    TextSpan where =
        k.lastItem ? PlaceOf(*k.lastItem) : TextSpan{start, end - start};
    if (key == 'd' && !said)
      ReportOddLength(report, k, where);
    if (key == 'b' && !said)
      ReportTempoOutOfRange(report, k, where);
    if (key == 'o' && !said && settings.defaultOctave == 0)
      ReportOctaveZero(report, k, start, end);
  }
  for (const Item& item : items) {
    if (item.key == 0 && item.takes == 0)
      Warn(report, WarningKind::kUnknownSetting, PlaceOf(item), [&] {
        return QuotedItem(report, item) +
               " is not read: settings are d, o and b";
      });
  }
}
