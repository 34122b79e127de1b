#pragma once
// Start-up: one running copy per user, the settings store, the main window shown maximized, and then
// either the file selection at once or the files the desktop passed on the command line. A copy started
// with files while another runs hands them over to it and ends quietly.

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

class HandoffServer;
class InstanceGuard;
class MainFrame;

// What start-up decided.
enum class StartOutcome {
  kRun,         // the window is up; run the event loop
  kRefused,     // another copy runs and was told nothing, or no guard could be taken: a message said so
  kHandedOver,  // another copy runs and took this copy's files
};

class OdrevoApplication : public QApplication {
  Q_OBJECT
 public:
  OdrevoApplication(int& argc, char** argv);
  ~OdrevoApplication() override;

  // Runs the start-up steps; anything but kRun means the program ends at once.
  StartOutcome StartUp(const QStringList& files);
  MainFrame* Frame() const { return frame_.get(); }
  // Opens the About box, modal over `owner`, and returns at once.
  void About(QWidget* owner);

 private:
  std::unique_ptr<InstanceGuard> guard_;
  std::unique_ptr<MainFrame> frame_;
  std::unique_ptr<HandoffServer> handoff_;
  // Files handed over while the window was still being built.
  QStringList handedBeforeWindow_;
  QPointer<QWidget> about_;
};

// The OpenDocument files among `arguments` (.odg, .odt, ... and their templates, in any letter case), as
// absolute paths; every other argument is named on stderr.
QStringList DocumentArguments(const QStringList& arguments);
