#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "midi/layout.h"
#include "ringtone/reader.h"
#include "ringtone/ringtone.h"

namespace {

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// White space, as a number may have before it.
bool IsSpace(uint8_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsKey(uint8_t c) {
  return c == 'b' || c == 'd' || c == 'o';
}

// A key the reader took: where, and the number it parsed after it.
struct Take {
  uint8_t key;
  size_t at;
  ParsedNumber number;
};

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
  if (key == 'b')
    return "it plays at " + std::to_string(value) + " beats per minute";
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

// Warns where the settings in text[start, end) do not give what they say.
CONV_COLD void ReportSettings(Report& report, size_t start, size_t end,
                              const std::vector<Take>& takes,
                              const Settings& settings) {
  const uint8_t* text = report.text;
  std::vector<Item> items = ItemsOf(text, start, end, takes);
  auto quoted = [&](const Item& item) {
    return QuotedText(report, item.from, item.to);
  };
  auto place = [](const Item& item) {
    return TextSpan{item.from, item.to - item.from};
  };

  bool octaveSaid = false;
  for (uint8_t key : {'d', 'o', 'b'}) {
    int32_t value = key == 'b'   ? settings.beatsPerMinute
                    : key == 'd' ? settings.defaultLength
                                 : settings.defaultOctave;
    int32_t used = Used(key, value);
    const Take* last = LastTake(takes, key);
    const Item* lastItem = last ? ItemHolding(items, last->at) : nullptr;
    // The settings of this key as written: the last one is what is meant.
    std::vector<const Item*> written;
    for (const Item& item : items) {
      if (item.key == key)
        written.push_back(&item);
    }
    // Given more than once, with different values: the last one counts.
    std::vector<const Item*> given;
    bool differ = false;
    for (const Item* item : written) {
      if (item->own != nullptr) {
        differ = differ || (!given.empty() && item->own->number.value !=
                                                  given[0]->own->number.value);
        given.push_back(item);
      }
    }
    bool said = differ;
    for (size_t n = 1; differ && n < given.size(); ++n)
      Warn(
          report, WarningKind::kRepeatedKey, place(*given[n]),
          [&] {
            return std::string(1, static_cast<char>(key)) + " is given " +
                   std::to_string(given.size()) + " times: the last, " +
                   quoted(*given.back()) + ", counts: " + Effect(key, used);
          },
          key);
    if (!written.empty() && !said) {
      const Item& meant = *written.back();
      // Where the key is written again, writing this one right would
      // give it twice: no fix is offered.
      std::string fix = written.size() > 1
                            ? std::string()
                            : ": write " +
                                  std::string(1, static_cast<char>(key)) + "=" +
                                  std::to_string(meant.number);
      if (!meant.hasNumber) {
        if (key != 'o' || (last && last->at != meant.from)) {
          Warn(
              report, WarningKind::kNoNumber, place(meant),
              [&] {
                return quoted(meant) + " has no number: " + Effect(key, used);
              },
              key);
          said = true;
        }
      } else if (Used(key, meant.number) != used) {
        said = true;
        if (last != nullptr && lastItem != &meant && lastItem != nullptr &&
            last->at > meant.from) {
          Warn(
              report, WarningKind::kKeyInText, place(*lastItem),
              [&] {
                return Holds(quoted(*lastItem), key, last->number.value) +
                       Effect(key, used) + ", not " +
                       Meant(key, Used(key, meant.number));
              },
              key);
        } else if (last != nullptr && lastItem == &meant &&
                   last->at != meant.from) {
          Warn(
              report, WarningKind::kKeyInText, place(meant),
              [&] {
                std::string effect = Effect(key, used);
                if (key == 'b')
                  effect = effect.substr(3);  // "plays at ..."
                std::string message = quoted(meant);
                message += ' ';
                message += effect;
                message += ", not ";
                message += Meant(key, Used(key, meant.number));
                message += fix;
                return message;
              },
              key);
        } else if (meant.upperCase) {
          Warn(
              report, WarningKind::kSettingNotRead, place(meant),
              [&] {
                return quoted(meant) + " is not read: keys are lower-case: " +
                       Effect(key, used) + ", not " +
                       Meant(key, Used(key, meant.number)) + fix;
              },
              key);
        } else if (meant.own != nullptr) {
          Warn(
              report, WarningKind::kSettingNotRead, place(meant),
              [&] {
                return quoted(meant) + " reads as " + static_cast<char>(key) +
                       "=" + std::to_string(meant.own->number.value) + ": " +
                       Effect(key, used) + ", not " +
                       Meant(key, Used(key, meant.number)) + fix;
              },
              key);
        } else {
          Warn(
              report, WarningKind::kSettingNotRead, place(meant),
              [&] {
                return quoted(meant) + " is not read: " + Effect(key, used) +
                       ", not " + Meant(key, Used(key, meant.number)) + fix;
              },
              key);
        }
      } else if (key != 'o' && meant.number <= 0) {
        said = true;
        Warn(
            report, WarningKind::kZeroSetting, place(meant),
            [&] {
              return quoted(meant) +
                     " is read as the default: " + Effect(key, used);
            },
            key);
      }
    } else if (written.empty() && last != nullptr && lastItem != nullptr &&
               (key == 'o' || used != Used(key, 0))) {
      // A length or tempo read as 0 is the default, as if never given.
      said = true;
      Warn(
          report, WarningKind::kKeyInText, place(*lastItem),
          [&] {
            return Holds(quoted(*lastItem), key, last->number.value) +
                   Effect(key, used);
          },
          key);
    }
    if (key == 'o')
      octaveSaid = said;

    TextSpan where = lastItem ? place(*lastItem) : TextSpan{start, end - start};
    if (key == 'd' && !said && ((used & (used - 1)) != 0 || used > 32)) {
      Warn(
          report, WarningKind::kOddLength, where,
          [&] {
            return (lastItem ? quoted(*lastItem) + ": n" : std::string("N")) +
                   "otes without a length last " +
                   LengthName(kWholeNoteTicks / static_cast<uint32_t>(used)) +
                   ", which no written length gives: lengths are 1, 2, 4, 8, "
                   "16 "
                   "or 32";
          },
          'd');
    }
    if (key == 'b' && !said) {
      uint32_t tempo = kMicrosecondsPerMinute / static_cast<uint32_t>(used);
      if (tempo > kMaxTempo || tempo < 1)
        Warn(report, WarningKind::kTempoOutOfRange, where, [&] {
          return (lastItem ? quoted(*lastItem) : std::string("the tempo")) +
                 (tempo > kMaxTempo
                      ? " plays at about 3.6 beats per minute, the slowest a "
                        "MIDI file holds, not " +
                            std::to_string(used)
                      : " plays at 60000000 beats per minute, the fastest a "
                        "MIDI file holds");
        });
    }
  }

  if (settings.defaultOctave == 0 && !octaveSaid) {
    const Take* last = LastTake(takes, 'o');
    const Item* item = last ? ItemHolding(items, last->at) : nullptr;
    if (item == nullptr)
      Warn(
          report, WarningKind::kOctaveZero, {start, end - start},
          [&] { return "the settings have no o: " + Effect('o', 0); }, 'o');
    else
      Warn(
          report, WarningKind::kOctaveZero, place(*item),
          [&] { return quoted(*item) + ": " + Effect('o', 0); }, 'o');
  }

  for (const Item& item : items) {
    if (item.key == 0 && item.takes == 0)
      Warn(report, WarningKind::kUnknownSetting, place(item), [&] {
        return quoted(item) + " is not read: settings are d, o and b";
      });
  }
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
  std::vector<Take> all = takes.All();
  if (size_t real = RealSettingsEnd(text, size, start, pos); real != 0) {
    Warn(*report, WarningKind::kColonInName, {start - 1, 1}, [&] {
      return "the name seems to hold a ':': the settings are read from " +
             QuotedText(*report, start, pos) + ", and " +
             QuotedText(*report, pos + 1, real) + " as notes";
    });
    Explain(*report, real);
    return settings;
  }
  ReportSettings(*report, start, pos, all, settings);
  return settings;
}
