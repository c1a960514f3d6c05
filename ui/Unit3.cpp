#include "ui/Unit3.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>

#include "core/settings_store.h"
#include "platform/desktop/wine_catalog.h"
#include "platform/finally.h"
#include "platform/gui/application.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/text_field.h"
#include "platform/gui/tray_icon.h"
#include "ui/form_font.h"

namespace kv {

TForm3* Form3 = nullptr;

namespace {

QString T(const char* utf8) { return QString::fromUtf8(utf8); }

// The control characters the key handlers act on, as a terminal types them.
constexpr char kEnter = '\r';
constexpr char kCtrlP = 0x10;

// The character a key press types, as the dialog's key handlers see it: kEnter, kCtrlP,
// otherwise the typed Latin-1 character or 0.
char TypedChar(const QKeyEvent* event) {
  const bool control = event->modifiers() & Qt::ControlModifier;
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !control) return kEnter;
  if (event->key() == Qt::Key_P && control) return kCtrlP;
  const QString text = event->text();
  if (text.size() == 1 && text[0].unicode() < 256) return static_cast<char>(text[0].unicode());
  return 0;
}

template <class W>
W* Place(W* widget, int left, int top, int width, int height, const char* hint = nullptr) {
  widget->setGeometry(left, top, width, height);
  if (hint) widget->setToolTip(T(hint));
  return widget;
}

QLabel* PlaceLabel(QWidget* parent, int left, int top, const char* caption) {
  auto* label = new QLabel(T(caption), parent);
  label->move(left, top);
  label->adjustSize();
  return label;
}

}  // namespace

