#pragma once

// A SQLite store's settings but its sync, and its tables: the entries, and the long values that lie apart from them.
// The trigger drops a long value with its entry for every writer of the file but the store's own connection, which
// turns triggers off and drops them itself.
namespace zembrel::realtime {

inline constexpr const char* kSqliteSetUp = R"(
  PRAGMA journal_mode = WAL;
  PRAGMA cache_size = -65536;
  PRAGMA temp_store = MEMORY;
  PRAGMA recursive_triggers = ON;
  CREATE TABLE IF NOT EXISTS entries (key BLOB PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID;
  CREATE TABLE IF NOT EXISTS long_values (id INTEGER PRIMARY KEY, bytes BLOB NOT NULL);
  CREATE TRIGGER IF NOT EXISTS drop_long_value AFTER DELETE ON entries WHEN typeof(old.value) = 'integer'
    BEGIN DELETE FROM long_values WHERE id = old.value; END)";

}  // namespace zembrel::realtime
