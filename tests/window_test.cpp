// The window's logic against recording fakes: the selection state machine, the pane fonts, the
// font files at create and close, "Go!" and "About".
#include "logic/window.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/dispatch.hpp"
#include "support.hpp"

namespace hyconv::app {
namespace {

using test::show;
using test::u16;
using test::units;

using Log = std::vector<std::string>;

class FakeItem : public MenuItem {
 public:
  FakeItem(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
  void setChecked(bool checked) override {
    checked_ = checked;
    log_.push_back(name_ + (checked ? " checked" : " unchecked"));
  }
  bool checked() const override { return checked_; }
  void setEnabled(bool enabled) override {
    enabled_ = enabled;
    log_.push_back(name_ + (enabled ? " enabled" : " disabled"));
  }
  bool enabled() const { return enabled_; }

 private:
  std::string name_;
  Log& log_;
  bool checked_ = false;  // as the form description leaves every item
  bool enabled_ = true;
};

class FakePane : public TextPane {
 public:
  FakePane(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
  std::u16string text() const override { return text_; }
  void setText(std::u16string_view text) override {
    text_ = text;
    ++textsSet;
  }
  void setFontName(std::string_view name) override {
    font = name;
    log_.push_back(name_ + " font " + font);
  }
  std::u16string text_;
  std::string font = "MS Sans Serif";
  int textsSet = 0;

 private:
  std::string name_;
  Log& log_;
};

class FakeMessageBox : public MessageBox {
 public:
  void show(std::string_view line) override { shown.emplace_back(line); }
  std::vector<std::string> shown;
};

class FakeFonts : public FontRegistry {
 public:
  explicit FakeFonts(Log& log) : log_(log) {}
  bool addFontFile(std::string_view file) override {
    log_.push_back("add " + std::string(file));
    return false;  // as on a machine without the files: the window carries on
  }
  bool removeFontFile(std::string_view file) override {
    log_.push_back("remove " + std::string(file));
    return false;
  }
  void announceFontChange() override { log_.push_back("announce"); }

 private:
  Log& log_;
};

// The "From" and "To" items in menu order, and their handlers.
const char* const kFromNames[] = {
    "ArmSCII81",        "Unicode1",
    "translitvemorstandart1", "translitHybschmannMeillet1",
    "translitISO99851", "translitISO9985RFC13451",
    "translitALALC1",   "translitALALCRFC13451",
};
const char* const kToNames[] = {
    "Unicode2",         "ArmSCII82",
    "translitvemorstandart2", "translitHubschmannMeilletstandart2",
    "translitISO99852", "translitISO9985RFC13452",
    "translitALALC2",   "translitALALCRFC13452",
    "translitBGNPCGN2",
};
const TForm1::Click kFromClicks[] = {
    &TForm1::ArmSCII81Click,        &TForm1::Unicode1Click,
    &TForm1::translitvemorstandart1Click, &TForm1::translitHybschmannMeillet1Click,
    &TForm1::translitISO99851Click, &TForm1::translitISO9985RFC13451Click,
    &TForm1::translitALALC1Click,   &TForm1::translitALALCRFC13451Click,
};
const TForm1::Click kToClicks[] = {
    &TForm1::Unicode2Click,         &TForm1::ArmSCII82Click,
    &TForm1::translitvemorstandart2Click, &TForm1::translitHubschmannMeilletstandart2Click,
    &TForm1::translitISO99852Click, &TForm1::translitISO9985RFC13452Click,
    &TForm1::translitALALC2Click,   &TForm1::translitALALCRFC13452Click,
    &TForm1::translitBGNPCGN2Click,
};

// The window over fakes; the items exist under the names of the menu tree.
struct Window {
  Log log;
  FakePane input{"TntMemo1", log};
  FakePane output{"TntMemo2", log};
  FakeMessageBox box;
  FakeFonts fonts{log};
  std::map<std::string, std::unique_ptr<FakeItem>, std::less<>> items;
  std::unique_ptr<TForm1> form;

