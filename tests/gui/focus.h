#pragma once
// Focus helpers for tests on the offscreen platform, which has no window manager.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaObject>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace kv::test {

// Runs every event posted so far and what those post at once (a window hidden from a queued
// call, an activation handler posted on a focus change).
inline void Settle() {
  for (int round = 0; round < 2; ++round) {
    bool done = false;
    QMetaObject::invokeMethod(qApp, [&] { done = true; }, Qt::QueuedConnection);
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == elsewhere.windowHandle(); }, 5000));
  }
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 5000));
}

}  // namespace kv::test
