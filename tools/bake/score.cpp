/*
 * Parses .score text files into Score values. ScoreReader takes a file line by line: a "sound"
 * line closes the score before it and opens a new one, and the lines that follow set its values or
 * add notes to its tracks. Times become seconds while reading, so a tempo line affects only the
 * lines after it. ReadScores gathers the scores of all files in a folder and refuses a name used
 * twice.
 */
#include "score.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <span>
#include <sstream>

namespace zembrel::bake {

namespace {

using Words = std::span<const std::string>;

// "drums" shares number 0 with "piano"; the track's `drums` flag tells them apart.
const std::map<std::string, int> kPrograms = {
    {"piano", 0},     {"epiano", 4},     {"celesta", 8},     {"glockenspiel", 9}, {"musicbox", 10}, {"vibraphone", 11},
    {"marimba", 12},  {"xylophone", 13}, {"bells", 14},      {"guitar", 24},      {"bass", 32},     {"pizzicato", 45},
    {"harp", 46},     {"timpani", 47},   {"strings", 49},    {"flute", 73},       {"ocarina", 79},  {"pad", 89},
    {"kalimba", 108}, {"tinkle", 112},   {"steeldrum", 114}, {"woodblock", 115},  {"drums", 0}};

// Empty text gives no parts, and a separator at the end adds none.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

class ScoreReader {
 public:
  explicit ScoreReader(const fs::path& file) {
    int number = 0;
    for (const std::string& line : Split(ReadFile(file), '\n')) {
      where = fmt::format("{}:{}", file.string(), ++number);
      const auto words = SplitWords(line);
      if (words.empty() || words[0].starts_with('#')) continue;
      ReadLine(words[0], Words(words).subspan(1));
      // Added after the line is read, because a "sound" line resets `score` and must itself land
      // in the new one's source. Blank lines and comments stay out, so editing them does not
      // change the source.
      score.source += line + '\n';
    }
    Finish();
  }

  std::vector<Score> scores;

 private:
  [[noreturn]] void Fail(const std::string& what) const { throw SourceError(where, what); }

  const std::string& Word(Words words, size_t index) const {
    if (index >= words.size()) Fail("a value is missing");
    return words[index];
  }

