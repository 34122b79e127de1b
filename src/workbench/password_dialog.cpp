/*
 * Asks for one file's password in a modal dialog and hands it over as UTF-8. AskPasswordInDialog
 * creates the dialog, runs it, and calls TakePassword only after it was accepted. The edit is
 * emptied both when the password is taken and when the dialog is destroyed, which covers Cancel.
 */
#include "workbench/password_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

PasswordDialog::PasswordDialog(const QString& fileName, QWidget* parent) : QDialog(parent) {
  setObjectName(kObjectName);
  setWindowTitle(QStringLiteral("Odrevo"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(
      QStringLiteral("%1 is password-protected.\nType its password to rescue what it holds, or Cancel to keep its "
                     "parts as they are (LibreOffice will then ask for the password).")
          .arg(fileName),
      this);
  text->setObjectName(QStringLiteral("passwordText"));
  text->setTextFormat(Qt::PlainText);  // a file name is never mark-up
  text->setWordWrap(true);
  layout->addWidget(text);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(kEditName);
  edit_->setEchoMode(QLineEdit::Password);
  edit_->setAttribute(Qt::WA_InputMethodEnabled, false);  // no input method keeps what is typed
  layout->addWidget(edit_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("passwordButtons"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// The edit is a child widget, deleted later by the base class destructor, so it still exists here.
PasswordDialog::~PasswordDialog() { edit_->clear(); }

std::string PasswordDialog::TakePassword() {
  QByteArray bytes = edit_->text().toUtf8();
  edit_->clear();
  std::string password(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // The bytes are overwritten only after password has its own copy; filling them earlier would
  // return zeros.
  bytes.fill('\0');
  return password;
}

bool AskPasswordInDialog(QWidget* parent, const QString& filePath, std::string& password) {
  PasswordDialog dialog(QFileInfo(filePath).fileName(), parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  password = dialog.TakePassword();
  // Cancel leaves the caller's password untouched, whereas accepting an empty edit sets it to
  // empty and still returns false.
  return !password.empty();
}
