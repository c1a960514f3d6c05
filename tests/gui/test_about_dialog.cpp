// The About dialog on real widgets (offscreen).
#include "core/constants.h"
#include "tests/gui/dialog_windows.h"
#include "tests/support/loopback_server.h"

namespace kv::test {
namespace {

const QStringList kContact = {"Verze: 2.3", "Author: tolvane", "e-mail: tolvane@kelvarra.cz",
                              "Web: http://kelvarra.cz/Client/"};

QStringList Lines() { return Form2->Memo1->toPlainText().split('\n'); }

QStringList Expected(int copies) {
  QStringList lines = {"Client - Kelvarra"};
  for (int i = 0; i < copies; ++i) lines << kContact;
  return lines;
}

using AboutDialog = WindowsTest;

TEST_F(AboutDialog, ContactLinesAtFirstOpeningAgainOnlyWhenTheUserEntersTheMemo) {
  EXPECT_EQ(Lines(), Expected(0));  // at creation

  Modal(Form2, [&] {
    EXPECT_EQ(QApplication::focusWidget(), Form2->Memo1);
    EXPECT_EQ(Lines(), Expected(1));
  });
  // Reopened with the memo still focused: nothing added.
  Modal(Form2, [&] { EXPECT_EQ(Lines(), Expected(1)); });

  Modal(Form2, [&] {
    // A button, then back into the memo with the mouse.
    QTest::keyClick(Form2->Memo1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Form2->Button1);
    Form2->Button1->click();  // "Verze": no verze.txt here
    EXPECT_EQ(answerer.Count("message"), 1);
    EXPECT_EQ(answerer.calls.back().text, "Soubor nebyl nalezen");
    EXPECT_EQ(Lines(), Expected(1));
    QTest::mouseClick(Form2->Memo1->viewport(), Qt::LeftButton);
    EXPECT_EQ(Lines(), Expected(2));
    // And with the Tab key round the four buttons.
    for (int i = 0; i < 5; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Form2->Memo1);
    EXPECT_EQ(Lines(), Expected(3));
    Form2->Button4->setFocus(Qt::TabFocusReason);
  });
  // Reopened after a button held the focus: that button has it again, nothing added.
  Modal(Form2, [&] {
    EXPECT_EQ(QApplication::focusWidget(), Form2->Button4);
    EXPECT_EQ(Lines(), Expected(3));
  });
}

TEST_F(AboutDialog, ButtonsRunTheMainWindowCommands) {
  // No local documents in the current folder: each command reports its file as missing.
  Modal(Form2, [&] {
    Form2->Button2->click();
    Form2->Button4->click();
  });
  ASSERT_EQ(answerer.Count("message"), 2);
  EXPECT_EQ(answerer.calls[0].text, "Soubor nebyl nalezen");
  EXPECT_EQ(answerer.calls[1].text, QString::fromUtf8("Nápověda nenalezena"));
}

// A focused button takes Enter, the keypad's too, as it takes Space. (The desktop test closes
// the dialog with Escape.)
TEST_F(AboutDialog, AFocusedButtonTakesEnter) {
  Modal(Form2, [&] {
    for (const auto& [key, modifier] : {std::pair(Qt::Key_Return, Qt::NoModifier),
                                        std::pair(Qt::Key_Enter, Qt::KeypadModifier)}) {
      Form2->Button4->setFocus(Qt::TabFocusReason);
      QTest::keyClick(Form2->Button4, key, modifier);
    }
    EXPECT_TRUE(Form2->isVisible());
  });
  ASSERT_EQ(answerer.Count("message"), 2);
  EXPECT_EQ(answerer.calls.back().text, QString::fromUtf8("Nápověda nenalezena"));
}

TEST_F(AboutDialog, UpdateButtonAsksTheWebServerForTheClientVersion) {
  LoopbackServer server;
  Modal(Form2, [&] { Form2->Button3->click(); });
  EXPECT_EQ(server.RequestCount("/client/linux/aktualizace.txt"), 1);
  ASSERT_EQ(answerer.Count("message"), 1);
  EXPECT_TRUE(
      answerer.calls.back().text.startsWith(QString::fromUtf8("Nyní není žádná nová aktualizace.")))
      << answerer.calls.back().text.toStdString();
}

TEST_F(AboutDialog, LayoutAsDesigned) {
  EXPECT_EQ(Form2->windowTitle(), "About");
  EXPECT_EQ(Form2->size(), QSize(332, 182));
  EXPECT_EQ(Form2->minimumSize(), Form2->maximumSize());
  EXPECT_EQ(Form2->Memo1->geometry(), QRect(0, 0, 332, 141));
  EXPECT_TRUE(Form2->Memo1->isReadOnly());
  EXPECT_EQ(Form2->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(Form2->Panel1->geometry(), QRect(0, 141, 332, 41));
  struct Case {
    QPushButton* button;
    QRect geometry;
    const char* caption;
    const char* hint;
  } cases[] = {
      {Form2->Button1, {8, 8, 41, 25}, "Verze", "Verze Programu"},
      {Form2->Button2, {56, 8, 105, 25}, "Domovská stránka", "Domovská stránka programu"},
      {Form2->Button3, {168, 8, 75, 25}, "Aktualizace", "Aktualizovat program"},
      {Form2->Button4, {248, 8, 75, 25}, "Nápověda", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.button->geometry(), c.geometry) << c.caption;
    EXPECT_EQ(c.button->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(c.button->toolTip(), QString::fromUtf8(c.hint));
  }
}

}  // namespace
}  // namespace kv::test