  // A decimal number or a fraction.
  double Number(std::string_view text) const {
    // Splits at the first slash and reads both sides by the same rules: "3/2" is 1.5.
    if (const size_t slash = text.find('/'); slash != std::string_view::npos) {
      const double divisor = Number(text.substr(slash + 1));
      if (divisor == 0) Fail("a fraction divides by zero");
      return Number(text.substr(0, slash)) / divisor;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
    // The whole text must be used up, so "4x" is an error and not 4.
    if (error != std::errc() || end != text.end()) Fail(fmt::format("\"{}\" is not a number", text));
    return value;
  }

  double Positive(std::string_view text) const {
    const double value = Number(text);
    if (value <= 0) Fail(fmt::format("{} must be above zero", text));
    return value;
  }

  // "c4" is middle C; "f#5", "bb3" and plain key numbers are notes too.
  int Key(std::string_view note) const {
    // A letter's position is its distance from c in semitones, with spaces for the black keys: d
    // is 2, f is 5, b is 11.
    constexpr std::string_view kScale = "c d ef g a b";
    const size_t step = note.empty() ? std::string_view::npos : kScale.find(note[0]);
    if (step == std::string_view::npos) return static_cast<int>(Number(note));
    note.remove_prefix(1);
    // The first letter is already removed, so a "b" here is a flat: "bb3" gives -1, "b3" gives 0.
    const int accidental = note.starts_with('#') - note.starts_with('b');
    const int octave = static_cast<int>(Number(note.substr(accidental == 0 ? 0 : 1)));
    // "c4" gives 5 * 12 + 0 = 60, "f#5" gives 6 * 12 + 5 + 1 = 78, and "bb3" gives 4 * 12 + 11 - 1
    // = 58.
    return (octave + 1) * 12 + static_cast<int>(step) + accidental;
  }

  void ReadLine(const std::string& command, Words words) {
    if (command == "sound") return Begin(words);
    if (names.empty()) Fail("a score starts with \"sound NAME\"");
    if (command == "tempo") {
      secondsPerBeat = 60 / Positive(Word(words, 0));
    } else if (command == "level") {
      score.level = Number(Word(words, 0));
    } else if (command == "reverb") {
      score.reverb = Number(Word(words, 0));
    } else if (command == "length") {
      score.maxLength = Positive(Word(words, 0));
    } else if (command == "loop") {
      score.loop = true;
    } else if (command == "bubble" || command == "whoosh") {
      score.glides.push_back({command == "whoosh", std::max(0.0, Number(Word(words, 0))), Positive(Word(words, 1)),
                              Positive(Word(words, 2)), Positive(Word(words, 3)), Number(Word(words, 4))});
    } else {
      // Any other first word is taken as a track name; Play rejects it if it names no instrument.
      Play(command, words);
    }
  }

  // One line may name several sounds, each with its own transposition: "sound chime low=-5" gives
  // two scores with the same notes.
  void Begin(Words words) {
    Finish();
    Word(words, 0);
    for (const std::string& word : words) {
      const size_t equals = word.find('=');
      const double transpose = equals == std::string::npos ? 0 : Number(word.substr(equals + 1));
      names.emplace_back(word.substr(0, equals), static_cast<int>(transpose));
    }
    // Keeps the place of the "sound" line, which ReadScores reports for a duplicate name.
    score.where = where;
  }

  // Without open names this only resets the state, as on the first "sound" line.
  void Finish() {
    for (const auto& [name, transpose] : names) {
      Score& finished = scores.emplace_back(score);
      finished.name = name;
      finished.transpose = transpose;
      // Sounds from one block share all their lines. The name makes their sources differ;
      // otherwise two transpositions would share one cache entry.
      finished.source += name;
    }
    names.clear();
    score = {};
    secondsPerBeat = 1;
  }

  // "marimba" and "marimba.2" are two tracks of one instrument; a second line for a track carries on after the first.
  void Play(const std::string& trackName, Words words) {
    const std::string instrument = trackName.substr(0, trackName.find('.'));
    const auto program = kPrograms.find(instrument);
    if (program == kPrograms.end()) Fail(fmt::format("\"{}\" is neither a command nor an instrument", instrument));
    Track& track = score.tracks[trackName];
    track.program = program->second;
    track.drums = instrument == "drums";

    // Velocity and length carry on from word to word but start afresh on each line, at 90 and one
    // beat.
    int velocity = 90;
    double length = secondsPerBeat;
    for (const std::string& word : words) {
      if (word == "|") continue;
      if (word.starts_with('v')) {
        velocity = static_cast<int>(Number(word.substr(1)));
        continue;
      }
      const size_t colon = word.find(':');
      // At tempo 120 a beat is 0.5 s, so "c4:2 e4+g4 r" plays c4 from 0 to 1 s, e4 and g4 together
      // from 1 to 2 s, and rests until 3 s.
      if (colon != std::string::npos) length = Positive(word.substr(colon + 1)) * secondsPerBeat;
      for (const std::string& note : Split(word.substr(0, colon), '+')) {
        if (note != "r") track.notes.push_back({track.end, length, Key(note), velocity});
      }
      // Moves on once per word, after its notes, so the notes of a chord start together.
      track.end += length;
    }
  }

  std::string where;
  std::vector<std::pair<std::string, int>> names;
  Score score;
  double secondsPerBeat = 1;
};

}  // namespace

std::vector<Score> ReadScores(const fs::path& folder) {
  std::vector<Score> scores;
  std::set<std::string> names;
  for (const fs::path& file : ListFiles(folder, ".score")) {
    ScoreReader reader(file);
    for (Score& score : reader.scores) {
      // Names must be unique across the folder, since each becomes the file name of a sound.
      if (!names.insert(score.name).second) {
        throw SourceError(score.where, fmt::format("there is already a sound \"{}\"", score.name));
      }
      scores.push_back(std::move(score));
    }
  }
  return scores;
}

}  // namespace zembrel::bake
