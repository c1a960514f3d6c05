#include "ui/Unit1.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QVBoxLayout>

#include "core/constants.h"
#include "core/server_menus.h"
#include "core/settings_store.h"
#include "game/connect.h"
#include "game/realmlist_check.h"
#include "platform/desktop/shell.h"
#include "platform/files/files.h"
#include "platform/finally.h"
#include "platform/gui/application.h"
#include "platform/gui/busy_loop.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/menu_bar.h"
#include "platform/gui/qt_text.h"
#include "platform/net/http_download.h"
#include "platform/paths.h"
#include "ui/form_font.h"
#include "ui/image_list.h"
#include "update/client_update.h"
#include "update/download_progress.h"
#include "update/pack_update.h"

namespace kv {

// Set first thing in the constructor; the destructor clears it only while it still points to the
// window being destroyed.
TMain* Main = nullptr;

namespace {

// Right margin of the progress bar in the status panel, kept when the window is resized.
constexpr int kProgressRight = 338 - 211 - 121;

// Keeps the progress bar at a fixed distance from the right edge. The margin comes to 6, so a
// panel 500 wide puts the 121 wide bar at x = 500 - 6 - 121 = 373, and one 338 wide gives the 211
// used in the constructor.
class StatusPanel : public QWidget {
 public:
  StatusPanel(QWidget* parent) : QWidget(parent) {}
  // Null until the constructor has made the bar; a resize before that moves nothing.
  QWidget* bar = nullptr;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (bar) bar->move(width() - kProgressRight - bar->width(), 4);
  }
};

}  // namespace

TMain::TMain(QWidget* parent) : TForm(parent) {
  Main = this;
  setObjectName("Main");
  // Deliberate: "Client- Kelvarra", the hyphen against the first word, pinned by
  // MainWindow.TitleAsDesigned
  setWindowTitle("Client- Kelvarra");
  setWindowIcon(ApplicationIcon());
  BuildLook();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  BuildMenuBar(layout);
  BuildShortcuts();
  BuildPopupMenus();
  BuildWebBrowser(layout);
  BuildStatusPanel(layout);
  BuildTrayIcon();
  SkinData1 = new TSkinData(this);

  // The form's own placement until the stored one replaces it.
  SetFramePlacement(placement_);
}

void TMain::BuildLook() {
  // The form's own colour with its own dark text: the bar, the status line and the corner
  // item take both from here, so a dark desktop palette never puts light text on it.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(166, 202, 240));
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::ButtonText, Qt::black);
  setPalette(palette);
  setAutoFillBackground(true);
  setFont(FormFont());
}

