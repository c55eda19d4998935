/*
 * Builds a fixed-layout window of two text panes under a menu bar and connects it to TForm1, which
 * holds the command handlers. Construction runs in dependency order: panes, adapters, menu, then
 * TForm1 and its FormCreate. After that a menu click goes from its QAction to a TForm1 member
 * function, and closing the window calls FormClose.
 */
#include "main_window.hpp"

#include <QCloseEvent>
#include <QMenuBar>

namespace hyconv::gui {
namespace {

using app::TForm1;

QFont formFont(int pixels) {
  QFont font(toQString(TForm1::kFormFontName));
  // Pixels rather than points keep the text in proportion to the fixed pixel geometry, whatever
  // the screen's logical DPI.
  font.setPixelSize(pixels);
  return font;
}

// A pane: plain text, editable, both scroll bars, placed at fixed coordinates in the client
// area (it stays where it is when the window is resized).
QPlainTextEdit* makePane(QWidget* parent, const TForm1::Bounds& at, const char* name) {
  auto* pane = new QPlainTextEdit(parent);
  pane->setObjectName(QLatin1String(name));
  pane->setGeometry(at.left, at.top, at.width, at.height);
  pane->setFont(formFont(TForm1::kPaneFontPixels));
  pane->setLineWrapMode(QPlainTextEdit::NoWrap);
  pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pane->setTabChangesFocus(true);
  return pane;
}

}  // namespace

// Members are initialised in declaration order, so client_ exists before the panes take it as
// parent, and the panes exist before their adapters.
MainWindow::MainWindow(std::vector<std::filesystem::path> fontFolders)
    : client_(new QWidget),
      memo1_(makePane(client_, TForm1::kTntMemo1, "TntMemo1")),
      memo2_(makePane(client_, TForm1::kTntMemo2, "TntMemo2")),
      pane1_(memo1_),
      pane2_(memo2_),
      messageBox_(this),
      fonts_(std::move(fontFolders)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(toQString(TForm1::kCaption));
  setFont(formFont(TForm1::kFormFontPixels));
  move(TForm1::kForm1.left, TForm1::kForm1.top);
  resize(TForm1::kForm1.width, TForm1::kForm1.height);

  setCentralWidget(client_);
  setTabOrder(memo1_, memo2_);
  memo1_->setFocus();

  buildMenu();
  // The lookup takes the name to be in items_, so buildMenu must already have run.
  Form1 = std::make_unique<TForm1>(TForm1::Controls{
      pane1_, pane2_, messageBox_, fonts_,
      [this](std::string_view name) -> app::MenuItem& { return *items_.find(name)->second; }});
  Form1->FormCreate();
}

// Form1 is the last member and so is destroyed first, while the adapters and menu items it was
// given still exist.
MainWindow::~MainWindow() = default;

void MainWindow::buildMenu() {
  menuBar()->setObjectName(QStringLiteral("MainMenu1"));
  for (const TForm1::Menu& menu : TForm1::MainMenu1()) {
    QMenu* column = menuBar()->addMenu(toQString(menu.caption));
    column->setObjectName(toQString(menu.name));
    column->setAttribute(Qt::WA_WindowPropagation);  // the drop-down takes the window's font
    for (const TForm1::MenuCommand& command : menu.commands) {
      QAction* action = column->addAction(toQString(command.caption));
      action->setObjectName(toQString(command.name));
      action->setCheckable(command.checkable);
      QtMenuItem* item =
          items_.emplace(std::string(command.name), std::make_unique<QtMenuItem>(action))
              .first->second.get();
      // Form1 is still null while the menu is built, so the handler reads it at click time.
      connect(action, &QAction::triggered, this, [this, item, click = command.click] {
        item->restoreMark();
        (Form1.get()->*click)();
      });
    }
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  Form1->FormClose();
  event->accept();
}

}  // namespace hyconv::gui
