#pragma once

#include "files.h"

namespace zembrel::bake {

// Times are in seconds.
struct Note {
  double start = 0;
  double length = 0;
  int key = 0;
  int velocity = 0;
};

struct Track {
  int program = 0;  // General MIDI, from 0
  bool drums = false;
  std::vector<Note> notes;
  double end = 0;
};

// A sound that no instrument has: a gliding sine (a bubble) or gliding band of noise (a whoosh).
struct Glide {
  bool noise = false;
  double start = 0;
  double length = 0;
  double fromHertz = 0;
  double toHertz = 0;
  double gain = 0;
};

struct Score {
  std::string name;
  std::string where;   // "file:line"
  std::string source;  // all that it was made from
  std::map<std::string, Track> tracks;
  std::vector<Glide> glides;
  int transpose = 0;  // semitones
  double level = 0;   // decibels from the loudness that all sounds share
  double reverb = 0.3;
  double maxLength = 4;
  bool loop = false;  // stereo, as long as its longest track, and ringing on into its own start
};

// Reads the score files under a folder; docs/art.md describes them. Names are unique among the result.
std::vector<Score> ReadScores(const fs::path& folder);

}  // namespace zembrel::bake