void TMain::BuildMenuBar(QVBoxLayout* layout) {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setNativeMenuBar(false);
  layout->setMenuBar(MainMenu1);

  Menu1 = MainMenu1->addMenu("Menu");
  Nastaven1 = AddAction(Menu1, "Nastavení", 3, &TMain::Nastaven1Click);
  About2 = Menu1->addMenu(ImageList1(4), "O programu");
  About1 = AddAction(About2, "About", 4, &TMain::About1Click);
  Aktualizace1 = AddAction(About2, "Aktualizace", 12, &TMain::Aktualizace1Click);
  Overzch1 = AddAction(About2, "O verzích", 13, &TMain::Overzch1Click);
  Domovskstrnka1 = AddAction(About2, "Domovská stránka", 2, &TMain::Domovskstrnka1Click);
  Realm1 = Menu1->addMenu(ImageList1(1), "Hra");
  NastavitnaKvR1 = AddAction(Realm1, "Nastavit realm na KvR", 11, &TMain::NastavitnaKvR1Click);
  ZjistitzdajerealmlistnastavennaKvR1 =
      AddAction(Realm1, "Ověřit Realmlist", 10, &TMain::ZjistitzdajerealmlistnastavennaKvR1Click);
  // Deliberate: "Zkonrolovat" for "Zkontrolovat", pinned by
  // MainWindow.SubmenusCaptionsPicturesAndShortcuts
  ZkoprovatFriendsListFriendsListlua1 =
      AddAction(Realm1, "Zkonrolovat Patch", 7, &TMain::ZkoprovatFriendsListFriendsListlua1Click);
  Menu1->addSeparator();
  Npovda1 = AddAction(Menu1, "Nápověda", 8, &TMain::Npovda1Click);
  Konec1 = AddAction(Menu1, "Konec", 6, &TMain::Konec1Click, /*closes=*/true);

  Web1 = MainMenu1->addMenu("Web");
  Aktuality1 = AddAction(Web1, "Aktuality", 4, &TMain::Aktuality1Click);
  Onlineplayers1 = AddAction(Web1, "Online players", 14, &TMain::Onlineplayers1Click);
  Refresh1 = AddAction(Web1, "Refresh", 5, &TMain::Refresh1Click);
  Strnkyserveru1 = AddAction(Web1, "Web serveru", 2, &TMain::Strnkyserveru1Click);

  Servery1 = MainMenu1->addMenu("Servery");
  // A separator is shown wherever the list puts it, also first or last.
  Servery1->setSeparatorsCollapsible(false);

  Pipojit1 = MainMenu1->addAction(ImageList1(2), "Připojit na KvR!");
  // Deliberate: "Zpustí" for "Spustí", pinned by
  // MainWindow.MenuBarHasThreeMenusAndTheConnectCommandInTheRightCorner
  Pipojit1->setStatusTip("Zpustí hru nastavenou v nastavení/základní");
  connect(Pipojit1, &QAction::triggered, this, Guarded(this, &TMain::Pipojit1Click));
  AddMenuBarKeys(MainMenu1);  // F10, F6
}

void TMain::BuildShortcuts() {
  // The menu commands' shortcuts (shown beside their captions, read as their key bindings)
  // act from every window of the program while no modal dialog is open.
  const std::pair<QAction*, QKeySequence> shortcuts[] = {
      {Npovda1, QKeySequence(Qt::Key_F1)},
      {Nastaven1, QKeySequence(Qt::Key_F2)},
      {About1, QKeySequence(Qt::Key_F3)},
      {Konec1, QKeySequence(Qt::CTRL | Qt::Key_F4)}};
  for (const auto& [action, keys] : shortcuts) {
    action->setShortcut(keys);
    action->setShortcutContext(Qt::ApplicationShortcut);
    Application::Instance().ShortcutIdleWhileModal(action);
    ShortcutActions.push_back(action);
  }
}

void TMain::BuildPopupMenus() {
  PopupMenu1 = new QMenu(this);
  AddAction(PopupMenu1, "Aktuality", 4, &TMain::Aktuality1Click);
  AddAction(PopupMenu1, "Online players", 14, &TMain::Onlineplayers1Click);
  AddAction(PopupMenu1, "Refresh", 5, &TMain::Refresh1Click);

  // The tray menu as stored, until the first rebuild replaces it.
  PopupMenu2 = new QMenu(this);
  PopupMenu2->setSeparatorsCollapsible(false);
  AddAction(PopupMenu2, "Připojit na KvR", 2, &TMain::Pipojit1Click);
  PopupMenu2->addSeparator();
  AddAction(PopupMenu2, "O Programu", 4, &TMain::OProgramu1Click);
  AddAction(PopupMenu2, "Nastavení", 3, &TMain::Nastaven2Click);
  // Deliberate: "Shovat" for "Schovat", pinned by Startup.BrokenValueStopsTheStartupWithTheErrorBox
  AddAction(PopupMenu2, "Shovat", 9, &TMain::S1Click);
  AddAction(PopupMenu2, "Zobrazit", 5, &TMain::Obnovit1Click);
  AddAction(PopupMenu2, "Konec", 6, &TMain::Konec2Click, /*closes=*/true);
}

