#pragma once
// The program's windows for tests on the offscreen platform, which has no window manager:
// made in the program entry's order, focus given as a window manager gives it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaObject>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "platform/gui/application.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/window_links.h"

namespace kv::test {

// Runs every event posted so far and what those post at once (a window hidden from a queued
// call, an activation handler posted on a focus change).
inline void Settle() {
  for (int round = 0; round < 2; ++round) {
    bool done = false;
    QMetaObject::invokeMethod(
        qApp, [&] { done = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  }
}

// Gives `window` the focus, as a window manager does when the user clicks it or the window
// above it goes. Offscreen, a window hidden and shown again stays the focus window without
// being active; the focus then first passes through a window of no form, as it does on a
// desktop when it goes to another program.
inline void Activate(QWidget* window) {
  if (QApplication::activeWindow() == window) return;
  if (QGuiApplication::focusWindow() == window->windowHandle()) {
    QWidget elsewhere;
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QGuiApplication::focusWindow() == elsewhere.windowHandle(); }, 5000));
  }
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 5000));
}

// The three windows as the program entry makes them, on the store as it is now: the main
// window and its creation handler, the About dialog, the Settings dialog (of the class a
// test asks for), the links between them, and the Settings dialog's creation handler.
template <class Settings = TForm3>
Settings* CreateWindows() {
  Application::Instance().SetTitle("Client- Kelvarra");
  Main = new TMain();
  Main->FormCreate();
  Form2 = new TForm2();
  auto* settings = new Settings();
  LinkWindows(*Main, *Form2, *settings);
  settings->FormCreate();
  return settings;
}

// Windows a test is done with stay alive, hidden, until the process ends.
inline void HideWindows() {
  for (TForm* form :
       {static_cast<TForm*>(Form3), static_cast<TForm*>(Form2), static_cast<TForm*>(Main)})
    form->hide();
}

// An entry of the tray menu by its caption.
inline QAction* TrayEntry(const char* caption) {
  for (QAction* action : Main->PopupMenu2->actions())
    if (action->text() == QString::fromUtf8(caption)) return action;
  ADD_FAILURE() << "no tray entry " << caption;
  return nullptr;
}

}  // namespace kv::test
