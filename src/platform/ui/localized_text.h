#pragma once
// A text widget's words by key: sets the Text on its object from the current language and again
// whenever the language changes.
#include <string>

#include "platform/core/core.h"

class LocalizedText : public Component {
 public:
  std::string key;

  // Sets the key and shows its text now.
  void SetKey(std::string k);
  // Writes the text of `key` in the current language into the Text on this object.
  void Refresh();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  int listener_ = 0;
};