void TMain::BuildWebBrowser(QVBoxLayout* layout) {
  WebBrowser1 = new TWebBrowser(this);
  WebBrowser1->setAccessibleName("Web");
  WebBrowser1->SetPopupMenu(PopupMenu1);
  connect(WebBrowser1, &TWebBrowser::DownloadBegin, this,
          Guarded(this, &TMain::WebBrowser1DownloadBegin));
  connect(WebBrowser1, &TWebBrowser::DownloadComplete, this,
          Guarded(this, &TMain::WebBrowser1DownloadComplete));
  layout->addWidget(WebBrowser1, 1);
}

void TMain::BuildStatusPanel(QVBoxLayout* layout) {
  auto* panel = new StatusPanel(this);
  Panel1 = panel;
  Panel1->setFixedHeight(18);
  Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Panel1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMenu1->popup(Panel1->mapToGlobal(pos)); });
  Label1 = new QLabel(Panel1);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setFont(QFont("Arial Narrow", 8));
  Label1->move(5, 2);
  Label1->setContextMenuPolicy(Qt::NoContextMenu);
  ProgressBar1 = new QProgressBar(Panel1);
  ProgressBar1->setGeometry(211, 4, 121, 10);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setAccessibleName(QString::fromUtf8("Průběh"));
  panel->bar = ProgressBar1;
  layout->addWidget(Panel1);
}

void TMain::BuildTrayIcon() {
  CoolTrayIcon1 = new TCoolTrayIcon(this);
  CoolTrayIcon1->SetHint("Kelvarra- client");
  CoolTrayIcon1->SetIcon(InstalledApplicationIcon());
  CoolTrayIcon1->SetPopupMenu(PopupMenu2);
  CoolTrayIcon1->MinimizeToTray = true;
  connect(CoolTrayIcon1, &TCoolTrayIcon::DblClick, this,
          Guarded(this, &TMain::CoolTrayIcon1DblClick));
  connect(CoolTrayIcon1, &TCoolTrayIcon::TrayAvailabilityChanged, this,
          &TMain::TrayAvailabilityChanged);
  CoolTrayIcon1->SetIconVisible(true);
}

TMain::~TMain() {
  if (Main == this) Main = nullptr;
}

// Has to be called before a command opens either dialog, since the handlers use these pointers
// without a null check.
void TMain::SetDialogs(TForm* about, TForm* settings) {
  about_ = about;
  settings_ = settings;
}

// Adds the same action objects, not copies, so a change to an action shows in every window that
// has it. Adding does not pass ownership to the window.
void TMain::ShareShortcuts(QWidget& window) {
  for (QAction* action : ShortcutActions) window.addAction(action);
}

QAction* TMain::AddAction(QMenu* menu, const char* caption, int image, void (TMain::*handler)(),
                          bool closes) {
  QAction* action = menu->addAction(ImageList1(image), QString::fromUtf8(caption));
  if (closes) {
    connect(action, &QAction::triggered, this, GuardedClose(this, handler));
    Application::MarkCloseCommand(action);
  } else {
    connect(action, &QAction::triggered, this, Guarded(this, handler));
  }
  return action;
}

// ---- creation, activation, close -------------------------------------------------------

void TMain::FormCreate() {
  Guard([this] {
    LoadSettings();
    BuildTrayMenu();
    BuildServersMenu();
    // Hidden at start only where a tray can bring the window back.
    if (State.StartMinimized && TCoolTrayIcon::TrayAvailable())
      Application::Instance().ShowMainForm = false;
    // Deliberate: replaces the stored folder, by an empty one without an installer record,
    // pinned by Startup.InstallerRecordIsReadOnlyBeforeTheFirstSave
    if (!State.SettingsSaved) State.GameFolder = ReadInstallPath();
    if (State.ShowNewsAtStart) Aktuality1Click();
    if (State.ShowOnlineAtStart) Onlineplayers1Click();
  });
  // Last, also when a read error stopped the creation: left in the bar, the item would show
  // its picture only and no screen reader would find it. Fails silently without the item.
  RightJustifyMenuBarItem(MainMenu1, 3);
}

