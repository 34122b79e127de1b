// A drag source of its own for the window's tests, run as a separate program as a file manager would be:
//   odrevo_drag_source X Y URL...
// shows a small window, drags URL... from it (offering copy, move and link, move preferred) to the screen
// point X,Y, lets go there, prints what the drop target told it ("copy", "move", "link" or "none") and
// stays half a second longer to hand over the dropped data.
// Needs a real X display.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>

namespace {
void SendMouse(QWidget& window, QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons) {
  // The drag's own loop watches every mouse event of the program; where it is sent does not matter.
  QMouseEvent event(type, QPointF(), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(window.windowHandle(), &event);
}

const char* Name(Qt::DropAction action) {
  switch (action) {
    case Qt::CopyAction: return "copy";
    case Qt::MoveAction: return "move";
    case Qt::LinkAction: return "link";
    default: return "none";
  }
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList arguments = app.arguments();
  if (arguments.size() < 4) {
    std::fprintf(stderr, "usage: odrevo_drag_source X Y URL...\n");
    return 2;
  }
  const QPoint end(arguments[1].toInt(), arguments[2].toInt());
  QList<QUrl> urls;
  for (const QString& url : arguments.mid(3)) urls.append(QUrl(url));

  QWidget window;
  window.setGeometry(20, 20, 100, 100);
  window.show();
  QTimer::singleShot(300, &window, [&] {
    auto* data = new QMimeData;
    data->setUrls(urls);
    auto* drag = new QDrag(&window);
    drag->setMimeData(data);
    const QPoint start = window.mapToGlobal(window.rect().center());
    int step = 0;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
      ++step;
      if (step <= 12) {
        SendMouse(window, QEvent::MouseMove, start + (end - start) * std::min(step, 10) / 10, Qt::LeftButton);
      } else {
        steps.stop();
        SendMouse(window, QEvent::MouseButtonRelease, end, Qt::NoButton);
      }
    });
    steps.start(30);
    const Qt::DropAction told = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
    std::printf("%s\n", Name(told));
    std::fflush(stdout);
    // A target in another program fetches the dropped data from the source after the drop; a file
    // manager is still there to hand it over.
    QTimer::singleShot(500, &app, &QCoreApplication::quit);
  });
  return app.exec();
}
