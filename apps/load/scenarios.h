#pragma once

#include <string>
#include <vector>

#include "realtime/model/value.h"

namespace zembrel::realtime {

struct LoadOptions {
  // Empty: a SQLite file in a temporary folder.
  std::string store;
  int servers = 1;
  int seconds = 10;
  int listeners = 15'000;
  int players = 256;
  int rate = 2'000;
  int rows = 1'000'000;
  // Of latency and of writers.
  int runs = 1;
  // Of downloads.
  int downloaders = 20;
  // Of writers: each count of players, in each run.
  std::vector<int> writers = {1, 10, 100, 1'000};
};

// Each starts its own servers on the loopback address, and returns its figures.
// Memory with many signed-in clients, each listening to what the game always does.
Value MeasureListeners(const LoadOptions& options);
// Durable score commits a second, each player sending the next when the last is acknowledged. Without a store given,
// on a SQLite store of its own, beside bare SQLite committing the same rows grouped, in turns with the servers, and
// singly; with several servers, beside one server as well.
Value MeasureCommits(const LoadOptions& options);
// Commits a second with each count of `writers` in turn, against bare SQLite grouping as many, in each of `runs` runs:
// the share of bare SQLite's for each count, its median and range.
Value MeasureWriters(const LoadOptions& options);
// From a write to a listener on another connection, and on another server if there is one, at a steady rate, over
// `runs` runs, with each run's slowest write; after each run, bare SQLite's group commit at the same rate, from a
// commit's due time until it is on the disk.
Value MeasureLatency(const LoadOptions& options);
// The top 100 of a small board alone in the store, and beside a large board, whose own top 100 is timed too.
Value MeasureTopRows(const LoadOptions& options);
// An honest write's acknowledgement and an unrelated read, without and with 500 windows on the board it changes.
Value MeasureFanOut(const LoadOptions& options);
// An honest write's acknowledgement and an unrelated read, without and with `downloaders` clients that download from
// the content folder as fast as they can, without signing in.
Value MeasureDownloads(const LoadOptions& options);
// A server's start on a SQLite store of `rows` rows, which reads and checks all of it, against one bare read of it.
Value MeasureStartup(const LoadOptions& options);

}  // namespace zembrel::realtime