// The kv prefix is needed here and in the similar wrappers: inside the class the bare name would
// find the member itself, which takes no arguments.
void TMain::LoadSettings() { kv::LoadSettings(State, Servers, *this, ProgramPath().text()); }

void TMain::FormActivate() {
  // The player waits for the checks as one: a host that did not answer is not waited for again.
  const UnansweredHostsRound round;
  // Deliberate: when both hold, the check runs twice in a row, pinned by
  // Activation.ChecksTwiceBeforeTheFirstSaveWithTheUpdateOptionOn
  if (!State.SettingsSaved) CheckClientUpdate();
  if (State.CheckForUpdates) CheckClientUpdate();
  CoolTrayIcon1->MinimizeToTray = State.MinimizeToTray;
}

void TMain::CheckClientUpdate() { kv::CheckClientUpdate(State, *this); }

bool TMain::FormClose() {
  // The user can always quit: a failed store is shown, then the window closes all the same.
  Guard([this] {
    // The outer placement of the normal state, also when maximised.
    const QRect bounds = NormalFramePlacement();
    // The order is top, left, height, width, unlike QRect's x, y, width, height. A window at x
    // 100, y 50, 400 wide and 300 high is passed as 50, 100, 300, 400.
    const WindowPlacement placement{bounds.top(), bounds.left(), bounds.height(), bounds.width(),
                                    isMaximized()};
    StoreOnCloseWithServerList(Servers, placement, ProgramPath().text());
  });
  return true;
}

void TMain::closeEvent(QCloseEvent* event) {
  Application& app = Application::Instance();
  // A close event that arrives once the program is ending is accepted at once, so the settings are
  // not stored a second time.
  if (app.Terminated()) {
    event->accept();
    return;
  }
  FormClose();
  event->accept();
  app.Terminate();
  // The other top-level windows are hidden too, so none stays on screen while the program ends.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this) window->hide();
  CoolTrayIcon1->SetIconVisible(false);
}

// Gets the right clicks that no child has handled. The browser and the status panel have
// PopupMenu1 instead.
void TMain::contextMenuEvent(QContextMenuEvent* event) { PopupMenu2->popup(event->globalPos()); }

// ---- the settings, as the Settings dialog sees them ------------------------------------

bool TMain::SettingsSaved() const { return State.SettingsSaved; }
const TServerList& TMain::ServerList() const { return Servers; }
// SaveSettings later passes this flag on to the store.
void TMain::SettingsDialogShown() { State.SettingsDialogShown = true; }

void TMain::SaveSettings(const SettingsDialogValues& values, TServerList servers) {
  Servers = std::move(servers);
  ApplyDialogToState(values, State);
  CoolTrayIcon1->MinimizeToTray = values.MinimizeToTray;

  // Servers already holds the new list: the menus follow it even when a store write fails,
  // so no item ever points past its end.
  Finally(
      [&] {
        SaveDialogAndServerList(values, State.SettingsDialogShown, ProgramPath().text(), Servers);
      },
      [this] {
        BuildTrayMenu();
        BuildServersMenu();
      });
}

// ---- connect menus ---------------------------------------------------------------------

