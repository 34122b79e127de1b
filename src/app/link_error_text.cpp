/*
 * Builds the failure text from a fixed opening and a reason looked up by code in a small table,
 * with a general reason for codes the table lacks, so no code leaves the message without one.
 */
#include "app/link_error_text.h"

#include <array>
#include <utility>

namespace {
// The words are the product's own and stay exactly as they are, spaces and all.
constexpr std::array<std::pair<int, const char*>, 13> kReasons{{
    {0, "The operating system is out\nof memory or resources."},
    {2, "The specified file was not found."},
    {3, "The specified path was not found."},
    {5, "The operating system denied\naccess to the specified file."},
    {8, "There was not enough memory to complete the operation."},
    {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
    {26, "A sharing violation occurred. "},
    {27, "The filename association is\nincomplete or invalid."},
    {28, "The DDE transaction could not\nbe completed because the request timed out."},
    {29, "The DDE transaction failed."},
    {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
    {31, "There is no application associated\nwith the given filename extension."},
    {32, "The specified dynamic-link library was not found."},
}};

// Compares the code with the entries in turn and stops at the first match: 5 gives the
// access-denied text, while 4 has no entry and gives "Unknown Error (4) occurred."
QString Reason(int resultCode) {
  for (const auto& [code, text] : kReasons) {
    if (code == resultCode) return QString::fromLatin1(text);
  }
  return QStringLiteral("Unknown Error (%1) occurred.").arg(resultCode);
}
}  // namespace

QString LinkErrorText(int resultCode) { return QStringLiteral("Unable to open hyperlink:\n\n") + Reason(resultCode); }