TForm3::TForm3(QWidget* parent) : TForm(parent) {
  Form3 = this;
  setObjectName("Form3");
  setWindowTitle(T("Nastavení"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFont(FormFont());
  setFixedSize(362, 355);
  SetFramePlacement(QRect(599, 159, 0, 0));  // the frame's corner; the client size is fixed

  PageControl1 = Place(new QTabWidget(this), 4, 4, 356, 313);
  TabSheet1 = new QWidget;
  TabSheet2 = new QWidget;
  TabSheet3 = new QWidget;
  PageControl1->addTab(TabSheet1, T("Základní"));
  PageControl1->addTab(TabSheet2, T("Servery"));
  PageControl1->addTab(TabSheet3, T("Wine"));
  BuildBasicTab();
  BuildServersTab();
  BuildWineTab();
  ApplyValues(SettingsDialogValues());  // the defaults of the stored options

  Button2 =
      Place(new QPushButton(T("Storno"), this), 192, 325, 75, 25, "Provedené změny se neprojeví");
  Button1 = Place(new QPushButton(T("Uložit"), this), 280, 325, 75, 25, "Uložit změny v nastavení");
  connect(Button2, &QPushButton::clicked, this, Guarded(this, &TForm3::Button2Click));
  connect(Button1, &QPushButton::clicked, this, Guarded(this, &TForm3::Button1Click));
  SetCancelButton(Button2);  // Escape: "Storno"

  // The options that need the desktop's tray say so where it has none; later changes come
  // from the main window's tray.
  ShowTrayNeed(TCoolTrayIcon::TrayAvailable());
}

void TForm3::ShowTrayNeed(bool trayAvailable) {
  const QString hint =
      trayAvailable ? QString() : T("Tato plocha nemá oznamovací oblast, volba se neprojeví.");
  CheckBox6->setToolTip(hint);
  CheckBox7->setToolTip(hint);
}

void TForm3::BuildBasicTab() {
  QWidget* tab = TabSheet1;
  CheckBox1 = Place(new QCheckBox(T("Spouštět při startu WINDOWS"), tab), 16, 8, 169, 17);
  // Deliberate: "mimimalizovaně", pinned by SettingsDialog.CaptionsAndHintsAsDesigned
  CheckBox6 = Place(new QCheckBox(T("Startovat mimimalizovaně"), tab), 16, 24, 153, 17);
  CheckBox7 = Place(new QCheckBox(T("Minimalizovat do oznamovací oblasti"), tab), 16, 40, 201, 17);
  CheckBox4 = Place(new QCheckBox(T("Po spuštění wow vypnout clienta"), tab), 16, 56, 185, 17);
  CheckBox5 =
      Place(new QCheckBox(T("Zjišťovat nové aktualizace Programu a Packu"), tab), 16, 72, 241, 17);
  CheckBox3 = Place(new QCheckBox(T("Zobrazovat skiny"), tab), 16, 96, 113, 17);

  Edit5 = Place(new QLineEdit(tab), 16, 117, 241, 21);
  Edit5->setAccessibleName(T("Soubor skinu"));
  Button10 = Place(new QPushButton(T("Vybrat"), tab), 264, 117, 75, 21);
  // Deliberate: "Warcaft", pinned by SettingsDialog.CaptionsAndHintsAsDesigned
  Label1 = PlaceLabel(tab, 16, 144, "Umístění defaultní složky World of Warcaft:");
  Button3 =
      Place(new QPushButton(T("Najít"), tab), 264, 144, 75, 21, "Najít cestu k wow automaticky");
  Edit1 = Place(new QLineEdit(tab), 16, 168, 241, 21);
  Label1->setBuddy(Edit1);  // the edit's name for a screen reader
  Button4 = Place(new QPushButton(T("Vybrat"), tab), 264, 168, 75, 21,
                  "Vyhledat cestu k složce s hrou ručně");

  GroupBox1 = Place(new QGroupBox(T("Zobrazovat při startu: "), tab), 16, 200, 145, 81);
  RadioButton1 = Place(new QRadioButton(T("Aktuality"), GroupBox1), 8, 24, 81, 17);
  // Deliberate: "Online player", not "players" as in the menus, pinned by
  // SettingsDialog.CaptionsAndHintsAsDesigned
  RadioButton2 = Place(new QRadioButton(T("Online player"), GroupBox1), 8, 40, 89, 17);
  RadioButton3 = Place(new QRadioButton(T("Nic"), GroupBox1), 8, 56, 65, 17);

  connect(CheckBox3, &QCheckBox::clicked, this, Guarded(this, &TForm3::CheckBox3Click));
  connect(Edit5, &QLineEdit::textEdited, this, Guarded(this, &TForm3::Edit5Change));
  connect(Button10, &QPushButton::clicked, this, Guarded(this, &TForm3::Button10Click));
  connect(Button3, &QPushButton::clicked, this, Guarded(this, &TForm3::Button3Click));
  connect(Button4, &QPushButton::clicked, this, Guarded(this, &TForm3::Button4Click));
  Edit1->installEventFilter(this);
  Edit5->installEventFilter(this);
}

void TForm3::BuildServersTab() {
  QWidget* tab = TabSheet2;
  // Deliberate: "podivte" for "podívejte", pinned by SettingsDialog.CaptionsAndHintsAsDesigned
  ListView1 =
      Place(new QTreeWidget(tab), 2, 2, 343, 159, "Pokud si nevíte rady podivte se na nápovědu");
  ListView1->setColumnCount(3);
  ListView1->setHeaderLabels({T("Název"), T("Adresa serveru"), T("Spouštěcí soubor")});
  ListView1->header()->setStretchLastSection(false);
  ListView1->header()->resizeSection(0, 80);
  ListView1->header()->resizeSection(1, 100);
  ListView1->header()->resizeSection(2, 142);
  ListView1->setRootIsDecorated(false);
  ListView1->setItemsExpandable(false);
  ListView1->setAllColumnsShowFocus(true);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->installEventFilter(this);
  ListView1->setAccessibleName(T("Seznam serverů"));

  Label2 = PlaceLabel(tab, 0, 169, "Název: ");
  Label3 = PlaceLabel(tab, 88, 169, "Adresa serveru:");
  Label4 = PlaceLabel(tab, 192, 169, "Cesta ke spouštěcímu souboru:");
  // Deliberate: "pravím" for "pravým", pinned by SettingsDialog.CaptionsAndHintsAsDesigned
  Edit2 = Place(new QLineEdit(tab), 2, 186, 81, 21,
                "Název který se pak bude zobrazovat v kontextovém menu (pravím tlačítkem myši na "
                "ikonu dole)");
  Edit3 = Place(new QLineEdit(tab), 89, 186, 97, 21, "přesný název nebo IP serveru");
  Edit4 = Place(new QLineEdit(tab), 192, 186, 153, 21,
                "Cesta ke spouštěcímu souboru (např: C:\\wow\\wow.exe)");
  Label2->setBuddy(Edit2);
  Label3->setBuddy(Edit3);
  Label4->setBuddy(Edit4);
  Button5 = Place(new QPushButton(T("Přidat"), tab), 8, 224, 75, 25,
                  "Přidá nový řádek v seznamu serverů");
  Button8 =
      Place(new QPushButton(T("Najdi"), tab), 264, 224, 75, 25, "Vyhledat cestu k wow automaticky");
  Button6 =
      Place(new QPushButton(T("Odebrat"), tab), 8, 256, 75, 25, "Odebere řádek v seznamu serverů");
  Button9 = Place(new QPushButton(T("Smazat vše"), tab), 88, 256, 75, 25, "Vymaže všechny servery");
  Button7 =
      Place(new QPushButton(T("Najdi ručně"), tab), 264, 256, 75, 25, "Najít cestu k wow ručně");

  PopupMenu1 = new QMenu(this);
  Pidat1 = PopupMenu1->addAction(T("Přidat"));
  Odebrat1 = PopupMenu1->addAction(T("Odebrat"));
  Vymazatve1 = PopupMenu1->addAction(T("Vymazat vše"));
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos));
  });

  const std::pair<QObject*, void (TForm3::*)()> clicks[] = {
      {Button5, &TForm3::Button5Click}, {Pidat1, &TForm3::Button5Click},
      {Button6, &TForm3::Button6Click}, {Odebrat1, &TForm3::Button6Click},
      {Button9, &TForm3::Button9Click}, {Vymazatve1, &TForm3::Button9Click},
      {Button8, &TForm3::Button8Click}, {Button7, &TForm3::Button7Click}};
  for (const auto& [sender, handler] : clicks) {
    auto run = Guarded(this, handler);
    if (auto* button = qobject_cast<QPushButton*>(sender))
      connect(button, &QPushButton::clicked, this, run);
    else
      connect(static_cast<QAction*>(sender), &QAction::triggered, this, run);
  }

  // What the store cannot hold is refused where it is typed or pasted.
  for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5}) TakeOnlyAnsiText(edit);
  connect(Edit2, &QLineEdit::textEdited, this, Guarded(this, &TForm3::Edit2Change));
  connect(Edit3, &QLineEdit::textEdited, this, Guarded(this, &TForm3::Edit3Change));
  connect(Edit4, &QLineEdit::textEdited, this, Guarded(this, &TForm3::Edit4Change));

  // A row losing the selection is reported before the row gaining it.
  connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            if (removingRows_) return;
            Guard([&] {
              for (const QModelIndex& index : deselected.indexes())
                if (index.column() == 0)
                  if (QTreeWidgetItem* item = ListView1->itemFromIndex(index))
                    ListView1SelectItem(item, false);
              for (const QModelIndex& index : selected.indexes())
                if (index.column() == 0)
                  if (QTreeWidgetItem* item = ListView1->itemFromIndex(index))
                    ListView1SelectItem(item, true);
            });
          });
}

