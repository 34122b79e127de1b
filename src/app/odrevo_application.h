#pragma once
// Start-up: one running copy per user, the settings store, the main window shown maximized, and then
// either the file selection at once or the files the desktop passed on the command line.

#include <QApplication>
#include <memory>

class InstanceGuard;
class MainFrame;

class OdrevoApplication : public QApplication {
  Q_OBJECT
 public:
  OdrevoApplication(int& argc, char** argv);
  ~OdrevoApplication() override;

  // Runs the start-up steps; false when the program must end at once (another copy runs).
  bool StartUp(const QStringList& files);
  MainFrame* Frame() const { return frame_.get(); }
  // Runs the About box over `owner`.
  void About(QWidget* owner);

 private:
  std::unique_ptr<InstanceGuard> guard_;
  std::unique_ptr<MainFrame> frame_;
};

// The OpenDocument files among `arguments` (.odg, .odt, ... and their templates, in any letter case), as
// absolute paths; every other argument is named on stderr.
QStringList DocumentArguments(const QStringList& arguments);
