#include "qt_platform.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QMessageBox>

#include "logic/window.hpp"

namespace hyconv::gui {

QString toQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void QtMenuItem::setChecked(bool checked) {
  checked_ = checked;
  action_->setChecked(checked);
}

std::u16string QtTextPane::text() const {
  // The raw text keeps every unit as typed; only the breaks between lines, which the document
  // holds as paragraph separators, become line feeds.
  QString raw = edit_->document()->toRawText();
  raw.replace(QChar::ParagraphSeparator, u'\n');
  return std::u16string(reinterpret_cast<const char16_t*>(raw.utf16()),
                        static_cast<std::size_t>(raw.size()));
}

void QtTextPane::setText(std::u16string_view text) {
  edit_->setPlainText(QString(reinterpret_cast<const QChar*>(text.data()),
                              static_cast<qsizetype>(text.size())));
}

void QtTextPane::setFontName(std::string_view name) {
  QFont font = edit_->font();  // the size stays
  font.setFamilies({toQString(name)});
  edit_->setFont(font);
}

void QtMessageBox::show(std::string_view line) {
  QMessageBox box(QMessageBox::NoIcon, toQString(app::TForm1::kProgramName), toQString(line),
                  QMessageBox::Ok, parent_);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool QtFontRegistry::addFontFile(std::string_view fileName) {
  const auto path = app::FindFontFile(fileName, folders_);
  if (!path) return false;
  const int id = QFontDatabase::addApplicationFont(QFile::decodeName(path->c_str()));
  if (id < 0) return false;
  ids_.insert_or_assign(std::string(fileName), id);
  return true;
}

bool QtFontRegistry::removeFontFile(std::string_view fileName) {
  const auto found = ids_.find(fileName);
  if (found == ids_.end()) return false;
  const bool removed = QFontDatabase::removeApplicationFont(found->second);
  ids_.erase(found);
  return removed;
}

// Application fonts belong to this program alone, and Qt already drops its cached fonts when the
// set changes; what is left is to redraw, so that text shown in a substitute font is drawn again
// in the font now available.
void QtFontRegistry::announceFontChange() {
  for (QWidget* window : QApplication::topLevelWidgets()) window->update();
}

namespace {

std::filesystem::path localPath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

// The data folder is found from the executable's own folder, so an installed tree can be moved.
std::vector<std::filesystem::path> defaultFontFolders() {
  const QString beside = QCoreApplication::applicationDirPath();
  return {localPath(beside), localPath(beside + QStringLiteral("/" HYCONV_FONT_DIR_FROM_BIN)),
          localPath(QDir::currentPath())};
}

}  // namespace hyconv::gui
