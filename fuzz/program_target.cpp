// Fuzz target: the whole program through the scripted console, driven by keys over a database
// made from the input: random field widths, either index layout, live, deleted and number-0
// entries, a data file that may end early or run on past the index, and bytes after the end
// marker. After the input's keys the console answers Esc, E until the program ends; the menu's
// change of database is answered with the same database, which is then left and opened again.
// A few input bytes are signals to end (SIGHUP, SIGTERM, SIGINT, SIGQUIT) at a key wait, which
// end the program as the menu's E does, with 128 plus the signal as the status. Then:
// - the data file differs from its start only in records that the program wrote: the deleted
//   fill of a record whose entry is marked deleted, or a record written back or appended, whose
//   entry's key part is made of the record's own first characters; records past those the
//   index names are never written over;
// - no character typed into a find form is in the data file (see the alphabets below);
// - the index file holds the entries it held, each unchanged, re-keyed from its record or marked
//   deleted, with its number part kept, then the appended entries, then the end marker, and
//   every byte after that untouched;
// - no journal of the rewrite, no copy kept beside a file and no room kept for the rewrite is
//   left.
#include <algorithm>
#include <csignal>
#include <vector>

#include "control/program.h"
#include "fuzz_support.h"
#include "harness/fixtures.h"
#include "harness/program_harness.h"

using namespace tablorix;
using tablorix::fuzz::require;

namespace {

// Characters are typed from one alphabet into records and the add form, and from the other
// while a find form is open. The two share no character, and the database starts with none of
// the find alphabet, so a find-alphabet character in a changed record came from a find form.
// Upper-casing makes both alphabets answer the menu (e, f, l, c, a) and the delete question (y).
std::string alphabet(const std::string& base, int firstHigh, int lastHigh) {
  std::string a = base;
  for (int c = firstHigh; c <= lastHigh; ++c) a += static_cast<char>(c);
  return a;
}
const std::string kRecordAlphabet = alphabet("abcdefghijklmnopqrstuvwxyz0123456789 /\\.,-\x01\t\x7f", 128, 200);
const std::string kFindAlphabet = alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 201, 255);

bool fromFindAlphabet(char c) { return kFindAlphabet.find(c) != std::string::npos; }

// Every extended key the editor knows, a few it refuses, and the character keys with a meaning.
const std::vector<Key> kCommandKeys = keysFromScript(
    {"Enter", "Esc", "Backspace", "Home", "Up", "PgUp", "Left", "Right", "End", "Down", "PgDn", "Ins", "Del",
     "Ctrl-Left", "Ctrl-Right", "Ctrl-End", "Ctrl-PgDn", "Ctrl-Home", "Ctrl-PgUp", "Alt-D", "Alt-F", "Alt-N",
     "Alt-U", "Alt-H", "Alt-A", "Alt-S", "Alt-Q", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",
     "Alt-F3", "Unknown"});
constexpr int kCommandBytes = 80;  // input bytes below this are command keys or signals, the rest characters
// The last of the command bytes are signals to end.
const std::vector<int> kEndSignals = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};
constexpr int kSignalBytes = kCommandBytes - 4;

// The name typed when the menu's change of database asks for one: the database under test.
const std::vector<Key> kSameDatabase = keysFromScript({"FZ", "Enter"});

// Esc opens the menu from a record or a find form, stops adding, answers a question; E at the
// menu ends the program. Enough pairs for the longest way from any state to the menu.
const std::vector<Key> kClosingKeys = keysFromScript({"Esc", "E", "Esc", "E", "Esc", "E", "Esc", "E",
                                                      "Esc", "E", "Esc", "E", "Esc", "E", "Esc", "E"});

// A small deterministic stream of numbers for record contents.
struct Noise {
  std::uint32_t state;
};
std::uint32_t nextNoise(Noise& n) {
  n.state ^= n.state << 13;
  n.state ^= n.state >> 17;
  n.state ^= n.state << 5;
  return n.state;
}

