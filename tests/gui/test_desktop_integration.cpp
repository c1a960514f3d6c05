// What the desktop shows of the launcher besides its own windows: the application icon,
// one picture for the window, the tray and the installed icon files, and Qt's standard
// buttons and choosers in Czech.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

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
