// What the desktop shows of the launcher besides its own windows: the application icon,
// one picture for the window, the tray and the installed icon files, the menus' pictures,
// and Qt's standard buttons and choosers in Czech.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <string>
#include <vector>

#include "platform/gui/qt_translations.h"
#include "resources/app_icon.h"
#include "tests/support/test_env.h"
#include "ui/image_list.h"

namespace kv {
namespace {

QImage Argb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }

TEST(ApplicationIcon, IsTheEmblemOfTheSvgAtEverySize) {
  for (int size : {16, 32, 48}) {
    const QImage picture = Argb(RenderApplicationIcon(size));
    ASSERT_EQ(picture.size(), QSize(size, size));
    EXPECT_EQ(Argb(ApplicationIcon().pixmap(size, size).toImage()), picture) << size;
    // A gold ring around a dark centre on a transparent ground.
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << size;
    const QColor centre = picture.pixelColor(size / 2, size / 2);
    EXPECT_LT(centre.lightness(), 60) << size;
    const QColor ring = picture.pixelColor(size / 2 - size * 5 / 16, size / 2);
    EXPECT_GT(ring.red(), 180) << size;
    EXPECT_GT(ring.green(), 140) << size;
    EXPECT_LT(ring.blue(), 90) << size;
  }
  // The menu's emblem is the same picture.
  EXPECT_EQ(Argb(ImageList1(1).pixmap(16, 16).toImage()), Argb(RenderApplicationIcon(16)));
}

TEST(ApplicationIcon, TheBuiltIconFilesAreTheSamePicture) {
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString file = QString::fromStdString(
        (test::BinaryDir() / "resources" / "hicolor" /
         (std::to_string(size) + "x" + std::to_string(size)) / "apps" / "kelvarra-client.png")
            .string());
    const QImage built(file);
    ASSERT_FALSE(built.isNull()) << file.toStdString();
    EXPECT_EQ(Argb(built), Argb(RenderApplicationIcon(size))) << size;
  }
}

// Spots of each menu picture that lie wholly inside one of its shapes, so that a picture
// missing from the program or listed under another index is caught.
struct Spot {
  QPoint pixel;
  QColor colour;  // invalid: transparent
};
struct Picture {
  const char* what;
  std::vector<Spot> spots;
};

TEST(MenuPictures, EveryIndexHasItsPictureAt16Pixels) {
  const QColor red(200, 30, 30), blue(40, 90, 200), green(30, 150, 40), gold(225, 180, 30),
      yellow(250, 215, 40), white(Qt::white), none;
  const Picture pictures[ImageCount] = {
      {"white cross on red", {{{2, 2}, red}, {{8, 8}, white}}},
      {"emblem", {{{8, 8}, QColor(60, 40, 10)}}},
      {"armoured figure", {{{8, 9}, QColor(110, 115, 135)}, {{5, 14}, QColor(80, 60, 40)}}},
      {"window with a sparkle", {{{4, 4}, blue}, {{4, 8}, white}}},
      {"blue i", {{{3, 8}, blue}, {{8, 9}, white}}},
      {"arrow up", {{{4, 6}, blue}, {{4, 9}, none}}},
      {"red cross", {{{8, 8}, red}, {{8, 2}, none}}},
      {"two documents", {{{2, 2}, QColor(235, 235, 235)}, {{13, 13}, white}}},
      {"face", {{{3, 5}, yellow}, {{8, 4}, yellow}}},
      {"arrow down", {{{4, 9}, blue}, {{4, 6}, none}}},
      {"clipboard", {{{8, 8}, white}, {{7, 2}, QColor(150, 150, 150)}}},
      {"pencil", {{{8, 8}, gold}}},
      {"green plus", {{{7, 3}, green}, {{2, 2}, none}}},
      {"stacked pages", {{{2, 8}, QColor(170, 200, 250)}, {{14, 14}, QColor(110, 150, 250)}}},
      {"two faces", {{{5, 3}, yellow}, {{11, 7}, QColor(245, 185, 120)}}},
  };
  for (int index = 0; index < ImageCount; ++index) {
    const Picture& picture = pictures[index];
    SCOPED_TRACE(std::to_string(index) + " " + picture.what);
    const QImage image = Argb(ImageList1(index).pixmap(16, 16).toImage());
    ASSERT_EQ(image.size(), QSize(16, 16));
    ASSERT_FALSE(picture.spots.empty());
    for (const Spot& spot : picture.spots) {
      const QColor got = image.pixelColor(spot.pixel);
      SCOPED_TRACE(std::to_string(spot.pixel.x()) + "," + std::to_string(spot.pixel.y()));
      if (!spot.colour.isValid()) {
        EXPECT_EQ(got.alpha(), 0);
        continue;
      }
      EXPECT_EQ(got.alpha(), 255);
      EXPECT_NEAR(got.red(), spot.colour.red(), 8);
      EXPECT_NEAR(got.green(), spot.colour.green(), 8);
      EXPECT_NEAR(got.blue(), spot.colour.blue(), 8);
    }
  }
  EXPECT_TRUE(ImageList1(-1).isNull());
  EXPECT_TRUE(ImageList1(ImageCount).isNull());
}

TEST(QtCzechTexts, StandardButtonsAndChoosersSpeakCzech) {
  ASSERT_TRUE(InstallQtCzechTexts());
  QMessageBox box(QMessageBox::Question, "Client- Kelvarra", "Otázka?",
                  QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), "Ano");
  EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), "Ne");
  // The launcher's own text is left as it is.
  EXPECT_EQ(box.text(), "Otázka?");

  QFileDialog chooser;
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  QStringList labels;
  for (const QLabel* label : chooser.findChildren<QLabel*>()) labels << label->text();
  EXPECT_TRUE(labels.contains("Hledat v:")) << labels.join(" | ").toStdString();
}

}  // namespace
}  // namespace kv
