#include "logic/window.hpp"

#include <system_error>

#include "logic/driver.hpp"

namespace hyconv::app {
namespace {

// The caption and the About line name the version; keep them in step with the library's.
static_assert(kVersion.starts_with("2.0."));

// ---- The menu tree of MainMenu1 ----

constexpr TForm1::MenuCommand kConvert1[] = {
    {"Go1", "Go!", &TForm1::Go1Click, false},
};

constexpr TForm1::MenuCommand kFrom1[] = {
    {"ArmSCII81", "ArmSCII-8", &TForm1::ArmSCII81Click, true},
    {"Unicode1", "Unicode", &TForm1::Unicode1Click, true},
    {"translitvemorstandart1", "translit vemor standart", &TForm1::translitvemorstandart1Click,
     true},
    {"translitHybschmannMeillet1", "translit Hybschmann-Meillet",
     &TForm1::translitHybschmannMeillet1Click, true},
    {"translitISO99851", "translit ISO 9985", &TForm1::translitISO99851Click, true},
    {"translitISO9985RFC13451", "translit ISO 9985 (RFC1345)",
     &TForm1::translitISO9985RFC13451Click, true},
    {"translitALALC1", "translit ALA-LC", &TForm1::translitALALC1Click, true},
    {"translitALALCRFC13451", "translit ALA-LC (RFC1345)", &TForm1::translitALALCRFC13451Click,
     true},
};

constexpr TForm1::MenuCommand kTo1[] = {
    {"Unicode2", "Unicode", &TForm1::Unicode2Click, true},
    {"ArmSCII82", "ArmSCII-8", &TForm1::ArmSCII82Click, true},
    {"translitvemorstandart2", "translit vemor standart", &TForm1::translitvemorstandart2Click,
     true},
    {"translitHubschmannMeilletstandart2", "translit Hubschmann-Meillet standart",
     &TForm1::translitHubschmannMeilletstandart2Click, true},
    {"translitISO99852", "translit ISO 9985", &TForm1::translitISO99852Click, true},
    {"translitISO9985RFC13452", "translit ISO 9985 (RFC1345)",
     &TForm1::translitISO9985RFC13452Click, true},
    {"translitALALC2", "translit ALA-LC", &TForm1::translitALALC2Click, true},
    {"translitALALCRFC13452", "translit ALA-LC (RFC1345)", &TForm1::translitALALCRFC13452Click,
     true},
    {"translitBGNPCGN2", "translit BGN/PCGN", &TForm1::translitBGNPCGN2Click, true},
};

constexpr TForm1::MenuCommand kHelp1[] = {
    {"About1", "About", &TForm1::About1Click, false},
};

constexpr TForm1::Menu kMainMenu1[] = {
    {"Convert1", "Convert", kConvert1},
    {"From1", "From", kFrom1},
    {"To1", "To", kTo1},
    {"Help1", "Help", kHelp1},
};

// ---- The selection state machine ----

using enum Scheme;

constexpr bool on = true;
constexpr bool off = false;

// What choosing a "From" item does to the nine "To" items' enabled flags and to the input pane's
// font. The seven scheme "To" items are always set alike. Rows in menu order.
struct SourceRow {
  std::string_view item;
  Scheme source;
  bool toUnicode;
  bool toArmSCII8;
  bool toSchemes;
  std::string_view inputFont;

