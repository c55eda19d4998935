// The main window's logic: its form description, the menu tree, the selection state machine, the
// pane fonts, the font files registered while the window is open, "Go!" and "About". It reaches
// the screen only through the platform interfaces, so it runs the same in the Qt window and in the
// tests' recording fakes.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "logic/platform.hpp"
#include "hyconv/hyconv.hpp"

namespace hyconv::app {

// The pane fonts, by name. Where a font is not installed the toolkit substitutes one that covers
// the text.
inline constexpr std::string_view kArialAMU = "Arial AMU";
inline constexpr std::string_view kTitusCyberbitBasic = "TITUS Cyberbit Basic";
inline constexpr std::string_view kArial = "Arial";

// The font files registered while the window is open, by bare file name, in registration order.
inline constexpr std::array<std::string_view, 2> kFontFiles = {"arlamu.ttf", "tituscbz.ttf"};

// The first of `folders` that holds a regular file called `fileName`, or nothing. The window looks
// beside the executable, then in the installed data folder, then in the working folder.
std::optional<std::filesystem::path> FindFontFile(std::string_view fileName,
                                                  std::span<const std::filesystem::path> folders);

class TForm1 {
 public:
  // ---- The form description ----
  struct Bounds {
    int left, top, width, height;
  };
  static constexpr std::string_view kProgramName = "hyconv";
  static constexpr std::string_view kCaption = "hyconv 2.0";
  // Short enough that the message box shows it on one line.
  static constexpr std::string_view kAboutLine =
      "hyconv 2.0: Armenian text converter and transliterator";
  static constexpr Bounds kForm1{198, 106, 741, 513};
  static constexpr Bounds kTntMemo1{8, 8, 353, 449};  // the input pane, first in tab order
  static constexpr Bounds kTntMemo2{376, 8, 345, 449};  // the output pane
  static constexpr std::string_view kFormFontName = "MS Sans Serif";
  static constexpr int kFormFontPixels = 11;
  // The panes start in the form's font face at a larger size; only the name changes later.
  static constexpr int kPaneFontPixels = 16;

  // ---- The menu tree ----
  using Click = void (TForm1::*)();
  struct MenuCommand {
    std::string_view name;     // component name, e.g. "ArmSCII81"
    std::string_view caption;  // as the user sees it
    Click click;
    bool checkable;  // carries a check mark that only the handlers set
  };
  struct Menu {
    std::string_view name;
    std::string_view caption;
    std::span<const MenuCommand> commands;
  };
  // MainMenu1: "Convert", "From", "To", "Help", each with its items in order.
  static std::span<const Menu> MainMenu1();

  // ---- The controls the platform provides ----
  struct Controls {
    TextPane& TntMemo1;  // input
    TextPane& TntMemo2;  // output
    MessageBox& messageBox;
    FontRegistry& fonts;
    // The menu item of MainMenu1 with the given component name.
    std::function<MenuItem&(std::string_view name)> menuItem;
  };
  explicit TForm1(const Controls& controls);
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // ---- Event handlers ----
  void FormCreate();
  void FormClose();

  // "From"
  void ArmSCII81Click();
  void Unicode1Click();
  void translitvemorstandart1Click();
  void translitHybschmannMeillet1Click();
  void translitISO99851Click();
  void translitISO9985RFC13451Click();
  void translitALALC1Click();
  void translitALALCRFC13451Click();

  // "To"
  void Unicode2Click();
  void ArmSCII82Click();
  void translitvemorstandart2Click();
  void translitHubschmannMeilletstandart2Click();
  void translitISO99852Click();
  void translitISO9985RFC13452Click();
  void translitALALC2Click();
  void translitALALCRFC13452Click();
  void translitBGNPCGN2Click();

  void Go1Click();
  void About1Click();

 private:
  void ChooseSource(Scheme source);
  void ChooseTarget(Scheme target);
  MenuItem* FromItem(Scheme source) const;  // none for a scheme that is never a source
  MenuItem* ToItem(Scheme target) const;

  TextPane& TntMemo1;
  TextPane& TntMemo2;
  MessageBox& messageBox_;
  FontRegistry& fonts_;
  std::array<MenuItem*, 8> From1_{};  // in menu order
  std::array<MenuItem*, 9> To1_{};    // in menu order
};

}  // namespace hyconv::app
