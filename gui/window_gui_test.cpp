// The real window under Qt, driven as a user drives it: through the menu bar, the keyboard and
// the About box. Runs on the offscreen platform; no display is needed.
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRawFont>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "hyconv/hyconv.hpp"
#include "main_window.hpp"

using hyconv::gui::MainWindow;

namespace {

// Compares the whole caption, so "translit ISO 9985" does not pick "translit ISO 9985 (RFC1345)".
// Gives null when nothing matches.
QAction* findAction(const QList<QAction*>& actions, const QString& text) {
  for (QAction* a : actions)
    if (a->text() == text) return a;
  return nullptr;
}

QAction* item(MainWindow& w, const QString& menu, const QString& text) {
  QAction* column = findAction(w.menuBar()->actions(), menu);
  return column ? findAction(column->menu()->actions(), text) : nullptr;
}

// Opens a menu from the menu bar with the mouse and clicks one of its items.
void choose(MainWindow& w, const QString& menu, const QString& text) {
  QMenuBar* bar = w.menuBar();
  QAction* column = findAction(bar->actions(), menu);
  // A failed check returns from this helper only: the failure is recorded, but the calling test
  // goes on.
  QVERIFY2(column, qPrintable(menu));
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(column).center());
  QMenu* dropDown = column->menu();
  QTRY_VERIFY(dropDown->isVisible());
  QAction* action = findAction(dropDown->actions(), text);
  QVERIFY2(action, qPrintable(text));
  QTest::mouseClick(dropDown, Qt::LeftButton, {}, dropDown->actionGeometry(action).center());
  // Clicking a disabled item leaves the drop-down open, and an open popup would take the mouse and
  // keyboard input of the next step.
  if (dropDown->isVisible()) QTest::keyClick(dropDown, Qt::Key_Escape);  // a disabled item
  QTRY_VERIFY(!dropDown->isVisible());
}

// Types text as a keyboard with an Armenian layout does: one key press per character.
void type(QWidget* widget, const QString& text) {
  // The editor inserts the text carried by the event, so the key code does not matter. The loop
  // goes by UTF-16 unit, which is one per character for Armenian.
  for (QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), {});
}

// One character per item of a menu: '1' where the flag is set.
QString marks(MainWindow& w, const QString& menu, bool (QAction::*flag)() const) {
  // The digits follow menu order: "101111111" means that only the second item lacks the flag. The
  // menu must exist, as the lookup result is used directly.
  QString out;
  for (QAction* a : findAction(w.menuBar()->actions(), menu)->menu()->actions())
    out += (a->*flag)() ? u'1' : u'0';
  return out;
}

// The explicit size keeps embedded zero units; the cast works because QChar and char16_t are both
// 16 bits wide.
std::u16string toU16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                        static_cast<std::size_t>(s.size()));
}

QString fromU16(const std::u16string& s) {
  return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

}  // namespace

