#pragma once
// The question a repair asks when it meets a password-protected file: the password that opens it, or
// Cancel to keep its encrypted parts as they were found. One dialog per protected file; what was typed
// goes to the repair only, never to the log, the settings or the clipboard's history.

#include <QDialog>
#include <string>

class QLineEdit;

class PasswordDialog : public QDialog {
  Q_OBJECT
 public:
  // Object names the tests find the parts by.
  static constexpr const char* kObjectName = "passwordDialog";
  static constexpr const char* kEditName = "passwordEdit";

  PasswordDialog(const QString& fileName, QWidget* parent);
  ~PasswordDialog() override;

  // The password typed, as UTF-8 (what the key is made from); the edit is emptied.
  std::string TakePassword();

 private:
  QLineEdit* edit_;
};

// Shows the dialog for `filePath` in its own modal loop; true with the password in `password` when the
// user gave one, false on Cancel (or an empty answer).
bool AskPasswordInDialog(QWidget* parent, const QString& filePath, std::string& password);