  bool enables(Scheme target) const {
    if (target == Scheme::Unicode) return toUnicode;
    if (target == Scheme::ArmSCII8) return toArmSCII8;
    return toSchemes;
  }
};

// clang-format off
constexpr SourceRow kFromTable[] = {
    // "From" item chosen                            "To" item enabled  input pane font
    //                                               Uni  Arm  schemes
    {"ArmSCII81",                  ArmSCII8,          on,  off, on,  kArialAMU},
    {"Unicode1",                   Unicode,           off, on,  on,  kArialAMU},
    {"translitvemorstandart1",     Vemor,             on,  on,  off, kArialAMU},
    {"translitHybschmannMeillet1", HubschmannMeillet, on,  on,  off, kTitusCyberbitBasic},
    {"translitISO99851",           ISO9985,           on,  on,  off, kTitusCyberbitBasic},
    {"translitISO9985RFC13451",    ISO9985RFC1345,    on,  on,  off, kArialAMU},
    {"translitALALC1",             ALALC,             on,  on,  off, kTitusCyberbitBasic},
    {"translitALALCRFC13451",      ALALCRFC1345,      on,  on,  off, kArial},
};
// clang-format on

// What choosing a "To" item does to the output pane's font. Rows in menu order.
struct TargetRow {
  std::string_view item;
  Scheme target;
  std::string_view outputFont;
};

// clang-format off
constexpr TargetRow kToTable[] = {
    // "To" item chosen                                         output pane font
    {"Unicode2",                           Unicode,           kArialAMU},
    {"ArmSCII82",                          ArmSCII8,          kArialAMU},
    {"translitvemorstandart2",             Vemor,             kArial},
    {"translitHubschmannMeilletstandart2", HubschmannMeillet, kTitusCyberbitBasic},
    {"translitISO99852",                   ISO9985,           kTitusCyberbitBasic},
    {"translitISO9985RFC13452",            ISO9985RFC1345,    kArial},
    {"translitALALC2",                     ALALC,             kTitusCyberbitBasic},
    {"translitALALCRFC13452",              ALALCRFC1345,      kArial},  // plain ASCII too
    {"translitBGNPCGN2",                   BGNPCGN,           kArialAMU},
};
// clang-format on

static_assert(std::size(kFromTable) == std::size(kFrom1) && std::size(kToTable) == std::size(kTo1));

int fromRow(Scheme source) {
  for (int i = 0; i < static_cast<int>(std::size(kFromTable)); ++i)
    if (kFromTable[i].source == source) return i;
  return -1;
}

int toRow(Scheme target) {
  for (int i = 0; i < static_cast<int>(std::size(kToTable)); ++i)
    if (kToTable[i].target == target) return i;
  return -1;
}

}  // namespace

std::optional<std::filesystem::path> FindFontFile(std::string_view fileName,
                                                  std::span<const std::filesystem::path> folders) {
  for (const std::filesystem::path& folder : folders) {
    std::filesystem::path candidate = folder / fileName;
    std::error_code error;  // an unreadable folder is simply not where the file is
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

std::span<const TForm1::Menu> TForm1::MainMenu1() { return kMainMenu1; }

TForm1::TForm1(const Controls& controls)
    : TntMemo1(controls.TntMemo1),
      TntMemo2(controls.TntMemo2),
      messageBox_(controls.messageBox),
      fonts_(controls.fonts) {
  for (std::size_t i = 0; i < From1_.size(); ++i)
    From1_[i] = &controls.menuItem(kFromTable[i].item);
  for (std::size_t i = 0; i < To1_.size(); ++i) To1_[i] = &controls.menuItem(kToTable[i].item);
}

MenuItem* TForm1::FromItem(Scheme source) const {
  const int row = fromRow(source);
  return row < 0 ? nullptr : From1_[row];
}

MenuItem* TForm1::ToItem(Scheme target) const {
  const int row = toRow(target);
  return row < 0 ? nullptr : To1_[row];
}

void TForm1::FormCreate() {
  // Registration results are not examined: without the files the toolkit substitutes a font.
  for (std::string_view file : kFontFiles) {
    fonts_.addFontFile(file);
    fonts_.announceFontChange();
  }
  FromItem(Scheme::ArmSCII8)->setChecked(true);
  ToItem(Scheme::Unicode)->setChecked(true);
  ToItem(Scheme::ArmSCII8)->setEnabled(false);
  TntMemo1.setFontName(kArialAMU);
  TntMemo2.setFontName(kArialAMU);
}

void TForm1::FormClose() {
  for (std::string_view file : kFontFiles) {
    fonts_.removeFontFile(file);
    fonts_.announceFontChange();
  }
}

// A "From" command moves the source: its own item checked, the seven others unchecked, every "To"
// item enabled or disabled from the source alone. The "To" check marks stay as they are, so the
// chosen target may now be disabled and still checked.
void TForm1::ChooseSource(Scheme source) {
  const SourceRow& chosen = kFromTable[fromRow(source)];
  for (std::size_t i = 0; i < From1_.size(); ++i)
    From1_[i]->setChecked(kFromTable[i].source == source);
  for (std::size_t i = 0; i < To1_.size(); ++i)
    To1_[i]->setEnabled(chosen.enables(kToTable[i].target));
  TntMemo1.setFontName(chosen.inputFont);
}

// A "To" command moves the target and touches nothing else but the output pane's font.
void TForm1::ChooseTarget(Scheme target) {
  const TargetRow& chosen = kToTable[toRow(target)];
  for (std::size_t i = 0; i < To1_.size(); ++i) To1_[i]->setChecked(kToTable[i].target == target);
  TntMemo2.setFontName(chosen.outputFont);
}

void TForm1::ArmSCII81Click() { ChooseSource(Scheme::ArmSCII8); }
void TForm1::Unicode1Click() { ChooseSource(Scheme::Unicode); }
void TForm1::translitvemorstandart1Click() { ChooseSource(Scheme::Vemor); }
void TForm1::translitHybschmannMeillet1Click() { ChooseSource(Scheme::HubschmannMeillet); }
void TForm1::translitISO99851Click() { ChooseSource(Scheme::ISO9985); }
void TForm1::translitISO9985RFC13451Click() { ChooseSource(Scheme::ISO9985RFC1345); }
void TForm1::translitALALC1Click() { ChooseSource(Scheme::ALALC); }
void TForm1::translitALALCRFC13451Click() { ChooseSource(Scheme::ALALCRFC1345); }

void TForm1::Unicode2Click() { ChooseTarget(Scheme::Unicode); }
void TForm1::ArmSCII82Click() { ChooseTarget(Scheme::ArmSCII8); }
void TForm1::translitvemorstandart2Click() { ChooseTarget(Scheme::Vemor); }
void TForm1::translitHubschmannMeilletstandart2Click() { ChooseTarget(Scheme::HubschmannMeillet); }
void TForm1::translitISO99852Click() { ChooseTarget(Scheme::ISO9985); }
void TForm1::translitISO9985RFC13452Click() { ChooseTarget(Scheme::ISO9985RFC1345); }
void TForm1::translitALALC2Click() { ChooseTarget(Scheme::ALALC); }
void TForm1::translitALALCRFC13452Click() { ChooseTarget(Scheme::ALALCRFC1345); }
void TForm1::translitBGNPCGN2Click() { ChooseTarget(Scheme::BGNPCGN); }

// Runs every dispatch row whose two items are checked; with none, the output pane keeps its text.
void TForm1::Go1Click() {
  const auto checked = [](const MenuItem* item) { return item != nullptr && item->checked(); };
  RunDispatch([&](Scheme s) { return checked(FromItem(s)); },
              [&](Scheme s) { return checked(ToItem(s)); }, TntMemo1, TntMemo2);
}

void TForm1::About1Click() { messageBox_.show(kAboutLine); }

}  // namespace hyconv::app