// Qt Test runs each private slot as a test. The slots that need a window open their own, so marks,
// fonts and text do not carry over from one to the next.
class WindowGuiTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<MainWindow> open() {
    // With no folders to search, no font file is found, so the tests do not depend on the
    // program's fonts being installed.
    auto w = std::make_unique<MainWindow>(std::vector<std::filesystem::path>{});
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) qWarning("window not exposed");
    return w;
  }

 private slots:
  void formDescription() {
    auto w = open();
    QCOMPARE(w->windowTitle(), QStringLiteral("hyconv 2.0"));
    QCOMPARE(w->pos(), QPoint(198, 106));
    QCOMPARE(w->size(), QSize(741, 513));
    // QFont::family gives the name asked for, not the font found, so this holds even where the
    // font is absent.
    QCOMPARE(w->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(w->font().pixelSize(), 11);

    QCOMPARE(w->TntMemo1()->geometry(), QRect(8, 8, 353, 449));
    QCOMPARE(w->TntMemo2()->geometry(), QRect(376, 8, 345, 449));
    for (QPlainTextEdit* pane : {w->TntMemo1(), w->TntMemo2()}) {
      QCOMPARE(pane->font().family(), QStringLiteral("Arial AMU"));
      QCOMPARE(pane->font().pixelSize(), 16);
      QVERIFY(!pane->isReadOnly());
      QVERIFY(pane->verticalScrollBar()->isVisible());
      QVERIFY(pane->horizontalScrollBar()->isVisible());
    }
    // Fixed places: resizing the window moves nothing.
    w->resize(400, 300);
    // At 400 pixels wide only 24 of this pane's 345 pixels fit, since it starts at 376; a layout
    // manager would have moved or shrunk it.
    QCOMPARE(w->TntMemo2()->geometry(), QRect(376, 8, 345, 449));

    QCOMPARE(QApplication::focusWidget(), w->TntMemo1());
    // Tab has to leave the pane instead of being typed into it, which relies on setTabChangesFocus
    // and on the tab order set in the constructor.
    QTest::keyClick(w->TntMemo1(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->TntMemo2());
  }

  void menuCaptionsInOrder() {
    auto w = open();
    QStringList titles;
    for (QAction* a : w->menuBar()->actions()) titles << a->text();
    QCOMPARE(titles, (QStringList{"Convert", "From", "To", "Help"}));

    // The order matters, because marks() reports by position. "From" starts with ArmSCII-8 and
    // "To" with Unicode, so the same scheme has a different digit in each menu. "To" has one item
    // more, BGN/PCGN, which is never a source.
    const std::pair<QString, QStringList> menus[] = {
        {"Convert", {"Go!"}},
        {"From",
         {"ArmSCII-8", "Unicode", "translit vemor standart", "translit Hybschmann-Meillet",
          "translit ISO 9985", "translit ISO 9985 (RFC1345)", "translit ALA-LC",
          "translit ALA-LC (RFC1345)"}},
        {"To",
         {"Unicode", "ArmSCII-8", "translit vemor standart",
          "translit Hubschmann-Meillet standart", "translit ISO 9985",
          "translit ISO 9985 (RFC1345)", "translit ALA-LC", "translit ALA-LC (RFC1345)",
          "translit BGN/PCGN"}},
        {"Help", {"About"}},
    };
    for (const auto& [menu, captions] : menus) {
      QStringList shown;
      for (QAction* a : findAction(w->menuBar()->actions(), menu)->menu()->actions()) {
        shown << a->text();
        QVERIFY(a->shortcut().isEmpty());
        QCOMPARE(a->isCheckable(), menu == "From" || menu == "To");
        QVERIFY(a->actionGroup() == nullptr);  // marks are set by the handlers, not by a group
      }
      QCOMPARE(shown, captions);
    }
  }

  void choosingItemsMovesTheMarks() {
    auto w = open();
    QCOMPARE(marks(*w, "From", &QAction::isChecked), QStringLiteral("10000000"));
    QCOMPARE(marks(*w, "To", &QAction::isChecked), QStringLiteral("100000000"));
    // The source's own scheme is disabled as a target: with ArmSCII-8 as source that is the second
    // "To" item, hence the zero in second place.
    QCOMPARE(marks(*w, "To", &QAction::isEnabled), QStringLiteral("101111111"));

    choose(*w, "From", "Unicode");
    QCOMPARE(marks(*w, "From", &QAction::isChecked), QStringLiteral("01000000"));
    QCOMPARE(marks(*w, "To", &QAction::isEnabled), QStringLiteral("011111111"));
    // Changing the source moves the enabled flags but not the target mark, which here stays on an
    // item that has just been disabled.
    QCOMPARE(marks(*w, "To", &QAction::isChecked), QStringLiteral("100000000"));

    // Choosing the checked item again leaves it checked.
    choose(*w, "From", "Unicode");
    QCOMPARE(marks(*w, "From", &QAction::isChecked), QStringLiteral("01000000"));

    choose(*w, "To", "translit ISO 9985");
    QCOMPARE(marks(*w, "To", &QAction::isChecked), QStringLiteral("000010000"));
    // Choosing a target also sets the font of the output pane, as choosing a source does for the
    // input pane below.
    QCOMPARE(w->TntMemo2()->font().family(), QStringLiteral("TITUS Cyberbit Basic"));

    choose(*w, "From", "translit ALA-LC (RFC1345)");
    // From this source only the first two targets, Unicode and ArmSCII-8, stay enabled; the mark
    // remains on the fifth item although it is now disabled.
    QCOMPARE(marks(*w, "To", &QAction::isEnabled), QStringLiteral("110000000"));
    QCOMPARE(marks(*w, "To", &QAction::isChecked), QStringLiteral("000010000"));
    QCOMPARE(w->TntMemo1()->font().family(), QStringLiteral("Arial"));
    QCOMPARE(w->TntMemo1()->font().pixelSize(), 16);
  }

  void typedTextIsConvertedByGo() {
    auto w = open();
    // The source must be chosen first: "To" ArmSCII-8 is disabled at the start, while ArmSCII-8 is
    // still the source, and clicking it would change nothing.
    choose(*w, "From", "Unicode");
    choose(*w, "To", "ArmSCII-8");
    w->TntMemo1()->setFocus();
    type(w->TntMemo1(), QString::fromUtf8("Երևան"));
    QTest::keyClick(w->TntMemo1(), Qt::Key_Return);
    type(w->TntMemo1(), QString::fromUtf8("Հայաստան։"));
    const std::u16string typed = toU16(w->TntMemo1()->toPlainText());
    QCOMPARE(w->TntMemo1()->toPlainText(), QString::fromUtf8("Երևան\nՀայաստան։"));

    choose(*w, "Convert", "Go!");
    // The expected text comes from the library itself, so this checks that the window passes on
    // the right schemes and text, not the conversion tables.
    QCOMPARE(w->TntMemo2()->toPlainText(),
             fromU16(hyconv::convert(hyconv::Scheme::Unicode, hyconv::Scheme::ArmSCII8, typed)));

    // Back the other way, through the output pane's text.
    const QString armscii8 = w->TntMemo2()->toPlainText();
    w->TntMemo1()->setPlainText(armscii8);
    // Again the source goes first, since "To" Unicode stays disabled as long as Unicode is the
    // source.
    choose(*w, "From", "ArmSCII-8");
    choose(*w, "To", "Unicode");
    choose(*w, "Convert", "Go!");
    QCOMPARE(w->TntMemo2()->toPlainText(), QString::fromUtf8("Երևան\nՀայաստան։"));
  }

  void disabledItemCannotBeTriggered() {
    auto w = open();
    w->TntMemo2()->setPlainText("kept");
    QAction* armscii8 = item(*w, "To", "ArmSCII-8");
    QVERIFY(!armscii8->isEnabled());

    choose(*w, "To", "ArmSCII-8");
    // QAction::trigger does nothing on a disabled action, so the call from code is covered as well
    // as the mouse click.
    armscii8->trigger();
    QCOMPARE(marks(*w, "To", &QAction::isChecked), QStringLiteral("100000000"));

    // From "Unicode" disables the checked "To" "Unicode": it stays checked, and "Go!" does
    // nothing.
    choose(*w, "From", "Unicode");
    QVERIFY(!item(*w, "To", "Unicode")->isEnabled());
    QVERIFY(item(*w, "To", "Unicode")->isChecked());
    choose(*w, "Convert", "Go!");
    // Any conversion would have replaced this text, so its survival shows that the output pane was
    // not written.
    QCOMPARE(w->TntMemo2()->toPlainText(), QStringLiteral("kept"));
  }

  void aboutBoxIsShownAndClosed() {
    auto w = open();
    QString shown;
    bool wasModal = false;
    // The box runs its own event loop, and choose() below cannot return until it closes. The click
    // on OK must therefore be queued beforehand.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      shown = box->text();
      wasModal = box->isModal();
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    choose(*w, "Help", "About");
    QCOMPARE(shown, QString::fromUtf8(hyconv::app::TForm1::kAboutLine.data(),
                                      hyconv::app::TForm1::kAboutLine.size()));
    QVERIFY(wasModal);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
  }

  // Armenian shows as letters in every pane font, through fallback when the named font is absent.
  void armenianHasGlyphsInEveryPaneFont() {
    for (const char* family : {"Arial AMU", "TITUS Cyberbit Basic", "Arial"}) {
      QFont font(QString::fromLatin1(family));
      font.setPixelSize(16);
      // Asking for the Armenian writing system lets Qt resolve to a fallback font. The characters
      // tried are a capital, small letters, the ligature U+0587 and the question mark U+055E.
      const QRawFont armenian = QRawFont::fromFont(font, QFontDatabase::Armenian);
      QVERIFY2(armenian.isValid(), family);
      for (char32_t letter : {U'\u0535', U'\u0580', U'\u0587', U'\u0561', U'\u0576', U'\u055E'})
        QVERIFY2(armenian.supportsCharacter(letter), family);
    }
  }

  // The pane gives back exactly the units it holds.
  void paneKeepsEveryUnit() {
    QPlainTextEdit edit;
    hyconv::gui::QtTextPane pane(&edit);
    // QPlainTextEdit::toPlainText would turn U+00A0 into a space and U+2028 into a line feed.
    // ArmSCII-8 text is held as units up to 0xFF, so the first change would alter a byte. The
    // final line feed checks that an empty last line survives.
    const std::u16string text = u"a\u00A0b\n\u00B2\u00A3 \u0531\u2028z\n";
    pane.setText(text);
    QCOMPARE(fromU16(pane.text()), fromU16(text));
  }

  // A font file is taken from the first folder that holds it; a missing one is not added.
  void fontFilesFromTheFolders() {
    QTemporaryDir first, second;
    const QString dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!QFile::exists(dejaVu)) QSKIP("no DejaVu Sans to copy");
    // The lookup goes by file name alone, so any font Qt can load will do under this name. The
    // first folder stays empty, which forces the search on to the second.
    QVERIFY(QFile::copy(dejaVu, second.filePath("arlamu.ttf")));
    hyconv::gui::QtFontRegistry fonts({first.path().toStdString(), second.path().toStdString()});
    QVERIFY(fonts.addFontFile("arlamu.ttf"));
    QVERIFY(!fonts.addFontFile("tituscbz.ttf"));
    QVERIFY(fonts.removeFontFile("arlamu.ttf"));
    // The first removal erased the stored id, so a second one finds nothing and gives false, as
    // does a name that was never added.
    QVERIFY(!fonts.removeFontFile("arlamu.ttf"));
    QVERIFY(!fonts.removeFontFile("tituscbz.ttf"));
  }
};

int main(int argc, char** argv) {
  // QApplication picks its platform plugin when constructed, so the variable must be set before
  // that. A value already present is kept, which lets the tests run on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  WindowGuiTest test;
  // qExec returns the number of failed tests, so the exit status is zero when none failed.
  return QTest::qExec(&test, argc, argv);
}

#include "window_gui_test.moc"
