// The shipped skins over the windows' own look: each keeps the forms' font and fixed layout
// (every caption whole in its box) and every control readable, measured on the drawn
// windows: the indicators of check and radio boxes, disabled text and the selection.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "core/constants.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/skin_data.h"
#include "tests/gui/dialog_windows.h"
#include "tests/support/store_seed.h"
#include "ui/form_font.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

double Luminance(QRgb c) {
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast any pixel of `rect` in `image` has against `background`: what the
// eye finds of a mark, its outline or its text there.
double StrongestContrast(const QImage& image, const QRect& rect, QRgb background) {
  double best = 1;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (image.rect().contains(x, y)) best = std::max(best, Contrast(image.pixel(x, y), background));
  return best;
}

// The colour most pixels of the widget's drawing have: its background.
QRgb Background(const QImage& image) {
  std::map<QRgb, int> count;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++count[image.pixel(x, y)];
  return std::max_element(count.begin(), count.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

std::vector<fs::path> ShippedSkins() {
  std::vector<fs::path> skins;
  for (const auto& entry : fs::directory_iterator(SourceDir() / "skins"))
    if (entry.path().extension() == ".skn") skins.push_back(entry.path());
  std::sort(skins.begin(), skins.end());
  return skins;
}

class Skins : public ::testing::Test {
 protected:
  static inline std::unique_ptr<TempHome> home;
  static inline RecordingAnswerer answerer;

  static void SetUpTestSuite() {
    home = std::make_unique<TempHome>();
    SetDialogAnswerer(&answerer);
    // The first skin is on from the start; the test switches to the others and off.
    const std::string first = "Z:" + ShippedSkins().front().string();
    PutKey(ToUtf8(SettingsRoot()).str() + "skiny",
           {{"skiny", first.c_str()}, {"Edit5", first.c_str()}, {"Boolean", 1}});
    CreateWindows();
  }
  static void TearDownTestSuite() {
    HideWindows();
    Main->SkinData1->SetActive(false);
    SetDialogAnswerer(nullptr);
    home.reset();
  }
};

// Every caption of a form whole in its fixed box, at the form's font.
void ExpectCaptionsWhole(QWidget* form, const std::string& skin) {
  const QFontInfo formFont(FormFont());
  for (QWidget* w : form->findChildren<QWidget*>()) {
    QString text;
    int room = 0;
    if (auto* box = qobject_cast<QCheckBox*>(w); box || qobject_cast<QRadioButton*>(w)) {
      auto* button = static_cast<QAbstractButton*>(w);
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      const QStyle::SubElement contents =
          box ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
      text = button->text();
      room = button->style()->subElementRect(contents, &option, button).width();
    } else if (auto* push = qobject_cast<QPushButton*>(w)) {
      QStyleOptionButton option;
      option.initFrom(push);
      option.text = push->text();
      text = push->text();
      room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
    } else if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap() && label->pixmap().isNull()) {
      text = label->text();
      room = label->contentsRect().width();
    } else {
      continue;
    }
    if (text.isEmpty()) continue;
    SCOPED_TRACE(skin + ": " + text.toStdString());
    const QFontInfo font(w->font());
    EXPECT_EQ(font.family(), formFont.family());
    EXPECT_EQ(font.pointSize(), formFont.pointSize());
    EXPECT_LE(w->fontMetrics().horizontalAdvance(QString(text).remove('&')), room);
  }
}

TEST_F(Skins, EachShippedSkinKeepsTheFormsFontLayoutAndEveryControlReadable) {
  const std::vector<fs::path> skins = ShippedSkins();
  ASSERT_EQ(skins.size(), 3u);
  // Shown first: the Settings dialog's activation applies the stored skin again.
  Form3->show();
  Form2->show();
  Settle();
  for (const fs::path& skin : skins) {
    const std::string name = skin.filename().string();
    SCOPED_TRACE(name);
    if (skin != skins.front()) {
      Main->SkinData1->SetSkinFile(WinPath("Z:" + skin.string()));
      Main->SkinData1->SetActive(true);
      Settle();
    }
    ASSERT_FALSE(qApp->styleSheet().isEmpty());
    for (QWidget* form : {static_cast<QWidget*>(Form3), static_cast<QWidget*>(Form2)})
      ExpectCaptionsWhole(form, name);

    // Unchecked indicators stand out from the box's background (3:1, as for any mark one
    // must see), the captions beside them and a disabled caption too.
    for (QAbstractButton* button : Form3->findChildren<QAbstractButton*>()) {
      auto* box = qobject_cast<QCheckBox*>(button);
      if (!box && !qobject_cast<QRadioButton*>(button)) continue;
      SCOPED_TRACE(button->text().toStdString());
      const bool checked = button->isChecked(), exclusive = button->autoExclusive();
      button->setAutoExclusive(false);  // so that a radio button can be unchecked
      button->setChecked(false);
      QStyleOptionButton option;
      option.initFrom(button);
      const QRect indicator = button->style()->subElementRect(
          box ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, button);
      for (bool enabled : {true, false}) {
        const bool was = button->isEnabled();
        button->setEnabled(enabled);
        const QImage image = button->grab().toImage();
        const QRgb background = Background(image);
        if (enabled) {
          EXPECT_GE(StrongestContrast(image, indicator, background), 3.0);
        }
        const QRect caption = button->style()->subElementRect(
            box ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, button);
        EXPECT_GE(StrongestContrast(image, caption, background), enabled ? 4.5 : 3.0) << enabled;
        button->setEnabled(was);
      }
      // Checked, the indicator shows its mark.
      const QImage unchecked = button->grab().toImage().copy(indicator);
      button->setChecked(true);
      EXPECT_NE(button->grab().toImage().copy(indicator), unchecked);
      button->setChecked(checked);
      button->setAutoExclusive(exclusive);
    }

    // The bar's right-justified "Připojit na KvR!" in the bar's font, as its menus are.
    QWidget* corner = Main->MainMenu1->cornerWidget(Qt::TopRightCorner);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(QFontInfo(corner->font()).pointSize(), QFontInfo(FormFont()).pointSize());
    EXPECT_EQ(QFontInfo(Main->MainMenu1->font()).pointSize(), QFontInfo(FormFont()).pointSize());

    // A selected row of the server list reads on its highlight.
    QTreeWidget* list = Form3->ListView1;
    Form3->PageControl1->setCurrentWidget(Form3->TabSheet2);
    list->clear();
    auto* row = new QTreeWidgetItem(list, {"Alfa", "alfa.example", "C:\\wow.exe"});
    list->setCurrentItem(row);
    list->setFocus();
    Settle();
    const QRect rowRect = list->visualItemRect(row);
    const QImage image = list->viewport()->grab().toImage();
    const QRgb highlight = image.pixel(rowRect.right() - 2, rowRect.center().y());
    EXPECT_GE(StrongestContrast(image, rowRect.adjusted(0, 0, -rowRect.width() / 2, 0), highlight), 4.5);
    list->clear();
    Form3->PageControl1->setCurrentWidget(Form3->TabSheet1);
  }
  // Skins off: the windows' own look, at the same font.
  Main->SkinData1->SetActive(false);
  Settle();
  for (QWidget* form : {static_cast<QWidget*>(Form3), static_cast<QWidget*>(Form2)})
    ExpectCaptionsWhole(form, "no skin");
  Form2->hide();
  Form3->hide();
}

// The main window's menu bar under a light and a dark desktop palette (no skin): its text and
// its background come from one decision, so its captions read at 4.5:1 under either.
TEST_F(Skins, TheMenuBarReadsUnderALightAndADarkPalette) {
  Main->SkinData1->SetActive(false);
  const QPalette light = QApplication::palette();
  QPalette dark(QColor(53, 53, 53));  // a dark Fusion palette, as a dark desktop gives
  dark.setColor(QPalette::Window, QColor(53, 53, 53));
  dark.setColor(QPalette::WindowText, QColor(238, 238, 238));
  dark.setColor(QPalette::ButtonText, QColor(238, 238, 238));
  dark.setColor(QPalette::Text, QColor(238, 238, 238));
  dark.setColor(QPalette::Base, QColor(35, 35, 35));
  for (const auto& [name, palette] : {std::pair{"light", light}, {"dark", dark}}) {
    SCOPED_TRACE(name);
    // As a desktop theme gives it: to every widget and to the bar's class of its own.
    QApplication::setPalette(palette);
    QApplication::setPalette(palette, "QMenuBar");
    Main->show();
    Settle();
    QMenuBar* bar = Main->MainMenu1;
    const QImage image = bar->grab().toImage();
    const QRgb background = Background(image);
    for (QAction* menu : bar->actions()) {
      SCOPED_TRACE(menu->text().toStdString());
      EXPECT_GE(StrongestContrast(image, bar->actionGeometry(menu), background), 4.5);
    }
    // "Připojit na KvR!" at the bar's end: its caption, right of its picture.
    QWidget* corner = bar->cornerWidget(Qt::TopRightCorner);
    ASSERT_NE(corner, nullptr);
    const QImage item = corner->grab().toImage();
    EXPECT_GE(StrongestContrast(item, item.rect().adjusted(item.width() / 2, 0, 0, 0), Background(item)), 4.5);
  }
  QApplication::setPalette(light);
  QApplication::setPalette(light, "QMenuBar");
}

}  // namespace
}  // namespace kv::test
