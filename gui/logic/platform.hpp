// What the window logic needs from a user-interface platform: four small interfaces. The Qt
// adapter implements them for the real window; tests implement them with recording fakes.
#pragma once

#include <string>
#include <string_view>

namespace hyconv::app {

// A "From" or "To" menu item. The handlers set its check mark; a disabled item cannot be clicked.
class MenuItem {
 public:
  virtual ~MenuItem() = default;
  virtual void setChecked(bool checked) = 0;
  virtual bool checked() const = 0;
  virtual void setEnabled(bool enabled) = 0;
};

// One of the two text panes: UTF-16 text and the name of its font.
class TextPane {
 public:
  virtual ~TextPane() = default;
  virtual std::u16string text() const = 0;
  virtual void setText(std::u16string_view text) = 0;
  virtual void setFontName(std::string_view name) = 0;
};

// A modal box showing one line, with an OK button; returns when it is closed.
class MessageBox {
 public:
  virtual ~MessageBox() = default;
  virtual void show(std::string_view line) = 0;
};

// Makes a font file's fonts available while the program runs.
class FontRegistry {
 public:
  virtual ~FontRegistry() = default;
  // The results of adding and removing are not examined by the window logic.
  virtual bool addFontFile(std::string_view fileName) = 0;
  virtual bool removeFontFile(std::string_view fileName) = 0;
  // Tells the rest of the desktop that the set of fonts changed.
  virtual void announceFontChange() = 0;
};

}  // namespace hyconv::app