namespace {
// Dynamic properties on the menu items: the first marks an action made by Fill, the second holds
// its MenuCommand as an int.
constexpr const char* kBuilt = "kvBuiltItem";
constexpr const char* kCommand = "kvCommand";

// An action without the property reads as 0. Fill may therefore skip writing a command of value 0
// to a new item, and it still reads back correctly.
MenuCommand CommandOf(const QAction* action) {
  return MenuCommand(action->property(kCommand).toInt());
}

// Gives an item of a fill everything a fresh QAction has besides what `item` sets: a reused
// one keeps nothing of the entry it showed before (a separator drawn with a deleted server's
// name as a heading, a screen reader reading it). Unchanged values are not set again, so an
// unchanged list changes nothing.
void Describe(QAction* action, const MenuItemSpec& item) {
  const bool separator = item.Caption == "-";
  const QString text = separator ? QString() : Q(item.Caption);
  if (action->isSeparator() != separator) action->setSeparator(separator);
  if (action->text() != text) action->setText(text);
  if (item.ImageIndex >= 0)
    action->setIcon(ImageList1(item.ImageIndex));
  else if (!action->icon().isNull())
    action->setIcon(QIcon());
  if (action->isCheckable()) action->setCheckable(false);
  if (!action->isEnabled()) action->setEnabled(true);
  if (!action->isVisible()) action->setVisible(true);
  if (action->property("Tag") != QVariant(item.Tag)) action->setProperty("Tag", item.Tag);
  if (CommandOf(action) != item.Command) action->setProperty(kCommand, int(item.Command));
}

// Fills `menu` with `items`. The items a fill made before are reused in place, so a rebuild
// costs one pass over the list (an unchanged list changes nothing), and the item whose
// command is running (a save from the tray's "Nastavení") is never freed under it. Items
// no longer needed are freed once control is back in the message loop.
void Fill(QMenu* menu, const QObject* window, const std::vector<MenuItemSpec>& items,
          const std::function<void(QAction*)>& bindOnce) {
  const QList<QAction*> old = menu->actions();
  const bool ours =
      std::all_of(old.begin(), old.end(), [](QAction* a) { return a->property(kBuilt).toBool(); });
  const qsizetype keep = ours ? std::min<qsizetype>(old.size(), qsizetype(items.size())) : 0;
  for (qsizetype i = old.size(); i-- > keep;) {
    menu->removeAction(old[i]);
    if (old[i]->parent() == menu || old[i]->parent() == window) old[i]->deleteLater();
  }
  QList<QAction*> added;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuItemSpec& item = items[i];
    QAction* action;
    if (qsizetype(i) < keep) {
      action = old[qsizetype(i)];
    } else {
      action = new QAction(menu);
      action->setProperty(kBuilt, true);
      bindOnce(action);
      added << action;
    }
    Describe(action, item);
  }
  menu->addActions(added);
}
}  // namespace

void TMain::BuildTrayMenu() {
  Fill(PopupMenu2, this, kv::BuildTrayMenu(Servers), [this](QAction* action) {
    connect(action, &QAction::triggered, this, [this, action] {
      // "Konec" acts also while a download runs, where it is a close request.
      if (CommandOf(action) == MenuCommand::Quit)
        return Application::Instance().GuardClose([this] { Konec1Click(); });
      Guard([this, action] {
        switch (CommandOf(action)) {
          case MenuCommand::RestoreWindow: Obnovit1Click(); break;
          case MenuCommand::HideWindow: S1Click(); break;
          case MenuCommand::OpenSettings: Nastaven1Click(); break;
          case MenuCommand::OpenAbout: OProgramu1Click(); break;
          case MenuCommand::ConnectKelvarra: Pipojit1Click(); break;
          case MenuCommand::ConnectTrayServer: TrayServerClick(action); break;
          default: break;
        }
      });
    });
  });
}

void TMain::BuildServersMenu() {
  Fill(Servery1, this, kv::BuildServersMenu(Servers), [this](QAction* action) {
    connect(action, &QAction::triggered, this, [this, action] {
      Guard([this, action] {
        // Read once, so both tests see the same command even if the menu were refilled while the
        // first one ran.
        const MenuCommand command = CommandOf(action);
        if (command == MenuCommand::ConnectKelvarra) Pipojit1Click();
        if (command == MenuCommand::ConnectMenuServer) ServerMenuClick(action);
      });
    });
  });
}

// ---- commands --------------------------------------------------------------------------