struct GeneratedDatabase {
  std::vector<testing::FieldSpec> fields;
  bool binaryOption = false;  // "/3" on the command line
  int count = 0;
  int recordLength = 1;
  int entryLength = 0;        // as the program reads the index
  IndexLayout layout = IndexLayout::Decimal;
  int endPos = 0;             // the end marker's slot
  std::vector<int> numbers;   // the record number each slot's entry names, from slot 1
  int appendedOffset = 0;     // the data file's records past those the index names: an entry
                              // appended names the record so many numbers after its slot
  std::string header, index, data;
};

// The key characters that the index holds for a record: two per field from its start, a blank
// for each the field lacks; a first field that begins with the end marker's "\" gives a blank.
std::string keyOfRecord(const GeneratedDatabase& db, const std::string& record) {
  std::string key;
  size_t start = 0;
  for (const auto& f : db.fields) {
    const size_t width = static_cast<size_t>(f.width);
    std::string pair = record.substr(start, std::min<size_t>(2, width));
    pair.resize(2, ' ');
    key += pair;
    start += width;
  }
  if (key[0] == kEndMarker) key[0] = kEndMarkerStandIn;
  return key;
}

std::string numberPart(IndexLayout layout, int n) {
  return layout == IndexLayout::Decimal ? testing::decimalNumber(n) : testing::binaryNumber(n);
}

GeneratedDatabase makeDatabase(fuzz::InputBytes& in) {
  GeneratedDatabase db;
  db.count = 1 + fuzz::takeByte(in) % kMaxFields;
  for (int i = 1; i <= db.count; ++i)
    db.fields.push_back({"FIELD" + std::to_string(i), fuzz::takeByte(in) % (kMaxFieldWidth + 1)});
  for (const auto& f : db.fields) db.recordLength += f.width;
  const std::uint8_t flags = fuzz::takeByte(in);
  db.binaryOption = (flags & 1) != 0;
  const IndexLayout written = db.binaryOption ? IndexLayout::Binary : IndexLayout::Decimal;
  const int records = fuzz::takeByte(in) % 16;
  Noise noise{0x9E3779B9u ^ flags};
  for (int s = 1; s <= records; ++s) {
    const std::uint8_t kind = fuzz::takeByte(in);
    noise.state ^= static_cast<std::uint32_t>(kind) << 8 | static_cast<std::uint32_t>(s);
    std::vector<std::string> values;
    for (const auto& f : db.fields) {
      std::string v(nextNoise(noise) % static_cast<std::uint32_t>(f.width + 1), ' ');
      for (char& c : v) c = kRecordAlphabet[nextNoise(noise) % kRecordAlphabet.size()];
      values.push_back(v);
    }
    std::string record = testing::dataRecord(db.fields, values);
    std::string entry = keyOfRecord(db, record);
    int number = s;
    switch (kind % 8) {
      case 5:  // deleted in both files
        entry[0] = kDeletedMarker;
        record.assign(record.size(), kDeletedMarker);
        break;
      case 6:  // an entry that names no record
        number = 0;
        break;
      case 7:  // a live entry over a deleted data record
        record.assign(record.size(), kDeletedMarker);
        break;
      default:
        break;
    }
    db.numbers.push_back(number);
    db.index += entry + numberPart(written, number);
    db.data += record;
  }
  const int writtenLength = 2 * db.count + (written == IndexLayout::Decimal ? 4 : 2);
  db.index += testing::endMarker(writtenLength);
  for (int k = (flags >> 1) & 15; k > 0; --k) db.index += static_cast<char>(nextNoise(noise));
  if ((flags & 0x20) != 0 && !db.data.empty()) {
    db.data.resize(db.data.size() - 1 - fuzz::takeByte(in) % std::min(db.data.size(), db.fields.size() * 3 + 1));
  } else if ((flags & 0x40) != 0) {
    // Records the index does not name (as a repair that left deleted ones out leaves them),
    // which no record added may be written over.
    db.appendedOffset = 1 + fuzz::takeByte(in) % 3;
    for (int k = 0; k < db.appendedOffset; ++k) {
      std::vector<std::string> values;
      for (const auto& f : db.fields)
        values.push_back(std::string(static_cast<size_t>(f.width), kRecordAlphabet[nextNoise(noise) % 26]));
      db.data += testing::dataRecord(db.fields, values);
    }
  }
  db.endPos = records + 1;
  db.header = testing::headerFile(db.fields);
  // Without a record the probe finds the end marker's blanks at the number and reads binary.
  db.layout = db.binaryOption || records == 0 ? IndexLayout::Binary : IndexLayout::Decimal;
  db.entryLength = 2 * db.count + (db.layout == IndexLayout::Decimal ? 4 : 2);
  return db;
}