void TForm3::BuildWineTab() {
  QWidget* tab = TabSheet3;
  Label5 = PlaceLabel(tab, 16, 8, "Složka prefixu Wine (prázdné: ~/.wine):");
  ComboBox1 = Place(new QComboBox(tab), 16, 28, 241, 21);
  Button11 = Place(new QPushButton(T("Vybrat"), tab), 264, 28, 75, 21,
                   "Vyhledat složku prefixu Wine ručně");
  Label6 = PlaceLabel(tab, 16, 64, "Program Wine (prázdné: wine podle PATH):");
  ComboBox2 = Place(new QComboBox(tab), 16, 84, 241, 21);
  Button12 = Place(new QPushButton(T("Vybrat"), tab), 264, 84, 75, 21,
                   "Vyhledat program Wine ručně");
  for (QComboBox* box : {ComboBox1, ComboBox2}) {
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->view()->setTextElideMode(Qt::ElideLeft);  // the folder's own name stays readable
  }
  Label5->setBuddy(ComboBox1);
  Label6->setBuddy(ComboBox2);
  // A screen reader names the field and its list as the label does.
  const std::pair<QComboBox*, const char*> names[] = {{ComboBox1, "Složka prefixu Wine"},
                                                      {ComboBox2, "Program Wine"}};
  for (const auto& [box, name] : names) {
    box->setAccessibleName(T(name));
    box->lineEdit()->setAccessibleName(T(name));
    box->view()->setAccessibleName(T(name));
  }
  Label7 = Place(new QLabel(tab), 16, 120, 323, 150);
  Label7->setWordWrap(true);
  Label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label7->setText(
      T("Seznamy nabízejí prefixy a verze Wine, které mají Lutris, Bottles a Heroic.\n\n"
        "Hra uložená ve vlastním prefixu (složka zadaná cestou v Linuxu) se spouští v tomto "
        "prefixu.\n\nProměnné prostředí WINEPREFIX a WINE mají přednost před tímto "
        "nastavením."));
  connect(Button11, &QPushButton::clicked, this, Guarded(this, &TForm3::Button11Click));
  connect(Button12, &QPushButton::clicked, this, Guarded(this, &TForm3::Button12Click));
}