void TMain::Pipojit1Click() { kv::ConnectToKelvarra(State, *this); }
void TMain::NastavitnaKvR1Click() { kv::SetRealmlistToKelvarra(State, *this); }
void TMain::ZjistitzdajerealmlistnastavennaKvR1Click() { kv::CheckRealmlist(State, *this); }
void TMain::ZkoprovatFriendsListFriendsListlua1Click() { kv::CheckPackUpdate(State, *this); }
void TMain::Aktualizace1Click() { kv::CheckClientUpdateOnRequest(State, *this); }

// Tag is the server's index in Servers: an item with Tag 2 connects to Servers.at(2). This holds
// only while the menus match the list, which is why SaveSettings rebuilds them on success and
// failure alike.
void TMain::ServerMenuClick(QAction* sender) {
  ConnectServer(Servers.at(sender->property("Tag").toInt()));
}
// Tags mean the same in the tray menu, so the Servery handler serves both.
void TMain::TrayServerClick(QAction* sender) { ServerMenuClick(sender); }

void TMain::Aktuality1Click() {
  WebBrowser1->Navigate(QString::fromStdString(ProjectUrl("/aktuality.php")));
}
void TMain::Onlineplayers1Click() {
  WebBrowser1->Navigate(QString::fromStdString(ProjectUrl("/client/online/stat.php")));
}
void TMain::Refresh1Click() { WebBrowser1->Refresh(); }

// The first handler of each pair opens its dialog with ShowModal, the second with Show. The
// rebuilt tray menu uses the second for About only.
void TMain::About1Click() { about_->ShowModal(); }
void TMain::OProgramu1Click() { about_->Show(); }
void TMain::Nastaven1Click() { settings_->ShowModal(); }
void TMain::Nastaven2Click() { settings_->Show(); }
// Goes through closeEvent, so quitting from a menu, from the tray or by CloseMain stores the
// settings just like closing the window.
void TMain::Konec1Click() { close(); }
void TMain::Konec2Click() { Konec1Click(); }
void TMain::S1Click() { Application::Instance().Minimize(); }
void TMain::Obnovit1Click() { CoolTrayIcon1->ShowMainForm(); }
void TMain::CoolTrayIcon1DblClick() { Obnovit1Click(); }

// Takes a relative Windows path and a message, both UTF-8 literals that A turns into cp1250. A
// missing file only brings up the message.
void TMain::OpenLocalDocument(const char* file, const char* missingMessage) {
  const WinPath name(A(file));
  if (FileExists(name))
    ShellOpen(name);
  else
    ShowMessageBox(A(missingMessage));
}

void TMain::Npovda1Click() { OpenLocalDocument("napoveda\\napoveda.htm", "Nápověda nenalezena"); }
void TMain::Domovskstrnka1Click() { OpenLocalDocument("Kelvarra.url", "Soubor nebyl nalezen"); }
// Opens the same local link file as Domovská stránka, not a page in the built-in browser.
void TMain::Strnkyserveru1Click() { Domovskstrnka1Click(); }
void TMain::Overzch1Click() { OpenLocalDocument("verze.txt", "Soubor nebyl nalezen"); }

void TMain::WebBrowser1DownloadBegin() { ShowDownloadStarted(*this); }
void TMain::WebBrowser1DownloadComplete() { ShowDownloadFinished(*this); }

// ---- the window as the logic sees it ---------------------------------------------------

void TMain::SetStatus(const AnsiString& text) {
  // Kept beside the label, so Status returns exactly the text that was set, without a conversion
  // back from Qt.
  status_ = text;
  Label1->setText(Q(text));
  // The label is in no layout, so it has to be resized to its new text here.
  Label1->adjustSize();
}
AnsiString TMain::Status() const { return status_; }