bool deletedFill(const std::string& record) {
  return std::all_of(record.begin(), record.end(), [](char c) { return c == kDeletedMarker; });
}

// The record number that slot s names: as generated, and for an appended one the number after
// the data file's last record, which is its slot's own unless the data file runs on past the
// index.
int numberAt(const GeneratedDatabase& db, int s) {
  return s < db.endPos ? db.numbers[static_cast<size_t>(s - 1)] : s + db.appendedOffset;
}

// The slot whose entry names record r; 0 for none.
int slotNaming(const GeneratedDatabase& db, const IndexTable& index, int r) {
  for (int s = 1; s < index.endPos; ++s)
    if (numberAt(db, s) == r) return s;
  return 0;
}

// The console of the run: each key is taken from the input when the program asks for it, so
// that a character can come from the alphabet of the form it goes to.
struct FuzzConsole final : ScriptedBackend {
  fuzz::InputBytes* input = nullptr;
  size_t closingKeysUsed = 0;
  int signalled = 0;  // the signal that ended the run, if one did

  // The find form's message shows only while a find form's run waits for its keys, so that
  // the find alphabet goes into find forms alone.
  static bool findFormOpen(const TextScreen& screen) {
    return testing::rowText(screen, 2).find("press Enter when ready:") != std::string::npos;
  }

  static bool namePromptOpen(const TextScreen& screen) {
    return testing::rowText(screen, 4).starts_with("Enter database name");
  }

  Key waitForKey(const TextScreen& screen) override {
    if (keys.empty() && namePromptOpen(screen)) {
      keys.insert(keys.end(), kSameDatabase.begin(), kSameDatabase.end());
    } else if (keys.empty() && !fuzz::exhausted(*input)) {
      const std::uint8_t b = fuzz::takeByte(*input);
      if (b >= kSignalBytes && b < kCommandBytes) {
        signalled = kEndSignals[static_cast<size_t>(b - kSignalBytes)];
        throw InputClosed{signalled};
      }
      const std::string& chars = findFormOpen(screen) ? kFindAlphabet : kRecordAlphabet;
      keys.push_back(b < kCommandBytes ? kCommandKeys[b % kCommandKeys.size()]
                                       : charKey(static_cast<std::uint8_t>(chars[(b - kCommandBytes) % chars.size()])));
    } else if (keys.empty() && closingKeysUsed < kClosingKeys.size()) {
      keys.push_back(kClosingKeys[closingKeysUsed++]);
    }
    return ScriptedBackend::waitForKey(screen);
  }
};