void TForm3::OfferFoundWine() {
  const WineCatalog found = FindOtherLaunchersWine();
  const std::pair<QComboBox*, const std::vector<HostPath>*> lists[] = {
      {ComboBox1, &found.prefixes}, {ComboBox2, &found.programs}};
  for (const auto& [box, paths] : lists) {
    const QString text = box->currentText();
    box->clear();
    for (const HostPath& path : *paths) box->addItem(Q(path));
    box->setCurrentText(text);
  }
}

// ---- the controls and the store ----------------------------------------------------------

// Which control shows which of the dialog's values; the skin's two controls run handlers
// when activation changes them and are set there.
std::array<TForm3::FlagControl, 8> TForm3::FlagControls() const {
  return {{{RadioButton1, &SettingsDialogValues::ShowNewsAtStart},
           {RadioButton2, &SettingsDialogValues::ShowOnlineAtStart},
           {RadioButton3, &SettingsDialogValues::ShowNothingAtStart},
           {CheckBox1, &SettingsDialogValues::StartWithWindows},
           {CheckBox4, &SettingsDialogValues::CloseAfterLaunch},
           {CheckBox5, &SettingsDialogValues::CheckForUpdates},
           {CheckBox6, &SettingsDialogValues::StartMinimized},
           {CheckBox7, &SettingsDialogValues::MinimizeToTray}}};
}

SettingsDialogValues TForm3::ControlValues() const {
  SettingsDialogValues v;
  v.GameFolder = FromQ(Edit1->text());
  v.SkinFile = FromQ(Edit5->text());
  v.ShowSkins = CheckBox3->isChecked();
  v.WinePrefixFolder = FromQ(ComboBox1->currentText());
  v.WineProgramFile = FromQ(ComboBox2->currentText());
  for (const FlagControl& flag : FlagControls()) v.*flag.value = flag.control->isChecked();
  return v;
}

// Checking one radio button unchecks the others; unchecking one leaves the others alone, so
// stored flags that are all false show no choice.
void TForm3::SetRadio(QRadioButton* button, bool checked) {
  QRadioButton* group[] = {RadioButton1, RadioButton2, RadioButton3};
  for (QRadioButton* b : group) b->setAutoExclusive(false);
  button->setChecked(checked);
  if (checked)
    for (QRadioButton* b : group)
      if (b != button) b->setChecked(false);
  for (QRadioButton* b : group) b->setAutoExclusive(true);
}

// Everything but the skin fields. Values the load left alone are the controls' own, so
// setting them again changes nothing.
void TForm3::ApplyValues(const SettingsDialogValues& v) {
  Edit1->setText(Q(v.GameFolder));
  ComboBox1->setCurrentText(Q(v.WinePrefixFolder));
  ComboBox2->setCurrentText(Q(v.WineProgramFile));
  for (const FlagControl& flag : FlagControls()) {
    if (auto* radio = qobject_cast<QRadioButton*>(flag.control))
      SetRadio(radio, v.*flag.value);
    else
      flag.control->setChecked(v.*flag.value);
  }
}

