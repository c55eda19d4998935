// The main window: two panes side by side under the menu bar, driven by the window's logic.
#pragma once

#include <QMainWindow>
#include <QPlainTextEdit>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "logic/window.hpp"
#include "qt_platform.hpp"

namespace hyconv::gui {

class MainWindow : public QMainWindow {
 public:
  // Builds the window and runs its FormCreate.
  explicit MainWindow(std::vector<std::filesystem::path> fontFolders = defaultFontFolders());
  ~MainWindow() override;

  QPlainTextEdit* TntMemo1() const { return memo1_; }
  QPlainTextEdit* TntMemo2() const { return memo2_; }

 protected:
  // Closing runs FormClose, which withdraws the font files.
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenu();

  QWidget* client_;
  QPlainTextEdit* memo1_;
  QPlainTextEdit* memo2_;
  QtTextPane pane1_;
  QtTextPane pane2_;
  QtMessageBox messageBox_;
  QtFontRegistry fonts_;
  std::map<std::string, std::unique_ptr<QtMenuItem>, std::less<>> items_;
  std::unique_ptr<app::TForm1> Form1;
};

}  // namespace hyconv::gui
