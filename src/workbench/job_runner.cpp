/*
 * Runs one job body at a time on a worker thread, with running_ telling the interface thread when
 * the body has returned.
 */
#include "workbench/job_runner.h"

#include <QCoreApplication>
#include <QThread>

JobRunner::~JobRunner() { WaitServingEvents(); }

bool JobRunner::Start(std::function<void()> body) {
  if (running_.load()) return false;
  // A finished thread stays joinable, and assigning over a joinable std::thread would terminate
  // the program.
  if (thread_.joinable()) thread_.join();
  running_.store(true);
  thread_ = std::thread([this, body = std::move(body)] {
    body();
    running_.store(false);
  });
  return true;
}

void JobRunner::WaitServingEvents() {
  while (running_.load()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  if (thread_.joinable()) thread_.join();
}
