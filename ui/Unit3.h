#pragma once
// The Settings dialog: options on "Základní", the server list on "Servery", the launcher's
// Wine setup on "Wine".
#include <QCheckBox>
#include <QComboBox>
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
#include "platform/gui/file_dialogs.h"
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
  // them. Grouped by tab, each with its caption.
  QTabWidget* PageControl1;
  QWidget* TabSheet1;    // "Základní"
  QWidget* TabSheet2;    // "Servery"
  QWidget* TabSheet3;    // "Wine"
  QPushButton* Button1;  // "Uložit"
  QPushButton* Button2;  // "Storno"

  // "Základní"
  QCheckBox* CheckBox1;        // "Spouštět při startu WINDOWS"
  QCheckBox* CheckBox6;        // "Startovat mimimalizovaně"
  QCheckBox* CheckBox7;        // "Minimalizovat do oznamovací oblasti"
  QCheckBox* CheckBox4;        // "Po spuštění wow vypnout clienta"
  QCheckBox* CheckBox5;        // "Zjišťovat nové aktualizace Programu a Packu"
  QCheckBox* CheckBox3;        // "Zobrazovat skiny"
  QLineEdit* Edit5;            // the skin file
  QPushButton* Button10;       // "Vybrat": the skin file
  QLabel* Label1;              // "Umístění defaultní složky World of Warcaft:"
  QPushButton* Button3;        // "Najít": the folder from the game's installer record
  QLineEdit* Edit1;            // the default game folder
  QPushButton* Button4;        // "Vybrat": the folder, from a folder browser
  QGroupBox* GroupBox1;        // "Zobrazovat při startu: "
  QRadioButton* RadioButton1;  //   "Aktuality"
  QRadioButton* RadioButton2;  //   "Online player"
  QRadioButton* RadioButton3;  //   "Nic"

  // "Servery"
  QTreeWidget* ListView1;  // columns "Název", "Adresa serveru", "Spouštěcí soubor"
  QLabel* Label2;          // "Název: "
  QLabel* Label3;          // "Adresa serveru:"
  QLabel* Label4;          // "Cesta ke spouštěcímu souboru:"
  QLineEdit* Edit2;        // the selected row's name
  QLineEdit* Edit3;        // its server address
  QLineEdit* Edit4;        // its game executable
  QPushButton* Button5;    // "Přidat"
  QPushButton* Button8;    // "Najdi": the executable from the game's installer record
  QPushButton* Button6;    // "Odebrat"
  QPushButton* Button9;    // "Smazat vše"
  QPushButton* Button7;    // "Najdi ručně": the executable, from a file dialog
  QMenu* PopupMenu1;       // the list's context menu
  QAction* Pidat1;         //   "Přidat"
  QAction* Odebrat1;       //   "Odebrat"
  QAction* Vymazatve1;     //   "Vymazat vše"

  // "Wine": editable lists offering what Lutris, Bottles and Heroic keep
  QLabel* Label5;          // "Složka prefixu Wine ..."
  QComboBox* ComboBox1;    // the prefix folder (host path; empty: ~/.wine)
  QPushButton* Button11;   // "Vybrat": the prefix, from a folder browser
  QLabel* Label6;          // "Program Wine ..."
  QComboBox* ComboBox2;    // the Wine program (host path; empty: wine on PATH)
  QPushButton* Button12;   // "Vybrat": the program, from a file dialog
  QLabel* Label7;          // what the setup means

  TOpenDialog OpenDialog1;

  // Handlers. Each raises its errors; the bindings to the controls show them in the error box.
  // Creation handler: runs once, after the main window's creation.
  void FormCreate();
  void FormShow() override;
  // Tooltips on the options that have no effect without the desktop's tray.
  void ShowTrayNeed(bool trayAvailable);
  void FormActivate() override;
  void Button1Click();    // "Uložit"
  void Button2Click();    // "Storno"
  void Button3Click();    // "Najít"
  void Button4Click();    // "Vybrat" (folder)
  void Button5Click();    // "Přidat"
  void Button6Click();    // "Odebrat"
  void Button7Click();    // "Najdi ručně"
  void Button8Click();    // "Najdi"
  void Button9Click();    // "Smazat vše"
  void Button10Click();   // "Vybrat" (skin file)
  void Button11Click();   // "Vybrat" (Wine prefix)
  void Button12Click();   // "Vybrat" (Wine program)
  void CheckBox3Click();  // "Zobrazovat skiny"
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
  void BuildWineTab();
  // The prefixes and Wine builds found now, offered in the Wine tab's lists.
  void OfferFoundWine();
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
