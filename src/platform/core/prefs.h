#pragma once
// The engine's key-value preference store: typed values (int, float, string) kept in
// "prefs.json" in the persistent data folder. Read on first use and again whenever that folder
// changes; every change replaces the file atomically. Main thread only.

#include <string>
#include <string_view>

class Prefs {
 public:
  // The int stored under `key`, or `def` when the key is missing or holds another type.
  static int GetInt(std::string_view key, int def = 0);
  // Stores an int under `key`, replacing a value of any type.
  static void SetInt(std::string_view key, int value);
  // The float stored under `key`, or `def` when the key is missing or holds another type.
  static float GetFloat(std::string_view key, float def = 0.f);
  // Stores a float under `key`, replacing a value of any type.
  static void SetFloat(std::string_view key, float value);
  // The string stored under `key`, or `def` when the key is missing or holds another type.
  static std::string GetString(std::string_view key, std::string_view def = "");
  // Stores a string under `key`, replacing a value of any type.
  static void SetString(std::string_view key, std::string_view value);
  // Whether `key` holds a value of any type.
  static bool HasKey(std::string_view key);
  // Removes `key`.
  static void DeleteKey(std::string_view key);
  // Removes every key.
  static void DeleteAll();
  // Drops the cache and reads the file again. A corrupt file, or one over the JSON size or nesting
  // caps, is moved aside to "prefs.json.corrupt" (".corrupt.N" beside earlier ones) with an error
  // logged, and the store starts empty; one that cannot be read or moved aside is never saved over.
  static void Reload();
};
