#include "tests/support/modal.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "platform/gui/form.h"

namespace kv::test {

bool InModalLoop(TForm* form, const std::function<void()>& open,
                 const std::function<void(bool active)>& body) {
  bool ran = false;
  QTimer inside;  // stopped with this call, should `open` not start the loop
  inside.setSingleShot(true);
  QObject::connect(&inside, &QTimer::timeout, form, [&] {
    body(QTest::qWaitFor([&] { return QApplication::activeWindow() == form; }, 5000));
    ran = true;
  });
  inside.start(0);
  open();
  return ran;
}

}  // namespace kv::test