void checkDataFile(const GeneratedDatabase& db, const IndexTable& index, const std::string& data) {
  require(data.size() == db.data.size() ||
              (data.size() > db.data.size() && data.size() % static_cast<size_t>(db.recordLength) == 0),
          "the data file only grows, by whole records");
  const int records = static_cast<int>(data.size() / static_cast<size_t>(db.recordLength)) + 1;
  for (int r = 1; r <= records; ++r) {
    const std::string before = fuzz::recordOf(db.data, r, db.recordLength);
    const std::string after = fuzz::recordOf(data, r, db.recordLength);
    if (after == before) continue;
    const int slot = slotNaming(db, index, r);
    require(slot != 0, "only a record that an entry names is written");
    const std::string_view entry = entryAt(index, slot);
    if (deletedFill(after)) {
      require(isDeleted(entry), "a record is filled with \"/\" only when its entry is marked deleted");
      continue;
    }
    require(after.back() == ' ', "a record written ends in a blank");
    require(std::none_of(after.begin(), after.end(), fromFindAlphabet), "no find-form text reaches the data file");
    require(entry.substr(0, static_cast<size_t>(2 * db.count)) == keyOfRecord(db, after),
            "a record written has the key characters of its contents in its entry");
  }
}

void checkIndexTable(const GeneratedDatabase& db, const IndexTable& index, const std::string& data) {
  const size_t keyLength = static_cast<size_t>(2 * db.count);
  require(index.endPos >= db.endPos && index.endPos <= kIndexSlots, "the index only grows");
  require(entryAt(index, index.endPos) == fuzz::recordOf(db.index, db.endPos, db.entryLength),
          "the end marker moves down unchanged");
  for (int s = 1; s < index.endPos; ++s) {
    const std::string_view entry = entryAt(index, s);
    const int n = numberAt(db, s);
    require(entry.size() == static_cast<size_t>(db.entryLength) && entry.substr(keyLength) == numberPart(db.layout, n),
            "an entry keeps its length and its number part");
    if (s < db.endPos && entry == fuzz::recordOf(db.index, s, db.entryLength)) continue;
    require(n != 0, "an entry without a record number never changes");
    const std::string record = fuzz::recordOf(data, n, db.recordLength);
    require(entry.substr(0, keyLength) == keyOfRecord(db, record) || (isDeleted(entry) && deletedFill(record)),
            "a changed entry is re-keyed from its record or marked deleted with its record");
  }
}

void checkIndexFile(const GeneratedDatabase& db, const IndexTable& index, const std::string& file) {
  const size_t end = static_cast<size_t>(index.endPos) * static_cast<size_t>(db.entryLength);
  require(file.size() == std::max(db.index.size(), end), "the index file is written up to its end marker");
  for (int s = 1; s <= index.endPos; ++s)
    require(fuzz::recordOf(file, s, db.entryLength) == entryAt(index, s),
            "the index file holds the index as it stood at the end");
  require(file.size() <= end || file.compare(end, std::string::npos, db.index, end) == 0,
          "the bytes after the end marker are untouched");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputBytes in{data, size};
  const GeneratedDatabase db = makeDatabase(in);
  testing::Harness h;
  h.writeFile("FZ.HDR", db.header);
  h.writeFile("FZ.INX", db.index);
  h.writeFile("FZ.DTA", db.data);
  FuzzConsole console;
  console.input = &in;
  h.program.console.backend = &console;
  const testing::RunResult r = h.run({db.binaryOption ? "FZ/3" : "FZ"}, {});
  require(!r.scriptEnded && r.exitStatus == (console.signalled ? exit_status::SignalBase + console.signalled : exit_status::Normal),
          "Esc, E ends the program from any state, and a signal with its status");
  const IndexTable& index = h.program.db.index;
  require(index.layout == db.layout && index.entryLength == db.entryLength && h.program.db.fields.recordLength == db.recordLength,
          "the database is read with its layout and lengths");
  const std::string dataAfter = h.readFile("FZ.DTA");
  checkDataFile(db, index, dataAfter);
  checkIndexTable(db, index, dataAfter);
  checkIndexFile(db, index, h.readFile("FZ.INX"));
  for (const char* left : {"FZ.INX.JOURNAL", "FZ.INX.SAVED", "FZ.DTA.SAVED", "FZ.INX.ROOM"})
    require(!h.fileExists(left), "no journal, no kept copy, no room and no intent is left");
  return 0;
}