  // The window as the user first sees it, after FormCreate; the log starts empty.
  explicit Window(bool created = true) {
    for (const TForm1::Menu& menu : TForm1::MainMenu1())
      for (const TForm1::MenuCommand& c : menu.commands)
        items.emplace(c.name, std::make_unique<FakeItem>(std::string(c.name), log));
    form = std::make_unique<TForm1>(TForm1::Controls{
        input, output, box, fonts, [this](std::string_view name) -> MenuItem& {
          return *items.at(std::string(name));
        }});
    if (created) {
      form->FormCreate();
      log.clear();
    }
  }

  void click(TForm1::Click handler) { (form.get()->*handler)(); }

  // One character per item in menu order: '1' for set, '0' for clear.
  std::string marks(std::span<const char* const> names, bool (FakeItem::*flag)() const) const {
    std::string out;
    for (const char* name : names) out += (items.at(name).get()->*flag)() ? '1' : '0';
    return out;
  }
  std::string fromChecked() const { return marks(kFromNames, &FakeItem::checked); }
  std::string toChecked() const { return marks(kToNames, &FakeItem::checked); }
  std::string fromEnabled() const { return marks(kFromNames, &FakeItem::enabled); }
  std::string toEnabled() const { return marks(kToNames, &FakeItem::enabled); }
};

TEST(FormCreate, RegistersFontsThenSetsTheStartingSelectionAndFonts) {
  Window w(false);
  EXPECT_TRUE(w.log.empty()) << "making the form object touches nothing";
  w.form->FormCreate();
  EXPECT_EQ(w.log, (Log{"add arlamu.ttf", "announce", "add tituscbz.ttf", "announce",
                        "ArmSCII81 checked", "Unicode2 checked", "ArmSCII82 disabled",
                        "TntMemo1 font Arial AMU", "TntMemo2 font Arial AMU"}));
}

TEST(FormClose, RemovesBothFontFilesAndAnnouncesEachChange) {
  Window w;
  w.form->FormClose();
  EXPECT_EQ(w.log, (Log{"remove arlamu.ttf", "announce", "remove tituscbz.ttf", "announce"}));
}

TEST(Selection, StartsFromArmSCII8ToUnicode) {
  Window w;
  EXPECT_EQ(w.fromChecked(), "10000000");
  EXPECT_EQ(w.toChecked(), "100000000");
  EXPECT_EQ(w.fromEnabled(), "11111111");
  EXPECT_EQ(w.toEnabled(), "101111111");
  EXPECT_EQ(w.input.font, "Arial AMU");
  EXPECT_EQ(w.output.font, "Arial AMU");
}

// Each "From" command, from every earlier source: the result depends on the chosen item alone.
// "To" enabled flags in menu order: Unicode, ArmSCII-8, then the seven schemes.
TEST(Selection, FromCommands) {
  struct Row {
    std::string toEnabled;
    std::string inputFont;
  };
  const Row rows[] = {
      {"101111111", "Arial AMU"},             // ArmSCII-8
      {"011111111", "Arial AMU"},             // Unicode
      {"110000000", "Arial AMU"},             // vemor
      {"110000000", "TITUS Cyberbit Basic"},  // Hybschmann-Meillet
      {"110000000", "TITUS Cyberbit Basic"},  // ISO 9985
      {"110000000", "Arial AMU"},             // ISO 9985 (RFC1345)
      {"110000000", "TITUS Cyberbit Basic"},  // ALA-LC
      {"110000000", "Arial"},                 // ALA-LC (RFC1345)
  };
  for (int chosen = 0; chosen < 8; ++chosen) {
    for (int earlier = 0; earlier < 8; ++earlier) {
      SCOPED_TRACE(std::string(kFromNames[earlier]) + " then " + kFromNames[chosen]);
      Window w;
      w.click(&TForm1::translitALALC2Click);  // a target that some sources disable
      w.click(kFromClicks[earlier]);
      const std::string outputFont = w.output.font;
      w.click(kFromClicks[chosen]);

      std::string from(8, '0');
      from[chosen] = '1';
      EXPECT_EQ(w.fromChecked(), from);
      EXPECT_EQ(w.toEnabled(), rows[chosen].toEnabled);
      EXPECT_EQ(w.toChecked(), "000000100") << "the target stays checked, enabled or not";
      EXPECT_EQ(w.fromEnabled(), "11111111");
      EXPECT_EQ(w.input.font, rows[chosen].inputFont);
      EXPECT_EQ(w.output.font, outputFont);
    }
  }
}

// Each "To" command, after a source that disables some targets: only the "To" marks and the
// output pane's font change, and a disabled item's handler still does what it says.
TEST(Selection, ToCommands) {
  const char* const fonts[] = {
      "Arial AMU",            // Unicode
      "Arial AMU",            // ArmSCII-8
      "Arial",                // vemor
      "TITUS Cyberbit Basic", // Hubschmann-Meillet
      "TITUS Cyberbit Basic", // ISO 9985
      "Arial",                // ISO 9985 (RFC1345)
      "TITUS Cyberbit Basic", // ALA-LC
      "Arial",                // ALA-LC (RFC1345)
      "Arial AMU",            // BGN/PCGN
  };
  for (int chosen = 0; chosen < 9; ++chosen) {
    SCOPED_TRACE(kToNames[chosen]);
    Window w;
    w.click(&TForm1::translitISO99851Click);
    w.output.font = "none yet";
    w.click(kToClicks[chosen]);

    std::string to(9, '0');
    to[chosen] = '1';
    EXPECT_EQ(w.toChecked(), to);
    EXPECT_EQ(w.output.font, fonts[chosen]);
    EXPECT_EQ(w.fromChecked(), "00001000");
    EXPECT_EQ(w.toEnabled(), "110000000");
    EXPECT_EQ(w.input.font, "TITUS Cyberbit Basic");
  }
}

// Every command of the menu tree runs the handler of its own item.
TEST(Selection, MenuTreeWiresEachItemToItsHandler) {
  for (const TForm1::Menu& menu : TForm1::MainMenu1()) {
    if (menu.name != "From1" && menu.name != "To1") continue;
    for (const TForm1::MenuCommand& c : menu.commands) {
      SCOPED_TRACE(std::string(c.name));
      Window w;
      w.click(c.click);
      EXPECT_TRUE(w.items.at(std::string(c.name))->checked());
    }
  }
}

TEST(Go, RightAfterStartConvertsArmSCII8ToUnicode) {
  Window w;
  w.input.text_ = units({0xB2, 0xB3, 0x20, 0xA3});
  w.click(&TForm1::Go1Click);
  EXPECT_EQ(show(w.output.text_), show(u"\u0531\u0561 \u0589"));
}

TEST(Go, SourceUnicodeRightAfterStartLeavesTheOutputAloneUntilAnEnabledTarget) {
  Window w;
  w.input.text_ = u16("Երևան");
  w.output.text_ = u"earlier result";
  w.click(&TForm1::Unicode1Click);
  ASSERT_EQ(w.toChecked(), "100000000");
  ASSERT_EQ(w.toEnabled(), "011111111");

  w.click(&TForm1::Go1Click);
  EXPECT_EQ(w.output.text_, u"earlier result");
  EXPECT_EQ(w.output.textsSet, 0) << "not even cleared";

  w.click(&TForm1::ArmSCII82Click);
  w.click(&TForm1::Go1Click);
  EXPECT_EQ(show(w.output.text_), show(convert(Scheme::Unicode, Scheme::ArmSCII8, w.input.text_)));
}

TEST(Go, SchemeToDisabledSchemeDoesNothing) {
  Window w;
  w.click(&TForm1::translitALALC2Click);
  w.click(&TForm1::translitISO99851Click);
  ASSERT_EQ(w.toChecked(), "000000100");
  ASSERT_EQ(w.toEnabled(), "110000000");
  w.input.text_ = u"Erewan";
  w.output.text_ = u"kept";
  w.click(&TForm1::Go1Click);
  EXPECT_EQ(w.output.text_, u"kept");
}

TEST(Go, EmptyInputGivesEmptyOutput) {
  Window w;
  w.output.text_ = u"old";
  w.click(&TForm1::Go1Click);
  EXPECT_EQ(w.output.text_, u"");
}

// Choosing a pair's two items and "Go!" runs that pair's conversion, for every row of the table.
TEST(Go, ReachesEveryDispatchRow) {
  auto fromClick = [](Scheme s) {
    for (int i = 0; i < 8; ++i)
      if (info(s).fromCaption == TForm1::MainMenu1()[1].commands[i].caption) return kFromClicks[i];
    return TForm1::Click{};
  };
  auto toClick = [](Scheme s) {
    for (int i = 0; i < 9; ++i)
      if (info(s).toCaption == TForm1::MainMenu1()[2].commands[i].caption) return kToClicks[i];
    return TForm1::Click{};
  };
  const std::u16string armenian = u16("Երևան, Ոսկե Ձոր:\r\nՀայաստան");
  int reached = 0;
  for (const DispatchRow& row : dispatchTable()) {
    SCOPED_TRACE(std::string(row.pair.procedure));
    Window w;
    // The window keeps its menus: the rows after its 28 have schemes it does not offer.
    if (row.pair.order > 28) {
      EXPECT_TRUE(fromClick(row.pair.from) == nullptr || toClick(row.pair.to) == nullptr);
      continue;
    }
    ++reached;
    ASSERT_NE(fromClick(row.pair.from), nullptr);
    ASSERT_NE(toClick(row.pair.to), nullptr);
    w.click(fromClick(row.pair.from));
    w.click(toClick(row.pair.to));
    // Something meaningful for the source: Armenian in its encoding, or a romanisation of it.
    std::u16string text = armenian;
    if (row.pair.from != Scheme::Unicode)
      text = findRow(Scheme::Unicode, row.pair.from)
                 ? convert(Scheme::Unicode, row.pair.from, armenian)
                 : u"Erewan, Voske Dzor.\r\nHayastan";
    w.input.text_ = text;
    w.click(&TForm1::Go1Click);
    EXPECT_EQ(show(w.output.text_), show(convert(row.pair.from, row.pair.to, text)));
    EXPECT_EQ(w.input.text_, text) << "the input pane is only read";
  }
  EXPECT_EQ(reached, 28);
}

TEST(About, ShowsOneLineNamingProgramVersionAndPurpose) {
  Window w;
  w.click(&TForm1::About1Click);
  ASSERT_EQ(w.box.shown.size(), 1u);
  const std::string& line = w.box.shown[0];
  EXPECT_NE(line.find("hyconv"), std::string::npos);
  EXPECT_NE(line.find("2.0"), std::string::npos);
  EXPECT_NE(line.find("Armenian"), std::string::npos);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_TRUE(w.log.empty()) << "nothing else changes";
}

TEST(FontFiles, FirstFolderHoldingTheFileWins) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("hyconv-fonts-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path beside = root / "bin", data = root / "share", work = root / "work";
  for (const fs::path& d : {beside, data, work}) fs::create_directories(d);
  std::ofstream(data / "arlamu.ttf") << "x";
  std::ofstream(work / "arlamu.ttf") << "x";
  std::ofstream(work / "tituscbz.ttf") << "x";
  fs::create_directories(beside / "tituscbz.ttf");  // a folder of that name is not the file

  const std::vector<fs::path> folders = {beside, root / "missing", data, work};
  EXPECT_EQ(FindFontFile("arlamu.ttf", folders), data / "arlamu.ttf");
  EXPECT_EQ(FindFontFile("tituscbz.ttf", folders), work / "tituscbz.ttf");
  EXPECT_EQ(FindFontFile("other.ttf", folders), std::nullopt);
  fs::remove_all(root);
}

}  // namespace
}  // namespace hyconv::app