// A minimum above the maximum pulls the maximum up with it: from 0..100, a minimum of 150 gives
// 150..150. The position is then clamped again, here to 150, and the bar shows empty.
void TMain::SetProgressMin(int value) {
  progressMin_ = value;
  if (progressMax_ < progressMin_) progressMax_ = progressMin_;
  SetProgressPosition(progressPosition_);
}
// Mirrors SetProgressMin. Lowering the maximum to 50 turns a position of 80 into 50, and raising
// it again does not bring the 80 back.
void TMain::SetProgressMax(int value) {
  progressMax_ = value;
  if (progressMin_ > progressMax_) progressMin_ = progressMax_;
  SetProgressPosition(progressPosition_);
}
void TMain::SetProgressPosition(int value) {
  // std::clamp needs a lower bound no greater than the upper one, which the two setters above
  // ensure.
  progressPosition_ = std::clamp(value, progressMin_, progressMax_);
  // An empty range would make Qt's bar a busy indicator: show it empty instead.
  if (progressMax_ == progressMin_) {
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
  } else {
    // The range goes first, because QProgressBar ignores a value outside its current range.
    ProgressBar1->setRange(progressMin_, progressMax_);
    ProgressBar1->setValue(progressPosition_);
  }
}
int TMain::ProgressMin() const { return progressMin_; }
int TMain::ProgressMax() const { return progressMax_; }
int TMain::ProgressPosition() const { return progressPosition_; }

bool TMain::Confirm(const AnsiString& question) { return ConfirmBox(question); }
void TMain::ShowMessage(const AnsiString& text) { ShowMessageBox(text); }
void TMain::CloseMain() { close(); }
void TMain::ProcessMessages() { Application::Instance().ProcessMessages(); }

bool TMain::RunKeepingWindowAlive(const std::function<void()>& work,
                                  const std::function<void()>& cancel,
                                  const std::function<void()>& poll) {
  return RunAlive({work, cancel, poll, /*deferCommands=*/false});
}

bool TMain::RunBrieflyKeepingWindowAlive(const std::function<void()>& work,
                                         const std::function<void()>& cancel) {
  return RunAlive({work, cancel, {}, /*deferCommands=*/true});
}

bool TMain::RunAlive(const BusyWork& work) {
  // Nothing starts once the window is closing (the activation's second check after a close).
  if (Application::Instance().Terminated()) return true;
  // The tray's commands are idle meanwhile: a window minimised now stays in the task bar,
  // where the user can bring it back and close it.
  struct KeepOutOfTray {
    TCoolTrayIcon* tray;
    bool former = tray->MinimizeToTray;
    ~KeepOutOfTray() { tray->MinimizeToTray = former; }
  } keep{CoolTrayIcon1};
  CoolTrayIcon1->MinimizeToTray = false;
  return RunBusy(*this, work);
}

// These four setters change one part of placement_ and apply the whole rectangle, so they can come
// in any order. moveTop and moveLeft keep the size, where QRect's setTop and setLeft would stretch
// it: moving top from 50 to 80 leaves a height of 300 as it is.
void TMain::SetTop(int value) {
  placement_.moveTop(value);
  SetFramePlacement(placement_);
}
void TMain::SetLeft(int value) {
  placement_.moveLeft(value);
  SetFramePlacement(placement_);
}
void TMain::SetHeight(int value) {
  placement_.setHeight(value);
  SetFramePlacement(placement_);
}
void TMain::SetWidth(int value) {
  placement_.setWidth(value);
  SetFramePlacement(placement_);
}
// Changes only the maximised flag; other window states, such as minimised, stay as they are.
void TMain::SetMaximized(bool maximized) {
  setWindowState(maximized ? (windowState() | Qt::WindowMaximized)
                           : (windowState() & ~Qt::WindowMaximized));
}
void TMain::SetSkinFile(const AnsiString& file) { SkinData1->SetSkinFile(WinPath(file)); }
void TMain::SetSkinActive(bool active) { SkinData1->SetActive(active); }

}  // namespace kv