void TForm3::SetEditText(QLineEdit* edit, const QString& text, void (TForm3::*change)()) {
  if (edit->text() == text) return;
  edit->setText(text);
  (this->*change)();
}

QTreeWidgetItem* TForm3::Selected() const {
  const QList<QTreeWidgetItem*> items = ListView1->selectedItems();
  return items.isEmpty() ? nullptr : items.front();
}

// Rows that go away are not written back from the edits, and no other row takes the
// selection in their place.
void TForm3::RemoveRows(const std::function<void()>& removal) {
  removingRows_ = true;
  Finally(
      [&] {
        removal();
        ListView1->selectionModel()->clear();
      },
      [this] { removingRows_ = false; });
}

// ---- the dialog's own events ---------------------------------------------------------------

void TForm3::FormCreate() {
  Guard([this] {
    SettingsDialogValues values = ControlValues();
    // The reads done before a failing one stay done: the rest still holds the controls' state.
    Finally([&] { LoadDialogAtCreate(values, owner_->SettingsSaved()); },
            [&] { ApplyValues(values); });
  });
}

void TForm3::FormShow() {
  OfferFoundWine();
  ListView1->setUpdatesEnabled(false);
  RemoveRows([this] { ListView1->clear(); });
  for (const TServerEntry& entry : owner_->ServerList())
    new QTreeWidgetItem(ListView1, {Q(entry.Name), Q(entry.Server), Q(entry.File)});
  ListView1->setUpdatesEnabled(true);
}

void TForm3::FormActivate() {
  owner_->SettingsDialogShown();
  SettingsDialogValues values = ControlValues();
  // The skin fields take what was read before a failing read; their change handlers run
  // when their value changes, the final click handler only after a complete read.
  auto apply = [this, &values] {
    ApplyValues(values);
    if (CheckBox3->isChecked() != values.ShowSkins) {
      CheckBox3->setChecked(values.ShowSkins);
      CheckBox3Click();
    }
    SetEditText(Edit5, Q(values.SkinFile), &TForm3::Edit5Change);
  };
  Finally([&] { LoadDialogAtActivate(values, owner_->SettingsSaved()); }, apply);
  CheckBox3Click();
}

void TForm3::keyPressEvent(QKeyEvent* event) {
  // Only while the dialog itself, and no control, has the focus.
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus != this) {
    TForm::keyPressEvent(event);
    return;
  }
  if (Edit1KeyPress(TypedChar(event)))
    event->accept();
  else
    TForm::keyPressEvent(event);
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const char key = TypedChar(static_cast<QKeyEvent*>(event));
    if ((watched == Edit1 || watched == Edit5) && Edit1KeyPress(key)) return true;
    if (watched == ListView1 && ListView1KeyPress(key)) return true;
  }
  return TForm::eventFilter(watched, event);
}

// ---- save and cancel -----------------------------------------------------------------------

TServerList TForm3::ListedServers() const {
  TServerList servers(ListView1->topLevelItemCount());
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = ListView1->topLevelItem(i);
    servers[i] = {FromQ(row->text(0)), FromQ(row->text(1)), FromQ(row->text(2))};
  }
  return servers;
}

// A failed store write raises out of SaveSettings: the dialog stays open.
void TForm3::Button1Click() {
  TServerList servers = ListedServers();
  // The controls are read once: memory and the store get the same values.
  const SettingsDialogValues values = ControlValues();
  owner_->SaveSettings(values, std::move(servers));
  Close();
}

void TForm3::Button2Click() { Close(); }

bool TForm3::Edit1KeyPress(char key) {
  if (key != kEnter) return false;
  Guard([this] { Button1Click(); });  // a failed save still uses up the key
  return true;
}

// ---- the server list -----------------------------------------------------------------------

void TForm3::Button5Click() {
  // Deliberate: nothing between the folder and "wow.exe", pinned by
  // SettingsDialog.AddGluesTheFolderAndWowExe
  auto* row =
      new QTreeWidgetItem(ListView1, {T("Nový"), T("Adresa serveru"), Edit1->text() + "wow.exe"});
  ListView1->setCurrentItem(row);
}

