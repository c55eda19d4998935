// The four platform interfaces of the window's logic, over Qt 6 Widgets.
#pragma once

#include <QAction>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "logic/platform.hpp"

namespace hyconv::gui {

QString toQString(std::string_view utf8);

// A checkable menu item whose mark only the window's handlers set. Qt flips a checkable action's
// mark by itself when it is triggered; `restoreMark` puts back the handlers' mark before the
// handler runs.
class QtMenuItem : public app::MenuItem {
 public:
  explicit QtMenuItem(QAction* action) : action_(action) {}
  void setChecked(bool checked) override;
  bool checked() const override { return checked_; }
  void setEnabled(bool enabled) override { action_->setEnabled(enabled); }
  void restoreMark() { action_->setChecked(checked_); }

 private:
  QAction* action_;
  bool checked_ = false;
};

// A pane holds UTF-16 text exactly: a no-break space stays a no-break space, and a line break
// reads back as a line feed.
class QtTextPane : public app::TextPane {
 public:
  explicit QtTextPane(QPlainTextEdit* edit) : edit_(edit) {}
  std::u16string text() const override;
  void setText(std::u16string_view text) override;
  void setFontName(std::string_view name) override;

 private:
  QPlainTextEdit* edit_;
};

// A modal box with one line and an OK button, titled with the program's name.
class QtMessageBox : public app::MessageBox {
 public:
  explicit QtMessageBox(QWidget* parent) : parent_(parent) {}
  void show(std::string_view line) override;

 private:
  QPointer<QWidget> parent_;
};

// Application fonts from font files found in the given folders, first folder first. A file that
// is not found, or that Qt cannot read, is not added.
class QtFontRegistry : public app::FontRegistry {
 public:
  explicit QtFontRegistry(std::vector<std::filesystem::path> folders)
      : folders_(std::move(folders)) {}
  bool addFontFile(std::string_view fileName) override;
  bool removeFontFile(std::string_view fileName) override;
  void announceFontChange() override;

 private:
  std::vector<std::filesystem::path> folders_;
  std::map<std::string, int, std::less<>> ids_;  // by bare file name
};

// Where the window looks for its font files: beside the executable, in the installed data folder,
// in the working folder.
std::vector<std::filesystem::path> defaultFontFolders();

}  // namespace hyconv::gui
