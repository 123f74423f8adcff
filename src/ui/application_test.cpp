// The application object's last line of defence for handlers, the frontend without a display,
// and the system message boxes.

#include "ui/application.h"

#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <functional>

#include "platform/error.h"
#include "support/ui/ui_test_fixture.h"
#include "ui/dialogs.h"

namespace rezerv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One kind of thrown object and the text the error box must show for it; the text is empty when
// the object carries none.
struct ThrowCase {
  const char* name;
  std::function<void()> handler;
  std::string message;
};

// The click handler's exception travels out of the event delivery to Application::notify, which
// shows it and reports the event as handled, so mouseClick returns normally.
TEST(ApplicationTest, AnErrorOfAHandlerIsShownAndTheProgramGoesOn) {
  const ThrowCase cases[] = {
      {"program error", [] { throw Error("Файл Backup.cfg не записан"); },
       "Файл Backup.cfg не записан"},
      {"standard exception", [] { throw std::out_of_range("vector"); }, "vector"},
      {"anything else", [] { throw 42; }, ""},
  };
  for (const ThrowCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorded calls are shared between cases, and the check below expects exactly one.
    TestDialogs().Reset();
    QPushButton button;
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
      // Only the first click throws. The second just raises the count to 2, which shows that the
      // same button still gets its events.
      if (++clicks == 1) c.handler();
    });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_THAT(TestDialogs().calls(),
                ElementsAre(Call{Kind::kError, "Резервное копирование", c.message}));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
  }
  // Leaves no recorded errors behind for the tests that follow.
  TestDialogs().Reset();
}

TEST(ApplicationTest, QtsOwnTextsAreRussian) {
  // The standard buttons and the edit menu come from Qt's texts compiled into the program.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Отмена");
  EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "Select All").toStdString(),
            "Выделить всё");
}

#ifndef _WIN32
// On Windows the session's desktop decides, not the environment: a service's session has none.
TEST(ApplicationTest, WithoutADisplayThereIsNoFrontend) {
  TestSystem system;
  system.ClearEnvironment();
  ProgramState state(system);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(CreateQtFrontend(state, "rezerv"), nullptr);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("DISPLAY"));
}
#endif

// What to open, which button to press, and what the open box must look like. Notices and errors
// give no answer, so their show functions return a fixed false.
struct BoxCase {
  const char* name;
  std::function<bool(QtDialogs&)> show;  // true for a Yes answer
  QMessageBox::StandardButton press;
  bool result;
  std::string title;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
};

TEST(QtDialogsTest, BoxesHaveNoOwnerAndTheirTitleIconAndButtons) {
  const BoxCase cases[] = {
      {"question, Yes", [](QtDialogs& d) { return d.AskYesNo("Внимание!", "Текст?"); },
       QMessageBox::Yes, true, "Внимание!", QMessageBox::NoIcon,
       QMessageBox::Yes | QMessageBox::No},
      {"question, No", [](QtDialogs& d) { return d.AskYesNo("Подтверждение", "Текст?"); },
       QMessageBox::No, false, "Подтверждение", QMessageBox::NoIcon,
       QMessageBox::Yes | QMessageBox::No},
      {"notice",
       [](QtDialogs& d) {
         d.ShowNotice("Текст?");
         return false;
       },
       QMessageBox::Ok, false, "Резервное копирование", QMessageBox::NoIcon, QMessageBox::Ok},
      {"error",
       [](QtDialogs& d) {
         d.ShowError("Резервное копирование", "Текст?");
         return false;
       },
       QMessageBox::Ok, false, "Резервное копирование", QMessageBox::Critical, QMessageBox::Ok},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    QtDialogs dialogs;
    // Set from inside the timer's function. A fatal check there leaves only that function, so the
    // test needs this flag to know that the box was really examined.
    bool seen = false;
    // Runs inside the box's modal loop, as soon as it is open.
    QTimer::singleShot(0, [&] {
      QMessageBox* box = nullptr;
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* candidate = qobject_cast<QMessageBox*>(window);
        // The list of top-level windows includes hidden ones, so a box is taken only if it is
        // visible.
        if (candidate && candidate->isVisible()) box = candidate;
      }
      ASSERT_NE(box, nullptr);
      seen = true;
      EXPECT_EQ(QApplication::activeModalWidget(), box);
      EXPECT_EQ(box->parent(), nullptr);
      EXPECT_EQ(box->windowTitle().toStdString(), c.title);
      EXPECT_EQ(box->text().toStdString(), "Текст?");
      EXPECT_EQ(box->icon(), c.icon);
      EXPECT_EQ(box->standardButtons(), c.buttons);
      // Ends the box's modal loop; until then the call that opened it does not return.
      box->button(c.press)->click();
    });
    // Blocks while the box is open, which is why the timer has to be set before it.
    EXPECT_EQ(c.show(dialogs), c.result);
    EXPECT_TRUE(seen);
  }
}

// A message naming a long task name or path, without a blank to break at, is wrapped: the box
// stays within the screen, and its text is shown whole.
TEST(QtDialogsTest, ALongMessageNeverGrowsWiderThanTheScreen) {
  // 256 letters of two UTF-8 bytes each, with no blank. The third message below joins three of
  // them into 768 letters without any other character.
  std::string name;
  for (int i = 0; i < 256; ++i) name += "Я";
  const std::string text =
      "Наименование задачи '" + name + "' не может заканчиваться пробелом или точкой.";
  const std::string path = "ОШИБКА! Не могу создать директорию /" + name + "/" + name + "/";
  for (const std::string& message : {text, path, name + name + name}) {
    QtDialogs dialogs;
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      seen = true;
      const int screen = box->screen()->availableGeometry().width();
      // The frame is measured as well as the size hint, since the window's borders also have to
      // fit.
      EXPECT_LE(box->frameGeometry().width(), screen) << "screen " << screen;
      EXPECT_LE(box->sizeHint().width(), screen);
      // Zero-width spaces may stand in the text as places to break a line. With them taken out the
      // text must equal the message, so nothing was shortened or replaced.
      EXPECT_EQ(box->text().remove(QChar(0x200B)).toStdString(), message);
      box->button(QMessageBox::Ok)->click();
    });
    dialogs.ShowNotice(message);
    EXPECT_TRUE(seen);
  }
}

}  // namespace
}  // namespace rezerv::testing
