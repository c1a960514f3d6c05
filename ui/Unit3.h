#pragma once
// The Settings dialog: options on "Základní", the server list on "Servery".
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <array>
#include <functional>

#include "core/settings_store.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/form.h"
#include "ui/settings_owner.h"

namespace kv {

class TForm3 : public TForm {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);

  // The window whose settings the dialog shows and saves; set before the creation handler.
  void SetOwner(SettingsOwner& owner) { owner_ = &owner; }

  // The form's published components: reachable by name for tests; other windows never touch
  // them.
  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QPushButton* Button1;  // Uložit
  QPushButton* Button2;  // Storno

  // "Základní"
  QCheckBox* CheckBox1;
  QCheckBox* CheckBox6;
  QCheckBox* CheckBox7;
  QCheckBox* CheckBox4;
  QCheckBox* CheckBox5;
  QCheckBox* CheckBox3;
  QLineEdit* Edit5;
  QPushButton* Button10;
  QLabel* Label1;
  QPushButton* Button3;
  QLineEdit* Edit1;
  QPushButton* Button4;
  QGroupBox* GroupBox1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QRadioButton* RadioButton3;

  // "Servery"
  QTreeWidget* ListView1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QPushButton* Button5;
  QPushButton* Button8;
  QPushButton* Button6;
  QPushButton* Button9;
  QPushButton* Button7;
  QMenu* PopupMenu1;
  QAction* Pidat1;
  QAction* Odebrat1;
  QAction* Vymazatve1;

  TOpenDialog OpenDialog1;

  // Handlers. Each raises its errors; the bindings to the controls show them in the error box.
  // Creation handler: runs once, after the main window's creation.
  void FormCreate();
  void FormShow() override;
  // Tooltips on the options that have no effect without the desktop's tray.
  void ShowTrayNeed(bool trayAvailable);
  void FormActivate() override;
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void Button7Click();
  void Button8Click();
  void Button9Click();
  void Button10Click();
  void CheckBox3Click();
  void Edit2Change();
  void Edit3Change();
  void Edit4Change();
  void Edit5Change();
  void ListView1SelectItem(QTreeWidgetItem* item, bool selected);
  // The typed character (Enter saves, Ctrl+P deletes the selected row); true when the
  // handler used it up, so no one else sees the key.
  bool Edit1KeyPress(char key);
  bool ListView1KeyPress(char key);

 signals:
  // The skin box and the skin file act at once, before a save, on the skin of every window.
  void SkinActiveChanged(bool active);
  void SkinFileChanged(const AnsiString& file);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildBasicTab();
  void BuildServersTab();
  // The controls as the store sees them, and back.
  struct FlagControl {
    QAbstractButton* control;
    bool SettingsDialogValues::*value;
  };
  std::array<FlagControl, 8> FlagControls() const;
  SettingsDialogValues ControlValues() const;
  void ApplyValues(const SettingsDialogValues& values);
  void SetRadio(QRadioButton* button, bool checked);
  // Sets an edit's text from the program; its change handler runs (and may raise) when the
  // text changes.
  void SetEditText(QLineEdit* edit, const QString& text, void (TForm3::*change)());
  QTreeWidgetItem* Selected() const;
  TServerList ListedServers() const;
  void RemoveRows(const std::function<void()>& removal);

  SettingsOwner* owner_ = nullptr;
  bool removingRows_ = false;
};

// The dialog by its form name; set by its constructor. Other windows reach it only through
// the links ui/window_links.cpp makes.
extern TForm3* Form3;

}  // namespace kv
