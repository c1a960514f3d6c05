// The record of the active form on its own: which focus changes make a form's activation due,
// and how modal loops save and give back the record. The forms are never shown, so the
// application's own record sees none of this.
#include <gtest/gtest.h>

#include <QWindow>
#include <memory>

#include "platform/gui/active_form_record.h"
#include "platform/gui/form.h"

namespace kv {
namespace {

class Record : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& form : forms) {
      form = std::make_unique<TForm>();
      form->winId();  // a native window, as a shown form has
      record.AddForm(form.get());
    }
  }

  QWindow* Window(int i) const { return forms[i]->windowHandle(); }
  TForm* Form(int i) const { return forms[i].get(); }

  std::unique_ptr<TForm> forms[3];
  ActiveFormRecord record;
};

TEST_F(Record, ActivationIsDueOnlyWhenTheFocusComesToAnotherForm) {
  EXPECT_EQ(record.Current(), nullptr);
  EXPECT_EQ(record.FocusMovedTo(Window(0)), Form(0));
  EXPECT_EQ(record.FocusMovedTo(Window(0)), nullptr);
  // Away to another program and back.
  EXPECT_EQ(record.FocusMovedTo(nullptr), nullptr);
  EXPECT_EQ(record.FocusMovedTo(Window(0)), nullptr);
  // A window that is no form (a box, a menu) and back.
  QWindow box;
  EXPECT_EQ(record.FocusMovedTo(&box), nullptr);
  EXPECT_EQ(record.Current(), Form(0));
  EXPECT_EQ(record.FocusMovedTo(Window(0)), nullptr);
  EXPECT_EQ(record.FocusMovedTo(Window(1)), Form(1));
  EXPECT_EQ(record.FocusMovedTo(Window(0)), Form(0));
}

TEST_F(Record, ModalLoopsGiveTheRecordBack) {
  record.FocusMovedTo(Window(0));
  {
    ActiveFormRecord::ModalLoop dialog(record);
    EXPECT_EQ(record.ModalLevel(), 1);
    EXPECT_EQ(record.FocusMovedTo(Window(1)), Form(1));
    {
      ActiveFormRecord::ModalLoop box(record);
      EXPECT_EQ(record.ModalLevel(), 2);
      EXPECT_EQ(record.FocusMovedTo(Window(2)), Form(2));
    }
    EXPECT_EQ(record.Current(), Form(1));
    EXPECT_EQ(record.FocusMovedTo(Window(1)), nullptr);
  }
  EXPECT_EQ(record.ModalLevel(), 0);
  // Back to the form that had the focus before the dialog: no activation.
  EXPECT_EQ(record.FocusMovedTo(Window(0)), nullptr);
  EXPECT_EQ(record.FocusMovedTo(Window(1)), Form(1));
}

TEST_F(Record, AFormThatIsGoneIsNamedNoMore) {
  record.FocusMovedTo(Window(1));
  QWindow* window = Window(1);
  {
    ActiveFormRecord::ModalLoop dialog(record);
    record.RemoveForm(Form(1));
    EXPECT_EQ(record.FocusMovedTo(window), nullptr);
    forms[1].reset();
    EXPECT_EQ(record.Current(), nullptr);
  }
  // The saved record named it too: the next form is an activation.
  EXPECT_EQ(record.Current(), nullptr);
  EXPECT_EQ(record.FocusMovedTo(Window(0)), Form(0));
}

}  // namespace
}  // namespace kv
