#pragma once
// Names shared by the profile, the course and the content.
#include <string>

struct Constants {
  static constexpr const char* GAME_DATA_FILE = "gd";
  static constexpr const char* CAR_DATA_FILE = "cd";
  static constexpr const char* OBSTACLE_TAG = "engel";
  static constexpr const char* PLAYER_TAG = "Player";
  // The settings' keys in the preference store; task ids share the store and must differ.
  static constexpr const char* SETTINGS_KEYS[] = {"sound", "control", "language", "defaultLanguage"};
  // Password of the profile file encoding, from content/config/profile.json. It must never change:
  // every save written so far is encrypted with it.
  // Empty when the file is missing, unreadable or holds no password: a broken install, on which
  // the game refuses to start (see PasswordProblem).
  static const std::string& ENCODE_PASSWORD();
  // Why the password in a profile config file cannot be used; empty when it can.
  static std::string PasswordProblem(const std::string& configPath);
};
