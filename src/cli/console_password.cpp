/*
 * Supplies the password for protected files, from a password file or by asking on the terminal.
 * UsePasswordFile stores the first line, ConsolePassword hands it out or asks, and
 * ForgetPasswordFile wipes it. One mutex guards the stored password and its flag, and the
 * accessors do not lock, so their callers must hold it.
 */
#include "console_password.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "archive/wide_text.h"
#include "package/file_io.h"
#include "package/locked/part_cipher.h"

namespace {

// A password is one line; anything longer than this is no password file.
constexpr std::size_t kLongestPassword = 4096;

std::mutex& PasswordLock() {
  static std::mutex lock;
  return lock;
}

std::string& FilePassword() {
  static std::string password;
  return password;
}

// Kept apart from the password so that a file with an empty first line still counts as given:
// ConsolePassword then returns false without asking.
bool& HaveFilePassword() {
  static bool have = false;
  return have;
}

// The line without its line break.
std::string FirstLine(std::string text) {
  const auto end = text.find_first_of("\r\n");
  if (end != std::string::npos) {
    std::string line = text.substr(0, end);
    // The text may hold more than the returned line, so the whole buffer is wiped once the line is
    // copied out.
    WipeSecret(text);
    return line;
  }
  return text;
}

// Asks on the controlling terminal with echo off; false when there is none or the answer is empty.
bool AskOnTerminal(const std::wstring& shownName, std::string& password) {
  // With standard input redirected there is no prompt, so a script does not hang. The exchange
  // itself uses /dev/tty, which keeps the prompt out of redirected output.
  if (!::isatty(STDIN_FILENO)) return false;
  const UniqueFd tty(::open("/dev/tty", O_RDWR | O_CLOEXEC));
  if (!tty.valid()) return false;
  const std::string prompt = ToUtf8(shownName) + " is password-protected. Password (Enter to keep its parts as they are): ";
  WriteAll(tty.get(), prompt.data(), prompt.size());
  termios saved{};
  const bool canHide = ::tcgetattr(tty.get(), &saved) == 0;
  // When the settings cannot be read, the echo stays on and nothing is restored later.
  if (canHide) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(tty.get(), TCSAFLUSH, &quiet);
  }
  std::string answer;
  char c = 0;
  // Reads byte by byte up to a line break, the end of input or an error; the size test bounds what
  // is kept.
  for (ssize_t n; answer.size() <= kLongestPassword && (n = ::read(tty.get(), &c, 1)) != 0;) {
    if (n < 0 && errno == EINTR) break;  // Ctrl-C: no password
    if (n < 0 || c == '\n' || c == '\r') break;
    answer += c;
  }
  if (canHide) ::tcsetattr(tty.get(), TCSAFLUSH, &saved);
  WriteAll(tty.get(), "\n", 1);
  c = 0;
  if (answer.empty()) return false;
  password = std::move(answer);
  return true;
}

}  // namespace

bool UsePasswordFile(const std::wstring& path, std::wstring& error) {
  const UniqueFd file = OpenForReading(path);
  if (!file.valid()) {
    error = path + L": " + SystemErrorText(errno);
    return false;
  }
  std::string text(kLongestPassword + 1, '\0');
  const long long read = ReadAt(file.get(), text.data(), text.size(), 0);
  if (read < 0) {
    error = path + L": " + SystemErrorText(errno);
    WipeSecret(text);
    return false;
  }
  text.resize(static_cast<std::size_t>(read));
  std::lock_guard<std::mutex> hold(PasswordLock());
  // Wipes an earlier password before the new one replaces it.
  WipeSecret(FilePassword());
  FilePassword() = FirstLine(std::move(text));
  HaveFilePassword() = true;
  return true;
}

bool ConsolePassword(const std::wstring& shownName, std::string& password) {
  // Held while asking too, so threads that need a password prompt one after another.
  std::lock_guard<std::mutex> hold(PasswordLock());
  if (HaveFilePassword()) {
    password = FilePassword();
    return !password.empty();
  }
  return AskOnTerminal(shownName, password);
}

void ForgetPasswordFile() {
  std::lock_guard<std::mutex> hold(PasswordLock());
  WipeSecret(FilePassword());
  HaveFilePassword() = false;
}