void TForm3::Button6Click() {
  QTreeWidgetItem* row = Selected();
  if (!row) return;
  RemoveRows([row] { delete row; });
}

void TForm3::Button9Click() {
  RemoveRows([this] { ListView1->clear(); });
}

bool TForm3::ListView1KeyPress(char key) {
  // Deliberate: Ctrl+P deletes the row, the Delete key does not, pinned by
  // SettingsDialog.CtrlPDeletesTheSelectedRowTheDeleteKeyDoesNot
  if (key != kCtrlP) return false;
  Guard([this] { Button6Click(); });
  return true;
}

void TForm3::ListView1SelectItem(QTreeWidgetItem* item, bool selected) {
  if (selected) {
    SetEditText(Edit2, item->text(0), &TForm3::Edit2Change);
    SetEditText(Edit3, item->text(1), &TForm3::Edit3Change);
    SetEditText(Edit4, item->text(2), &TForm3::Edit4Change);
  } else {
    item->setText(0, Edit2->text());
    item->setText(1, Edit3->text());
    item->setText(2, Edit4->text());
  }
}

void TForm3::Edit2Change() {
  if (QTreeWidgetItem* row = Selected()) row->setText(0, Edit2->text());
}

void TForm3::Edit3Change() {
  if (QTreeWidgetItem* row = Selected()) row->setText(1, Edit3->text());
}

void TForm3::Edit4Change() {
  if (QTreeWidgetItem* row = Selected()) row->setText(2, Edit4->text());
}

void TForm3::Button8Click() {
  SetEditText(Edit4, Q(ReadInstallPath() + "wow.exe"), &TForm3::Edit4Change);
}

void TForm3::Button7Click() {
  OpenDialog1.Filter = A("Spustitelné soubory|*.exe|Všechny soubory|*.*");
  OpenDialog1.FileName = FromQ(Edit4->text());
  if (OpenDialog1.Execute(this)) SetEditText(Edit4, Q(OpenDialog1.FileName), &TForm3::Edit4Change);
}

// ---- skin ----------------------------------------------------------------------------------

void TForm3::CheckBox3Click() {
  const bool on = CheckBox3->isChecked();
  Edit5->setEnabled(on);
  Button10->setEnabled(on);
  emit SkinActiveChanged(on);
}

void TForm3::Edit5Change() {
  emit SkinActiveChanged(true);
  emit SkinFileChanged(FromQ(Edit5->text()));
}

void TForm3::Button10Click() {
  OpenDialog1.Filter = A("Skiny|*.skn|Všechny soubory|*.*");
  if (OpenDialog1.Execute(this)) SetEditText(Edit5, Q(OpenDialog1.FileName), &TForm3::Edit5Change);
}

// ---- default game folder -------------------------------------------------------------------

void TForm3::Button3Click() { Edit1->setText(Q(ReadInstallPath())); }

void TForm3::Button4Click() {
  WinPath folder;
  if (SelectDirectory(A("Vyberte složku s WoW"), WinPath("C:\\"), WinPath("C:\\MYDIR"), folder))
    // Deliberate: a drive root ends in two backslashes, pinned by
    // SettingsDialog.FolderBrowserStartsAtMydirAndADriveRootGivesTwoBackslashes
    // a host path (a folder no drive maps) gets its own separator
    Edit1->setText(Q(folder.text() + (folder.IsHost() ? "/" : "\\")));
}

// ---- Wine ----------------------------------------------------------------------------------

void TForm3::Button11Click() {
  HostPath prefix;
  if (ChooseHostFolder(this, T("Vyberte složku prefixu Wine"),
                       HostPathOf(ComboBox1->currentText()), prefix))
    ComboBox1->setCurrentText(Q(prefix));
}

void TForm3::Button12Click() {
  HostPath program;
  if (ChooseHostFile(this, T("Vyberte program Wine"), A("Všechny soubory|*"),
                     HostPathOf(ComboBox2->currentText()), program))
    ComboBox2->setCurrentText(Q(program));
}

}  // namespace kv
