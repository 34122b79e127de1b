#pragma once
// Where odrevo-cli finds the password of a password-protected file: the first line of the file given
// with --password-file (read once, for every protected file of the run), else the user typed on the
// terminal, asked once per protected file with echo off. Never from the command line, where every other
// user of the machine could read it, and never written to the log or a report.

#include <string>

// Reads the password file; false with the system's words in `error` when it cannot be read.
bool UsePasswordFile(const std::wstring& path, std::wstring& error);

// The password for the protected file `shownName` into `password`; false when there is none to give
// (no password file, and no terminal to ask on, or the user gave an empty answer). Safe to call from
// several worker threads: one question at a time.
bool ConsolePassword(const std::wstring& shownName, std::string& password);

// Forgets the password read from the file, wiping it.
void ForgetPasswordFile();
